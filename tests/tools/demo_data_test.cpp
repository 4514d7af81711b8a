/*
 * Runs each generated demo file through the reader for its extension: sprite files through the
 * group preloader, waves and the music index through their parsers. Files of other kinds are
 * checked only for a unique name and some content. The remaining tests look up the names needed at
 * start-up, then write the archives to a real folder and compare what lands there with the data in
 * memory.
 */
#include "tools/demo/demo_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "core/soundmgr.h"
#include "core/wavefmt.h"
#include "game/stage.h"
#include "menu/pause.h"
#include "menu/title.h"
#include "support/archive_builder.h"
#include "support/sprite_fixture.h"
#include "support/temp_dir.h"

namespace {

// GoogleTest doesn't let TEST and TEST_F share a suite name, so the one test that needs the sprite
// loader has its own suite beside DemoData.
class DemoDataTest : public SpriteTest {};

// The set merges equal names, so a result smaller than the list means a name occurs twice.
std::set<std::string> FileNames(const std::vector<ArcSource>& files) {
    std::set<std::string> names;
    for (const ArcSource& f : files) names.insert(f.name);
    return names;
}

}  // namespace

TEST_F(DemoDataTest, EveryFileReadsThroughTheGamesOwnReaders) {
    const std::vector<ArcSource> files = DemoDataFiles();
    EXPECT_EQ(FileNames(files).size(), files.size());  // no name twice
    int slot = 0;
    for (const ArcSource& f : files) {
        SCOPED_TRACE(f.name);
        // An empty archive entry counts as missing.
        EXPECT_GE(f.data.size(), 1u);
        const std::string ext = std::filesystem::path(f.name).extension().string();
        if (ext == ".anm") {
            // The preload call is given only the name, so the bytes have to be registered under it
            // first.
            AddFile(f.name, f.data);
            SprtGroupInf* group = preloadAnimAsync(slot, f.name.c_str());
            ASSERT_NE(group, nullptr);
            // The preload is asynchronous: the group can be expected to be ready only after these
            // ticks.
            TickUntilLoaded();
            EXPECT_TRUE(group->IsReady());
            EXPECT_GE(group->scriptCount, 1);
            // Only sprite files use up a slot, so each gets its own while the earlier groups stay
            // loaded.
            ++slot;
        } else if (ext == ".wav") {
            WaveDataInf wave;
            ASSERT_TRUE(waveParse(f.data.data(), f.data.size(), &wave));
            EXPECT_EQ(wave.format, (plat::PcmFormat{2, 44100, 16}));
        } else if (ext == ".fmt") {
            std::vector<MusicTrackInf> tracks;
            ASSERT_TRUE(musicIndexParse(f.data.data(), f.data.size(), &tracks));
            std::set<std::string> playable;
            for (const MusicTrackInf& t : tracks) {
                // A track that is listed but not playable is left out, and so is reported below as
                // missing.
                if (t.playable) playable.insert(t.record.name);
            }
            // Every track the title, the stages, their bosses and the
            // ranking ask for.
            std::set<std::string> wanted = {std::string(TitleInf::kTitleMusic) + ".wav",
                                            std::string(PauseInf::kGameOverMusic) + ".wav",
                                            kDemoTrackName};
            for (int n = 0; n < kStageCount; ++n) {
                // The stage rows hold names without an extension while the index records carry
                // one, so ".wav" is added before comparing. Stages sharing a track merge in the
                // set.
                wanted.insert(std::string(stageGetRow(n)->stageMusic) + ".wav");
                wanted.insert(std::string(stageGetRow(n)->bossMusic) + ".wav");
            }
            for (const std::string& name : wanted) EXPECT_TRUE(playable.count(name)) << name;
        }
    }
}

TEST(DemoData, HoldsEveryFileTheProgramLoadsUpToTheTitle) {
    const std::set<std::string> names = FileNames(DemoDataFiles());
    for (const char* name :
         {"qelo_0001a.ver", "sig.anm", "text.anm", "ascii.anm", "ascii_960.anm", "ascii1280.anm",
          "uqbgm_tr.fmt", "titletr.anm", "title_v_tr.anm", "stone.anm", "stonetext.txt"}) {
        // EXPECT rather than ASSERT, so one run lists every missing name.
        EXPECT_TRUE(names.count(name)) << name;
    }
    for (const char* wave : kSeWaveNames) EXPECT_TRUE(names.count(wave)) << wave;
}

TEST(DemoData, ArchivesAreWrittenSmallAndReplaceOldOnes) {
    TempDir dir;
    // Puts a file in the way first, so the write has to succeed over an existing archive.
    WriteBytes(dir / kDemoDataArchive, ToBytes("an old archive"));
    std::string error;
    ASSERT_TRUE(WriteDemoData(dir.path(), DemoDataFiles(), &error)) << error;
    // Small, so that start-up stays quick.
    EXPECT_LT(std::filesystem::file_size(dir / kDemoDataArchive), 2u << 20);
    const MusicArchive& music = DemoMusic();
    EXPECT_EQ(std::filesystem::file_size(dir / kDemoMusicArchive), music.data.size());
    // The last track ends the music archive; no temporary file is left.
    ASSERT_FALSE(music.records.empty());
    // Offset plus size must land exactly on the end: a last record at 100 with 50 bytes needs 150
    // bytes of data, with none left over.
    EXPECT_EQ(music.records.back().offset + music.records.back().size, music.data.size());
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

TEST(DemoData, UnwritableFolderIsReported) {
    std::string error;
    EXPECT_FALSE(WriteDemoData("/nonexistent/folder", DemoDataFiles(), &error));
    // The message has to name the folder; the rest of its wording is free.
    EXPECT_NE(error.find("/nonexistent/folder"), std::string::npos) << error;
}
