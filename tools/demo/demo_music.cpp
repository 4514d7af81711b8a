#include "tools/demo/demo_music.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <numbers>
#include <set>
#include <string>
#include <string_view>

#include "core/soundmgr.h"

namespace {

// Music is mono at half the CD rate: the mixer resamples, and the archive
// stays a few megabytes.
constexpr plat::PcmFormat kMusicFormat{1, 22050, 16};
// The format every sound effect is recorded in.
constexpr plat::PcmFormat kSeFormat{2, 44100, 16};

// Xorshift noise, so every build writes the same bytes.
class Noise {
  public:
    double Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return static_cast<double>(s_ >> 8) / 8388608.0 - 1.0;
    }

  private:
    uint32_t s_ = 0x2545F491u;
};

double MidiHz(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// A loop of float samples; what is written past its end comes round to its
// start, so note tails cross the loop point without a click.
class Loop {
  public:
    Loop(int frames, int rate) : samples_(static_cast<size_t>(frames)), rate_(rate) {}

    int Rate() const { return rate_; }
    void Add(long frame, double value) {
        const long n = static_cast<long>(samples_.size());
        samples_[static_cast<size_t>(((frame % n) + n) % n)] += static_cast<float>(value);
    }
    const std::vector<float>& Samples() const { return samples_; }

  private:
    std::vector<float> samples_;
    int rate_;
};

// Attack, then a fall to `sustain` over `decay` seconds, and a short release
// at the note's end, so every note starts and stops at zero.
double Envelope(double t, double length, double attack, double decay, double sustain) {
    constexpr double kRelease = 0.03;
    double level =
        t < attack ? t / attack : sustain + (1.0 - sustain) * std::exp(-(t - attack) / decay);
    if (t > length - kRelease) level *= std::max(0.0, (length - t) / kRelease);
    return level;
}

enum class Voice { Lead, Bass, Arp };

void Note(Loop& loop, double start, double length, int midi, double amp, Voice voice) {
    const int rate = loop.Rate();
    const double hz = MidiHz(midi);
    const long first = std::lround(start * rate);
    const long frames = std::lround(length * rate);
    for (long i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0.0;
        switch (voice) {
            case Voice::Lead: {
                // A soft square (odd harmonics) with a late, slow vibrato.
                const double vib =
                    t > 0.15 ? 0.004 * std::sin(2 * std::numbers::pi * 5.5 * t) : 0.0;
                const double phase = 2 * std::numbers::pi * hz * t * (1.0 + vib);
                v = std::sin(phase) + std::sin(3 * phase) / 3 + std::sin(5 * phase) / 6 +
                    std::sin(7 * phase) / 12;
                v *= Envelope(t, length, 0.008, 0.12, 0.55);
                break;
            }
            case Voice::Bass: {
                const double phase = 2 * std::numbers::pi * hz * t;
                v = std::sin(phase) - std::sin(3 * phase) / 9 + std::sin(5 * phase) / 25 +
                    0.5 * std::sin(phase / 2);
                v *= Envelope(t, length, 0.005, 0.09, 0.35);
                break;
            }
            case Voice::Arp: {
                const double phase = 2 * std::numbers::pi * hz * t;
                v = std::sin(phase) + 0.3 * std::sin(2 * phase);
                v *= Envelope(t, length, 0.004, 0.05, 0.0);
                break;
            }
        }
        loop.Add(first + i, amp * v);
    }
}

void Kick(Loop& loop, double start, double amp) {
    const int rate = loop.Rate();
    const long first = std::lround(start * rate);
    double phase = 0.0;
    for (long i = 0; i < rate / 5; ++i) {
        const double t = static_cast<double>(i) / rate;
        phase += 2 * std::numbers::pi * (45.0 + 110.0 * std::exp(-t / 0.03)) / rate;
        loop.Add(first + i, amp * std::sin(phase) * std::exp(-t / 0.09));
    }
}

void Snare(Loop& loop, Noise& noise, double start, double amp) {
    const int rate = loop.Rate();
    const long first = std::lround(start * rate);
    for (long i = 0; i < rate / 6; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double body = 0.5 * std::sin(2 * std::numbers::pi * 190.0 * t) * std::exp(-t / 0.04);
        loop.Add(first + i, amp * (noise.Next() * std::exp(-t / 0.05) + body));
    }
}

void Hat(Loop& loop, Noise& noise, double start, double amp) {
    const int rate = loop.Rate();
    const long first = std::lround(start * rate);
    double last = 0.0;
    for (long i = 0; i < rate / 25; ++i) {
        const double t = static_cast<double>(i) / rate;
        // The difference of successive noise keeps only its hiss.
        const double n = noise.Next();
        loop.Add(first + i, amp * 0.5 * (n - last) * std::exp(-t / 0.012));
        last = n;
    }
}

// Semitones of the scale's seven degrees.
using Scale = int[7];
constexpr Scale kMinor = {0, 2, 3, 5, 7, 8, 10};
constexpr Scale kDorian = {0, 2, 3, 5, 7, 9, 10};
constexpr Scale kHarmonic = {0, 2, 3, 5, 7, 8, 11};
constexpr Scale kMajor = {0, 2, 4, 5, 7, 9, 11};

// Scale step `degree` (0 the key note, 7 an octave up) in semitones.
int Step(const Scale& scale, int degree) {
    const int octave = degree >= 0 ? degree / 7 : (degree - 6) / 7;
    return 12 * octave + scale[degree - 7 * octave];
}

struct TrackDef {
    const char* name;
    int bpm;
    int key;  // the key note, as a MIDI number, in the melody's octave
    const Scale& scale;
    // One chord per bar: the scale degree of its root, '1' to '7'.
    const char* chords;
    // Eight eighths per bar: a scale degree ('0'-'9', 'a' = 10 ...), '-'
    // holds the note before, '.' rests.
    const char* melody;
    // Sixteen sixteenths, the same every bar: 'k' kick, 's' snare, 'h' hat,
    // 'x' kick and hat, '.' nothing.
    const char* drums;
    bool arpeggio;
};

constexpr int kBars = 8;

// The title, the three stages and their bosses, the ranking.
constexpr TrackDef kTracks[] = {
    {"qelo_01.wav", 118, 74, kDorian, "14146711",
     "4-3-4-6-5---4---2-3-4-2-0-------4-3-4-6-7---8-7-6-5-4-3-4-------", "k...h...s...h..h", true},
    {"qelo_02.wav", 150, 69, kMinor, "16711645",
     "0-076-4-5-4-3-2-3-4-5-7-6--5-4--0-076-4-5-4-3-4-5-6-7-9-8--7----", "k.h.s.h.k.khs.hh", false},
    {"qelo_03.wav", 166, 64, kHarmonic, "11651145",
     "7-6-7-4-3-4-6-7-8-7-6-4-6---5---7-6-7-9-a-9-8-7-6-4-3-1-2---1---", "x.hkshh.x.hks.hs", true},
    {"qelo_04.wav", 140, 67, kDorian, "14171457",
     "2-4-5-4-2-1-0---2-4-5-7-6-5-4---2-4-5-4-2-1-0-1-2-5-4-2-1-------", "k.h.s.hkk.h.s.h.", false},
    {"qelo_05.wav", 170, 72, kMinor, "16741675",
     "0-3-5-7-6-5-3-5-7-8-7-5-3---2---0-3-5-7-a-9-7-8-7-5-6-4-5-------", "x.hks.hkx.hks.hh", true},
    {"qelo_06.wav", 156, 66, kMinor, "14671465",
     "4-4-5-6-7-6-5-4-3-3-4-5-6---4---4-4-5-6-7-9-8-7-6-5-4-3-4-------", "k.h.shh.k.hks.h.", false},
    {"qelo_07.wav", 176, 71, kHarmonic, "11651645",
     "7-7-6-7-9-8-7-6-4-5-6-4-3---2---7-7-6-7-9-a-b-9-8-7-6-2-4-------", "x.hkshhkx.hks.hs", true},
    {"zobiq_08.wav", 96, 65, kMajor, "15641451",
     "2---1-0-1---4---3---2-1-2-------2---1-0-1---6-5-4-3-2-1-0-------", "....h.......h...", true},
};
constexpr bool WholeBars(const TrackDef& def) {
    return std::string_view(def.chords).size() == kBars &&
           std::string_view(def.melody).size() == 8 * kBars &&
           std::string_view(def.drums).size() == 16;
}
static_assert(std::all_of(std::begin(kTracks), std::end(kTracks), WholeBars));

int Degree(char c) {
    return c <= '9' ? c - '0' : c - 'a' + 10;
}

std::vector<uint8_t> ToPcm16(const std::vector<float>& samples, int channels, double gain) {
    std::vector<uint8_t> pcm;
    pcm.reserve(samples.size() * 2 * static_cast<size_t>(channels));
    for (float s : samples) {
        const double v = std::clamp(s * gain, -1.0, 1.0);
        const auto q = static_cast<int16_t>(std::lround(v * 32767.0));
        for (int c = 0; c < channels; ++c) {
            pcm.push_back(static_cast<uint8_t>(q & 0xFF));
            pcm.push_back(static_cast<uint8_t>((q >> 8) & 0xFF));
        }
    }
    return pcm;
}

MusicTrack Compose(const TrackDef& def) {
    const double beat = 60.0 / def.bpm;
    const double bar = 4 * beat;
    const int rate = kMusicFormat.samplesPerSec;
    Loop loop(static_cast<int>(std::lround(kBars * bar * rate)), rate);
    Noise noise;

    for (int b = 0; b < kBars; ++b) {
        const double t0 = b * bar;
        const int root = def.chords[b] - '1';
        const int bassNote = def.key - 24 + Step(def.scale, root);
        // Bass in eighths: root, root, octave, root, fifth, root, octave, fifth.
        constexpr int kBassSteps[8] = {0, 0, 7, 0, 4, 0, 7, 4};
        for (int e = 0; e < 8; ++e) {
            const int note = def.key - 24 + Step(def.scale, root + kBassSteps[e]);
            Note(loop, t0 + e * beat / 2, beat / 2, e == 0 ? bassNote : note, 0.22, Voice::Bass);
        }
        // The chord, spread in sixteenths, or held as a soft pad.
        const int chord[3] = {root, root + 2, root + 4};
        for (int s = 0; s < 16; ++s) {
            const int note = def.key - 12 + Step(def.scale, chord[s % 3] + (s % 6 >= 3 ? 7 : 0));
            if (def.arpeggio) {
                Note(loop, t0 + s * beat / 4, beat / 4, note, 0.07, Voice::Arp);
            } else if (s % 4 == 2) {
                Note(loop, t0 + s * beat / 4, beat / 2, note, 0.06, Voice::Arp);
            }
        }
        for (int s = 0; s < 16; ++s) {
            const double at = t0 + s * beat / 4;
            switch (def.drums[s]) {
                case 'x':
                    Kick(loop, at, 0.5);
                    Hat(loop, noise, at, 0.12);
                    break;
                case 'k':
                    Kick(loop, at, 0.5);
                    break;
                case 's':
                    Snare(loop, noise, at, 0.22);
                    break;
                case 'h':
                    Hat(loop, noise, at, 0.12);
                    break;
                default:
                    break;
            }
        }
    }

    const std::string melody = def.melody;
    for (size_t i = 0; i < melody.size(); ++i) {
        const char c = melody[i];
        if (c == '-' || c == '.') continue;
        size_t end = i + 1;
        while (end < melody.size() && melody[end] == '-') ++end;
        const int note = def.key + Step(def.scale, Degree(c));
        Note(loop, static_cast<double>(i) * beat / 2, static_cast<double>(end - i) * beat / 2, note,
             0.16, Voice::Lead);
    }

    // Scaled so the loudest sample stays a little under full scale.
    float peak = 0.0f;
    for (float s : loop.Samples()) peak = std::max(peak, std::fabs(s));
    MusicTrack track;
    track.name = def.name;
    track.format = kMusicFormat;
    track.pcm = ToPcm16(loop.Samples(), kMusicFormat.channels, peak > 0 ? 0.7 / peak : 1.0);
    return track;
}

// Sound effects, by the family their name belongs to.
enum class SoundShape { Tone, Shot, Graze, Item, EnemyDeath, PlayerDeath, Bomb, Menu, Fanfare };

SoundShape ShapeOf(const std::string& name) {
    const auto starts = [&](const char* prefix) { return name.rfind(prefix, 0) == 0; };
    if (starts("se_plst")) return SoundShape::Shot;
    if (starts("se_graze")) return SoundShape::Graze;
    if (starts("se_item") || starts("se_changeitem")) return SoundShape::Item;
    if (starts("se_enep")) return SoundShape::EnemyDeath;
    if (starts("se_pldead")) return SoundShape::PlayerDeath;
    if (starts("se_nep") || starts("se_big")) return SoundShape::Bomb;
    if (starts("se_ok") || starts("se_select") || starts("se_cancel") || starts("se_pause") ||
        starts("se_invalid")) {
        return SoundShape::Menu;
    }
    if (starts("se_extend") || starts("se_cardget") || starts("se_bonus") || starts("se_trophy") ||
        starts("se_powerup")) {
        return SoundShape::Fanfare;
    }
    return SoundShape::Tone;
}

std::vector<float> Effect(SoundShape shape, double hz) {
    const int rate = kSeFormat.samplesPerSec;
    const auto seconds = [&](double s) { return static_cast<size_t>(s * rate); };
    Noise noise;
    std::vector<float> out;
    const auto fill = [&](double length, auto sample) {
        out.resize(seconds(length));
        for (size_t i = 0; i < out.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            // A few milliseconds of fade at both ends: no click.
            const double edge = std::min({1.0, t / 0.002, (length - t) / 0.004});
            out[i] = static_cast<float>(edge * sample(t));
        }
    };
    switch (shape) {
        case SoundShape::Shot:  // a quick falling tick
            fill(0.04, [&](double t) {
                return 0.5 * std::sin(2 * std::numbers::pi * (1800.0 - 12000.0 * t) * t) *
                           std::exp(-t / 0.012) +
                       0.15 * noise.Next() * std::exp(-t / 0.005);
            });
            break;
        case SoundShape::Graze: {  // a thin hiss
            double last = 0.0;
            fill(0.05, [&](double t) {
                const double n = noise.Next();
                const double v = (n - last) * 0.4 * std::exp(-t / 0.015);
                last = n;
                return v;
            });
            break;
        }
        case SoundShape::Item:  // two rising blips
            fill(0.07, [&](double t) {
                const double f = t < 0.035 ? 1320.0 : 1760.0;
                return 0.4 * std::sin(2 * std::numbers::pi * f * t) *
                       std::exp(-std::fmod(t, 0.035) / 0.02);
            });
            break;
        case SoundShape::EnemyDeath:  // a noisy pop with a falling body
            fill(0.15, [&](double t) {
                return (0.5 * noise.Next() +
                        0.4 * std::sin(2 * std::numbers::pi * (300.0 - 900.0 * t) * t)) *
                       std::exp(-t / 0.04);
            });
            break;
        case SoundShape::PlayerDeath:  // a long falling sweep through noise
            fill(0.35, [&](double t) {
                return (0.45 * std::sin(2 * std::numbers::pi * (900.0 - 1100.0 * t) * t) +
                        0.3 * noise.Next()) *
                       std::exp(-t / 0.14);
            });
            break;
        case SoundShape::Bomb: {  // a low rumble: noise through a slow low-pass
            double low = 0.0;
            fill(0.4, [&](double t) {
                low += 0.06 * (noise.Next() - low);
                return (3.0 * low + 0.4 * std::sin(2 * std::numbers::pi * 55.0 * t)) *
                       std::exp(-t / 0.2);
            });
            break;
        }
        case SoundShape::Menu:  // a clean short tone
            fill(0.05,
                 [&](double t) { return 0.35 * std::sin(2 * std::numbers::pi * hz * 2 * t); });
            break;
        case SoundShape::Fanfare:  // a rising arpeggio
            fill(0.12, [&](double t) {
                const int step = std::min(2, static_cast<int>(t / 0.04));
                const double f = hz * 2 * std::pow(2.0, (step == 0 ? 0 : step == 1 ? 4 : 7) / 12.0);
                return 0.35 * std::sin(2 * std::numbers::pi * f * t) *
                       std::exp(-std::fmod(t, 0.04) / 0.04);
            });
            break;
        case SoundShape::Tone:
            fill(0.04, [&](double t) { return 0.25 * std::sin(2 * std::numbers::pi * hz * t); });
            break;
    }
    return out;
}

MusicArchive BuildDemoMusic() {
    std::vector<MusicTrack> tracks;
    for (const TrackDef& def : kTracks) tracks.push_back(Compose(def));
    return BuildMusicArchive(tracks);
}

}  // namespace

const MusicArchive& DemoMusic() {
    // Composed once: tests and the data writer ask for it often.
    static const MusicArchive music = BuildDemoMusic();
    return music;
}

std::vector<ArcSource> DemoSeWaves() {
    std::vector<ArcSource> waves;
    std::set<std::string> seen;
    for (int i = 0; i < CSoundManager::kWaveCount; ++i) {
        const std::string name = kSeWaveNames[i];
        // One name is listed twice; the archive holds each file once.
        if (!seen.insert(name).second) continue;
        // A quarter tone apart, from 220 Hz up, so the plain tones differ too.
        const double hz = 220.0 * std::pow(2.0, i / 24.0);
        waves.push_back({name, BuildWave(kSeFormat, ToPcm16(Effect(ShapeOf(name), hz),
                                                            kSeFormat.channels, 1.0))});
    }
    return waves;
}
