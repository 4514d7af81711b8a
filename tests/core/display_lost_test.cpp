// The program's way out when its display is gone, run by the program at its
// title on the demo data: what an ordinary exit writes is written from the
// state in memory, and the log says why the run failed. (The process's end
// after it is the platform's.)
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/main.h"
#include "core/mother.h"
#include "game/record_format.h"
#include "game/score.h"
#include "support/program_run_fixture.h"

namespace {

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class DisplayLostTest : public ProgramRunTest {};

// Settings changed in the options and a track heard since the start are on
// the disk afterwards, the backup beside the score file; settings that could
// not be read at the start are still never written over.
TEST_F(DisplayLostTest, WritesTheScoreFileAndTheSettingsAsTheyStand) {
    ASSERT_TRUE(RunToTitle());
    ASSERT_NE(g_score, nullptr);
    const struct {
        const char* what;
        bool held;
    } cases[] = {{"settings read at the start", false}, {"settings held", true}};
    int track = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path config = data / MotherInf::kConfigFile;
        const char* const files[] = {scorefmt::kMainFile, scorefmt::kBackupFile};
        for (const char* file : files) std::filesystem::remove(data / file);
        const std::string kept = "the player's own settings";
        std::ofstream(config, std::ios::binary) << kept;
        g_mother.configHeld = c.held;
        g_mother.config.musicVolume = static_cast<int8_t>(40 + track);
        g_score->MarkHeard(++track);
        const size_t boxes = host.Boxes().size();

        appDisplayLost("X connection to :93 lost");

        const std::string written = FileBytes(config);
        if (c.held) {
            EXPECT_EQ(written, kept) << "held settings written over";
        } else {
            ASSERT_EQ(written.size(), sizeof(ConfigInf));
            EXPECT_EQ(std::memcmp(written.data(), &g_mother.config, sizeof(ConfigInf)), 0);
        }
        for (const char* file : files) {
            const std::string bytes = FileBytes(data / file);
            scorefmt::Chunks read{};
            score::SetDefaults(read);
            ASSERT_TRUE(score::Parse(reinterpret_cast<const uint8_t*>(bytes.data()),
                                     static_cast<int>(bytes.size()), read))
                << file;
            // The backup holds the image as last written before.
            if (std::strcmp(file, scorefmt::kMainFile) == 0) {
                EXPECT_EQ(read.status.heard[track], 1);
            }
        }
        EXPECT_TRUE(LogHas("error : X connection to :93 lost\r\n"));
        EXPECT_TRUE(g_log.HasError());
        ASSERT_EQ(host.Boxes().size(), boxes + 1) << "the log is shown";
        EXPECT_NE(host.Boxes().back().text.find("X connection to :93 lost"), std::string::npos);
    }
    g_mother.configHeld = false;
}

}  // namespace
