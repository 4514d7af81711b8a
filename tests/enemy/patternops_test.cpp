// Enemy bullet pattern instructions 600-633: the slot fields, firing from the
// enemy or a fixed origin, the copy-on-write of the shared pattern, transform
// steps at an index or at the cursor, the area cancels, the boss aura and the
// slot bounds.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bullet/bullet_fixture.h"
#include "core/main.h"
#include "core/mother.h"
#include "enemy/enemy.h"
#include "enemy/enemyctl.h"
#include "enemy/enemyops.h"
#include "enemy/ins_table.h"
#include "script/eclvm.h"
#include "sprite/rendermesh.h"
#include "tools/format/ecl_builder.h"

namespace {

constexpr const char* kPatternScript = "e4pattern.ecl";

class PatternOpsTest : public BulletTest {
  protected:
    void SetUp() override {
        BulletTest::SetUp();
        EclFile file;
        file.Add("stay").Frame(0).Wait(0, 100000).Return();
        // Fires one bullet at once whose first step spawns another "volley"
        // where the bullet is, which fires in its first frame in turn.
        file.Add("volley")
            .Frame(0)
            .Op(kCounts, 0, {0, 1, 1})
            .OpString(kStepName, 0, {0, 0}, "volley")
            .Op(kStep, 0, {0, 0, 0, 24, 0, 0, 0.0f, 0.0f})
            .Op(kFire, 0, {0})
            .Wait(0, 100000)
            .Return();
        AddFile(kPatternScript, file.Build());
        ctrl = EnemyCtrlInf::Create(0, kPatternScript);
        ASSERT_NE(ctrl, nullptr);
        EnemyArgInf a;
        a.position = {50.0f, 100.0f, 0.0f};
        enemy = ctrl->Spawn("stay", a, nullptr);
        ASSERT_NE(enemy, nullptr);
        SetPlayer(0.0f, 400.0f);
    }
    void TearDown() override {
        EnemyCtrlInf::DeleteForSide(0);
        BulletTest::TearDown();
    }

    // One instruction of the enemy's main context, as its script would run
    // it; the instruction's bytes are gone once it has run.
    int Run(const Ins& i) {
        EclFunction f;
        f.Op(i.opcode, 0, i.args);
        return RunBytes(f);
    }
    void Run(std::initializer_list<Ins> list) {
        for (const Ins& i : list) EXPECT_EQ(Run(i), 0) << i.opcode;
    }
    int RunBytes(const EclFunction& f) {
        const std::vector<uint8_t> bytes = f.Bytes();
        SptExec x(enemy->mainCtx, bytes.data());
        return ecl::enemy::Exec(*enemy, x);
    }

    EnemyPatternInf& Slot(size_t n) { return enemy->data.patterns.at(n); }

    EnemyCtrlInf* ctrl = nullptr;
    EnemyInf* enemy = nullptr;
};

void ExpectStep(const EtamaTransformInf& t, int noWait, int kind, std::vector<int> ip,
                std::vector<float> fp, const std::string& what) {
    EXPECT_EQ(t.noWait, noWait) << what;
    EXPECT_EQ(t.kind, kind) << what;
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(t.ip[k], k < ip.size() ? ip[k] : 0) << what << " ip" << k;
        EXPECT_FLOAT_EQ(t.fp[k], k < fp.size() ? fp[k] : 0.0f) << what << " fp" << k;
    }
}

TEST_F(PatternOpsTest, InstructionsWriteTheirSlotFields) {
    struct Case {
        const char* what;
        Ins ins;
        std::function<void(const EnemyPatternInf&)> check;
    };
    const Case cases[] = {
        {"type and colour",
         {kTypeColour, {3, 7, 2}},
         [](const EnemyPatternInf& s) {
             EXPECT_EQ(s.shot.type, 7);
             EXPECT_EQ(s.shot.colour, 2);
         }},
        {"offset",
         {kOffset, {3, 4.0f, -6.0f}},
         [](const EnemyPatternInf& s) {
             EXPECT_FLOAT_EQ(s.offset.x, 4.0f);
             EXPECT_FLOAT_EQ(s.offset.y, -6.0f);
         }},
        {"angles are normalised",
         {kAngles, {3, 7.0f, -0.5f}},
         [](const EnemyPatternInf& s) {
             EXPECT_FLOAT_EQ(s.shot.angle1, 7.0f - kTwoPi);
             EXPECT_FLOAT_EQ(s.shot.angle2, -0.5f);
         }},
        {"speeds",
         {kSpeeds, {3, 1.5f, 3.0f}},
         [](const EnemyPatternInf& s) {
             EXPECT_FLOAT_EQ(s.shot.speed1, 1.5f);
             EXPECT_FLOAT_EQ(s.shot.speed2, 3.0f);
         }},
        {"ways and rows are 16-bit",
         {kCounts, {3, 70000, 5}},
         [](const EnemyPatternInf& s) {
             EXPECT_EQ(s.shot.ways, static_cast<int16_t>(70000));
             EXPECT_EQ(s.shot.rows, 5);
         }},
        {"aim mode",
         {kAimMode, {3, 0x10004}},
         [](const EnemyPatternInf& s) { EXPECT_EQ(s.pattern->aimMode, 4); }},
        {"sounds",
         {kSounds, {3, -1, 12}},
         [](const EnemyPatternInf& s) {
             EXPECT_EQ(s.pattern->shotSound, -1);
             EXPECT_EQ(s.pattern->stepSound, 12);
         }},
        {"polar offset",
         {kPolar, {3, kPi / 2.0f, 10.0f}},
         [](const EnemyPatternInf& s) {
             EXPECT_NEAR(s.offset.x, 0.0f, 1e-5f);
             EXPECT_FLOAT_EQ(s.offset.y, 10.0f);
         }},
        {"distance",
         {kDistance, {3, 24.0f}},
         [](const EnemyPatternInf& s) { EXPECT_FLOAT_EQ(s.pattern->distance, 24.0f); }},
        {"an origin in the field",
         {kOrigin, {3, 0.0f, 30.0f}},
         [](const EnemyPatternInf& s) {
             EXPECT_FLOAT_EQ(s.origin.x, 0.0f);
             EXPECT_FLOAT_EQ(s.origin.y, 30.0f);
             EXPECT_FLOAT_EQ(s.origin.z, 1.0f);
         }},
        {"an origin far left is off",
         {kOrigin, {3, -999.0f, 30.0f}},
         [](const EnemyPatternInf& s) { EXPECT_FLOAT_EQ(s.origin.z, 0.0f); }},
    };
    for (const Case& c : cases) {
        enemy->data.patterns.clear();
        EXPECT_EQ(Run(c.ins), 0) << c.what;
        // The list grows to the slot; the slots before it stay empty.
        ASSERT_EQ(enemy->data.patterns.size(), 4u) << c.what;
        EXPECT_EQ(Slot(0).pattern, nullptr) << c.what;
        ASSERT_NE(Slot(3).pattern, nullptr) << c.what;
        SCOPED_TRACE(c.what);
        c.check(Slot(3));
    }
}

TEST_F(PatternOpsTest, FiresFromTheEnemyOrFromItsOrigin) {
    Run({{kTypeColour, {0, 0, 0}},
         {kCounts, {0, 3, 1}},
         {kAngles, {0, 0.0f, 0.2f}},
         {kSpeeds, {0, 2.0f, 2.0f}},
         {kAimMode, {0, 1}},
         {kOffset, {0, 5.0f, -4.0f}}});

    struct Case {
        const char* what;
        float originX;
        FVector at;
    };
    const Case cases[] = {
        {"no origin: the enemy plus the offset", -1.0e6f, {55.0f, 96.0f, 0.0f}},
        {"the field's x 0", 0.0f, {5.0f, 26.0f, 0.0f}},
        {"x -999 is the enemy again", -999.0f, {55.0f, 96.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bullets->Reset();
        if (c.originX > -1.0e5f) Run({{kOrigin, {0, c.originX, 30.0f}}});
        Run({{kFire, {0}}});
        const std::vector<BulletDataInf*> fired = Live();
        ASSERT_EQ(fired.size(), 3u);
        for (const BulletDataInf* b : fired) {
            EXPECT_FLOAT_EQ(b->pos.x, c.at.x);
            EXPECT_FLOAT_EQ(b->pos.y, c.at.y);
            EXPECT_EQ(b->pattern, Slot(0).pattern);  // shared, not copied
        }
    }
}

TEST_F(PatternOpsTest, FireEdgeCases) {
    // A slot never written fires the all-zero volley: no bullet.
    Run({{kFire, {5}}});
    EXPECT_TRUE(bullets->LiveList().IsEmpty());
    ASSERT_EQ(enemy->data.patterns.size(), 6u);
    EXPECT_NE(Slot(5).pattern, nullptr);

    // The enemy's spawn exclusion holds for its volley only.
    SetPlayer(50.0f, 110.0f);
    Run({{kCounts, {0, 1, 1}}, {kSpeeds, {0, 1.0f, 1.0f}}});
    enemy->data.spawnExclusion = 20.0f * 20.0f;
    Run({{kFire, {0}}});
    EXPECT_TRUE(bullets->LiveList().IsEmpty());
    EXPECT_EQ(bullets->spawnExclusion, 0.0f);
    enemy->data.spawnExclusion = 5.0f * 5.0f;
    Run({{kFire, {0}}});
    EXPECT_EQ(Live().size(), 1u);
    EXPECT_EQ(bullets->spawnExclusion, 0.0f);
}

TEST_F(PatternOpsTest, WritesLeaveFiredBulletsAndCopiedSlotsTheirPattern) {
    Run({{kCounts, {1, 1, 1}}, {kSpeeds, {1, 1.0f, 1.0f}}, {kAimMode, {1, 1}}});
    EtamaArgInf* own = Slot(1).pattern.get();
    // Not shared yet: written in place.
    Run({{kSounds, {1, 5, 6}}});
    EXPECT_EQ(Slot(1).pattern.get(), own);

    Run({{kFire, {1}}});
    const std::vector<BulletDataInf*> fired = Live();
    ASSERT_EQ(fired.size(), 1u);
    // Writing the fired pattern gives the slot a copy of it.
    Run({{kAimMode, {1, 3}}});
    EXPECT_NE(Slot(1).pattern.get(), own);
    EXPECT_EQ(fired[0]->pattern.get(), own);
    EXPECT_EQ(own->aimMode, 1);
    EXPECT_EQ(Slot(1).pattern->aimMode, 3);
    EXPECT_EQ(Slot(1).pattern->shotSound, 5);  // the rest came along

    // Slot-only writes never copy.
    Run({{kFire, {1}}});
    own = Slot(1).pattern.get();
    Run({{kOffset, {1, 1.0f, 1.0f}}, {kAngles, {1, 1.0f, 1.0f}}, {kOrigin, {1, 0.0f, 0.0f}}});
    EXPECT_EQ(Slot(1).pattern.get(), own);

    // A copied slot shares until either writes.
    Run({{kCopy, {2, 1}}});
    EXPECT_EQ(Slot(2).pattern, Slot(1).pattern);
    EXPECT_EQ(Slot(2).shot.ways, 1);
    EXPECT_FLOAT_EQ(Slot(2).offset.x, 1.0f);
    Run({{kAimMode, {2, 7}}});
    EXPECT_EQ(Slot(1).pattern->aimMode, 3);
    EXPECT_EQ(Slot(2).pattern->aimMode, 7);

    // 600 starts the slot over; the bullets keep the old pattern alive.
    const EtamaArgRef old = Slot(1).pattern;
    Slot(1).offset.z = 2.0f;
    Run({{kReset, {1}}});
    EXPECT_NE(Slot(1).pattern, old);
    EXPECT_EQ(Slot(1).pattern->aimMode, 0);
    EXPECT_EQ(Slot(1).pattern->shotSound, 21);
    EXPECT_FLOAT_EQ(Slot(1).offset.x, 0.0f);
    EXPECT_FLOAT_EQ(Slot(1).offset.z, 2.0f);
    EXPECT_FLOAT_EQ(Slot(1).origin.z, 0.0f);
    EXPECT_EQ(Slot(1).shot.ways, 1);  // the shot record stays
    EXPECT_EQ(old->aimMode, 3);
    EXPECT_EQ(Live().back()->pattern, old);
}

TEST_F(PatternOpsTest, TransformStepsAtAnIndexAndAtTheCursor) {
    Run({{kStep, {0, 3, 1, 4, 10, 11, 0.5f, 1.5f}},
         {kStepLong, {0, 1, 0, 5, 20, 21, 22, 23, 2.0f, 3.0f, 4.0f, 5.0f}}});
    EtamaArgInf& p = *Slot(0).pattern;
    ASSERT_EQ(p.Count(), 4);
    ExpectStep(p.transforms[3], 1, 4, {10, 11}, {0.5f, 1.5f}, "short form");
    ExpectStep(p.transforms[1], 0, 5, {20, 21, 22, 23}, {2.0f, 3.0f, 4.0f, 5.0f}, "long form");
    EXPECT_EQ(Slot(0).stepCursor, 2);

    // Twice at the cursor, then one back: the second is written again.
    Run({{kStepNext, {0, 0, 6, 30, 31, 6.0f, 7.0f}},
         {kStepNextLong, {0, 1, 7, 40, 41, 42, 43, 8.0f, 9.0f, 10.0f, 11.0f}}});
    EXPECT_EQ(Slot(0).stepCursor, 4);
    ExpectStep(p.transforms[2], 0, 6, {30, 31}, {6.0f, 7.0f}, "at the cursor");
    ExpectStep(p.transforms[3], 1, 7, {40, 41, 42, 43}, {8.0f, 9.0f, 10.0f, 11.0f}, "next");
    Run({{kStepBack, {0}}, {kStepNext, {0, 0, 8, 50, 51, 12.0f, 13.0f}}});
    // The short form leaves the long form's third and fourth operands.
    ExpectStep(p.transforms[3], 0, 8, {50, 51, 42, 43}, {12.0f, 13.0f, 10.0f, 11.0f}, "rewritten");
    EXPECT_EQ(Slot(0).stepCursor, 4);

    // The cursor stops at 0.
    Slot(0).stepCursor = 0;
    Run({{kStepBack, {0}}});
    EXPECT_EQ(Slot(0).stepCursor, 0);

    // Indexes a pattern cannot hold change nothing.
    for (int index : {-1, EtamaArgInf::kMaxSteps, 1 << 30, INT_MAX, INT_MIN}) {
        Run({{kStep, {0, index, 1, 9, 1, 1, 1.0f, 1.0f}},
             {kStepLong, {0, index, 1, 9, 1, 1, 1, 1, 1.0f, 1.0f, 1.0f, 1.0f}}});
        EXPECT_EQ(p.Count(), 4) << index;
        EXPECT_EQ(Slot(0).stepCursor, 0) << index;
    }
}

TEST_F(PatternOpsTest, ASpawnStepOfTheFiringEnemysOwnSubIsBounded) {
    EnemyArgInf a;
    a.position = {0.0f, 100.0f, 0.0f};
    ASSERT_NE(ctrl->Spawn("volley", a, nullptr), nullptr);
    // The chain of enemies, each spawned inside the first frame of the one
    // before, stops at the controller's spawn depth, as the spawn
    // instructions' chains do (the fixture's own enemy besides).
    EXPECT_EQ(ctrl->GetEnemyCount(), EnemyCtrlInf::kMaxSpawnDepth + 1);
}

TEST_F(PatternOpsTest, StepNameOutlivesTheInstruction) {
    EclFunction f;
    f.OpString(kStepName, 0, {0, 5}, "wing_sub");
    EXPECT_EQ(RunBytes(f), 0);  // the instruction's bytes are freed here
    EtamaArgInf& p = *Slot(0).pattern;
    ASSERT_EQ(p.Count(), 6);
    ASSERT_NE(p.transforms[5].name, nullptr);
    EXPECT_STREQ(p.transforms[5].name, "wing_sub");
    EXPECT_EQ(Slot(0).stepCursor, 0);
}

TEST_F(PatternOpsTest, CancelsAroundTheEnemy) {
    struct Spot {
        float x, y;
        bool proof;
    };
    // The enemy stands at (50, 100).
    const Spot spots[] = {
        {60.0f, 100.0f, false},   // near
        {50.0f, 120.0f, true},    // near, cancel-proof
        {150.0f, 100.0f, false},  // far
        {-100.0f, 300.0f, true},  // far, cancel-proof
    };
    struct Case {
        const char* what;
        Ins ins;
        bool cancelled[4];
    };
    const Case cases[] = {
        {"all", {kCancelAll, {}}, {true, true, true, true}},
        {"forced circle", {kCancelForce, {40.0f}}, {true, true, false, false}},
        {"circle", {kCancelCircle, {40.0f}}, {true, false, false, false}},
        {"circle of negative radius", {kCancelCircle, {-100.0f}}, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        bullets->Reset();
        std::vector<BulletDataInf*> made;
        for (const Spot& s : spots) {
            BulletDataInf* b = ShootSingle(Pattern(), 0.0f, 1.0f, {s.x, s.y, 0.0f});
            ASSERT_NE(b, nullptr);
            b->cancelProof = s.proof ? 1 : 0;
            made.push_back(b);
        }
        Run(c.ins);
        for (size_t k = 0; k < made.size(); ++k) {
            EXPECT_EQ(made[k]->state == BulletDataInf::kCancelled, c.cancelled[k])
                << c.what << " bullet " << k;
        }
    }

    // A bullet hitting the player is left to finish.
    bullets->Reset();
    BulletDataInf* b = ShootSingle(Pattern(), 0.0f, 1.0f, {50.0f, 100.0f, 0.0f});
    b->state = BulletDataInf::kHit;
    Run({{kCancelAll, {}}, {kCancelForce, {40.0f}}});
    EXPECT_EQ(b->state, BulletDataInf::kHit);
}

TEST_F(PatternOpsTest, AimingAndTheLiveBulletCount) {
    SetPlayer(10.0f, 20.0f);
    Run({{kAngleToPlayer, {EclOperand::FloatVar(-9981), 10.0f, 0.0f}}});
    EXPECT_FLOAT_EQ(enemy->data.vars.floats[0], kPi / 2.0f);
    Run({{kAngleToPlayer, {EclOperand::FloatVar(-9981), 20.0f, 20.0f}}});
    EXPECT_FLOAT_EQ(enemy->data.vars.floats[0], kPi);

    // -9898 counts the bullets as the last bullet update saw them.
    Run({{kCounts, {0, 4, 1}}, {kSpeeds, {0, 1.0f, 1.0f}}, {kFire, {0}}});
    EXPECT_EQ(enemy->GetIntVar(-9898), 0);
    Frames(1);
    EXPECT_EQ(enemy->GetIntVar(-9898), 4);
    EXPECT_FLOAT_EQ(enemy->GetFloatVar(-9898), 4.0f);
}

TEST_F(PatternOpsTest, BossAuraAndGauge) {
    Run({{kAura, {96.0f, static_cast<int>(0xFF204080u)}}});
    EnemyDataInf::BossRenderInf* aura = enemy->data.bossRender;
    ASSERT_NE(aura, nullptr);
    EXPECT_NE(aura->mesh, nullptr);
    EXPECT_FLOAT_EQ(aura->targetRadius, 96.0f);
    EXPECT_FLOAT_EQ(aura->radius, 16.0f);
    EXPECT_EQ(aura->colour, 0xFF204080u);

    // A new aura replaces the old one, mesh and all; without a radius it
    // has no mesh.
    Run({{kAura, {0.0f, 5}}});
    ASSERT_NE(enemy->data.bossRender, nullptr);
    EXPECT_EQ(enemy->data.bossRender->mesh, nullptr);
    EXPECT_EQ(enemy->data.bossRender->colour, 5u);

    ctrl->bossGaugeFlags = 0x6;
    Run({{kGauge, {3}}});
    EXPECT_EQ(ctrl->bossGaugeFlags, 0x7u);
    Run({{kGauge, {2}}});
    EXPECT_EQ(ctrl->bossGaugeFlags, 0x6u);
}

// With an off-screen target the aura's mesh is laid around the enemy every
// frame: transparent outside the radius, the aura's own colour at the centre,
// whose vertex only wobbles while its texture stays on the enemy.
TEST_F(PatternOpsTest, BossAuraIsLaidAroundTheEnemy) {
    const WindowLayout savedLayout = g_app.layout;
    std::vector<AnmScript> scripts;
    for (int i = 0; i < 16; ++i) scripts.push_back(ShowScript(0));
    ASSERT_NE(LoadAnm(0, "text.anm", PictureFile(std::move(scripts))), nullptr);
    g_mother.surfaceA = plat::TextureId{1};
    g_app.layout.backBufferWidth = 640;
    g_app.layout.backBufferHeight = 480;

    Run({{kAura, {96.0f, static_cast<int>(0x80204080u)}}});
    RenderMeshInf* mesh = enemy->data.bossRender->mesh;
    ASSERT_NE(mesh, nullptr);
    ASSERT_FALSE(mesh->IsEmpty());
    ctrl->Calc();  // only clears what the spawn's first frame left
    ctrl->Calc();
    EXPECT_FLOAT_EQ(enemy->data.bossRender->radius, 18.0f);

    const float cx = 50.0f + static_cast<float>(g_app.GetFieldOriginX(0));
    const float cy = 100.0f + static_cast<float>(g_app.GetFieldOriginY(0));
    const sprtVERTEXC& corner = mesh->VertAt(0, 0);
    EXPECT_FLOAT_EQ(corner.x, cx - 38.0f);
    EXPECT_EQ(corner.color >> 24, 0u);
    const sprtVERTEXC& centre = mesh->VertAt(8, 8);
    EXPECT_EQ(centre.color, 0xFF204080u);
    // The 145th point: the phases have turned 144 times by pi/32 and -pi/64.
    EXPECT_NEAR(centre.x, cx + 8.0f * std::sin(144.0f * kPi / 32.0f), 1e-3f);
    EXPECT_NEAR(centre.y, cy + 8.0f * std::sin(-144.0f * kPi / 64.0f), 1e-3f);
    EXPECT_FLOAT_EQ(centre.u, cx / 640.0f);
    EXPECT_FLOAT_EQ(centre.v, cy / 480.0f);

    MemCtrlInf::Delete(enemy->data.bossRender);
    enemy->data.bossRender = nullptr;
    g_mother.surfaceA = plat::TextureId{};
    g_app.layout = savedLayout;
}

TEST_F(PatternOpsTest, SlotsOutsideTheListChangeNothing) {
    for (int slot : {-1, EnemyDataInf::kMaxPatterns, 1 << 30, INT_MAX, INT_MIN}) {
        Run({{kTypeColour, {slot, 1, 1}},
             {kAimMode, {slot, 2}},
             {kStepNext, {slot, 0, 1, 0, 0, 0.0f, 0.0f}},
             {kFire, {slot}},
             {kCopy, {slot, 0}},
             {kCopy, {0, slot}}});
        EXPECT_TRUE(enemy->data.patterns.empty()) << slot;
    }
    EXPECT_TRUE(bullets->LiveList().IsEmpty());
    // The last slot a script may address works.
    Run({{kAimMode, {EnemyDataInf::kMaxPatterns - 1, 2}}});
    EXPECT_EQ(enemy->data.patterns.size(), static_cast<size_t>(EnemyDataInf::kMaxPatterns));
}

}  // namespace
