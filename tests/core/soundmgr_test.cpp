#include "core/soundmgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mother.h"
#include "support/sound_fixture.h"

namespace {

const char kNoDevice[] = "DirectSound オブジェクトの初期化が失敗したよ\r\n";
const char kReady[] = "DirectSound は正常に初期化されました\r\n";
const char kBadWave[] = "error : Sound ファイルが読み込めない データを確認 ";

class SoundEffectTest : public SoundTest {
  protected:
    void SetUp() override {
        SoundTest::SetUp();
        ASSERT_EQ(Start(), 0);
    }
    plat::SoundBuffer& Channel(int id) {
        plat::SoundBuffer* buffer = g_soundManager.Channel(id);
        EXPECT_NE(buffer, nullptr) << "effect " << id;
        return *buffer;
    }
    std::vector<int> Playing() {
        std::vector<int> ids;
        for (int id = 0; id < CSoundManager::kSeCount; ++id) {
            if (Channel(id).IsPlaying()) ids.push_back(id);
        }
        return ids;
    }
};

}  // namespace

TEST_F(SoundEffectTest, EveryEffectGetsAChannelAndWavesAreShared) {
    EXPECT_TRUE(LogHas(kReady));
    EXPECT_FALSE(g_log.HasError());
    EXPECT_EQ(g_soundManager.MusicPercent(), 100);
    EXPECT_EQ(g_soundManager.SePercent(), 100);
    for (int id = 0; id < CSoundManager::kSeCount; ++id) Channel(id);
    // Effects 3 and 4 play wave 1: two buffers over the same samples.
    EXPECT_NE(&Channel(3), &Channel(4));
    EXPECT_EQ(Channel(3).Size(), Channel(4).Size());
    g_soundManager.PlaySE(3, 0);
    g_soundManager.PlaySE(4, 0);
    Frame();
    EXPECT_EQ(Playing(), (std::vector<int>{3, 4}));
    audio.Render(100);
    EXPECT_EQ(Channel(3).Position(), Channel(4).Position());
    EXPECT_GT(Channel(3).Position(), 0u);
}

TEST_F(SoundEffectTest, RepeatsInAFrameMergeAtTheirAveragePan) {
    g_soundManager.PlaySE(5, -300);
    g_soundManager.PlaySE(5, 0);
    g_soundManager.PlaySE(5, 600);
    audio.Render(10);
    Frame();
    EXPECT_EQ(Playing(), std::vector<int>{5});
    EXPECT_EQ(Channel(5).Pan(), 100);
    EXPECT_EQ(Channel(5).Position(), 0u);

    // Only the first 60 requests of one effect count.
    for (int i = 0; i < 60; ++i) g_soundManager.PlaySE(7, -60);
    g_soundManager.PlaySE(7, 10000);
    Frame();
    EXPECT_EQ(Channel(7).Pan(), -60);

    // Integer average, truncated toward zero.
    g_soundManager.PlaySE(8, -1);
    g_soundManager.PlaySE(8, -2);
    Frame();
    EXPECT_EQ(Channel(8).Pan(), -1);
}

TEST_F(SoundEffectTest, AtMostTwelveEffectsStartPerFrame) {
    for (int id = 10; id < 23; ++id) g_soundManager.PlaySE(id, 0);
    g_soundManager.PlaySE(10, 0);  // a repeat still merges
    Frame();
    std::vector<int> first12;
    for (int id = 10; id < 22; ++id) first12.push_back(id);
    EXPECT_EQ(Playing(), first12);
    // The requests were used up: the next frame starts nothing again.
    g_soundManager.StopSE(-1);
    Frame();
    EXPECT_TRUE(Playing().empty());
}

TEST_F(SoundEffectTest, StopRequestsWinOverPlaysOfTheSameFrame) {
    g_soundManager.PlaySE(9, 0);
    Frame();
    g_soundManager.PlaySE(9, 0);
    g_soundManager.StopSE(9);
    g_soundManager.PlaySE(9, 0);  // a stop request stays one
    Frame();
    EXPECT_FALSE(Channel(9).IsPlaying());
    EXPECT_TRUE(g_soundManager.ChannelWasPlaying(9));

    g_soundManager.StopSE(11);  // nothing playing: a stop of its own
    g_soundManager.PlaySE(11, 0);
    Frame();
    EXPECT_FALSE(Channel(11).IsPlaying());
    EXPECT_FALSE(g_soundManager.ChannelWasPlaying(11));
}

TEST_F(SoundEffectTest, PlayfieldPositionsBecomePans) {
    struct Case {
        float x;
        int pan;
    };
    const Case cases[] = {{96.0f, 500}, {-192.0f, -1000}, {0.0f, 0}, {1.0f, 5}, {5000.0f, 10000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        g_soundManager.PlaySEAt(12, c.x);
        Frame();
        EXPECT_EQ(Channel(12).Pan(), c.pan);
    }
    g_soundManager.SetSEPan(20, -96.0f);  // at once, without a frame
    EXPECT_EQ(Channel(20).Pan(), -500);
}

TEST_F(SoundEffectTest, EffectVolumeFollowsTheSettingsCurve) {
    struct Case {
        int percent;
        int volume;  // of effect 5, -1500 in the table
    };
    // (v + 5000) x (1 - (1 - p/100)^3) - 5000, and silence at 0.
    const Case cases[] = {{100, -1500}, {50, -1937}, {80, -1528}, {0, -10000}, {127, -1500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        g_mother.config.seVolume = static_cast<int8_t>(c.percent);
        ASSERT_EQ(g_soundManager.ApplyVolumes(), 0);
        g_soundManager.PlaySE(5, 0);
        Frame();
        EXPECT_EQ(Channel(5).Volume(), c.volume);
    }
}

TEST(SoundVolumeCurves, EffectsCubicMusicSquare) {
    struct Case {
        int volume;
        int percent;
        int effect;
        int music;
    };
    const Case cases[] = {
        {0, 100, 0, 0},         {-1500, 100, -1500, -1500},
        {0, 50, -625, -1250},   {-2800, 50, -3075, -3350},
        {0, 80, -40, -200},     {-880, 80, -912, -1044},
        {0, 0, -10000, -10000}, {-1500, -128, -10000, -10000},
        {0, 127, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volume << " at " << c.percent << "%");
        EXPECT_EQ(soundSeVolume(c.volume, c.percent), c.effect);
        EXPECT_EQ(soundMusicVolume(c.volume, c.percent), c.music);
    }
}

TEST_F(SoundEffectTest, LoopingEffectsKeepPlayingUntilStopped) {
    g_soundManager.PlaySE(20, 0);
    g_soundManager.PlaySE(21, 0);
    Frame();
    audio.Render(44100);  // far longer than any effect's wave
    EXPECT_EQ(Playing(), std::vector<int>{20});
    g_soundManager.StopAllChannels();
    EXPECT_TRUE(Playing().empty());
}

// The menus' pause: what played stands where it was and plays on from
// there; what had ended, or was played anew meanwhile (a menu's own sound),
// is not started again.
TEST_F(SoundEffectTest, StoppedEffectsResumeWhereTheyStood) {
    g_soundManager.PlaySE(20, 0);  // loops
    g_soundManager.PlaySE(21, 0);
    g_soundManager.PlaySE(5, 0);
    Frame();
    audio.Render(100);
    const uint32_t looped = Channel(20).Position();
    const uint32_t held = Channel(21).Position();
    ASSERT_GT(held, 0u);
    g_soundManager.StopAllChannels();
    EXPECT_TRUE(Playing().empty());
    g_soundManager.PlaySE(5, 0);  // the menu's sound on a stopped channel
    Frame();
    audio.Render(44100);
    EXPECT_EQ(Playing(), std::vector<int>{});
    EXPECT_EQ(Channel(20).Position(), looped);
    EXPECT_EQ(Channel(21).Position(), held);

    g_soundManager.ResumeAllChannels();
    EXPECT_EQ(Playing(), (std::vector<int>{20, 21}));
    EXPECT_EQ(Channel(21).Position(), held);
    // Once only: a second resume after they were stopped one by one starts nothing.
    g_soundManager.StopSE(20);
    g_soundManager.StopSE(21);
    Frame();
    g_soundManager.ResumeAllChannels();
    EXPECT_TRUE(Playing().empty());
}

TEST_F(SoundEffectTest, EffectsOffInTheSettingsStartNothing) {
    g_mother.config.seMode = 0;
    g_soundManager.PlaySE(5, 0);
    Frame();
    EXPECT_TRUE(Playing().empty());
}

TEST_F(SoundEffectTest, QueueTakesThirtyOneCommandsAndOneStepPerFrame) {
    for (int i = 0; i < 32; ++i) g_soundManager.QueueCommand(CSoundManager::kCmdSetVolume, i, "");
    g_soundManager.QueueCommand(0, 0, "");   // not a command
    g_soundManager.QueueCommand(10, 0, "");  // nor this
    EXPECT_EQ(g_soundManager.QueuedCommands(), 31);
    EXPECT_EQ(g_soundManager.Queued(30).value, 30);  // the 32nd was lost

    // One command per frame; effects are still started in every frame.
    g_soundManager.PlaySE(5, 0);
    EXPECT_EQ(Frame(), CSoundManager::kCmdSetVolume);
    EXPECT_EQ(g_soundManager.QueuedCommands(), 30);
    EXPECT_EQ(g_soundManager.Queued(0).value, 1);
    EXPECT_TRUE(Channel(5).IsPlaying());
    EXPECT_EQ(FramesUntilEmpty(), 30);

    // Preloads do not hold the queue up: they and the next command go at once.
    g_soundManager.QueueCommand(CSoundManager::kCmdPreload, 0, "a.wav");
    g_soundManager.QueueCommand(CSoundManager::kCmdPreload, 1, "b.wav");
    g_soundManager.QueueCommand(CSoundManager::kCmdSetVolume, 0, "");
    g_soundManager.QueueCommand(CSoundManager::kCmdSetVolume, 0, "");
    EXPECT_EQ(Frame(), CSoundManager::kCmdSetVolume);
    EXPECT_EQ(g_soundManager.QueuedCommands(), 1);
    EXPECT_STREQ(g_soundManager.SlotName(1), "b.wav");
    // Every removal sleeps a millisecond.
    EXPECT_EQ(clock.Sleeps(), std::vector<int>(34, 1));
}

TEST_F(SoundTest, WithoutADeviceTheGameRunsSilent) {
    audio.failOpen = true;
    EXPECT_EQ(Start(), -1);
    EXPECT_TRUE(LogHas(kNoDevice));
    EXPECT_FALSE(g_log.HasError());
    EXPECT_FALSE(g_soundManager.HasDevice());
    EXPECT_EQ(g_soundManager.ApplyVolumes(), -1);
    EXPECT_EQ(g_soundManager.Channel(5), nullptr);
    g_soundManager.PlaySE(5, 0);
    g_soundManager.StopSE(-1);
    g_soundManager.SetSEPan(5, 10.0f);
    g_soundManager.QueueCommand(CSoundManager::kCmdStop, 0, "dummy");
    g_mother.BgmLoad(0, "qelo_01");
    g_mother.BgmPlay(0, 0);
    // Nothing would work them off: no command is kept, and a thread waiting
    // for the music goes on.
    EXPECT_EQ(g_soundManager.QueuedCommands(), 0);
    EXPECT_EQ(Frame(), 0);
    EXPECT_TRUE(g_soundManager.QueueSettled());
    EXPECT_EQ(g_soundManager.LoadStreamingBGM(0), -1);
    // A device found later starts on an empty queue.
    audio.failOpen = false;
    EXPECT_EQ(g_soundManager.Init(), 0);
    EXPECT_EQ(g_soundManager.QueuedCommands(), 0);
}

TEST_F(SoundTest, MissingOrDamagedWavesSilenceOnlyTheirEffects) {
    std::vector<uint8_t> odd =
        BuildWave({1, 22050, 8}, PcmSilence({1, 22050, 8}, 100), {{"LIST", {1, 2, 3}}});
    OpenArchive({}, {"se_graze.wav"}, {{"se_tan00.wav", odd}});
    EXPECT_EQ(g_soundManager.Init(), 1);
    EXPECT_TRUE(LogHas(std::string(kBadWave) + "se_graze.wav\r\n"));
    EXPECT_TRUE(LogHas(std::string(kBadWave) + "se_tan00.wav\r\n"));
    EXPECT_FALSE(LogHas(kReady));
    EXPECT_TRUE(g_log.HasError());  // shown at exit: the data is damaged
    // se_graze is wave 22 (effects 42, 43), se_tan00 wave 5 (21, 24, 27).
    for (int id : {21, 24, 27, 42, 43}) EXPECT_EQ(g_soundManager.Channel(id), nullptr) << id;
    for (int id : {0, 20, 22, 41, 44, 89}) EXPECT_NE(g_soundManager.Channel(id), nullptr) << id;
    g_soundManager.PlaySE(42, 0);
    g_soundManager.PlaySE(41, 0);
    Frame();
    EXPECT_TRUE(g_soundManager.Channel(41)->IsPlaying());
}

TEST_F(SoundTest, ShutdownReleasesEverythingAndInitWorksAgain) {
    ASSERT_EQ(Start(), 0);
    g_soundManager.QueueCommand(CSoundManager::kCmdStop, 0, "dummy");
    g_soundManager.Shutdown();
    EXPECT_FALSE(g_soundManager.HasDevice());
    EXPECT_FALSE(audio.IsOpen());
    EXPECT_EQ(g_soundManager.Channel(0), nullptr);
    EXPECT_EQ(g_soundManager.QueuedCommands(), 0);
    EXPECT_EQ(g_soundManager.Init(), 0);
    EXPECT_EQ(audio.opens, 2);
    EXPECT_NE(g_soundManager.Channel(0), nullptr);
}
