// The stage background: loading and checking the stage file, the task's life
// across stage starts and fades, its calculation, drawing and view test.
#include "game/background.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/filectrl.h"
#include "core/locktable.h"
#include "core/log.h"
#include "core/main.h"
#include "core/memctrl.h"
#include "core/screen.h"
#include "enemy/enemy.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "game/stage.h"
#include "game/std_format.h"
#include "sprite/rendermesh.h"

// Slot 0 holds the current stage and slot 1 the one fading out. Init enters the background itself,
// and its destructor takes it out again.
BackGroundInf* BackGroundInf::slots_[kSlots] = {};

namespace {

constexpr const char* kUnreadable = "ステージデータが読み込めません。データが壊れています\r\n";
constexpr const char* kNoAnm = "ステージデータが見つかりません。データが壊れています\r\n";

constexpr int kScreenFadeTo = 2;
constexpr int kScreenFadeFrom = 3;
constexpr int kScreenFadePriority = 10;

// Copies the bytes because a value in the file need not be aligned for its type. It takes the
// machine's own byte order.
template <class T>
T Load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

FVector LoadVec(const uint8_t* p) {
    return {Load<float>(p), Load<float>(p + 4), Load<float>(p + 8)};
}

}  // namespace

// ---------------------------------------------------------------------------
// The stage file

int StdFile::Load(std::span<const uint8_t> file) {
    using namespace stdfmt;
    *this = StdFile{};
    // Offsets are worked out in 64 bits, so a large 32-bit offset plus a size cannot wrap past the
    // range check. The upper limit exists because record offsets are later kept as int.
    const int64_t size = static_cast<int64_t>(file.size());
    if (size < kOffObjectTable || size > INT_MAX) return -1;
    const uint8_t* d = file.data();
    // A range of the file: inside it whole.
    auto in = [size](int64_t at, int64_t n) { return at >= 0 && n >= 0 && at <= size - n; };

    // Everything is built in a local copy and moved over at the very end, so a refused file leaves
    // this object empty and not half filled.
    StdFile f;
    // The leading colons pick the free template; a plain Load would name this member function.
    const int objectCount = ::Load<int16_t>(d + kOffObjectCount);
    f.declaredQuads = ::Load<int16_t>(d + kOffQuadCount);
    if (objectCount < 0 || f.declaredQuads < 0) return -1;
    const char* name = reinterpret_cast<const char*>(d + kOffAnmName);
    // The name must end inside its field, otherwise the copy would run on into the data behind it.
    const void* nul = std::memchr(name, 0, kAnmNameSize);
    if (nul == nullptr) return -1;
    f.anmName.assign(name, static_cast<const char*>(nul));
    if (!in(kOffObjectTable, 4 * static_cast<int64_t>(objectCount))) return -1;

    for (int i = 0; i < objectCount; ++i) {
        // The table holds offsets from the start of the file, not from the table.
        const int64_t at = ::Load<uint32_t>(d + kOffObjectTable + 4 * i);
        if (!in(at, kObjHeadSize)) return -1;
        const uint8_t* o = d + at;
        Object obj;
        obj.layer = o[kObjOffLayer];
        // An unknown layer is refused here, as DrawLayer would otherwise pass over the object
        // without a word.
        if (obj.layer >= stdfmt::kLayerCount) return -1;
        obj.flags = o[kObjOffFlags];
        obj.neverCulled = ::Load<int32_t>(o + kObjOffNeverCulled) != 0;
        obj.centre = LoadVec(o + kObjOffCentre);
        obj.size = LoadVec(o + kObjOffSize);
        // Quads of all objects share one flat list, and each object owns a run of it: after a
        // first object with 3 quads, the second starts at 3.
        obj.firstQuad = static_cast<int>(f.quads.size());
        for (int64_t q = at + kObjHeadSize;;) {
            // The end mark may be the last two bytes of the file, so only those are checked before
            // the type is read. The full record is checked once it is known to be a quad.
            if (!in(q, 2)) return -1;
            if (::Load<int16_t>(d + q + kQuadOffType) < 0) break;
            if (!in(q, kQuadSize)) return -1;
            const int recordSize = ::Load<int16_t>(d + q + kQuadOffSize);
            // A record may be longer than the known fields, and its tail is skipped. The lower
            // limit also keeps the loop moving forward.
            if (recordSize < kQuadSize || !in(q, recordSize)) return -1;
            // The declared count is a ceiling: fewer quads are accepted, one more refuses the
            // file.
            if (static_cast<int>(f.quads.size()) >= f.declaredQuads) return -1;
            Quad quad;
            quad.type = ::Load<int16_t>(d + q + kQuadOffType);
            quad.script = ::Load<int16_t>(d + q + kQuadOffScript);
            quad.sprite = static_cast<int>(f.quads.size());
            quad.pos = LoadVec(d + q + kQuadOffPos);
            quad.width = ::Load<float>(d + q + kQuadOffWidth);
            quad.height = ::Load<float>(d + q + kQuadOffHeight);
            f.quads.push_back(quad);
            q += recordSize;
        }
        obj.quadCount = static_cast<int>(f.quads.size()) - obj.firstQuad;
        f.objects.push_back(obj);
    }

    // The list has no count and ends at a negative object number. Each object number is checked
    // against the table here, which lets DrawLayer index with it directly.
    for (int64_t at = ::Load<uint32_t>(d + kOffInstances);; at += kInstSize) {
        if (!in(at, 2)) return -1;
        const int object = ::Load<int16_t>(d + at + kInstOffObject);
        if (object < 0) break;
        if (!in(at, kInstSize) || object >= objectCount) return -1;
        f.instances.push_back(
            {object, ::Load<uint16_t>(d + at + kInstOffFlags), LoadVec(d + at + kInstOffPos)});
    }

    const int64_t script = ::Load<uint32_t>(d + kOffScript);
    for (int64_t at = script;;) {
        if (!in(at, kRecHeadSize)) return -1;
        const int32_t time = ::Load<int32_t>(d + at + kRecOffTime);
        const int op = ::Load<int16_t>(d + at + kRecOffOp);
        const int recordSize = ::Load<int16_t>(d + at + kRecOffSize);
        // The record must hold its head and all arguments of its operation, four bytes each, so
        // whoever runs it can read them without checking the size again.
        if (recordSize < kRecHeadSize + 4 * OpArgs(op) || !in(at, recordSize)) return -1;
        if (op == kOpSprite) {
            // Sprite slots are checked once at load, before a script can use them as an index.
            const int32_t slot = ::Load<int32_t>(d + at + kRecHeadSize);
            if (slot < 0 || slot >= stdfmt::kSpriteSlots) return -1;
        }
        // Offsets count from the start of the script, and as each record lies after the last, the
        // list is sorted as it is built.
        f.records.push_back(static_cast<int>(at - script));
        at += recordSize;
        // The record with the negative time belongs to the script, so the end is set behind it.
        if (time < 0) {
            f.scriptEnd = static_cast<int>(at - script);
            break;
        }
    }
    f.scriptStart = static_cast<int>(script);
    // The caller frees its buffer after loading, so the file keeps its own copy.
    f.bytes.assign(file.begin(), file.end());
    // Jumps land on record starts.
    for (int r : f.records) {
        // Jumps may lead forward, so their targets can be checked only after all records are
        // listed.
        const uint8_t* rec = f.Record(r);
        if (::Load<int16_t>(rec + kRecOffOp) != kOpJump) continue;
        if (!f.IsRecordStart(::Load<int32_t>(rec + kRecHeadSize))) return -1;
    }
    *this = std::move(f);
    return 0;
}

// The binary search relies on the ascending order in which Load adds the offsets.
bool StdFile::IsRecordStart(int offset) const {
    return std::binary_search(records.begin(), records.end(), offset);
}

// ---------------------------------------------------------------------------
// Slots

BackGroundInf* BackGroundInf::Create(const char* name, int slot) {
    // Init writes to its slot without a check, so a bad number has to stop here.
    if (slot < 0 || slot >= kSlots) return nullptr;
    return taskCreate<BackGroundInf>("background:136 BackGroundInf", name, slot);
}

BackGroundInf* BackGroundInf::Get(int slot) {
    return slot >= 0 && slot < kSlots ? slots_[slot] : nullptr;
}

void BackGroundInf::DeleteSlot(int slot) {
    if (BackGroundInf* bg = Get(slot)) {
        // The slot is emptied first, so that Get no longer hands out a task that is being deleted.
        slots_[slot] = nullptr;
        gameDeleteTask(bg);
    }
}

void BackGroundInf::MoveToFadingSlot() {
    // A stage still fading from an earlier change is dropped, since there is room for only one.
    DeleteSlot(1);
    slots_[1] = slots_[0];
    slots_[0] = nullptr;
    // The number must follow the move: Calc feeds the enemy scroll only from slot 0, which now
    // belongs to the next stage.
    if (slots_[1] != nullptr) slots_[1]->slot_ = 1;
}

// ---------------------------------------------------------------------------
// Life

BackGroundInf::BackGroundInf() {
    DebugTrace("initialize BackGroundInf\n");
    // Embedded sprites run nothing until a script is set up on them.
    for (SprtInf& s : bgSprites_) s.offset = -1;
}

BackGroundInf::~BackGroundInf() {
    // The callbacks go before the data they use, so none can run on a background that is half torn
    // down.
    RemoveFuncs();
    // The overlay is a second draw entry next to the one given to AttachDraw, and is therefore
    // removed by hand.
    if (overlayEntry_ != nullptr && g_funcCtrl != nullptr) g_funcCtrl->Remove(overlayEntry_);
    ReleaseSprites();
    DeleteMeshes();
    // A restart of play takes the loaded file up again.
    if (group_ != nullptr && g_sprtCtrl != nullptr && g_sprtCtrl->Group(anmSlot_) == group_ &&
        !g_gameState.TestMode(GameStateInf::kModeRestart)) {
        // Reached only if the slot still holds the group this background loaded; a later stage may
        // have put its own file there.
        g_sprtCtrl->ReleaseAnim(anmSlot_);
    }
    // Covers a background destroyed without DeleteSlot, such as one whose Init failed after
    // entering the slot.
    for (BackGroundInf*& s : slots_) {
        if (s == this) s = nullptr;
    }
    // Only a current stage updates the scroll, so without this reset enemies would go on moving by
    // its last value.
    if (slots_[0] == nullptr) g_enemyScroll = FVector{};
    DebugTrace("shutdown BackGroundInf\n");
}

int BackGroundInf::Init(const char* name, int slot) {
    slot_ = slot;
    // Entered before loading. After a failure the entry stays until the destructor clears it.
    slots_[slot] = this;
    stageIndex_ = g_gameState.GetStage();
    if (LoadStd(name) != 0) {
        g_log.ErrorPrintf("%s", kUnreadable);
        return -1;
    }
    camera_ = g_mother.views[MotherInf::kStageCameraView];
    camera_.position = {0.0f, 0.0f, -600.0f};
    camera_.facing = {0.0f, 300.0f, 600.0f};
    camera_.up = {0.0f, 1.0f, 0.0f};
    camera_.eyeOffset = camera_.facingOffset = camera_.lastMove = {};
    // Kept squared, so that the view test can compare distances without a square root.
    drawDistanceSq_ = kDrawDistance * kDrawDistance;
    // The accelerating fog change starts from a velocity of nothing.
    const float none[4] = {};
    FogInf zero;
    zero.Set(0.0f, 0.0f, none);
    fogInterp_.term1 = fogInterp_.term2 = zero;

    // All three functions are added disabled, so a loaded stage neither moves nor draws until
    // Enable.
    AttachCalc(
        funcAddCalcDisabled(kCalcPriority + slot, &FuncThunk<&BackGroundInf::Calc>::Call, this));
    AttachDraw(funcAddDrawDisabled(kBasePriority + slot, &FuncThunk<&BackGroundInf::DrawBase>::Call,
                                   this));
    overlayEntry_ = funcAddDrawDisabled(kOverlayPriority + slot,
                                        &FuncThunk<&BackGroundInf::DrawOverlay>::Call, this);
    if (overlayEntry_ != nullptr) overlayEntry_->holder = &overlayEntry_;
    if (calcEntry == nullptr || drawEntry == nullptr || overlayEntry_ == nullptr) return -1;

    frameCounter_ = 0;
    clock_.Set(0);
    facingInterp_.Stop();
    positionInterp_.Stop();
    flags_ |= kVisible;
    return 0;
}

int BackGroundInf::LoadStd(const char* name) {
    if (name == nullptr) return -1;
    // A file that is already parsed is kept, and only the anim file and the sprites are set up
    // again.
    if (file_.bytes.empty()) {
        int size = 0;
        uint8_t* data = fileLoad(gameMakePath(name), &size, false);
        if (data == nullptr) return -1;
        const int loaded = file_.Load(std::span<const uint8_t>(data, static_cast<size_t>(size)));
        // Freed before the result is looked at, so a refused file does not leak its buffer.
        MemCtrlInf::Free(data);
        if (loaded != 0) return -1;
    }
    // Consecutive stages alternate between two slots, so the stage fading out keeps its images
    // while the next one loads: stage 2 uses kAnmSlot and stage 3 the one after it.
    anmSlot_ = kAnmSlot + stageIndex_ % 2;
    if (g_sprtCtrl != nullptr) {
        // A slot kept from another stage's file gives way.
        SprtGroupInf* held = g_sprtCtrl->Group(anmSlot_);
        if (held != nullptr && held->fileName != file_.anmName) g_sprtCtrl->ReleaseAnim(anmSlot_);
    }
    group_ = preloadAnimWait(anmSlot_, file_.anmName.c_str());
    if (group_ == nullptr) {
        g_log.ErrorPrintf("%s", kNoAnm);
        return -1;
    }
    // One sprite for each quad, at the same index.
    quadSprites_ = std::vector<SprtInf>(file_.quads.size());
    for (SprtInf& s : quadSprites_) s.offset = -1;
    return 0;
}

void BackGroundInf::Enable() {
    TaskInf::Enable();
    if (overlayEntry_ != nullptr) overlayEntry_->Enable();
    for (StdFile::Object& obj : file_.objects) {
        // UpdateObjects passes over objects without this flag and clears it when their sprites
        // have ended, so a new start has to set it again.
        obj.flags |= StdFile::kObjLive;
        for (int q = obj.firstQuad; q < obj.firstQuad + obj.quadCount; ++q) {
            StdFile::Quad& quad = file_.quads[static_cast<size_t>(q)];
            quad.sprite = q;
            SprtInf& s = quadSprites_[static_cast<size_t>(q)];
            // What an earlier run left on the sprite goes first, as a set delete mark would keep
            // the new script from running.
            s.FreeUserData();
            s.deleteMark = 0;
            if (group_ != nullptr) group_->SetupSprtNoParent(&s, quad.script);
        }
    }
    // Until this is set, UpdateObjects is not called and DrawLayer skips the quads.
    quadsMade_ = true;
    position_ = 0;
}

void BackGroundInf::ReleaseSprites() {
    for (SprtInf& s : quadSprites_) {
        s.AttachEffect(nullptr);
        s.FreeUserData();
    }
    for (SprtInf& s : bgSprites_) {
        s.AttachEffect(nullptr);
        s.FreeUserData();
    }
}

void BackGroundInf::StartFadeIn() {
    fadeTimer_ = kFadeInFrames;
    flags_ |= kFadingIn;
}

// The screen darkens while DrawOverlay counts the timer down. At 0 the background is marked as
// faded out, after which it neither calculates nor draws and can be deleted.
void BackGroundInf::StartFadeOut() {
    ScreenInf::Create(kScreenFadeTo, kFadeOutFrames, 0, 0, 0, kScreenFadePriority);
    fadeTimer_ = kFadeOutFrames;
    flags_ |= kFadingOut;
}

// ---------------------------------------------------------------------------
// Calculation

void BackGroundInf::UpdateObjects() {
    for (StdFile::Object& obj : file_.objects) {
        if ((obj.flags & StdFile::kObjLive) == 0) continue;
        bool live = false;
        for (int q = obj.firstQuad; q < obj.firstQuad + obj.quadCount; ++q) {
            SprtInf& s = quadSprites_[static_cast<size_t>(q)];
            if (s.deleteMark != 0) continue;
            // A script that asks for deletion has ended its sprite.
            if (s.RunScript() != 0) {
                s.deleteMark = 1;
                continue;
            }
            live = true;
        }
        // One running sprite keeps the whole object alive. Once the last has ended, the object is
        // skipped until the next Enable.
        if (!live) obj.flags &= ~StdFile::kObjLive;
    }
}

int BackGroundInf::Calc() {
    if ((flags_ & kFadedOut) != 0 || FadingInFrom(kFadeInFrames)) return kFuncNext;
    // Holds the movement of this frame alone, so it returns to zero before the script can move the
    // camera.
    camera_.lastMove = {};
    const FVector d = camera_.facing + camera_.facingOffset;
    const float length = d.Length();
    // A vector of almost no length is kept as it is, since dividing by it would blow up. The
    // direction comes from the facing as the previous frame left it, because the script runs
    // later.
    camera_.direction = length < kNearZero ? d : d / length;
    colourWord_ = 0x808080u;
    // While this part of the fade-in lasts, script and quads wait, but the camera is still handed
    // on below.
    if (!FadingInFrom(kFadeOutFrames)) {
        if (quadsMade_) UpdateObjects();
        RunScript();
    }
    // The stage owns the camera, the supervisor the view's area, which a
    // mode change lays out anew while the stage runs.
    camera_.TakeArea(g_mother.views[MotherInf::kStageCameraView]);
    g_mother.views[MotherInf::kStageCameraView] = camera_;
    // Enemies that move with the stage scroll follow the camera as the
    // following sprites do.
    if (slot_ == 0) g_enemyScroll = camera_.lastMove;
    for (int i = 0; i < kSpriteSlots; ++i) {
        // A sprite whose script has ended frees its slot, and DrawLayer passes over it from then
        // on.
        if (bgLive_[i] && bgSprites_[i].RunScript() != 0) bgLive_[i] = false;
    }
    UpdateMeshes();
    ++frameCounter_;
    return kFuncNext;
}

// ---------------------------------------------------------------------------
// Drawing

void BackGroundInf::ApplyCamera() {
    // Both slots draw through the same view, so each must put its own camera there before drawing.
    // The area is taken over first, or the copy would bring back an old layout.
    ViewInf& view = g_mother.views[MotherInf::kStageCameraView];
    camera_.TakeArea(view);
    view = camera_;
    g_mother.ApplyCameraRecord(view);
}

namespace {

void SetDeviceFog(const FogInf& fog) {
    // Sprites still queued belong to the old fog and must be drawn before it changes.
    if (g_sprtCtrl != nullptr) g_sprtCtrl->Flush();
    if (plat::GfxDevice* dev = g_mother.device.get()) dev->SetFog(fog.Word(), fog.nearZ, fog.farZ);
}

}  // namespace

// Draws layers 0 to 7, the part behind the overlay, and begins the frame for the stage: camera,
// depth test, fog and clear. DrawOverlay draws the remaining layers and ends the frame's fade
// step.
int BackGroundInf::DrawBase() {
    if ((flags_ & kFadedOut) != 0) return kFuncNext;
    if (!FadingInFrom(kFadeInFrames)) {
        ApplyCamera();
        g_mother.EnableZWrite();
        g_mother.SetRenderState(plat::CmpFunc::LessEqual);
        SetDeviceFog(camera_.fog);
        const bool black = (flags_ & kFadingIn) != 0 && frameCounter_ < kBlackFrames;
        if (plat::GfxDevice* dev = g_mother.device.get()) {
            // Clearing to the fog's colour lets distant objects melt into the background. During
            // the first frames of a fade-in the clear is black instead.
            dev->Clear(plat::kClearTarget | plat::kClearZBuffer,
                       black ? 0xff000000u : camera_.fog.Word(), 1.0f, {});
        }
    }
    if ((flags_ & kFadingIn) != 0) {
        // The new stage stays hidden while the timer is at kFadeOutFrames or more. One step below
        // that, the screen begins to clear and the stage shows; the timer is set to 1 so that the
        // next DrawOverlay brings it to 0 and ends the fade-in.
        if (fadeTimer_ > kFadeOutFrames - 1) {
            colourPending_ = 0;
            flags_ &= ~kVisible;
        } else {
            ScreenInf::Create(kScreenFadeFrom, kFadeOutFrames, 0, 0, 0, kScreenFadePriority);
            flags_ |= kVisible;
            fadeTimer_ = 1;
        }
    }
    // The colour word carries no alpha: the modulation keeps it.
    if (colourPending_ != 0 && g_sprtCtrl != nullptr) {
        // A colour word of 0x808080 becomes 0x80808080.
        g_sprtCtrl->SetColorMod(0x80000000u | (colourWord_ & 0x00ffffffu));
    }
    // Reset here only, so the overlay's layers add to the same totals.
    drawnInstances = culledInstances = drawnQuads = 0;
    if ((flags_ & kVisible) != 0) {
        g_mother.EnableFog();
        for (int n = 0; n < 8; ++n) DrawLayer(n);
    }
    if (g_sprtCtrl != nullptr) {
        // Queued quads must be drawn with the colour modulation still set; it is then removed so
        // that later sprites are not tinted.
        g_sprtCtrl->Flush();
        g_sprtCtrl->ResetColorMod();
    }
    g_mother.DisableZWrite();
    g_mother.SetRenderState(plat::CmpFunc::Always);
    return kFuncNext;
}

int BackGroundInf::DrawOverlay() {
    if ((flags_ & kFadedOut) != 0) return kFuncNext;
    if (!FadingInFrom(kFadeInFrames)) {
        ApplyCamera();
        g_mother.DisableFog();
        g_mother.DisableZWrite();
        if (g_sprtCtrl != nullptr) {
            g_mother.SetRenderState(plat::CmpFunc::Always);
            // This sprite layer ignores depth, while the next is tested against what layers 0 to 7
            // left in the depth buffer. Both lie under stage layers 8 and up.
            g_sprtCtrl->DrawLayer(37);
            g_mother.SetRenderState(plat::CmpFunc::LessEqual);
            g_sprtCtrl->DrawLayer(38);
        }
        SetDeviceFog(camera_.fog);
    }
    if (FadingInFrom(kFadeOutFrames)) colourPending_ = 0;
    if ((flags_ & kVisible) != 0) {
        for (int n = 8; n < kLayers; ++n) DrawLayer(n);
        if (g_sprtCtrl != nullptr) g_sprtCtrl->Flush();
        g_mother.DisableFog();
        g_mother.DisableZWrite();
    }
    g_mother.SetRenderState(plat::CmpFunc::Always);
    // The fade timer counts drawn frames, not calculated ones. A timer already at 0 means no fade
    // is running.
    if (fadeTimer_ > 0 && --fadeTimer_ == 0) {
        colourPending_ = 255;
        colourWord_ = 0xffffffu;
        // Marked before the fade flags are cleared, as only a fade-out ends in this state; a
        // fade-in just returns to normal drawing.
        if ((flags_ & kFadingOut) != 0) flags_ |= kFadedOut;
        flags_ &= ~(kFadingOut | kFadingIn);
    }
    return kFuncNext;
}

// Draws the stage's own sprites of this layer first and the placed objects over them.
void BackGroundInf::DrawLayer(int n) {
    SprtCtrlInf* ctrl = g_sprtCtrl;
    if (ctrl == nullptr) return;
    for (int i = 0; i < kSpriteSlots; ++i) {
        if (!bgLive_[i] || bgLayers_[i] != n) continue;
        g_mother.SelectView(MotherInf::kStageCameraView);
        g_mother.DisableFog();
        g_mother.DisableZWrite();
        ctrl->DrawSprt(&bgSprites_[i]);
        // Flushed inside the loop, so the sprite is drawn before ApplyCamera changes the view
        // state again.
        ctrl->Flush();
        ApplyCamera();
    }
    g_mother.EnableFog();
    ApplyCamera();
    // The view test takes the matrices the camera was just applied with.
    const ViewInf& camera = g_mother.views[MotherInf::kStageCameraView];
    for (StdFile::Instance& inst : file_.instances) {
        StdFile::Object& obj = file_.objects[static_cast<size_t>(inst.object)];
        if (obj.layer != n) continue;
        if (IsCulled(obj, inst, camera, drawDistanceSq_)) {
            ++culledInstances;
            // Bit 0 tells whether the instance was drawn on the last pass over its layer.
            inst.flags &= ~1u;
            continue;
        }
        obj.flags |= StdFile::kObjDrawn;
        for (int q = obj.firstQuad; q < obj.firstQuad + obj.quadCount; ++q) {
            const StdFile::Quad& quad = file_.quads[static_cast<size_t>(q)];
            if (quad.type != 0 || !quadsMade_) continue;
            SprtInf& s = quadSprites_[static_cast<size_t>(quad.sprite)];
            if (s.renderType > 3) {
                // All instances of an object share its sprites, so the position is written just
                // before each draw and holds for that draw only.
                s.pos = inst.pos + quad.pos;
                // No scaling to a size the sprite does not have.
                if (quad.width != 0.0f && s.size.x != 0.0f) s.SetScaleX(quad.width / s.size.x);
                // A quad height of 256 on a sprite 128 high gives a scale of 2.0; a height of 0
                // keeps the scale the sprite has.
                if (quad.height != 0.0f && s.size.y != 0.0f) s.SetScaleY(quad.height / s.size.y);
            }
            // Fog and depth writing are set for each quad, because the one before may have left
            // them the other way.
            if (s.renderType == 8 || s.renderType == 24) {
                g_mother.EnableFog();
            } else {
                g_mother.DisableFog();
            }
            if ((s.flags & SprtInf::kFlagNoDepthWrite) != 0) {
                g_mother.DisableZWrite();
            } else {
                g_mother.EnableZWrite();
            }
            ctrl->DrawSprt(&s);
            ++drawnQuads;
        }
        ++drawnInstances;
        inst.flags |= 1u;
    }
}

// Tests distance first, then the object's box on the screen. An object marked as never culled
// skips only the second test, so it still vanishes beyond the draw distance.
bool BackGroundInf::IsCulled(const StdFile::Object& obj, const StdFile::Instance& inst,
                             const ViewInf& camera, float drawDistanceSq) {
    const FVector centre = obj.centre + inst.pos;
    const FVector eye = camera.position + camera.eyeOffset;
    const FVector d = centre - eye;
    if (d.x * d.x + d.y * d.y + d.z * d.z > drawDistanceSq) return true;
    if (obj.neverCulled) return false;

    const float cx = obj.centre.x, cy = obj.centre.y, cz = obj.centre.z;
    const float hx = obj.size.x / 2.0f, hy = obj.size.y / 2.0f, hz = obj.size.z / 2.0f;
    // The eight corners come first, then points along the middle of the lower and upper faces.
    // These help with a large box near the camera, whose corners may all project outside the depth
    // range while its middle is in view.
    const FVector points[16] = {
        {cx - hx, cy - hy, cz - hz},
        {cx + hx, cy - hy, cz - hz},
        {cx - hx, cy + hy, cz - hz},
        {cx + hx, cy + hy, cz - hz},
        {cx - hx, cy - hy, cz + hz},
        {cx + hx, cy - hy, cz + hz},
        {cx - hx, cy + hy, cz + hz},
        {cx + hx, cy + hy, cz + hz},
        {cx, cy - hy, cz - hz},
        {cx, cy + hy, cz - hz},
        {cx, cy - hy, cz + hz},
        {cx, cy + hy, cz + hz},
        {cx, cy - hy, cz},
        {cx, cy + hy, cz},
        {cx, cy - hy, cz - hz / 2.0f},
        {cx, cy + hy, cz + hz / 2.0f},
    };
    // The points are relative to the object, so the instance's position is applied first, then
    // view and projection.
    const plat::Matrix wvp = plat::Multiply(
        plat::Multiply(plat::Translation(inst.pos.x, inst.pos.y, inst.pos.z), camera.view),
        camera.projection);
    const plat::Viewport& vp = camera.viewport;
    const float left = static_cast<float>(vp.x), top = static_cast<float>(vp.y);
    // Bounds that overlap the viewport only once a point widens them.
    float minX = left + 648.0f, maxX = left - 8.0f;
    // With the top at 0 the bounds start at 488 and -8, both outside the screen, so a box without
    // a single accepted point counts as culled.
    float minY = top + 488.0f, maxY = top - 8.0f;
    for (const FVector& p : points) {
        const plat::Vec3 s = plat::Project(plat::ToVec3(p), wvp, vp);
        // Points in front of the near plane or beyond the far one do not widen the bounds. Written
        // as a negation, the test also drops a depth that is not a number.
        if (!(s.z >= 0.0f && s.z <= 1.0f)) continue;
        minX = std::min(minX, s.x), maxX = std::max(maxX, s.x);
        minY = std::min(minY, s.y), maxY = std::max(maxY, s.y);
    }
    // Overlap is enough: with the left edge at 0, a box from -50 to 20 is visible, one from -50 to
    // -10 is not. The area is a fixed 640 by 480 from the viewport's corner.
    const bool visible =
        maxX >= left && minX <= left + 640.0f && maxY >= top && minY <= top + 480.0f;
    return !visible;
}

// ---------------------------------------------------------------------------
// The game's module table

void backgroundFillModuleRow(GameModuleRow& row, GameCalls& calls) {
    row.name = "background";
    row.create = [](const GameBuildInf& b) {
        // A stage without a background is no error, so the game goes on with slot 0 empty.
        if (b.row == nullptr || b.row->background == nullptr) return 0;
        return BackGroundInf::Create(b.row->background, 0) != nullptr ? 0 : -1;
    };
    row.enable = [](int) {
        if (BackGroundInf* bg = BackGroundInf::Get(0)) bg->Enable();
    };
    // The next stage: the current one goes on fading out under it.
    row.release = [](int) { BackGroundInf::MoveToFadingSlot(); };
    // Both slots are emptied, as the game may end in the middle of a change of stage.
    row.destroy = [](int) {
        BackGroundInf::DeleteSlot(0);
        BackGroundInf::DeleteSlot(1);
    };
    calls.hasFadingBackground = [] { return BackGroundInf::Get(1) != nullptr; };
    // Expects the old stage to be in slot 1 already and the new one in slot 0, so it belongs after
    // release and create. Either may be missing.
    calls.startCrossFade = [] {
        if (BackGroundInf* old = BackGroundInf::Get(1)) old->StartFadeOut();
        if (BackGroundInf* bg = BackGroundInf::Get(0)) bg->StartFadeIn();
    };
    // Can be called at any time: it does nothing until the old stage has finished its fade.
    calls.dropFadedBackground = [] {
        if (BackGroundInf* old = BackGroundInf::Get(1); old != nullptr && old->IsFadedOut()) {
            BackGroundInf::DeleteSlot(1);
        }
    };
}
