// Decoding speed of the LZSS codec against zlib's inflate on the same
// game-like data (sprite pixels, script records, mixed-language text).
// Prints each decoder's MB/s and the ratio ours / inflate at the end.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/memctrl.h"
#include "pack/lzss.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Sprite sheets: transparent borders, flat runs, gradients and shading rows,
// with the same sprites repeated in several colourings.
Bytes Sprites(size_t size, std::mt19937& rng) {
    Bytes out;
    while (out.size() < size) {
        // Width and height are drawn separately from 16, 32 and 64, so sprites need not be square.
        int w = 16 << (rng() % 3);
        int h = 16 << (rng() % 3);
        uint8_t tint = static_cast<uint8_t>(rng());
        int style = static_cast<int>(rng() % 3);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int dx = x - w / 2;
                int dy = y - h / 2;
                // A disc about the centre with squared radius w * h / 5: at 32 x 32 that is 204, a
                // radius of about 14, which fits. At 16 x 64 the limit is the same and the disc is
                // clipped at the sides. Pixels outside stay four zero bytes, which gives the long
                // transparent runs.
                bool inside = dx * dx + dy * dy < w * h / 5;
                uint8_t r = 0, g = 0, b = 0, a = 0;
                if (inside) {
                    a = 0xFF;
                    if (style == 0) {
                        r = tint;
                        g = static_cast<uint8_t>(y * 255 / h);
                        b = static_cast<uint8_t>(x * 255 / w);
                    } else if (style == 1) {
                        // Grey bands four rows high, 16 levels apart; the cast wraps a sum past
                        // 255 back to the dark end.
                        r = g = b = static_cast<uint8_t>(tint + (y / 4) * 16);
                    } else {
                        // A checkerboard of 2 x 2 pixel cells, the red differing by one bit.
                        r = static_cast<uint8_t>(tint ^ ((x / 2 + y / 2) & 1 ? 0x20 : 0));
                        g = 0x80;
                        b = static_cast<uint8_t>(0xFF - tint);
                    }
                    if (rng() % 16 == 0) r = static_cast<uint8_t>(r + rng() % 8);  // dithering
                }
                out.insert(out.end(), {b, g, r, a});
            }
        }
    }
    // The loop stops after a whole sprite, so the last one is cut to give exactly the asked size.
    out.resize(size);
    return out;
}

// Script bytecode: fixed-size records (time, opcode, size, difficulty mask,
// operands), opcodes and operands from small sets.
Bytes Script(size_t size, std::mt19937& rng) {
    static const uint16_t kOps[] = {1, 2, 11, 12, 21, 43, 45, 256, 257, 260, 400, 401, 500};
    Bytes out;
    int32_t time = 0;
    // Low byte first by shifting, so the bytes are the same whatever the host's byte order.
    auto put32 = [&out](int32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    while (out.size() < size) {
        // About three records in four keep the previous time; the others move it on by 0 to 59, so
        // it never runs backwards.
        time += rng() % 4 == 0 ? static_cast<int32_t>(rng() % 60) : 0;
        uint16_t op = kOps[rng() % 13];
        // The operand count depends on the opcode alone, so records of one opcode share a length:
        // 43 % 4 is 3, giving 4 operands.
        int operands = 1 + static_cast<int>(op % 4);
        put32(time);
        out.push_back(static_cast<uint8_t>(op));
        out.push_back(static_cast<uint8_t>(op >> 8));
        // The header takes 12 bytes (4 time, 2 opcode, this size, one 0xFF, 4 mask); with 4
        // operands the record is 28.
        out.push_back(static_cast<uint8_t>(12 + 4 * operands));
        out.push_back(0xFF);
        put32(static_cast<int32_t>(0xFF00 | (rng() % 4)));
        for (int i = 0; i < operands; ++i) {
            int kind = static_cast<int>(rng() % 3);
            // Three operand families: multiples of 8 up to 120, 10000 to 10007, and bit patterns
            // that read as floats from 1.0 up in steps of 1/128.
            put32(kind == 0   ? static_cast<int32_t>(rng() % 16) * 8
                  : kind == 1 ? 10000 + static_cast<int32_t>(rng() % 8)
                              : static_cast<int32_t>(0x3F800000 + (rng() % 64) * 0x10000));
        }
    }
    out.resize(size);
    return out;
}

// Dialogue and menu text: Shift-JIS words and ASCII, in lines.
Bytes Text(size_t size, std::mt19937& rng) {
    static const char* const kWords[] = {
        "\x93\x47\x82\xcc",
        "\x92\x65\x96\x8b",
        "\x83\x58\x83\x65\x81\x5b\x83\x57",
        "\x82\xcd",
        "\x82\xf0",
        "\x82\xc5\x82\xb7\x81\x42",
        "\x8e\x84\x82\xcc",
        "\x83\x7b\x83\x58",
        "stage ",
        "score ",
        "graze ",
        "bonus ",
        "extend!",
        "Spell Card ",
        "\x81\x75",
        "\x81\x76",
        "%d ",
        "@",
    };
    Bytes out;
    while (out.size() < size) {
        int words = 3 + static_cast<int>(rng() % 12);
        for (int i = 0; i < words; ++i) {
            // The modulus must equal the number of entries in kWords.
            const char* w = kWords[rng() % 18];
            out.insert(out.end(), w, w + std::strlen(w));
        }
        out.push_back('\r');
        out.push_back('\n');
    }
    // The cut may split a two-byte character, which is harmless as the codecs see plain bytes.
    out.resize(size);
    return out;
}

struct Sample {
    Bytes plain;
    Bytes lzss;
    Bytes deflate;
};

// Builds a kind's data on first use and caches it, so both decoders work from the same plain
// bytes. The returned reference stays good because a std::map does not move its elements on
// insertion. Kind 0 joins all three parts (4.5 MiB); kinds 1 to 3 hold one part each.
const Sample& GetSample(int kind) {
    static std::map<int, Sample> samples;
    auto found = samples.find(kind);
    if (found != samples.end()) return found->second;
    // A fixed seed per kind makes the data repeat from run to run.
    std::mt19937 rng(20240 + kind);
    Sample s;
    constexpr size_t kPart = 1536 * 1024;
    if (kind == 0 || kind == 1) s.plain = Sprites(kPart, rng);
    if (kind == 0 || kind == 2) {
        Bytes b = Script(kPart, rng);
        s.plain.insert(s.plain.end(), b.begin(), b.end());
    }
    if (kind == 0 || kind == 3) {
        Bytes b = Text(kPart, rng);
        s.plain.insert(s.plain.end(), b.begin(), b.end());
    }
    int packedSize = 0;
    uint8_t* packed = LzssCompress(s.plain.data(), static_cast<int>(s.plain.size()), &packedSize);
    // Copied out first, because the compressor's buffer goes back through MemCtrlInf::Free.
    s.lzss.assign(packed, packed + packedSize);
    MemCtrlInf::Free(packed);
    // In and out value: the worst-case capacity going in, the real compressed size coming back, to
    // which the buffer is then trimmed.
    uLongf deflated = compressBound(s.plain.size());
    s.deflate.resize(deflated);
    compress2(s.deflate.data(), &deflated, s.plain.data(), s.plain.size(), 9);
    s.deflate.resize(deflated);
    return samples.emplace(kind, std::move(s)).first->second;
}

// The order must follow the kinds in GetSample, and kind must be 0 to 3 as the index is not
// checked.
const char* KindName(int kind) {
    static const char* const kNames[] = {"mixed", "sprites", "script", "text"};
    return kNames[kind];
}

// Counts plain bytes, not packed ones, so the two decoders' rates compare directly. This also
// yields the bytes_per_second counter that RatioReporter reads.
void SetCommon(benchmark::State& state, const Sample& s, size_t packed) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.plain.size()));
    state.SetLabel(KindName(static_cast<int>(state.range(0))));
    state.counters["packed%"] = 100.0 * static_cast<double>(packed) / s.plain.size();
}

void BM_LzssDecode(benchmark::State& state) {
    const Sample& s = GetSample(static_cast<int>(state.range(0)));
    // Allocated before the loop to keep it out of the timing.
    Bytes out(s.plain.size());
    for (auto _ : state) {
        uint8_t* r = LzssDecompress(s.lzss.data(), static_cast<int>(s.lzss.size()), out.data(),
                                    static_cast<int>(out.size()));
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    // Checked once, after the timing, on what the last iteration left. An error here also keeps
    // the run out of the closing ratios.
    if (out != s.plain) state.SkipWithError("LZSS decode differs");
    SetCommon(state, s, s.lzss.size());
}

void BM_Inflate(benchmark::State& state) {
    const Sample& s = GetSample(static_cast<int>(state.range(0)));
    Bytes out(s.plain.size());
    for (auto _ : state) {
        // Set again each time, since uncompress overwrites it with the size it produced.
        uLongf size = out.size();
        int rc = uncompress(out.data(), &size, s.deflate.data(), s.deflate.size());
        benchmark::DoNotOptimize(rc);
        benchmark::ClobberMemory();
    }
    if (out != s.plain) state.SkipWithError("inflate differs");
    SetCommon(state, s, s.deflate.size());
}

// The time includes releasing the result, as each call hands back a new buffer.
void BM_LzssCompress(benchmark::State& state) {
    const Sample& s = GetSample(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int size = 0;
        uint8_t* packed = LzssCompress(s.plain.data(), static_cast<int>(s.plain.size()), &size);
        benchmark::DoNotOptimize(packed);
        MemCtrlInf::Free(packed);
    }
    SetCommon(state, s, s.lzss.size());
}

// DenseRange includes both ends, giving names such as BM_LzssDecode/0, which PrintRatios rebuilds
// to find the rates.
BENCHMARK(BM_LzssDecode)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzssCompress)->Arg(0)->Unit(benchmark::kMillisecond);

// Keeps the decoders' throughput per data kind for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Prints the usual table first, then stores the rates by name; a later run of the same name
    // replaces the earlier.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto rate = run.counters.find("bytes_per_second");
            if (run.error_occurred || rate == run.counters.end()) continue;
            std::string name = run.benchmark_name();
            rates_[name] = rate->second.value;
        }
    }
    void PrintRatios() const {
        for (int kind = 0; kind < 4; ++kind) {
            char ourName[32], zlibName[32];
            std::snprintf(ourName, sizeof ourName, "BM_LzssDecode/%d", kind);
            std::snprintf(zlibName, sizeof zlibName, "BM_Inflate/%d", kind);
            auto ours = rates_.find(ourName);
            auto zlib = rates_.find(zlibName);
            // A benchmark filter or a failed run can leave one side missing; that kind is then
            // passed over.
            if (ours == rates_.end() || zlib == rates_.end()) continue;
            // Above 1 means LZSS is faster: 600 against 400 MiB/s prints 1.50.
            std::printf(
                "%-8s LZSS decode %8.1f MiB/s, inflate %8.1f MiB/s, ratio ours/inflate %.2f\n",
                KindName(kind), ours->second / 1048576.0, zlib->second / 1048576.0,
                ours->second / zlib->second);
        }
    }

  private:
    std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Must follow the run, which fills the reporter's rates.
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
