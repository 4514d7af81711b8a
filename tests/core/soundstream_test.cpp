#include "core/soundstream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <limits>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "core/mother.h"
#include "core/soundmgr.h"
#include "core/timer.h"
#include "support/must.h"
#include "support/sound_fixture.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBlockFrames = kRate / 4;

enum class Mode { File, Memory };

std::string ModeName(const testing::TestParamInfo<Mode>& info) {
    return info.param == Mode::File ? "File" : "Memory";
}

// A track whose frame n holds n (mod 32768) on the left and its negation on
// the right; loop points in frames.
MusicTrack CounterTrack(const std::string& name, int frames, int loopStart, int loopEnd) {
    return {name, kPcmStereo16, PcmCounter(2, kRate, frames), static_cast<uint32_t>(loopStart * 4),
            static_cast<uint32_t>(loopEnd * 4)};
}

class MusicTest : public SoundTest {
  protected:
    // The data archive with the music index, the music archive on disk, and
    // the manager started in the given mode.
    void StartMusic(const std::vector<MusicTrack>& tracks, Mode mode,
                    size_t archiveBytes = SIZE_MAX) {
        music = BuildMusicArchive(tracks);
        if (archiveBytes < music.data.size()) music.data.resize(archiveBytes);
        if (mode == Mode::Memory) g_mother.config.options |= ConfigInf::kOptMusicInMemory;
        ASSERT_EQ(Start({{"uqbgm_tr.fmt", music.index}}), 0);
        musicPath = (archive.dir() / "uqbgm_tr.dat").string();
        WriteBytes(musicPath, music.data);
        ASSERT_EQ(g_soundManager.LoadMusicIndex("../../bgm/uqbgm_tr.fmt"), 0);
        if (mode == Mode::Memory) {
            g_soundManager.SetMusicArchive(musicPath.c_str());
        } else {
            ASSERT_EQ(g_soundManager.StartStreamingBGM(musicPath.c_str()), 0);
        }
    }

    // As the game does it: preload into a slot, then play it; answers the
    // frames the queue took.
    int Play(int slot, const char* name) {
        g_mother.BgmLoad(slot, name);
        g_mother.BgmPlay(slot, 0);
        return FramesUntilEmpty();
    }

    // The music stream; without one the test stops.
    CStreamingSound& Stream() { return Must(g_soundManager.Stream(), "music stream"); }

    // Renders output frames in steps of at most a block that end half a block
    // into a block, and after each step lets the stream thread catch up, as
    // the sound card's pace would.
    std::vector<int16_t> Listen(int frames) {
        std::vector<int16_t> out;
        while (frames > 0) {
            CStreamingSound* stream = g_soundManager.Stream();
            int n = frames;
            if (stream && stream->IsPlaying()) {
                const int block = static_cast<int>(stream->BlockSize() / 4);
                const int at = static_cast<int>(stream->Buffer()->Position() / 4);
                n = block / 2 - at % block;
                if (n <= 0) n += block;
                n = std::min(n, frames);
            }
            std::vector<int16_t> part = audio.Render(n);
            out.insert(out.end(), part.begin(), part.end());
            frames -= n;
            WaitForStreamThread();
        }
        return out;
    }

    void WaitForStreamThread() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!g_soundManager.StreamIdle()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the stream thread did not catch up";
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    // Checks that output frame i came from source frame expected(i).
    template <class Fn>
    void ExpectFrames(const std::vector<int16_t>& out, Fn expected, int from = 0) {
        for (size_t i = 0; i < out.size() / 2; ++i) {
            const int source = expected(static_cast<int>(i) + from);
            const int value = source < 0 ? 0 : source & 0x7fff;
            if (out[2 * i] != value || out[2 * i + 1] != -value) {
                ADD_FAILURE() << "output frame " << i + from << " is " << out[2 * i]
                              << ", expected source frame " << source;
                return;
            }
        }
    }

    MusicArchive music;
    std::string musicPath;
};

class MusicModeTest : public MusicTest, public testing::WithParamInterface<Mode> {};

// Loop of the first track: from 1 s to 4.5 s of a 5 s track, so the loop end
// is reached after the buffer's first four seconds.
constexpr int kLoopStart = kRate;
constexpr int kLoopEnd = kRate * 9 / 2;

int LoopedFrame(int k) {
    return k < kLoopEnd ? k : kLoopStart + (k - kLoopEnd) % (kLoopEnd - kLoopStart);
}

}  // namespace

TEST(StreamGeometry, BlocksAreAQuarterSecondOfWholeFrames) {
    struct Case {
        plat::PcmFormat format;
        uint32_t block;
    };
    const Case cases[] = {
        {kPcmStereo16, 44100},
        {{1, 44100, 16}, 22050},
        {{1, 22050, 8}, 5512},
        {{2, 22050, 16}, 22048},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CStreamingSound::BlockSizeFor(c.format), c.block);
        EXPECT_EQ(c.block % c.format.BlockAlign(), 0u);
    }
}

TEST_P(MusicModeTest, PlaysTheTrackAndLoopsBetweenItsLoopPoints) {
    StartMusic({CounterTrack("qelo_01.wav", kRate * 5, kLoopStart, kLoopEnd),
                CounterTrack("qelo_02.wav", kRate, 0, 0)},
               GetParam());
    // In memory mode the old stream ends first (command 4), then play takes
    // 21 frames; the file-mode stream is switched over in 7.
    EXPECT_EQ(Play(0, "qelo_01"), GetParam() == Mode::Memory ? 22 : 7);
    EXPECT_STREQ(g_soundManager.GetBgmName(), "qelo_01.wav");
    ASSERT_TRUE(Stream().IsPlaying());
    EXPECT_EQ(Stream().BufferSize(), 705600u);

    // Ten seconds: through the loop end twice, each time back at the loop start.
    ExpectFrames(Listen(kRate * 10), LoopedFrame);
    EXPECT_GT(Stream().BytesPlayed(), 0u);
}

TEST_P(MusicModeTest, TrackWithoutLoopEndStartsAgainFromTheBeginning) {
    const int length = kRate * 6;
    StartMusic({CounterTrack("qelo_01.wav", length, 0, 0)}, GetParam());
    Play(0, "qelo_01");
    ExpectFrames(Listen(kRate * 8), [&](int k) { return k % length; });
    // The play time folds over the whole track.
    clock.Advance(7.0);
    EXPECT_NEAR(Stream().GetPlayTime(), 1.0, 0.05);
}

TEST_P(MusicModeTest, FadeOutOfTwoSecondsStopsInFrame120) {
    StartMusic({CounterTrack("qelo_01.wav", kRate * 5, 0, kRate * 5)}, GetParam());
    Play(0, "qelo_01");
    g_mother.BgmFadeOut(2.0f);
    for (int frame = 1; frame < 120; ++frame) Frame();
    plat::SoundBuffer& buffer = *Stream().Buffer();
    EXPECT_TRUE(buffer.IsPlaying());
    EXPECT_EQ(buffer.Volume(), 1 * 5000 / 120 - 5000);
    Frame();
    EXPECT_FALSE(buffer.IsPlaying());
    EXPECT_FALSE(Stream().IsPlaying());
}

// Fade times from dialogue files and game speeds from enemy scripts, at their
// extremes: a time that is no number fades nothing; the others are held to
// the longest fade, and a negative one stops the music at once.
TEST_P(MusicModeTest, ExtremeFadesAreHeldToTheirRange) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr int kLongest = CSoundManager::kMaxFadeSeconds * 60;
    struct Case {
        const char* what;
        float seconds;
        float speed;
        int frames;  // until the music stops; 0: no fade at all
    };
    const Case cases[] = {
        {"a day", 86400.0f, 1.0f, kLongest},
        {"the largest time", std::numeric_limits<float>::max(), 1.0f, kLongest},
        {"a game slowed to almost nothing", 2.0f, 1e-30f, kLongest},
        {"the smallest speed", 1.0f, std::numeric_limits<float>::denorm_min(), kLongest},
        {"a negative time", -5.0f, 1.0f, 1},
        {"the most negative time", std::numeric_limits<float>::lowest(), 0.5f, 1},
        {"a speed that is no number", 2.0f, kNaN, 120},
        {"a speed above 1", 2.0f, 50.0f, 120},
        {"a time that is no number", kNaN, 1.0f, 0},
        {"an endless time", kInf, 1.0f, 0},
        {"an endless time the other way", -kInf, 1.0f, 0},
    };
    StartMusic({CounterTrack("qelo_01.wav", kRate * 5, 0, kRate * 5)}, GetParam());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Play(0, "qelo_01");
        ASSERT_TRUE(Stream().IsPlaying());
        gameSpeed = c.speed;
        g_mother.BgmFadeOut(c.seconds);
        gameSpeed = 1.0f;
        if (c.frames == 0) {
            EXPECT_EQ(g_soundManager.QueuedCommands(), 0) << "refused";
            Frame();
            EXPECT_FALSE(Stream().IsFading());
            EXPECT_TRUE(Stream().IsPlaying());
            continue;
        }
        int frames = 0;
        while (Stream().IsPlaying() && frames <= kLongest) {
            Frame();
            ++frames;
            const int volume = Stream().Buffer()->Volume();
            ASSERT_GE(volume, plat::kVolumeSilent);
            ASSERT_LE(volume, plat::kVolumeFull);
        }
        EXPECT_EQ(frames, c.frames);
    }
    // Commands queued with any value at all.
    for (const auto& [value, frames] : {std::pair{INT_MAX, kLongest}, std::pair{INT_MIN, 1}}) {
        SCOPED_TRACE(value);
        Play(0, "qelo_01");
        g_soundManager.QueueCommand(CSoundManager::kCmdFadeOut, value, "");
        int n = 0;
        while (Stream().IsPlaying() && n <= kLongest) {
            Frame();
            ++n;
        }
        EXPECT_EQ(n, frames);
    }
}

TEST_P(MusicModeTest, PauseAndResumeKeepThePlayTimeAndTheSound) {
    StartMusic({CounterTrack("qelo_01.wav", kRate * 5, kLoopStart, kLoopEnd)}, GetParam());
    Play(0, "qelo_01");
    std::vector<int16_t> before = Listen(kRate * 3);
    clock.Advance(3.0);
    const double playTime = Stream().GetPlayTime();

    g_soundManager.QueueCommand(CSoundManager::kCmdPause, 0, "Pause");
    Frame();
    EXPECT_TRUE(Stream().IsPaused());
    EXPECT_EQ(audio.Render(kRate), std::vector<int16_t>(kRate * 2, 0));
    clock.Advance(10.0);
    g_soundManager.QueueCommand(CSoundManager::kCmdResume, 0, "UnPause");
    Frame();
    EXPECT_TRUE(Stream().IsPlaying());
    EXPECT_NEAR(Stream().GetPlayTime(), playTime, 0.01);
    ExpectFrames(Listen(kRate * 3), LoopedFrame, kRate * 3);
}

INSTANTIATE_TEST_SUITE_P(Modes, MusicModeTest, testing::Values(Mode::File, Mode::Memory), ModeName);

TEST_F(MusicTest, MemoryModePlayHoldsTheQueueForTwentyOneFrames) {
    StartMusic({CounterTrack("qelo_01.wav", kRate, 0, 0)}, Mode::Memory);
    g_mother.BgmLoad(0, "qelo_01");
    g_soundManager.QueueCommand(CSoundManager::kCmdPlay, 0, "dummy");
    g_soundManager.QueueCommand(CSoundManager::kCmdSetVolume, 0, "SetVol");
    for (int frame = 1; frame <= 20; ++frame) {
        ASSERT_EQ(Frame(), CSoundManager::kCmdPlay) << frame;
        EXPECT_EQ(g_soundManager.Queued(0).stage, frame);
    }
    EXPECT_EQ(Frame(), CSoundManager::kCmdSetVolume);
    EXPECT_TRUE(g_soundManager.SlotLoaded(0));
    EXPECT_TRUE(Stream().IsPlaying());
}

TEST_F(MusicTest, MusicVolumeFollowsTheSettingsCurve) {
    StartMusic({CounterTrack("qelo_01.wav", kRate * 5, 0, 0)}, Mode::File);
    struct Case {
        int percent;
        int volume;
    };
    const Case cases[] = {{100, 0}, {50, -1250}, {80, -200}, {0, -10000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        g_mother.config.musicVolume = static_cast<int8_t>(c.percent);
        g_soundManager.ApplyVolumes();
        g_soundManager.QueueCommand(CSoundManager::kCmdSetVolume, 0, "SetVol");
        Frame();
        EXPECT_EQ(Stream().Buffer()->Volume(), c.volume);
    }
    Play(0, "qelo_01");  // playing starts at the same curve
    EXPECT_EQ(Stream().Buffer()->Volume(), -10000);
    EXPECT_EQ(Listen(kRate), std::vector<int16_t>(kRate * 2, 0));
}

// A loop of 1000000..9000000 bytes at 176400 bytes a second.
TEST_F(MusicTest, SeekAndPlayTimeWrapIntoTheLoopHoweverFarPast) {
    StartMusic({CounterTrack("qelo_01.wav", 2250000, 250000, 2250000)}, Mode::File);
    auto looped = [](int f) { return f < 2250000 ? f : 250000 + (f - 2250000) % 2000000; };
    Play(0, "qelo_01");
    clock.Advance(100.0);
    EXPECT_NEAR(Stream().GetPlayTime(), 100.0 - 2 * 8000000 / 176400.0, 0.01);

    struct Case {
        double seconds;
        int frame;  // heard first
    };
    const Case cases[] = {
        {2.0, 88199},  // one frame early, inside the first pass
        {100.0, 4409999},
        {1000.0, 44099999},
        {0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        Stream().Seek(c.seconds);
        EXPECT_TRUE(Stream().IsPlaying());
        ExpectFrames(Listen(kRate), [&](int k) { return looped(c.frame + k); });
        EXPECT_NEAR(Stream().GetPlayTime(),
                    looped(static_cast<int>(c.seconds * kRate)) / static_cast<double>(kRate), 0.01);
    }
}

// A memory-mode stream restarts its source at the track's start however it
// is placed.
TEST_F(MusicTest, MemoryModeSeekRestartsTheTrack) {
    StartMusic({CounterTrack("qelo_01.wav", kRate * 5, kLoopStart, kLoopEnd)}, Mode::Memory);
    Play(0, "qelo_01");
    Stream().Seek(2.0);
    ExpectFrames(Listen(kRate), [](int k) { return k; });
    EXPECT_NEAR(Stream().GetPlayTime(), 2.0, 0.01);
}

TEST_F(MusicTest, ChangeTrackKeepsThePlayPosition) {
    StartMusic({CounterTrack("qelo_01.wav", kRate * 5, 0, 0),
                CounterTrack("qelo_02.wav", kRate * 5, 0, 0)},
               Mode::File);
    Play(0, "qelo_01");
    clock.Advance(1.0);
    const int from = static_cast<int>(Stream().GetPlayTime() * kRate) - 1;
    g_soundManager.QueueCommand(CSoundManager::kCmdChangeTrack, 0, "qelo_02.wav");
    Frame();
    EXPECT_STREQ(Stream().Source().Track().record.name, "qelo_02.wav");
    ExpectFrames(Listen(kRate), [&](int k) { return from + k; });
}

TEST_F(MusicTest, StopAndEndStopsTheStreamThreadCleanly) {
    StartMusic({CounterTrack("qelo_01.wav", kRate * 5, 0, 0)}, Mode::Memory);
    Play(0, "qelo_01");
    Listen(kRate);
    g_mother.BgmStop();
    // Stop, ask the thread to quit, wait for it, then (fourth frame) delete
    // the stream; the command holds the queue until its eleventh frame.
    for (int frame = 1; frame <= 10; ++frame) {
        ASSERT_EQ(Frame(), CSoundManager::kCmdStopAndEnd) << frame;
        EXPECT_EQ(g_soundManager.Stream() != nullptr, frame < 4) << frame;
    }
    EXPECT_EQ(Frame(), 0);
    EXPECT_EQ(audio.Render(100), std::vector<int16_t>(200, 0));
    // Playing again builds a new stream and thread.
    Play(0, "qelo_01");
    ExpectFrames(Listen(kRate), [](int k) { return k; });
}

// The frames each music command holds the head of the queue, one stage a
// frame: the command queued behind it starts in the frame after its last.
TEST_P(MusicModeTest, CommandsHoldTheQueueForTheirStages) {
    const bool memory = GetParam() == Mode::Memory;
    StartMusic({CounterTrack("qelo_01.wav", kRate * 5, 0, 0)}, GetParam());
    Play(0, "qelo_01");
    struct Case {
        const char* name;
        int command;
        int fileFrames, memoryFrames;
    };
    const Case cases[] = {
        {"fade out", CSoundManager::kCmdFadeOut, 1, 1},
        {"stop", CSoundManager::kCmdStop, 2, 2},
        {"play", CSoundManager::kCmdPlay, 7, 21},
        {"stop and end", CSoundManager::kCmdStopAndEnd, 11, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int frames = memory ? c.memoryFrames : c.fileFrames;
        g_soundManager.QueueCommand(c.command, 0, "qelo_01.wav");
        g_soundManager.QueueCommand(CSoundManager::kCmdSetVolume, 0, "");
        for (int frame = 1; frame < frames; ++frame) ASSERT_EQ(Frame(), c.command) << frame;
        EXPECT_EQ(Frame(), CSoundManager::kCmdSetVolume);
        EXPECT_EQ(Frame(), 0);
    }
    EXPECT_EQ(g_soundManager.Stream(), nullptr);
}

TEST_F(MusicTest, FileModeStopKeepsTheStreamForTheNextTrack) {
    StartMusic({CounterTrack("qelo_01.wav", kRate * 5, 0, 0),
                CounterTrack("qelo_02.wav", kRate * 5, 0, 0)},
               Mode::File);
    Play(0, "qelo_01");
    CStreamingSound* stream = g_soundManager.Stream();
    g_mother.BgmStop();
    EXPECT_EQ(FramesUntilEmpty(), 2);
    EXPECT_EQ(g_soundManager.Stream(), stream);
    EXPECT_FALSE(stream->IsPlaying());
    EXPECT_EQ(Play(1, "qelo_02"), 7);
    EXPECT_STREQ(g_soundManager.GetBgmName(), "qelo_02.wav");
    ExpectFrames(Listen(kRate), [](int k) { return k; });
}

TEST_P(MusicModeTest, TrackThatCannotBeStreamedIsNotPlayed) {
    MusicTrack endless = CounterTrack("qelo_02.wav", kRate, 1000, 1000);  // loop of length 0
    StartMusic({CounterTrack("qelo_01.wav", kRate * 5, 0, 0), endless}, GetParam());
    Play(0, "qelo_01");
    Play(1, "qelo_02");
    CStreamingSound* stream = g_soundManager.Stream();
    EXPECT_TRUE(!stream || !stream->IsPlaying());
    EXPECT_EQ(Listen(kRate), std::vector<int16_t>(kRate * 2, 0));
    EXPECT_FALSE(g_log.HasError());
}

// The loop start lies beyond the end of the archive: after the first pass no
// pass gives anything, and the stream goes silent instead of reading for ever.
TEST_F(MusicTest, PassesThatGiveNothingEndInSilence) {
    StartMusic({CounterTrack("qelo_01.wav", kRate * 8, kRate * 2, kRate * 8)}, Mode::File,
               kRate * 4);
    Play(0, "qelo_01");
    ExpectFrames(Listen(kRate * 6), [](int k) { return k < kRate ? k : -1; });
    EXPECT_TRUE(Stream().FillingWithSilence());
}

TEST_F(MusicTest, MissingIndexLeavesTheGameSilent) {
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(g_soundManager.LoadMusicIndex("../../bgm/uqbgm_tr.fmt"), -1);
    EXPECT_EQ(g_soundManager.StartStreamingBGM("uqbgm_tr.dat"), -1);
    EXPECT_EQ(Play(0, "qelo_01"), 1);
    EXPECT_EQ(g_soundManager.Stream(), nullptr);
    EXPECT_FALSE(g_log.HasError());
}

TEST_F(MusicTest, MissingArchiveLeavesTheGameSilent) {
    StartMusic({CounterTrack("qelo_01.wav", kRate, 0, 0)}, Mode::Memory);
    EXPECT_EQ(g_soundManager.StartStreamingBGM("/nonexistent/uqbgm_tr.dat"), -1);
    g_soundManager.SetMusicArchive("/nonexistent/uqbgm_tr.dat");
    EXPECT_EQ(g_soundManager.PreloadBGM(0, "qelo_01.wav"), -1);
    EXPECT_FALSE(g_soundManager.SlotLoaded(0));
    EXPECT_EQ(Play(0, "qelo_01"), 2);
    EXPECT_EQ(g_soundManager.Stream(), nullptr);
    EXPECT_FALSE(g_log.HasError());
}

TEST_F(MusicTest, TracksAreFoundByTheirBaseName) {
    StartMusic({CounterTrack("qelo_01.wav", kRate, 0, 0), CounterTrack("qelo_02.wav", kRate, 0, 0),
                CounterTrack("Qelo_03.wav", kRate, 0, 0)},
               Mode::File);
    struct Case {
        const char* name;
        int track;
    };
    const Case cases[] = {
        {"qelo_02.wav", 1},
        {"../../bgm/qelo_02.wav", 1},
        {"bgm\\Qelo_03.wav", 2},
        {"a\\b/qelo_02.wav", 1},
        {"qelo_03.wav", 0},
        {"qelo_02", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(g_soundManager.FindTrack(c.name), c.track) << c.name;
}
