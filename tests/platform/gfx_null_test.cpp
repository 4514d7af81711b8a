/*
 * Exercises the in-memory graphics device by driving it through its public calls and reading back
 * what it stored: current state, draw records, counters, and texture and back buffer pixels. The
 * fixtures give each of their tests a fresh 16 by 12 device, so counters start at zero and no
 * texture or binding carries over. Image tests encode known pixels to PNG in memory, feed the
 * bytes to the decoder or device and compare the resulting texels. Within a test the order of
 * calls matters, because later expectations often build on the pixels or state that earlier calls
 * left behind.
 */
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <array>
#include <vector>

#include "platform/gfx_image.h"
#include "platform/null/null_gfx.h"

namespace plat {
namespace {

// The sides differ, so swapped width and height would show in the viewport checks.
PresentParams SmallBackBuffer() {
    PresentParams p;
    p.backBufferWidth = 16;
    p.backBufferHeight = 12;
    return p;
}

// A PNG file in memory of A8R8G8B8 pixels.
std::vector<uint8_t> EncodePng(int w, int h, const std::vector<uint32_t>& argb) {
    // The PNG writer takes bytes in R, G, B, A order, whatever the machine's byte order, so each
    // word is taken apart by shifts. For example 0x80ffffff becomes ff ff ff 80, with alpha last.
    std::vector<uint8_t> rgba;
    for (uint32_t p : argb) {
        rgba.insert(rgba.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                 static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 24)});
    }
    std::vector<uint8_t> png;
    // The writer hands its output to the callback, which appends it, so the result is complete
    // however many pieces arrive. The last argument is the row stride in bytes: four per pixel, no
    // padding.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            const auto* bytes = static_cast<const uint8_t*>(data);
            out->insert(out->end(), bytes, bytes + size);
        },
        &png, w, h, 4, rgba.data(), w * 4);
    return png;
}

// Returns a copy of the texels. An unknown id gives an empty vector, so a comparison with expected
// pixels fails instead of dereferencing null.
std::vector<uint32_t> TexturePixels(const NullDevice& dev, TextureId id) {
    const NullDevice::Texture* t = dev.Find(id);
    return t == nullptr ? std::vector<uint32_t>{} : t->pixels.pixels;
}

class NullGfx : public ::testing::Test {
  protected:
    NullDevice dev{SmallBackBuffer()};
};

TEST_F(NullGfx, StartsWithTheGameDefaultStates) {
    const DrawState& s = dev.State();
    const RenderStates& rs = s.states;
    EXPECT_TRUE(rs.zEnable);
    // With this comparison the depth test rejects nothing, even though it is enabled.
    EXPECT_EQ(rs.zFunc, CmpFunc::Always);
    EXPECT_TRUE(rs.blendEnable);
    EXPECT_EQ(rs.srcBlend, Blend::SrcAlpha);
    EXPECT_EQ(rs.dstBlend, Blend::InvSrcAlpha);
    EXPECT_EQ(rs.blendOp, BlendOp::Add);
    // One and Zero for alpha mean the source alpha replaces the target's, while colour is blended
    // by SrcAlpha and InvSrcAlpha.
    EXPECT_EQ(rs.srcBlendAlpha, Blend::One);
    EXPECT_EQ(rs.dstBlendAlpha, Blend::Zero);
    EXPECT_TRUE(rs.alphaTest);
    EXPECT_EQ(rs.alphaRef, 1);
    EXPECT_TRUE(rs.fogEnable);
    EXPECT_EQ(rs.fogColor, 0xffa0a0a0u);
    EXPECT_EQ(rs.fogStart, 1000.0f);
    EXPECT_EQ(rs.fogEnd, 5000.0f);
    EXPECT_EQ(rs.stageMode, StageMode::ModulateFactor);
    EXPECT_EQ(rs.filter, TexFilter::Linear);
    EXPECT_EQ(rs.addressU, TexAddress::Wrap);
    EXPECT_EQ(rs.addressV, TexAddress::Wrap);
    EXPECT_EQ(s.target, kBackBuffer);
    EXPECT_EQ(s.viewport, (Viewport{0, 0, 16, 12, 0.0f, 1.0f}));
    // Setting up the defaults must not count as state changes, since later tests compare this
    // counter with absolute values.
    EXPECT_EQ(dev.stateChanges, 0);
}

TEST_F(NullGfx, ResetRestoresDefaultsAtTheNewSize) {
    // Everything set from here to the viewport differs from the defaults, so a field that Reset
    // forgets would show up below.
    const TextureId rt = dev.CreateTexture(8, 8, TextureUsage::RenderTarget);
    ASSERT_TRUE(dev.SetRenderTarget(rt));
    dev.SetTexture(rt);
    dev.SetBlendFunc(Blend::One, Blend::One, BlendOp::Max);
    dev.SetAlphaTest(false);
    dev.SetZWrite(false);
    dev.SetFogEnable(false);
    dev.SetStageMode(StageMode::Diffuse);
    dev.SetFilter(TexFilter::Point);
    dev.SetAddressU(TexAddress::Clamp);
    Matrix world = Matrix::Identity();
    world.m[3][0] = 5.0f;
    dev.SetTransform(TransformKind::World, world);
    dev.SetViewport({1, 1, 4, 4, 0.0f, 1.0f});

    PresentParams bigger = SmallBackBuffer();
    bigger.backBufferWidth = 32;
    bigger.backBufferHeight = 24;
    ASSERT_TRUE(dev.Reset(bigger));

    // A default-constructed DrawState supplies the expected render states. Its viewport is filled
    // in by hand because it depends on the new back buffer size.
    DrawState expected;
    expected.viewport = {0, 0, 32, 24, 0.0f, 1.0f};
    EXPECT_EQ(dev.State().states, expected.states);
    EXPECT_EQ(dev.State().target, kBackBuffer);
    // The texture still exists after the reset but is no longer bound.
    EXPECT_EQ(dev.State().texture, TextureId{});
    EXPECT_EQ(dev.State().viewport, expected.viewport);
    EXPECT_EQ(dev.State().Transform(TransformKind::World), Matrix::Identity());
    EXPECT_EQ(dev.BackBuffer().width, 32);
    EXPECT_NE(dev.Find(rt), nullptr) << "textures survive a reset";
}

TEST_F(NullGfx, StatesEqualToTheCurrentOnesCostNothing) {
    dev.SetZWrite(true);
    dev.SetBlendFunc(Blend::SrcAlpha, Blend::InvSrcAlpha);
    // Index 1 has to map to ModulateFactor, the starting mode, or this call would count as a
    // change.
    dev.SetStageMode(StageModeFromIndex(1));
    dev.SetTexture({});
    dev.SetTransform(TransformKind::View, Matrix::Identity());
    EXPECT_EQ(dev.stateChanges, 0);

    // The four changes are one for the first depth write call, none for its repeat, two for the
    // destination factor and operation, and one for the stage mode. The source factor is already
    // SrcAlpha and adds nothing.
    dev.SetZWrite(false);
    dev.SetZWrite(false);
    dev.SetBlendFunc(Blend::SrcAlpha, Blend::One, BlendOp::RevSubtract);  // two fields change
    dev.SetStageMode(StageModeFromIndex(9));                              // acts as mode 0
    EXPECT_EQ(dev.stateChanges, 4);
    EXPECT_EQ(dev.State().states.stageMode, StageMode::Modulate);
}

TEST_F(NullGfx, RecordsEachDrawWithItsStatesAndVertices) {
    const TextureId tex = dev.CreateTexture(4, 4, TextureUsage::Managed);
    dev.SetTexture(tex);
    dev.SetZWrite(false);
    const std::array<VertexC, 4> quad = {{
        {-0.5f, -0.5f, 0.0f, 1.0f, 0xff0000ffu, 0.0f, 0.0f},
        {19.5f, -0.5f, 0.0f, 1.0f, 0xff00ff00u, 1.0f, 0.0f},
        {-0.5f, 19.5f, 0.0f, 1.0f, 0xffff0000u, 0.0f, 1.0f},
        {19.5f, 19.5f, 0.0f, 1.0f, 0xffffffffu, 1.0f, 1.0f},
    }};
    // A strip of two triangles needs 2 + 2 = 4 vertices, exactly the size of the array.
    ASSERT_TRUE(dev.DrawUP<VertexC>(PrimitiveType::TriangleStrip, 2, quad));
    // Changed after the first draw on purpose: the first record must still say false below, which
    // holds only if a record keeps its own copy of the state.
    dev.SetZWrite(true);
    const std::array<VertexD, 1> point = {{{3.0f, 4.0f, 0.0f, 1.0f, 0x80808080u}}};
    ASSERT_TRUE(dev.DrawUP<VertexD>(PrimitiveType::PointList, 1, point));

    ASSERT_EQ(dev.draws.size(), 2u);
    const NullDevice::DrawRecord& first = dev.draws[0];
    EXPECT_EQ(first.type, PrimitiveType::TriangleStrip);
    EXPECT_EQ(first.primitiveCount, 2);
    EXPECT_EQ(first.vertexCount, 4);
    EXPECT_EQ(first.format, VertexFormat::C);
    EXPECT_EQ(first.state.texture, tex);
    EXPECT_FALSE(first.state.states.zWrite);
    // Vertex must be asked for the same type the draw was made with, since the two vertex types
    // have different layouts.
    EXPECT_EQ(first.Vertex<VertexC>(1).x, 19.5f);
    EXPECT_EQ(first.Vertex<VertexC>(2).color, 0xffff0000u);
    EXPECT_TRUE(dev.draws[1].state.states.zWrite);
    EXPECT_EQ(dev.draws[1].Vertex<VertexD>(0).color, 0x80808080u);
}

TEST_F(NullGfx, DrawNeedsTheVerticesItsCountStandsFor) {
    // Vertices needed for n primitives: 3n for a triangle list, n + 2 for a strip or fan, 2n for a
    // line list, n + 1 for a line strip and n for points. Three strip triangles therefore need
    // five vertices, and four are refused. Counts of zero or less are refused however many
    // vertices there are.
    const struct {
        PrimitiveType type;
        int count;
        size_t available;
        bool drawn;
    } cases[] = {
        {PrimitiveType::TriangleList, 2, 6, true},   {PrimitiveType::TriangleList, 2, 5, false},
        {PrimitiveType::TriangleStrip, 3, 5, true},  {PrimitiveType::TriangleStrip, 3, 4, false},
        {PrimitiveType::TriangleFan, 4, 6, true},    {PrimitiveType::LineStrip, 5, 6, true},
        {PrimitiveType::LineStrip, 5, 5, false},     {PrimitiveType::LineList, 3, 6, true},
        {PrimitiveType::PointList, 7, 7, true},      {PrimitiveType::PointList, 7, 6, false},
        {PrimitiveType::TriangleStrip, 0, 8, false}, {PrimitiveType::TriangleFan, -1, 8, false},
    };
    // Eight is the largest available count in the table, so no case claims more vertices than
    // really exist.
    std::vector<VertexD> vertices(8);
    for (const auto& c : cases) {
        const size_t before = dev.draws.size();
        EXPECT_EQ(
            dev.DrawPrimitiveUP(c.type, c.count, VertexFormat::D, vertices.data(), c.available),
            c.drawn)
            << static_cast<int>(c.type) << " x" << c.count;
        // A refused draw must leave no record behind.
        EXPECT_EQ(dev.draws.size(), before + (c.drawn ? 1 : 0));
    }
    // A null pointer is refused even though the stated count would be enough.
    EXPECT_FALSE(dev.DrawPrimitiveUP(PrimitiveType::PointList, 1, VertexFormat::D, nullptr, 8));
}

TEST_F(NullGfx, LockedRectanglesRoundTrip) {
    const TextureId id = dev.CreateTexture(8, 4, TextureUsage::Dynamic);
    ASSERT_TRUE(id);
    // Right and bottom are exclusive, so this area is 4 wide and 2 high.
    const Rect area{2, 1, 6, 3};
    LockedRect lr;
    ASSERT_TRUE(dev.LockRect(id, &area, lr));
    // The pitch is that of the whole texture, 8 texels of 4 bytes, not of the locked area.
    // Stepping rows by the area's width would land in the wrong place.
    EXPECT_EQ(lr.pitch, 32);
    LockedRect again;
    EXPECT_FALSE(dev.LockRect(id, nullptr, again)) << "a locked texture cannot be locked again";
    for (int y = 0; y < area.Height(); ++y) {
        // Row and column count from the corner of the locked area. Here x = 3, y = 1 writes
        // 0xff000103, which must turn up at texel (5, 2) when the whole texture is locked.
        for (int x = 0; x < area.Width(); ++x) lr.Row(y)[x] = 0xff000000u | (y << 8) | x;
    }
    dev.UnlockRect(id);

    // A null rectangle locks the whole texture. Texels outside the earlier area must still hold
    // the zeros they were created with.
    ASSERT_TRUE(dev.LockRect(id, nullptr, lr));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 1 && y < 3;
            const uint32_t expected =
                inside ? 0xff000000u | ((y - 1) << 8) | static_cast<uint32_t>(x - 2) : 0u;
            EXPECT_EQ(lr.Row(y)[x], expected) << x << "," << y;
        }
    }
    dev.UnlockRect(id);

    // In turn: past the right edge (9 > 8), a negative left edge, and an empty rectangle whose
    // left equals its right.
    for (const Rect bad : {Rect{6, 0, 9, 2}, Rect{-1, 0, 2, 2}, Rect{3, 3, 3, 4}}) {
        EXPECT_FALSE(dev.LockRect(id, &bad, lr)) << bad.left << "," << bad.right;
    }
}

TEST_F(NullGfx, TextureSizesAreClampedAndChecked) {
    dev.maxTextureSize = 2048;
    TextureDesc desc;
    // Each side is clamped by itself: 4000 becomes 2048 while 100 stays, so the aspect ratio is
    // not kept.
    const TextureId big = dev.CreateTexture(4000, 100, TextureUsage::Managed);
    ASSERT_TRUE(dev.GetTextureDesc(big, desc));
    EXPECT_EQ(desc.width, 2048);
    EXPECT_EQ(desc.height, 100);
    EXPECT_FALSE(dev.CreateTexture(0, 10, TextureUsage::Managed));
    dev.failTextureCreation = true;
    EXPECT_FALSE(dev.CreateTexture(4, 4, TextureUsage::RenderTarget));

    dev.ReleaseTexture(big);
    EXPECT_FALSE(dev.GetTextureDesc(big, desc));
    // The switch must be off again before the last check. A failed creation would return an empty
    // id, which also differs from the released one, and the check would pass without proving
    // anything.
    dev.failTextureCreation = false;
    EXPECT_NE(dev.CreateTexture(4, 4, TextureUsage::Managed), big) << "ids are never reused";
}

TEST_F(NullGfx, ClearFillsTheViewportOrItsPartOfEachRect) {
    const TextureId rt = dev.CreateTexture(8, 8, TextureUsage::RenderTarget);
    ASSERT_TRUE(dev.SetRenderTarget(rt));
    dev.Clear(0xff111111u);
    dev.SetViewport({2, 2, 4, 4, 0.0f, 1.0f});
    // The viewport covers 2 to 5 on both axes. The first rectangle ends at 3 and the second starts
    // at 5, so each overlaps it in a single pixel, (2, 2) and (5, 5).
    const Rect rects[] = {{0, 0, 3, 3}, {5, 5, 8, 8}};
    dev.Clear(kClearTarget | kClearZBuffer, 0xff222222u, 0.5f, rects);

    Image read;
    ASSERT_TRUE(dev.ReadBack(rt, read));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool cleared = (x == 2 && y == 2) || (x == 5 && y == 5);
            EXPECT_EQ(read.At(x, y), cleared ? 0xff222222u : 0xff111111u) << x << "," << y;
            EXPECT_EQ(dev.Depth(x, y), cleared ? 0.5f : 1.0f) << x << "," << y;
        }
    }
    // Calls are counted, not rectangles: the second clear had two but adds one.
    EXPECT_EQ(dev.clears, 2);
    EXPECT_EQ(dev.lastClear, 0xff222222u);
    // The back buffer was not the target.
    EXPECT_EQ(dev.BackBuffer().At(0, 0), 0u);
}

TEST_F(NullGfx, RenderTargetsSwitchWithTheirViewport) {
    const TextureId rt = dev.CreateTexture(8, 6, TextureUsage::RenderTarget);
    const TextureId plain = dev.CreateTexture(8, 6, TextureUsage::Dynamic);
    EXPECT_FALSE(dev.SetRenderTarget(plain));
    EXPECT_FALSE(dev.SetRenderTarget(TextureId{999}));
    // A refused target leaves the previous one bound.
    EXPECT_EQ(dev.RenderTarget(), kBackBuffer);

    ASSERT_TRUE(dev.SetRenderTarget(rt));
    // Binding a target resets the viewport to its full size, so a custom viewport has to be set
    // after the target, not before.
    EXPECT_EQ(dev.State().viewport, (Viewport{0, 0, 8, 6, 0.0f, 1.0f}));
    const std::array<VertexD, 3> tri{};
    dev.DrawUP<VertexD>(PrimitiveType::TriangleList, 1, tri);
    ASSERT_TRUE(dev.SetRenderTarget(kBackBuffer));
    EXPECT_EQ(dev.State().viewport, (Viewport{0, 0, 16, 12, 0.0f, 1.0f}));
    dev.DrawUP<VertexD>(PrimitiveType::TriangleList, 1, tri);
    ASSERT_EQ(dev.draws.size(), 2u);
    EXPECT_EQ(dev.draws[0].state.target, rt);
    EXPECT_EQ(dev.draws[1].state.target, kBackBuffer);

    // Releasing the bound target and texture unbinds them.
    ASSERT_TRUE(dev.SetRenderTarget(rt));
    dev.SetTexture(rt);
    dev.ReleaseTexture(rt);
    EXPECT_EQ(dev.RenderTarget(), kBackBuffer);
    EXPECT_EQ(dev.State().texture, TextureId{});
    // Falling back to the back buffer also brings back its viewport, as an explicit switch would.
    EXPECT_EQ(dev.State().viewport.width, 16);
}

TEST_F(NullGfx, StretchRectCopiesWithPointFiltering) {
    // Leaves the back buffer blue with a red top row, so the copied 2 by 2 corner has one row of
    // each.
    dev.Clear(0xff0000ffu);
    const Rect top{0, 0, 16, 1};
    dev.Clear(kClearTarget, 0xffff0000u, 1.0f, std::span(&top, 1));
    const TextureId dst = dev.CreateTexture(4, 4, TextureUsage::Managed);
    const Rect src{0, 0, 2, 2};
    // Each source pixel becomes a 2 by 2 block. Destination rows 0 and 1 read source row 0, rows 2
    // and 3 read row 1, and nothing is blended at the border.
    ASSERT_TRUE(dev.StretchRect(kBackBuffer, &src, dst, nullptr));
    const std::vector<uint32_t> expected = {
        0xffff0000u, 0xffff0000u, 0xffff0000u, 0xffff0000u,  //
        0xffff0000u, 0xffff0000u, 0xffff0000u, 0xffff0000u,  //
        0xff0000ffu, 0xff0000ffu, 0xff0000ffu, 0xff0000ffu,  //
        0xff0000ffu, 0xff0000ffu, 0xff0000ffu, 0xff0000ffu,
    };
    EXPECT_EQ(TexturePixels(dev, dst), expected);

    const Rect outside{0, 0, 5, 5};
    EXPECT_FALSE(dev.StretchRect(kBackBuffer, nullptr, dst, &outside));
    // A texture cannot be both source and destination.
    EXPECT_FALSE(dev.StretchRect(dst, nullptr, dst, nullptr));
}

class NullGfxImage : public NullGfx {
  protected:
    // Two by two: red, green / blue, half-transparent white.
    const std::vector<uint32_t> pixels = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0x80ffffffu};
    // Members are initialised in order of declaration, so this must stay below the pixels it
    // encodes.
    const std::vector<uint8_t> png = EncodePng(2, 2, pixels);
};

TEST_F(NullGfxImage, DecodesIntoANewTexture) {
    const TextureId id = dev.CreateTextureFromImage(png.data(), png.size(), TextureUsage::Managed);
    TextureDesc desc;
    ASSERT_TRUE(dev.GetTextureDesc(id, desc));
    EXPECT_EQ(desc.width, 2);
    EXPECT_EQ(desc.height, 2);
    // The half-transparent white must come back as 0x80ffffff: colour is not multiplied by alpha
    // on the way.
    EXPECT_EQ(TexturePixels(dev, id), pixels);
}

// A chunk's length is believed only when the chunk fits in the file; bytes
// after the end chunk are not the picture's.
TEST_F(NullGfxImage, RefusesAPngWhoseChunkRunsPastTheFile) {
    // The first chunk (the header) starts after the 8-byte signature; its
    // length word is the first four bytes.
    const auto withFirstLength = [this](uint32_t length) {
        std::vector<uint8_t> bytes = png;
        // PNG lengths are big-endian, so the highest byte goes first: 0x80000000 is stored as 80
        // 00 00 00. The chunk's check word covers its type and data but not its length, so it
        // still matches.
        for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
        return bytes;
    };
    std::vector<uint8_t> trailing = png;
    // These bytes look like the start of another chunk with a huge length. They do no harm only if
    // reading stops at the end chunk.
    trailing.insert(trailing.end(), {0xff, 0xff, 0xff, 0xff, 'I', 'D', 'A', 'T'});
    // The signature takes 8 bytes and the first chunk's length, type and check words 12 more, so
    // the longest data that fits is the file size minus 20. Minus 19 is therefore one byte too
    // many. In the last case the end chunk lacks two bytes of its check word, yet all picture data
    // is present and it decodes.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool decodes;
    } cases[] = {
        {"as written", png, true},
        {"bytes after the end chunk", trailing, true},
        {"a length of 2 GiB", withFirstLength(0x80000000u), false},
        {"a length past the file by one", withFirstLength(static_cast<uint32_t>(png.size() - 19)),
         false},
        {"cut inside the end chunk's check word", std::vector<uint8_t>(png.begin(), png.end() - 2),
         true},
    };
    for (const auto& c : cases) {
        Image image;
        EXPECT_EQ(DecodeImage(c.bytes.data(), c.bytes.size(), image), c.decodes) << c.what;
        if (c.decodes) {
            EXPECT_EQ(image.pixels, pixels) << c.what;
        }
    }
}

TEST_F(NullGfxImage, FitsIntoADestinationRectangleByFilter) {
    const TextureId id = dev.CreateTexture(4, 4, TextureUsage::Managed);
    const Rect whole{0, 0, 4, 4};
    const Rect corner{0, 0, 3, 3};
    const uint32_t r = 0xffff0000u;
    const uint32_t g = 0xff00ff00u;
    const uint32_t b = 0xff0000ffu;
    const uint32_t w = 0x80ffffffu;

    // Doubling with point filtering turns each image pixel into a 2 by 2 block. The next load
    // relies on these texels.
    ASSERT_TRUE(dev.LoadImage(id, &whole, png.data(), png.size(), nullptr, ImageFilter::Point));
    EXPECT_EQ(TexturePixels(dev, id), (std::vector<uint32_t>{r, r, g, g, r, r, g, g,  //
                                                             b, b, w, w, b, b, w, w}));

    // Without a filter the image is copied one to one into the top left of the rectangle, and the
    // rest of the 3 by 3 area becomes zero. The last column and row lie outside it and keep the
    // texels of the previous load.
    ASSERT_TRUE(dev.LoadImage(id, &corner, png.data(), png.size(), nullptr, ImageFilter::None));
    EXPECT_EQ(TexturePixels(dev, id), (std::vector<uint32_t>{r, g, 0, g, b, w, 0, g,  //
                                                             0, 0, 0, w, b, b, w, w}));

    // The source is one green pixel. Linear sampling must stay inside that rectangle, or the
    // neighbouring colours would bleed into the result.
    const Rect green{1, 0, 2, 1};
    ASSERT_TRUE(dev.LoadImage(id, nullptr, png.data(), png.size(), &green, ImageFilter::Linear));
    EXPECT_EQ(TexturePixels(dev, id), std::vector<uint32_t>(16, g));
}

TEST(NullGfxFilter, LinearFilterInterpolatesAndAverages) {
    NullDevice dev{SmallBackBuffer()};
    // The two greys are 0 and 200. Destination centres fall at source positions -0.25, 0.25, 0.75
    // and 1.25, and the outer two are clamped to the edge pixels. That gives 0, 50, 150 and 200,
    // or 00, 32, 96 and c8 in hex.
    const std::vector<uint8_t> ramp = EncodePng(2, 1, {0xff000000u, 0xffc8c8c8u});
    const TextureId wide = dev.CreateTexture(4, 1, TextureUsage::Managed);
    ASSERT_TRUE(
        dev.LoadImage(wide, nullptr, ramp.data(), ramp.size(), nullptr, ImageFilter::Linear));
    EXPECT_EQ(TexturePixels(dev, wide),
              (std::vector<uint32_t>{0xff000000u, 0xff323232u, 0xff969696u, 0xffc8c8c8u}));

    // Shrinking to one texel averages all four pixels: (0 + 255 + 255 + 0) / 4 = 127.5, which
    // rounds up to 128, or 0x80. Alpha is 255 throughout and stays so.
    const std::vector<uint8_t> checker =
        EncodePng(2, 2, {0xff000000u, 0xffffffffu, 0xffffffffu, 0xff000000u});
    const TextureId one = dev.CreateTexture(1, 1, TextureUsage::Managed);
    ASSERT_TRUE(
        dev.LoadImage(one, nullptr, checker.data(), checker.size(), nullptr, ImageFilter::Linear));
    EXPECT_EQ(TexturePixels(dev, one), (std::vector<uint32_t>{0xff808080u}));
}

TEST_F(NullGfxImage, RefusesBadDataAndRectangles) {
    const TextureId id = dev.CreateTexture(4, 4, TextureUsage::Managed);
    const std::vector<uint8_t> truncated(png.begin(), png.begin() + png.size() / 2);
    const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(
        dev.LoadImage(id, nullptr, truncated.data(), truncated.size(), nullptr, ImageFilter::None));
    EXPECT_FALSE(dev.LoadImage(id, nullptr, junk, sizeof junk, nullptr, ImageFilter::None));
    EXPECT_FALSE(dev.LoadImage(id, nullptr, nullptr, 100, nullptr, ImageFilter::None));
    // The source rectangle is checked against the image, which is only 2 wide, and the destination
    // below against the 4 by 4 texture.
    const Rect beyondImage{0, 0, 3, 2};
    EXPECT_FALSE(
        dev.LoadImage(id, nullptr, png.data(), png.size(), &beyondImage, ImageFilter::None));
    const Rect beyondTexture{2, 2, 5, 4};
    EXPECT_FALSE(
        dev.LoadImage(id, &beyondTexture, png.data(), png.size(), nullptr, ImageFilter::None));
    // None of the refused loads may have written anything, so the texture still holds its initial
    // zeros.
    EXPECT_EQ(TexturePixels(dev, id), std::vector<uint32_t>(16, 0u));

    // A failed decode must not leave an empty texture behind, so the count stays the same.
    const size_t before = dev.TextureCount();
    EXPECT_FALSE(dev.CreateTextureFromImage(junk, sizeof junk, TextureUsage::Managed));
    EXPECT_EQ(dev.TextureCount(), before);
}

}  // namespace
}  // namespace plat
