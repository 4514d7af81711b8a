// Fixture for the sound manager on the null audio device: a data archive with
// a wave file for every sound effect, the settings at their defaults, and the
// manager shut down again after each test.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "core/soundmgr.h"
#include "pack/arc_writer.h"
#include "support/archive_builder.h"
#include "support/null_platform_test.h"
#include "tools/format/wave_builder.h"

// The wave files of every sound effect, all different: mono and stereo, 8 and
// 16 bits, 22050 and 44100 Hz.
std::vector<ArcSource> EffectWaves();

class SoundTest : public NullPlatformTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Opens a data archive of the effects' waves (less `skip`, with `replace`
    // in place of same-named ones) and `extra` files.
    void OpenArchive(const std::vector<ArcSource>& extra = {},
                     const std::set<std::string>& skip = {},
                     const std::vector<ArcSource>& replace = {});
    // Opens the archive and starts the manager; answers Init's result.
    int Start(const std::vector<ArcSource>& extra = {});
    // One frame of the root supervisor's sound work: the queue (with the
    // frame's effects) and the fade step. Answers the command at the head.
    int Frame();
    // Runs frames until the queue is empty; answers how many it took.
    int FramesUntilEmpty(int limit = 1000);

    bool LogHas(const std::string& text) const;

    TestArchive archive;
};
