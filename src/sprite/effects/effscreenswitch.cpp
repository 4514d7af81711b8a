// Kind 0: the screen transition. Four mask sprites paint a shape into the
// target's alpha, and a cover sprite is drawn through that mask.
#include <span>

#include "core/memctrl.h"
#include "core/mother.h"
#include "game/gamestate.h"
#include "sprite/effects/effects.h"

namespace {

// Runs four mask sprites and a cover sprite through scripts to open or close the screen. Init
// loads the opening scripts, Calc steps the sprites and reports the end, and Draw clears the
// target's alpha, lets the masks write it and draws the cover through it. OnInterrupt swaps in the
// closing scripts or changes mode and layer. The attach function creates the object and runs Init
// before Calc or Draw can use it.
constexpr FVector kScreenCentre{320.0f, 240.0f, 0.0f};
constexpr int kDiffuseStage = 2;
constexpr int kTextureStage = 0;

// One null result covers missing effect data, a missing group and a group that is not ready yet,
// so Setup needs a single test.
SprtGroupInf* SwitchGroup() {
    const EffectInf* effects = gameGetEffectInf(0);
    SprtGroupInf* group =
        effects != nullptr ? effects->GetAnmGroup(EffectInf::kGroupScreenSwitch) : nullptr;
    return group != nullptr && group->IsReady() ? group : nullptr;
}

// A sprite of the file set up from the script, or left stopped without it.
void Setup(SprtInf& sprite, int script) {
    SprtGroupInf* group = SwitchGroup();
    if (group != nullptr && group->HasScript(script)) {
        group->SetupSprt(&sprite, script, nullptr);
    } else {
        sprite.StopScript();
    }
}

}  // namespace

EffectScreenSwitchInf::~EffectScreenSwitchInf() {
    for (SprtInf& m : masks) m.FreeUserData();
    cover.FreeUserData();
}

// Mask k gets script firstScript + k, so the opening and closing scripts must each be a
// consecutive block of kMasks entries.
void EffectScreenSwitchInf::SetupMasks(int firstScript) {
    for (int k = 0; k < kMasks; ++k) {
        Setup(masks[k], firstScript + k);
        masks[k].SetOffset(kScreenCentre);
    }
}

// Puts the masks back at the centre without touching their scripts, so a mode change does not
// restart a running transition.
void EffectScreenSwitchInf::Recentre() {
    for (SprtInf& m : masks) m.SetOffset(kScreenCentre);
}

void EffectScreenSwitchInf::Init() {
    for (SprtInf& m : masks) m.StopScript();
    cover.StopScript();
    SetupMasks(kOpenScript);
    mode = 0;
    // Follows SetupMasks and touches masks[0] alone, the same mask whose layer OnInterrupt changes
    // later.
    masks[0].SetLayer(kLayer);
    Setup(cover, kCoverScript);
}

int EffectScreenSwitchInf::Calc() {
    int finished = 0;
    // The sum has no early exit, so masks still running are stepped even when another has
    // finished.
    for (SprtInf& m : masks) finished += m.RunScript() != 0 ? 1 : 0;
    // Returns before the cover and the counter move, so the call that ends the effect leaves both
    // as they were.
    if (finished == kMasks) return 1;
    cover.RunScript();
    ++closeTime;  // whole frames, whatever the game speed
    // The counter also runs while opening, but it counts here only once closing is set. Interrupt
    // 1 zeroes it, so the kCloseFrames-th call after that returns 1 even if a mask script still
    // runs.
    return closing != 0 && closeTime >= kCloseFrames ? 1 : 0;
}

void EffectScreenSwitchInf::ClearTargetAlpha() {
    plat::GfxDevice* dev = g_mother.device.get();
    // Sprites already batched must go out under their own states before the blend changes below.
    g_sprtCtrl->Flush();
    // The quad's alpha is 0, which an alpha test could reject, leaving the old alpha in place.
    dev->SetAlphaTest(false);
    // The colour stays; the alpha is replaced by the quad's 0.
    dev->SetBlendFunc(plat::Blend::Zero, plat::Blend::One, plat::BlendOp::Add);
    dev->SetAlphaBlendFunc(plat::Blend::One, plat::Blend::Zero, plat::BlendOp::Add);
    g_sprtCtrl->SetTexStageMode(kDiffuseStage);
    // Over the whole frame, wherever the view puts it.
    const ScreenSpace space = g_app.Space();
    const FVector from = g_sprtCtrl->InTarget({});
    const FVector to = g_sprtCtrl->InTarget(
        {static_cast<float>(space.FrameWidth()), static_cast<float>(space.FrameHeight()), 0.0f});
    const float x0 = from.x, y0 = from.y, x1 = to.x, y1 = to.y;
    // Strip order: the two triangles share the edge from (x1, y0) to (x0, y1) and together fill
    // the rectangle.
    const plat::VertexD quad[4] = {{x0, y0, 0.0f, 1.0f, 0u},
                                   {x1, y0, 0.0f, 1.0f, 0u},
                                   {x0, y1, 0.0f, 1.0f, 0u},
                                   {x1, y1, 0.0f, 1.0f, 0u}};
    // DrawUP goes past the sprite controller, whose remembered vertex format would otherwise be
    // out of date.
    g_sprtCtrl->InvalidateVertexFormatCache();
    dev->DrawUP<plat::VertexD>(plat::PrimitiveType::TriangleStrip, 2,
                               std::span<const plat::VertexD>(quad, 4));
    dev->SetAlphaTest(true);
    g_sprtCtrl->SetTexStageMode(kTextureStage);
    g_sprtCtrl->InvalidateStateCacheA();
    // With this blend masks add up in the alpha: a source alpha of 0.5 adds 0.5 * 0.5 = 0.25 to
    // what is there.
    dev->SetAlphaBlendFunc(plat::Blend::SrcAlpha, plat::Blend::One, plat::BlendOp::Add);
}

int EffectScreenSwitchInf::Draw() {
    if (g_sprtCtrl == nullptr) return 0;
    plat::GfxDevice* dev = g_mother.device.get();
    // The cover needs mode 0 and a back buffer with alpha bits to hold the mask. Otherwise the
    // masks are drawn as ordinary sprites and the cover is left out.
    const bool masked =
        mode == 0 && dev != nullptr && dev->BackBufferFormat() == plat::PixelFormat::A8R8G8B8;
    if (masked) ClearTargetAlpha();
    for (SprtInf& m : masks) g_sprtCtrl->DrawSprt(&m);
    if (masked) {
        // The cover's own states first, so that drawing it keeps the alpha blend.
        g_sprtCtrl->SetSprtStates(&cover);
        dev->SetAlphaBlendFunc(plat::Blend::SrcAlpha, plat::Blend::One, plat::BlendOp::Add);
        g_sprtCtrl->DrawSprt(&cover);
        // Sends the batched cover out while the blend set above is in force; the cache is
        // invalidated afterwards because that blend was set directly on the device.
        g_sprtCtrl->Flush();
        g_sprtCtrl->InvalidateStateCacheA();
    }
    return 0;
}

int EffectScreenSwitchInf::OnInterrupt(int n) {
    switch (n) {
        case 1:
            SetupMasks(kCloseScript);
            closing = 1;
            // Drops the frames counted during the opening, so the closing gets its full length.
            closeTime = 0;
            break;
        case 7:
            mode = 0, masks[0].SetLayer(35), Recentre();
            break;
        case 8:
            // Any mode other than 0 makes Draw skip the cover, as this one and the 3 of interrupt
            // 10 do.
            mode = 1, masks[0].SetLayer(23), Recentre();
            break;
        case 9:
            mode = 0, masks[0].SetLayer(43), Recentre();
            break;
        case 10:
            mode = 3, masks[0].SetLayer(35), Recentre();
            break;
        default:
            break;
    }
    return 0;
}

int effectAttachScreenSwitch(SprtInf* host, const EffectArgInf*, int) {
    if (host == nullptr) return -1;
    auto* e = MemCtrlInf::New<EffectScreenSwitchInf>(MEM_TAG(EffectScreenSwitchInf), host);
    if (e == nullptr) return -1;
    host->SetLayer(EffectScreenSwitchInf::kLayer);
    e->Init();
    return 0;
}
