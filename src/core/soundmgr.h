// The sound manager: the game's sound effects and the command queue through
// which every thread asks for music. Effects requested during a frame are
// started together once per frame: repeats of one effect merge into a single
// play at their average pan, and at most 12 different effects start. Music
// commands are worked off by the main thread, one stage per frame.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/soundstream.h"
#include "core/wavefmt.h"
#include "platform/audio.h"

// One row of the sound-effect table.
struct SeRowInf {
    int32_t id;
    int32_t wave;    // index of the wave file
    int16_t volume;  // hundredths of a decibel
    int16_t value;
    int32_t flags;  // kSeLoop
    int32_t last;
};
inline constexpr int32_t kSeLoop = 1;

// The volume curves: a percentage of 0 is silence, 100 leaves the volume as
// it is; percentages are taken as 0..100 and the result stays in -10000..0.
int soundSeVolume(int hundredthsDb, int percent);     // cubic, for effects
int soundMusicVolume(int hundredthsDb, int percent);  // square, for music

// The stream thread: wakes on the stream's block notifications (an auto-reset
// event) and on a quit message.
class StreamThreadInf {
  public:
    explicit StreamThreadInf(class CSoundManager* manager);
    ~StreamThreadInf();
    StreamThreadInf(const StreamThreadInf&) = delete;
    StreamThreadInf& operator=(const StreamThreadInf&) = delete;

    void Signal();
    void PostQuit();
    // No notification is waiting or in hand (or the thread has ended).
    bool Idle();
    // Whether the thread has ended within `ms` milliseconds.
    bool WaitEnded(int ms);
    // The notification target handed to the stream's buffer.
    static void Notify(void* self) { static_cast<StreamThreadInf*>(self)->Signal(); }

  private:
    void Run();

    CSoundManager* manager_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool signalled_ = false;
    bool handling_ = false;
    bool quit_ = false;
    bool ended_ = false;
    std::thread thread_;
};

class CSoundManager {
  public:
    static constexpr int kSeCount = 90;
    static constexpr int kWaveCount = 72;
    static constexpr int kRequestCount = 12;
    static constexpr int kRequestPans = 60;
    static constexpr int kQueueSize = 32;  // the last entry always stays empty
    static constexpr int kNameSize = 256;
    static constexpr int kTrackSlots = 16;
    // The longest fade-out, in seconds: however long a script asks for, or
    // however slow the game runs, a fade is held to ten minutes.
    static constexpr int kMaxFadeSeconds = 600;
    enum Command : int {
        kCmdNone = 0,
        kCmdPreload = 1,     // value: track slot; name: track file name
        kCmdPlay = 2,        // value: track slot, or -1 for the named track
        kCmdStop = 3,        // stop the music
        kCmdStopAndEnd = 4,  // stop, end the stream thread and delete the stream
        kCmdFadeOut = 5,     // value: whole seconds, 0..kMaxFadeSeconds
        kCmdPause = 6,
        kCmdResume = 7,
        kCmdSetVolume = 8,
        kCmdChangeTrack = 9,  // name: track file name; keeps the play position
    };

    struct QueueEntry {
        int command = kCmdNone;
        int value = 0;
        int stage = 0;  // staged commands advance one stage per frame
        char name[kNameSize] = {};
    };

    CSoundManager();
    ~CSoundManager();
    CSoundManager(const CSoundManager&) = delete;
    CSoundManager& operator=(const CSoundManager&) = delete;

    // Opens the audio device and loads the effects from the data archive:
    // 0 done, -1 no device (the game then runs silent), 1 a wave file could
    // not be loaded (its effects stay silent, the others play).
    int Init();
    // Empties the frame's requests; takes both volume percentages from the
    // configuration. -1 without a device.
    int ApplyVolumes();

    // Requests effect `id` (0..89) for this frame at a pan in hundredths of a
    // decibel (negative to the left).
    void PlaySE(int id, int pan);
    // The same at a playfield x relative to the playfield's centre
    // (±192 pixels map to ±1000).
    void PlaySEAt(int id, float x);
    // id < 0 stops every effect at once; otherwise a stop request this frame.
    void StopSE(int id);
    // Sets the pan of a (looping) effect at once, from a playfield x.
    void SetSEPan(int id, float x);
    // Drops the frame's requests and stops every effect where it is.
    void StopAllChannels();
    // Plays on, from where they stood, the effects the last StopAllChannels
    // stopped while they played (the menus' pause); one played anew since
    // has none left to resume.
    void ResumeAllChannels();

    // Appends a command (1..9); dropped when 31 are waiting, and always
    // without a device.
    void QueueCommand(int command, int value, const char* name);
    // Once per frame on the main thread: works on the command at the head of
    // the queue and starts the frame's effects. Answers the command still at
    // the head (0 when the queue is empty, and always 0 without a device).
    int ProcessQueue();
    // Whether a thread that needs the music ready may go on: the queue is
    // worked off, or there is no device to work it off (the game runs silent).
    bool QueueSettled() const { return !HasDevice() || QueuedCommands() == 0; }
    // Once per frame: the music's fade-out step.
    void FadeStep();

    const char* GetBgmName() const { return bgmName_; }
    void ClearBgmName() { bgmName_[0] = 0; }

    // Releases everything; Init may follow again.
    void Shutdown();

    // Music.
    // The music index from the data archive (the name's folders are not
    // used): 0, or -1 when it is missing or unreadable.
    int LoadMusicIndex(const char* name);
    // File mode, while loading: streams from the music archive, starting on
    // the first track. 0 or -1.
    int StartStreamingBGM(const char* archiveName);
    // Memory mode: the name of the music archive for later preloads.
    void SetMusicArchive(const char* archiveName);
    // Command 1: names slot 0..15 and, in memory mode, reads its track.
    int PreloadBGM(int slot, const char* name);
    // Memory mode: a new stream (with its thread) on the slot's track. 0 or -1.
    int LoadStreamingBGM(int slot);
    // Stops the music, ends the stream thread and deletes the stream.
    void StopStreamingBGM();
    // The track of that name (folders stripped), or 0 when there is none.
    int FindTrack(const char* name) const;

    // State, for the game and the tests.
    bool HasDevice() const { return ready_.load(std::memory_order_acquire); }
    int MusicPercent() const { return musicPercent_.load(std::memory_order_relaxed); }
    int SePercent() const { return sePercent_.load(std::memory_order_relaxed); }
    // The effect's channel buffer (null when it has none).
    plat::SoundBuffer* Channel(int id) const;
    bool ChannelWasPlaying(int id) const;
    int QueuedCommands() const;
    // A copy of queue entry `index` (0 the head).
    QueueEntry Queued(int index) const;
    const std::vector<MusicTrackInf>& Tracks() const { return tracks_; }
    // The stream, if any (read it on the main thread only).
    CStreamingSound* Stream() const { return stream_.get(); }
    // Whether the stream thread has caught up with the stream's notifications.
    bool StreamIdle() const { return !streamThread_ || streamThread_->Idle(); }
    const char* SlotName(int slot) const;
    bool SlotLoaded(int slot) const;

  private:
    friend class StreamThreadInf;

    struct Request {
        int id = -1;    // -1 free
        int count = 0;  // -1 a stop request
        int pans[kRequestPans] = {};
    };
    struct ChannelInf {
        std::unique_ptr<plat::SoundBuffer> buffer;
        const SeRowInf* row = nullptr;
        int id = 0;
        int lastPan = 0;
        bool wasPlaying = false;
        bool resumable = false;  // stopped playing by StopAllChannels
    };
    struct TrackSlot {
        char name[kNameSize] = {};
        MusicTrackInf track;
        uint8_t* data = nullptr;  // memory mode
        uint32_t size = 0;
    };

    // What becomes of the head entry after a frame's work on it.
    enum class Step {
        Next,           // on to the next stage next frame
        Wait,           // the same stage again next frame
        Remove,         // done; the next command waits for the next frame
        RemoveAndGoOn,  // done; the next command follows in the same frame
    };

    // Stages of command 4: the stream is deleted in the one, the command
    // removed in the other.
    static constexpr int kStopAndEndDeleteStage = 3;
    static constexpr int kStopAndEndLastStage = 10;

    bool MemoryMode() const;
    std::unique_ptr<plat::SoundBuffer> LoadWave(const char* name);
    void ReleaseEffects();
    void FlushEffects();
    Step RunHead(QueueEntry& e);
    Step RunPlay(QueueEntry& e);
    Step RunStopAndEnd(QueueEntry& e);
    void RemoveHead();
    const MusicTrackInf* TrackAt(int index) const;
    // Starts the stream thread for a new stream.
    void StartStreamThread();
    void ClearRequests();
    void FreeSlots();

    plat::Audio* audio_ = nullptr;
    std::atomic<bool> ready_{false};
    ChannelInf channels_[kSeCount];
    Request requests_[kRequestCount];
    QueueEntry queue_[kQueueSize];
    std::atomic<int> musicPercent_{100};
    std::atomic<int> sePercent_{100};

    // Music.
    std::vector<MusicTrackInf> tracks_;
    std::string archiveName_;
    TrackSlot slots_[kTrackSlots];
    int streamingSlot_ = -1;
    int playTrack_ = 0;  // the track command 2 is switching to (file mode)
    char bgmName_[kNameSize] = {};
    std::unique_ptr<CStreamingSound> stream_;
    std::unique_ptr<StreamThreadInf> streamThread_;
};

extern CSoundManager g_soundManager;

// The sound-effect table (one row per id) and the wave files it plays.
extern const SeRowInf kSeTable[CSoundManager::kSeCount];
extern const char* const kSeWaveNames[CSoundManager::kWaveCount];
