// Any bytes as a compiled script file, loaded and, when the loader takes it,
// run twice. First each of its first functions as the main context of a bare
// owner with a few variables. Then as side 0's enemy script on the null
// platform: its first functions spawned as enemies beside a player and the
// side's bullet, item and laser managers, and the enemies, bullets, items and
// lasers run for a number of frames, so that the enemy instructions
// (variables that resolve into motion records, spawns, sprites, bullet
// patterns and their steps, lasers and theirs, life, events, drops and
// deaths) run too. No script may crash the program or run without end inside
// one frame.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bullet/bullet.h"
#include "bullet/item.h"
#include "bullet/laser.h"
#include "core/log.h"
#include "core/memctrl.h"
#include "core/mother.h"
#include "core/rand.h"
#include "enemy/enemy.h"
#include "enemy/enemyctl.h"
#include "game/gamestate.h"
#include "pack/arc_mngr.h"
#include "pack/arc_writer.h"
#include "platform/null/null_gfx.h"
#include "player/player.h"
#include "script/ecl_format.h"
#include "script/eclres.h"
#include "script/eclvm.h"
#include "sprite/sprtlib.h"
#include "tools/demo/bullet_anm.h"
#include "tools/format/ecl_builder.h"

namespace {

constexpr int kFunctions = 4;
constexpr int kFrames = 40;
constexpr int kEnemyFrames = 30;
constexpr const char* kBaseScript = "fuzzbase.ecl";
// The enemies' animation index 2 draws from the bullet sprite file, loaded
// once into a slot the enemy controller does not release.
constexpr int kEnemyAnmSlot = 40;
constexpr int kEnemyAnmIndex = 2;

// Owner variables -101..-104 (ints) and -105..-108 (floats); every other
// opcode is accepted and does nothing, except that 300 stops for the frame.
class FuzzOwner : public SptInf {
  public:
    int ExecCommand(SptExec& x) override { return x.opcode() == 300 ? -1 : 0; }
    int32_t GetIntVar(int id) override {
        int32_t* p = RefIntVar(id);
        return p != nullptr ? *p : 0;
    }
    int32_t* RefIntVar(int id) override {
        return id <= -101 && id >= -104 ? &ints[-101 - id] : nullptr;
    }
    float GetFloatVar(int id) override {
        float* p = RefFloatVar(id);
        return p != nullptr ? *p : 0.0f;
    }
    float* RefFloatVar(int id) override {
        return id <= -105 && id >= -108 ? &floats[-105 - id] : nullptr;
    }

    int32_t ints[4] = {};
    float floats[4] = {};
};

void RunBare(SptResourceInf& res) {
    for (int function = 0; function < res.functionCount && function < kFunctions; ++function) {
        FuzzOwner owner;
        owner.mainCtx.rankMask = static_cast<uint8_t>(1u << (function % 5));
        owner.StartMain(&res, function);
        for (int frame = 0; frame < kFrames; ++frame) {
            if (owner.RunAll(frame % 7 == 6 ? 0.0f : 1.0f) != 0) break;
        }
    }
}

[[noreturn]] void SetUpFailed(const char* why) {
    std::fprintf(stderr, "eclrun: %s\n", why);
    std::abort();
}

// What the enemies need, made once: an archive with the bullet sprites and a
// base script, the sprite manager, a player and side 0's bullet manager.
struct World {
    World() {
        EclFile base;
        base.Add("fuzz_base").Frame(0).Wait(0, 1000).Return();
        const ArcBuildResult archive =
            ArcBuild({{"bullet.anm", BulletAnmFile().Build()}, {kBaseScript, base.Build()}});
        if (!archive.ok) SetUpFailed("cannot build the archive");
        char path[] = "/tmp/qelo_eclrun_XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) SetUpFailed("cannot create the archive file");
        FILE* f = fdopen(fd, "wb");
        const bool written =
            f != nullptr &&
            std::fwrite(archive.bytes.data(), 1, archive.bytes.size(), f) == archive.bytes.size();
        if (f == nullptr || std::fclose(f) != 0 || !written)
            SetUpFailed("cannot write the archive");
        const bool opened = g_arcMngr.Open(path);
        std::remove(path);  // the reader keeps what it needs
        if (!opened) SetUpFailed("cannot open the archive");

        g_mother.device = std::make_unique<plat::NullDevice>(plat::PresentParams());
        g_sprtCtrl = new SprtCtrlInf();
        SprtGroupInf* bullets = preloadAnimAsync(BulletInf::kAnmSlot, "bullet.anm");
        enemyGroup = preloadAnimAsync(kEnemyAnmSlot, "bullet.anm");
        while (!g_sprtCtrl->IsAnimLoadDone()) g_sprtCtrl->postloadAnimTick();
        if (bullets == nullptr || !bullets->IsReady() || enemyGroup == nullptr ||
            !enemyGroup->IsReady()) {
            SetUpFailed("cannot load the bullet sprites");
        }
        player = MemCtrlInf::New<PlayerInf>("fuzz PlayerInf");
        if (player == nullptr) SetUpFailed("no player");
        *player->GetPos() = FVector(0.0f, 400.0f, 0.0f);
        g_gameState.sides[0].player.Set(player);
        manager = BulletInf::Create(0);
        if (manager == nullptr) SetUpFailed("no bullet manager");
        items = ItemInf::Create(0);
        if (items == nullptr) SetUpFailed("no item manager");
        lasers = LaserInf::Create(0);
        if (lasers == nullptr) SetUpFailed("no laser manager");
    }

    SprtGroupInf* enemyGroup = nullptr;
    PlayerInf* player = nullptr;
    BulletInf* manager = nullptr;
    ItemInf* items = nullptr;
    LaserInf* lasers = nullptr;
};

World& TheWorld() {
    static World world;
    return world;
}

// The sprite manager's frame, as the game's chains run it: scripts advance,
// and sprites marked for deletion are freed.
void UpdateSprites() {
    g_sprtCtrl->OnCalcGame();
    g_sprtCtrl->OnCalc();
}

void RunEnemies(std::vector<uint8_t> image) {
    // Animation names in the include block would be loaded and waited for,
    // which needs the main thread's loading ticks: the block is ignored here
    // (the loader's own target reads it).
    const size_t extra = ecl::Read16(image.data() + ecl::kOffExtraSize);
    if (extra >= 4 && image.size() >= ecl::kHeaderSize + extra &&
        std::memcmp(image.data() + ecl::kHeaderSize, ecl::kAnimMagic, 4) == 0) {
        image[ecl::kHeaderSize] = 0;
    }
    World& world = TheWorld();
    randGameplay().Seed(1234);
    world.manager->Reset();
    EnemyCtrlInf* ctrl = EnemyCtrlInf::Create(0, kBaseScript);
    if (ctrl == nullptr) SetUpFailed("no enemy controller");
    ctrl->SetAnmGroup(kEnemyAnmIndex, world.enemyGroup);
    EclResourceInf* res = ctrl->GetResource();
    if (res->Load(image.data(), image.size()) >= 0) {
        // The file's own functions, in the order of its table.
        std::vector<const char*> names;
        for (int i = 0; i < res->functionCount && names.size() < kFunctions; ++i) {
            const SptFuncEntry* f = res->Function(i);
            if (f->entry >= image.data() && f->entry < image.data() + image.size())
                names.push_back(f->name);
        }
        for (size_t i = 0; i < names.size(); ++i) {
            EnemyArgInf a;
            a.position = FVector(static_cast<float>(i) * 40.0f - 60.0f, 100.0f, 0.0f);
            a.mirror = static_cast<int32_t>(i & 1);
            a.life = 100;
            a.vars.ints[0] = static_cast<int32_t>(i);
            a.vars.floats[0] = static_cast<float>(i);
            ctrl->Spawn(names[i], a, nullptr);
        }
        for (int frame = 0; frame < kEnemyFrames; ++frame) {
            ctrl->Calc();
            world.lasers->CalcAll();
            world.manager->CalcAll();
            world.items->Calc();
            world.lasers->DrawAll();
            UpdateSprites();
        }
    }
    // Every sprite the run left goes, so that inputs do not pile them up.
    EnemyCtrlInf::DeleteForSide(0);
    world.lasers->DeleteAll();
    world.items->Reset();
    world.manager->Reset();
    g_sprtCtrl->DeleteSlotSprts(kEnemyAnmSlot, false);
    UpdateSprites();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> image(data, data + size);
    bool loaded = false;
    {
        SptResourceInf res;
        if (res.Load(image.data(), image.size()) >= 0) {
            loaded = true;
            RunBare(res);
        }
    }
    if (loaded) RunEnemies(image);
    g_log = LogInf();
    return 0;
}
