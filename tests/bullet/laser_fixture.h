// Fixture: side 0's laser manager beside the bullet manager, over the generic
// bullet sprite file (16 x 16 images), with the player standing at (0, 400)
// and side 0's status bound (its graze total counts graze effects).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "bullet/bullet_fixture.h"
#include "bullet/laser.h"
#include "support/play_status.h"

// Gives each laser test a fresh manager on side 0, with records, adders and probes to drive it. A
// test builds a record with Line, Infinite or Curve, passes it to the matching Add wrapper, runs
// frames with Calc, then reads the laser, the list or the player. The manager owns the lasers, so
// a pointer goes stale once a pass removes its laser or DeleteAll runs.
class LaserTest : public BulletTest {
  protected:
    void SetUp() override {
        BulletTest::SetUp();
        ResetPlayStatus();
        SetPlayer(0.0f, 400.0f);
        itemDropCounter().value = 0;
        lasers = LaserInf::Create(0);
        ASSERT_NE(lasers, nullptr);
    }
    // Takes things down in the reverse order of SetUp, so the base fixture is still whole while
    // the lasers are deleted.
    void TearDown() override {
        LaserInf::DeleteForSide(0);
        g_gameState.sides[0].status = nullptr;
        itemDropCounter().value = 0;
        BulletTest::TearDown();
    }

    // A steady line laser: already at its length, not moving.
    static LaserLineArgInf Line(FVector at, float angle, float length, float speed = 0.0f,
                                float width = 8.0f) {
        // Start and maximum length are equal, so a speed moves the laser instead of stretching it;
        // a test that wants growth raises maxLength afterwards.
        LaserLineArgInf r;
        r.pos = at;
        r.angle = angle;
        r.startLength = length;
        r.maxLength = length;
        r.speed = speed;
        r.width = width;
        r.type = 4;
        r.colour = 3;
        r.flags = 1;
        r.shotSound = -1;
        r.stepSound = -1;
        return r;
    }
    static LaserInfiniteArgInf Infinite(FVector at, float angle, int warn, int widen, int full,
                                        int shrink, float width = 16.0f) {
        LaserInfiniteArgInf r;
        r.pos = at;
        r.angle = angle;
        r.startLength = 0.0f;
        r.maxLength = 300.0f;
        r.width = width;
        r.warnFrames = warn;
        r.widenFrames = widen;
        r.fullFrames = full;
        r.shrinkFrames = shrink;
        r.type = 4;
        r.colour = 3;
        r.flags = 2;
        r.shotSound = -1;
        r.stepSound = -1;
        return r;
    }
    static LaserCurveArgInf Curve(FVector at, float angle, float speed, int nodes,
                                  float width = 8.0f) {
        LaserCurveArgInf r;
        r.pos = at;
        r.angle = angle;
        r.speed = speed;
        r.nodeCount = nodes;
        r.width = width;
        r.type = 4;
        r.colour = 3;
        r.flags = 1;
        r.shotSound = -1;
        r.stepSound = -1;
        return r;
    }
    // A step list ending in the empty step.
    static LaserSteps StepsOf(std::vector<EtamaTransformInf> steps) {
        steps.push_back({});
        return steps;
    }

    // The cast is unchecked: Laser has to be the kind AddLaser builds for Record, which the three
    // wrappers below guarantee. A refusal fails the test without stopping it and returns null.
    template <class Laser, class Record>
    Laser* Add(const Record& r) {
        const int id = lasers->AddLaser(r);
        EXPECT_NE(id, 0);
        if (id == 0) return nullptr;
        // A new laser is the first of the list.
        return static_cast<Laser*>(lasers->List().next->item);
    }
    LaserLineInf* AddLine(const LaserLineArgInf& r) { return Add<LaserLineInf>(r); }
    LaserInfiniteInf* AddInfinite(const LaserInfiniteArgInf& r) { return Add<LaserInfiniteInf>(r); }
    LaserCurveInf* AddCurve(const LaserCurveArgInf& r) { return Add<LaserCurveInf>(r); }

    void Calc(int n = 1) {
        for (int i = 0; i < n; ++i) lasers->CalcAll();
    }
    // Lasers newest first.
    std::vector<LaserDataInf*> List() {
        // The list is a ring whose head carries no laser, so the walk ends on meeting the head
        // again, and an empty list gives an empty vector.
        std::vector<LaserDataInf*> out;
        auto& head = lasers->List();
        for (auto* n = head.next; n != &head; n = n->next) out.push_back(n->item);
        return out;
    }
    int Grazes() { return g_gameState.stats.status[0].GetGrazeTotal(); }
    bool Struck() const { return player->state == PlayerInf::kHitWindow; }
    // Clears the invincible time as well, so that the next touch can strike again.
    void Revive() {
        player->state = PlayerInf::kAlive;
        player->SetInvincible(0);
    }

    LaserInf* lasers = nullptr;
};
