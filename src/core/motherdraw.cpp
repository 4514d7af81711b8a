// The supervisor's part of drawing: cached device switches, views and cameras,
// render targets and the composition passes.
#include <climits>
#include <cmath>
#include <span>

#include "core/func.h"
#include "core/locktable.h"
#include "core/main.h"
#include "core/memctrl.h"
#include "core/mother.h"
#include "sprite/sprtlib.h"

namespace {

// Everything that changes device state first draws the quads batched so far,
// so they land with the states (and in the target) they were made for.
void FlushSprites() {
    if (g_sprtCtrl != nullptr) g_sprtCtrl->Flush();
}

// Flushes the sprite batch and sets a cached switch when it changes.
template <class Set>
void SetCachedSwitch(plat::GfxDevice* device, uint32_t& cache, uint32_t value, Set set) {
    if (cache == value) return;
    FlushSprites();
    if (device != nullptr) set(*device, value != 0);
    cache = value;
}

FVector ToFVector(const plat::Vec3& v) {
    return {v.x, v.y, v.z};
}

plat::Rect CameraRect(const ViewInf& view) {
    return {view.camX, view.camY, view.camX + view.camW, view.camY + view.camH};
}

// A view over the area (x, y, w, h) of the back buffer; (originX, originY) is
// the part of it that comes from the render offset.
void SetViewArea(ViewInf& view, int x, int y, int w, int h, float originX = 0.0f,
                 float originY = 0.0f) {
    view.camX = x, view.camY = y, view.camW = w, view.camH = h;
    view.clipLeft = static_cast<float>(x);
    view.clipTop = static_cast<float>(y);
    view.clipRight = static_cast<float>(x + w);
    view.clipBottom = static_cast<float>(y + h);
    view.viewport = {x, y, w, h, 0.0f, 1.0f};
    view.centreX = static_cast<float>(x) + static_cast<float>(w) / 2.0f;
    view.top = static_cast<float>(y);
    view.originX = originX, view.originY = originY;
    view.quadOffsetX = view.quadOffsetY = 0.0f;
    MotherInf::SetCameraForViewport(view, x, y, w, h);
}

void SetViewArea(ViewInf& view, const plat::Rect& area) {
    SetViewArea(view, area.left, area.top, area.Width(), area.Height());
}

// A logical box in whole frame pixels, as the views cut their areas: the
// corner and the size each cut down.
plat::Rect FramePixelsOfBox(const ScreenSpace& space, const LogicalBox& box) {
    const int left = space.FramePixels(box.left);
    const int top = space.FramePixels(box.top);
    return {left, top, left + space.FramePixels(box.Width()),
            top + space.FramePixels(box.Height())};
}

// One of the text animation file's render-target textures; none when it is
// not there or not a render target.
plat::TextureId RenderTargetOf(const SprtGroupInf* text, int entry) {
    if (text == nullptr || text->textures == nullptr || entry >= text->entryCount) return {};
    const SprtGroupTexInf& t = text->textures[entry];
    return t.kind == SprtGroupTexInf::kRenderTarget ? t.texture : plat::TextureId{};
}

constexpr const char* kTextFile = "text.anm";

}  // namespace

// ---------------------------------------------------------------------------
// Cached device switches

void MotherInf::EnableFog() {
    SetCachedSwitch(device.get(), fogState, 1,
                    [](plat::GfxDevice& d, bool on) { d.SetFogEnable(on); });
}

void MotherInf::DisableFog() {
    SetCachedSwitch(device.get(), fogState, 0,
                    [](plat::GfxDevice& d, bool on) { d.SetFogEnable(on); });
}

void MotherInf::EnableZWrite() {
    SetCachedSwitch(device.get(), zWriteState, 1,
                    [](plat::GfxDevice& d, bool on) { d.SetZWrite(on); });
}

void MotherInf::DisableZWrite() {
    SetCachedSwitch(device.get(), zWriteState, 0,
                    [](plat::GfxDevice& d, bool on) { d.SetZWrite(on); });
}

void MotherInf::SetRenderState(plat::CmpFunc zFunc) {
    FlushSprites();
    if (device) device->SetZFunc(zFunc);
}

// ---------------------------------------------------------------------------
// Views and cameras

void MotherInf::SetCameraForViewport(ViewInf& view, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    const float width = static_cast<float>(w);
    const float height = static_cast<float>(h);
    // At this distance the rectangle fills the field of view at depth 0.
    const float distance = (height / 2.0f) / std::tan(view.fov / 2.0f);
    view.eye = {static_cast<float>(x) + width / 2.0f, static_cast<float>(y) + height / 2.0f,
                distance};
    view.target = {static_cast<float>(view.camX) + static_cast<float>(view.camW) / 2.0f,
                   static_cast<float>(view.camY) + static_cast<float>(view.camH) / 2.0f, 0.0f};
    view.up = {0.0f, -1.0f, 0.0f};
    view.view =
        plat::LookAtLH(plat::ToVec3(view.eye), plat::ToVec3(view.target), plat::ToVec3(view.up));
    view.projection = plat::PerspectiveFovLH(view.fov, width / height, 1.0f, 10000.0f);
    const plat::Vec3 forward = plat::Normalize(plat::ToVec3(view.target.Sub(view.eye)));
    view.side = ToFVector(plat::Normalize(plat::Cross(plat::ToVec3(view.up), forward)));
    view.normal = ToFVector(forward);
}

void MotherInf::ApplyView(int n, bool overViewport) {
    if (n < 0 || n >= kViewCount) return;
    FlushSprites();
    ViewInf& v = views[n];
    if (overViewport) {
        SetCameraForViewport(v, v.viewport.x, v.viewport.y, v.viewport.width, v.viewport.height);
    } else {
        SetCameraForViewport(v, v.camX, v.camY, v.camW, v.camH);
    }
    if (device) {
        device->SetTransform(plat::TransformKind::View, v.view);
        device->SetTransform(plat::TransformKind::Projection, v.projection);
        device->SetViewport(v.viewport);
    }
    if (g_sprtCtrl != nullptr) {
        g_sprtCtrl->viewOriginX = v.originX;
        g_sprtCtrl->viewOriginY = v.originY;
        g_sprtCtrl->quadOffsetX = v.quadOffsetX;
        g_sprtCtrl->quadOffsetY = v.quadOffsetY;
    }
    curView = n;
}

void MotherInf::SelectView(int n) {
    ApplyView(n, false);
}

void MotherInf::SetCamera(int n) {
    ApplyView(n, true);
}

void MotherInf::ApplyCameraRecord(ViewInf& record) {
    FlushSprites();
    // A camera without a direction looks along +z rather than nowhere.
    const FVector look = record.direction.Length() > 0.0f ? record.direction : FVector{0, 0, 1};
    record.eye = record.position + record.eyeOffset;
    record.target = record.eye + look;
    record.view = plat::LookAtLH(plat::ToVec3(record.eye), plat::ToVec3(record.target),
                                 plat::ToVec3(record.up));
    const int w = record.viewport.width;
    const int h = record.viewport.height;
    const float aspect = w > 0 && h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
    record.projection = plat::PerspectiveFovLH(record.fov, aspect, 30.0f, 8000.0f);
    if (device) {
        device->SetTransform(plat::TransformKind::View, record.view);
        device->SetTransform(plat::TransformKind::Projection, record.projection);
        device->SetViewport(record.viewport);
    }
    const plat::Vec3 forward = plat::Normalize(plat::ToVec3(look));
    record.side = ToFVector(plat::Normalize(plat::Cross(plat::ToVec3(record.up), forward)));
    record.normal = ToFVector(forward);
    for (int n = 0; n < kViewCount; ++n) {
        if (&record != &views[n]) continue;
        curView = n;
        if (g_sprtCtrl != nullptr) {
            g_sprtCtrl->viewOriginX = record.originX;
            g_sprtCtrl->viewOriginY = record.originY;
            g_sprtCtrl->quadOffsetX = record.quadOffsetX;
            g_sprtCtrl->quadOffsetY = record.quadOffsetY;
        }
    }
}

void MotherInf::SetupViews() {
    const ScreenSpace space = g_app.Space();
    const int bw = space.FrameWidth();
    const int bh = space.FrameHeight();
    for (ViewInf& view : views) view = ViewInf{};
    // In the unscaled targets: the playfield's camera and the compositions'.
    SetViewArea(views[0], bw / 2 - 204, bh / 2 - 236, 408, 472);
    SetViewArea(views[3], (bw - 416) / 2, (bh - 480) / 2, 448, 512);
    // In the frame of the targets: the playfield centred, and the whole frame.
    SetViewArea(views[1], FramePixelsOfBox(space, kFieldInTargets));
    // View 4 keeps the offset of this moment; the render offset only moves 2 and 5.
    SetViewArea(views[4], static_cast<int>(renderOffsetX), static_cast<int>(renderOffsetY), bw, bh,
                renderOffsetX, renderOffsetY);
    SetOffsetViews();
}

void MotherInf::SetRenderOffset() {
    const ScreenSpace space = g_app.Space();
    renderOffsetX = static_cast<float>(space.OffsetX());
    renderOffsetY = static_cast<float>(space.OffsetY());
    SetOffsetViews();
}

void MotherInf::LayOutScreen() {
    // The views come first, before the offset is known (see SetupViews).
    renderOffsetX = renderOffsetY = 0.0f;
    SetupViews();
    SetRenderOffset();
    // The scripts go by the logical back-buffer width, and show the targets'
    // rectangles as they were when chosen.
    screenScriptsChosen = false;
}

void MotherInf::SetOffsetViews() {
    // Frame positions into the back buffer, at the render offset: the whole
    // frame, and the playfield in its frame beside the panel.
    const ScreenSpace space = ScreenSpace::Current();
    const int ox = space.OffsetX();
    const int oy = space.OffsetY();
    SetViewArea(views[2], ox, oy, space.FrameWidth(), space.FrameHeight(), renderOffsetX,
                renderOffsetY);
    plat::Rect field = FramePixelsOfBox(space, kFieldInPicture);
    SetViewArea(views[5], ox + field.left, oy + field.top, field.Width(), field.Height(),
                renderOffsetX, renderOffsetY);
}

// ---------------------------------------------------------------------------
// Render targets and the full-screen sprites

void MotherInf::CreateScreenSprites() {
    for (SprtInf*& sprite : screenSprites) {
        if (sprite != nullptr) continue;
        sprite = MemCtrlInf::New<SprtInf>(MEM_TAG(SprtInf));
        if (sprite == nullptr) continue;
        sprite->Reset();
        sprite->poolIndex = kHeapPoolIndex;
        for (LinkInf<SprtInf*>* node : {&sprite->listNode, &sprite->drawNode, &sprite->batchNode,
                                        &sprite->siblingNode, &sprite->childHead}) {
            node->InitHead(sprite);
        }
    }
    screenScriptsChosen = false;
}

void MotherInf::DeleteScreenSprites() {
    for (SprtInf*& sprite : screenSprites) {
        if (sprite == nullptr) continue;
        sprite->AttachEffect(nullptr);
        sprite->FreeUserData();
        MemCtrlInf::Delete(sprite);
        sprite = nullptr;
    }
    screenScriptsChosen = false;
}

void MotherInf::ReleaseSurfaces() {
    surfaceA = {};
    surfaceB = {};
    backBufferHeld = false;
}

void MotherInf::CreateRenderTargets() {
    if (surfaceA) {
        views[3] = views[0];
        return;
    }
    if (!device) return;
    backBufferHeld = true;
    SprtGroupInf* text = g_sprtCtrl != nullptr ? g_sprtCtrl->FindGroup(kTextFile) : nullptr;
    const plat::TextureId a = RenderTargetOf(text, 0);
    const plat::TextureId b = RenderTargetOf(text, 1);
    // Both or neither: a missing second target would send its passes to the
    // back buffer.
    if (a && b) {
        surfaceA = a;
        surfaceB = b;
    }

    if (!screenScriptsChosen && text != nullptr && text->IsReady()) {
        // By the logical back-buffer width: the device's may be the desktop's.
        static constexpr struct {
            int width;
            int scripts[kScreenSprites];
        } kScriptSets[] = {
            {640, {0, 7, 4, 10, 13}},
            {960, {1, 8, 5, 11, 14}},
            {1280, {2, 9, 6, 12, 15}},
        };
        for (const auto& set : kScriptSets) {
            if (set.width != g_app.layout.backBufferWidth) continue;
            for (int i = 0; i < kScreenSprites; ++i) {
                if (screenSprites[i] != nullptr)
                    text->SetupSprtNoParent(screenSprites[i], set.scripts[i]);
            }
            screenScriptsChosen = true;
        }
    }
    // Bilinear where the scale is not a whole number.
    if (g_app.layout.scale == 1.5f && screenSprites[2] != nullptr) {
        screenSprites[2]->renderFlags[0] &= ~0x0C;
    }
}

SprtID MotherInf::SetupLineStripSprite(SprtID* handle, int count, int script) {
    if (handle != nullptr) *handle = SprtID{};
    SprtGroupInf* text = g_sprtCtrl != nullptr ? g_sprtCtrl->FindGroup(kTextFile) : nullptr;
    // The block's size is an int of bytes.
    constexpr int kMaxPoints = INT_MAX / (2 * static_cast<int>(sizeof(sprtVERTEXC)));
    if (text == nullptr || count < 0 || count > kMaxPoints) return {};
    // Set up whole before anything walks the lists again.
    auto guard = LockSlotGuard(kLockSprite);
    SprtInf* sprite = nullptr;
    const SprtID id = text->CreateSprt(handle, nullptr, script, 40, &sprite);
    if (id.id == 0 || sprite == nullptr) return id;
    // Two vertices per point: the strip runs between two rows of points.
    const size_t vertexCount = static_cast<size_t>(count) * 2;
    sprite->FreeUserData();
    auto* verts = vertexCount > 0 ? static_cast<sprtVERTEXC*>(MemCtrlInf::Malloc(
                                        vertexCount * sizeof(sprtVERTEXC), "sprtVERTEXC"))
                                  : nullptr;
    if (verts == nullptr) return id;
    for (size_t i = 0; i < vertexCount; ++i) verts[i] = {0.0f, 0.0f, 0.0f, 1.0f, 0xffffffffu, 0, 0};
    sprite->userVerts = verts;
    sprite->userVertsSize = static_cast<int>(vertexCount * sizeof(sprtVERTEXC));
    sprite->flags &= ~SprtInf::kFlagVertsOffset;
    sprite->renderType = 12;
    // Fewer than three points make no strip: no vertex is drawn.
    sprite->vars[0] = count >= 3 ? count : 0;
    return id;
}

// ---------------------------------------------------------------------------
// Drawing passes

void MotherInf::RegisterDrawPasses() {
    static constexpr struct {
        int priority;
        FuncCallback callback;
    } kPasses[] = {
        {1, FuncThunk<&MotherInf::PassBegin>::Call},
        {14, FuncThunk<&MotherInf::PassAlphaToTargetB>::Call},
        {15, FuncThunk<&MotherInf::PassCompose0>::Call},
        {25, FuncThunk<&MotherInf::PassDepthTargetA>::Call},
        {26, FuncThunk<&MotherInf::PassCompose1>::Call},
        {47, FuncThunk<&MotherInf::PassDepthTargetB>::Call},
        {48, FuncThunk<&MotherInf::PassCompose2>::Call},
        {66, FuncThunk<&MotherInf::PassBackBuffer>::Call},
        {67, FuncThunk<&MotherInf::PassFinal>::Call},
        {106, FuncThunk<&MotherInf::PassEnd>::Call},
    };
    for (const auto& pass : kPasses) funcAddDrawEnabled(pass.priority, pass.callback, this);
}

void MotherInf::BeginComposition(int n, bool blendAdd) {
    FlushSprites();
    // The sprite's own states first, so that drawing it changes none of
    // those set here.
    SprtInf* sprite = ScreenSprite(n);
    if (sprite != nullptr) g_sprtCtrl->SetSprtStates(sprite);
    if (device) {
        if (blendAdd) {
            const plat::RenderStates& states = device->State().states;
            device->SetBlendFunc(states.srcBlend, states.dstBlend, plat::BlendOp::Add);
        }
        device->SetAlphaTest(false);
    }
    if (blendAdd) DisableZWrite();
}

void MotherInf::EndComposition() {
    FlushSprites();
    if (device) device->SetAlphaTest(true);
    // Blend operation and alpha test changed behind the sprite manager's cache.
    if (g_sprtCtrl != nullptr) g_sprtCtrl->InvalidateStateCacheA();
}

SprtInf* MotherInf::ScreenSprite(int n) const {
    return g_sprtCtrl != nullptr && screenScriptsChosen ? screenSprites[n] : nullptr;
}

void MotherInf::DrawScreenSprite(int n) {
    if (SprtInf* sprite = ScreenSprite(n)) g_sprtCtrl->DrawSprt(sprite);
}

int MotherInf::PassBegin() {
    FlushSprites();
    if (device) {
        device->SetRenderTarget(plat::kBackBuffer);
        if (surfaceA) {
            device->Clear(plat::kClearTarget | plat::kClearZBuffer, 0xffffffffu, 1.0f, {});
            device->SetRenderTarget(surfaceA);
        }
        device->Clear(plat::kClearTarget | plat::kClearZBuffer, clearColor, 1.0f, {});
    }
    if (g_sprtCtrl != nullptr) {
        g_sprtCtrl->InvalidateStateCacheA();
        g_sprtCtrl->InvalidateStateByte();
        g_sprtCtrl->InvalidateVertexFormatCache();
        g_sprtCtrl->InvalidateTextureCache();
        g_sprtCtrl->InvalidateTransformCache();
        g_sprtCtrl->ResetCameraCache();
    }
    SelectView(2);
    return kFuncNext;
}

int MotherInf::PassAlphaToTargetB() {
    if (!surfaceA || !device) return kFuncNext;
    FlushSprites();
    plat::GfxDevice& d = *device;
    const ViewInf& v = views[3];
    // Alpha 255 over the composed area, the colour left as it is.
    d.SetViewport(v.viewport);
    d.SetTexture({});
    d.SetStageMode(plat::StageMode::Diffuse);
    d.SetBlendFunc(plat::Blend::Zero, plat::Blend::One, plat::BlendOp::Add);
    d.SetAlphaBlendFunc(plat::Blend::One, plat::Blend::Zero, plat::BlendOp::Add);
    d.SetAlphaTest(false);
    const float left = static_cast<float>(v.camX);
    const float top = static_cast<float>(v.camY);
    const float right = static_cast<float>(v.camX + v.camW);
    const float bottom = static_cast<float>(v.camY + v.camH);
    const plat::VertexD quad[4] = {{left, top, 0.0f, 1.0f, 0xff000000u},
                                   {right, top, 0.0f, 1.0f, 0xff000000u},
                                   {left, bottom, 0.0f, 1.0f, 0xff000000u},
                                   {right, bottom, 0.0f, 1.0f, 0xff000000u}};
    d.DrawUP<plat::VertexD>(plat::PrimitiveType::TriangleStrip, 2, quad);
    d.SetAlphaTest(true);
    d.SetStageMode(plat::StageMode::Modulate);
    d.SetAlphaBlendFunc(plat::Blend::SrcAlpha, plat::Blend::One, plat::BlendOp::Add);
    if (g_sprtCtrl != nullptr) {
        g_sprtCtrl->InvalidateStateCacheA();
        g_sprtCtrl->InvalidateStateByte();
        g_sprtCtrl->InvalidateTextureCache();
        g_sprtCtrl->InvalidateVertexFormatCache();
    }
    d.SetRenderTarget(surfaceB);
    d.Clear(plat::kClearTarget | plat::kClearZBuffer, clearColor, 1.0f, {});
    return kFuncNext;
}

int MotherInf::PassCompose0() {
    if (!surfaceA) return kFuncNext;
    if (gameDrawHook1 != nullptr) {
        gameDrawHook1(this);
        return kFuncNext;
    }
    SelectView(3);
    BeginComposition(0, true);
    DrawScreenSprite(0);
    if (g_sprtCtrl != nullptr) g_sprtCtrl->DrawLayer(39);
    EndComposition();
    return kFuncNext;
}

int MotherInf::PassDepthTargetA() {
    if (!surfaceA || !device) return kFuncNext;
    FlushSprites();
    device->SetRenderTarget(surfaceA);
    const plat::Rect rect = CameraRect(views[3]);
    device->Clear(plat::kClearZBuffer, 0, 1.0f, std::span(&rect, 1));
    return kFuncNext;
}

int MotherInf::PassCompose1() {
    if (!surfaceA) return kFuncNext;
    if (gameDrawHook2 != nullptr) {
        gameDrawHook2(this);
        return kFuncNext;
    }
    SelectView(3);
    BeginComposition(1, true);
    DrawScreenSprite(1);
    EndComposition();
    return kFuncNext;
}

int MotherInf::PassDepthTargetB() {
    if (!surfaceA || !device) return kFuncNext;
    FlushSprites();
    device->SetRenderTarget(surfaceB);
    const plat::Rect rect = CameraRect(views[1]);
    device->Clear(plat::kClearZBuffer, 0, 1.0f, std::span(&rect, 1));
    return kFuncNext;
}

int MotherInf::PassCompose2() {
    if (!surfaceA) return kFuncNext;
    BeginComposition(2, true);
    DrawScreenSprite(2);
    EndComposition();
    return kFuncNext;
}

int MotherInf::PassBackBuffer() {
    FlushSprites();
    if (device) {
        device->SetRenderTarget(plat::kBackBuffer);
        device->Clear(plat::kClearTarget | plat::kClearZBuffer, 0xff000000u, 1.0f, {});
    }
    return kFuncNext;
}

int MotherInf::PassFinal() {
    if (!surfaceA) return kFuncNext;
    if (g_sprtCtrl != nullptr) g_sprtCtrl->SetLayerCamera(31, 0);
    const int n = nextScene == kSceneGame || nextScene == kSceneNextStage ? 3 : 4;
    BeginComposition(n, false);
    DrawScreenSprite(n);
    EndComposition();
    return kFuncNext;
}

int MotherInf::PassEnd() {
    if (g_sprtCtrl != nullptr) {
        g_sprtCtrl->Flush();
        g_sprtCtrl->ClearDrawCounters();
        g_sprtCtrl->drawnSprites = 0;
    }
    return kFuncNext;
}
