// The text printer task: its queue of texts, the style state they are printed
// with, number printing, menu colours, the loading mark and the jobs its
// calculation runs.
#include "sprite/ascii.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/locktable.h"
#include "core/log.h"
#include "core/main.h"
#include "core/memctrl.h"
#include "core/mother.h"
#include "sprite/grpfont.h"

AsciiInf* g_ascii = nullptr;

namespace {

// The glyph file of a render scale.
const char* GlyphFileName(float scale) {
    if (scale <= 1.1f) return "ascii.anm";
    if (scale <= 1.6f) return "ascii_960.anm";
    return "ascii1280.anm";
}

// The style a backed style prints its backing copy in; -1 for the others.
int BackingStyle(int style) {
    switch (style) {
        case 6:
            return 8;
        case 7:
            return 9;
        case 10:
            return 11;
        case 12:
            return 13;
        default:
            return -1;
    }
}

}  // namespace

AsciiInf* AsciiInf::Create() {
    return taskCreate<AsciiInf>(MEM_TAG(AsciiInf));
}

AsciiInf::AsciiInf() {
    DebugTrace("initialize AsciiInf\n");
    g_ascii = this;
}

AsciiInf::~AsciiInf() {
    for (funcChainInf*& entry : drawEntries_) {
        if (entry != nullptr && g_funcCtrl != nullptr) g_funcCtrl->Remove(entry);
        entry = nullptr;
    }
    RemoveFuncs();
    if (loadingMark_.id != 0 && g_sprtCtrl != nullptr) loadingMark_.Delete();
    FreeJapaneseStrs();
    {
        auto guard = LockSlotGuard(kLockText);
        jobs_.clear();
    }
    if (g_sprtCtrl != nullptr) {
        if (group_ != nullptr) g_sprtCtrl->ReleaseAnim(kAnmSlot);
        if (g_sprtCtrl->Group(kTextAnmSlot) != nullptr) g_sprtCtrl->ReleaseAnim(kTextAnmSlot);
    }
    group_ = nullptr;
    if (g_ascii == this) g_ascii = nullptr;
    DebugTrace("shutdown AsciiInf\n");
}

int AsciiInf::Init() {
    const char* name = GlyphFileName(g_app.GetRenderScale());
    group_ = preloadAnimWait(kAnmSlot, name);
    if (group_ == nullptr) {
        // A close during loading is no fault of the file.
        if (!preloadAnimWaitGivenUp()) g_log.ErrorPrintf("データが壊れています\r\n");
        return -1;
    }
    glyphFile_ = wantedFile_ = name;
    AttachCalc(funcAddCalcDisabled(8, &FuncThunk<&AsciiInf::OnCalc>::Call, this));
    AttachDraw(funcAddDrawDisabled(102, &FuncThunk<&AsciiInf::OnDrawLayer0>::Call, this));
    static constexpr struct {
        int priority;
        FuncCallback callback;
    } kDraws[] = {
        {61, &FuncThunk<&AsciiInf::OnDrawLayer1>::Call},
        {84, &FuncThunk<&AsciiInf::OnDrawLayer2>::Call},
        {75, &FuncThunk<&AsciiInf::OnDrawLayer3>::Call},
        {85, &FuncThunk<&AsciiInf::OnDrawLayer4>::Call},
    };
    for (size_t i = 0; i < std::size(kDraws); ++i) {
        drawEntries_[i] = funcAddDrawDisabled(kDraws[i].priority, kDraws[i].callback, this);
        if (drawEntries_[i] != nullptr) drawEntries_[i]->holder = &drawEntries_[i];
    }
    SetupSprite(glyph_, *group_, 0);
    SetupSprite(second_, *group_, 98);
    third_.Reset();
    textTextureWidth_ = textTextureHeight_ = kTextTextureSize;
    if (calcEntry == nullptr || drawEntry == nullptr) return -1;
    for (funcChainInf* entry : drawEntries_) {
        if (entry == nullptr) return -1;
    }
    return 0;
}

void AsciiInf::SetupSprite(SprtInf& sprite, SprtGroupInf& group, int n) {
    sprite.Reset();
    sprite.ClearCallbacks();
    sprite.spriteSlot = group.slot;
    sprite.scriptSlot = group.slot;
    group.ApplySprite(&sprite, n);
}

void AsciiInf::Enable() {
    TaskInf::Enable();
    for (funcChainInf* entry : drawEntries_) {
        if (entry != nullptr) entry->Enable();
    }
}

void AsciiInf::Disable() {
    TaskInf::Disable();
    for (funcChainInf* entry : drawEntries_) {
        if (entry != nullptr) entry->Disable();
    }
}

// ---------------------------------------------------------------------------
// Style state

void AsciiInf::SetColorAlpha(int alpha) {
    state_.color = (state_.color & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha & 0xFF) << 24);
}

void AsciiInf::SetColor2Alpha(int alpha) {
    state_.color2 = (state_.color2 & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha & 0xFF) << 24);
}

void AsciiInf::ResetStyle() {
    // Only these; the Japanese fixed advance stays as it was.
    state_.color = 0xFFFFFFFFu;
    state_.color3 = 0xFFFFFFFFu;
    state_.color2 = 0xFF000000u;
    state_.charSpacing = 9.0f;
    state_.scaleX = state_.scaleY = 1.0f;
    state_.shadow = 0;
    state_.style = 0;
    state_.jfont = 2;
    state_.layer = 0;
    state_.lifetime = 0;
    state_.alignH = state_.alignV = 1;
    state_.rotation = Angle();
    state_.blendMode = 0;
}

// ---------------------------------------------------------------------------
// The queue

char* AsciiInf::NextSlot() {
    return count_ < kQueueSize ? queue_[static_cast<size_t>(count_)].text : scratch_;
}

void AsciiInf::AddEntry(const FVector& pos) {
    if (count_ >= kQueueSize) return;
    // Placed on the logical screen, drawn in the frame.
    const FVector at = g_app.Space().FrameOf(pos);
    auto fill = [&](AsciiEntryInf& e, uint32_t color, int style) {
        e.x = at.x;
        e.y = at.y;
        e.z = at.z;
        e.color = color;
        e.blendMode = state_.blendMode;
        e.scaleX = state_.scaleX;
        e.scaleY = state_.scaleY;
        e.rotation = state_.rotation.Get();
        e.style = style;
        e.shadow = state_.shadow;
        e.layer = state_.layer;
        e.lifetime = state_.lifetime;
        e.alignH = state_.alignH;
        e.alignV = state_.alignV;
    };
    const int backing = BackingStyle(state_.style);
    // The backing copy goes first, so it is drawn under the text; it needs a
    // slot of its own besides the text's.
    if (backing >= 0 && kQueueSize - count_ >= 2) {
        AsciiEntryInf& copy = queue_[static_cast<size_t>(count_)];
        AsciiEntryInf& text = queue_[static_cast<size_t>(count_) + 1];
        std::memcpy(text.text, copy.text, sizeof text.text);
        fill(copy, state_.color2, backing);
        ++count_;
    }
    fill(queue_[static_cast<size_t>(count_)], state_.color, state_.style);
    ++count_;
}

void AsciiInf::Commit(const char* text, const FVector& pos) {
    auto guard = LockSlotGuard(kLockText);
    char* slot = NextSlot();
    std::snprintf(slot, kTextSize, "%s", text);
    AddEntry(pos);
}

void AsciiInf::Printf(const FVector& pos, const char* format, ...) {
    auto guard = LockSlotGuard(kLockText);
    char* slot = NextSlot();
    va_list args;
    va_start(args, format);
    std::vsnprintf(slot, kTextSize, format, args);
    va_end(args);
    AddEntry(pos);
}

void AsciiInf::PutChar(const FVector& pos, char c) {
    const char text[2] = {c, '\0'};
    Commit(text, pos);
}

void AsciiInf::PrintInt(const FVector& pos, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    Commit(text, pos);
}

void AsciiInf::PrintIntPadded(const FVector& pos, int value, int width, char fill) {
    char digits[16];
    const int length = std::snprintf(digits, sizeof digits, "%d", value);
    char text[kTextSize];
    const int pad = std::clamp(width, 0, kTextSize - 1) - length;
    int n = 0;
    for (; n < pad; ++n) text[n] = fill;
    std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%s", digits);
    Commit(text, pos);
}

void AsciiInf::PrintIntStr(const FVector& pos, int value, const char* str) {
    char text[kTextSize];
    std::snprintf(text, sizeof text, "%d%s", value, str != nullptr ? str : "");
    Commit(text, pos);
}

void AsciiInf::PrintFloatStr(const FVector& pos, float value, const char* str, int digits) {
    char text[kTextSize];
    std::snprintf(text, sizeof text, "%.*f%s", std::clamp(digits, 0, 20),
                  static_cast<double>(value), str != nullptr ? str : "");
    Commit(text, pos);
}

void AsciiInf::PrintStr(const FVector& pos, const char* str) {
    Commit(str != nullptr ? str : "", pos);
}

void AsciiInf::PrintStrIntStr(const FVector& pos, const char* a, int value, const char* b) {
    char text[kTextSize];
    std::snprintf(text, sizeof text, "%s%d%s", a != nullptr ? a : "", value, b != nullptr ? b : "");
    Commit(text, pos);
}

void AsciiInf::PrintStrInt(const FVector& pos, const char* str, int value) {
    char text[kTextSize];
    std::snprintf(text, sizeof text, "%s%d", str != nullptr ? str : "", value);
    Commit(text, pos);
}

void AsciiInf::PrintScore(const FVector& pos, int64_t score, int lastDigit) {
    char text[40];
    // Wraps instead of overflowing for scores beyond any reachable value.
    const int64_t value =
        static_cast<int64_t>(static_cast<uint64_t>(score) * 10u + static_cast<uint64_t>(lastDigit));
    numToCommaText(text, sizeof text, value);
    Commit(text, pos);
}

// ---------------------------------------------------------------------------
// Jobs and the calculation

void AsciiInf::PostJob(std::function<void()> job) {
    if (!job) return;
    auto guard = LockSlotGuard(kLockText);
    jobs_.push_back(std::move(job));
}

size_t AsciiInf::PendingJobs() const {
    auto guard = LockSlotGuard(kLockText);
    return jobs_.size();
}

// The glyph rectangles are in pixels of the render scale their file was
// made for, and are drawn at that size: after a screen-mode change to another
// scale the old file's glyphs would show at a fraction (or a multiple) of
// their advance. The new file is in place before the first frame at the new
// scale draws.
void AsciiInf::FollowRenderScale() {
    const char* name = GlyphFileName(g_app.GetRenderScale());
    if (std::strcmp(name, wantedFile_) == 0 || g_sprtCtrl == nullptr) return;
    // Tried once per change of scale.
    wantedFile_ = name;
    if (std::strcmp(name, glyphFile_) == 0 || SwapGlyphFile(name)) return;
    g_log.ErrorPrintf("データが壊れています\r\n");
    // The file of the old scale again, drawn at the wrong size but legible.
    SwapGlyphFile(glyphFile_);
}

bool AsciiInf::SwapGlyphFile(const char* name) {
    const bool markShown = loadingMark_.Exists();
    // Sprites made from the file (the loading mark, the boss time's digits,
    // a card's banner) go with it; their owners make them again.
    g_sprtCtrl->ReleaseAnim(kAnmSlot);
    loadingMark_ = SprtID{};
    group_ = nullptr;
    ++glyphGeneration_;
    // Built here, on the main thread, rather than over the next frames:
    // those would print with no glyphs.
    if (preloadAnim(kAnmSlot, name) == nullptr || !g_sprtCtrl->BuildAnimNow(kAnmSlot)) {
        g_sprtCtrl->ReleaseAnim(kAnmSlot);
        return false;
    }
    group_ = g_sprtCtrl->Group(kAnmSlot);
    glyphFile_ = name;
    SetupSprite(glyph_, *group_, 0);
    SetupSprite(second_, *group_, 98);
    if (markShown) ShowLoading(loadingMarkAt_.x, loadingMarkAt_.y);
    return true;
}

int AsciiInf::OnCalc() {
    FollowRenderScale();
    // A device reset (a window-mode change) leaves the text texture blank:
    // the strings still printed render again.
    if (g_mother.DeviceWasReset()) FreeJapaneseStrs();
    {
        auto guard = LockSlotGuard(kLockText);
        int kept = 0;
        for (int i = 0; i < count_; ++i) {
            AsciiEntryInf& e = queue_[static_cast<size_t>(i)];
            if (--e.lifetime < 0) continue;
            if (kept != i) queue_[static_cast<size_t>(kept)] = e;
            ++kept;
        }
        count_ = kept;
    }
    // The jobs run without the text lock: a render job takes the sprite lock
    // first, and the sprite lock is always taken before the text lock.
    std::vector<std::function<void()>> jobs;
    {
        auto guard = LockSlotGuard(kLockText);
        jobs.swap(jobs_);
    }
    for (std::function<void()>& job : jobs) {
        std::function<void()> run = std::move(job);
        run();
    }
    grpRunTextJob();
    ++frames_;
    return kFuncNext;
}

// ---------------------------------------------------------------------------
// The loading mark and the text file

void AsciiInf::ShowLoading(float x, float y) {
    if (group_ == nullptr || loadingMark_.Exists()) return;
    loadingMarkAt_ = {x, y, 0.0f};
    const FVector pos{2.0f * x, 2.0f * y, 0.0f};
    group_->CreateSprite(&loadingMark_, nullptr, kLoadingScript, &pos, 0.0f, -1);
}

void AsciiInf::HideLoading() {
    if (loadingMark_.id == 0) return;
    loadingMark_.Interrupt(1);
    loadingMark_ = SprtID{};
}

SprtGroupInf* AsciiInf::GetTextAnm() const {
    if (g_sprtCtrl == nullptr) return nullptr;
    SprtGroupInf* group = g_sprtCtrl->Group(kTextAnmSlot);
    return group != nullptr && group->IsReady() ? group : nullptr;
}

// ---------------------------------------------------------------------------
// Menu items

void asciiSetMenuItemColor(FVector* pos, AsciiMenuItem item, int blink, int shake) {
    uint32_t color, color2;
    if (item.disabled) {
        color = 0xFF808080u, color2 = 0x40FFFFFFu;
    } else if (item.current) {
        if (blink == 0) {
            color = 0xFF80FFFFu, color2 = 0xFF000000u;
        } else if (blink % 4 >= 2) {
            color = 0xFF80FFFFu, color2 = 0xFFFFFFFFu;
        } else {
            color = 0xFF000000u, color2 = 0xFFFFFF80u;
        }
        static constexpr int kShake[8][2] = {{-1, 2}, {0, 2},  {3, 1},  {-3, -1},
                                             {2, 3},  {-2, 2}, {0, -4}, {2, 0}};
        if (pos != nullptr && shake >= 1 && shake <= 8) {
            pos->x += static_cast<float>(kShake[shake - 1][0]) / 2.0f;
            pos->y += static_cast<float>(kShake[shake - 1][1]) / 2.0f;
        }
    } else {
        color = 0xFF608080u, color2 = 0xFF404040u;
    }
    if (g_ascii != nullptr) {
        g_ascii->SetColor(color);
        g_ascii->SetShadowColor(color2);
    }
}
