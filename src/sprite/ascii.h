// The on-screen text printer: callers print short texts with the current
// style state into a fixed queue, and the printer draws the queue glyph by
// glyph on five text layers. Any other text (Japanese strings) is rendered once
// into an area of the large text texture and shown from there as one sprite.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/func.h"
#include "core/mathutil.h"
#include "sprite/sprtlib.h"

#if defined(__GNUC__)
#define QELO_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define QELO_PRINTF_FORMAT(fmt, args)
#endif

// One queued text with the style it was printed with.
struct AsciiEntryInf {
    char text[256] = {};
    float x = 0, y = 0, z = 0;  // x and y already times the render scale
    uint32_t color = 0;
    int blendMode = 0;
    float scaleX = 0, scaleY = 0;
    float rotation = 0;
    int style = 0;
    int shadow = 0;
    int layer = 0;
    int lifetime = 0;
    int alignH = 1;  // 0 centre, 1 left, 2 right
    int alignV = 1;  // 0 centre, 1 top, 2 bottom
};

// An area of the text texture holding one rendered string. Every record
// showing the string shares it, and so does the pending render job: it lives
// as long as any of them, so the done flag is never written into freed memory.
struct JTextArea {
    int x = 0, y = 0, w = 0, h = 0;
    // Set by the text renderer once the texture holds the string.
    bool ready = false;
    // The sprite the render job hands to the text renderer (texture and area).
    SprtInf renderSprite{};
};

// One Japanese string on screen; owned by the printer's list.
struct JapaneseStrInf {
    SprtInf sprite{};
    std::string text;
    float x = 0, y = 0, z = 0;  // x and y times the render scale
    int lifetime = 0;
    int layer = 0;
    int font = 2;
    int fixedAdvance = 0;
    int width = 0, height = 0;  // measured
    uint32_t color = 0xFFFFFFFFu;
    uint32_t color3 = 0xFFFFFFFFu;  // the text colour of the rendering
    uint32_t color2 = 0xFF000000u;  // the outline colour of the rendering
    float scaleX = 1, scaleY = 1;
    int alignH = 1, alignV = 1;
    float rotation = 0;
    int shadow = 0;
    int printedLifetime = 0;
    std::shared_ptr<JTextArea> area;

    bool IsReady() const { return area && area->ready; }
};

// The style state new texts are printed with.
struct AsciiStyleState {
    uint32_t color = 0xFFFFFFFFu;
    uint32_t color2 = 0xFF000000u;
    uint32_t color3 = 0xFFFFFFFFu;
    float scaleX = 1.0f, scaleY = 1.0f;
    int shadow = 0;
    int style = 0;
    int jfont = 2;
    int fixedAdvance = 0;
    int layer = 0;
    int lifetime = 0;
    int alignH = 1, alignV = 1;
    int blendMode = 0;
    Angle rotation{};
    float charSpacing = 9.0f;
};

class AsciiInf : public TaskInf {
  public:
    static constexpr int kQueueSize = 320;
    static constexpr int kTextSize = 256;
    static constexpr int kLayers = 5;
    static constexpr int kStyles = 14;
    static constexpr int kTextTextureSize = 2048;
    static constexpr int kAnmSlot = 2;
    static constexpr int kTextAnmSlot = 0;
    static constexpr int kLoadingScript = 17;

    static AsciiInf* Create();
    AsciiInf();
    ~AsciiInf() override;
    // 0, or -1 when the glyph file cannot be loaded.
    int Init();
    void Enable() override;
    void Disable() override;

    // Style setters: they change the state the next prints use.
    void SetColor(uint32_t argb) { state_.color = argb; }
    void SetShadowColor(uint32_t argb) { state_.color2 = argb; }
    void SetColorAlpha(int alpha);
    void SetColor2Alpha(int alpha);
    void SetScale(float x, float y) { state_.scaleX = x, state_.scaleY = y; }
    void SetStyle(int style) { state_.style = style; }
    void SetLayer(int layer) { state_.layer = layer; }
    void SetAlign(int h, int v) { state_.alignH = h, state_.alignV = v; }
    void SetJFont(int font) { state_.jfont = font; }
    void SetStateA(uint32_t argb) { state_.color3 = argb; }
    void SetStateB(int shadow) { state_.shadow = shadow; }
    void SetLifetime(int frames) { state_.lifetime = frames; }
    void SetStyleWord(int blendMode) { state_.blendMode = blendMode; }
    void SetRotation(float angle) { state_.rotation = Angle(angle); }
    void SetCharSpacing(float advance) { state_.charSpacing = advance; }
    void SetFixedAdvance(int advance) { state_.fixedAdvance = advance; }
    void ResetStyle();
    const AsciiStyleState& Style() const { return state_; }

    // Printing; positions are logical 640 x 480 pixels. Texts longer than 255
    // characters are cut.
    void Printf(const FVector& pos, const char* format, ...) QELO_PRINTF_FORMAT(3, 4);
    void PutChar(const FVector& pos, char c);
    void PrintInt(const FVector& pos, int value);
    // Right-aligned in `width` characters, the front filled with `fill`; a
    // longer number is printed whole.
    void PrintIntPadded(const FVector& pos, int value, int width, char fill);
    void PrintIntStr(const FVector& pos, int value, const char* str);
    void PrintFloatStr(const FVector& pos, float value, const char* str, int digits);
    void PrintStr(const FVector& pos, const char* str);
    void PrintStrIntStr(const FVector& pos, const char* a, int value, const char* b);
    void PrintStrInt(const FVector& pos, const char* str, int value);
    // score x 10 + last digit, with thousands separators.
    void PrintScore(const FVector& pos, int64_t score, int lastDigit);
    // Any text (CP932): rendered once into the text texture.
    void JPrintf(const FVector& pos, const char* format, ...) QELO_PRINTF_FORMAT(3, 4);

    // A job the calculation runs (on the main thread) before the text renderer's.
    void PostJob(std::function<void()> job);

    // The loading mark: script 17 of the glyph file at (2x, 2y).
    void ShowLoading(float x, float y);
    void HideLoading();
    bool IsLoadingShown() const { return loadingMark_.id != 0; }

    // The glyph file's group (anm slot 2) and the text file's (slot 0).
    SprtGroupInf* GetAnmGroup() const { return group_; }
    SprtGroupInf* GetTextAnm() const;

    // Reset, no callbacks, the group's slot, rectangle n.
    static void SetupSprite(SprtInf& sprite, SprtGroupInf& group, int n);

    // Takes the glyph file of the render scale when a screen-mode change has
    // changed the scale; on the main thread.
    void FollowRenderScale();
    // Counts the glyph files taken after the first: the sprites made from
    // the file before went with it, and their owners make them again.
    uint32_t GlyphGeneration() const { return glyphGeneration_; }

    // Commits the slot being written with the current style.
    void AddEntry(const FVector& pos);
    void DrawEntry(const AsciiEntryInf& entry);
    void DrawJapaneseStrs(int layer);
    void DrawLayer(int layer);

    // Chain callbacks.
    int OnCalc();
    int OnDrawLayer0();
    int OnDrawLayer1();
    int OnDrawLayer2();
    int OnDrawLayer3();
    int OnDrawLayer4();

    // Inspection.
    int QueuedCount() const { return count_; }
    const AsciiEntryInf& Entry(int i) const { return queue_[static_cast<size_t>(i)]; }
    const std::list<JapaneseStrInf>& JapaneseStrs() const { return jstrs_; }
    size_t PendingJobs() const;
    uint32_t FrameCount() const { return frames_; }
    SprtID LoadingMark() const { return loadingMark_; }
    SprtInf* GlyphSprite() { return &glyph_; }

  private:
    // The slot print calls write into: the next queue entry, or the scratch
    // slot when the queue is full.
    char* NextSlot();
    void Commit(const char* text, const FVector& pos);
    // The area for a w x h string in the text texture; false when none is free.
    bool FindTextArea(int w, int h, int& outX, int& outY) const;
    void FillJapaneseStr(JapaneseStrInf& record, const FVector& pos) const;
    // Position (times the render scale) and colours of a record printed again.
    void PlaceJapaneseStr(JapaneseStrInf& record, const FVector& pos) const;
    void FreeJapaneseStrs();
    // Releases the glyph file and loads `name` in its place; false, the slot
    // empty, when it cannot be loaded.
    bool SwapGlyphFile(const char* name);

    SprtInf glyph_{};
    SprtInf second_{};
    SprtInf third_{};
    std::array<AsciiEntryInf, kQueueSize> queue_{};
    int count_ = 0;
    AsciiStyleState state_{};
    int textTextureWidth_ = kTextTextureSize;
    int textTextureHeight_ = kTextTextureSize;
    std::list<JapaneseStrInf> jstrs_;
    std::vector<std::function<void()>> jobs_;
    uint32_t frames_ = 0;
    SprtGroupInf* group_ = nullptr;
    SprtID loadingMark_{};
    FVector loadingMarkAt_{};
    const char* glyphFile_ = "";
    const char* wantedFile_ = "";
    uint32_t glyphGeneration_ = 0;
    funcChainInf* drawEntries_[4] = {};
    char scratch_[kTextSize] = {};
};

extern AsciiInf* g_ascii;

// The printer's animation group, null before the printer is made.
inline SprtGroupInf* asciiAnmGroup() {
    return g_ascii != nullptr ? g_ascii->GetAnmGroup() : nullptr;
}

// Colours one menu item (disabled, current with its blink, other) and nudges
// the position by the shake counter (8 down to 1).
// The cursor is any menu cursor answering IsDisabled(item) and IsCurrent(item).
struct AsciiMenuItem {
    bool disabled = false;
    bool current = false;
};
void asciiSetMenuItemColor(FVector* pos, AsciiMenuItem item, int blink, int shake);
template <class Cursor>
void asciiSetMenuItemColor(FVector* pos, int item, const Cursor& cursor, int blink, int shake) {
    asciiSetMenuItemColor(pos, AsciiMenuItem{cursor.IsDisabled(item), cursor.IsCurrent(item)},
                          blink, shake);
}
