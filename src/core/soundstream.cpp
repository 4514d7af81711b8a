/*
 * Plays a music track through a looping buffer cut into kBlocks blocks, fed from an archive file
 * or a memory block. The buffer is filled once before playback; each later notification refills
 * the block at nextWriteOffset_, and a source that runs out goes back to the loop start or gives
 * way to silence. Stream methods hold the kLockMusic slot while they touch the buffer or source.
 * They call each other with it held, so the slot must let one thread enter repeatedly. CSound's
 * own methods take no lock.
 */
#include "core/soundstream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "core/locktable.h"
#include "core/log.h"
#include "core/main.h"
#include "core/soundmgr.h"

// ---------------------------------------------------------------------------
// CWaveFile

bool CWaveFile::OpenArchive() {
    if (fd_ >= 0) return true;
    do {
        fd_ = ::open(archiveName_.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    return fd_ >= 0;
}

bool CWaveFile::Open(const std::string& archiveName, const MusicTrackInf& track) {
    Close();
    memory_ = false;
    archiveName_ = archiveName;
    track_ = track;
    endReached = false;
    if (!OpenArchive()) return false;
    ResetFile(false, 0);
    return true;
}

// Keeps only the pointer and never frees the block, which must outlive every Read. The end set
// here is the whole record; the first ResetFile pulls it in to passEnd.
void CWaveFile::OpenFromMemory(const uint8_t* block, const MusicTrackInf& track) {
    Close();
    memory_ = true;
    track_ = track;
    block_ = block;
    cursor_ = 0;
    end_ = track.record.size;
    endReached = false;
}

// A short count is the end signal: with 300 bytes left, asking for 1000 returns 300 and sets
// endReached. ResetFile does not clear that flag.
uint32_t CWaveFile::Read(uint8_t* buffer, uint32_t count) {
    uint32_t got = 0;
    if (memory_) {
        got = std::min(count, end_ > cursor_ ? end_ - cursor_ : 0);
        if (got) std::memcpy(buffer, block_ + cursor_, got);
        cursor_ += got;
    } else if (fd_ >= 0) {
        const uint32_t want = std::min(count, bytesLeft_);
        const off_t base = static_cast<off_t>(track_.record.offset) + readPos_;
        // pread may deliver less than asked, so the loop goes on until the request is met, the
        // file ends or a real error occurs. An interrupted call is simply repeated.
        while (got < want) {
            const ssize_t n = ::pread(fd_, buffer + got, want - got, base + got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<uint32_t>(n);
        }
        readPos_ += got;
        bytesLeft_ -= got;
    }
    if (got < count) endReached = true;
    return got;
}

// Memory mode ignores position and starts at the loop start or at 0. File mode rounds position
// down to a whole sample frame, since starting inside one would mix up bytes and channels.
void CWaveFile::ResetFile(bool toLoopStart, uint64_t position) {
    const MusicRecordInf& r = track_.record;
    if (memory_) {
        cursor_ = 0;
        end_ = track_.passEnd;
        if (toLoopStart && r.loopStart > 0) cursor_ = r.loopStart;
        return;
    }
    // With zero bytes left every later Read yields nothing, and the alignment and loop arithmetic
    // below is not reached.
    if (!track_.playable) {
        readPos_ = bytesLeft_ = passBytes_ = 0;
        return;
    }
    if (toLoopStart && r.loopStart > 0) {
        position = r.loopStart;
    } else {
        const auto align = static_cast<uint64_t>(track_.format.BlockAlign());
        position -= position % align;
        // However far past the end a seek lands, it comes back into the loop.
        if (position >= track_.passEnd) {
            // With loopStart 1000, passEnd 5000 and a loop length of 4000, position 9400 becomes
            // 1000 + 4400 % 4000 = 1400.
            position = r.loopStart + (position - track_.passEnd) % track_.LoopLength();
        }
    }
    readPos_ = static_cast<uint32_t>(position);
    bytesLeft_ = passBytes_ = track_.passEnd - readPos_;
}

// Does nothing in memory mode. The same record keeps endReached, so a pause and resume does not
// lose it; a different record clears it.
bool CWaveFile::SetTrack(const MusicTrackInf& track, uint64_t position) {
    if (memory_) return true;
    if (std::memcmp(&track.record, &track_.record, sizeof track.record) != 0) {
        track_ = track;
        endReached = false;
    }
    if (!OpenArchive()) return false;
    ResetFile(false, position);
    return true;
}

// Archive name, track and read position survive, which lets SetTrack open the file again after a
// pause or stop.
void CWaveFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// ---------------------------------------------------------------------------
// CSound

int CSound::Play(int priority, int flags) {
    // Volume goes back to full because an earlier fade may have left it low. The clock restarts
    // too, so GetPlayTime counts from this call.
    if (!buffer_) return -1;
    fadeState_ = 0;
    SetVolume(0);
    startTime_ = appGetTime();
    pausedSeconds_ = 0.0;
    priority_ = priority;
    flags_ = flags;
    playing_ = true;
    paused_ = false;
    buffer_->Play((flags & kPlayLooping) != 0);
    return 0;
}

void CSound::StopAll(bool closeFile) {
    if (buffer_) {
        buffer_->Stop();
        buffer_->SetPosition(0);
    }
    playing_ = paused_ = false;
    fadeState_ = 0;
    if (closeFile && source_) source_->Close();
}

// The music percentage is applied at the moment of the call; a later change of it is not heard
// until the volume is set again.
void CSound::SetVolume(int hundredthsDb) {
    if (buffer_) buffer_->SetVolume(soundMusicVolume(hundredthsDb, g_soundManager.MusicPercent()));
}

void CSound::StartFadeOut(int frames) {
    fadeState_ = 1;
    // A length of 0 is allowed: the first FadeOutStop then stops the sound before it would divide
    // by the length.
    fadeLeft_ = fadeLength_ = std::max(frames, 0);
}

// Called once per frame; returns 1 only in the step that ends the fade. Over 100 frames the first
// step sets -50, the 50th -2500, and the 100th stops the buffer without rewinding it.
int CSound::FadeOutStop() {
    if (fadeState_ != 1) return 0;
    if (--fadeLeft_ >= 1) {
        const int64_t share = static_cast<int64_t>(fadeLeft_) * 5000 / fadeLength_;
        SetVolume(static_cast<int>(share) - 5000);
        return 0;
    }
    fadeState_ = 0;
    playing_ = false;
    if (buffer_) buffer_->Stop();
    return 1;
}

// ---------------------------------------------------------------------------
// CStreamingSound

uint32_t CStreamingSound::BlockSizeFor(const plat::PcmFormat& format) {
    const auto align = static_cast<uint32_t>(format.BlockAlign());
    const uint32_t bytes = static_cast<uint32_t>(format.samplesPerSec) * 4 * align / 16;
    // 44100 Hz 16-bit stereo gives 44100 bytes. 22050 Hz 16-bit mono gives 11025, cut to 11024 so
    // that no block splits a sample frame.
    return bytes - bytes % align;
}

CStreamingSound::CStreamingSound(plat::Audio& audio, std::unique_ptr<CWaveFile> source,
                                 plat::NotifyFn notify, void* context)
    : CSound(std::move(source)), audio_(audio), notify_(notify), notifyContext_(context) {}

std::unique_ptr<CStreamingSound> CStreamingSound::Create(plat::Audio& audio,
                                                         std::unique_ptr<CWaveFile> source,
                                                         plat::NotifyFn notify, void* context) {
    if (!source || !source->Track().playable) return nullptr;
    std::unique_ptr<CStreamingSound> stream(
        new CStreamingSound(audio, std::move(source), notify, context));
    auto guard = LockSlotGuard(kLockMusic);
    if (!stream->RecreateBuffer(stream->source_->Track())) return nullptr;
    stream->FillBufferWithSound(true, 0);
    stream->buffer_->SetPosition(0);
    return stream;
}

// The old buffer goes first, so a failure leaves none and the other methods must cope with null.
// The new one holds no music until FillBufferWithSound runs.
bool CStreamingSound::RecreateBuffer(const MusicTrackInf& track) {
    auto guard = LockSlotGuard(kLockMusic);
    buffer_.reset();
    bufferSize_ = 0;
    if (!track.playable) return false;
    // Each track gets blocks of a quarter second of its own format.
    const uint32_t block = BlockSizeFor(track.format);
    buffer_ = audio_.CreateBuffer(track.format, block * kBlocks);
    if (!buffer_) return false;
    uint32_t positions[kBlocks];
    // Each notification sits on the last byte of its block: 999, 1999 and so on for blocks of
    // 1000.
    for (int i = 0; i < kBlocks; ++i) positions[i] = block * i + block - 1;
    buffer_->SetNotifications(positions, kBlocks, notify_, notifyContext_);
    blockSize_ = block;
    bufferSize_ = block * kBlocks;
    block_.assign(block, 0);
    lastPlayCursor_ = bytesPlayed_ = nextWriteOffset_ = 0;
    fillWithSilence_ = false;
    return true;
}

int CStreamingSound::Reset(uint64_t position) {
    auto guard = LockSlotGuard(kLockMusic);
    lastPlayCursor_ = bytesPlayed_ = nextWriteOffset_ = 0;
    fillWithSilence_ = false;
    // Once a pass has ended, the source restarts at the loop start and position counts only if
    // there is no loop start in the track.
    source_->ResetFile(source_->endReached, position);
    if (buffer_) buffer_->SetPosition(0);
    return 0;
}

uint8_t CStreamingSound::SilenceByte() const {
    // 8-bit PCM is unsigned with its midpoint at 0x80; wider samples are signed and rest at 0.
    return source_->Track().format.bitsPerSample == 8 ? 0x80 : 0;
}

// Tops up a partly read block from the loop start, as often as needed: 300 bytes read of 1000 and
// a loop of 400 gives 300 + 400 + 300. False means the tail was padded with silence.
bool CStreamingSound::ReadOn(uint8_t* dst, uint32_t got, uint32_t count, bool loop) {
    while (got < count && loop) {
        source_->ResetFile(true, 0);
        const uint32_t more = source_->Read(dst + got, count - got);
        // A pass that gives nothing would never fill the block.
        if (more == 0) break;
        got += more;
    }
    if (got == count) return true;
    std::memset(dst + got, SilenceByte(), count - got);
    return false;
}

// Leaves the source just past the buffered data, so the next block read belongs at offset 0. That
// holds only if nextWriteOffset_ is 0, as RecreateBuffer and Reset make it.
int CStreamingSound::FillBufferWithSound(bool repeat, uint64_t position) {
    auto guard = LockSlotGuard(kLockMusic);
    if (!buffer_) return -1;
    source_->ResetFile(false, position);
    bool silent = false;
    for (uint32_t at = 0; at < bufferSize_; at += blockSize_) {
        uint8_t* dst = block_.data();
        const uint32_t got = silent ? 0 : source_->Read(dst, blockSize_);
        if (silent || (at == 0 && got == 0)) {
            // Nothing at all from the position, or the source ran dry: the
            // rest of the buffer is silence.
            std::memset(dst, SilenceByte(), blockSize_);
            silent = true;
        } else {
            silent = !ReadOn(dst, got, blockSize_, repeat);
        }
        buffer_->Write(at, dst, blockSize_);
    }
    return 0;
}

int CStreamingSound::HandleWaveStreamNotification(bool loop) {
    auto guard = LockSlotGuard(kLockMusic);
    if (!buffer_) return -1;
    const uint32_t w = buffer_->Position();
    const uint32_t o = nextWriteOffset_;
    const uint32_t b = blockSize_;
    // Playback is still in the block (the write cursor's, or near the start of
    // the buffer the last one).
    if ((w - b <= o && o < w) || (w < b && o >= bufferSize_ - b)) {
        DebugTrace("Stream Skip\n");
        return 0;
    }
    uint8_t* dst = block_.data();
    if (fillWithSilence_) {
        std::memset(dst, SilenceByte(), b);
    } else if (!ReadOn(dst, source_->Read(dst, b), b, loop)) {
        fillWithSilence_ = true;
    }
    buffer_->Write(o, dst, b);
    // Adding the buffer size first handles the wrap: in a buffer of 16000, going from 15500 to 500
    // counts 1000 bytes.
    bytesPlayed_ += (w + bufferSize_ - lastPlayCursor_) % bufferSize_;
    lastPlayCursor_ = w;
    nextWriteOffset_ = (o + b) % bufferSize_;
    return 0;
}

// Changes the source only. The buffer keeps the old format and data until it is recreated, which
// ChangeTrack gets from Seek.
void CStreamingSound::SetTrack(const MusicTrackInf& track, uint64_t position) {
    auto guard = LockSlotGuard(kLockMusic);
    source_->SetTrack(track, position);
}

void CStreamingSound::Pause() {
    auto guard = LockSlotGuard(kLockMusic);
    if (!playing_) return;
    playing_ = false;
    paused_ = true;
    if (buffer_) buffer_->Stop();
    pauseTime_ = appGetTime();
    // The read position must be noted before the file closes. It lies ahead of what is heard, but
    // the buffer keeps the music in between and Continue plays that first.
    source_->pausePosition = source_->Position();
    source_->Close();
}

void CStreamingSound::Continue() {
    auto guard = LockSlotGuard(kLockMusic);
    if (!paused_) return;
    paused_ = false;
    source_->SetTrack(source_->Track(), source_->pausePosition);
    playing_ = true;
    // Started at 100, paused from 110 to 130 and asked at 140, the play time is 140 - (100 + 20) =
    // 20 seconds.
    pausedSeconds_ += appGetTime() - pauseTime_;
    if (buffer_) buffer_->Play((flags_ & kPlayLooping) != 0);
}

double CStreamingSound::GetPlayTime() {
    auto guard = LockSlotGuard(kLockMusic);
    const MusicTrackInf& track = source_->Track();
    double t = appGetTime() - (startTime_ + pausedSeconds_);
    const double bytesPerSecond =
        static_cast<double>(track.format.samplesPerSec) * track.format.BlockAlign();
    const double end = track.passEnd / bytesPerSecond;
    const double length = track.LoopLength() / bytesPerSecond;
    if (track.playable && length > 0.0 && t >= end) {
        const double start = end - length;
        // For an end at 60 s and a loop of 50 s, the loop starts at 10, so 130 s elapsed gives 10
        // + 120 % 50 = 30.
        t = start + std::fmod(t - start, length);
    }
    return t;
}

// Rebuilds and refills the buffer, then always plays, even if the stream was paused or stopped. If
// no buffer can be made, it stays stopped.
void CStreamingSound::Seek(double seconds) {
    auto guard = LockSlotGuard(kLockMusic);
    if (!buffer_) return;
    buffer_->Stop();
    playing_ = false;
    const MusicTrackInf track = source_->Track();
    const int64_t align = track.format.BlockAlign();
    // Far beyond any track: the position is folded into the loop anyway.
    const double clamped = std::clamp(seconds, 0.0, 1.0e7);
    const int64_t frames = static_cast<int64_t>(track.format.samplesPerSec * clamped);
    const auto position = static_cast<uint64_t>(std::max<int64_t>(frames * align - align, 0));
    if (!RecreateBuffer(track)) return;
    // A seek places the stream in the track's own time line, so it is not
    // taken for a restart after the end; a stopped file-mode source opens again.
    source_->endReached = false;
    source_->SetTrack(track, position);
    Reset(position);
    FillBufferWithSound(track.record.loopEnd > 0, position);
    Play(priority_, flags_);
    // Must follow Play, which sets the start time to now; moving it back makes GetPlayTime
    // continue from the sought position.
    startTime_ -= seconds;
}

void CStreamingSound::ChangeTrack(const MusicTrackInf& track) {
    auto guard = LockSlotGuard(kLockMusic);
    // Taken before the switch, because the loop folding uses the current track's format and
    // length. Seconds carry over between formats where byte positions would not.
    const double t = GetPlayTime();
    SetTrack(track, 0);
    Seek(t);
}

uint32_t CStreamingSound::NextWriteOffset() {
    auto guard = LockSlotGuard(kLockMusic);
    return nextWriteOffset_;
}

// Advances only when a block is refilled, so it trails the real cursor; a skipped notification's
// share is added by the next refill.
uint32_t CStreamingSound::BytesPlayed() {
    auto guard = LockSlotGuard(kLockMusic);
    return bytesPlayed_;
}

bool CStreamingSound::FillingWithSilence() {
    auto guard = LockSlotGuard(kLockMusic);
    return fillWithSilence_;
}
