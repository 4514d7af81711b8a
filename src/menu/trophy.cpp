/*
 * Awards achievements and shows their banners one after another. Loading fills a table of
 * scrambled texts and requests the sprites; an award then sets the flag in the score data and
 * hands the number to the single banner task, which it creates if none is running. Calc takes
 * numbers from the queue, shows each for a fixed time and deletes the task once the queue is
 * empty. The table and sprite slot must be loaded before the first banner and are released only
 * after the task.
 */
#include "menu/trophy.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/filectrl.h"
#include "core/loading.h"
#include "core/locktable.h"
#include "core/log.h"
#include "core/memctrl.h"
#include "game/game_modules.h"
#include "game/score.h"
#include "menu/menuinput.h"
#include "menu/pause.h"
#include "menu/stonetext.h"
#include "menu/title.h"
#include "platform/cp932.h"

namespace {

constexpr const char* kNoLayoutData = "画面構成データが見つかりません。データが壊れています\r\n";
constexpr uint32_t kTextColour = 0xFFC0C080;
constexpr uint32_t kOutlineColour = 0xFF000000;
constexpr int kFont = 2;

// The scrambler's key: start value, first step and the step's growth.
constexpr uint8_t kKeyStart = 0x5B;
constexpr uint8_t kKeyStep = 0x1D;
constexpr uint8_t kKeyGrowth = 0x07;

std::unique_ptr<TrophyMsgInf[]> g_table;
TrophyInf* g_trophy = nullptr;
char g_textBuffer[trophy::kFieldBytes];

// The line cut to the field (terminator included), scrambled.
void Store(uint8_t (&field)[trophy::kFieldBytes], const std::string& line) {
    // One byte is kept for the terminator, which is scrambled along with the text so that
    // Unscramble can find the end.
    const std::string cut = cp932Cut(line, trophy::kFieldBytes - 1);
    std::memset(field, 0, sizeof field);
    std::memcpy(field, cut.data(), cut.size());
    trophy::Scramble(field, cut.size() + 1);
}

// The leading decimal number after blanks; large values stay out of range.
long RecordNumber(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    long n = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        n = n * 10 + (s[i] - '0');
        // Capping after every digit keeps n from overflowing however long the number is: 500 runs
        // 5, 50, 128, and 128 is already outside the table. No digits at all gives 0.
        if (n > trophy::kCount) n = trophy::kCount;
    }
    return n;
}

const char* Show(const TrophyMsgInf* table, int id, const uint8_t* field) {
    // Records that Parse never filled keep id -1, so they fail this test and are reported as
    // undefined.
    if (table == nullptr || id < 0 || id >= trophy::kCount || table[id].id != id) return nullptr;
    const std::string text = trophy::Unscramble(field, trophy::kFieldBytes);
    // The copy fits because Store leaves a terminator within the field's 256 bytes, so the text
    // has at most 255.
    std::memcpy(g_textBuffer, text.c_str(), text.size() + 1);
    return g_textBuffer;
}

// The pointer leads into the score data, so callers take ScoreLock first and keep it while they
// use the flags. Null when there is no score.
uint8_t* Flags() {
    return g_score != nullptr ? g_score->GetStatusChunk()->counters : nullptr;
}

// A banner would lie over the name grid of the ranking's entry or of a
// replay's saving, or over its slots: it waits until the player is done.
bool NameBeingTaken() {
    if (g_title != nullptr && g_title->TakingName()) return true;
    const PauseInf* pause = PauseInf::GetInstance();
    return pause != nullptr && pause->TakingName();
}

}  // namespace

// ---------------------------------------------------------------------------
// Texts

void trophy::Scramble(uint8_t* bytes, size_t size) {
    // The key depends only on a byte's position, running 0x5B, 0x78, 0x9C and so on modulo 256, so
    // a buffer has to be processed from its first byte in one pass.
    uint8_t key = kKeyStart, step = kKeyStep;
    for (size_t i = 0; i < size; ++i) {
        bytes[i] ^= key;
        key = static_cast<uint8_t>(key + step);
        step = static_cast<uint8_t>(step + kKeyGrowth);
    }
}

std::string trophy::Unscramble(const uint8_t* bytes, size_t size) {
    std::string out;
    uint8_t key = kKeyStart, step = kKeyStep;
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(bytes[i] ^ key);
        // The test is on the decoded byte; a raw zero in the field is ordinary data here.
        if (c == '\0') break;
        out.push_back(c);
        key = static_cast<uint8_t>(key + step);
        step = static_cast<uint8_t>(step + kKeyGrowth);
    }
    return out;
}

bool trophy::IsUnlocked(int n) {
    if (n < 0 || n >= kCount) return false;
    auto lock = ScoreLock();
    const uint8_t* flags = Flags();
    return flags != nullptr && flags[n] != 0;
}

// A record is an '@' line with its number, a title line, then three lines for each of the two
// sets. A line starting with a backslash ends the table, and '#' lines are skipped only between
// records.
void TrophyMsgInf::Parse(TrophyMsgInf* records, const uint8_t* data, size_t size) {
    const std::string text = textTableText(data, size);
    // Records outside the table are read into this one and dropped.
    TrophyMsgInf spare;
    size_t at = 0;
    std::string line;
    while (textTableNextLine(text, at, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '\\') return;
        if (line[0] != '@') continue;
        const long n = RecordNumber(line.substr(1));
        // A record with a number of 128 or more must still consume its lines, or they would be
        // taken for lines between records.
        TrophyMsgInf& r = n < trophy::kCount ? records[n] : spare;
        r.id = static_cast<int32_t>(n);
        std::string field;
        // The title is the very next line, even a blank one, whereas the loop further down skips
        // blank lines before each text line.
        textTableNextLine(text, at, field);
        Store(r.title, field);
        for (auto& set : r.text) {
            for (auto& l : set) {
                field.clear();
                while (textTableNextLine(text, at, field) && field.empty()) {
                }
                Store(l, field);
            }
        }
    }
}

int TrophyMsgInf::LoadTable() {
    if (preloadAnimAsync(TrophyInf::kAnmSlot, TrophyInf::kAnmFile) == nullptr) {
        g_log.ErrorPrintf("%s", kNoLayoutData);
        return -1;
    }
    // Made before the file is read: if that read fails, the table exists but each lookup finds id
    // -1 and returns null.
    g_table = std::make_unique<TrophyMsgInf[]>(trophy::kCount);
    int size = 0;
    uint8_t* data = fileLoad(trophy::kTextFile, &size, false);
    if (data == nullptr) {
        g_log.ErrorPrintf("error : %s が読み込めません\r\n", trophy::kTextFile);
        return -1;
    }
    Parse(g_table.get(), data, static_cast<size_t>(size));
    // Store has copied everything into the records, so the file's block is no longer needed.
    MemCtrlInf::Free(data);
    return 0;
}

const char* TrophyText::Title(int id) {
    // The range has to be checked here as well as in Show, because the field's address is formed
    // by indexing the table before Show runs.
    if (g_table == nullptr || id < 0 || id >= trophy::kCount) return nullptr;
    return Show(g_table.get(), id, g_table[id].title);
}

const char* TrophyText::Line(int id, int set, int line) {
    if (g_table == nullptr || id < 0 || id >= trophy::kCount || set < 0 || set >= trophy::kSets ||
        line < 0 || line >= trophy::kLines)
        return nullptr;
    return Show(g_table.get(), id, g_table[id].text[set][line]);
}

// ---------------------------------------------------------------------------
// Banner

TrophyInf* TrophyInf::Create(int n) {
    if (n < 0 || n >= trophy::kCount) return nullptr;
    {
        // Test and set happen under one lock, so two awards of the same number cannot both go on
        // to a banner. The flag stays set even if no banner can be made afterwards.
        auto lock = ScoreLock();
        uint8_t* flags = Flags();
        if (flags == nullptr || flags[n] != 0) return nullptr;
        flags[n] = 1;
    }
    // A running task takes the number into its queue, so banners follow each other instead of
    // overlapping.
    if (g_trophy != nullptr) {
        g_trophy->queue.push_back(n);
        return g_trophy;
    }
    return taskCreate<TrophyInf>("trophy:181 TrophyInf", n);
}

TrophyInf* TrophyInf::GetInstance() {
    return g_trophy;
}

int TrophyInf::ReleaseTable() {
    // The task goes first because it holds sprites and a group pointer that come from the slot
    // released next.
    if (g_trophy != nullptr) taskDelete(g_trophy);
    if (g_sprtCtrl != nullptr) g_sprtCtrl->ReleaseAnim(kAnmSlot);
    g_table.reset();
    return 0;
}

TrophyInf::TrophyInf() {
    g_trophy = this;
}

TrophyInf::~TrophyInf() {
    // The callbacks are detached before the sprites go, so Calc cannot run on a half-dismantled
    // object.
    RemoveFuncs();
    banner.Delete();
    title.Delete();
    caption.Delete();
    // The constructor overwrites the pointer, so an older task must not clear one that already
    // names a newer task.
    if (g_trophy == this) g_trophy = nullptr;
}

// Called on the main thread, which builds the files: the group the loading
// task asked for is built by now or later frames, never waited for here.
int TrophyInf::Init(int n) {
    // The group may still be unfinished here; Calc checks IsReady before making sprites from it.
    // Only a missing or failed group stops the task, before any callback is attached.
    group = g_sprtCtrl != nullptr ? g_sprtCtrl->Group(kAnmSlot) : nullptr;
    if (group == nullptr || group->failed) {
        g_log.ErrorPrintf("%s", kNoLayoutData);
        return -1;
    }
    AttachCalc(funcAddCalcEnabled(kCalcPriority, &FuncThunk<&TrophyInf::Calc>::Call, this));
    AttachDraw(funcAddDrawEnabled(kDrawPriority, &FuncThunk<&TrophyInf::Draw>::Call, this));
    queue.push_back(n);
    state = kWaiting;
    timer.Set(0);
    return 0;
}

void TrophyInf::Enable() {
    TaskInf::Enable();
}

void TrophyInf::Disable() {
    TaskInf::Disable();
}

int TrophyInf::Calc() {
    previousState = state;
    const bool held = NameBeingTaken();
    if (held && state == kShowing) {
        // Cut short: shown again in full once the name is taken.
        queue.push_front(shown);
        banner.Delete();
        title.Delete();
        caption.Delete();
        state = kWaiting;
        timer.Set(0);
    }
    // While a name is being taken or the group is not ready, the number stays queued and the state
    // stays kWaiting.
    if (state == kWaiting && !queue.empty() && !held && group->IsReady()) {
        const int n = queue.front();
        queue.pop_front();
        shown = n;
        state = kShowing;
        timer.Set(0);
        banner.Delete();
        title.Delete();
        caption.Delete();
        group->CreateSprt(&banner, kGroupName, kBannerScript, -1);
        group->CreateSprt(&title, kGroupName, kTitleScript, -1);
        group->CreateSprt(&caption, kGroupName, kCaptionScript, -1);
        const char* text = TrophyText::Title(n);
        // Title returns the shared buffer, which the next lookup overwrites, so the name is
        // copied. An undefined record still gets a banner, with nothing between the brackets.
        const std::string name = text != nullptr ? text : "";
        // The table's text is code page 932, so the literals are converted to match before they
        // are joined with it.
        if (SprtInf* s = title.GetSprt())
            g_sprtCtrl->TextPrintfCenter(nullptr, s, kTextColour, kOutlineColour, kFont, 0, nullptr,
                                         nullptr, "%s%s%s", plat::Utf8ToCp932("『").c_str(),
                                         name.c_str(), plat::Utf8ToCp932("』").c_str());
        if (SprtInf* s = caption.GetSprt())
            g_sprtCtrl->TextPrintfCenter(nullptr, s, kTextColour, kOutlineColour, kFont, 0, nullptr,
                                         nullptr, "%s",
                                         plat::Utf8ToCp932("の実績を手に入れた").c_str());
        menu::PlaySound(kSound);
    }
    // After 240 frames a non-empty queue leads back to kWaiting, and the next banner starts on the
    // following call. The same timeout while waiting just restarts the timer, since the queue
    // still holds the number.
    if ((state == kWaiting || state == kShowing) && timer.current >= kShowFrames) {
        if (!queue.empty()) {
            state = kWaiting;
        } else {
            state = kClosing;
        }
        timer.Set(0);
    }
    if (state == kClosing) {
        // Return at once: the object may not be touched after its own deletion.
        taskDelete(this);
        return kFuncNext;
    }
    timer.Tick();
    return kFuncNext;
}

// Draws nothing itself; the banner consists of the sprites created in Calc.
int TrophyInf::Draw() {
    return kFuncNext;
}

// ---------------------------------------------------------------------------
// Rows

LoadingModuleRow trophyLoadingRow() {
    LoadingModuleRow row;
    row.name = "trophy";
    row.preload = [] { return TrophyMsgInf::LoadTable(); };
    row.unload = [] { TrophyInf::ReleaseTable(); };
    return row;
}

void trophyFillGameCalls(GameCalls& calls) {
    // The returned task is dropped, so the caller cannot tell a new award from a repeated one.
    calls.award = [](int n) { TrophyInf::Create(n); };
}
