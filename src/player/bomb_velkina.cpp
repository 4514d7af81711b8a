/*
 * Steers the second character's beam and places its damage and bullet cancelling along it. Init
 * ties both sprites to the bomb through their user data, and their callback then reads the bomb's
 * position. Calc turns the beam by the player's sideways step and adds short-lived hit rectangles
 * up to frame 300, then lets the beam sprite play out. That sprite's disappearance ends the bomb,
 * and the destructor unties the sprites and frees the player.
 */
#include "bullet/bullet.h"
#include "bullet/hit.h"
#include "core/memctrl.h"
#include "core/screen.h"
#include "game/gamestate.h"
#include "player/bomb.h"
#include "player/player.h"

namespace {

constexpr const char* kVelkinaGroup = "pl01";
constexpr float kBeamLength = 512.0f;
constexpr int kHitEvery = 3;
// The beam's hit rectangles: distance from the origin, height across, damage.
struct BeamPart {
    float distance;
    float height;
    int damage;
};
// A narrow core with high damage inside two wider, weaker bands that sit further along the beam.
constexpr BeamPart kBeamParts[] = {{208.0f, 32.0f, 50}, {240.0f, 128.0f, 15}, {304.0f, 256.0f, 15}};
// A cancel rectangle per descendant: the beam sprite's scale times these.
constexpr float kCancelLength = 48.0f;
constexpr float kCancelWidth = 160.0f;
// Screen effect at the start: kind 8 with these parameters.
constexpr int kStartEffect[5] = {ScreenInf::kShake, 3, 60, 240, 30};

// The sprites follow the bomb's origin; once the bomb is gone (its
// destructor clears the user data) they stay where they are.
int FollowBomb(SprtInf* s) {
    if (const auto* bomb = static_cast<const BombVelkinAInf*>(s->userData)) s->SetOffset(bomb->pos);
    return 0;
}

// A null bomb unties the sprite. That must happen before the bomb is freed, or FollowBomb would
// read a deleted object.
void Attach(SprtID id, BombVelkinAInf* bomb) {
    if (SprtInf* s = id.GetSprt()) {
        s->userData = bomb;
        s->SetCallback(bomb != nullptr ? &FollowBomb : nullptr);
    }
}

}  // namespace

BombBaseInf* BombVelkinAInf::Create() {
    return MemCtrlInf::New<BombVelkinAInf>("BombVelkinAInf");
}

BombVelkinAInf::~BombVelkinAInf() {
    // Covers a bomb deleted before frame 300. FreePlayer writes fixed values, so a second call
    // changes nothing more.
    FreePlayer();
    if (g_sprtCtrl != nullptr) {
        // The beam plays out by itself; the base deletes the other sprite.
        Attach(beam, nullptr);
        Attach(sprite, nullptr);
    }
}

void BombVelkinAInf::FreePlayer() {
    if (PlayerInf* p = Player()) {
        p->speedFactor = 1.0f;
        p->playerFlags &= ~PlayerInf::kFlagSecondBomb;
    }
}

int BombVelkinAInf::Init(int sideIndex) {
    InitCommon(sideIndex);
    if (PlayerInf* p = Player()) pos = p->pos;
    // Straight up, as y grows downwards.
    angle = -kHalfPi;
    beam = CreatePlayerSprite(kVelkinaGroup, kBeamScript, pos);
    sprite = CreatePlayerSprite(kVelkinaGroup, kGlowScript, pos);
    Attach(beam, this);
    Attach(sprite, this);
    ScreenInf::CreateDefault(kStartEffect[0], kStartEffect[1], kStartEffect[2], kStartEffect[3],
                             kStartEffect[4]);
    if (PlayerInf* p = Player()) p->playerFlags |= PlayerInf::kFlagSecondBomb;
    return 0;
}

int BombVelkinAInf::Calc() {
    PlayerInf* player = Player();
    if (player != nullptr) player->SetInvincible(kInvincibleFrames);
    SprtInf* beamSprite = beam.GetSprt();
    // Also reached on the first call when the beam sprite could not be created, so such a bomb
    // ends at once.
    if (beamSprite == nullptr) {
        sprite.Interrupt(1);
        return -1;
    }
    const int32_t t = timer.current;
    if (t <= kDamageFrames) {
        if (t == kDamageFrames) {
            beam.Interrupt(1);
            sprite.Interrupt(1);
            FreePlayer();
        }
        beamSprite->SetRotateZ(angle);
        if (player != nullptr) {
            // Moving left lowers the angle and tilts the beam left. One step is pi/1200, or 0.15
            // degrees, so 300 frames of steady movement turn it 45 degrees.
            if (player->stepF.x < 0.0f) {
                angle = angle - kTurn;
            } else if (player->stepF.x > 0.0f) {
                angle = angle + kTurn;
            }
            // Half speed in the player's next frame.
            player->speedFactor = 0.5f;
            pos = player->pos;
        }
        HitCtrlInf* hits = gameGetHitCtrl(0);
        if (hits != nullptr && timer.Every(kHitEvery)) {
            const FVector dir(mathCos(angle), mathSin(angle), 0.0f);
            for (const BeamPart& part : kBeamParts) {
                // With the beam straight up from (0, 400), the first part is placed at (0, 192),
                // 208 above the origin.
                hits->AddRect(pos + dir * part.distance, kBeamLength, part.height, angle, 0,
                              part.damage)
                    .SetReportFlag();
            }
        }
    }
    // Outside the frame check on purpose: the beam goes on cancelling after its damage stops, for
    // as long as its sprite lives.
    CancelAlongBeam();
    timer.Tick();
    return 0;
}

void BombVelkinAInf::CancelAlongBeam() {
    SprtInf* beamSprite = beam.GetSprt();
    if (beamSprite == nullptr) return;
    // Follows the beam sprite's scale, so the cancelled area grows and shrinks with the picture: a
    // scale of (2, 1) gives 96 by 160.
    const FVector size(beamSprite->scale.x * kCancelLength, beamSprite->scale.y * kCancelWidth,
                       0.0f);
    BulletInf* bullets = gameGetBullets(side);
    // FindChild takes a running number and returns null past the last match, which ends the loop.
    for (int n = 0;; ++n) {
        const SprtInf* child = beamSprite->FindChild(kCancelScript, n);
        if (child == nullptr) break;
        const FVector centre = sprtCalcWorldPos(*child);
        if (bullets != nullptr) bullets->CancelInRotRect(centre, size, angle, 0, 0);
        bombHooks().CancelLasersInRotRect(side, centre, size, angle);
    }
}

int BombVelkinAInf::End() {
    sprite.Interrupt(1);
    beam.Interrupt(1);
    return 0;
}
