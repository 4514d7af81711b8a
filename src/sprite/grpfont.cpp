// Text into textures. Each text is drawn on the CPU into a bitmap that starts
// opaque black; drawing lowers the alpha of the pixels it covers and pulls
// their colour towards the text colour, and a final alpha inversion leaves
// opaque text on a transparent background. Coverage is anti-aliased (an edge
// pixel of coverage c keeps (255 - c) / 255 of its alpha) rather than
// two-level: the texts are scaled on screen, where hard edges look worse.
//
// Lock order: the sprite lock (9), when a caller holds it, then the text lock
// (18), then the font-set lock (19). Callbacks run with neither text lock held.
#include "sprite/grpfont.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <tuple>

#include "core/locktable.h"
#include "core/log.h"
#include "core/mother.h"
#include "platform/cp932.h"
#include "platform/font.h"
#include "platform/null/null_font.h"
#include "platform/platform.h"

namespace {

// Opens the fonts, draws text into bitmaps and hands those to textures through a queue. grpPrint
// does the drawing at once and queues the copy; grpRunTextJob later takes the oldest job, copies
// it, sets its flag and runs its callback. The font set and the queue are static objects shared by
// these functions, each with its own lock. grpInitFonts has to come first: with no font open,
// grpPrint still queues a bitmap, but a fully transparent one.
enum class Face : uint8_t { None, Gothic, Mincho };

// One font index: grpInitFonts picks one of the two heights by whether the Meiryo family was
// found. The Mincho rows hold the same height twice, so that choice does not affect them.
struct FontRow {
    Face face;
    int heightMeiryo;  // with "メイリオ" present
    int heightOther;
    int weight;
};

constexpr FontRow kFontRows[kGrpFontCount] = {
    {Face::None, 0, 0, 0},       {Face::None, 0, 0, 0},       {Face::Gothic, 36, 24, 400},
    {Face::Gothic, 42, 28, 400}, {Face::Gothic, 48, 32, 400}, {Face::Gothic, 54, 36, 400},
    {Face::Gothic, 60, 40, 400}, {Face::Gothic, 66, 44, 400}, {Face::Gothic, 72, 48, 400},
    {Face::Gothic, 90, 60, 400}, {Face::Gothic, 96, 64, 400}, {Face::Gothic, 48, 32, 600},
    {Face::None, 0, 0, 0},       {Face::Mincho, 32, 32, 700}, {Face::Mincho, 40, 40, 700},
    {Face::Mincho, 48, 48, 700}, {Face::Mincho, 60, 60, 700}, {Face::Mincho, 64, 64, 700},
    {Face::Gothic, 15, 15, 700}, {Face::Gothic, 15, 15, 700}, {Face::Mincho, 15, 15, 700},
    {Face::Mincho, 15, 15, 700},
};

// Parallel to kFontRows. For the opened fonts up to 17 this is half of heightOther, for example 24
// / 2 = 12 at index 2; for 18 to 21 it equals the height.
constexpr float kNominalSizes[kGrpFontCount] = {8,  10, 12, 14, 16, 18, 20, 22, 24, 30, 32,
                                                16, 12, 16, 20, 24, 30, 32, 15, 15, 15, 15};

// Stands in for the fonts never created (0, 1, 12): the face a fresh drawing
// surface would use, the gothic face at a plain size.
constexpr int kStandInHeight = 16;

// Bits per pixel, then the masks of alpha, red, green and blue; an alpha mask of 0 marks a format
// without alpha.
constexpr AflFormatDesc kFormats[] = {
    {kAflX8R8G8B8, 32, 0, 0xff0000, 0xff00, 0xff},
    {kAflA8R8G8B8, 32, 0xff000000, 0xff0000, 0xff00, 0xff},
    {kAflX1R5G5B5, 16, 0, 0x7c00, 0x3e0, 0x1f},
    {kAflR5G6B5, 16, 0, 0xf800, 0x7e0, 0x1f},
    {kAflA1R5G5B5, 16, 0x8000, 0x7c00, 0x3e0, 0x1f},
    {kAflA4R4G4B4, 16, 0xf000, 0xf00, 0xf0, 0xf},
};

// Owns its bitmap and callback but not the flag: what done points at must live until the job has
// run or been dropped.
struct GrpTextJob {
    std::unique_ptr<AflDIB> dib;  // null: nothing to copy, only signal
    plat::Rect dst;
    plat::Rect src;
    plat::TextureId texture;
    bool* done = nullptr;
    std::function<void()> callback;
};

struct FontSet {
    GrpFontInf fonts[kGrpFontCount];
    std::unique_ptr<plat::Font> standIn;
    bool meiryo = false;
    bool yuMincho = false;
};

// Under the text lock.
FontSet& Set() {
    static FontSet set;
    return set;
}

// Under the font-set lock.
std::deque<GrpTextJob>& Jobs() {
    static std::deque<GrpTextJob> jobs;
    return jobs;
}

bool ValidFont(int font) {
    return font >= 0 && font < kGrpFontCount;
}

// The face a font index draws with; null only when no face could be opened.
plat::Font* FontOf(int font) {
    FontSet& set = Set();
    if (ValidFont(font) && set.fonts[font].font) return set.fonts[font].font.get();
    return set.standIn.get();
}

// At most kGrpPrintMaxChars code points of a code page 932 text, as UTF-8.
std::string ToUtf8(const char* text) {
    if (text == nullptr) return {};
    std::string utf8 = plat::Cp932ToUtf8(text);
    int chars = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted.
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
        if (++chars > kGrpPrintMaxChars) {
            // i is the first byte of the character over the limit, so the cut does not split a
            // character.
            utf8.resize(i);
            break;
        }
    }
    return utf8;
}

// Draws coverage into the bitmap: RGB towards the colour, alpha down by the coverage.
void Compose(AflDIB& dib, const plat::CoverageBitmap& coverage, uint32_t colour) {
    // The top byte of colour is ignored; how opaque the text becomes depends on the coverage
    // alone.
    const uint32_t cr = (colour >> 16) & 0xff, cg = (colour >> 8) & 0xff, cb = colour & 0xff;
    for (int y = 0; y < dib.height && y < coverage.height; ++y) {
        uint32_t* row = dib.Row32(y);
        for (int x = 0; x < dib.width && x < coverage.width; ++x) {
            const uint32_t c = coverage.At(x, y);
            if (c == 0) continue;
            const uint32_t p = row[x];
            // Full coverage brings the alpha to 0. From 255, a coverage of 128 leaves 255 * 127 /
            // 255 = 127, which the final inversion turns into 128.
            const uint32_t a = (p >> 24) * (255 - c) / 255;
            const uint32_t r = (((p >> 16) & 0xff) * (255 - c) + cr * c) / 255;
            const uint32_t g = (((p >> 8) & 0xff) * (255 - c) + cg * c) / 255;
            const uint32_t b = ((p & 0xff) * (255 - c) + cb * c) / 255;
            row[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
}

void DrawText(plat::Font& font, plat::CoverageBitmap& coverage, int x, int y,
              const std::string& utf8, int spacing) {
    if (spacing == 0) {
        font.Draw(coverage, x + 2, y, utf8);
    } else {
        font.Draw(coverage, x, y, utf8, spacing);
    }
}

// Main thread, under both text locks.
void CopyJob(const GrpTextJob& job) {
    plat::GfxDevice* dev = g_mother.device.get();
    plat::TextureDesc desc;
    // A texture released while its copy waited is simply gone.
    if (dev == nullptr || !job.dib || !dev->GetTextureDesc(job.texture, desc)) return;
    // The rectangle comes from animation data: keep it inside the texture,
    // and copy no more than the bitmap holds.
    const plat::Rect dst = plat::Intersect(job.dst, {0, 0, desc.width, desc.height});
    if (dst.Empty()) return;
    // What clipping cuts from the left or top of the target is skipped in the source too: with
    // job.dst.left = -5 the copy starts 5 pixels into the bitmap row.
    const int srcX = job.src.left + (dst.left - job.dst.left);
    const int srcY = job.src.top + (dst.top - job.dst.top);
    const int width = std::min({dst.Width(), job.src.right - srcX, job.dib->width - srcX});
    const int height = std::min({dst.Height(), job.src.bottom - srcY, job.dib->height - srcY});
    if (width <= 0 || height <= 0 || srcX < 0 || srcY < 0) return;
    const plat::Rect area{dst.left, dst.top, dst.left + width, dst.top + height};
    plat::LockedRect locked;
    if (!dev->LockRect(job.texture, &area, locked)) return;
    for (int y = 0; y < height; ++y) {
        // Copied row by row because texture rows may be spaced differently from bitmap rows. A
        // pixel is taken as 4 bytes on both sides.
        std::memcpy(locked.Row(y), job.dib->Row32(srcY + y) + srcX, static_cast<size_t>(width) * 4);
    }
    dev->UnlockRect(job.texture);
}

void Queue(GrpTextJob job) {
    // grpPrint already holds the text lock here, so taking this one second keeps the lock order.
    auto guard = LockSlotGuard(kLockFont);
    Jobs().push_back(std::move(job));
}

}  // namespace

// ---------------------------------------------------------------------------
// Font set

const std::vector<std::string>& grpMeiryoFamilies() {
    // The first name is the one the log shows. The list is static, so the returned reference stays
    // valid.
    static const std::vector<std::string> families{"メイリオ", "Meiryo"};
    return families;
}
const std::vector<std::string>& grpGothicFamilies() {
    static const std::vector<std::string> families{"ＭＳ ゴシック", "MS Gothic", "IPAGothic",
                                                   "IPAゴシック"};
    return families;
}
const std::vector<std::string>& grpYuMinchoFamilies() {
    static const std::vector<std::string> families{"游明朝", "Yu Mincho"};
    return families;
}
const std::vector<std::string>& grpMinchoFamilies() {
    static const std::vector<std::string> families{"ＭＳ 明朝", "MS Mincho", "IPAMincho",
                                                   "IPA明朝"};
    return families;
}

bool grpInitFonts(plat::FontRasterizer& rasterizer) {
    // Called before the guards below because it takes the same two locks itself.
    grpDeleteFonts();
    auto textGuard = LockSlotGuard(kLockText);
    auto fontGuard = LockSlotGuard(kLockFont);
    FontSet& set = Set();
    auto present = [&](const std::vector<std::string>& families) {
        const auto match = rasterizer.Find(families);
        // A match counts only with its requested mark, so a substitute family does not switch the
        // set to the other names and heights.
        return match && match->requested;
    };
    set.meiryo = present(grpMeiryoFamilies());
    set.yuMincho = present(grpYuMinchoFamilies());
    const auto& gothic = set.meiryo ? grpMeiryoFamilies() : grpGothicFamilies();
    const auto& mincho = set.yuMincho ? grpYuMinchoFamilies() : grpMinchoFamilies();

    // Many sizes share one face, so a combination of family, file and weight is logged once.
    std::set<std::tuple<std::string, std::string, int>> logged;
    auto open = [&](const std::vector<std::string>& families, int height,
                    int weight) -> std::unique_ptr<plat::Font> {
        std::string error;
        auto font = rasterizer.Open({families, height, plat::FontHeight::Cell, weight}, &error);
        if (!font) {
            g_log.Printf("フォント %s が開けません : %s\r\n", families.front().c_str(),
                         error.c_str());
            return nullptr;
        }
        const plat::FontMatch& m = font->Match();
        if (logged.emplace(m.family, m.file, weight).second) {
            g_log.Printf("フォント %s → %s (%s, 太さ %d)\r\n", families.front().c_str(),
                         m.family.c_str(), m.file.c_str(), weight);
        }
        return font;
    };

    bool any = false;
    for (int i = 0; i < kGrpFontCount; ++i) {
        const FontRow& row = kFontRows[i];
        GrpFontInf& f = set.fonts[i];
        if (row.face == Face::None) continue;
        f.height = set.meiryo ? row.heightMeiryo : row.heightOther;
        f.weight = row.weight;
        f.font = open(row.face == Face::Gothic ? gothic : mincho, f.height, f.weight);
        DebugTrace("font %d: %s -> %s (%s) height %d weight %d\n", i, gothic.front().c_str(),
                   f.font ? f.font->Match().family.c_str() : "-",
                   f.font ? f.font->Match().file.c_str() : "-", f.height, f.weight);
        any = any || f.font != nullptr;
    }
    // Opened even if fonts of the table failed, so that FontOf has something to fall back on.
    set.standIn = open(gothic, kStandInHeight, 400);
    return any;
}

bool grpInitFonts() {
    plat::FontRasterizer* fonts = plat::Get().fonts;
    // Without a platform rasterizer the null one is used, so the rest of the code still has an
    // object to call.
    return grpInitFonts(fonts != nullptr ? *fonts : plat::DefaultNullFontRasterizer());
}

void grpDeleteFonts() {
    std::deque<GrpTextJob> dropped;  // destroyed after the locks are released
    auto textGuard = LockSlotGuard(kLockText);
    auto fontGuard = LockSlotGuard(kLockFont);
    // Waiting jobs go without a signal: their done flags stay unset and their callbacks do not
    // run.
    dropped.swap(Jobs());
    Set() = FontSet{};
}

bool grpMeiryoSet() {
    auto guard = LockSlotGuard(kLockText);
    return Set().meiryo;
}

bool grpYuMinchoFace() {
    auto guard = LockSlotGuard(kLockText);
    return Set().yuMincho;
}

const GrpFontInf* grpGetFont(int font) {
    // The pointer leads into the static set, so it stays valid, but the next grpInitFonts or
    // grpDeleteFonts changes what it shows.
    return ValidFont(font) ? &Set().fonts[font] : nullptr;
}

float grpNominalSize(int font) {
    return ValidFont(font) ? kNominalSizes[font] : 0.0f;
}

// The first number is the y at which grpPrint draws the text, the second the outline radius, which
// also widens the bitmap. Numbers not listed, such as 7 and 11, get the default.
GrpOutlineInf grpOutlineOf(int font) {
    switch (font) {
        case 4:
        case 5:
            return {3, 2.5f};
        case 6:
        case 8:
            return {3, 3.0f};
        case 9:
            return {3, 3.5f};
        case 10:
            return {4, 4.0f};
        case 12:
        case 13:
            return {6, 2.0f};
        case 14:
        case 15:
            return {6, 3.0f};
        case 16:
        case 17:
            return {6, 4.0f};
        case 18:
        case 19:
            return {2, 2.0f};
        case 20:
        case 21:
            return {7, 3.0f};
        default:
            return {3, 2.0f};
    }
}

// ---------------------------------------------------------------------------
// Bitmaps

const AflFormatDesc* aflFindFormat(int format) {
    for (const AflFormatDesc& d : kFormats) {
        if (d.format == format) return &d;
    }
    return nullptr;
}

bool AflDIB::Create(int w, int h, int fmt) {
    // Releasing first means that a refused format or size leaves an empty bitmap, not the old one.
    Release();
    const AflFormatDesc* desc = aflFindFormat(fmt);
    if (desc == nullptr || w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return false;
    format = fmt;
    width = w;
    height = h;
    // Rounds the row up to a multiple of 4 bytes: 3 pixels of 16 bits take 6 bytes, and (6 + 3) /
    // 4 * 4 = 8.
    stride = (w * desc->bits / 8 + 3) / 4 * 4;
    size = stride * h;
    bits.assign(static_cast<size_t>(size), 0);
    if (desc->bits == 32) {
        // Opaque black is the state Compose and MakeOutline start from, where alpha 0xff means no
        // text here. 16-bit bitmaps stay zero.
        for (int y = 0; y < h; ++y) std::fill_n(Row32(y), w, 0xff000000u);
    }
    return true;
}

void AflDIB::Release() {
    format = kAflNone;
    width = height = size = stride = 0;
    bits.clear();
    // clear alone would keep the memory reserved.
    bits.shrink_to_fit();
}

// Works before InvertAlpha, while an alpha below 0xff still marks text. Pixels near text take the
// outline colour, those inside the letters included, so the caller must draw the text again on
// top.
void AflDIB::MakeOutline(int rows, int firstColumn, int lastColumn, uint32_t colour, float radius) {
    if (format != kAflA8R8G8B8) return;
    rows = std::min(rows, height);
    firstColumn = std::max(firstColumn, 0);
    lastColumn = std::min(lastColumn, width - 1);
    const float r2 = radius * radius;
    struct Offset {
        int dx, dy;
    };
    std::vector<Offset> offsets;
    // Collects one quadrant of the disc, and the test below mirrors it. Radius 2 gives (0, 1), (1,
    // 0) and (1, 1), which mirrored are the 8 neighbours; a distance equal to the radius is
    // outside.
    for (int dx = 0; static_cast<float>(dx * dx) < r2; ++dx) {
        for (int dy = 0; static_cast<float>(dx * dx + dy * dy) < r2; ++dy) {
            if (dx != 0 || dy != 0) offsets.push_back({dx, dy});
        }
    }
    // The loop writes into the bitmap it examines. Without this copy, fresh outline pixels would
    // pass for text and the outline would keep growing.
    const std::vector<uint8_t> scratch = bits;
    auto isText = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height) return false;
        uint32_t p;
        std::memcpy(&p, scratch.data() + static_cast<size_t>(y) * stride + size_t(x) * 4, 4);
        return (p >> 24) != 0xff;
    };
    // Alpha is still inverted here, so an opaque colour is stored with alpha 0 and InvertAlpha
    // makes it opaque.
    const uint32_t outline = colour ^ 0xff000000u;
    for (int y = 0; y < rows; ++y) {
        uint32_t* row = Row32(y);
        for (int x = firstColumn; x <= lastColumn; ++x) {
            bool near = false;
            for (const Offset& o : offsets) {
                if (isText(x - o.dx, y - o.dy) || isText(x + o.dx, y - o.dy) ||
                    isText(x - o.dx, y + o.dy) || isText(x + o.dx, y + o.dy)) {
                    near = true;
                    break;
                }
            }
            // Pixels away from text keep their alpha but take the outline's RGB, so smoothing at
            // the edges on screen does not mix in black.
            row[x] = near ? outline : (row[x] & 0xff000000u) | (colour & 0x00ffffffu);
        }
    }
}

void AflDIB::InvertAlpha(int rows, int firstColumn, int lastColumn) {
    if (format != kAflA8R8G8B8) return;
    rows = std::min(rows, height);
    firstColumn = std::max(firstColumn, 0);
    lastColumn = std::min(lastColumn, width - 1);
    for (int y = 0; y < rows; ++y) {
        uint32_t* row = Row32(y);
        // Flips the eight alpha bits, 0 to 255 and 127 to 128. A second call on the same area
        // undoes the first.
        for (int x = firstColumn; x <= lastColumn; ++x) row[x] ^= 0xff000000u;
    }
}

// ---------------------------------------------------------------------------
// Drawing text

GrpSize grpPrint(const plat::Rect* rect, int x, uint32_t colour, uint32_t outlineColour,
                 const char* text, plat::TextureId texture, int font, int spacing, int outline,
                 bool* done, std::function<void()> callback) {
    auto textGuard = LockSlotGuard(kLockText);
    // The flag and callback go in before anything can fail, so the early return below still
    // delivers them.
    GrpTextJob job{nullptr, {}, {}, texture, done, std::move(callback)};
    const GrpOutlineInf look = grpOutlineOf(font);
    auto dib = std::make_unique<AflDIB>();
    // The margin leaves room for the outline: a 100 pixel wide rectangle with radius 4 gives 100 +
    // 4 + 3 = 107. A null rectangle gives 0, which Create refuses.
    const int w = rect != nullptr ? rect->Width() + static_cast<int>(look.radius) + 3 : 0;
    const int h = rect != nullptr ? rect->Height() + static_cast<int>(look.radius) + 3 : 0;
    if (!dib->Create(w, h + kGrpExtraRows, kAflA8R8G8B8)) {
        // No bitmap: nothing to draw or copy, but the caller is still told,
        // in turn with the other texts.
        Queue(std::move(job));
        return {};
    }

    const std::string utf8 = ToUtf8(text);
    GrpSize extent;
    if (plat::Font* face = FontOf(font)) {
        const plat::TextExtent measured = face->Measure(utf8);
        extent = {measured.width, measured.height};
        plat::CoverageBitmap coverage;
        coverage.Reset(dib->width, dib->height);
        DrawText(*face, coverage, x, look.offset, utf8, spacing);
        Compose(*dib, coverage, colour);
        if (outline != 0) {
            dib->MakeOutline(dib->height, 0, dib->width - 1, outlineColour, look.radius);
            // MakeOutline has painted over the letters, so the same coverage is applied a second
            // time.
            Compose(*dib, coverage, colour);
        }
    }
    dib->InvertAlpha(dib->height, 0, dib->width - 1);

    // rect is not null here, since a null one has left through the failed Create.
    job.dst = *rect;
    job.src = {0, 0, std::min(rect->Width(), kGrpCopyMaxWidth), rect->Height()};
    // With Meiryo the copied window moves down by the rows added to the bitmap's height above.
    // Fonts 18 and 19 have the same height with either family and are not moved.
    if (Set().meiryo && font != 18 && font != 19) {
        job.src.top += kGrpExtraRows;
        job.src.bottom += kGrpExtraRows;
    }
    job.dib = std::move(dib);
    Queue(std::move(job));
    // The size of the text as measured, without spacing or outline.
    return extent;
}

bool grpRunTextJob() {
    std::function<void()> callback;
    {
        auto textGuard = LockSlotGuard(kLockText);
        GrpTextJob job;
        {
            auto fontGuard = LockSlotGuard(kLockFont);
            if (Jobs().empty()) return false;
            job = std::move(Jobs().front());
            Jobs().pop_front();
            // Copying under the queue lock means that grpDiscardTextJobs cannot return while a
            // copy is under way; it waits for the copy to end.
            CopyJob(job);
        }
        if (job.done != nullptr) *job.done = true;
        // Moved out of the job so that it can run after the block has released both locks; a
        // callback may then call grpPrint itself.
        callback = std::move(job.callback);
    }
    if (callback) callback();
    return true;
}

// Removes the jobs waiting for one texture and returns how many there were. Their flags are not
// set and their callbacks do not run; the other jobs keep their order.
int grpDiscardTextJobs(plat::TextureId texture) {
    std::deque<GrpTextJob> dropped;  // destroyed after the locks are released
    auto textGuard = LockSlotGuard(kLockText);
    auto fontGuard = LockSlotGuard(kLockFont);
    auto& jobs = Jobs();
    for (auto it = jobs.begin(); it != jobs.end();) {
        if (it->texture == texture) {
            dropped.push_back(std::move(*it));
            it = jobs.erase(it);
        } else {
            ++it;
        }
    }
    return static_cast<int>(dropped.size());
}

size_t grpPendingTextJobs() {
    auto guard = LockSlotGuard(kLockFont);
    return Jobs().size();
}

GrpSize grpGetTextSize(const char* text, int font) {
    auto guard = LockSlotGuard(kLockText);
    // A margin of 4 each way is part of the result, and is what remains when no font is open. The
    // text is cut to the same length as in grpPrint.
    GrpSize size{4, 4};
    if (plat::Font* face = FontOf(font)) {
        const plat::TextExtent extent = face->Measure(ToUtf8(text));
        size.cx += extent.width;
        size.cy += extent.height;
    }
    return size;
}
