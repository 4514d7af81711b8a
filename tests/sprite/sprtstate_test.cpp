// Render states of sprites on the recording device: blend modes, filter and
// addressing, texture-stage modes, the caches in front of them, and the colour
// modulation word.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "core/mother.h"
#include "platform/null/null_gfx.h"
#include "sprite/sprtlib.h"
#include "support/sprite_fixture.h"

namespace {

using plat::Blend;
using plat::BlendOp;
using plat::StageMode;
using plat::TexAddress;
using plat::TexFilter;
using plat::VertexC;

// A sprite manager with one 16x16 picture in slot 4, drawn over the whole screen.
class SprtStateTest : public SpriteTest {
  protected:
    static constexpr int kSlot = 4;

    // The base fixture runs first, because the manager, the device and the loader used here come
    // from it. The view is saved before it is widened, since the reference changes the global in
    // place. The assertion stops only SetUp; googletest then skips the test body but still runs
    // TearDown, which by then has a saved view to put back.
    void SetUp() override {
        SpriteTest::SetUp();
        savedView_ = g_mother.views[g_mother.curView];
        ViewInf& view = g_mother.views[g_mother.curView];
        view.clipLeft = 0, view.clipTop = 0, view.clipRight = 640, view.clipBottom = 480;
        g_mother.zWriteState = 255;
        group_ = LoadAnm(kSlot, "state.anm", PictureFile({ShowScript()}));
        ASSERT_NE(group_, nullptr);
        manager->BeginFrame();
    }
    // g_mother outlives the fixture, so what SetUp changed is put back here. The view is found
    // through curView again, so a test must leave that index as it was.
    void TearDown() override {
        g_mother.views[g_mother.curView] = savedView_;
        g_mother.zWriteState = 255;
        SpriteTest::TearDown();
    }

    // Adds a fresh sprite showing picture 0 of the loaded group. References from earlier calls
    // stay valid, because a deque does not move its elements when it grows at the end. Reset comes
    // first, so that the slot, picture and position are written over defaults and not wiped by
    // them.
    SprtInf& Sprite() {
        SprtInf& s = sprites_.emplace_back();
        s.Reset();
        s.spriteSlot = kSlot;
        group_->SetSprite(&s, 0);
        s.pos = {100.0f, 100.0f, 0.0f};
        return s;
    }

    // Draws the sprite alone; the draw it made.
    plat::NullDevice::DrawRecord Draw(SprtInf& s) {
        // Old records go first, so the count below covers this sprite alone. Flush comes before
        // the count, so that a draw the manager still holds back reaches the device.
        device->draws.clear();
        EXPECT_EQ(manager->DrawSprt(&s), 0);
        manager->Flush();
        // A fatal assertion cannot be used in a function that returns a value, so a missing draw
        // is only reported here and the next line returns an empty record instead of calling
        // back() on an empty list.
        EXPECT_EQ(device->draws.size(), 1u);
        return device->draws.empty() ? plat::NullDevice::DrawRecord{} : device->draws.back();
    }

    // Packs three two-bit fields into three flag bytes and keeps the other bits: filter in bits
    // 2-3 of byte 0, U in bits 0-1 of byte 2, V in bits 5-6 of byte 1. V = 2 gives 0x40. The
    // values are not masked, so they must be 0 to 3; a filter of 4 would spill into bit 4, where
    // the alpha source starts.
    static void SetSampler(SprtInf& s, int filter, int addressU, int addressV) {
        s.renderFlags[0] = static_cast<uint8_t>((s.renderFlags[0] & ~0x0c) | filter << 2);
        s.renderFlags[2] = static_cast<uint8_t>((s.renderFlags[2] & ~0x03) | addressU);
        s.renderFlags[1] = static_cast<uint8_t>((s.renderFlags[1] & ~0x60) | addressV << 5);
    }

    SprtGroupInf* group_ = nullptr;
    // A deque and not a vector, because tests hold references to its elements while more are
    // added.
    std::deque<SprtInf> sprites_;

  private:
    ViewInf savedView_;
};

// One manager and device serve all rows, so a row also has to undo what the row before set: mode 3
// after mode 9 must bring the operation back from Max to Add and switch the alpha test off.
TEST_F(SprtStateTest, BlendModesSetColourBlendAlphaBlendAndAlphaTest) {
    const struct {
        int mode;
        Blend src;
        Blend dst;
        BlendOp op;
        bool alphaTest;
    } cases[] = {
        {0, Blend::SrcAlpha, Blend::InvSrcAlpha, BlendOp::Add, true},
        {1, Blend::SrcAlpha, Blend::One, BlendOp::Add, true},
        {2, Blend::SrcAlpha, Blend::One, BlendOp::RevSubtract, true},
        {3, Blend::One, Blend::Zero, BlendOp::Add, false},
        {4, Blend::InvDestColor, Blend::InvSrcColor, BlendOp::Add, true},
        {5, Blend::DestColor, Blend::Zero, BlendOp::Add, true},
        {6, Blend::InvSrcColor, Blend::InvSrcAlpha, BlendOp::Add, true},
        {7, Blend::DestAlpha, Blend::InvDestAlpha, BlendOp::Add, true},
        {8, Blend::SrcAlpha, Blend::One, BlendOp::Min, true},
        {9, Blend::SrcAlpha, Blend::One, BlendOp::Max, true},
        {3, Blend::One, Blend::Zero, BlendOp::Add, false},
        {12, Blend::SrcAlpha, Blend::InvSrcAlpha, BlendOp::Add, true},  // unknown: as 0
    };
    for (const auto& c : cases) {
        SprtInf& s = Sprite();
        s.blendMode = static_cast<uint8_t>(c.mode);
        const plat::RenderStates states = Draw(s).state.states;
        EXPECT_EQ(states.srcBlend, c.src) << "mode " << c.mode;
        EXPECT_EQ(states.dstBlend, c.dst) << "mode " << c.mode;
        EXPECT_EQ(states.blendOp, c.op) << "mode " << c.mode;
        EXPECT_EQ(states.alphaTest, c.alphaTest) << "mode " << c.mode;
        // The target's alpha receives the source alpha.
        EXPECT_EQ(states.srcBlendAlpha, Blend::One) << "mode " << c.mode;
        EXPECT_EQ(states.dstBlendAlpha, Blend::Zero) << "mode " << c.mode;
        EXPECT_EQ(states.blendOpAlpha, BlendOp::Add) << "mode " << c.mode;
        // The cache keeps the mode as asked for, not the one it fell back to: 12 is stored as 12
        // although it sets the states of mode 0.
        EXPECT_EQ(manager->blendCache, c.mode);
    }
}

TEST_F(SprtStateTest, FilterAndAddressingReachTheSampler) {
    // In order: each row starts from the states the row before left.
    const struct {
        int filter, addressU, addressV;
        TexFilter expectedFilter;
        TexAddress expectedU, expectedV;
    } cases[] = {
        {0, 1, 1, TexFilter::Linear, TexAddress::Clamp, TexAddress::Clamp},
        {1, 3, 3, TexFilter::Point, TexAddress::Clamp, TexAddress::Clamp},  // 3 leaves them
        {2, 2, 0, TexFilter::Point, TexAddress::Mirror, TexAddress::Wrap},
        {3, 0, 2, TexFilter::Point, TexAddress::Wrap, TexAddress::Mirror},
        {0, 3, 1, TexFilter::Linear, TexAddress::Wrap, TexAddress::Clamp},
    };
    for (const auto& c : cases) {
        SprtInf& s = Sprite();
        SetSampler(s, c.filter, c.addressU, c.addressV);
        const plat::RenderStates states = Draw(s).state.states;
        EXPECT_EQ(states.filter, c.expectedFilter) << c.filter;
        EXPECT_EQ(states.addressU, c.expectedU) << c.addressU;
        EXPECT_EQ(states.addressV, c.expectedV) << c.addressV;
        EXPECT_EQ(manager->filterCache, c.filter);
        // The caches take the value 3 even though the device is left alone. After the second row
        // they hold 3 while the device still clamps.
        EXPECT_EQ(manager->addressUCache, c.addressU);
        EXPECT_EQ(manager->addressVCache, c.addressV);
    }
}

TEST_F(SprtStateTest, StageModesFollowTheAlphaSource) {
    const struct {
        int alphaSource;
        StageMode expected;
    } cases[] = {
        {0, StageMode::Modulate},
        {3, StageMode::ModulateVertexAlpha},
        {1, StageMode::Modulate},
        {2, StageMode::Modulate},
    };
    for (const auto& c : cases) {
        SprtInf& s = Sprite();
        // Writes the whole byte, so the filter bits become 0 as well. Source 1 comes after 3 in
        // the table to show that the mode goes back to Modulate.
        s.renderFlags[0] = static_cast<uint8_t>(c.alphaSource << 4);
        EXPECT_EQ(Draw(s).state.states.stageMode, c.expected) << c.alphaSource;
    }
    // Stage mode numbers are not alpha source numbers: 1 is ModulateFactor here, while alpha
    // source 1 gave Modulate above. The modes are set without a sprite and read straight from the
    // device.
    const struct {
        int mode;
        StageMode expected;
    } direct[] = {{1, StageMode::ModulateFactor},
                  {2, StageMode::Diffuse},
                  {3, StageMode::ModulateVertexAlpha},
                  {7, StageMode::Modulate}};  // unknown: as 0, cached as itself
    for (const auto& c : direct) {
        manager->SetTexStageMode(c.mode);
        EXPECT_EQ(device->State().states.stageMode, c.expected) << c.mode;
        EXPECT_EQ(manager->stageModeCache, c.mode);
    }
}

TEST_F(SprtStateTest, TheFirstSpriteSetsTheStageModeOverTheDeviceDefault) {
    // Pins the precondition: the device must start in a mode other than the expected one, or the
    // check below would pass without any call being made.
    ASSERT_EQ(device->State().states.stageMode, StageMode::ModulateFactor);
    EXPECT_EQ(Draw(Sprite()).state.states.stageMode, StageMode::Modulate);
}

TEST_F(SprtStateTest, EqualStatesCostNoDeviceCall) {
    SprtInf& s = Sprite();
    SetSampler(s, 1, 1, 2);
    s.blendMode = 1;
    Draw(s);
    // Both counts are taken after the first draw, which is the one that fills the caches.
    const int changes = device->stateChanges;
    const uint32_t applications = manager->counters[2];
    Draw(s);
    EXPECT_EQ(device->stateChanges, changes);
    // This counter goes up for a draw even when the caches stop every device call, so it shows
    // that the second draw did go through the state code.
    EXPECT_EQ(manager->counters[2], applications + 1);
}

TEST_F(SprtStateTest, ForgottenStatesAreSetAgain) {
    SprtInf& s = Sprite();
    s.blendMode = 1;
    SetSampler(s, 1, 1, 2);
    Draw(s);
    // Outside code changes the device behind the caches.
    device->SetBlendFunc(Blend::One, Blend::Zero);
    device->SetStageMode(StageMode::Diffuse);
    device->SetTexture({});
    // Without these calls the caches would still match the sprite, and the draw would go out with
    // the One/Zero blend, Diffuse stage and empty texture set just above.
    manager->InvalidateStateCacheA();
    manager->InvalidateStateByte();
    manager->InvalidateTextureCache();
    plat::RenderStates states = Draw(s).state.states;
    EXPECT_EQ(states.srcBlend, Blend::SrcAlpha);
    EXPECT_EQ(states.dstBlend, Blend::One);
    EXPECT_EQ(states.stageMode, StageMode::Modulate);
    EXPECT_EQ(device->draws.back().state.texture, group_->GetTexture(0));

    // A reset puts the device back to linear and wrap; the sampler caches
    // must follow or the point filter and addressing would be lost.
    device->SetTextureFactor(0x12345678u);
    ASSERT_TRUE(device->Reset(device->Params()));
    manager->ForgetDeviceStates();
    // The forgotten value differs from the sprite's mode 1, so the next draw has to set the blend
    // again.
    EXPECT_EQ(manager->blendCache, 11);
    EXPECT_EQ(manager->stageModeCache, 255);
    EXPECT_EQ(manager->vertexFormatCache, 255);
    EXPECT_EQ(manager->textureCache, -1);
    EXPECT_EQ(manager->transformOwner, nullptr);
    EXPECT_EQ(manager->textureFactorCache, 0xFFFFFFFFu);
    states = Draw(s).state.states;
    // Filter 1, U 1 and V 2 from SetSampler above, none of which is the linear and wrap state that
    // the reset leaves.
    EXPECT_EQ(states.filter, TexFilter::Point);
    EXPECT_EQ(states.addressU, TexAddress::Clamp);
    EXPECT_EQ(states.addressV, TexAddress::Mirror);
    EXPECT_EQ(states.srcBlend, Blend::SrcAlpha);
    EXPECT_EQ(states.dstBlend, Blend::One);
    EXPECT_EQ(states.stageMode, StageMode::Modulate);
    EXPECT_EQ(device->draws.back().state.texture, group_->GetTexture(0));
}

// Each channel becomes channel * mod / 128, rounded down and held at 255. Alpha 100 with 0xFF
// gives 100 * 255 / 128 = 199 (0xC7); 255 with 0x40 gives 127 (0x7F). 0x80 leaves a channel as it
// is.
TEST_F(SprtStateTest, ModulationMultipliesVertexColoursBy128ths) {
    const struct {
        const char* name;
        bool on;
        uint32_t word;
        uint32_t color;
        uint32_t expected;
    } cases[] = {
        {"Off", false, 0x40404040u, 0x64FF8040u, 0x64FF8040u},
        {"Neutral", true, 0x80808080u, 0x64FF8040u, 0x64FF8040u},
        {"DoubleAlpha", true, 0xFF808080u, 0x64FF8040u, 0xC7FF8040u},         // 100 -> 199
        {"DoubleAlphaClamped", true, 0xFF808080u, 0xC8FF8040u, 0xFFFF8040u},  // 200 -> 255
        {"HalfColour", true, 0x80404040u, 0x64FF8040u, 0x647F4020u},
    };
    for (const auto& c : cases) {
        // Clears the word of the row before. The Off row's own word is never passed on, so that
        // row shows plain colours after a reset.
        manager->ResetColorMod();
        if (c.on) manager->SetColorMod(c.word);
        SprtInf& s = Sprite();
        s.color = c.color;
        const plat::NullDevice::DrawRecord r = Draw(s);
        for (int i : {0, 5}) EXPECT_EQ(r.Vertex<VertexC>(i).color, c.expected) << c.name;
        // The sprite's own colour is kept unmodulated for its children.
        EXPECT_EQ(s.resolvedColor, c.color) << c.name;
    }
    // Gradients are modulated at both ends.
    manager->SetColorMod(0xFF808080u);
    SprtInf& s = Sprite();
    // Selects a gradient in the bits from 2 up: color lands on vertex 0 and color2 on vertex 5.
    // The second alpha, 0x32, is 50 * 255 / 128 = 99 (0x63).
    s.renderFlags[1] = 2 << 2;
    s.color = 0x64FF0000u;
    s.color2 = 0x320000FFu;
    const plat::NullDevice::DrawRecord r = Draw(s);
    EXPECT_EQ(r.Vertex<VertexC>(0).color, 0xC7FF0000u);
    EXPECT_EQ(r.Vertex<VertexC>(5).color, 0x630000FFu);
    manager->ResetColorMod();
    EXPECT_FALSE(manager->colorModOn);
    EXPECT_EQ(manager->colorMod, 0x80808080u);
}

}  // namespace
