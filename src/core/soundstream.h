// Streamed music: a track of the music archive played through one sound
// buffer of 16 blocks, refilled a block at a time by the stream thread each
// time playback passes a block end, looping between the track's loop points.
// The PCM comes either from the archive while it plays (file mode) or from a
// copy of the whole track in memory (memory mode).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/wavefmt.h"
#include "platform/audio.h"

// The PCM source of a stream.
class CWaveFile {
  public:
    CWaveFile() = default;
    ~CWaveFile() { Close(); }
    CWaveFile(const CWaveFile&) = delete;
    CWaveFile& operator=(const CWaveFile&) = delete;

    // File mode: the track inside the music archive, from its start.
    bool Open(const std::string& archiveName, const MusicTrackInf& track);
    // Memory mode: the track's data (the record's size in bytes) in `block`,
    // which the caller keeps alive.
    void OpenFromMemory(const uint8_t* block, const MusicTrackInf& track);

    // Up to `count` bytes of the current pass (which ends at the pass end);
    // fewer marks the track as played through.
    uint32_t Read(uint8_t* buffer, uint32_t count);
    // File mode: to the loop start (toLoopStart, when it is above 0), else to
    // `position`, brought into the loop when it lies at or past the pass end.
    // Memory mode ignores the position: back to the start, or to the loop
    // start with toLoopStart.
    void ResetFile(bool toLoopStart, uint64_t position);
    // File mode: points the source at a track and position, reopening the
    // archive when it was closed. Memory mode: nothing (the source stays on
    // its block, where it was).
    bool SetTrack(const MusicTrackInf& track, uint64_t position);
    void Close();

    bool IsMemory() const { return memory_; }
    // The next byte read, from the track's start.
    uint32_t Position() const { return memory_ ? cursor_ : readPos_; }
    const MusicTrackInf& Track() const { return track_; }

    bool endReached = false;     // a read came up short: played through once
    uint32_t pausePosition = 0;  // from the track's start

  private:
    bool OpenArchive();

    bool memory_ = false;
    MusicTrackInf track_;
    // File mode.
    std::string archiveName_;
    int fd_ = -1;
    uint32_t readPos_ = 0;
    uint32_t bytesLeft_ = 0;  // in the current pass
    uint32_t passBytes_ = 0;  // of the pass, as at the last reset
    // Memory mode.
    const uint8_t* block_ = nullptr;
    uint32_t cursor_ = 0;
    uint32_t end_ = 0;
};

// A sound buffer playing one source.
class CSound {
  public:
    enum : int { kPlayLooping = 1 };

    explicit CSound(std::unique_ptr<CWaveFile> source) : source_(std::move(source)) {}
    virtual ~CSound() = default;
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    virtual int Reset(uint64_t /*position*/) { return 0; }

    // Plays the buffer as it is: no fade, full volume through the music
    // volume curve, the play time from now. -1 without a buffer.
    int Play(int priority, int flags);
    // Stops and rewinds; no playing, pause or fade; closes the archive when
    // asked.
    void StopAll(bool closeFile);
    // Through the music volume curve.
    void SetVolume(int hundredthsDb);
    // A fade-out over `frames` frames, stepped by FadeOutStop.
    void StartFadeOut(int frames);
    // One frame of a fade-out; 1 on the frame it ends and stops the buffer.
    int FadeOutStop();

    bool IsPlaying() const { return playing_; }
    bool IsPaused() const { return paused_; }
    bool IsFading() const { return fadeState_ != 0; }
    plat::SoundBuffer* Buffer() const { return buffer_.get(); }
    CWaveFile& Source() { return *source_; }

  protected:
    std::unique_ptr<plat::SoundBuffer> buffer_;
    uint32_t bufferSize_ = 0;
    std::unique_ptr<CWaveFile> source_;
    int fadeState_ = 0;  // 1 fading out
    int fadeLeft_ = 0;
    int fadeLength_ = 0;
    int priority_ = 0;
    int flags_ = 0;
    bool playing_ = false;
    bool paused_ = false;
    double startTime_ = 0.0;
    double pauseTime_ = 0.0;
    double pausedSeconds_ = 0.0;
};

// Every operation takes the music lock, which the stream thread holds while
// it refills.
class CStreamingSound : public CSound {
  public:
    static constexpr int kBlocks = 16;

    // A quarter second of the format, in whole frames.
    static uint32_t BlockSizeFor(const plat::PcmFormat& format);

    // The stream over `source`'s track: a buffer of 16 blocks whose block ends
    // call `notify`, filled from the start and rewound. Null when the buffer
    // cannot be made.
    static std::unique_ptr<CStreamingSound> Create(plat::Audio& audio,
                                                   std::unique_ptr<CWaveFile> source,
                                                   plat::NotifyFn notify, void* context);

    // Forgets the refill progress, resets the source to `position` (to the
    // loop start once the track has played through) and rewinds the buffer.
    int Reset(uint64_t position) override;
    // A new buffer for the track's format.
    bool RecreateBuffer(const MusicTrackInf& track);
    void SetTrack(const MusicTrackInf& track, uint64_t position);
    void Pause();
    void Continue();
    // Seconds since play started, less the pauses, folded into the loop.
    double GetPlayTime();
    void Seek(double seconds);
    void ChangeTrack(const MusicTrackInf& track);

    // Refills the block after the last one written, unless playback is
    // still in it.
    int HandleWaveStreamNotification(bool loop);
    // Fills the whole buffer from `position`; with `repeat` the loop follows
    // the pass end.
    int FillBufferWithSound(bool repeat, uint64_t position);

    uint32_t BlockSize() const { return blockSize_; }
    uint32_t BufferSize() const { return bufferSize_; }
    uint32_t NextWriteOffset();
    uint32_t BytesPlayed();
    bool FillingWithSilence();

    // Set by the stream thread while it refills.
    std::atomic<bool> busy{false};

  private:
    CStreamingSound(plat::Audio& audio, std::unique_ptr<CWaveFile> source, plat::NotifyFn notify,
                    void* context);
    // Completes `dst` to `count` bytes after a read that gave `got`: with
    // `loop` a short pass goes on from the loop start. False when the source
    // ran dry and the rest was filled with silence.
    bool ReadOn(uint8_t* dst, uint32_t got, uint32_t count, bool loop);
    uint8_t SilenceByte() const;

    plat::Audio& audio_;
    plat::NotifyFn notify_;
    void* notifyContext_;
    uint32_t lastPlayCursor_ = 0;
    uint32_t bytesPlayed_ = 0;
    uint32_t nextWriteOffset_ = 0;
    bool fillWithSilence_ = false;  // the source ended without looping
    uint32_t blockSize_ = 0;
    std::vector<uint8_t> block_;  // one block on its way into the buffer
};
