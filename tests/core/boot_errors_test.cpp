// The whole program on the null platform over the demo data with one file
// missing or damaged: each gives its message in the run log and the exit
// status it should, and none of them crashes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/func.h"
#include "core/loading.h"
#include "core/log.h"
#include "core/main.h"
#include "core/mother.h"
#include "game/gamestate.h"
#include "menu/title.h"
#include "support/build_demo_data.h"
#include "support/null_platform_test.h"
#include "support/temp_dir.h"
#include "tools/demo/demo_data.h"

namespace {

// What is done to the damaged files.
enum class Damage {
    Cut,          // cut to `keep` bytes (0: dropped)
    BreakPicture  // one byte of the first embedded picture broken: it no longer decodes
};

struct BootCase {
    const char* name;
    const char* files;  // the damaged files (by name prefix); null: no archive at all
    size_t keep;        // bytes kept of it (0: dropped)
    const char* line;   // expected in the run log
    bool title;         // the title is still reached
    bool error;         // the run counts as failed: log box, nonzero status
    Damage damage = Damage::Cut;
    bool game = false;  // the title asks for a game at once instead of closing
    int runs = 1;       // a failure met by two threads at once runs again and again
};

// The chunk type of the first PNG's header, so the decoder refuses it.
void BreakFirstPicture(std::vector<uint8_t>& file) {
    static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto at =
        std::search(file.begin(), file.end(), std::begin(kSignature), std::end(kSignature));
    ASSERT_LT(at + 16, file.end());
    ASSERT_EQ(at[12], 'I');  // "IHDR"
    at[12] = 'X';
}

class BootErrorsTest : public NullPlatformTest, public ::testing::WithParamInterface<BootCase> {
  protected:
    void SetUp() override {
        NullPlatformTest::SetUp();
        FreshProcess();
    }
    // No quit request or error left from an earlier run, and the instance
    // lock free again.
    void FreshProcess() {
        g_lockTable.Disable();  // the program enables it itself
        g_mother.flags = 0x880;
        g_app = AppInf();
        g_log = LogInf();
        host = plat::NullHost();
    }
    void TearDown() override {
        LoadingInf::musicArchiveName = "uqbgm_tr.dat";
        NullPlatformTest::TearDown();
    }

    TempDir data;
    TempDir appdata;
    ScopedEnv env{"APPDATA", appdata.str()};
    std::string archivePath;
};

// ThreadSanitizer reports two threads' unordered accesses whether or not they
// happen to meet in time; the plain build needs many runs to meet a race.
#if defined(__SANITIZE_THREAD__)
#define QELO_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QELO_UNDER_TSAN 1
#endif
#endif
int Runs(const BootCase& c) {
#ifdef QELO_UNDER_TSAN
    return std::min(c.runs, 2);
#else
    return c.runs;
#endif
}

std::string PrintName(const ::testing::TestParamInfo<BootCase>& info) {
    return info.param.name;
}

}  // namespace

TEST_P(BootErrorsTest, GivesItsMessageAndStatus) {
    const BootCase& c = GetParam();
    std::vector<ArcSource> files = BuildDemoDataFiles();
    if (c.files != nullptr) {
        std::erase_if(files, [&](ArcSource& f) {
            if (!f.name.starts_with(c.files)) return false;
            if (c.damage == Damage::BreakPicture) {
                BreakFirstPicture(f.data);
                return false;
            }
            f.data.resize(c.keep);
            return c.keep == 0;
        });
    }
    std::string error;
    ASSERT_TRUE(WriteBuildDemoData(data.path(), files, &error)) << error;
    if (c.files == nullptr) std::filesystem::remove(data / kDemoDataArchive);
    archivePath = (data / kDemoDataArchive).string();
    g_mother.archiveName = archivePath.c_str();
    LoadingInf::musicArchiveName = (data / kDemoMusicArchive).string();

    // The program's own modules; the title stands for itself by a close, or
    // by the game it starts.
    SceneModules modules = ProgramSceneModules();
    static bool titleReached;
    static bool startGame;
    startGame = c.game;
    modules.createTitle = [](int) {
        titleReached = true;
        if (!startGame) {
            g_mother.SetQuitRequest(1);
            return;
        }
        // The next frame asks for stage 1, as the title's launch does.
        funcAddCalcEnabled(
            TitleInf::kCalcPriority,
            [](void*) {
                g_gameState.SetStage(1);
                g_mother.SetNextSceneRaw(kSceneGame);
                return static_cast<int>(kFuncRemove);
            },
            nullptr);
    };
    for (int run = 0; run < Runs(c); ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        if (run > 0) FreshProcess();
        g_loadingModules = ProgramLoadingModules();
        titleReached = false;
        const int status = appMain(modules);

        // Every check shows the run's log: a failure met once in a while
        // is read from it.
        const std::string log = g_log.Text();
        SCOPED_TRACE("run log:\n" + log);
        EXPECT_EQ(titleReached, c.title);
        EXPECT_EQ(status != 0, c.error) << "status " << status;
        EXPECT_NE(log.find(c.line), std::string::npos);
        if (c.error) {
            ASSERT_EQ(host.Boxes().size(), 1u);
            EXPECT_NE(host.Boxes()[0].text.find(c.line), std::string::npos) << host.Boxes()[0].text;
        } else {
            EXPECT_TRUE(host.Boxes().empty()) << host.Boxes()[0].text;
        }
        if (HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BootErrorsTest,
    ::testing::Values(
        BootCase{"ArchiveMissing", nullptr, 0, "error : データファイルが存在しません", false, true},
        BootCase{"VersionFileMissing", "qelo_0001a.ver", 0,
                 "error : データとゲームのバージョンが違います", true, true},
        BootCase{"TextFileMissing", "text.anm", 0, "error : text.anm が読み込めません", false,
                 true},
        BootCase{"TextFileCutShort", "text.anm", 64,
                 "アニメが読み込めません。データが失われてるか壊れています", false, true},
        // The glyph files of every render scale.
        BootCase{"GlyphFileMissing", "ascii", 0, "error : 文字の初期化に失敗しました", false, true},
        BootCase{"AchievementTextMissing", "trophy_tr.txt", 0,
                 "error : trophy_tr.txt が読み込めません", false, true},
        BootCase{"AchievementSpritesMissing", "trophy.anm", 0, "データが壊れています", false, true},
        // A missing wave silences its effects only; the program runs on and
        // shows the log at exit.
        BootCase{"WaveMissing", "se_ok00.wav", 0,
                 "error : Sound ファイルが読み込めない データを確認 se_ok00.wav", true, true},
        // The logo's picture fails on the main thread while the loading
        // thread waits for it; the game's enemy pictures while the game's
        // set-up waits on the sub thread.
        BootCase{"LogoPictureBroken", "sig.anm", 0, "Error ::postload: sig.anm", false, true,
                 Damage::BreakPicture, false, 40},
        BootCase{"EnemyPictureBroken", "enemy.anm", 0, "Error ::postload: enemy.anm", true, true,
                 Damage::BreakPicture, true, 4}),
    PrintName);
