/*
 * Plays sound effects from one buffer per effect and streams one piece of music at a time. Effect
 * calls only note requests, and music calls append commands to a queue; ProcessQueue works off
 * both, moving the command at the head on by one stage per call, so a slow change of music is
 * spread over many calls. A separate thread refills the stream's buffer whenever it is signalled.
 * The queue lock guards commands and the flushing of requests, the music lock guards the stream
 * against that thread. Init must have opened the device before commands are accepted.
 */
#include "core/soundmgr.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include "core/filectrl.h"
#include "core/locktable.h"
#include "core/log.h"
#include "core/memctrl.h"
#include "core/mother.h"
#include "platform/platform.h"

CSoundManager g_soundManager;

// clang-format off
const SeRowInf kSeTable[CSoundManager::kSeCount] = {
    {0, 0, -2800, 0, 0, 0},   {1, 0, -200, 0, 0, 0},    {2, 2, -1100, 0, 0, 0},
    {3, 1, -1500, 0, 0, 0},   {4, 1, -1900, 0, 0, 0},   {5, 15, -1500, 0, 0, 0},
    {6, 37, -1400, 0, 0, 0},  {7, 8, -500, 0, 0, 0},    {8, 8, -300, 0, 0, 0},
    {9, 9, -400, 0, 0, 0},    {10, 10, -800, 0, 0, 0},  {11, 21, -500, 0, 0, 0},
    {12, 27, -1000, 0, 0, 0}, {13, 23, -100, 0, 0, 0},  {14, 24, -800, 0, 0, 0},
    {15, 25, -1400, 0, 0, 0}, {16, 28, 0, 0, 0, 0},     {17, 32, -100, 0, 0, 0},
    {18, 13, -1300, 0, 0, 0}, {19, 14, -1400, 0, 0, 0}, {20, 38, -3000, 0, kSeLoop, 0},
    {21, 5, -2400, 0, 0, 0},  {22, 6, -2800, 0, 0, 0},  {23, 7, -3000, 0, 0, 0},
    {24, 5, -1400, 0, 0, 0},  {25, 6, -2200, 0, 0, 0},  {26, 7, -2200, 0, 0, 0},
    {27, 5, -1100, 0, 0, 0},  {28, 3, -700, 0, 0, 0},   {29, 4, -700, 0, 0, 0},
    {30, 30, -1600, 0, 0, 0}, {31, 31, -1600, 0, 0, 0}, {32, 11, -1800, 0, 0, 0},
    {33, 12, -900, 0, 0, 0},  {34, 16, -1300, 0, 0, 0}, {35, 26, -1500, 0, 0, 0},
    {36, 39, -880, 0, 0, 0},  {37, 17, -2000, 0, 0, 0}, {38, 18, -1700, 0, 0, 0},
    {39, 19, -2000, 0, 0, 0}, {40, 20, -2300, 0, 0, 0}, {41, 18, -500, 0, 0, 0},
    {42, 22, -2000, 0, 0, 0}, {43, 22, -2000, 0, 0, 0}, {44, 29, -1400, 0, 0, 0},
    {45, 29, -1200, 0, 0, 0}, {46, 33, 0, 0, 0, 0},     {47, 35, 0, 0, 0, 0},
    {48, 36, 0, 0, 0, 0},     {49, 34, -300, 0, 0, 0},  {50, 40, -500, 0, 0, 0},
    {51, 41, 0, 0, 0, 0},     {52, 42, 0, 0, 0, 0},     {53, 42, -300, 0, 0, 0},
    {54, 43, -300, 0, 0, 0},  {55, 44, -1500, 0, kSeLoop, 0}, {56, 45, 0, 0, 0, 0},
    {57, 46, -200, 0, 0, 0},  {58, 47, -200, 0, 0, 0},  {59, 48, -1500, 0, 0, 0},
    {60, 49, -1500, 0, 0, 0}, {61, 50, -1500, 0, 0, 0}, {62, 51, -1500, 0, 0, 0},
    {63, 52, 0, 0, 0, 0},     {64, 53, -1400, 0, 0, 0}, {65, 54, -1400, 0, 0, 0},
    {66, 55, 0, 0, 0, 0},     {67, 56, 0, 0, 0, 0},     {68, 57, -2500, 0, 0, 0},
    {69, 58, -1000, 0, 0, 0}, {70, 59, 0, 0, 0, 0},     {71, 60, -400, 0, 0, 0},
    {72, 61, -500, 0, 0, 0},  {73, 62, -500, 0, 0, 0},  {74, 63, 0, 0, 0, 0},
    {75, 64, 0, 0, 0, 0},     {76, 65, -300, 0, 0, 0},  {77, 66, -1500, 0, 0, 0},
    {78, 67, 0, 0, 0, 0},     {79, 68, 0, 0, 0, 0},     {80, 70, 0, 0, 0, 0},
    {81, 69, 0, 0, 0, 0},     {82, 68, -500, 0, 0, 0},  {83, 71, 0, 0, 0, 0},
    {84, 30, -1000, 0, 0, 0}, {85, 30, -1000, 0, 0, 0}, {86, 31, -1000, 0, 0, 0},
    {87, 31, -1000, 0, 0, 0}, {88, 44, -2000, 0, kSeLoop, 0}, {89, 44, -2000, 0, kSeLoop, 0},
};

// Indexed by the second column of kSeTable, so the order must not change. A name listed twice is
// loaded twice: se_cardget.wav stands at 25 and 33, which gives effects 15 and 46 a wave each.
const char* const kSeWaveNames[CSoundManager::kWaveCount] = {
    "se_plst00.wav",   "se_enep00.wav",    "se_pldead00.wav", "se_power0.wav",
    "se_power1.wav",   "se_tan00.wav",     "se_tan01.wav",    "se_tan02.wav",
    "se_ok00.wav",     "se_cancel00.wav",  "se_select00.wav", "se_gun00.wav",
    "se_cat00.wav",    "se_lazer00.wav",   "se_lazer01.wav",  "se_enep01.wav",
    "se_damage00.wav", "se_item00.wav",    "se_kira00.wav",   "se_kira01.wav",
    "se_kira02.wav",   "se_timeout.wav",   "se_graze.wav",    "se_powerup.wav",
    "se_pause.wav",    "se_cardget.wav",   "se_damage01.wav", "se_timeout2.wav",
    "se_invalid.wav",  "se_slash.wav",     "se_ch00.wav",     "se_ch01.wav",
    "se_extend.wav",   "se_cardget.wav",   "se_nep00.wav",    "se_bonus.wav",
    "se_bonus2.wav",   "se_enep02.wav",    "se_lazer02.wav",  "se_nodamage.wav",
    "se_boon00.wav",   "se_don00.wav",     "se_boon01.wav",   "se_ch02.wav",
    "se_ch03.wav",     "se_extend2.wav",   "se_pin00.wav",    "se_pin01.wav",
    "se_lgods1.wav",   "se_lgods2.wav",    "se_lgods3.wav",   "se_lgods4.wav",
    "se_lgodsget.wav", "se_msl.wav",       "se_msl2.wav",     "se_pldead01.wav",
    "se_heal.wav",     "se_msl3.wav",      "se_fault.wav",    "se_noise.wav",
    "se_etbreak.wav",  "se_tan03.wav",     "se_wolf.wav",     "se_bonus4.wav",
    "se_big.wav",      "se_item01.wav",    "se_release.wav",  "se_changeitem.wav",
    "se_trophy.wav",   "se_warpl.wav",     "se_warpr.wav",    "se_notice.wav",
};
// clang-format on

namespace {

// Clamped first, so that Curve always works with a factor from 0 to 1.
double Percent(int percent) {
    return std::clamp(percent, 0, 100) / 100.0;
}

// Bends the percentage so that the volume falls slowly at first and steeply near 0. For -1500 at
// 50 percent, power 3 gives 3500 * 0.875 - 5000 = -1937, power 2 gives 3500 * 0.75 - 5000 = -2375.
// At 100 percent the value comes back unchanged, and 0 or less is silence.
int Curve(int hundredthsDb, int percent, int power) {
    if (percent <= 0) return plat::kVolumeSilent;
    const double x = 1.0 - Percent(percent);
    const double shrink = power == 3 ? x * x * x : x * x;
    const double v = (hundredthsDb + 5000) * (1.0 - shrink) - 5000;
    return std::clamp(static_cast<int>(v), plat::kVolumeSilent, plat::kVolumeFull);
}

// A playfield x (relative to the centre) as a pan: ±192 pixels are ±1000.
int PanFromX(float x) {
    // For example x = 96 gives 500, and anything beyond 192 is held at the edge.
    const float pan = x * 1000.0f / 192.0f;
    // NaN would pass through the clamp, and converting it to int is undefined, so it becomes the
    // centre.
    if (std::isnan(pan)) return 0;
    return static_cast<int>(
        std::clamp(pan, static_cast<float>(plat::kPanLeft), static_cast<float>(plat::kPanRight)));
}

// Names too long for the array are cut but still end in a zero; a null name becomes an empty one.
void CopyName(char (&to)[CSoundManager::kNameSize], const char* from) {
    std::snprintf(to, sizeof to, "%s", from ? from : "");
}

const ConfigInf& Config() {
    return g_mother.config;
}

}  // namespace

int soundSeVolume(int hundredthsDb, int percent) {
    return Curve(hundredthsDb, percent, 3);
}

int soundMusicVolume(int hundredthsDb, int percent) {
    return Curve(hundredthsDb, percent, 2);
}

// ---------------------------------------------------------------------------
// Stream thread

StreamThreadInf::StreamThreadInf(CSoundManager* manager) : manager_(manager) {
    // Started in the constructor's body, when the mutex, the condition and the flags that Run uses
    // are already constructed.
    thread_ = std::thread([this] { Run(); });
}

// Waits for Run to finish. The caller must not hold the music lock here: Run may be waiting for
// it, and the join would never return.
StreamThreadInf::~StreamThreadInf() {
    PostQuit();
    if (thread_.joinable()) thread_.join();
}

// The flag is set under the mutex, so a signal that comes while the thread is still working is not
// lost. Several signals before the next pass merge into one.
void StreamThreadInf::Signal() {
    {
        std::lock_guard lock(mutex_);
        signalled_ = true;
    }
    wake_.notify_one();
}

// The request stays set, so posting it again does no harm. All waiters are woken, since WaitEnded
// shares the condition.
void StreamThreadInf::PostQuit() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
}

bool StreamThreadInf::Idle() {
    std::lock_guard lock(mutex_);
    // Run clears signalled_ and sets handling_ under one lock, so work just taken up never looks
    // idle.
    return ended_ || (!signalled_ && !handling_);
}

bool StreamThreadInf::WaitEnded(int ms) {
    std::unique_lock lock(mutex_);
    // Answers true at once if the thread has already ended, and false when the time runs out
    // first.
    return wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return ended_; });
}

void StreamThreadInf::Run() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return signalled_ || quit_; });
            // Quit first: at exit nothing else may be touched any more.
            if (quit_) break;
            // Cleared before the work, so that a signal arriving during it causes another pass.
            signalled_ = false;
            handling_ = true;
        }
        {
            // The stream is replaced and deleted under this lock too, so it cannot vanish during
            // the refill.
            auto music = LockSlotGuard(kLockMusic);
            CStreamingSound* stream = manager_->stream_.get();
            // With no stream left to feed the thread ends by itself, without a quit request.
            if (!stream) break;
            if (stream->IsPlaying()) {
                // Tells the queue's commands that a refill is running; some of them look at busy
                // without taking the music lock and try again on a later call.
                stream->busy = true;
                stream->HandleWaveStreamNotification(true);
                stream->busy = false;
            }
        }
        std::lock_guard lock(mutex_);
        handling_ = false;
    }
    DebugTrace("atention : ストリーミング用スレッドは終了しました。\r\n");
    {
        // Both ways out of the loop come here. Clearing handling_ matters when the loop was left
        // in the middle of a pass.
        std::lock_guard lock(mutex_);
        ended_ = true;
        handling_ = false;
    }
    wake_.notify_all();
}

// ---------------------------------------------------------------------------
// Start-up, volumes and shutdown

CSoundManager::CSoundManager() = default;

// Only the stream thread needs ending here (it is joined by its holder);
// everything else belongs to Shutdown.
CSoundManager::~CSoundManager() = default;

// Answers null when the file is missing, cannot be parsed or gets no buffer. The device must be
// open already, as audio_ is used without a check.
std::unique_ptr<plat::SoundBuffer> CSoundManager::LoadWave(const char* name) {
    int size = 0;
    uint8_t* file = fileLoad(name, &size, false);
    if (!file) {
        g_log.ErrorPrintf("error : Sound ファイルが読み込めない データを確認 %s\r\n", name);
        return nullptr;
    }
    std::unique_ptr<plat::SoundBuffer> buffer;
    WaveDataInf wave;
    if (waveParse(file, static_cast<size_t>(size), &wave)) {
        buffer = audio_->CreateBuffer(wave.format, wave.size);
        if (buffer) buffer->Write(0, wave.data, wave.size);
        DebugTrace("Create Sound Buffer %s\n", name);
    } else {
        // A file we cannot read safely is as good as missing.
        g_log.ErrorPrintf("error : Sound ファイルが読み込めない データを確認 %s\r\n", name);
    }
    // Reached whether or not the parse succeeded, so the file's block is released either way.
    MemCtrlInf::Free(file);
    return buffer;
}

// The loading thread starts the manager while the main thread flushes
// requests every frame: clearing them takes the queue's lock too.
void CSoundManager::ClearRequests() {
    auto queueLock = LockSlotGuard(kLockSoundQueue);
    for (Request& r : requests_) r.id = -1;
}

// Answers 0 when all waves loaded, 1 when at least one did not, and -1 without a device. Old
// requests and buffers go first, before the device is opened again.
int CSoundManager::Init() {
    ClearRequests();
    ReleaseEffects();
    audio_ = plat::Get().audio;
    if (!audio_ || !audio_->Open()) {
        g_log.Printf("DirectSound オブジェクトの初期化が失敗したよ\r\n");
        audio_ = nullptr;
        return -1;
    }
    musicPercent_ = 100;
    sePercent_ = 100;

    // Every wave is tried, so one missing file silences only its own effects.
    std::unique_ptr<plat::SoundBuffer> waves[kWaveCount];
    int result = 0;
    for (int i = 0; i < kWaveCount; ++i) {
        waves[i] = LoadWave(kSeWaveNames[i]);
        if (!waves[i]) result = 1;
    }

    // uses counts the effects met so far for each wave, owners remembers the buffer that later
    // ones are copied from. Wave 5 belongs to effects 21, 24 and 27: 21 takes the loaded buffer,
    // the other two get duplicates.
    int uses[kWaveCount] = {};
    plat::SoundBuffer* owners[kWaveCount] = {};
    for (int id = 0; id < kSeCount; ++id) {
        ChannelInf& c = channels_[id];
        c.buffer.reset();
        c.id = id;
        c.row = nullptr;
        for (const SeRowInf& row : kSeTable) {
            if (row.id == id) c.row = &row;
        }
        // An effect without a row or with a wave number out of range keeps no buffer, and
        // FlushEffects passes over its requests.
        if (!c.row || c.row->wave < 0 || c.row->wave >= kWaveCount) continue;
        const int wave = c.row->wave;
        // The first effect of a wave plays the wave's own buffer, the others
        // copies over the same samples, so all of them can sound at once.
        if (uses[wave]++ == 0) {
            c.buffer = std::move(waves[wave]);
            // Stays null when the wave failed to load, so the later effects of that wave get no
            // buffer either.
            owners[wave] = c.buffer.get();
        } else if (owners[wave]) {
            c.buffer = audio_->DuplicateBuffer(*owners[wave]);
        }
    }
    // Set last and with release order: a thread that reads it with acquire order and finds it true
    // also sees the finished channels.
    ready_.store(true, std::memory_order_release);
    if (result == 0) g_log.Printf("DirectSound は正常に初期化されました\r\n");
    return result;
}

// The flags go with the buffers, so that ResumeAllChannels starts nothing on the basis of an
// earlier set.
void CSoundManager::ReleaseEffects() {
    for (ChannelInf& c : channels_) {
        c.buffer.reset();
        c.wasPlaying = false;
        c.resumable = false;
    }
}

// Changes the stored percentages only and touches no buffer. Requests still waiting are dropped,
// even when there is no device.
int CSoundManager::ApplyVolumes() {
    ClearRequests();
    if (!HasDevice()) return -1;
    musicPercent_ = std::clamp<int>(Config().musicVolume, 0, 100);
    sePercent_ = std::clamp<int>(Config().seVolume, 0, 100);
    return 0;
}

// The names are left in place. PreloadBGM looks at the data pointer as well as the name, so an
// emptied slot is loaded again.
void CSoundManager::FreeSlots() {
    for (TrackSlot& s : slots_) {
        MemCtrlInf::Free(s.data);
        s.data = nullptr;
        s.size = 0;
    }
}

void CSoundManager::Shutdown() {
    {
        auto music = LockSlotGuard(kLockMusic);
        tracks_.clear();
    }
    // The effects' buffers were made by the device, so they are released before it is closed.
    ReleaseEffects();
    if (HasDevice()) {
        // The stream has to go before the device closes and before FreeSlots, because it may be
        // reading from a slot's memory.
        StopStreamingBGM();
        ready_.store(false, std::memory_order_release);
        audio_->Close();
        audio_ = nullptr;
    }
    FreeSlots();
    // Nothing is left for a later start: commands and requests go too.
    auto queueLock = LockSlotGuard(kLockSoundQueue);
    for (QueueEntry& e : queue_) e = QueueEntry();
    for (Request& r : requests_) r.id = -1;
    playTrack_ = 0;
    bgmName_[0] = 0;
    for (TrackSlot& s : slots_) s.name[0] = 0;
}

// ---------------------------------------------------------------------------
// Sound effects

void CSoundManager::PlaySE(int id, int pan) {
    // Requests are packed from the front with one entry per effect, so the search ends at the
    // first free entry or at the effect's own. Nothing sounds until FlushEffects.
    if (id < 0 || id >= kSeCount) return;
    for (Request& r : requests_) {
        if (r.id == -1) {
            r.id = id;
            r.count = 1;
            r.pans[0] = pan;
            return;
        }
        if (r.id == id) {
            // A stop request stays one; repeats past 60 are dropped.
            if (r.count >= 0 && r.count < kRequestPans) r.pans[r.count++] = pan;
            return;
        }
    }
}

void CSoundManager::PlaySEAt(int id, float x) {
    PlaySE(id, PanFromX(x));
}

// A negative id stops every channel at once. Otherwise the stop is noted as a request that
// replaces the plays already noted for the effect, and since PlaySE does not turn it back, the
// stop wins until the next flush.
void CSoundManager::StopSE(int id) {
    if (id < 0) {
        if (!HasDevice()) return;
        for (ChannelInf& c : channels_) {
            if (c.buffer) c.buffer->Stop();
        }
        return;
    }
    if (id >= kSeCount) return;
    for (Request& r : requests_) {
        if (r.id == -1) {
            r.id = id;
            r.count = -1;
            return;
        }
        if (r.id == id) {
            r.count = -1;
            return;
        }
    }
}

// Acts on the buffer immediately, without a request. A play flushed later sets its own pan over
// this one.
void CSoundManager::SetSEPan(int id, float x) {
    if (!HasDevice() || id < 0 || id >= kSeCount || !channels_[id].buffer) return;
    const int pan = PanFromX(x);
    channels_[id].buffer->SetPan(pan);
    channels_[id].lastPan = pan;
}

void CSoundManager::StopAllChannels() {
    // Plays noted but not yet flushed must go as well, or the next flush would start them after
    // the stop.
    ClearRequests();
    if (HasDevice()) {
        // Noted before the stop below, after which no channel would report that it is playing.
        for (ChannelInf& c : channels_) c.resumable = c.buffer && c.buffer->IsPlaying();
    }
    StopSE(-1);
}

void CSoundManager::ResumeAllChannels() {
    if (!HasDevice()) return;
    for (ChannelInf& c : channels_) {
        // There is no SetPosition here, unlike in FlushEffects: the effect is to go on, not to
        // start over.
        if (c.resumable && c.buffer && c.row) c.buffer->Play((c.row->flags & kSeLoop) != 0);
        // Cleared in any case, so a second resume without another stop does nothing.
        c.resumable = false;
    }
}

void CSoundManager::FlushEffects() {
    if (Config().seMode == 0) return;
    auto queueLock = LockSlotGuard(kLockSoundQueue);
    for (Request& r : requests_) {
        // The first free entry marks the end, as requests are packed without gaps.
        if (r.id == -1) break;
        ChannelInf& c = channels_[r.id];
        r.id = -1;
        if (!c.buffer || !c.row) continue;
        // A fresh request overrides what StopAllChannels noted, so a later resume does not start
        // this effect again.
        c.resumable = false;
        if (r.count == -1) {
            // Read before the stop; ChannelWasPlaying reports it afterwards.
            c.wasPlaying = c.buffer->IsPlaying();
            c.buffer->Stop();
            continue;
        }
        // Several plays of one effect become one, at the average pan: 300 and -100 give 100. The
        // 64-bit sum keeps extreme pans from overflowing.
        int64_t sum = 0;
        for (int i = 0; i < r.count; ++i) sum += r.pans[i];
        const int pan = r.count > 0 ? static_cast<int>(sum / r.count) : 0;
        // An effect has a single buffer, so a new play cuts off the old one and starts from the
        // beginning.
        c.buffer->Stop();
        c.buffer->SetPosition(0);
        c.buffer->SetPan(pan);
        c.lastPan = pan;
        // Worked out for each play, so a changed volume setting is heard from the next one on.
        c.buffer->SetVolume(soundSeVolume(c.row->volume, SePercent()));
        c.buffer->Play((c.row->flags & kSeLoop) != 0);
    }
}

// The manager keeps ownership. The pointer is no longer valid once Init or Shutdown has released
// the effects.
plat::SoundBuffer* CSoundManager::Channel(int id) const {
    return id >= 0 && id < kSeCount ? channels_[id].buffer.get() : nullptr;
}

bool CSoundManager::ChannelWasPlaying(int id) const {
    return id >= 0 && id < kSeCount && channels_[id].wasPlaying;
}

// ---------------------------------------------------------------------------
// Command queue

void CSoundManager::QueueCommand(int command, int value, const char* name) {
    // Without a device nothing works the queue off: a command kept now would
    // run on a device a later Init opens.
    if (!HasDevice()) return;
    // Anything else would sit at the head of the queue for ever.
    if (command < kCmdPreload || command > kCmdChangeTrack) return;
    auto queueLock = LockSlotGuard(kLockSoundQueue);
    // The last entry is never filled, so RemoveHead always has an empty one to shift in. When the
    // others are all taken the command is dropped.
    for (int i = 0; i < kQueueSize - 1; ++i) {
        QueueEntry& e = queue_[i];
        if (e.command != kCmdNone) continue;
        e.command = command;
        e.value = value;
        e.stage = 0;
        CopyName(e.name, name);
        DebugTrace("Sound Que Add %d\r\n", command);
        return;
    }
}

// Counts up to the first empty entry, including the command that is being worked on.
int CSoundManager::QueuedCommands() const {
    auto queueLock = LockSlotGuard(kLockSoundQueue);
    int n = 0;
    while (n < kQueueSize && queue_[n].command != kCmdNone) ++n;
    return n;
}

// Hands out a copy made under the lock, since the entry may move as soon as the lock is released.
CSoundManager::QueueEntry CSoundManager::Queued(int index) const {
    auto queueLock = LockSlotGuard(kLockSoundQueue);
    return index >= 0 && index < kQueueSize ? queue_[index] : QueueEntry();
}

// Moves the later commands up by one and empties the last place: A, B becomes B and an empty
// entry. The caller must hold the queue lock.
void CSoundManager::RemoveHead() {
    int i = 0;
    for (; i < kQueueSize - 1 && queue_[i].command != kCmdNone; ++i) queue_[i] = queue_[i + 1];
    queue_[i] = QueueEntry();
}

bool CSoundManager::MemoryMode() const {
    return Config().Option(ConfigInf::kOptMusicInMemory);
}

// Works through one of two timetables. In memory mode with a slot number the track comes from the
// slot's block and needs a new stream; otherwise the existing stream is pointed at another track
// of the archive. Stage numbers without a case just let a call go by, so in memory mode Play comes
// on the eighth call and the command leaves on the twenty-first.
CSoundManager::Step CSoundManager::RunPlay(QueueEntry& e) {
    if (MemoryMode() && e.value >= 0) {
        switch (e.stage) {
            case 0:
                DebugTrace("Sound : Load Stage\r\n");
                if (LoadStreamingBGM(e.value) != 0) return Step::Remove;
                break;
            case 2: {
                DebugTrace("Sound : Reset Stage\r\n");
                auto music = LockSlotGuard(kLockMusic);
                if (stream_) stream_->Reset(0);
                break;
            }
            case 5: {
                DebugTrace("Sound : Fill Buffer Stage\r\n");
                auto music = LockSlotGuard(kLockMusic);
                if (stream_) {
                    // The flag passed is true only for a track that has a loop end.
                    stream_->FillBufferWithSound(stream_->Source().Track().record.loopEnd > 0, 0);
                }
                break;
            }
            case 7: {
                DebugTrace("Sound : Play Stage\r\n");
                auto music = LockSlotGuard(kLockMusic);
                if (stream_) stream_->Play(0, CSound::kPlayLooping);
                break;
            }
            case 20:
                return Step::Remove;
            default:
                break;
        }
        return Step::Next;
    }

    // This way reuses a stream, so StartStreamingBGM must have made one before.
    if (!stream_) return Step::Remove;
    switch (e.stage) {
        case 0: {
            DebugTrace("Sound : Stop Stage\r\n");
            auto music = LockSlotGuard(kLockMusic);
            stream_->StopAll(false);
            break;
        }
        case 1: {
            // The buffer is about to be recreated without the music lock, so the command stays at
            // this stage while a refill runs.
            if (stream_->busy) return Step::Wait;
            // PreloadBGM stores the name even when it loads nothing, so a slot number works here
            // too. Other values use the name that came with the command.
            const char* name =
                e.value >= 0 && e.value < kTrackSlots ? slots_[e.value].name : e.name;
            CopyName(bgmName_, name);
            // An unknown name gives index 0, so the first track is played instead.
            playTrack_ = FindTrack(name);
            DebugTrace("Sound : Recreate Stage\r\n");
            const MusicTrackInf* track = TrackAt(playTrack_);
            // A track that cannot be streamed leaves the music stopped.
            if (!track || !stream_->RecreateBuffer(*track)) return Step::Remove;
            break;
        }
        case 2: {
            DebugTrace("Sound : ReOpen Stage\r\n");
            if (const MusicTrackInf* track = TrackAt(playTrack_)) stream_->SetTrack(*track, 0);
            break;
        }
        case 3: {
            DebugTrace("Sound : Fill Buffer Stage\r\n");
            auto music = LockSlotGuard(kLockMusic);
            stream_->Reset(0);
            stream_->FillBufferWithSound(stream_->Source().Track().record.loopEnd > 0, 0);
            break;
        }
        case 4: {
            DebugTrace("Sound : Play Stage\r\n");
            auto music = LockSlotGuard(kLockMusic);
            stream_->Play(0, CSound::kPlayLooping);
            break;
        }
        case 6:
            return Step::Remove;
        default:
            break;
    }
    return Step::Next;
}

CSoundManager::Step CSoundManager::RunStopAndEnd(QueueEntry& e) {
    // Stage 3 deletes the stream; after that the command holds the queue head
    // until its last stage, so the next music command starts no earlier.
    if (e.stage <= kStopAndEndDeleteStage && !stream_) return Step::Remove;
    // Taken apart over several calls: stop the sound, ask the thread to quit, wait for it, then
    // delete the stream and the thread.
    switch (e.stage) {
        case 0: {
            DebugTrace("Sound : Stop Stage\r\n");
            auto music = LockSlotGuard(kLockMusic);
            stream_->StopAll(true);
            break;
        }
        case 1:
            DebugTrace("Sound : Thread Stop Stage\r\n");
            if (!streamThread_) return Step::Remove;
            streamThread_->PostQuit();
            break;
        case 2:
            DebugTrace("Sound : Thread Stop Wait Stage\r\n");
            // Waits up to 256 ms in one call. If the thread is still running it is asked again,
            // and the next ProcessQueue repeats this stage.
            if (streamThread_ && !streamThread_->WaitEnded(256)) {
                streamThread_->PostQuit();
                return Step::Wait;
            }
            break;
        case kStopAndEndDeleteStage: {
            DebugTrace("Sound : Handle Close Stage\r\n");
            {
                // The lock ends with this block, before the thread is joined below; see the
                // thread's destructor.
                auto music = LockSlotGuard(kLockMusic);
                stream_.reset();
            }
            streamThread_.reset();
            streamingSlot_ = -1;
            break;
        }
        case kStopAndEndLastStage:
            return Step::Remove;
        default:
            break;
    }
    return Step::Next;
}

CSoundManager::Step CSoundManager::RunHead(QueueEntry& e) {
    switch (e.command) {
        case kCmdPreload:
            // In memory mode the stream may be reading from a slot, so it is stopped before any
            // slot is refilled.
            if (MemoryMode()) StopStreamingBGM();
            PreloadBGM(e.value, e.name);
            // The next command may start in the same call, so a row of preloads does not take one
            // call each.
            return Step::RemoveAndGoOn;
        case kCmdPlay:
            return RunPlay(e);
        case kCmdStop:
            if (!stream_) return Step::Remove;
            if (e.stage == 0) {
                DebugTrace("Sound : Stop Stage\r\n");
                auto music = LockSlotGuard(kLockMusic);
                stream_->StopAll(true);
                return Step::Next;
            }
            return Step::Remove;
        case kCmdStopAndEnd:
            return RunStopAndEnd(e);
        case kCmdFadeOut:
            DebugTrace("Sound : Fade Out Stage %d\r\n", e.value);
            if (stream_) {
                auto music = LockSlotGuard(kLockMusic);
                // Negative times become 0 and long ones are capped before the conversion; 3
                // seconds give 180.
                const int64_t seconds = std::clamp(e.value, 0, kMaxFadeSeconds);
                stream_->StartFadeOut(static_cast<int>(seconds * 60));
            }
            return Step::Remove;
        case kCmdPause:
        case kCmdResume:
            if (Config().musicMode == 1 && stream_) {
                // Pause and Continue are called without the music lock, so they wait until no
                // refill is running.
                if (stream_->busy) return Step::Wait;
                if (e.command == kCmdPause) {
                    stream_->Pause();
                } else {
                    stream_->Continue();
                }
            }
            return Step::Remove;
        case kCmdSetVolume:
            if (stream_) {
                auto music = LockSlotGuard(kLockMusic);
                stream_->SetVolume(0);
            }
            return Step::Remove;
        case kCmdChangeTrack:
            if (stream_) {
                const MusicTrackInf* track = TrackAt(FindTrack(e.name));
                // As an unknown name finds track 0, the check for playable does not catch a
                // misspelt name.
                if (track && track->playable) stream_->ChangeTrack(*track);
            }
            return Step::Remove;
        default:
            // An empty queue also ends here: its head holds kCmdNone, and Wait makes ProcessQueue
            // leave its loop.
            return Step::Wait;
    }
}

// Runs the head command under the queue lock, then flushes the effects. Next advances the stage
// for the following call, Wait repeats the same stage, Remove takes the command out and ends the
// loop, and RemoveAndGoOn carries on with the new head.
int CSoundManager::ProcessQueue() {
    if (!HasDevice()) return 0;
    for (;;) {
        std::unique_lock queueLock(g_lockTable.Get(kLockSoundQueue));
        QueueEntry& head = queue_[0];
        const Step step = RunHead(head);
        if (step == Step::Next) ++head.stage;
        if (step != Step::Remove && step != Step::RemoveAndGoOn) break;
        RemoveHead();
        // Released before the sleep, so that other threads can add commands meanwhile.
        queueLock.unlock();
        plat::Get().clock->SleepMs(1);
        if (step == Step::Remove) break;
    }
    // Called after the loop's lock has been released, because FlushEffects takes the same one.
    FlushEffects();
    auto queueLock = LockSlotGuard(kLockSoundQueue);
    // Tells the caller which command is still pending at the head.
    return queue_[0].command;
}

// Advances a fade begun by the fade-out command; without repeated calls here the music would not
// get quieter.
void CSoundManager::FadeStep() {
    if (!HasDevice()) return;
    auto music = LockSlotGuard(kLockMusic);
    if (stream_) stream_->FadeOutStop();
}

// ---------------------------------------------------------------------------
// Music

const MusicTrackInf* CSoundManager::TrackAt(int index) const {
    // Points into the list itself, so it is valid only until LoadMusicIndex replaces the list or
    // Shutdown clears it.
    return index >= 0 && index < static_cast<int>(tracks_.size()) ? &tracks_[index] : nullptr;
}

int CSoundManager::LoadMusicIndex(const char* name) {
    int size = 0;
    uint8_t* data = fileLoad(name, &size, false);
    if (!data) return -1;
    // Parsed into a separate list, so a missing or broken file leaves the old tracks in use, and
    // the music lock is held only for the swap.
    std::vector<MusicTrackInf> tracks;
    const bool ok = musicIndexParse(data, static_cast<size_t>(size), &tracks);
    MemCtrlInf::Free(data);
    if (!ok) return -1;
    auto music = LockSlotGuard(kLockMusic);
    tracks_ = std::move(tracks);
    return 0;
}

// Compares the bare file name, so "bgm/a.wav" finds "a.wav". Backslashes count only when there is
// no slash. A null or unknown name gives 0, which callers cannot tell from a match on the first
// track.
int CSoundManager::FindTrack(const char* name) const {
    if (!name) return 0;
    const char* base = std::strrchr(name, '/');
    if (!base) base = std::strrchr(name, '\\');
    base = base ? base + 1 : name;
    char key[129];
    std::snprintf(key, sizeof key, "%s", base);
    for (size_t i = 0; i < tracks_.size(); ++i) {
        if (std::strcmp(tracks_[i].record.name, key) == 0) return static_cast<int>(i);
    }
    return 0;
}

// Comes before CStreamingSound::Create, which is given the thread as the target of its
// notifications. The new thread sleeps until it is signalled.
void CSoundManager::StartStreamThread() {
    streamThread_ = std::make_unique<StreamThreadInf>(this);
}

// Does the steps of the stop-and-end command in one go and may block until the thread has
// finished. It can be called with nothing playing.
void CSoundManager::StopStreamingBGM() {
    if (stream_) {
        DebugTrace("Streming BGM stop\r\n");
        auto music = LockSlotGuard(kLockMusic);
        stream_->StopAll(true);
    }
    if (streamThread_) {
        DebugTrace("stop m_dwNotifyThreadID\r\n");
        streamThread_->PostQuit();
    }
    // The stopped buffer notifies no more; the thread's holder joins it.
    {
        auto music = LockSlotGuard(kLockMusic);
        stream_.reset();
    }
    // Joined outside the music lock, and after the stream that was given this thread's address is
    // gone.
    streamThread_.reset();
    streamingSlot_ = -1;
    DebugTrace("stop comp\r\n");
}

void CSoundManager::SetMusicArchive(const char* archiveName) {
    char name[kNameSize];
    CopyName(name, archiveName);
    archiveName_ = name;
}

// Opens the archive at its first track without starting to play. The old stream is stopped in any
// case, so a failure leaves no music at all.
int CSoundManager::StartStreamingBGM(const char* archiveName) {
    DebugTrace("Streming BGM Start\r\n");
    SetMusicArchive(archiveName);
    StopStreamingBGM();
    const MusicTrackInf* track = TrackAt(0);
    if (!HasDevice() || !track) return -1;
    auto source = std::make_unique<CWaveFile>();
    // Opened before the thread is started, so a failure here leaves nothing to undo.
    if (!source->Open(archiveName_, *track)) return -1;
    StartStreamThread();
    auto stream = CStreamingSound::Create(*audio_, std::move(source), &StreamThreadInf::Notify,
                                          streamThread_.get());
    if (!stream) {
        streamThread_.reset();
        return -1;
    }
    auto music = LockSlotGuard(kLockMusic);
    stream_ = std::move(stream);
    return 0;
}

// Gives a slot its name and, in memory mode with a device, reads the track's bytes into it.
// Without memory mode the name is enough, and the answer is 0.
int CSoundManager::PreloadBGM(int slot, const char* name) {
    if (slot < 0 || slot >= kTrackSlots || !name) return -1;
    DebugTrace("Streming BGM PreLoad %d\r\n", slot);
    auto fileLock = LockSlotGuard(kLockFile);
    TrackSlot& s = slots_[slot];
    // Compares only as many characters as CopyName keeps, so a name that was cut still matches its
    // stored form.
    if (s.data && std::strncmp(s.name, name, kNameSize - 1) == 0) return 0;
    CopyName(s.name, name);
    if (!MemoryMode() || !HasDevice()) return 0;
    // Nothing may stream from the block that is about to go.
    if (streamingSlot_ == slot) StopStreamingBGM();
    MemCtrlInf::Free(s.data);
    // Emptied before the read, so that a failure below leaves the slot unloaded and the next
    // preload tries again.
    s.data = nullptr;
    s.size = 0;

    const MusicTrackInf* track = TrackAt(FindTrack(name));
    if (!track || !track->playable) return -1;
    int fd;
    // A signal can interrupt open before it succeeds; that is no error, and the call is repeated.
    do {
        fd = ::open(archiveName_.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        DebugTrace("error : bgmfile is not find %s\r\n", archiveName_.c_str());
        return -1;
    }
    const uint32_t size = track->record.size;
    auto* data = static_cast<uint8_t*>(MemCtrlInf::Malloc(size, "bgm"));
    uint32_t got = 0;
    // pread may deliver less than asked for, so reading goes on from got until the size is
    // reached. An answer of 0 means the file has ended. A failed allocation skips the loop and is
    // caught below.
    while (data && got < size) {
        const ssize_t n =
            ::pread(fd, data + got, size - got, static_cast<off_t>(track->record.offset) + got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<uint32_t>(n);
    }
    ::close(fd);
    // A track cut short by the archive's end is not kept half read.
    if (!data || got != size) {
        MemCtrlInf::Free(data);
        return -1;
    }
    // Filled in only after a complete read, so a slot with data always holds a whole track and its
    // matching record.
    s.track = *track;
    s.data = data;
    s.size = size;
    return 0;
}

// Makes a new stream over a slot's memory; RunPlay does the filling and playing in later stages. A
// slot without data gives -1, and the old stream is gone by then.
int CSoundManager::LoadStreamingBGM(int slot) {
    if (!HasDevice() || slot < 0 || slot >= kTrackSlots) return -1;
    DebugTrace("Streming BGM Load no %d\r\n", slot);
    if (stream_ || streamThread_) StopStreamingBGM();
    TrackSlot& s = slots_[slot];
    CopyName(bgmName_, s.name);
    std::unique_ptr<CStreamingSound> stream;
    if (s.data) {
        StartStreamThread();
        auto source = std::make_unique<CWaveFile>();
        // The slot goes on owning the block, so it must stay allocated as long as this stream
        // exists.
        source->OpenFromMemory(s.data, s.track);
        stream = CStreamingSound::Create(*audio_, std::move(source), &StreamThreadInf::Notify,
                                         streamThread_.get());
    }
    if (!stream) {
        streamThread_.reset();
        DebugTrace("error : ストリーミング用サウンドバッファを作成出来ませんでした\r\n");
        return -1;
    }
    {
        auto music = LockSlotGuard(kLockMusic);
        stream_ = std::move(stream);
    }
    // PreloadBGM compares this with its own slot number to stop the stream before it frees the
    // block.
    streamingSlot_ = slot;
    DebugTrace("load comp\r\n");
    return 0;
}

// Points at the slot's own array, so the text changes when the slot is preloaded with another
// name.
const char* CSoundManager::SlotName(int slot) const {
    return slot >= 0 && slot < kTrackSlots ? slots_[slot].name : "";
}

// A slot may have a name and still not be loaded, as when the music is streamed from the archive.
bool CSoundManager::SlotLoaded(int slot) const {
    return slot >= 0 && slot < kTrackSlots && slots_[slot].data != nullptr;
}
