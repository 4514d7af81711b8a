/*
 * Builds an archive of generated effect waves and runs the global sound manager over it.
 * `OpenArchive` must come before the manager's `Init`, the order `Start` keeps; after that each
 * `Frame` does one step of queue and fade work.
 */
#include "support/sound_fixture.h"

#include <map>

#include "core/mother.h"
#include "core/timer.h"
#include "pack/arc_mngr.h"

std::vector<ArcSource> EffectWaves() {
    static const plat::PcmFormat kFormats[] = {
        {1, 22050, 16}, {2, 44100, 16}, {1, 44100, 8}, {2, 22050, 8}};
    std::vector<ArcSource> files;
    std::set<std::string> seen;
    for (int i = 0; i < CSoundManager::kWaveCount; ++i) {
        const std::string name = kSeWaveNames[i];
        // Effects may share a wave name; the archive gets one file for it, shaped by the first
        // index that uses it.
        if (!seen.insert(name).second) continue;
        const plat::PcmFormat& format = kFormats[i % 4];
        // A twentieth of a second plus the index: 1102 frames for index 0, 1106 for index 4, so
        // waves of the same format still differ in length.
        const int frames = format.samplesPerSec / 20 + i;
        files.push_back({name, BuildWave(format, PcmSine(format, frames, 200.0 + 10 * i))});
    }
    return files;
}

void SoundTest::SetUp() {
    NullPlatformTest::SetUp();
    g_mother.config = ConfigInf();
    gameSpeed = 1.0f;
}

void SoundTest::TearDown() {
    g_soundManager.Shutdown();
    g_arcMngr.Close();
    NullPlatformTest::TearDown();
}

void SoundTest::OpenArchive(const std::vector<ArcSource>& extra, const std::set<std::string>& skip,
                            const std::vector<ArcSource>& replace) {
    std::map<std::string, std::vector<uint8_t>> replaced;
    for (const ArcSource& r : replace) replaced[r.name] = r.data;
    for (ArcSource& wave : EffectWaves()) {
        // `skip` wins over `replace`, and a replacement whose name no effect uses is not added.
        if (skip.count(wave.name)) continue;
        auto it = replaced.find(wave.name);
        archive.Add(wave.name, it != replaced.end() ? it->second : wave.data);
    }
    for (const ArcSource& file : extra) archive.Add(file.name, file.data);
    ASSERT_TRUE(g_arcMngr.Open(archive.Write().c_str()));
}

int SoundTest::Start(const std::vector<ArcSource>& extra) {
    OpenArchive(extra);
    return g_soundManager.Init();
}

int SoundTest::Frame() {
    const int head = g_soundManager.ProcessQueue();
    g_soundManager.FadeStep();
    return head;
}

int SoundTest::FramesUntilEmpty(int limit) {
    // The frame that finds the queue empty is counted too, so the answer is at least 1.
    for (int frames = 1; frames <= limit; ++frames) {
        if (Frame() == 0) return frames;
    }
    ADD_FAILURE() << "the queue did not empty";
    return limit;
}

bool SoundTest::LogHas(const std::string& text) const {
    return g_log.Text().find(text) != std::string::npos;
}
