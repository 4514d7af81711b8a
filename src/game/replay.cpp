#include "game/replay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "core/filectrl.h"
#include "core/fps.h"
#include "core/locktable.h"
#include "core/log.h"
#include "core/main.h"
#include "core/memctrl.h"
#include "core/mother.h"
#include "core/pad.h"
#include "core/rand.h"
#include "core/soundmgr.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "pack/lzss.h"
#include "platform/cp932.h"
#include "platform/paths.h"
#include "player/player.h"
#include "sprite/ascii.h"

using namespace rpyfmt;

ReplayInf* g_replay = nullptr;

namespace {

constexpr uint32_t kShotBit = 0x1;
constexpr int kSpeedX = 383;
constexpr int kSpeedY = 450;
constexpr uint32_t kSpeedSlow = 0xff5050ffu;
constexpr uint32_t kSpeedMid = 0xffa0a0ffu;
constexpr uint32_t kSpeedFull = 0xffffffffu;
constexpr int kSlowSpeed = 30;
constexpr int kMidSpeed = 50;
constexpr int kMaxCharas = 2;
constexpr int kMaxMainStone = 7;
constexpr int kMaxStone = 8;
constexpr int kMaxRank = GameStatsInf::kRankExtra;
constexpr int kCards = 50;

constexpr const char* kCharaNames[kMaxCharas] = {"Aozel ", "Velkin"};
constexpr const char* kRankNames[] = {"Easy   ", "Normal ", "Hard   ",
                                      "Lunatic", "Extra  ", "O.D.   "};

template <class F>
void Call(const F& f, auto... args) {
    if (f) f(args...);
}

InputStateInf* Input() {
    return g_inputState[InputInf::kRecordPlayer1];
}

void ClearGameWords(InputStateInf* rec) {
    rec->gameHeld = 0;
    rec->gamePressed = 0;
    rec->gameReleased = 0;
}

bool DataHeaderSound(const DataHeader& d) {
    if (d.chara < 0 || d.chara >= kMaxCharas) return false;
    if (d.stones[0] < 0 || d.stones[0] > kMaxMainStone) return false;
    for (int i = 1; i < 4; ++i) {
        if (d.stones[i] < 0 || d.stones[i] > kMaxStone) return false;
    }
    for (uint8_t f : d.followsMain) {
        if (f > 1) return false;
    }
    if (d.flags > (DataHeader::kFlagPractice | DataHeader::kFlagSpellPractice)) return false;
    if (d.rank < 0 || d.rank > kMaxRank) return false;
    if (d.practiceCard < -1 || d.practiceCard >= kCards) return false;
    return configIsAcceptable(d.config);
}

// The statistics a stage begins with, as far as they choose tables.
bool StageHeaderSound(const StageHeader& h) {
    const PlayerStatusInf& s = h.stats.status[0];
    return s.GetChara() >= 0 && s.GetChara() < kMaxCharas && h.stats.GetRank() <= kMaxRank;
}

void Append(std::vector<uint8_t>& out, const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

// A user block: tag, size (rounded up to 4), type, the text and its NUL.
void AppendUserBlock(std::vector<uint8_t>& out, uint32_t type, const std::string& text) {
    const uint32_t size = static_cast<uint32_t>((12 + text.size() + 1 + 3) & ~size_t{3});
    Append(out, kUserTag, sizeof kUserTag);
    Append(out, &size, 4);
    Append(out, &type, 4);
    Append(out, text.data(), text.size());
    out.resize(out.size() + (size - 12 - text.size()), 0);
}

std::string InfoText(const DataHeader& d, int first, int last) {
    char line[256];
    std::string t;
    auto add = [&](const char* fmt, auto... args) {
        std::snprintf(line, sizeof line, fmt, args...);
        t += line;
    };
    add("%s リプレイファイル情報\r\n", "碧瑠燐石郷");
    add("Version %s\r\n", "0.01a");
    add("Name %s\r\n", d.name);
    const std::time_t when = static_cast<std::time_t>(d.date);
    std::tm local{};
    localtime_r(&when, &local);
    add("Date %.2d/%.2d/%.2d %.2d:%.2d\r\n", local.tm_year % 100, local.tm_mon + 1, local.tm_mday,
        local.tm_hour, local.tm_min);
    add("Chara %s\r\n", d.chara >= 0 && d.chara < kMaxCharas ? kCharaNames[d.chara] : "");
    add("Rank %s\r\n", d.rank >= 0 && d.rank < 6 ? kRankNames[d.rank] : "");
    if (first == last) {
        add("Stage %d\r\n", first);
    } else {
        add("Stage %d ～ %d\r\n", first, last);
    }
    add("Score %llu\r\n", static_cast<unsigned long long>(d.score));
    add("Slow Rate %2.2f\r\n", static_cast<double>(d.slowRate));
    return plat::Utf8ToCp932(t);
}

FILE* g_hashTrace = nullptr;
std::once_flag g_hashTraceOpen;

}  // namespace

// ---------------------------------------------------------------------------
// The file

Frame replay::Parsed::FrameAt(int stage, int index) const {
    Frame f;
    std::memcpy(&f, body.data() + stages[stage].frames + static_cast<size_t>(index) * kFrameSize,
                sizeof f);
    return f;
}

bool replay::NameIsPlain(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    const std::string_view n(name);
    if (n.size() > static_cast<size_t>(kMaxNameLength) || n == "." || n == "..") return false;
    return n.find('/') == std::string_view::npos && n.find('\\') == std::string_view::npos;
}

std::string replay::Path(const char* name) {
    return plat::JoinPath(plat::JoinPath(g_app.dataFolder, kFolder), name);
}

int replay::ReadFile(const char* name, std::vector<uint8_t>& out) {
    out.clear();
    if (!NameIsPlain(name)) return -1;
    // Not blocking: opening a pipe for reading would wait for a writer.
    const int fd = ::open(Path(name).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    int result = -1;
    // The size is checked before anything is allocated: a folder, a device,
    // a pipe or a file larger than any save is never read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= kFileHeaderSize &&
        st.st_size <= kMaxFileSize) {
        const size_t size = static_cast<size_t>(st.st_size);
        out.resize(size);
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::read(fd, out.data() + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        if (done == size) {
            result = 0;
        } else {
            out.clear();
        }
    }
    ::close(fd);
    return result;
}

int replay::Parse(const uint8_t* file, size_t size, Parsed& out) {
    out = Parsed{};
    FileHeader h;
    if (file == nullptr || size < sizeof h) return -1;
    std::memcpy(&h, file, sizeof h);
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.version != kVersion ||
        h.fileHeaderSize != kFileHeaderSize || h.dataHeaderSize != kDataHeaderSize ||
        h.stageHeaderSize != kStageHeaderSize) {
        DebugTrace("Attention : リプレイファイルのバージョンが違います\n");
        return -1;
    }
    if (h.packedSize > size - sizeof h || h.packedSize > kMaxPackedSize ||
        h.rawSize > kMaxRawSize || h.rawSize < kDataHeaderSize)
        return -1;
    std::vector<uint8_t> packed(file + sizeof h, file + sizeof h + h.packedSize);
    ArcScramble(packed.data(), static_cast<int>(packed.size()), kPassB);
    ArcScramble(packed.data(), static_cast<int>(packed.size()), kPassA);
    out.body.resize(h.rawSize);
    if (LzssDecompress(packed.data(), static_cast<int>(packed.size()), out.body.data(),
                       static_cast<int>(h.rawSize)) == nullptr)
        return -1;
    std::memcpy(static_cast<void*>(&out.data), out.body.data(), sizeof out.data);
    const DataHeader& d = out.data;
    if (d.stageCount < 1 || d.stageCount > kStages || !DataHeaderSound(d)) return -1;
    size_t at = kDataHeaderSize;
    for (int n = 0; n < d.stageCount; ++n) {
        if (h.rawSize - at < kStageHeaderSize) return -1;
        StageHeader sh;
        std::memcpy(static_cast<void*>(&sh), out.body.data() + at, sizeof sh);
        if (sh.stage < 0 || sh.stage >= kStages || out.stages[sh.stage].present) return -1;
        const size_t room = h.rawSize - at - kStageHeaderSize;
        if (sh.frames < 0 || sh.dataSize < 0 || static_cast<size_t>(sh.dataSize) > room ||
            static_cast<int64_t>(sh.frames) * kFrameSize > sh.dataSize)
            return -1;
        if (!StageHeaderSound(sh)) return -1;
        Parsed::Stage& s = out.stages[sh.stage];
        out.headers[sh.stage] = sh;
        s.present = true;
        s.header = at;
        s.frames = at + kStageHeaderSize;
        s.frameCount = sh.frames;
        s.speeds = s.frames + static_cast<size_t>(sh.frames) * kFrameSize;
        s.speedCount = sh.dataSize - sh.frames * kFrameSize;
        at += kStageHeaderSize + static_cast<size_t>(sh.dataSize);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Creation

ReplayInf* ReplayInf::Create(int replayMode, const char* name) {
    Delete();
    g_replay = taskCreate<ReplayInf>(MEM_TAG(ReplayInf), replayMode, name);
    return g_replay;
}

ReplayInf* ReplayInf::CreateLoadOnly(const char* name) {
    return taskCreate<ReplayInf>(MEM_TAG(ReplayInf), kModeHeaders, name);
}

void ReplayInf::Delete() {
    g_replay = taskDelete(g_replay);
}

ReplayInf::ReplayInf() = default;

ReplayInf::~ReplayInf() {
    if (g_funcCtrl != nullptr) g_funcCtrl->Remove(fastEntry_);
    if (g_replay == this) g_replay = nullptr;
}

int ReplayInf::Init(int replayMode, const char* name) {
    mode = replayMode;
    frameCounter = -1;
    if (mode == kModeHeaders) return Load(name);
    GameStatsInf& stats = g_gameState.stats;
    RandInf& gameplay = randGameplay();
    if (mode == kModeRecord) {
        const PlayerStatusInf& status = stats.status[0];
        data_.chara = status.GetChara();
        for (int p = 0; p < 4; ++p) {
            data_.stones[p] = status.GetSlotStone(p);
            data_.followsMain[p] = static_cast<uint8_t>(status.GetStoneFlag(p));
        }
        data_.rank = stats.GetRank();
        data_.flags = static_cast<uint8_t>(
            (g_gameState.GetGameMode() != GameStateInf::kGameNormal ? DataHeader::kFlagPractice
                                                                    : 0) |
            (g_gameState.IsSpellPractice() ? DataHeader::kFlagSpellPractice : 0));
        data_.practiceCard = stats.GetPracticeCard();
        data_.config = g_gameTask != nullptr ? g_gameTask->Config() : g_mother.config;
        data_.continues = stats.GetContinues();
        const int stage = std::clamp(g_gameState.GetStage(), 0, kStages - 1);
        StageHeader& h = NewStageHeader(stage);
        if (g_mother.GetGameStartArg() == 1) {
            h.flags |= StageHeader::kFlagFreshStart;
            h.playerX = h.playerY = 0;
        }
        currentStage_ = stage;
    } else {
        if (Load(name) != 0) return -1;
        const int stage = g_gameState.GetStage();
        // Playback begins where the file does: a stage it has no header for
        // cannot be restored.
        if (stage < 0 || stage >= kStages || !loaded_.stages[stage].present) return -1;
        const StageHeader& h = loaded_.Header(stage);
        if (g_gameTask != nullptr) g_gameTask->SetConfig(data_.config);
        entries_[stage] = Entry{};
        stats = h.stats;
        PlayerStatusInf& status = stats.status[0];
        g_gameState.SetPlayerChara(data_.chara);
        for (int p = 0; p < 4; ++p) status.SetSlotStone(p, data_.stones[p]);
        Call(g_gameModules.calls.rebuildStones, data_.chara);
        stats.SetRank(data_.rank);
        gameplay.Seed(h.seed);
        gameplay.reserved = 0;
        randPresentation().Seed(h.seed);
        g_gameState.SetGameMode(stats.GetPracticeCard() >= 0 ? GameStateInf::kGameSpellPractice
                                                             : GameStateInf::kGameNormal);
        currentStage_ = -1;
    }
    AttachCalc(funcAddCalcDisabled(kCalcPriority, &FuncThunk<&ReplayInf::Calc>::Call, this));
    fastEntry_ = funcAddCalcDisabled(kFastPriority, &FuncThunk<&ReplayInf::CalcFast>::Call, this);
    if (fastEntry_ != nullptr) fastEntry_->holder = &fastEntry_;
    AttachDraw(funcAddDrawDisabled(kDrawPriority, &FuncThunk<&ReplayInf::Draw>::Call, this));
    return 0;
}

StageHeader& ReplayInf::NewStageHeader(int stage) {
    headers_[stage] = std::make_unique<StageHeader>();
    blocks_[stage].clear();
    StageHeader& h = *headers_[stage];
    h.stage = static_cast<int16_t>(stage);
    // The seed continues the generator's sequence; seeding with it here too
    // leaves recording and playback in the same state.
    RandInf& gameplay = randGameplay();
    h.seed = gameplay.GetSeed();
    gameplay.Seed(h.seed);
    gameplay.reserved = 0;
    randPresentation().Seed(h.seed);
    for (uint32_t i = 0; i < 20; ++i) h.cardClocks[i] = i * kFillerStep;
    FillStageStart(h);
    return h;
}

void ReplayInf::FillStageStart(StageHeader& h) {
    h.stats = g_gameState.stats;
    // By position (main, normal, slow, sub); the record keeps another order.
    for (int p = 0; p < 4; ++p)
        h.sameAsMain[p] = static_cast<uint8_t>(h.stats.status[0].GetStoneFlag(p));
    if (PlayerInf* player = gameGetPlayer(0)) {
        h.playerX = player->fixedPos.x;
        h.playerY = player->fixedPos.y;
        h.focused = player->IsFocused() ? 1 : 0;
    }
}

// ---------------------------------------------------------------------------
// Loading

int ReplayInf::Load(const char* name) {
    fileName_ = name != nullptr ? name : "";
    std::vector<uint8_t> file;
    if (replay::ReadFile(name, file) != 0) return -1;
    const int result = replay::Parse(file.data(), file.size(), loaded_);
    if (result != 0) {
        loaded_ = replay::Parsed{};
        return -1;
    }
    data_ = loaded_.Data();
    return 0;
}

const StageHeader* ReplayInf::GetStageHeader(int n) const {
    if (n < 0 || n >= kStages) return nullptr;
    if (mode == kModeRecord) return headers_[n].get();
    return loaded_.stages[n].present ? &loaded_.Header(n) : nullptr;
}

void ReplayInf::StoreCardClock(int n, uint32_t value) {
    if (mode != kModeRecord || currentStage_ < 0 || !headers_[currentStage_]) return;
    StageHeader& h = *headers_[currentStage_];
    if (n >= 0 && n < static_cast<int>(std::size(h.cardClocks))) h.cardClocks[n] = value;
}

int ReplayInf::GetFrameCount(int n) const {
    if (n < 0 || n >= kStages) return 0;
    if (mode != kModeRecord) return loaded_.stages[n].present ? loaded_.stages[n].frameCount : 0;
    int count = 0;
    for (const auto& b : blocks_[n]) count += b->frameCount;
    return count;
}

std::string ReplayInf::GetNameText() const {
    return fileName_.size() >= 11 ? fileName_.substr(7, 4) : std::string();
}

// ---------------------------------------------------------------------------
// Stage transitions

void ReplayInf::Enable() {
    TaskInf::Enable();
    {
        auto guard = LockSlotGuard(kLockChains);
        if (fastEntry_ != nullptr) fastEntry_->Enable();
    }
    if (InputStateInf* rec = Input()) rec->ClearDerived();
    const int stage = g_gameState.GetStage();
    if (mode == kModeRecord) {
        if (currentStage_ >= 0 && headers_[currentStage_]) {
            blocks_[currentStage_].clear();
            blocks_[currentStage_].push_back(std::make_unique<Block>());
            FillStageStart(*headers_[currentStage_]);
        }
    } else if (mode == kModePlay) {
        currentStage_ = stage >= 0 && stage < kStages && loaded_.stages[stage].present ? stage : -1;
        if (currentStage_ >= 0) {
            const StageHeader& h = loaded_.Header(currentStage_);
            g_gameState.stats = h.stats;
            if (PlayerInf* player = gameGetPlayer(0)) {
                player->fixedPos = {h.playerX, h.playerY};
                player->pos = player->fixedPos.ToFVector();
                std::fill(std::begin(player->history), std::end(player->history), player->fixedPos);
                player->SetShotsFlag(ShotInf::kFlagHitFollows);
                player->focused = h.focused != 0;
            }
            entries_[currentStage_] = Entry{};
            entries_[currentStage_].frameIndex = 0;
            Call(g_gameModules.calls.setupOptions, -1);
        }
        replayFlags_ &= ~kEndMenuOpen;
    }
    frameCounter = 0;
}

void ReplayInf::Disable() {
    TaskInf::Disable();
    auto guard = LockSlotGuard(kLockChains);
    if (fastEntry_ != nullptr) fastEntry_->Disable();
}

void ReplayInf::BeginStage() {
    const int stage = g_gameState.GetStage();
    if (stage < 0 || stage >= kStages) return;
    if (mode == kModeRecord) {
        StageHeader& h = NewStageHeader(stage);
        if (g_mother.GetGameStartArg() == 1) h.flags |= StageHeader::kFlagFreshStart;
        currentStage_ = stage;
    } else if (mode == kModePlay && loaded_.stages[stage].present) {
        entries_[stage] = Entry{};
        const uint32_t seed = loaded_.Header(stage).seed;
        randGameplay().Seed(seed);
        randGameplay().reserved = 0;
        randPresentation().Seed(seed);
    }
}

// ---------------------------------------------------------------------------
// Per frame

int ReplayInf::Calc() {
    if (g_gameTask == nullptr || Input() == nullptr) return kFuncNext;
    if (mode == kModeRecord) {
        RecordStep();
    } else if (mode == kModePlay) {
        PlayStep();
    }
    return kFuncNext;
}

void ReplayInf::AppendFrame(int stage, const Frame& f) {
    auto& list = blocks_[stage];
    if (list.empty() || list.back()->frameCount == kFramesPerBlock)
        list.push_back(std::make_unique<Block>());
    Block& b = *list.back();
    b.frames[b.frameCount++] = f;
}

void ReplayInf::RecordStep() {
    InputStateInf* rec = Input();
    rec->gamePrevious = rec->gameHeld;
    rec->gameHeld = rec->current & 0xFFFFu;
    rec->UpdateGameWords();
    if (g_mother.config.Option(ConfigInf::kOptShotCountsAsFocus) &&
        rec->gameHoldCount[0] > kShotFocusFrames) {
        rec->gameHeld |= kButtonSlow;
    }
    if (frameCounter < 0 || currentStage_ < 0) return;
    auto& list = blocks_[currentStage_];
    if (list.empty() || list.back()->frameCount == kFramesPerBlock)
        list.push_back(std::make_unique<Block>());
    if (frameCounter % kFramesPerSpeedByte == 0) {
        Block& b = *list.back();
        // The meter's last measured rate (its achieved tally only grows).
        const double fps = g_fps != nullptr ? g_fps->GetFps() : 0.0;
        const double rounded = std::isfinite(fps) ? std::round(fps) : 0.0;
        if (b.speedCount < static_cast<int>(sizeof b.speeds))
            b.speeds[b.speedCount++] = static_cast<uint8_t>(std::clamp(rounded, 0.0, 255.0));
    }
    AppendFrame(currentStage_,
                Frame{static_cast<uint16_t>(rec->gameHeld), static_cast<uint16_t>(rec->gamePressed),
                      static_cast<uint16_t>(rec->gameReleased)});
    ++frameCounter;
}

void ReplayInf::PlayStep() {
    if (replayFlags_ & kEndMenuOpen) return;
    InputStateInf* rec = Input();
    if (currentStage_ < 0 || entries_[currentStage_].frameIndex < 0) {
        ClearGameWords(rec);
        return;
    }
    Entry& e = entries_[currentStage_];
    const replay::Parsed::Stage& s = loaded_.stages[currentStage_];
    rec->gamePrevious = rec->gameHeld;
    if (e.frameIndex < s.frameCount) {
        const Frame f = loaded_.FrameAt(currentStage_, e.frameIndex);
        if (f.IsEnd()) {
            ClearGameWords(rec);
            currentStage_ = -1;
            Call(g_gameModules.calls.openEndMenu);
            return;
        }
        rec->gameHeld = f.held;
        rec->UpdateGameWords();
        if (e.speedCursor < s.speedCount) shownSpeed = loaded_.body[s.speeds + e.speedCursor];
        if (frameCounter % kFramesPerSpeedByte == 0) ++e.speedCursor;
    } else {
        ClearGameWords(rec);
    }
    ++e.frameIndex;
    ++frameCounter;
}

int ReplayInf::CalcFast() {
    if (mode != kModePlay || g_gameTask == nullptr || g_gameTask->IsLoading()) return kFuncNext;
    const InputStateInf* rec = Input();
    if (rec == nullptr) return kFuncNext;
    if (rec->current & kShotBit) {
        fastForward_ = true;
        if (frameCounter % kFastStride != 0) return kFuncRestartPass;
    } else if (fastForward_) {
        fastForward_ = false;
        if (CStreamingSound* stream = g_soundManager.Stream())
            stream->Seek((g_gameState.stats.GetStageFrames() - kFastStride) / 60.0);
    }
    return kFuncNext;
}

int ReplayInf::Draw() {
    if (mode != kModePlay || g_gameTask == nullptr || g_gameTask->IsLoading() || g_ascii == nullptr)
        return kFuncNext;
    const uint32_t colour = shownSpeed < kSlowSpeed  ? kSpeedSlow
                            : shownSpeed < kMidSpeed ? kSpeedMid
                                                     : kSpeedFull;
    g_ascii->SetColor(colour);
    g_ascii->Printf(FVector{static_cast<float>(kSpeedX), static_cast<float>(kSpeedY), 0.0f}, "%3d",
                    shownSpeed);
    g_ascii->SetColor(kSpeedFull);
    return kFuncNext;
}

// ---------------------------------------------------------------------------
// Saving

void ReplayInf::SetDateAndStage() {
    data_.date = static_cast<int64_t>(std::time(nullptr));
    data_.stage = g_gameState.GetStage();
}

std::vector<uint8_t> ReplayInf::BuildBody(int* first, int* last) {
    std::vector<uint8_t> body;
    Append(body, &data_, sizeof data_);
    for (int n = 0; n < kStages; ++n) {
        if (!headers_[n]) continue;
        Append(body, headers_[n].get(), sizeof(StageHeader));
        for (const auto& b : blocks_[n]) Append(body, b->frames, sizeof(Frame) * b->frameCount);
        for (const auto& b : blocks_[n]) Append(body, b->speeds, b->speedCount);
        if (*first < 0) {
            *first = n;
        } else if (*first == 0) {
            // Row 0 is the tutorial: the line names the stages after it.
            *first = n;
        }
        *last = n;
    }
    return body;
}

void ReplayInf::DropLastFrame(int stage) {
    auto& list = blocks_[stage];
    if (list.empty() || list.back()->frameCount == 0) return;
    Block& b = *list.back();
    // A block AppendFrame started for this frame goes with it.
    if (--b.frameCount == 0 && b.speedCount == 0) list.pop_back();
}

DataHeader ReplayInf::HeaderToSave() const {
    DataHeader d = data_;
    d.score = g_gameState.stats.status[0].GetScore();
    d.slowRate = g_fps != nullptr ? g_fps->GetSlowdownRate() : 0.0f;
    return d;
}

std::vector<uint8_t> ReplayInf::BuildFile(bool saved) {
    int count = 0;
    for (int n = 0; n < kStages; ++n) {
        if (!headers_[n]) continue;
        ++count;
        if (saved) continue;
        int frames = 0;
        int speeds = 0;
        for (const auto& b : blocks_[n]) {
            frames += b->frameCount;
            speeds += b->speedCount;
        }
        headers_[n]->frames = frames;
        headers_[n]->dataSize = frames * kFrameSize + speeds;
    }
    data_ = HeaderToSave();
    data_.stageCount = count;

    int first = -1;
    int last = -1;
    std::vector<uint8_t> body = BuildBody(&first, &last);
    // A body the loader would refuse is not written.
    if (body.size() > kMaxRawSize) return {};
    int packedSize = 0;
    uint8_t* packed = LzssCompress(body.data(), static_cast<int>(body.size()), &packedSize);
    if (packed == nullptr) return {};
    ArcScrambleInverse(packed, packedSize, kPassA);
    ArcScrambleInverse(packed, packedSize, kPassB);
    FileHeader h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.version = kVersion;
    h.one = 1;
    h.fileHeaderSize = kFileHeaderSize;
    h.dataHeaderSize = kDataHeaderSize;
    h.stageHeaderSize = kStageHeaderSize;
    h.packedSize = static_cast<uint32_t>(packedSize);
    h.rawSize = static_cast<uint32_t>(body.size());
    h.userOffset = kFileHeaderSize + h.packedSize;
    // Sized once and copied into: the header and packed body have fixed places.
    std::vector<uint8_t> file(sizeof h + static_cast<size_t>(packedSize));
    std::memcpy(file.data(), &h, sizeof h);
    std::memcpy(file.data() + sizeof h, packed, static_cast<size_t>(packedSize));
    MemCtrlInf::Free(packed);
    AppendUserBlock(file, kUserInfo, InfoText(data_, first, last));
    AppendUserBlock(file, kUserComment, plat::Utf8ToCp932("コメントを書けます"));
    if (file.size() > kMaxFileSize) return {};
    return file;
}

int ReplayInf::Save(const char* name, bool withEndMarker, const char* playerName) {
    if (mode != kModeRecord || !replay::NameIsPlain(name)) return -1;
    const char* shown = playerName != nullptr ? playerName : name;
    std::memset(data_.name, ' ', 8);
    for (int i = 0; i < 8 && shown[i] != '\0'; ++i) data_.name[i] = shown[i];
    data_.name[8] = '\0';
    const bool saved = replayFlags_ & kSaved;
    // The marker is kept only by a save that is written: after a failed one
    // the next save adds it again, once.
    const bool marked = !saved && withEndMarker && currentStage_ >= 0;
    if (marked) AppendFrame(currentStage_, Frame{kEndWord, kEndWord, kEndWord});
    const std::vector<uint8_t> file = BuildFile(saved);
    const bool written = !file.empty() && fileSave(replay::Path(name).c_str(), file.data(),
                                                   static_cast<int>(file.size())) == 0;
    if (!written) {
        if (marked) DropLastFrame(currentStage_);
        g_log.ErrorPrintf("ファイルが書き出せません %s\r\n", name);
        return -1;
    }
    replayFlags_ |= kSaved;
    return 0;
}

// ---------------------------------------------------------------------------
// The game task's row and the playback's file

namespace {
std::string g_playName;
}  // namespace

void replaySetPlayName(const char* name) {
    g_playName = name != nullptr ? name : "";
}

const char* replayPlayName() {
    return g_playName.empty() ? nullptr : g_playName.c_str();
}

int replayPrepareStart(const char* name) {
    ReplayInf* headers = ReplayInf::CreateLoadOnly(name);
    if (headers == nullptr) return -1;
    const DataHeader& d = headers->GetDataHeader();
    int stage = -1;
    for (int n = 0; n < kStages && stage < 0; ++n) {
        if (headers->GetStageHeader(n) != nullptr) stage = n;
    }
    g_gameState.SetPlayerChara(d.chara);
    for (int p = 0; p < 4; ++p) g_gameState.stats.status[0].SetSlotStone(p, d.stones[p]);
    g_gameState.SetRank(d.rank);
    g_gameState.SetPracticeCard(d.practiceCard);
    g_gameState.SetGameMode(d.practiceCard >= 0 ? GameStateInf::kGameSpellPractice
                                                : GameStateInf::kGameNormal);
    g_gameState.SetStage(stage);
    taskDelete(headers);
    return 0;
}

void replayHashTraceFrame(int playFrames, uint64_t (*hash)(uint32_t), uint32_t stageClock) {
    std::call_once(g_hashTraceOpen, [] {
        const char* path = std::getenv("QELO_HASH_TRACE");
        if (path != nullptr && path[0] != '\0') g_hashTrace = std::fopen(path, "w");
    });
    if (g_hashTrace == nullptr) return;
    std::fprintf(g_hashTrace, "%d %d %016llx\n", g_gameState.GetStage(), playFrames,
                 static_cast<unsigned long long>(hash(stageClock)));
    std::fflush(g_hashTrace);
}

void replayFillModuleRow(GameModuleRow& row) {
    row.create = [](const GameBuildInf& b) {
        const char* name = b.replayMode == ReplayInf::kModePlay ? replayPlayName() : "";
        return ReplayInf::Create(b.replayMode, name != nullptr ? name : "") != nullptr ? 0 : -1;
    };
    row.resume = [](const GameBuildInf&) {
        if (g_replay != nullptr) g_replay->BeginStage();
        return 0;
    };
    row.enable = [](int) {
        if (g_replay != nullptr) g_replay->Enable();
    };
    row.disable = [](int) {
        if (g_replay != nullptr) g_replay->Disable();
    };
    row.destroy = [](int) { ReplayInf::Delete(); };
}
