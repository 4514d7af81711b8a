#include "tools/demo/demo_stage.h"

#include <set>
#include <string>

#include "core/mathutil.h"
#include "game/stage.h"
#include "tools/demo/demo_art.h"
#include "tools/demo/demo_background.h"
#include "tools/demo/demo_front.h"
#include "tools/demo/demo_stone.h"
#include "tools/demo/demo_timeline.h"
#include "tools/format/ecl_ops.h"
#include "tools/format/image_builder.h"

namespace {

constexpr int kIdlePoll = 600;
constexpr int kCell = 32;

constexpr float kDropScatter = 40.0f;
constexpr float kBulletSpeed = 2.0f, kBulletSlowSpeed = 1.2f;
constexpr int kMainFlags = 0x1 | 0x2 | 0x20 | 0x400;  // no damage, contact, hidden, no kill-all
constexpr int kEndOfStage = -2;
constexpr const char* kBossDownFunction = "BossDown";
constexpr const char* kBossCard2Function = "BossCard2";
constexpr int kDemoCard1Id = 0;

// The closing dialogue (which opens the stage clear screen), the stage's
// end, and the main context waiting on.
void AddDemoStageEnd(EclFunction& main) {
    main.Op(kOpDialogue, 0, {1})
        .Op(kOpWaitDialogue, 0, {})
        .Op(kOpDialogue, 0, {kEndOfStage})
        .Label("done")
        .Wait(0, kIdlePoll)
        .Jump(0, "done", 0)
        .Return();
}

// The boss: in boss slot 0, each card with its time limit (its life event
// fires when it is shot down to 1 or time runs out). Cards are declared
// from multiples of 4, so each difficulty keeps its own record.
void AddDemoBoss(EclFile& file) {
    // The first card at once: rings turning a little each volley, more
    // bullets to a ring on harder difficulties.
    EclFunction& boss = file.Add(kDemoBossFunction);
    boss.Frame(0)
        .Op(kOpAnmFile, 0, {kDemoBossAnmIndex})
        .Op(kOpMainSprite, 0, {0, 0})
        .Op(kOpHurtSize, 0, {48.0f, 48.0f})
        .Op(kOpBossSlot, 0, {0})
        .Op(kOpLife, 0, {kDemoBossLife})
        .OpString(kOpEvent, 0, {0, 1, kDemoCardFrames}, kBossCard2Function)
        .OpCard(kOpCardByRank, 0, kDemoCard1Id, kDemoCardFrames, 0, kDemoCardName)
        .Op(kOpShotType, 0, {0, kDemoBulletType, kDemoBulletColour})
        .Op(kOpShotSpeed, 0, {0, 1.6, 1.6})
        .Op(kOpRankInt, 0, {EclOperand::IntVar(kVarI3), 8, 16, 24, 32})
        .Op(kOpShotCount, 0, {0, EclOperand::IntVar(kVarI3), 1})
        .Op(kOpShotAim, 0, {0, 3})
        // Two quiet seconds show the card's name and bonus on a clear field.
        .Wait(0, 120)
        .Label("fire");
    constexpr int kTurns = 6;
    for (int k = 0; k < kTurns; ++k) {
        boss.Op(kOpShotAngle, 0, {0, 0.07 * k, 0.0}).Op(kOpFire, 0, {0});
        boss.Op(kOpRankWait, 0, {32, 8, 8, 8});
    }
    boss.Jump(0, "fire", 0).Return();

    // The second card: the first one's bullets turned into items, then
    // rings of scattered speeds and, from Normal on, fans of line lasers, wider on harder
    // difficulties (the extra lasers carry rank masks); on Lunatic they
    // nearly fill the bullet and laser pools.
    EclFunction& card2 = file.Add(kBossCard2Function);
    card2.Frame(0)
        .Op(kOpCardEnd, 0, {})
        .Op(kOpCancelToItems, 0, {800.0f, 900.0f})
        .Op(kOpLife, 0, {kDemoBossLife})
        .OpString(kOpEvent, 0, {0, 1, kDemoCard2Frames}, kBossDownFunction)
        .OpCard(kOpCardByRank, 0, kDemoCard2Id, kDemoCard2Frames, 0, kDemoCard2Name)
        .Op(kOpShotType, 0, {0, kDemoBulletType, 5})
        .Op(kOpShotSpeed, 0, {0, 1.0, 1.2})
        .Op(kOpRankInt, 0, {EclOperand::IntVar(kVarI3), 6, 24, 40, 64})
        .Op(kOpShotCount, 0, {0, EclOperand::IntVar(kVarI3), 2})
        .Op(kOpShotAim, 0, {0, 7})
        .Op(kOpShotType, 0, {1, kDemoLaserType, kDemoLineColour})
        .Op(kOpShotSpeed, 0, {1, 2.0, 2.0})
        .Op(kOpLaserSizes, 0, {1, 0.0, 60.0, 0.0, 8.0})
        .Wait(0, 60)
        .Label("fire")
        .Op(kOpShotAngle, 0, {0, 0.0, 0.0})
        .Op(kOpFire, 0, {0});
    // Laser k of the fan joins on the first difficulty whose count covers it.
    constexpr int kFanFrom[] = {0, 4, 8, 28};
    for (int k = 0; k < kFanFrom[3]; ++k) {
        int rank = 0;
        while (k >= kFanFrom[rank]) ++rank;
        const EclOpts opts{static_cast<uint8_t>((0xFFu << rank) & 0xFFu), 0};
        const float angle =
            kPi / 2.0f + 0.1f * static_cast<float>((k + 1) / 2) * (k % 2 == 0 ? 1.0f : -1.0f);
        card2.Op(kOpShotAngle, 0, {1, angle, 0.0}, opts).Op(kOpLaserLine, 0, {1}, opts);
    }
    card2.Op(kOpRankWait, 0, {70, 20, 12, 6})
        .Op(kOpShotAngle, 0, {0, 0.1, 0.0})
        .Op(kOpFire, 0, {0})
        .Op(kOpRankWait, 0, {70, 20, 12, 6})
        .Jump(0, "fire", 0)
        .Return();
    file.Add(kBossDownFunction).Frame(0).Op(kOpCardEnd, 0, {}).Op(kOpDie, 0, {}).Return();
}

// The wave function and the enemies it spawns.
void AddDemoWave(EclFile& file) {
    // Each spawn hands its path to the new enemy in F0-F2, which a spawned
    // enemy copies from its spawner.
    EclFunction& wave = file.Add(kDemoWaveFunction);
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
        wave.OpString(kOpSpawnAt, 0, {}, kDemoEnemyFunction, {s.x, s.y, s.life, 0, s.item});
    }
    wave.Wait(0, kDemoWaveGap).Return();

    // Facing the way it flies, along its path and firing its volley until it
    // leaves the playfield (which removes it) or is shot down.
    file.Add(kDemoEnemyFunction)
        .Frame(0)
        .Op(kOpHurtSize, 0, {kDemoHurtSize, kDemoHurtSize})
        .Op(kOpDropCount, 0, {kItemPower, kDemoPowerDrops})
        .Op(kOpDropCount, 0, {kItemPoint, kDemoPointDrops})
        .Op(kOpDropScatter, 0, {kDropScatter, kDropScatter})
        .OpString(kOpDeathFunction, 0, {}, kDemoDefeatFunction)
        .Op(kOpAnmFile, 0, {kDemoEnemyAnmIndex})
        .Op(kOpDirSprite, 0, {0, 0})
        .Op(kOpEffect, 0, {kDemoAppearEffect})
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
    file.Add(kDemoDefeatFunction)
        .Frame(0)
        .Op(kOpCountDefeat, 0, {})
        .Op(kOpScore, 0, {kDemoDefeatReward})
        .Return();
}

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
    // The last of each file and the one down the middle drop a main item.
    static const std::vector<DemoStageSpawn> wave = {
        {0, -120.0f, -16.0f, 2.0f, kDown, -0.006f, 0, 3, 1, 0.3f, 60, 0},
        {20, -80.0f, -16.0f, 2.0f, kDown, -0.006f, 0, 3, 1, 0.3f, 60, 0},
        {40, -40.0f, -16.0f, 2.0f, kDown, -0.006f, 0, 3, 1, 0.3f, 60, kItemPowerLevel},
        {90, 120.0f, -16.0f, 2.0f, kDown, 0.006f, 3, 8, 1, 0.0f, 60, 0},
        {110, 80.0f, -16.0f, 2.0f, kDown, 0.006f, 3, 8, 1, 0.0f, 60, 0},
        {130, 40.0f, -16.0f, 2.0f, kDown, 0.006f, 3, 8, 1, 0.0f, 60, kItemPowerLevel},
        {180, 0.0f, -16.0f, 3.0f, kDown, 0.0f, 2, 10, 2, 0.1f, 150, kItemLifePiece},
    };
    return wave;
}

EclFile DemoStage1Ecl() {
    EclFile file;
    file.anims = {kDemoEnemyAnm, kDemoBossAnm};
    // The main context runs the timeline; it waits on once the stage has
    // ended.
    EclFunction& main = file.Add("main");
    // Unseen and untouchable: the dialogue's kill-all passes it by.
    main.Frame(0).Op(kOpSetFlags, 0, {kMainFlags}).Op(kOpStageLogo, 0, {});
    DemoAddStage1Timeline(file, main);
    AddDemoBoss(file);
    AddDemoWave(file);

    constexpr float kStill = -999999.0f;  // a step operand that keeps the value
    constexpr int kTopAndRight = 1 | 8;
    constexpr uint8_t kFromNormal = 0xFE;  // rank mask: every difficulty but Easy
    const int line = kDemoLineColour, inf = kDemoInfiniteColour, curve = kDemoCurveColour;
    EclFunction& lasers = file.Add(kDemoLaserFunction);
    lasers.Frame(0)
        .Op(kOpAnmFile, 0, {kDemoEnemyAnmIndex})
        .Op(kOpDirSprite, 0, {0, 0})
        .Op(kOpMainSprite, 0, {1, kDemoRingSparkScript})
        // Everything goes to the right, away from where the player (who
        // starts in the middle and the end-to-end check moves left) stands.
        // Slot 1: up and to the right, reflecting off the top and right walls.
        .Op(kOpShotType, 0, {1, kDemoLaserType, line})
        .Op(kOpShotAngle, 0, {1, -0.8, 0.0})
        .Op(kOpShotSpeed, 0, {1, 5.0, 5.0})
        .Op(kOpLaserSizes, 0, {1, 0.0, 90.0, 0.0, 10.0})
        .Op(kOpStep, 0, {1, 0, 0, 6, 2, kTopAndRight, -1.0, 0.0})
        // Slot 2: down and to the right, turning slowly further right, phases
        // of 1, 1/3, 2 and 1/3 seconds.
        .Op(kOpShotType, 0, {2, kDemoLaserType, inf})
        .Op(kOpShotAngle, 0, {2, 1.1, 0.0})
        .Op(kOpShotSpeed, 0, {2, 8.0, 8.0})
        .Op(kOpLaserSizes, 0, {2, 0.0, 520.0, 0.0, 24.0})
        .Op(kOpLaserTimes, 0, {2, 60, 20, 120, 20, 0})
        // Slot 3: 40 nodes, bending for a second from its 20th frame on.
        .Op(kOpShotType, 0, {3, kDemoLaserType, curve})
        .Op(kOpShotAngle, 0, {3, 0.5, 0.0})
        .Op(kOpShotSpeed, 0, {3, 3.0, 3.0})
        .Op(kOpLaserSizes, 0, {3, 0.0, 0.0, 0.0, 12.0})
        .Op(kOpLaserTimes, 0, {3, 40, 0, 0, 0, 0})
        .Op(kOpStep, 0, {3, 0, 0, 3, 60, 20, 0.0, -0.025})
        // Slot 4: a beam (it keeps its place in the list and shows nothing;
        // the last one is cancelled by its id first).
        .Op(kOpShotType, 0, {4, kDemoLaserType, line})
        .Op(kOpLaserSizes, 0, {4, 0.0, 0.0, 200.0, 4.0})
        // Slot 5: a fan of bullets that become line lasers after 40 frames.
        .Op(kOpShotType, 0, {5, kDemoBulletType, kDemoBulletColour})
        .Op(kOpShotSpeed, 0, {5, 1.5, 1.5})
        .Op(kOpShotCount, 0, {5, 5, 1})
        .Op(kOpShotAim, 0, {5, 1})
        .Op(kOpShotAngle, 0, {5, 0.3, 0.35})
        .Op(kOpStep, 0, {5, 0, 0, 30, 40, 0, 0.0, 0.0})
        .Op(kOpStepLong, 0, {5, 1, 0, 27, 0, kDemoLaserType, line, 1, kStill, 3.0, 0.0, 50.0})
        .Op(kOpStepLong, 0, {5, 2, 0, 0, -1, -1, 3, 0, 0.0, 6.0, 0.0, 0.0});
    // A while of volleys, then up and away before the laser sections.
    for (int cycle = 0; cycle < kDemoLaserCycles; ++cycle) {
        lasers.Op(kOpLaserLine, 0, {1})
            .Wait(0, 30)
            .Op(kOpLaserInfinite, 0, {2, 1})
            .Op(kOpLaserTurn, 0, {1, -0.004})
            .Wait(0, 30)
            .Op(kOpLaserCurve, 0, {3})
            .Op(kOpLaserCancel, 0, {2})
            .Op(kOpLaserBeam, 0, {4, 2})
            // The fan that turns into lasers is aimed: not on Easy.
            .Op(kOpFire, 0, {5}, EclOpts{kFromNormal, 0})
            .Wait(0, 150);
    }
    lasers.Op(kOpLaserCancel, 0, {2})
        .Op(kOpAngleSpeed, 0, {-kPi / 2.0f, 1.5})
        .Wait(0, kIdlePoll)
        .Return();
    DemoAddStoneFunctions(file);
    return file;
}

EclFile DemoShortStageEcl() {
    EclFile file;
    file.anims = {kDemoEnemyAnm, kDemoBossAnm};
    EclFunction& main = file.Add("main");
    main.Frame(0)
        .Op(kOpSetFlags, 0, {kMainFlags})
        .Op(kOpStageLogo, 0, {})
        .Call(0, kDemoWaveFunction)
        .Op(kOpMarks, 0, {1})
        .Op(kOpScore, 0, {kDemoWaveReward});
    AddDemoStageEnd(main);
    AddDemoWave(file);
    DemoAddStoneFunctions(file);
    return file;
}

AnmFile DemoEnemyAnm() {
    // Four 32 x 32 looks side by side: the drone facing, turning left and
    // right, and the crystal.
    AnmEntry entry = AnmEntry::Embedded(DemoEnemyImage());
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
    // The ring spark reads its radius from the sprite's x scale each frame.
    constexpr int16_t kOpSpriteEffect = 508;
    constexpr int kRingSpark = 7;
    AnmScript ring;
    ring.Show(0)
        .Scale(0, static_cast<float>(kDemoRingSparkRadius), 1.0f)
        .Op(kOpSpriteEffect, 0, {kRingSpark})
        .Wait(0);
    std::vector<AnmScript> scripts;
    for (AnmScript* s : {&front, &left, &right, &fromLeft, &fromRight, &other, &ring})
        scripts.push_back(std::move(*s));
    DemoAddStoneLooks(scripts, 3);
    for (AnmScript& s : scripts) entry.AddScript(std::move(s));
    AnmFile file;
    file.Add(std::move(entry));
    return file;
}

AnmFile DemoBossAnm() {
    // One large look in the enemies' colours; the card's cut-ins and the
    // dialogue's figure and portrait show it too.
    AnmEntry entry = AnmEntry::Embedded(DemoBossImage());
    entry.AddSpriteGrid(1, 1, 2 * kCell, 2 * kCell);
    for (int n = 0; n < kDemoBossScripts; ++n) {
        AnmScript s;
        if (n == 0) {
            // Over the bullets' layer: its rings leave from its middle.
            s.Layer(0, kDemoBossLayer).Sprite(0, 0).Stay(0);
        } else if (n == 13 || n == 21) {
            // A cut-in crossing the field's upper half, fading out.
            s.Layer(0, 29).Sprite(0, 0).Pos(0, 320.0f, 160.0f, 0.0f).Scale(0, 2.0f, 2.0f);
            s.FadeTo(0, 60, 0, 0).Delete(60);
        } else if (n == 12 || n == 17) {
            // Over the playfield's right side while the dialogue runs.
            s.Layer(0, 29).Pos(0, 340.0f, 260.0f, 0.0f).Scale(0, 2.0f, 2.0f);
            s.Sprite(0, 0).Wait(0).InterruptLabel(0, 1).Delete(0);
        } else {
            s.Stay(0);
        }
        entry.AddScript(std::move(s));
    }
    AnmFile file;
    file.Add(std::move(entry));
    return file;
}

std::vector<ArcSource> DemoStageFiles() {
    std::vector<ArcSource> files;
    std::set<std::string> seen;
    const std::vector<uint8_t> stage1 = DemoStage1Ecl().Build();
    const std::vector<uint8_t> shortStage = DemoShortStageEcl().Build();
    for (int n = 0; n < kStageCount; ++n) {
        const std::string name = stageGetRow(n)->script;
        if (!seen.insert(name).second) continue;
        files.push_back({name, PlaysStage1(n) ? stage1 : shortStage});
    }
    files.push_back({kDemoEnemyAnm, DemoEnemyAnm().Build()});
    files.push_back({kDemoBossAnm, DemoBossAnm().Build()});
    // The side panel's file, the stage logo and the dialogue files.
    for (ArcSource& f : DemoFrontFiles()) files.push_back(std::move(f));
    for (ArcSource& f : DemoBackgroundFiles()) files.push_back(std::move(f));
    return files;
}
