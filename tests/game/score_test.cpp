// The score file: defaults, the main file merged over its backup chunk by
// chunk, the checks that make a file count as missing or a chunk as damaged,
// ranking insertion, the stage-practice entries, the game's calls, and saves
// that survive the process being killed at any moment.
#include "game/score.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

#include "core/main.h"
#include "core/pad.h"
#include "enemy/card.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "game/gamestate.h"
#include "game/replay.h"
#include "support/archive_builder.h"
#include "support/null_platform_test.h"
#include "support/temp_dir.h"
#include "support/unreadable.h"
#include "tools/format/record_builder.h"

namespace {

using scorefmt::ChunkHeader;
using scorefmt::Chunks;
using scorefmt::kBackupFile;
using scorefmt::kMainFile;
using scorefmt::kMaxFileSize;
using scorefmt::kMaxPackedSize;
using scorefmt::kMaxRawSize;
using scorefmt::kRecordSize;
using scorefmt::kRows;
using scorefmt::RankingRow;
using scorefmt::RecordChunk;

// Replaces a file already there. The stream is a temporary, so it is closed at the semicolon and
// the bytes are on hand for the next call that opens the path.
void WriteAll(const std::filesystem::path& p, const std::vector<uint8_t>& data) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
}

// Every record's play count set to `mark`, so a loaded image shows which save it came from.
std::unique_ptr<Chunks> Marked(int mark) {
    // The image lives on the heap because it holds every record of two characters with nine stones
    // each. Everything but the marks keeps its default, and no chunk sum is set here: callers hand
    // the image to BuildFile or use it as the target of a Parse.
    auto c = std::make_unique<Chunks>();
    score::SetDefaults(*c);
    for (auto& chara : c->records) {
        for (RecordChunk& r : chara) r.playCount = mark;
    }
    c->shared.playCount = mark;
    c->status.playTime = mark;
    return c;
}

// Gives each test its own data folder and a fresh game state. The tests put files into the folder,
// let Load read them into the single score object, and then look at that object or at the files a
// save leaves behind.
class ScoreTest : public NullPlatformTest {
  protected:
    void SetUp() override {
        NullPlatformTest::SetUp();
        savedFolder = g_app.dataFolder;
        g_app.dataFolder = dir.str();
        std::filesystem::create_directories(dir / "replay");
        savedState = g_gameState.stats;
        // A fresh game's, whatever ran before in this process: the replay a
        // test records goes into its stage.
        g_gameState.stats = GameStatsInf{};
    }
    void TearDown() override {
        // Deleting the score object writes a last save, so it has to come before dataFolder is put
        // back. In the other order that save would land in the folder the process used before the
        // test.
        ScoreInf::Delete();
        g_gameState.stats = savedState;
        g_app.dataFolder = savedFolder;
        NullPlatformTest::TearDown();
    }
    // Create only starts the load, and Wait joins it, so the tables are complete when this
    // returns. A test that calls it again must delete the previous object first to have the files
    // read anew.
    ScoreInf* Load() {
        ScoreInf* s = ScoreInf::Create();
        if (s != nullptr) s->Wait();
        return s;
    }

    TempDir dir;
    std::string savedFolder;
    GameStatsInf savedState;
};

TEST_F(ScoreTest, WithoutFilesEveryTableHoldsTheDefaultsAndTheFirstSaveWritesBoth) {
    ScoreInf* s = Load();
    ASSERT_NE(s, nullptr);
    for (int chara = 0; chara < 3; ++chara) {
        // Only characters 0 and 1 have records of their own, so the third round checks the total
        // record, which starts from the same defaults.
        const RecordChunk* r = chara < 2 ? s->GetCharaShotData(chara, 4) : s->GetTotalRecord();
        for (int row = 0; row < kRows; ++row) {
            // Falls by 10000 a row: row 0 holds 100000 and row 9 holds 10000.
            EXPECT_EQ(r->ranking[3][row].score, 100000u - 10000u * static_cast<unsigned>(row));
            EXPECT_STREQ(r->ranking[3][row].name, "--------");
        }
        EXPECT_EQ(r->history[39].card, 39);
        EXPECT_EQ(r->history[39].difficulty, 3);
        EXPECT_EQ(r->history[40].card, 0);
    }
    EXPECT_EQ(s->GetCharaCounter(0, 0), 0);
    EXPECT_EQ(s->GetCharaCounter(0, 1), 1);
    EXPECT_EQ(s->GetCharaCounter(3, 1), 8);
    EXPECT_EQ(s->GetStatusChunk()->allClear[8], 9);
    // An index one past either range gives null instead of a neighbouring record: characters end
    // at 1 and main stones at 8.
    EXPECT_EQ(s->GetCharaShotData(2, 0), nullptr);
    EXPECT_EQ(s->GetCharaShotData(0, 9), nullptr);

    ASSERT_EQ(s->SaveNow(), 0);
    // The target starts at -1, a count no default has. A record still at -1 after the parse was
    // not in the file, while the expected 0 must have come from it.
    auto backup = Marked(-1);
    ASSERT_TRUE(score::Parse(ReadBytes(dir / kBackupFile).data(),
                             static_cast<int>(ReadBytes(dir / kBackupFile).size()), *backup));
    EXPECT_EQ(backup->records[1][8].playCount, 0);
    EXPECT_EQ(backup->records[1][8].ranking[0][0].score, 100000u);
    EXPECT_EQ(std::memcmp(backup->status.random384, s->GetStatusChunk()->random384, 32), 0);
}

TEST_F(ScoreTest, ValidMainChunksWinAndADamagedOneComesFromTheBackup) {
    enum Damage { kNone, kSum, kVersion };
    // Each round pairs a backup of 111 plays with a main file of 222, so the play count of a
    // record tells which file supplied it.
    for (const Damage damage : {kNone, kSum, kVersion}) {
        SCOPED_TRACE(damage);
        WriteAll(dir / kBackupFile, score::BuildFile(*Marked(111)));
        std::vector<uint8_t> body = scoreUnpackBody(score::BuildFile(*Marked(222)));
        // Character 1, main stone 3: the 13th chunk.
        uint8_t* chunk = body.data() + (9 + 3) * kRecordSize;
        // Turns 222 into 223 without renewing the sum. A loader that skipped the sum check would
        // show 223 instead of the backup's 111.
        if (damage == kSum) chunk[offsetof(RecordChunk, playCount)] ^= 1;
        if (damage == kVersion) chunk[offsetof(ChunkHeader, version)] = 1;
        WriteAll(dir / kMainFile, scorePackFile(body));
        ScoreInf* s = Load();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetCharaShotData(0, 0)->playCount, 222);
        // This record's chunk comes directly after the patched one. Its 222 shows that a damaged
        // chunk is passed over and the rest of the main file is still read.
        EXPECT_EQ(s->GetCharaShotData(1, 4)->playCount, 222);
        EXPECT_EQ(s->GetTotalRecord()->playCount, 222);
        EXPECT_EQ(s->GetCharaShotData(1, 3)->playCount, damage == kNone ? 222 : 111);
        // Without this the next round would not load from its own files. The save it triggers does
        // no harm, as both files are written again at the top of the loop.
        ScoreInf::Delete();
    }
}

TEST_F(ScoreTest, BadFilesCountAsMissingOrKeepTheChunksBeforeTheDamage) {
    // Two chunks: (0, 0) marked 5, then the one the case patches, (1, 1) marked 7.
    auto makeBody = [] {
        auto c = std::make_unique<Chunks>();
        score::SetDefaults(*c);
        std::vector<uint8_t> body;
        for (int n : {0, 1}) {
            // A copy of a default record, with its position and count changed. The sum is taken
            // last because it has to cover those changes.
            RecordChunk r = c->records[n][n];
            r.chara = n;
            r.mainStone = n;
            r.playCount = n == 0 ? 5 : 7;
            r.header.sum = score::ChunkSum(&r, kRecordSize);
            const auto* b = reinterpret_cast<const uint8_t*>(&r);
            body.insert(body.end(), b, b + sizeof r);
        }
        return body;
    };
    // Makes a patched chunk consistent again, so that the index cases are refused for their index
    // and not for a wrong sum. The header goes through memcpy because a byte pointer into the body
    // need not be aligned for it.
    auto resum = [](uint8_t* chunk) {
        ChunkHeader h;
        std::memcpy(&h, chunk, sizeof h);
        h.sum = score::ChunkSum(chunk, kRecordSize);
        std::memcpy(chunk, &h, sizeof h);
    };
    auto put32 = [](uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); };
    using Patch = std::function<void(std::vector<uint8_t>&)>;
    // The true unpacked size of the two-chunk body. The raw size case writes one more than this,
    // which stays within the image limit but no longer agrees with the stream.
    const uint32_t rawSize = 2 * kRecordSize;
    const struct Case {
        const char* name;
        // What Parse returns, which speaks for the header and not for the chunks. The row whose
        // raw size differs from the stream's is accepted and yet leaves both counts at 0.
        bool accepted;
        int first, second;  // play counts of (0, 0) and (1, 1) after parsing
        // A body patch is applied before packing, so the file around it stays consistent and only
        // the chunk is wrong. A file patch is applied to the packed result and hits the 44-byte
        // header or the file's length.
        Patch body, file;
    } cases[] = {
        {"good", true, 5, 7, nullptr, nullptr},
        {"43 bytes", false, 0, 0, nullptr, [](auto& f) { f.resize(43); }},
        {"header only", false, 0, 0, nullptr, [](auto& f) { f.resize(44); }},
        {"magic", false, 0, 0, nullptr, [](auto& f) { f[3] = '3'; }},
        {"version", false, 0, 0, nullptr, [&](auto& f) { put32(f.data() + 8, 2051); }},
        {"record size", false, 0, 0, nullptr, [&](auto& f) { put32(f.data() + 16, 14657); }},
        {"packed size not the file's", false, 0, 0, nullptr, [](auto& f) { f.push_back(0); }},
        {"raw size past the image", false, 0, 0, nullptr,
         [&](auto& f) { put32(f.data() + 40, kMaxRawSize + 1); }},
        {"raw size not the stream's", true, 0, 0, nullptr,
         [&](auto& f) { put32(f.data() + 40, rawSize + 1); }},
        {"chunk size 0", true, 5, 0, [&](auto& b) { put32(b.data() + kRecordSize + 8, 0); },
         nullptr},
        {"chunk size past the body", true, 5, 0,
         [&](auto& b) { put32(b.data() + kRecordSize + 8, kRecordSize + 1); }, nullptr},
        {"11 bytes left", true, 5, 0, [](auto& b) { b.resize(kRecordSize + 11); }, nullptr},
        {"unknown tag", true, 5, 0, [](auto& b) { b[kRecordSize] = 'X'; }, nullptr},
        {"character 3", true, 5, 0,
         [&](auto& b) {
             // The character index sits 12 bytes into the chunk. 3 is beyond the two characters,
             // and the chunk has to be dropped before the value is used to index the records.
             put32(b.data() + kRecordSize + 12, 3);
             resum(b.data() + kRecordSize);
         },
         nullptr},
        {"main stone 9", true, 5, 0,
         [&](auto& b) {
             // The main stone follows at offset 16. 9 is one past the last stone, so it tests the
             // exact edge of the range.
             put32(b.data() + kRecordSize + 16, 9);
             resum(b.data() + kRecordSize);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> body = makeBody();
        // A null patch makes an empty std::function, which tests as false, so the row leaves that
        // stage alone.
        if (c.body) c.body(body);
        std::vector<uint8_t> file = scorePackFile(body);
        if (c.file) c.file(file);
        auto into = std::make_unique<Chunks>();
        // Defaults have a play count of 0, so an expected 0 means that the chunk was not taken
        // over. Rows with 5 and 0 show that the good chunk ahead of the damage is kept.
        score::SetDefaults(*into);
        EXPECT_EQ(score::Parse(file.data(), static_cast<int>(file.size()), *into), c.accepted);
        EXPECT_EQ(into->records[0][0].playCount, c.first);
        EXPECT_EQ(into->records[1][1].playCount, c.second);
    }
}

// The default table runs from 100000 down to 10000, so 95000 goes to row 1, the old rows 1 to 8
// move to 2 to 9, and the old 10000 drops out. A score of 10000 ties with the last row and takes
// its place, while 9999 returns -1 and changes nothing.
TEST_F(ScoreTest, RankingInsertionPutsAnEqualScoreAboveAndRefusesOneBelowAllTen) {
    const struct {
        uint64_t score;
        int row;
    } cases[] = {
        {200000, 0}, {100000, 0}, {95000, 1}, {10000, 9}, {9999, -1}, {0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        auto chunks = Marked(0);
        // A reference to the whole array and not a pointer to its first row, so that the insertion
        // works on the image's own table and its length stays part of the type.
        RankingRow(&table)[kRows] = chunks->records[0][0].ranking[2];
        const int row = score::InsertRanking(table, c.score, 3, 2, 12345, 1.5f);
        EXPECT_EQ(row, c.row);
        for (int r = 0; r < kRows; ++r) {
            const uint64_t old = 100000u - 10000u * static_cast<unsigned>(r);
            if (c.row < 0 || r < c.row) {
                EXPECT_EQ(table[r].score, old) << r;
            } else if (r == c.row) {
                EXPECT_EQ(table[r].score, c.score);
                EXPECT_EQ(table[r].continues, 3);
                EXPECT_EQ(table[r].stage, 2);
                EXPECT_EQ(table[r].date, 12345);
                // A new row gets eight blanks, not the dashes of a default row.
                EXPECT_STREQ(table[r].name, "        ");
            } else {
                // For 95000, row 2 has a default of 80000 and must now hold 90000, which was in
                // row 1.
                EXPECT_EQ(table[r].score, old + 10000u) << r;  // moved down one row
            }
        }
    }
}

TEST_F(ScoreTest, PracticeEntriesKeepTheBestScoreAndStageZeroHasNone) {
    ScoreInf* s = Load();
    ASSERT_NE(s, nullptr);
    // The table supplies the calls the game makes into the score module. markPracticeCleared takes
    // no record, so the check below also shows that it finds the current character's one.
    GameModuleTable table = ProgramGameModules();
    RecordChunk* r = s->GetCharaShotData(0, 0);
    // UpdateHighScore takes its record as an argument but reads rank, stage and score from the
    // game state, so these have to be set before each call.
    g_gameState.stats.status[0].SetChara(0);
    g_gameState.stats.rank = 1;
    const struct {
        int stage;
        uint64_t score;
        uint64_t best;  // of the stage's entry afterwards
    } steps[] = {{2, 500, 500}, {2, 400, 500}, {2, 900, 900}, {3, 50, 50}};
    for (const auto& step : steps) {
        g_gameState.stats.stage = step.stage;
        g_gameState.stats.status[0].SetScore(step.score);
        s->UpdateHighScore(r);
        // At rank 1 the entries start at index 5 and stages count from 1, so stage 2 is
        // practice[6] and stage 3 is practice[7]. The second step, 400 after 500, has to leave the
        // 500.
        EXPECT_EQ(r->practice[5 + step.stage - 1].score, step.best) << step.stage;
    }
    // Taken after the valid updates, so whatever differs from it later was changed by the calls
    // below.
    const auto before = std::make_unique<RecordChunk>(*r);
    // Stage 0 would work out to index 5 + 0 - 1 = 4, which is the entry ahead of this rank's
    // first. The comparison of the whole record shows that nothing was written there.
    g_gameState.stats.stage = 0;
    g_gameState.stats.status[0].SetScore(99999);
    s->UpdateHighScore(r);
    table.calls.markPracticeCleared(1, 1);
    // This call and the next have arguments out of range and must leave the record untouched.
    table.calls.markPracticeCleared(7, 0);
    table.calls.markPracticeCleared(0, -1);
    EXPECT_EQ(r->practice[6].cleared, 1);
    // Takes back the one change that was wanted, so that the byte comparison can demand that all
    // the rest is as before.
    r->practice[6].cleared = 0;
    EXPECT_EQ(std::memcmp(before.get(), r, sizeof *r), 0);
}

// The calls are given a key instead of a record. The test looks at record (1, 2) directly to see
// that reads and counts land there, in the row of rank 3.
TEST_F(ScoreTest, TheGameCallsReadAndCountInTheRecordOfTheKey) {
    ScoreInf* s = Load();
    ASSERT_NE(s, nullptr);
    GameModuleTable table = ProgramGameModules();
    GameCalls& c = table.calls;
    GameRecordKey key;
    key.chara = 1;
    key.mainStone = 2;
    key.rank = 3;
    key.practiceCard = 7;
    RecordChunk* r = s->GetCharaShotData(1, 2);
    // Gives the top row a recognisable continue count, which findHiScore has to return as the
    // digit beside the score.
    r->ranking[3][0].continues = 4;
    EXPECT_EQ(c.findHiScore(key, false).score, 100000u);
    EXPECT_EQ(c.findHiScore(key, false).digit, 4);
    c.storeCardBest(key, 770);
    // A lower score after 770 must not replace it, as the read that follows checks.
    c.storeCardBest(key, 10);
    EXPECT_EQ(c.findHiScore(key, true).score, 770u);
    key.practiceCard = 50;  // outside the history: nothing read or written
    c.storeCardBest(key, 990);
    EXPECT_EQ(c.findHiScore(key, true).score, 0u);
    c.countPlay(key);
    // Both calls add to clears, but only the one with true adds to clearsNoContinue, hence 2 and 1
    // below.
    c.countClear(key, true);
    c.countClear(key, false);
    EXPECT_EQ(r->playCount, 1);
    EXPECT_EQ(r->clears[3], 2);
    EXPECT_EQ(r->clearsNoContinue[3], 1);
    c.markAllClear(2);
    // Repeating the call must neither raise the mark nor queue the unlock again. Marking 2 unlocks
    // 3, which comes off the stack once, and then -1 says that the stack is empty.
    c.markAllClear(2);
    EXPECT_EQ(s->GetStatusChunk()->allClear[2], 1);
    EXPECT_EQ(s->GetStatusChunk()->unlocked[3], 1);
    EXPECT_EQ(s->PopUnlock(), 3);
    EXPECT_EQ(s->PopUnlock(), -1);
    // The stack keeps the first 16 and hands them back newest first.
    for (int n = 0; n < 20; ++n) s->Unlock(n);
    for (int n = 15; n >= 0; --n) EXPECT_EQ(s->PopUnlock(), n);
    EXPECT_EQ(s->PopUnlock(), -1);
    int stones[4];
    s->GetStatusChunk()->equipment[1][2] = 77;  // a file may hold anything
    // The stored 77 is not passed on: the third stone comes back as 8, and the call still
    // succeeds.
    ASSERT_TRUE(c.loadEquipment(1, stones));
    EXPECT_EQ(stones[0], 1);
    EXPECT_EQ(stones[2], 8);
}

// The cards count their attempts and captures in the current character's
// record and the shared one, by mode, up to the cap; the history is the
// score image's only while the score object exists.
TEST_F(ScoreTest, CardHistoryCountsInBothRecordsByModeWhileTheScoreExists) {
    ScoreInf* s = Load();
    ASSERT_NE(s, nullptr);
    // The history is given no key. It finds the record through the game state, so character 1 with
    // main stone 2 makes it count in (1, 2).
    g_gameState.SetPlayerChara(1);
    g_gameState.stats.status[0].SetStoneLevel(0, 2);  // the main stone in force
    ::CardHistory& history = cardHistory();
    history.CountAttempt(5, 0, "Sign \"Rings\"");
    history.CountAttempt(5, 0, "Sign \"Rings\"");
    history.CountCapture(5, 0);
    // Practice attempts have their own counter, and a null name leaves the stored one alone: the
    // name check below still finds the text of the first two calls.
    history.CountAttempt(5, 1, nullptr);
    // The indices just outside either end of the table, which have to be ignored.
    for (int bad : {-1, ::CardHistory::kCards}) history.CountAttempt(bad, 0, "x");
    // Attempts are counted at index 2 + mode, so a mode of 2 would reach index 4, past the four
    // counters.
    history.CountAttempt(6, 2, "x");  // no third mode
    for (RecordChunk* r : {s->GetCharaShotData(1, 2), s->GetTotalRecord()}) {
        const scorefmt::CardHistory& h = r->history[5];
        EXPECT_STREQ(h.name, "Sign \"Rings\"");
        EXPECT_EQ(h.counters[0], 1u);  // captures, normal play
        EXPECT_EQ(h.counters[1], 0u);  // captures, practice
        EXPECT_EQ(h.counters[2], 2u);  // attempts, normal play
        EXPECT_EQ(h.counters[3], 1u);  // attempts, practice
        EXPECT_EQ(r->history[6].counters[2], 0u);
    }
    EXPECT_EQ(s->GetCharaShotData(0, 0)->history[5].counters[2], 0u);
    const CardTally tally = history.Tally(5, 0);
    EXPECT_EQ(tally.captures, 1);
    EXPECT_EQ(tally.attempts, 2);
    // Only the character's record is raised to the cap, and Tally then reports the cap, so Tally
    // reads that record and not the shared one. The capture that follows must not go beyond it.
    s->GetCharaShotData(1, 2)->history[5].counters[0] = ::CardHistory::kMaxCount;
    history.CountCapture(5, 0);
    EXPECT_EQ(history.Tally(5, 0).captures, ::CardHistory::kMaxCount);

    ScoreInf::Delete();
    // The reference taken before the deletion is still used here. The attempt must not be kept
    // anywhere, and the tally reads 0.
    history.CountAttempt(5, 0, "x");  // the empty history again
    EXPECT_EQ(cardHistory().Tally(5, 0).attempts, 0);
}

TEST_F(ScoreTest, DeleteWaitsForTheLoadAndSavesLastAndAFailedWriteKeepsTheImage) {
    ScoreInf::Create();  // no wait: the deletion joins the load first
    ScoreInf::Delete();
    EXPECT_TRUE(std::filesystem::exists(dir / kMainFile));
    EXPECT_TRUE(std::filesystem::exists(dir / kBackupFile));

    ScoreInf* s = Load();
    ASSERT_NE(s, nullptr);
    s->GetCharaShotData(0, 1)->playCount = 42;
    // A folder that does not exist makes the write fail. The image in memory has to survive that,
    // because the same object is saved again once the folder is back.
    g_app.dataFolder = (dir / "gone").string();
    EXPECT_EQ(s->SaveNow(), -1);
    EXPECT_TRUE(g_log.HasError());
    g_app.dataFolder = dir.str();
    ASSERT_EQ(s->SaveNow(), 0);
    // Deleting saves once more and clears the object, so the 42 checked next was read from disk.
    ScoreInf::Delete();
    EXPECT_EQ(Load()->GetCharaShotData(0, 1)->playCount, 42);
}

// A file that is there but cannot be read is held: the program plays on with
// what it could read, says so, and never writes over it; once readable again
// its record is all there.
TEST_F(ScoreTest, AFileThatIsThereButCannotBeReadIsNeverWrittenOver) {
    // In the rows with the main file held, the play is counted in memory but the backup keeps the
    // count as loaded: 4000, or 0 where there was no backup and one is now written. With the
    // backup held, the main file takes the new play and goes from 5000 to 5001.
    const struct Case {
        const char* name;
        const char* held;  // the file made unreadable
        Unreadable::Kind kind;
        bool withBackup;  // the main file always has 5000 plays, the backup 4000
        int loaded;       // plays read at the start
        int otherSaved;   // plays in the other file after the last save
        int reloaded;     // plays read once the held file is readable again
    } cases[] = {
        {"main file is a folder", kMainFile, Unreadable::kFolder, true, 4000, 4000, 4000},
        {"main file not readable", kMainFile, Unreadable::kNoPermission, true, 4000, 4000, 5000},
        {"main file not readable, no backup", kMainFile, Unreadable::kNoPermission, false, 0, 0,
         5000},
        {"backup not readable", kBackupFile, Unreadable::kNoPermission, true, 5000, 5001, 5001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all copes with a file, a folder or nothing at all, whichever the previous case
        // left behind.
        std::filesystem::remove_all(dir / kMainFile);
        std::filesystem::remove_all(dir / kBackupFile);
        if (c.kind != Unreadable::kFolder)
            WriteAll(dir / kMainFile, score::BuildFile(*Marked(5000)));
        if (c.withBackup) WriteAll(dir / kBackupFile, score::BuildFile(*Marked(4000)));
        const std::filesystem::path heldPath = dir / c.held;
        const std::filesystem::path otherPath =
            dir / (std::string(c.held) == kMainFile ? kBackupFile : kMainFile);
        // Read before the file is made unreadable, for the byte comparison at the end. A folder
        // has no bytes to keep.
        const std::vector<uint8_t> heldBytes =
            c.kind == Unreadable::kFolder ? std::vector<uint8_t>{} : ReadBytes(heldPath);
        // Starts each case with an empty log, so a message from the case before cannot satisfy the
        // search below.
        g_log = LogInf();
        {
            // The file stays unreadable until the end of this block. The deletion of the score
            // object is inside it, so the exit save also meets the held file.
            Unreadable unreadable(heldPath, c.kind);
            // Permission bits do not stop a superuser from reading. Unless the hold took effect,
            // the rest of the case would prove nothing.
            ASSERT_TRUE(unreadable.Real());
            ScoreInf* s = Load();
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->GetCharaShotData(0, 0)->playCount, c.loaded);
            // A game played: counted, saved at its start and end, and at exit.
            GameModuleTable table = ProgramGameModules();
            GameRecordKey key;
            table.calls.countPlay(key);
            table.calls.saveScore();
            table.calls.saveScore();
            ScoreInf::Delete();
        }
        const std::string log = g_log.Text();
        EXPECT_NE(log.find(std::string("error : スコアファイル ") + c.held +
                           " が読み込めないので、上書きせずに残します"),
                  std::string::npos)
            << log;
        // Leaving the file alone is a decision and not a failed write, so the message about a
        // failed write must not appear as well.
        EXPECT_EQ(log.find("スコアファイルが書き込めない"), std::string::npos) << log;
        EXPECT_TRUE(g_log.HasError());
        if (c.kind == Unreadable::kFolder) {
            EXPECT_TRUE(std::filesystem::is_directory(heldPath));
            EXPECT_TRUE(std::filesystem::is_empty(heldPath));
            // The folder has to go before the reload below, which would otherwise find the main
            // file held again.
            std::filesystem::remove(heldPath);
        } else {
            EXPECT_TRUE(ReadBytes(heldPath) == heldBytes) << c.held << " was written over";
        }
        const std::vector<uint8_t> other = ReadBytes(otherPath);
        // Starting at -1 again shows that the count really came from the other file, even where 0
        // is expected.
        auto saved = Marked(-1);
        ASSERT_TRUE(score::Parse(other.data(), static_cast<int>(other.size()), *saved));
        EXPECT_EQ(saved->records[0][0].playCount, c.otherSaved);
        EXPECT_EQ(Load()->GetCharaShotData(0, 0)->playCount, c.reloaded);
        ScoreInf::Delete();
    }
}

// A file larger than any save is no file of ours: refused before it is
// read, as a wrong header is. The backup's chunks stand in, nothing reaches
// the run log, and the file stays as it is until a save rebuilds it. The
// largest file a save writes still loads.
TEST_F(ScoreTest, AFileLargerThanAnySaveIsRefusedUnreadAndTheBackupStandsIn) {
    // Chunks of bytes no codec packs: a save at its largest.
    auto noisy = Marked(5000);
    // A fixed seed gives the same bytes in every run, so the size limits below are repeatable. The
    // top byte of each step is used because the low bits of such a generator repeat after short
    // periods.
    uint32_t seed = 12345;
    auto scramble = [&seed](void* chunk, size_t size) {
        auto* b = static_cast<uint8_t*>(chunk);
        // Starts behind the header, so tag, version and size stay valid and only the contents
        // become noise.
        for (size_t i = sizeof(ChunkHeader); i < size; ++i)
            b[i] = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    };
    for (auto& chara : noisy->records) {
        for (RecordChunk& r : chara) scramble(&r, sizeof r);
    }
    scramble(&noisy->shared, sizeof noisy->shared);
    scramble(&noisy->status, sizeof noisy->status);
    const std::vector<uint8_t> largest = score::BuildFile(*noisy);
    ASSERT_LE(largest.size(), kMaxFileSize);
    // Within the few matches the chunks' repeated headers give.
    ASSERT_GT(largest.size(), kMaxFileSize - 512) << "not a save at its largest";
    // A good file with zeros after its stream's end: one byte too many.
    const std::vector<uint8_t> padded =
        scorePackFile(scoreUnpackBody(score::BuildFile(*Marked(5000))), kMaxPackedSize + 1);
    ASSERT_EQ(padded.size(), kMaxFileSize + 1u);
    auto check = std::make_unique<Chunks>();
    score::SetDefaults(*check);
    // Parse itself accepts the padded bytes. The refusal further down can therefore come only from
    // the size check made before the file is read.
    ASSERT_TRUE(score::Parse(padded.data(), static_cast<int>(padded.size()), *check))
        << "it would read";
    ASSERT_EQ(check->records[0][0].playCount, 5000);

    const struct Case {
        const char* name;
        const std::vector<uint8_t>* file;
        uintmax_t size;  // sparse beyond the file's bytes
        bool loads;
    } cases[] = {
        {"the largest a save writes", &largest, 0, true},
        {"one byte larger", &padded, 0, false},
        {"2 GB", &padded, 2'000'000'000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(dir / kBackupFile, score::BuildFile(*Marked(4000)));
        WriteAll(dir / kMainFile, *c.file);
        // Extending a file this way adds zeros, which many file systems store as a hole, so the 2
        // GB case needs hardly any disk space. A size of 0 leaves the file as written.
        if (c.size > 0) std::filesystem::resize_file(dir / kMainFile, c.size);
        const uintmax_t size = std::filesystem::file_size(dir / kMainFile);
        g_log = LogInf();
        ScoreInf* s = Load();
        ASSERT_NE(s, nullptr);
        if (c.loads) {
            // The play counts of the noisy image are noise as well, so a whole history is
            // compared, taken from the last character record.
            EXPECT_EQ(std::memcmp(s->GetCharaShotData(1, 8)->history, noisy->records[1][8].history,
                                  sizeof noisy->records[1][8].history),
                      0);
        } else {
            EXPECT_EQ(s->GetCharaShotData(0, 0)->playCount, 4000);
        }
        EXPECT_FALSE(g_log.HasError()) << g_log.Text();
        // Loading alone must not touch the file, even a refused one. Only the save made by the
        // deletion below replaces it.
        EXPECT_EQ(std::filesystem::file_size(dir / kMainFile), size) << "kept as it was";
        // Kept for the comparison after the rebuild, because the object is gone by then. It is
        // 4000 for a refused file and a noise value for the largest.
        const int plays = s->GetCharaShotData(0, 0)->playCount;
        ScoreInf::Delete();
        EXPECT_LE(std::filesystem::file_size(dir / kMainFile), kMaxFileSize) << "rebuilt";
        EXPECT_EQ(Load()->GetCharaShotData(0, 0)->playCount, plays);
        ScoreInf::Delete();
    }
}

// A child saves the score file and a replay over and over and is killed after
// its n-th save of both; each time, both load to a state that was saved.
TEST_F(ScoreTest, SavesKilledAtAnyMomentLoadAStateThatWasSaved) {
    InputStateInf* rec = g_inputState[InputInf::kRecordPlayer1];
    for (int killAfter = 1; killAfter <= 10; ++killAfter) {
        SCOPED_TRACE(killAfter);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // No score object exists at this point. That matters because a forked child has only the
        // thread that called fork, so the child creates its own object and runs its own load.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            ScoreInf* s = ScoreInf::Create();
            s->Wait();
            GameInf game;
            g_gameTask = &game;
            for (int save = 1;; ++save) {
                {
                    // The three counts change together under the score lock, so a save cannot
                    // catch some of them old and some new.
                    auto lock = LockSlotGuard(kLockScore);
                    for (auto* r : {s->GetCharaShotData(0, 0), s->GetCharaShotData(1, 8),
                                    s->GetTotalRecord()})
                        r->playCount = save;
                }
                ReplayInf* replay = ReplayInf::Create(ReplayInf::kModeRecord);
                replay->Enable();
                // Save number n records n frames, so the length of a replay tells which save it
                // came from, as the play count does for the score file.
                for (int f = 0; f < save; ++f) {
                    rec->Push(static_cast<uint32_t>(f));
                    replay->Calc();
                }
                // The single bar makes both saves run even if the first fails. The replay is
                // written first, so a kill between the two leaves it one save ahead of the score
                // file.
                const int failed = replay->Save("kill.rpy", false) | s->SaveNow();
                ReplayInf::Delete();
                const char byte = failed != 0 ? 'x' : 's';
                // _exit ends the child without running the test framework's or the parent's
                // cleanup, which it inherited through the fork.
                if (write(fds[1], &byte, 1) != 1) _exit(1);
            }
        }
        // As long as the parent held a write end itself, read would never report the end of the
        // pipe, and a child that died early would hang the test.
        close(fds[1]);
        int saved = 0;
        char byte = 0;
        while (saved < killAfter && read(fds[0], &byte, 1) == 1 && byte == 's') ++saved;
        // SIGKILL cannot be caught, so the child gets no chance to finish or tidy up a write. The
        // wait that follows makes sure it is gone before its files are read.
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(fds[0]);
        ASSERT_EQ(saved, killAfter);

        ScoreInf* s = Load();
        ASSERT_NE(s, nullptr);
        const int mark = s->GetCharaShotData(0, 0)->playCount;
        // The n-th byte says that save n is complete. The child keeps running until the signal
        // arrives, so the next save may have landed too.
        EXPECT_TRUE(mark == killAfter || mark == killAfter + 1) << mark;
        // All three records must carry the same mark. A difference would mean a file mixed from
        // two saves.
        EXPECT_EQ(s->GetCharaShotData(1, 8)->playCount, mark);
        EXPECT_EQ(s->GetTotalRecord()->playCount, mark);
        ScoreInf::Delete();
        ReplayInf* replay = ReplayInf::CreateLoadOnly("kill.rpy");
        ASSERT_NE(replay, nullptr);
        const int frames = replay->GetFrameCount(0);
        EXPECT_TRUE(frames == killAfter || frames == killAfter + 1) << frames;
        taskDelete(replay);
        // A kill in the middle of a write can leave a temporary file, which is cleared so that the
        // next round does not start with it.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().string().find(".tmp") != std::string::npos)
                std::filesystem::remove(entry.path());
    }
}

}  // namespace
