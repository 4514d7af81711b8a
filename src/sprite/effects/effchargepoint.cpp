// Kind 1: particles gather from ahead of the carrier into it, four launched
// per counted frame for 50 frames, each flying two Hermite legs.
#include "core/memctrl.h"
#include "core/rand.h"
#include "game/gamestate.h"
#include "sprite/effects/effects.h"

using namespace effectutil;

namespace {

constexpr float kFarDistance = 300.0f;
constexpr float kNearDistance = 150.0f;
constexpr int kHermite = 8;

// Draws the angle first and then the radius, so each call advances the generator by two draws.
FVector RandomOffset(RandInf& rand, float length) {
    const float a = rand.GetAngle();
    const float r = length * rand.GetUnit();
    return {mathCos(a) * r, mathSin(a) * r, 0.0f};
}

FVector Normalized(const FVector& v) {
    FVector out;
    vecSetLength(out, v, 1.0f);
    return out;
}

// Each colour byte b but alpha becomes (300 - b) mod 256.
uint32_t Complement(uint32_t c) {
    // Bytes up to 44 wrap round: 0xff0000ff becomes 0xff2c2c2d, as 300 - 0 is 44 mod 256 and 300 -
    // 255 is 45.
    uint32_t out = c & 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        out |= ((300u - ((c >> shift) & 0xffu)) & 0xffu) << shift;
    }
    return out;
}

}  // namespace

// Counts non-zero handles. Calc's lookup zeroes dead ones, so the number falls again as particles
// end.
int EffectChargePointInf::Launched() const {
    int n = 0;
    for (const SprtID& id : particles) n += id.id != 0 ? 1 : 0;
    return n;
}

// Frame t owns slots 4t to 4t + 3, so t must stay within 0 to 49; the last frame fills 196 to 199.
void EffectChargePointInf::Launch(int t) {
    const EffectInf* effects = gameGetEffectInf(0);
    SprtGroupInf* group =
        effects != nullptr ? effects->GetAnmGroup(EffectInf::kGroupEffect) : nullptr;
    // Without the effect file there is nothing to launch, and the effect ends.
    if (group == nullptr) return;
    for (int j = 0; j < kPerFrame; ++j) {
        const int slot = kPerFrame * t + j;
        const int script = j < kPerFrame - 1 ? kScriptParticle : kScriptParticleAlt;
        SprtInf* p = nullptr;
        group->CreateSprtEx(&particles[slot], "effect", script, nullptr, 0.0f, -1, 0, &p);
        states[slot] = 0;
        if (p == nullptr) continue;
        p->color = j < kPerFrame - 1 ? owner->color : Complement(owner->color);
        // Calc takes the length of a leg from this same variable of the owner.
        p->vars[0] = owner->vars[0];
    }
}

int EffectChargePointInf::Calc() {
    const FVector o = owner->ownerOffset;
    const float r = owner->rotation.z;
    const float turn = owner->fvars2[2];
    const int frames = owner->vars[0];
    anchor = nearPoint = farPoint = o;
    // With rotation 0 and a turn of a quarter circle, the far point lies at (300, 0) and the near
    // point at (0, 150) from the carrier.
    farPoint += FVector{mathCos(r) * kFarDistance, mathSin(r) * kFarDistance, 0.0f};
    nearPoint +=
        FVector{mathCos(r + turn) * kNearDistance, mathSin(r + turn) * kNearDistance, 0.0f};

    const int t = timer.current;
    // Launching comes before the particle loop: on the first pass the table is still empty, and a
    // count of 0 would end the effect.
    if (timer.Ticked() && t >= 0 && t < kLaunchFrames) Launch(t);

    RandInf& rand = randPresentation();
    int alive = 0;
    for (int i = 0; i < kParticles; ++i) {
        if (particles[i].id == 0) continue;
        SprtInf* p = particles[i].GetSprt();
        if (p == nullptr) continue;
        p->SetSlowRate(owner->GetSlowRate());
        if (states[i] == 0) {
            const FVector start = farPoint + RandomOffset(rand, 150.0f);
            const FVector way = nearPoint + RandomOffset(rand, 50.0f);
            // Unit vectors give the incoming and outgoing directions equal weight, so the path
            // bends evenly at the waypoint.
            FVector endTangent;
            vecSetLength(endTangent, Normalized(way - start) + Normalized(anchor - way),
                         200.0f + 200.0f * rand.GetUnit());
            FVector startTangent;
            vecSetLength(startTangent, way - start, 100.0f + 100.0f * rand.GetUnit());
            p->posInterp.Start(frames, kHermite, start, way);
            p->posInterp.SetBezier1(startTangent);
            p->posInterp.SetBezier2(endTangent);
            waypoints[i] = way;
            // Kept as the second leg's start tangent, so the particle passes the waypoint without
            // a kink.
            tangents[i] = endTangent;
            states[i] = 1;
        } else if (states[i] == 1 && p->scriptTimer.current >= frames + 1) {
            // Aims at where the carrier is now; later movement does not change a leg already
            // started.
            const FVector end = owner->ownerOffset + RandomOffset(rand, 20.0f);
            FVector last = RandomOffset(rand, 20.0f);
            last.z = 0.0f;
            p->posInterp.Start(frames, kHermite, waypoints[i], end);
            p->posInterp.SetBezier1(tangents[i]);
            p->posInterp.SetBezier2(last);
            states[i] = 2;
        }
        ++alive;
    }
    if (alive == 0) return -1;
    timer.Tick();
    return 0;
}

int EffectChargePointInf::OnDelete() {
    // A particle left without its carrier would stay forever: end it with it.
    for (SprtID& id : particles) {
        if (id.id != 0) id.Delete();
    }
    return 0;
}

int EffectChargePointInf::OnInterrupt(int n) {
    // Any count from 0 up lands beyond the 50 launch frames, so launching stops while particles in
    // flight carry on.
    if (n == 1) timer.Add(300.0f);
    return 0;
}

// Ignores the argument block: colour, direction and leg length are read from the carrier itself.
int effectAttachChargePoint(SprtInf* host, const EffectArgInf*, int) {
    if (host == nullptr) return -1;
    auto* e = MemCtrlInf::New<EffectChargePointInf>(MEM_TAG(EffectChargePointInf), host);
    if (e == nullptr) return -1;
    // Slots are derived from this count; starting at 1 would leave slots 0 to 3 unused.
    e->timer.Set(0);
    return 0;
}
