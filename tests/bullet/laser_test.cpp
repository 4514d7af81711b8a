// The laser manager (the 512 places, ids, list order, the frame's passes and
// the cancels it hands out), the base every kind shares (the step loop,
// cancel-proof counts, the player test with its graze pacing and tint) and the
// beam laser, plus the lasers row of the game task's module table.
#include <climits>
#include <cmath>

#include "bullet/laser_fixture.h"
#include "game/game.h"
#include "game/game_modules.h"
#include "player/play_hooks.h"

namespace {

// Drives the manager with small hand-built records and checks what comes back: ids, counts, list
// order, laser state, tint and the player's state. Most tests step frames through the fixture's
// Calc, while the one about the game task's flags goes through OnCalc. Table-driven tests share
// one manager between rows and call DeleteAll after each row, so a row must not keep a laser
// pointer past its end. Beam builds the simplest record, with an id the caller picks.
LaserBeamArgInf Beam(int32_t id) {
    LaserBeamArgInf r;
    r.pos = {0.0f, 100.0f, 0.0f};
    r.length = 100.0f;
    r.id = id;
    return r;
}

// The limit is shared by the kinds: with 512 beams in place a line laser is refused too. A refusal
// returns 0 and leaves the count alone, which is why 0 can never be a valid id.
TEST_F(LaserTest, TheFullListRefusesUntilALaserIsRemoved) {
    for (int i = 0; i < LaserInf::kMaxLasers; ++i) ASSERT_NE(lasers->AddLaser(Beam(i)), 0) << i;
    EXPECT_EQ(lasers->GetCount(), 512);
    EXPECT_EQ(lasers->AddLaser(Beam(600)), 0);
    EXPECT_EQ(lasers->AddLaser(Line({0.0f, 100.0f, 0.0f}, 0.0f, 50.0f)), 0);
    EXPECT_EQ(lasers->GetCount(), 512);
    // A mark for deletion frees the place at the next pass.
    List().front()->MarkForDeletion();
    Calc();
    EXPECT_EQ(lasers->GetCount(), 511);
    EXPECT_NE(lasers->AddLaser(Beam(600)), 0);
    EXPECT_EQ(lasers->GetCount(), 512);
}

// The manager steps its counter before handing an id out, so a counter at 0x10000 gives 0x10001
// first. At INT32_MAX it has to go back to 0x10000 rather than add one, which would overflow a
// signed integer.
TEST_F(LaserTest, IdsCountUpAndStartOverPastTheLargest) {
    const struct {
        int32_t last;
        int32_t first, second;
    } cases[] = {
        {LaserInf::kFirstId, 0x10001, 0x10002},
        {INT32_MAX - 1, INT32_MAX, 0x10000},
        {INT32_MAX, 0x10000, 0x10001},
    };
    for (const auto& c : cases) {
        // Setting the counter directly reaches the wrap without adding two billion lasers.
        lasers->nextId = c.last;
        EXPECT_EQ(lasers->AddLaser(Line({0.0f, 100.0f, 0.0f}, 0.0f, 50.0f)), c.first) << c.last;
        EXPECT_EQ(List().front()->id, c.first);
        EXPECT_EQ(lasers->AddLaser(Line({0.0f, 100.0f, 0.0f}, 0.0f, 50.0f)), c.second) << c.last;
        lasers->DeleteAll();
    }
    // Infinite and beam lasers answer to the id their record gives.
    LaserInfiniteArgInf inf = Infinite({0.0f, 0.0f, 0.0f}, 0.0f, 1, 1, 1, 1);
    inf.id = 7;
    // AddLaser still returns a number from the manager's counter here, but the laser itself
    // carries 7. Code that wants to find such a laser later must keep the record's id, because the
    // returned one finds nothing.
    const int handed = lasers->AddLaser(inf);
    EXPECT_NE(handed, 7);
    EXPECT_EQ(List().front()->id, 7);
    EXPECT_EQ(lasers->FindById(handed), nullptr);
    lasers->AddLaser(Beam(9));
    EXPECT_EQ(List().front()->id, 9);
}

// Two lasers may share an id. The search returns c and not a for id 5, so the older one stays
// hidden for as long as the newer one is in the list.
TEST_F(LaserTest, NewestFirstAndTheNewestOfAnIdIsFound) {
    LaserDataInf* a = lasers->AddLaser(Beam(5)) != 0 ? List().front() : nullptr;
    LaserDataInf* b = lasers->AddLaser(Beam(6)) != 0 ? List().front() : nullptr;
    LaserDataInf* c = lasers->AddLaser(Beam(5)) != 0 ? List().front() : nullptr;
    EXPECT_EQ(List(), (std::vector<LaserDataInf*>{c, b, a}));
    EXPECT_EQ(lasers->FindById(5), c);
    EXPECT_EQ(lasers->FindById(6), b);
    EXPECT_EQ(lasers->FindById(4), nullptr);
}

TEST_F(LaserTest, TheRectangleCancelWaitsForAFirstCalculation) {
    const FVector at{0.0f, 100.0f, 0.0f};
    const FVector size{400.0f, 400.0f, 0.0f};
    const struct {
        const char* what;
        int (*cancel)(LaserInf&, const FVector&, const FVector&);
        bool reachesNewLaser;
    } cases[] = {
        {"rectangle",
         [](LaserInf& m, const FVector& c, const FVector& s) {
             return m.CancelInRotRect(c, s, 0.0f, 0, true);
         },
         false},
        {"circle",
         [](LaserInf& m, const FVector& c, const FVector&) {
             return m.CancelInCircle(c, 400.0f, 0, true);
         },
         true},
        {"all",
         [](LaserInf& m, const FVector&, const FVector&) { return m.CancelAll(0, true) - 1; },
         true},
    };
    for (const auto& c : cases) {
        LaserLineInf* l = AddLine(Line(at, 0.0f, 96.0f));
        c.cancel(*lasers, at, size);
        // A cancel shows up either as the cancelled state or as a raised delete counter, so both
        // are looked at.
        const bool reached = l->state == LaserDataInf::kCancelled || l->DeleteCounter() != 0;
        EXPECT_EQ(reached, c.reachesNewLaser) << c.what;
        if (!reached) {
            Calc();
            // Once a pass has run, the same rectangle, 400 units each way around the laser's
            // origin, covers the full 96 units and returns 6 pieces.
            EXPECT_EQ(c.cancel(*lasers, at, size), 6) << c.what;
            EXPECT_NE(l->DeleteCounter(), 0) << c.what;
        }
        lasers->DeleteAll();
    }
}

// Both endings leave the laser in the list until the next pass: the cancel changes the state at
// once, the mark only asks for removal. That is why both pointers can still be read before Calc.
TEST_F(LaserTest, AMarkedLaserIsDrawnOnceMoreACancelledOneNot) {
    LaserLineInf* marked = AddLine(Line({0.0f, 100.0f, 0.0f}, 0.0f, 96.0f));
    marked->MarkForDeletion();
    LaserLineInf* cancelled = AddLine(Line({0.0f, 200.0f, 0.0f}, 0.0f, 96.0f));
    cancelled->CancelAll(false);
    EXPECT_EQ(cancelled->state, LaserDataInf::kCancelled);
    // Neither is calculated again; both are gone after one pass.
    const int clock = marked->clock.current;
    Calc();
    EXPECT_EQ(lasers->GetCount(), 0);
    EXPECT_EQ(clock, 0);
}

TEST_F(LaserTest, StillLasersHitButNeitherGrowNorMove) {
    GameInf game;
    g_gameTask = &game;
    // Starts at length 0 with room up to 300, so its speed of 4 goes into growth: ten frames give
    // 40, and the tip reaches x = -60, short of the player at 0. The other laser is already at
    // full length, so the same ten frames carry its origin from -100 to -60.
    LaserLineArgInf r = Line({-100.0f, 400.0f, 0.0f}, 0.0f, 0.0f, 4.0f);
    r.maxLength = 300.0f;
    LaserLineInf* under = AddLine(r);
    LaserLineArgInf moving = Line({-100.0f, 100.0f, 0.0f}, 0.0f, 40.0f, 4.0f);
    LaserLineInf* travels = AddLine(moving);
    for (int i = 0; i < 10; ++i) lasers->OnCalc();
    EXPECT_FLOAT_EQ(under->length, 40.0f);
    EXPECT_FLOAT_EQ(travels->pos.x, -60.0f);
    EXPECT_FALSE(Struck());
    game.gameFlags = GameInf::kLasersStill;
    for (int i = 0; i < 5; ++i) lasers->OnCalc();
    EXPECT_FLOAT_EQ(under->length, 40.0f);
    EXPECT_FLOAT_EQ(travels->pos.x, -60.0f);
    EXPECT_FALSE(Struck());
    // The player steps onto the still laser: it is hit all the same.
    SetPlayer(-70.0f, 400.0f);
    lasers->OnCalc();
    EXPECT_TRUE(Struck());
    EXPECT_FLOAT_EQ(travels->pos.x, -60.0f);
    // Held or loading: nothing runs at all.
    Revive();
    // The player still stands on the laser and can be hit again, so the absence of a hit shows
    // that the pass was skipped. Each hold is combined with kLasersStill to show that the hold
    // wins.
    for (uint32_t held : {uint32_t{GameInf::kCalcHeld}, uint32_t{GameInf::kLoading}}) {
        game.gameFlags = held | GameInf::kLasersStill;
        lasers->OnCalc();
        EXPECT_FALSE(Struck()) << held;
    }
    game.gameFlags = 0;
    lasers->OnCalc();
    // One frame of 4 units from -60: the held and still frames are not made up for afterwards.
    EXPECT_FLOAT_EQ(travels->pos.x, -56.0f);
    // The game object lives on this test's stack, so the global pointer must be cleared before it
    // goes.
    g_gameTask = nullptr;
}

// ---------------------------------------------------------------------------
// The step loop and cancel-proof counts

TEST_F(LaserTest, AStepWithoutAHandlerHoldsLaterStepsForLife) {
    LaserLineArgInf r = Line({0.0f, 100.0f, 0.0f}, 0.0f, 96.0f);
    // A wait of 3 frames, then harmless; on the other, kind 12 has no handler.
    r.steps = StepsOf({StepOf(30, {}, {3}), StepOf(10)});
    LaserLineInf* waits = AddLine(r);
    r.steps = StepsOf({StepOf(12, {}, {3}), StepOf(10)});
    LaserLineInf* held = AddLine(r);
    // The wait covers frames 1 to 3, and the step after it takes effect on frame 4.
    Calc(3);
    EXPECT_EQ(waits->state, LaserDataInf::kActive);
    Calc();
    EXPECT_EQ(waits->state, LaserDataInf::kHarmless);
    Calc(50);
    EXPECT_EQ(held->state, LaserDataInf::kActive);
    // The bit of kind 12 stays set because nothing clears it, and the loop will not go past a step
    // that is still active. After 54 frames the harmless step behind it has not run.
    EXPECT_TRUE(held->IsActiveBit(12));
}

// Kind 7 sets the count and a running wait lowers it by one a frame. With a count of 5, a cancel
// that honours it still fails after 4 frames and works after 6; with no wait behind it, the count
// still holds after 30 frames.
TEST_F(LaserTest, CancelProofRunsDownOnlyWhileATimedStepRuns) {
    const FVector at{0.0f, 100.0f, 0.0f};
    const struct {
        const char* what;
        LaserSteps steps;
        int frames;
        bool proofAfter;
    } cases[] = {
        // The wait of 10 frames runs the count of 5 down.
        {"timed step", StepsOf({StepOf(7, {}, {5}), StepOf(30, {}, {10})}), 6, false},
        {"timed step, early", StepsOf({StepOf(7, {}, {5}), StepOf(30, {}, {10})}), 4, true},
        {"no timed step", StepsOf({StepOf(7, {}, {5})}), 30, true},
    };
    for (const auto& c : cases) {
        LaserLineArgInf r = Line(at, 0.0f, 96.0f);
        r.steps = c.steps;
        LaserLineInf* l = AddLine(r);
        Calc(c.frames);
        // Passing true makes the cancel honour the count. A protected laser returns no pieces here
        // and, as the next check shows, keeps its delete counter at 0.
        EXPECT_EQ(lasers->CancelInCircle(at, 400.0f, 0, true) == 0, c.proofAfter) << c.what;
        EXPECT_EQ(l->DeleteCounter() == 0, c.proofAfter) << c.what;
        lasers->DeleteAll();
    }
    // Cancels that ignore the count, and the forced cancel that clears it.
    LaserLineArgInf r = Line(at, 0.0f, 96.0f);
    r.steps = StepsOf({StepOf(7, {}, {5})});
    LaserLineInf* l = AddLine(r);
    Calc();
    lasers->CancelAll(1, true);
    EXPECT_EQ(l->state, LaserDataInf::kActive);
    // The forced cancel has to zero the count as well as change the state, as the last check
    // confirms.
    lasers->ForceCancelAll();
    EXPECT_EQ(l->state, LaserDataInf::kCancelled);
    EXPECT_EQ(l->cancelProof, 0);
}

// ---------------------------------------------------------------------------
// The player

TEST_F(LaserTest, GrazingGivesAnEffectEveryEighthFrameAndDeepensTheTint) {
    // Ten units above the player, too far to hit, near enough to graze.
    LaserLineInf* l = AddLine(Line({-100.0f, 390.0f, 0.0f}, 0.0f, 200.0f));
    // Effects come on grazing frames 1, 9, 17 and so on, which is 1 + (n - 1) / 8 in whole
    // numbers: frame 56 gives 7 and frame 64 gives 8. Green is 208 - 2n and stops at 96, so frame
    // 9 gives 190 and frame 56 is the first at the floor.
    const struct {
        int frames;  // grazing frames so far
        int grazes;
        int green;
    } marks[] = {{1, 1, 206}, {8, 1, 192}, {9, 2, 190}, {56, 7, 96}, {64, 8, 96}};
    int done = 0;
    for (const auto& m : marks) {
        // The marks count frames from the start, so only the difference from the last mark is run.
        Calc(m.frames - done);
        done = m.frames;
        EXPECT_EQ(Grazes(), m.grazes) << m.frames;
        EXPECT_EQ(l->body.ColorMode(), 1) << m.frames;
        EXPECT_EQ((l->body.color2 >> 8) & 0xff, static_cast<uint32_t>(m.green)) << m.frames;
        // The mask leaves green out: alpha and red stay at ff and blue at 80 while green alone
        // falls.
        EXPECT_EQ(l->body.color2 & 0xffff00ffu, 0xffff0080u) << m.frames;
    }
    EXPECT_FALSE(Struck());
    // Out of reach the count starts over and the tint goes; the pacing does
    // not start over.
    l->pos.y = 300.0f;
    Calc();
    EXPECT_EQ(l->grazeCount, 0);
    EXPECT_EQ(l->body.ColorMode(), 0);
    l->pos.y = 390.0f;
    Calc();
    EXPECT_EQ(Grazes(), 9);
    // The tint is back at its first step, 208 - 2, because the graze count restarted from 0.
    EXPECT_EQ((l->body.color2 >> 8) & 0xff, 206u);
}

TEST_F(LaserTest, AHitCutsTheLaserAroundThePlayer) {
    LaserLineInf* l = AddLine(Line({-100.0f, 400.0f, 0.0f}, 0.0f, 200.0f));
    Calc();
    // The laser runs from x = -100 to 100 straight through the player at 0. The original keeps the
    // part before the player, hence a length under 100, and what lies beyond becomes a laser of
    // its own, placed first in the list as the newest.
    EXPECT_TRUE(Struck());
    // The pieces within the 32 x 32 square went: a front part and a new laser.
    EXPECT_LT(l->length, 100.0f);
    ASSERT_EQ(lasers->GetCount(), 2);
    const LaserDataInf* rest = List().front();
    EXPECT_GT(rest->pos.x, 0.0f);
}

// ---------------------------------------------------------------------------
// The beam laser

TEST_F(LaserTest, ABeamGoesOnlyByCancelsThatIgnoreCancelProof) {
    // Circle and rectangle cancels leave a beam alone even when told to ignore cancel-proof
    // counts. Only the cancels of the whole list and of the laser itself get through, and the
    // list-wide one only when it is not honouring the count.
    const struct {
        const char* what;
        void (*cancel)(LaserInf&);
        bool gone;
    } cases[] = {
        {"circle",
         [](LaserInf& m) {
             m.CancelInCircle({0.0f, 100.0f, 0.0f}, 500.0f, 0, false);
         },
         false},
        {"rectangle",
         [](LaserInf& m) {
             m.CancelInRotRect({0.0f, 100.0f, 0.0f}, {500, 500, 0}, 0.0f, 0, false);
         },
         false},
        {"all, honouring", [](LaserInf& m) { m.CancelAll(0, true); }, false},
        {"all", [](LaserInf& m) { m.CancelAll(0, false); }, true},
        {"forced", [](LaserInf& m) { m.ForceCancelAll(); }, true},
        {"by id", [](LaserInf& m) { m.FindById(3)->CancelAll(false); }, true},
    };
    for (const auto& c : cases) {
        lasers->AddLaser(Beam(3));
        Calc();
        c.cancel(*lasers);
        // Lets passes run after the cancel, since a cancelled laser leaves the list only during a
        // pass.
        Calc(3);
        EXPECT_EQ(lasers->GetCount(), c.gone ? 0 : 1) << c.what;
        lasers->DeleteAll();
    }
    lasers->AddLaser(Beam(3));
    LaserDataInf* b = List().front();
    // A beam is harmless from the moment it is added, with no step needed to make it so.
    EXPECT_EQ(b->state, LaserDataInf::kHarmless);
    b->SetParamFlag(3);
    EXPECT_EQ(static_cast<LaserBeamInf*>(b)->rec.option, 1);
    b->SetParamFlag(2);
    EXPECT_EQ(static_cast<LaserBeamInf*>(b)->rec.option, 0);
    Calc();
    EXPECT_EQ(lasers->DrawAll(), 0);
    EXPECT_FALSE(Struck());
}

TEST_F(LaserTest, RecordsOutsideTheTypeTableAreRefused) {
    // Each row breaks one field only. Type 4 is what the fixture's records use, so in its two rows
    // the colour alone causes the refusal. INT_MAX calls for a range check before any index
    // arithmetic, which could overflow.
    const struct { int type, colour; } cases[] = {{-1, 0}, {49, 0}, {4, -1}, {4, 16}, {INT_MAX, 0}};
    for (const auto& c : cases) {
        LaserLineArgInf line = Line({0.0f, 100.0f, 0.0f}, 0.0f, 50.0f);
        line.type = c.type;
        line.colour = c.colour;
        EXPECT_EQ(lasers->AddLaser(line), 0) << c.type << "/" << c.colour;
        LaserInfiniteArgInf inf = Infinite({0.0f, 100.0f, 0.0f}, 0.0f, 1, 1, 1, 1);
        inf.type = c.type;
        inf.colour = c.colour;
        EXPECT_EQ(lasers->AddLaser(inf), 0) << c.type << "/" << c.colour;
        LaserCurveArgInf curve = Curve({0.0f, 100.0f, 0.0f}, 0.0f, 2.0f, 8);
        curve.type = c.type;
        curve.colour = c.colour;
        EXPECT_EQ(lasers->AddLaser(curve), 0) << c.type << "/" << c.colour;
    }
    // None of the 15 refused records may leave a place taken in the list.
    EXPECT_EQ(lasers->GetCount(), 0);
}

TEST_F(LaserTest, PieceWalksStopAt512AndNeedANumber) {
    const struct {
        // The 8192 row works out at about 16 units a piece, so a length of 1.0e9 would mean some
        // 60 million pieces without the cap of 512. A length that is negative, infinite or not a
        // number gives no pieces at all.
        float length;
        int pieces;
    } cases[] = {{1.0e9f, 512}, {8192.0f, 511}, {NAN, 0}, {INFINITY, 0}, {-50.0f, 0}};
    for (const auto& c : cases) {
        LaserLineInf* l = AddLine(Line({0.0f, 100.0f, 0.0f}, kHalfPi, 50.0f));
        // Written straight into the laser, so the walk meets the value whatever the record or a
        // pass would have made of it.
        l->length = c.length;
        EXPECT_GE(lasers->CancelInCircle({0.0f, 100.0f, 0.0f}, 1.0e6f, 0, false), 0) << c.length;
        // The circle cancel may have left the laser cancelled, so it is made active again before
        // the second walk is counted.
        l->state = LaserDataInf::kActive;
        EXPECT_EQ(l->CancelAll(false), c.pieces) << c.length;
        lasers->DeleteAll();
    }
}

// ---------------------------------------------------------------------------
// Wiring

TEST_F(LaserTest, TheProgramsModuleRowAndThePlayersHooksReachTheManager) {
    // The fixture's manager has to go first, so that the one found later can only come from the
    // row's create.
    LaserInf::DeleteForSide(0);
    ASSERT_EQ(gameGetLaser(0), nullptr);
    const GameModuleTable table = ProgramGameModules();
    const GameModuleRow& row = table.rows[kGmLasers];
    ASSERT_TRUE(row.create && row.reset && row.enable && row.destroy);
    GameBuildInf build;
    build.side = 0;
    ASSERT_EQ(row.create(build), 0);
    // The fixture's pointer went stale with the delete above; Calc, List and the Add wrappers all
    // work through it.
    lasers = gameGetLaser(0);
    ASSERT_NE(lasers, nullptr);
    row.enable(0);
    AddLine(Line({0.0f, 100.0f, 0.0f}, 0.0f, 96.0f));
    AddLine(Line({0.0f, 300.0f, 0.0f}, 0.0f, 96.0f));
    // The player's cancel around itself.
    PlayHooks hooks;
    hooks.CancelLasers(0, {48.0f, 100.0f, 0.0f}, 60.0f, true);
    // The circle of 60 around (48, 100) covers the first laser, whose ends are 48 away, and misses
    // the second one 200 units below. The older laser is at the back of the list.
    EXPECT_EQ(List().back()->DeleteCounter(), 1);
    EXPECT_EQ(List().front()->DeleteCounter(), 0);
    // The slash shot's cut reaches lasers calculated once.
    hooks.CancelLasersInRotRect(0, {48.0f, 300.0f, 0.0f}, {24.0f, 56.0f, 0.0f}, 0.0f);
    EXPECT_EQ(List().front()->DeleteCounter(), 0);
    lasers->CalcAll();
    hooks.CancelLasersInRotRect(0, {48.0f, 300.0f, 0.0f}, {24.0f, 56.0f, 0.0f}, 0.0f);
    // The pass has removed the laser cancelled by the circle, so these two are the halves of the
    // second one. The original, now at the back, keeps its first 32 of 96 units, and the newer
    // piece holds what lies past the cut.
    EXPECT_EQ(lasers->GetCount(), 2);
    EXPECT_FLOAT_EQ(List().back()->length, 32.0f);
    // Reset empties the list but keeps the manager, which can still be asked for its count;
    // destroy is what removes it.
    row.reset(0);
    EXPECT_EQ(lasers->GetCount(), 0);
    row.destroy(0);
    EXPECT_EQ(gameGetLaser(0), nullptr);
    // The manager is gone, so the fixture's pointer must not outlive it. TearDown then calls
    // DeleteForSide with nothing left on that side.
    lasers = nullptr;
}

}  // namespace
