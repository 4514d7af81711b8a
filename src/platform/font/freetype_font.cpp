/*
 * Finds installed faces through fontconfig and turns their glyphs into 8-bit coverage with
 * FreeType. A search tries the wanted families in order, then a fallback, and yields a file and
 * face index; opening sizes that face and decides whether to embolden it. Measuring, drawing and
 * ink bounds all fetch glyphs through GlyphOf, which renders a code point once and caches it in
 * the font. Searches share one process-wide lock, while a font owns its own FreeType library and
 * face.
 */
#include "platform/font/freetype_font.h"

#include <fontconfig/fontconfig.h>

#include FT_OUTLINE_H
#include FT_SIZES_H

#include <algorithm>
#include <mutex>

namespace plat {

namespace {

// fontconfig's configuration is process-wide; one search at a time.
std::mutex& FontconfigMutex() {
    static std::mutex mutex;
    return mutex;
}

const FcChar8* Fc(const char* text) {
    return reinterpret_cast<const FcChar8*>(text);
}

// Family names compare as fontconfig compares them: ASCII case and blanks do not count.
std::string FamilyKey(std::string_view name) {
    std::string key;
    // Folds just A to Z, so the bytes of non-ASCII names pass unchanged: "Sans Mono" becomes
    // "sansmono".
    for (char c : name) {
        if (c == ' ') continue;
        key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return key;
}

// A face can carry several family names, for instance in different languages, and a match with any
// of them counts. The strings belong to the pattern and are not freed here.
bool HasFamily(FcPattern* font, const std::string& family) {
    const std::string wanted = FamilyKey(family);
    FcChar8* name = nullptr;
    for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &name) == FcResultMatch; ++n) {
        if (FamilyKey(reinterpret_cast<const char*>(name)) == wanted) return true;
    }
    return false;
}

// A pattern without the property counts as not scalable.
bool IsScalable(FcPattern* font) {
    FcBool scalable = FcFalse;
    return FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable;
}

// A face that covers the language for another territory still counts; the language set stays owned
// by the pattern.
bool CoversJapanese(FcPattern* font) {
    FcLangSet* langs = nullptr;
    return FcPatternGetLangSet(font, FC_LANG, 0, &langs) == FcResultMatch &&
           FcLangSetHasLang(langs, Fc("ja")) != FcLangDifferentLang;
}

// Copies the strings out, so the result outlives the pattern. A face without a file cannot be
// opened and gives nothing; a missing index leaves 0.
std::optional<FontMatch> MatchOf(FcPattern* font, bool requested) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
    FontMatch match;
    match.file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(font, FC_INDEX, 0, &match.index);
    FcChar8* family = nullptr;
    if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch) {
        match.family = reinterpret_cast<const char*>(family);
    }
    int weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
    // fontconfig has its own weight scale; this brings it to the one FontSpec uses, where 400 is
    // normal and 700 bold.
    match.weight = FcWeightToOpenType(weight);
    // The configuration marks a regular face picked for a bold request by
    // raising its weight and asking for emboldening: the face itself is regular.
    FcBool embolden = FcFalse;
    if (FcPatternGetBool(font, FC_EMBOLDEN, 0, &embolden) == FcResultMatch && embolden) {
        match.weight = 400;
    }
    match.japanese = CoversJapanese(font);
    match.requested = requested;
    return match;
}

// A pattern for a search, with the configuration's and the default substitutions.
FcPattern* SearchPattern(const char* family, const char* lang, int weight) {
    // The caller owns the returned pattern and must destroy it.
    FcPattern* pattern = FcPatternCreate();
    if (family != nullptr) FcPatternAddString(pattern, FC_FAMILY, Fc(family));
    if (lang != nullptr) {
        FcLangSet* langs = FcLangSetCreate();
        FcLangSetAdd(langs, Fc(lang));
        // The pattern takes a copy, so the local set is destroyed right after.
        FcPatternAddLangSet(pattern, FC_LANG, langs);
        FcLangSetDestroy(langs);
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

std::optional<FontMatch> FindFamily(const std::string& family, int weight) {
    FcPattern* pattern = SearchPattern(family.c_str(), nullptr, weight);
    FcResult result = FcResultNoMatch;
    // The answer is a new pattern, independent of the search pattern, and must be destroyed
    // separately on the way out.
    FcPattern* font = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (font == nullptr) return std::nullopt;
    // fontconfig always answers with something: only the family itself counts here.
    std::optional<FontMatch> match;
    if (HasFamily(font, family) && IsScalable(font)) match = MatchOf(font, true);
    FcPatternDestroy(font);
    return match;
}

// The best Japanese-capable scalable face, else the best scalable one.
std::optional<FontMatch> FindFallback(int weight) {
    FcPattern* pattern = SearchPattern(nullptr, "ja", weight);
    FcResult result = FcResultNoMatch;
    // Sorted from closest to furthest; the FcTrue drops faces that add no characters to those
    // before them.
    FcFontSet* fonts = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    if (fonts == nullptr) return std::nullopt;
    std::optional<FontMatch> japanese;
    std::optional<FontMatch> any;
    // Stops at the first Japanese face; until then the first other scalable face is kept in case
    // none turns up. The patterns belong to the set, so MatchOf has to copy from them before the
    // set is destroyed.
    for (int i = 0; i < fonts->nfont && !japanese; ++i) {
        FcPattern* font = fonts->fonts[i];
        if (!IsScalable(font)) continue;
        if (CoversJapanese(font)) {
            japanese = MatchOf(font, false);
        } else if (!any) {
            any = MatchOf(font, false);
        }
    }
    FcFontSetDestroy(fonts);
    return japanese ? japanese : any;
}

std::string FreeTypeError(const char* what, FT_Error error) {
    // FreeType can be built without its error texts and then gives null here, so the number stands
    // in.
    const char* text = FT_Error_String(error);
    return std::string(what) + ": " + (text != nullptr ? text : std::to_string(error));
}

}  // namespace

std::optional<FontMatch> FreeTypeRasterizer::Find(const std::vector<std::string>& families,
                                                  int weight) {
    // Held across all the family searches and the fallback, and released before a face is opened.
    std::lock_guard lock(FontconfigMutex());
    if (!FcInit()) return std::nullopt;
    for (const auto& family : families) {
        if (auto match = FindFamily(family, weight)) return match;
    }
    return FindFallback(weight);
}

std::unique_ptr<Font> FreeTypeRasterizer::Open(const FontSpec& spec, std::string* error) {
    const auto match = Find(spec.families, spec.weight);
    if (!match) {
        if (error != nullptr) *error = "no font found";
        return nullptr;
    }
    return FreeTypeFont::Open(*match, spec, error);
}

// Starts a FreeType library for this font alone, so that different fonts can work in parallel.
// Until the font object exists, a failing step must release by hand what the earlier steps made.
std::unique_ptr<FreeTypeFont> FreeTypeFont::Open(const FontMatch& match, const FontSpec& spec,
                                                 std::string* error) {
    auto fail = [&](std::string reason) -> std::unique_ptr<FreeTypeFont> {
        if (error != nullptr) *error = match.file + ": " + reason;
        return nullptr;
    };
    if (spec.pixelHeight <= 0) return fail("pixel height must be positive");
    FT_Library library = nullptr;
    if (FT_Error e = FT_Init_FreeType(&library)) return fail(FreeTypeError("FT_Init_FreeType", e));
    FT_Face face = nullptr;
    if (FT_Error e = FT_New_Face(library, match.file.c_str(), match.index, &face)) {
        FT_Done_FreeType(library);
        return fail(FreeTypeError("FT_New_Face", e));
    }
    FT_Size_RequestRec request{};
    request.type = spec.heightKind == FontHeight::Cell ? FT_SIZE_REQUEST_TYPE_CELL
                                                       : FT_SIZE_REQUEST_TYPE_NOMINAL;
    // FreeType counts in 1/64 pixel, so 16 pixels become 1024.
    request.height = static_cast<FT_Long>(spec.pixelHeight) * 64;
    if (FT_Error e = FT_Request_Size(face, &request)) {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        return fail(FreeTypeError("FT_Request_Size", e));
    }
    // The face has no bold of its own: grow the outlines instead, as GDI does.
    int strength = 0;
    if (spec.weight >= 600 && match.weight < 600) {
        // The em square in 1/64 pixel. At 32 pixels it is 2048, so bold grows the outline by 2048
        // / 24 = 85, about 1.3 pixels, and semi-bold by 56.
        const FT_Long em = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale);
        strength = static_cast<int>(em / (spec.weight >= 700 ? 24 : 36));
    }
    // From here the font owns the library and the face, and its destructor releases them.
    std::unique_ptr<FreeTypeFont> font(new FreeTypeFont(library, face, match, strength));
    const FT_Size_Metrics& metrics = face->size->metrics;
    if (spec.heightKind == FontHeight::Cell) {
        // Keep the cell exactly as tall as asked; the ascent takes the rounding.
        const FT_Long ascender = FT_MulFix(face->ascender, metrics.y_scale);
        // FreeType gives the descender as negative below the baseline, hence the sign change.
        const FT_Long descender = -FT_MulFix(face->descender, metrics.y_scale);
        const double share =
            static_cast<double>(ascender) / std::max<FT_Long>(1, ascender + descender);
        // With 880 units up and 120 down at 20 pixels, the share 0.88 gives 17.6, rounded to 18,
        // and leaves 2 for the descent.
        font->ascent_ = static_cast<int>(share * spec.pixelHeight + 0.5);
        font->descent_ = spec.pixelHeight - font->ascent_;
    } else {
        // Rounds up to whole pixels so that no part of the line is cut: 909 / 64 is 14.2 and gives
        // 15.
        font->ascent_ = static_cast<int>((metrics.ascender + 63) >> 6);
        font->descent_ = static_cast<int>((-metrics.descender + 63) >> 6);
    }
    return font;
}

FreeTypeFont::FreeTypeFont(FT_Library library, FT_Face face, FontMatch match, int emboldenStrength)
    : library_(library), face_(face), match_(std::move(match)), embolden_(emboldenStrength) {}

FreeTypeFont::~FreeTypeFont() {
    // The face goes first, because closing the library also destroys the faces still open in it.
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
}

const FreeTypeFont::Glyph& FreeTypeFont::GlyphOf(char32_t codePoint) {
    auto found = glyphs_.find(codePoint);
    if (found != glyphs_.end()) return found->second;
    // Stored before loading, so a glyph that fails stays cached as a blank and is not tried again.
    Glyph& glyph = glyphs_[codePoint];
    // A code point the face lacks shows its missing-glyph box.
    const FT_UInt index = FT_Get_Char_Index(face_, codePoint);
    // Embedded bitmaps are refused, since emboldening and smooth rendering need an outline.
    if (FT_Load_Glyph(face_, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) return glyph;
    FT_GlyphSlot slot = face_->glyph;
    FT_Pos advance = slot->advance.x;
    if (embolden_ != 0 && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // Has to come before rendering, which replaces the outline with a bitmap.
        FT_Outline_EmboldenXY(&slot->outline, embolden_, embolden_);
        // A zero advance, as combining marks can have, stays zero so the mark remains on its base
        // character.
        if (advance != 0) advance += embolden_;
    }
    // Rounds to the nearest pixel: 544 is 8.5 pixels and gives 9. It is set before rendering, so a
    // glyph that cannot be drawn still takes its space.
    glyph.advance = static_cast<int>((advance + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
        return glyph;
    }
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.height = static_cast<int>(bitmap.rows);
    glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.height);
    // With the usual 256 levels the divisor is 255 and values stay as they are; the minimum of 2
    // keeps it from being zero.
    const int grays = std::max(2, static_cast<int>(bitmap.num_grays));
    for (int y = 0; y < glyph.height; ++y) {
        // A negative pitch stores the rows bottom-up.
        const unsigned char* row =
            bitmap.pitch >= 0
                ? bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch
                : bitmap.buffer + static_cast<ptrdiff_t>(glyph.height - 1 - y) * -bitmap.pitch;
        uint8_t* out = &glyph.coverage[static_cast<size_t>(y) * glyph.width];
        for (int x = 0; x < glyph.width; ++x) {
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                // Eight pixels to a byte, leftmost in the highest bit: pixel 10 is byte 1, mask
                // 0x20.
                out[x] = (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
            } else {
                out[x] = static_cast<uint8_t>(row[x] * 255 / (grays - 1));
            }
        }
    }
    return glyph;
}

std::vector<int> FreeTypeFont::Advances(std::string_view utf8) {
    std::vector<int> advances;
    for (char32_t cp : DecodeUtf8(utf8)) advances.push_back(GlyphOf(cp).advance);
    return advances;
}

void FreeTypeFont::Draw(CoverageBitmap& target, int x, int y, std::string_view utf8, int spacing) {
    const int baseline = y + ascent_;
    int pen = x;
    int k = 0;
    for (char32_t cp : DecodeUtf8(utf8)) {
        const Glyph& glyph = GlyphOf(cp);
        const int originX = (spacing != 0 ? x + k * spacing : pen) + glyph.left;
        const int originY = baseline - glyph.top;
        // Clips the columns once for the whole glyph. An 8-pixel glyph at -3 in a 10-pixel target
        // draws columns 3 to 7.
        const int x0 = std::max(0, -originX);
        const int x1 = std::min(glyph.width, target.width - originX);
        for (int gy = std::max(0, -originY); gy < glyph.height && originY + gy < target.height;
             ++gy) {
            const uint8_t* src = &glyph.coverage[static_cast<size_t>(gy) * glyph.width];
            const size_t row = static_cast<size_t>(originY + gy) * target.pitch;
            for (int gx = x0; gx < x1; ++gx) {
                uint8_t& dst = target.pixels[row + originX + gx];
                // Taking the maximum keeps the empty margin of one glyph from erasing its
                // neighbour's ink where their boxes overlap.
                dst = std::max(dst, src[gx]);
            }
        }
        pen += glyph.advance;
        ++k;
    }
}

// Walks the pen just as Draw does with spacing 0; Render sizes its bitmap from these bounds, so
// the two must stay in step. Both bounds start at 0, so left is never positive and right never
// negative.
void FreeTypeFont::InkBounds(std::string_view utf8, int& left, int& right) {
    left = 0;
    right = 0;
    int pen = 0;
    for (char32_t cp : DecodeUtf8(utf8)) {
        const Glyph& glyph = GlyphOf(cp);
        // A glyph without ink, such as a space, moves the pen but does not widen the bounds.
        if (glyph.width > 0) {
            left = std::min(left, pen + glyph.left);
            right = std::max(right, pen + glyph.left + glyph.width);
        }
        pen += glyph.advance;
    }
}

std::unique_ptr<FontRasterizer> MakeSystemFontRasterizer() {
    return std::make_unique<FreeTypeRasterizer>();
}

}  // namespace plat
