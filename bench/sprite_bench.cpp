// One frame of the sprite manager's calculation step with 20,000 live sprites,
// each running a typical animation script: an eased move, a turn, a colour
// change and a fade restarted every 60 frames, a counter stepped every frame,
// and a wait for the next frame. Reports sprites per millisecond.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/mathutil.h"
#include "core/rand.h"
#include "core/sprtlib.h"
#include "core/timer.h"
#include "pack/ArcMngr.h"
#include "pack/ArcWriter.h"

namespace {

constexpr int kSprites = 20000;
constexpr int kSlot = 1;
constexpr char kFileName[] = "bench.anm";

// Script variables.
constexpr int kI0 = 10000;
constexpr int kRandAngle = 10010;
constexpr int kRandSigned = 10012;
constexpr int kFloatRange = 10027;

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, size_t at, uint16_t v) {
    std::memcpy(&b[at], &v, sizeof v);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    std::memcpy(&b[at], &v, sizeof v);
}

// One 32-bit operand, literal or naming a variable.
struct Word {
    uint32_t bits;
    bool var;
};
Word I(int v) {
    return {static_cast<uint32_t>(v), false};
}
Word F(float v) {
    return {std::bit_cast<uint32_t>(v), false};
}
Word IVar(int id) {
    return {static_cast<uint32_t>(id), true};
}
Word FVar(int id) {
    return {std::bit_cast<uint32_t>(static_cast<float>(id)), true};
}

void Append16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Append32(Bytes& b, uint32_t v) {
    Append16(b, static_cast<uint16_t>(v));
    Append16(b, static_cast<uint16_t>(v >> 16));
}

class ScriptWriter {
  public:
    size_t Here() const { return bytes_.size(); }
    void Op(int16_t opcode, int16_t time, std::initializer_list<Word> operands) {
        uint16_t mask = 0;
        size_t k = 0;
        for (const Word& w : operands) {
            if (w.var) mask |= static_cast<uint16_t>(1u << k);
            ++k;
        }
        Append16(bytes_, static_cast<uint16_t>(opcode));
        Append16(bytes_, static_cast<uint16_t>(8 + 4 * operands.size()));
        Append16(bytes_, static_cast<uint16_t>(time));
        Append16(bytes_, mask);
        for (const Word& w : operands) Append32(bytes_, w.bits);
    }
    Bytes Finish() {
        Op(-1, 0, {});
        return bytes_;
    }

  private:
    Bytes bytes_;
};

Bytes TypicalScript() {
    ScriptWriter w;
    w.Op(300, 0, {I(0)});
    w.Op(101, 0, {FVar(kFloatRange), F(200.0f)});
    const int top = static_cast<int>(w.Here());
    w.Op(407, 0, {I(60), I(4), FVar(kRandSigned), FVar(kRandSigned), F(0.0f)});
    w.Op(411, 0, {I(60), I(0), FVar(kRandAngle)});
    w.Op(408, 0, {I(60), I(0), I(255), I(128), I(0)});
    w.Op(409, 0, {I(60), I(0), I(0)});
    w.Op(100, 0, {IVar(kI0), I(0)});
    const int step = static_cast<int>(w.Here());
    w.Op(102, 1, {IVar(kI0), I(1)});
    w.Op(208, 1, {IVar(kI0), I(59), I(step), I(0)});
    w.Op(200, 1, {I(top), I(0)});
    return w.Finish();
}

// One entry: a blank 256x256 texture, one 32x32 rectangle, one script.
Bytes AnmFileBytes() {
    const Bytes script = TypicalScript();
    constexpr size_t kSpriteTable = 0x40;
    constexpr size_t kScriptTable = kSpriteTable + 4;
    constexpr size_t kRecord = kScriptTable + 8;
    constexpr size_t kName = kRecord + 40;
    constexpr size_t kScript = kName + 8;
    Bytes b(kScript + script.size(), 0);
    Put32(b, 0x00, 8);
    Put16(b, 0x04, 1);
    Put16(b, 0x06, 1);
    Put16(b, 0x0a, 256);
    Put16(b, 0x0c, 256);
    Put16(b, 0x0e, 1);
    Put32(b, 0x10, kName);
    Put32(b, kSpriteTable, kRecord);
    Put32(b, kScriptTable, 0);
    Put32(b, kScriptTable + 4, kScript);
    const float record[9] = {0, 0, 32, 32, 0, 0, 1, 1, 0};
    for (int i = 0; i < 9; ++i) Put32(b, kRecord + 4 + 4 * i, std::bit_cast<uint32_t>(record[i]));
    std::memcpy(&b[kName], "@bench", 7);
    std::memcpy(&b[kScript], script.data(), script.size());
    return b;
}

class SpriteWorld {
  public:
    bool Init() {
        const ArcBuildResult archive = ArcBuild({{kFileName, AnmFileBytes()}});
        if (!archive.ok) return Fail(archive.error.c_str());
        path_ = "/tmp/qelo_sprite_bench_" + std::to_string(getpid()) + ".dat";
        FILE* f = std::fopen(path_.c_str(), "wb");
        if (f == nullptr) return Fail("cannot write the archive");
        std::fwrite(archive.bytes.data(), 1, archive.bytes.size(), f);
        std::fclose(f);
        if (!g_arcMngr.Open(path_.c_str())) return Fail("cannot open the archive");

        manager_ = new SprtCtrlInf();
        g_sprtCtrl = manager_;
        group_ = preloadAnimAsync(kSlot, kFileName);
        if (group_ == nullptr) return Fail("cannot load the animation file");
        while (!manager_->IsAnimLoadDone()) manager_->postloadAnimTick();
        if (!group_->IsReady()) return Fail("the animation file did not build");

        g_rand[kRandPresentation].Seed(12345);
        for (int i = 0; i < kSprites; ++i) {
            const FVector pos(static_cast<float>(i % 384), static_cast<float>(i / 384 * 8), 0);
            SprtID id;
            group_->CreateSprtEx(&id, nullptr, 0, &pos, 0.0f, 10, 0);
            if (id.id == 0) return Fail("a sprite was refused");
            // Spread the restarts over the frames.
            for (int k = 0; k < i % 60; ++k) manager_->getSprt(id)->RunScript();
        }
        return true;
    }
    ~SpriteWorld() {
        delete manager_;
        g_sprtCtrl = nullptr;
        g_arcMngr.Close();
        if (!path_.empty()) std::remove(path_.c_str());
    }
    void Frame() { manager_->UpdateMainList(); }

  private:
    static bool Fail(const char* why) {
        std::fprintf(stderr, "sprite_bench: %s\n", why);
        return false;
    }

    std::string path_;
    SprtCtrlInf* manager_ = nullptr;
    SprtGroupInf* group_ = nullptr;
};

void BM_SpriteFrame(benchmark::State& state) {
    SpriteWorld world;
    if (!world.Init()) {
        state.SkipWithError("set-up failed");
        return;
    }
    for (int i = 0; i < 120; ++i) world.Frame();
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        world.Frame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["sprites_per_ms"] =
        static_cast<double>(kSprites) * static_cast<double>(state.iterations()) / (seconds * 1e3);
}
BENCHMARK(BM_SpriteFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
