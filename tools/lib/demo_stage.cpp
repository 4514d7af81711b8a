#include "tools/lib/demo_stage.h"

#include <set>
#include <string>

#include "core/mathutil.h"
#include "game/stage.h"
#include "tools/lib/demo_background.h"
#include "tools/lib/image_builder.h"

namespace {

constexpr const char* kWaveFunction = "Wave1";
constexpr int kIdlePoll = 600;
constexpr int kCell = 32;

// The enemy instructions and variables the demo uses.
constexpr int16_t kOpSpawnAt = 301;           // name, x, y, life, stored value, item
constexpr int16_t kOpAnmFile = 302;           // animation index
constexpr int16_t kOpDirSprite = 306;         // slot, first direction script
constexpr int16_t kOpAngleSpeed = 404;        // angle, speed
constexpr int16_t kOpAngleSpeedInterp = 405;  // frames, mode, angle, speed
constexpr int16_t kOpFire = 601;              // slot
constexpr int16_t kOpShotType = 602;          // slot, type, colour
constexpr int16_t kOpShotAngle = 604;         // slot, angle 1, angle 2
constexpr int16_t kOpShotSpeed = 605;         // slot, speed 1, speed 2
constexpr int16_t kOpShotCount = 606;         // slot, ways, rows
constexpr int16_t kOpShotAim = 607;           // slot, aim mode
constexpr int kVarI0 = -9985, kVarI1 = -9984, kVarI2 = -9983;
constexpr int kVarF0 = -9981, kVarF1 = -9980, kVarF2 = -9979, kVarF3 = -9978;
constexpr float kBulletSpeed = 2.0f, kBulletSlowSpeed = 1.2f;
// The script file's first animation name takes animation index 2.
constexpr int kDemoEnemyAnmIndex = 2;
// Interpolation mode 7 adds its end value every frame: the turn per frame.
constexpr int kInterpPerFrame = 7;
constexpr int kTurnFrames = 1000;

// Rows 0 and 1 both play the first stage.
bool PlaysStage1(int row) {
    return row <= 1;
}

}  // namespace

const std::vector<DemoStageSpawn>& DemoStage1Wave() {
    constexpr float kDown = kPi / 2.0f;
    // Two files of three curving in from the top corners, then one straight
    // down the middle. Every path leaves the playfield within 300 frames.
    // Aim modes: 0 a fan aimed at the player, 3 a ring, 2 a ring aimed at
    // the player (two rows, the second turned).
    static const std::vector<DemoStageSpawn> wave = {
        {0, -120.0f, -16.0f, 2.0f, kDown, -0.006f, 0, 3, 1, 0.3f},
        {20, -80.0f, -16.0f, 2.0f, kDown, -0.006f, 0, 3, 1, 0.3f},
        {40, -40.0f, -16.0f, 2.0f, kDown, -0.006f, 0, 3, 1, 0.3f},
        {90, 120.0f, -16.0f, 2.0f, kDown, 0.006f, 3, 8, 1, 0.0f},
        {110, 80.0f, -16.0f, 2.0f, kDown, 0.006f, 3, 8, 1, 0.0f},
        {130, 40.0f, -16.0f, 2.0f, kDown, 0.006f, 3, 8, 1, 0.0f},
        {180, 0.0f, -16.0f, 3.0f, kDown, 0.0f, 2, 10, 2, 0.1f},
    };
    return wave;
}

EclFile DemoStage1Ecl() {
    EclFile file;
    file.anims = {kDemoEnemyAnm};
    // The stage runs its wave again and again; the main context never ends.
    file.Add("main").Frame(0).Label("wave").Call(0, kWaveFunction).Jump(0, "wave", 0).Return();

    // Each spawn hands its path to the new enemy in F0-F2, which a spawned
    // enemy copies from its spawner.
    EclFunction& wave = file.Add(kWaveFunction);
    wave.Frame(0);
    int previous = 0;
    for (const DemoStageSpawn& s : DemoStage1Wave()) {
        if (s.time > previous) wave.Wait(0, s.time - previous);
        previous = s.time;
        wave.PushFloat(0, s.speed).PopFloat(0, EclOperand::FloatVar(kVarF0));
        wave.PushFloat(0, s.angle).PopFloat(0, EclOperand::FloatVar(kVarF1));
        wave.PushFloat(0, s.turn).PopFloat(0, EclOperand::FloatVar(kVarF2));
        wave.PushFloat(0, s.spread).PopFloat(0, EclOperand::FloatVar(kVarF3));
        wave.PushInt(0, s.aim).PopInt(0, EclOperand::IntVar(kVarI0));
        wave.PushInt(0, s.ways).PopInt(0, EclOperand::IntVar(kVarI1));
        wave.PushInt(0, s.rows).PopInt(0, EclOperand::IntVar(kVarI2));
        wave.OpString(kOpSpawnAt, 0, {}, kDemoEnemyFunction, {s.x, s.y, 1, 0, 0});
    }
    wave.Wait(0, kDemoWaveGap).Return();

    // Facing the way it flies, along its path and firing its volley until it
    // leaves the playfield (which removes it).
    file.Add(kDemoEnemyFunction)
        .Frame(0)
        .Op(kOpAnmFile, 0, {kDemoEnemyAnmIndex})
        .Op(kOpDirSprite, 0, {0, 0})
        .Op(kOpAngleSpeed, 0, {EclOperand::FloatVar(kVarF1), EclOperand::FloatVar(kVarF0)})
        .Op(kOpAngleSpeedInterp, 0,
            {kTurnFrames, kInterpPerFrame, EclOperand::FloatVar(kVarF2), 0.0})
        .Op(kOpShotType, 0, {0, kDemoBulletType, kDemoBulletColour})
        .Op(kOpShotSpeed, 0, {0, kBulletSpeed, kBulletSlowSpeed})
        .Op(kOpShotCount, 0, {0, EclOperand::IntVar(kVarI1), EclOperand::IntVar(kVarI2)})
        .Op(kOpShotAim, 0, {0, EclOperand::IntVar(kVarI0)})
        .Op(kOpShotAngle, 0, {0, 0.0, EclOperand::FloatVar(kVarF3)})
        .Wait(0, kDemoFirstVolley)
        .Label("fire")
        .Op(kOpFire, 0, {0})
        .Wait(0, kDemoFirePeriod)
        .Jump(0, "fire", 0)
        .Return();
    return file;
}

EclFile DemoIdleStageEcl() {
    EclFile file;
    file.anims = {kDemoEnemyAnm};
    file.Add("main").Frame(0).Label("idle").Wait(0, kIdlePoll).Jump(0, "idle", 0).Return();
    return file;
}

AnmFile DemoEnemyAnm() {
    // Four 32 x 32 looks side by side, each with a shape of its own.
    AnmEntry entry =
        AnmEntry::Embedded(GlyphSheetImage(4, 1, kCell, kCell, 0xFFE05070u, 0x00000000u));
    entry.AddSpriteGrid(4, 1, kCell, kCell);
    AnmScript front;
    front.Sprite(0, 0).Stay(0);
    AnmScript left;
    left.Sprite(0, 1).Stay(0);
    AnmScript right;
    right.Sprite(0, 2).Stay(0);
    // Back to the front through the turning look.
    AnmScript fromLeft;
    fromLeft.Sprite(0, 1).Sprite(4, 0).Stay(4);
    AnmScript fromRight;
    fromRight.Sprite(0, 2).Sprite(4, 0).Stay(4);
    AnmScript other;
    other.Sprite(0, 3).Stay(0);
    for (AnmScript* s : {&front, &left, &right, &fromLeft, &fromRight, &other})
        entry.AddScript(std::move(*s));
    AnmFile file;
    file.Add(std::move(entry));
    return file;
}

std::vector<ArcSource> DemoStageFiles() {
    std::vector<ArcSource> files;
    std::set<std::string> seen;
    const std::vector<uint8_t> stage1 = DemoStage1Ecl().Build();
    const std::vector<uint8_t> idle = DemoIdleStageEcl().Build();
    for (int n = 0; n < kStageCount; ++n) {
        const std::string name = stageGetRow(n)->script;
        if (!seen.insert(name).second) continue;
        files.push_back({name, PlaysStage1(n) ? stage1 : idle});
    }
    files.push_back({kDemoEnemyAnm, DemoEnemyAnm().Build()});
    for (ArcSource& f : DemoBackgroundFiles()) files.push_back(std::move(f));
    return files;
}
