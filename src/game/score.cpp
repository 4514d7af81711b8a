/*
 * Keeps rankings, card histories, play counts and player status in one memory image, and stores it
 * as a main file and a backup. Creating the owner starts a worker that lays the backup over
 * defaults and then the main file over the result; deleting it waits for that worker and saves.
 * Saving turns the image into summed chunks, compresses and scrambles them, and loading undoes
 * those steps in reverse. ScoreLock guards the image between the worker and the game's calls,
 * while a second mutex guards only the pointer SaveIfOpen uses. The table filled at the end is how
 * the game reads and updates the image.
 */
#include "game/score.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <future>
#include <mutex>
#include <string>

#include "core/filectrl.h"
#include "core/fps.h"
#include "core/locktable.h"
#include "core/log.h"
#include "core/main.h"
#include "core/memctrl.h"
#include "core/mother.h"
#include "core/rand.h"
#include "enemy/card.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "pack/lzss.h"
#include "platform/paths.h"

using namespace scorefmt;

ScoreInf* g_score = nullptr;

namespace {

// The owner SaveIfOpen reaches: set once its load holds the lock, so that no
// save writes an image the files are not in yet, and cleared before it goes.
std::mutex g_openOwnerLock;
ScoreInf* g_openOwner = nullptr;

// The default ranking steps down from these: row 0 gets 100000, row 1 gets 90000, row 2 gets
// 80000. The order matters, since insertion expects descending scores.
constexpr uint64_t kTopRankingScore = 100000;
constexpr uint64_t kRankingStep = 10000;
constexpr char kNoName[] = "--------";
constexpr char kBlankName[] = "        ";
constexpr int kHistoryWithNumbers = 40;
constexpr int kCardDifficulties = 4;
// The default status holds a nonzero value at this index, so markAllClear sees that stone as
// already cleared and unlocks nothing for it.
constexpr int kAllClearSpareStone = 8;
constexpr int kAllClearSpareValue = 9;

// The tag parameter is a two-letter literal with its terminator, and only the letters are stored.
// The sum stays 0 here because it depends on the contents; BuildFile computes it for each chunk it
// writes.
void SetChunkHeader(ChunkHeader& h, const char (&tag)[3], uint32_t size) {
    h.tag[0] = tag[0];
    h.tag[1] = tag[1];
    h.version = kChunkVersion;
    h.sum = 0;
    h.size = size;
}

// The chara and mainStone fields stay 0 in every default record. BuildFile sets them from the
// record's place in the image when it writes.
void RecordDefaults(RecordChunk& r) {
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    SetChunkHeader(r.header, "CR", kRecordSize);
    for (auto& table : r.ranking) {
        for (int row = 0; row < kRows; ++row) {
            RankingRow& e = table[row];
            e.score = kTopRankingScore - kRankingStep * static_cast<uint64_t>(row);
            e.stage = 1;
            std::memcpy(e.name, kNoName, sizeof kNoName);
        }
    }
    // The first 40 entries get their own number and a difficulty that cycles through 0 to 3, so
    // entry 6 has difficulty 2. Later entries stay zero from the memset.
    for (int n = 0; n < kHistoryWithNumbers; ++n) {
        r.history[n].card = n;
        r.history[n].difficulty = n % kCardDifficulties;
    }
}

void StatusDefaults(StatusChunk& s) {
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    SetChunkHeader(s.header, "ST", kStatusSize);
    std::memcpy(s.name, kBlankName, sizeof kBlankName);
    static_assert(sizeof s.equipment == sizeof kDefaultEquipment);
    std::memcpy(s.equipment, kDefaultEquipment, sizeof s.equipment);
    s.allClear[kAllClearSpareStone] = kAllClearSpareValue;
    for (uint8_t& b : s.random384) b = static_cast<uint8_t>(randPresentation().NextByte());
    for (uint8_t& b : s.random418) b = static_cast<uint8_t>(randPresentation().NextByte());
}

bool TagIs(const ChunkHeader& h, const char (&tag)[3]) {
    return h.tag[0] == tag[0] && h.tag[1] == tag[1];
}

// The chunk is whole: version, size and sum as its kind asks.
bool ChunkSound(const uint8_t* chunk, const ChunkHeader& h, uint32_t size) {
    return h.version == kChunkVersion && h.size == size && h.sum == score::ChunkSum(chunk, size);
}

// The packed size must account for exactly the bytes after the header. Comparing in 64 bits keeps
// a huge stored size from wrapping into a match, and the raw size limit bounds the buffer Parse
// allocates.
bool HeaderAccepted(const FileHeader& h, int fileSize) {
    return std::memcmp(h.magic, kMagic, sizeof kMagic) == 0 && h.version == kVersion &&
           h.historySize == kHistorySize && h.recordSize == kRecordSize &&
           h.statusSize == kStatusSize && h.imageSize == kImageSize &&
           static_cast<int64_t>(h.packedSize) == static_cast<int64_t>(fileSize) - kHeaderSize &&
           h.rawSize <= kMaxRawSize;
}

// The chunks of a body, as many as are sound, copied over `into`.
void WalkChunks(const uint8_t* body, uint32_t rawSize, Chunks& into) {
    uint32_t at = 0;
    while (at < rawSize) {
        const uint32_t left = rawSize - at;
        ChunkHeader h;
        // A tail shorter than a chunk header ends the walk before the copy below could read past
        // the body.
        if (left < sizeof h) break;
        std::memcpy(&h, body + at, sizeof h);
        // A size below the header's own would let the walk stall, at 0 forever on the same chunk,
        // and one above what is left would run past the body. Chunks copied before this point are
        // kept.
        if (h.size < sizeof h || h.size > left) {
            DebugTrace("error ScoreFile Data Error\n");
            break;
        }
        const uint8_t* chunk = body + at;
        if (TagIs(h, "CR")) {
            // A known chunk that fails its check is skipped by its size and the walk goes on, so
            // one damaged record costs only itself: the target keeps what it held there. An
            // unknown tag ends the walk instead.
            if (ChunkSound(chunk, h, kRecordSize)) {
                RecordChunk r;
                std::memcpy(static_cast<void*>(&r), chunk, sizeof r);
                // The record names its own slot, so chunk order in the file does not matter, and a
                // later record for the same slot replaces an earlier one. An index out of range is
                // dropped, as it would write outside the table.
                if (r.chara == kSharedChara) {
                    into.shared = r;
                } else if (r.chara >= 0 && r.chara < kCharas && r.mainStone >= 0 &&
                           r.mainStone < kStones) {
                    into.records[r.chara][r.mainStone] = r;
                }
            }
        } else if (TagIs(h, "ST")) {
            if (ChunkSound(chunk, h, kStatusSize))
                std::memcpy(static_cast<void*>(&into.status), chunk, sizeof into.status);
        } else {
            DebugTrace("error ScoreFile Data Error\n");
            break;
        }
        at += h.size;
    }
}

void StoreSum(RecordChunk& r) {
    r.header.sum = score::ChunkSum(&r, kRecordSize);
}

// Returns 0, or -1 when the image cannot be packed or the file cannot be written. A failed build
// leaves the existing file untouched, as nothing is passed to fileSave.
int WriteFile(const Chunks& chunks, const char* name) {
    const std::vector<uint8_t> file = score::BuildFile(chunks);
    if (file.empty() ||
        fileSave(scorePath(name).c_str(), file.data(), static_cast<int>(file.size())) != 0) {
        g_log.ErrorPrintf("error : スコアファイルが書き込めない\n");
        return -1;
    }
    return 0;
}

// Reads a file of the data folder whole; empty when missing, unreadable or
// larger than any save. One that is there but cannot be read is held: this
// run never writes over it, as it may hold a record the player would lose.
// One larger than any save is no file of ours, as a wrong header is not:
// left unread and rebuilt by the next save.
std::vector<uint8_t> ReadFile(const char* name, bool& held) {
    int size = 0;
    FileFault fault = FileFault::None;
    uint8_t* data = fileLoad(scorePath(name).c_str(), &size, true, &fault, kMaxFileSize);
    std::vector<uint8_t> out;
    if (data != nullptr) {
        out.assign(data, data + size);
        MemCtrlInf::Free(data);
    }
    if (fault == FileFault::TooLarge)
        DebugTrace("Attention : ScoreFile の Version が変わったので作り直しました\n");
    // A missing file is not held, so the first save can create it.
    held = fault == FileFault::Unreadable;
    if (held)
        g_log.ErrorPrintf("error : スコアファイル %s が読み込めないので、上書きせずに残します\r\n",
                          name);
    return out;
}

template <class T>
void AddClamped(T& field, T add, T limit) {
    // Compares with limit - add rather than forming the sum, which could overflow. With limit 10
    // and add 3, a field of 6 becomes 9, and a field of 8 becomes 10. The add must not be
    // negative, or the subtraction itself could overflow.
    field = field >= limit - add ? limit : field + add;
}

}  // namespace

// ---------------------------------------------------------------------------
// The file

uint32_t score::ChunkSum(const void* chunk, uint32_t size) {
    const auto* p = static_cast<const uint8_t*>(chunk);
    uint32_t sum = 0;
    // The sum starts at the size field, so the header bytes ahead of it do not count. A change to
    // tag or version is caught by their own comparisons, not by the sum.
    for (uint32_t i = offsetof(ChunkHeader, size); i < size; ++i) sum += p[i];
    return sum;
}

void score::SetDefaults(Chunks& chunks) {
    for (auto& chara : chunks.records) {
        for (RecordChunk& r : chara) RecordDefaults(r);
    }
    RecordDefaults(chunks.shared);
    StatusDefaults(chunks.status);
}

// False means there was no file or its header was refused. True means only that the header was
// accepted: the body may still have failed to unpack or held damaged chunks. Whatever was not read
// keeps its value in `into`, so the caller must fill that first.
bool score::Parse(const uint8_t* file, int size, Chunks& into) {
    if (file == nullptr) {
        DebugTrace("Init ScoreFile\n");
        return false;
    }
    FileHeader h;
    // The size test comes first so that the header is copied only from a file long enough to hold
    // one.
    if (size < kHeaderSize || (std::memcpy(&h, file, sizeof h), !HeaderAccepted(h, size))) {
        DebugTrace("Attention : ScoreFile の Version が変わったので作り直しました\n");
        return false;
    }
    std::vector<uint8_t> packed(file + kHeaderSize, file + size);
    // The scramble lies over the compressed bytes, so it has to come off before unpacking. It
    // works on a copy because the input is const.
    ArcScramble(packed.data(), static_cast<int>(packed.size()), kBodyParams);
    // One spare byte keeps the buffer valid for an empty body.
    std::vector<uint8_t> raw(h.rawSize + 1);
    if (LzssDecompress(packed.data(), static_cast<int>(packed.size()), raw.data(),
                       static_cast<int>(h.rawSize)) == nullptr) {
        DebugTrace("error ScoreFile Data Error\n");
        return true;
    }
    WalkChunks(raw.data(), h.rawSize, into);
    return true;
}

std::vector<uint8_t> score::BuildFile(const Chunks& chunks) {
    std::vector<uint8_t> raw;
    raw.reserve(sizeof(Chunks));
    auto append = [&raw](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        raw.insert(raw.end(), b, b + n);
    };
    for (int chara = 0; chara < kCharas; ++chara) {
        for (int stone = 0; stone < kStones; ++stone) {
            // Works on a copy, as the image is const and the slot numbers and sum are set only for
            // the file. The numbers must be set before StoreSum, since the sum covers them.
            RecordChunk r = chunks.records[chara][stone];
            // A slot without the record tag is left out of the file; on the next load it keeps the
            // value from the backup or the defaults.
            if (!TagIs(r.header, "CR")) continue;
            r.chara = chara;
            r.mainStone = stone;
            StoreSum(r);
            append(&r, sizeof r);
        }
    }
    RecordChunk shared = chunks.shared;
    shared.chara = kSharedChara;
    StoreSum(shared);
    append(&shared, sizeof shared);
    StatusChunk status = chunks.status;
    status.header.sum = ChunkSum(&status, kStatusSize);
    append(&status, sizeof status);

    int packedSize = 0;
    uint8_t* packed = LzssCompress(raw.data(), static_cast<int>(raw.size()), &packedSize);
    // An empty result is the failure signal that WriteFile tests for.
    if (packed == nullptr) return {};
    ArcScrambleInverse(packed, packedSize, kBodyParams);
    FileHeader h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.version = kVersion;
    h.historySize = kHistorySize;
    h.recordSize = kRecordSize;
    h.statusSize = kStatusSize;
    h.imageSize = kImageSize;
    h.one32 = 1;
    h.packedSize = static_cast<uint32_t>(packedSize);
    h.rawSize = static_cast<uint32_t>(raw.size());
    h.fileSize = h.packedSize + kHeaderSize;
    std::vector<uint8_t> file(sizeof h + static_cast<size_t>(packedSize));
    std::memcpy(file.data(), &h, sizeof h);
    std::memcpy(file.data() + sizeof h, packed, static_cast<size_t>(packedSize));
    MemCtrlInf::Free(packed);
    return file;
}

// Returns the row the score took, or -1 when every row is higher. The table must already be in
// descending order. The name is left blank for the caller to fill in.
int score::InsertRanking(RankingRow (&table)[kRows], uint64_t value, int continues, int stage,
                         int64_t date, float slowRate) {
    int i = 0;
    while (i < kRows && table[i].score > value) ++i;
    if (i == kRows) return -1;
    // Shifts the rows from i down by one, and the last row drops out. In the default table a score
    // of 95000 stops at row 1, so 90000 moves to row 2. An equal score also stops the search, so
    // the newer result stands above the older one.
    std::move_backward(table + i, table + kRows - 1, table + kRows);
    RankingRow& row = table[i];
    row = RankingRow{};
    row.score = value;
    row.continues = static_cast<uint8_t>(std::clamp(continues, 0, GameStatsInf::kMaxContinues));
    row.stage = static_cast<uint8_t>(std::clamp(stage, 0, 255));
    row.date = date;
    std::memcpy(row.name, kBlankName, sizeof kBlankName);
    row.slowRate = slowRate;
    return i;
}

std::string scorePath(const char* name) {
    return plat::JoinPath(g_app.dataFolder, name);
}

// ---------------------------------------------------------------------------
// The owner

ScoreInf::ScoreInf() = default;

// The owner pointer goes first: SaveIfOpen holds the same mutex through its whole save, so this
// waits for a running one and prevents another. The worker is joined next, while the members it
// uses still exist.
ScoreInf::~ScoreInf() {
    {
        std::lock_guard lock(g_openOwnerLock);
        if (g_openOwner == this) g_openOwner = nullptr;
    }
    worker_.StopAndJoin();
    if (g_score == this) {
        cardSetHistory(nullptr);
        g_score = nullptr;
    }
}

ScoreInf* ScoreInf::Create() {
    Delete();
    ScoreInf* s = MemCtrlInf::New<ScoreInf>(MEM_TAG(ScoreInf));
    if (s == nullptr) return nullptr;
    g_score = s;
    cardSetHistory(scoreCardHistory());
    g_bgmHeardHook = [](int index) {
        if (g_score != nullptr) g_score->MarkHeard(index);
    };
    // The worker takes the lock before anyone else can: no user sees an
    // image before its defaults and files are in.
    auto locked = std::make_shared<std::promise<void>>();
    // The promise is shared with the worker so that it outlives this call, which may return while
    // the worker is still inside set_value.
    std::future<void> held = locked->get_future();
    s->worker_.Start([s, locked] {
        auto lock = ScoreLock();
        locked->set_value();
        // LoadNow takes ScoreLock again on the same thread, so the lock must allow re-entry.
        // Unlock relies on this too when markAllClear calls it.
        s->LoadNow();
    });
    held.wait();
    std::lock_guard lock(g_openOwnerLock);
    g_openOwner = s;
    return s;
}

// Saves on the calling thread, and returns 0 when no owner is open. The owner mutex is taken
// before ScoreLock here, so code holding ScoreLock must not take the owner mutex, or the two could
// deadlock.
int ScoreInf::SaveIfOpen() {
    std::lock_guard lock(g_openOwnerLock);
    return g_openOwner != nullptr ? g_openOwner->SaveNow() : 0;
}

void ScoreInf::Delete() {
    ScoreInf* s = g_score;
    if (s == nullptr) return;
    // The worker must finish first: a load still running would leave the image incomplete for the
    // save that follows. The hook and pointers are cleared before the memory goes, so nothing
    // reaches a dead object through them.
    s->Wait();
    s->SaveNow();
    g_bgmHeardHook = nullptr;
    cardSetHistory(nullptr);
    g_score = nullptr;
    MemCtrlInf::Delete(s);
}

// Must not be called with ScoreLock held: the worker needs that lock to finish, and the join would
// never return.
void ScoreInf::Wait() {
    worker_.StopAndJoin();
}

// Blocks until an earlier load or save is done, so two jobs never overlap. The return value says
// only that the save was started; its outcome goes to lastSaveResult.
int ScoreInf::StartSaveThread() {
    Wait();
    worker_.Start([this] { SaveNow(); });
    return 0;
}

void ScoreInf::LoadNow() {
    auto lock = ScoreLock();
    const std::vector<uint8_t> backupFile = ReadFile(kBackupFile, backupHeld_);
    score::SetDefaults(backup_);
    score::Parse(backupFile.empty() ? nullptr : backupFile.data(),
                 static_cast<int>(backupFile.size()), backup_);
    const std::vector<uint8_t> mainFile = ReadFile(kMainFile, mainHeld_);
    if (mainHeld_) g_log.ErrorPrintf("error : 今回の記録はスコアファイルに保存されません\r\n");
    // The main file is read over a copy of the backup, so a record missing or damaged in it falls
    // back to the backup's, and then to the defaults. If the main file cannot be used at all, the
    // whole backup image stands.
    current_ = backup_;
    score::Parse(mainFile.empty() ? nullptr : mainFile.data(), static_cast<int>(mainFile.size()),
                 current_);
    // The next save writes this as the backup file, so the backup then holds the state as loaded,
    // not the changes made since.
    backup_ = current_;
    DebugTrace("Score.LoadThread end\n");
}

// The backup runs one save behind: it gets the image of the last main file written, or the loaded
// one at first. It is written before the main file, so the previous state is stored before the
// newer one replaces it. Returns 0 when no write failed, and a held file counts as no failure.
int ScoreInf::SaveNow() {
    // Copies taken under the lock are written without it, so the frame loop
    // never waits for the disk.
    auto copies = std::make_unique<Chunks[]>(2);
    bool mainHeld = false;
    bool backupHeld = false;
    {
        auto lock = ScoreLock();
        copies[0] = current_;
        copies[1] = backup_;
        mainHeld = mainHeld_;
        backupHeld = backupHeld_;
    }
    // A held file stays as it is; the backup then moves on only with a main
    // file written.
    const int backupResult = backupHeld ? 0 : WriteFile(copies[1], kBackupFile);
    const int mainResult = mainHeld ? 0 : WriteFile(copies[0], kMainFile);
    if (mainResult == 0 && !mainHeld) {
        auto lock = ScoreLock();
        // Takes the copy that was written, not current_, which the game may have changed during
        // the write.
        backup_ = copies[0];
    }
    DebugTrace("Score.SaveThread end\n");
    lastSaveResult = backupResult == 0 && mainResult == 0 ? 0 : -1;
    return lastSaveResult;
}

// Returns a pointer into the live image, or null when an index is out of range. No lock is taken
// here, so the caller has to hold ScoreLock while it uses the record.
RecordChunk* ScoreInf::GetCharaShotData(int chara, int mainStone) {
    if (chara < 0 || chara >= kCharas || mainStone < 0 || mainStone >= kStones) return nullptr;
    return &current_.records[chara][mainStone];
}

RecordChunk* ScoreInf::GetCurrentRecord() {
    return GetCharaShotData(g_gameState.GetChara(), g_gameState.GetShotType());
}

scorefmt::CardHistory* ScoreInf::GetCardHistory(RecordChunk* record, int card) {
    if (record == nullptr || card < 0 || card >= kCards) return nullptr;
    return &record->history[card];
}

int ScoreInf::GetCharaCounter(int position, int chara) {
    if (position < 0 || position >= 4 || chara < 0 || chara >= kCharas) return 0;
    auto lock = ScoreLock();
    const int32_t stone = current_.status.equipment[chara][position];
    // A file may hold anything; the stones are 0..8.
    return stone >= 0 && stone < kStones ? stone : kDefaultEquipment[chara][position];
}

// Enters player 0's score in the table of the current rank. Returns the row, or -1 for a null
// record, a rank out of range or a score too low. Without a frame timer the slow-down rate is
// stored as 0.
int ScoreInf::InsertRanking(RecordChunk* record) {
    if (record == nullptr) return -1;
    const int rank = g_gameState.GetRank();
    if (rank < 0 || rank >= kRanks) return -1;
    const float rate = g_fps != nullptr ? g_fps->GetSlowdownRate() : 0.0f;
    auto lock = ScoreLock();
    return score::InsertRanking(record->ranking[rank], g_gameState.stats.status[0].GetScore(),
                                g_gameState.GetStageCounter(), g_gameState.GetStage(),
                                static_cast<int64_t>(std::time(nullptr)), rate);
}

void ScoreInf::UpdateHighScore(RecordChunk* record) {
    const int rank = g_gameState.GetRank();
    const int stage = g_gameState.GetStage();
    if (record == nullptr || rank < 0 || rank >= kRanks || stage < 1 || stage > kPracticeStages)
        return;
    auto lock = ScoreLock();
    // One flat array holds every rank's stages in turn, and stage counts from 1 here: rank 2,
    // stage 3 is entry 2 * kPracticeStages + 2. markPracticeCleared counts from 0 and reaches the
    // same entry with practiceStage 2.
    PracticeEntry& e = record->practice[rank * kPracticeStages + stage - 1];
    const uint64_t now = g_gameState.stats.status[0].GetScore();
    if (e.score < now) e.score = now;
}

void ScoreInf::Unlock(int n) {
    if (n < 0 || n >= kUnlockFlags) return;
    auto lock = ScoreLock();
    current_.status.unlocked[n] = 1;
    // The flag is set even when the stack is full; only the entry for PopUnlock is then dropped.
    if (unlockCount_ < kUnlockStack) unlocks_[unlockCount_++] = n;
}

// Hands out the newest unlock first, each one once, and -1 when none is left.
int ScoreInf::PopUnlock() {
    auto lock = ScoreLock();
    if (unlockCount_ == 0) return -1;
    return unlocks_[--unlockCount_];
}

void ScoreInf::MarkHeard(int index) {
    auto lock = ScoreLock();
    if (index >= 0 && index < static_cast<int>(sizeof current_.status.heard))
        current_.status.heard[index] = 1;
}

// ---------------------------------------------------------------------------
// The game's calls

namespace {

class ScoreHooks final : public GameScoreHooks {
  public:
    void AddPlayTime(int64_t hundredths) override {
        // A negative time is refused because AddClamped would overflow when subtracting it from
        // INT64_MAX.
        if (g_score == nullptr || hundredths < 0) return;
        auto lock = ScoreLock();
        AddClamped<int64_t>(g_score->GetStatusChunk()->playTime, hundredths, INT64_MAX);
        if (RecordChunk* r = g_score->GetCurrentRecord())
            AddClamped<int64_t>(r->playTime, hundredths, INT64_MAX);
    }
};

ScoreHooks g_scoreHooks;

RecordChunk* Record(const GameRecordKey& key) {
    return g_score != nullptr ? g_score->GetCharaShotData(key.chara, key.mainStone) : nullptr;
}

bool RankInRange(int rank) {
    return rank >= 0 && rank < kRanks;
}

}  // namespace

void scoreFillGameCalls(GameCalls& c) {
    g_gameScoreHooks = &g_scoreHooks;
    // On false the stones array is left as it was. Otherwise all four are in range, since
    // GetCharaCounter replaces a bad stored value with the default.
    c.loadEquipment = [](int chara, int stones[4]) {
        if (g_score == nullptr || chara < 0 || chara >= kCharas) return false;
        for (int position = 0; position < 4; ++position)
            stones[position] = g_score->GetCharaCounter(position, chara);
        return true;
    };
    c.findHiScore = [](const GameRecordKey& key, bool spellPractice) {
        GameHiScore hi;
        auto lock = ScoreLock();
        RecordChunk* r = Record(key);
        if (r == nullptr) return hi;
        if (spellPractice) {
            if (const scorefmt::CardHistory* h = g_score->GetCardHistory(r, key.practiceCard))
                hi.score = h->bestPractice;
        } else if (RankInRange(key.rank)) {
            // Row 0 is the best score because insertion keeps the table descending. An unknown
            // record or rank gives the default GameHiScore.
            hi.score = r->ranking[key.rank][0].score;
            hi.digit = r->ranking[key.rank][0].continues;
        }
        return hi;
    };
    c.countPlay = [](const GameRecordKey& key) {
        auto lock = ScoreLock();
        if (RecordChunk* r = Record(key)) AddClamped(r->playCount, 1, kMaxCount);
    };
    c.saveScore = [] {
        if (g_score != nullptr) g_score->StartSaveThread();
    };
    c.storeCardBest = [](const GameRecordKey& key, uint64_t value) {
        auto lock = ScoreLock();
        if (g_score == nullptr) return;
        // GetCardHistory accepts the null that Record returns for a bad key, so one test covers
        // both a missing record and a bad card.
        if (scorefmt::CardHistory* h = g_score->GetCardHistory(Record(key), key.practiceCard))
            h->bestPractice = std::max(h->bestPractice, value);
    };
    c.markAllClear = [](int mainStone) {
        if (g_score == nullptr || mainStone < 0 || mainStone >= kStones) return;
        auto lock = ScoreLock();
        int32_t& counter = g_score->GetStatusChunk()->allClear[mainStone];
        // Only the first clear with a stone unlocks something: clearing with stone 3 sets flag 4
        // and the counter to 1, and a second clear stops here.
        if (counter != 0) return;
        g_score->Unlock(mainStone + 1);
        counter = 1;
    };
    c.countClear = [](const GameRecordKey& key, bool noContinue) {
        auto lock = ScoreLock();
        RecordChunk* r = Record(key);
        if (r == nullptr || !RankInRange(key.rank)) return;
        AddClamped(r->clears[key.rank], 1, kMaxClears);
        // A clear without continues counts in both tables, so this one is a subset of the count
        // above.
        if (noContinue) AddClamped(r->clearsNoContinue[key.rank], 1, kMaxClears);
    };
    c.markPracticeCleared = [](int rank, int practiceStage) {
        if (g_score == nullptr || !RankInRange(rank) || practiceStage < 0 ||
            practiceStage >= kPracticeStages)
            return;
        auto lock = ScoreLock();
        if (RecordChunk* r = g_score->GetCurrentRecord())
            r->practice[rank * kPracticeStages + practiceStage].cleared = 1;
    };
}
