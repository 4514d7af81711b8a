// Kind 5: the stone bolt that grows outward from the player and stays on it.
// Its drawing is shared with kind 6.
#include "core/memctrl.h"
#include "core/rand.h"
#include "sprite/effects/effects.h"

using namespace effectutil;

namespace {

constexpr int kStoneLineLayer = 5;
constexpr int kStraightPoints = 16;
constexpr int kStoneLineDecayAfter = 49;

}  // namespace

// Alpha and blue share a value that falls by 3 per point, down to 3 for the last one; red is full
// and green is random. The mask keeps the value in a byte, so a distance above 85 points would
// wrap.
uint32_t effectutil::BoltColor(int n) {
    const uint32_t fall = static_cast<uint32_t>(3 * (EffectLineStoneInf::kPoints - n)) & 0xffu;
    const uint32_t green = randPresentation().NextByte();
    return (fall << 24) | (0xffu << 16) | (green << 8) | fall;
}

void EffectLineStoneInf::Init(const EffectArgInf& args) {
    points[0] = {};
    heading = args.angle;
    turn = args.turn;
    timer.Set(1);
    for (int k = 0; k < kPoints; ++k) colors[k] = BoltColor(k);
    // Replaces the alpha from BoltColor: 255 at point 40, 31 at point 47. The next line ramps the
    // first eight points from 0 to 224.
    for (int k = 40; k < kPoints; ++k) colors[k] = WithAlpha(colors[k], 255 - 32 * (k - 40));
    for (int k = 0; k < 8; ++k) colors[k] = WithAlpha(colors[k], 32 * k);
    owner->SetOffset(args.pos);
    owner->SetLayer(kStoneLineLayer);
    owner->StartAlphaInterp(kPoints, 0, 255, 0);
}

int EffectLineStoneInf::Calc() {
    if (timer.IsAtLeast(kPoints)) return 1;
    if (timer.Ticked()) {
        const int t = timer.current;
        RandInf& rand = randPresentation();
        // Each tick takes between a twelfth and an eighth of the alpha, so 120 loses 10 to 15. The
        // cast rounds down, so values below 8 stay as they are.
        if (t > kStoneLineDecayAfter) {
            for (uint32_t& c : colors) {
                const uint32_t a = Alpha(c);
                const int lost =
                    static_cast<int>(static_cast<float>(a) / (8.0f + 4.0f * rand.GetUnit()));
                c = WithAlpha(c, a - static_cast<uint32_t>(lost));
            }
        }
        if (t > 0 && t < kPoints) {
            // The first points take long steps of 8 with a turn that weakens from 99% at t = 1 to
            // 85% at t = 15; later ones take shorter steps with random bending.
            if (t < kStraightPoints) {
                points[t] = Polar(heading, 8.0f);
                heading =
                    mathNormalizeAngle(heading + turn * (1.0f - static_cast<float>(t) / 100.0f));
            } else {
                points[t] = Polar(heading, 4.0f + rand.GetUnit());
                heading = mathNormalizeAngle(heading + turn - 0.1f * rand.GetAngle());
            }
            points[t].AddAssign(points[t - 1]);
        }
        FVector player;
        // Points are relative to the carrier, so moving it carries the whole bolt along. Without a
        // player position the last offset stays.
        if (PlayerPos(player)) owner->SetOffset(player);
    }
    timer.Tick();
    return 0;
}

int EffectLineStoneInf::Draw() {
    int n = timer.current;
    if (n > kPoints) n = kPoints;
    if (n < 2 || g_sprtCtrl == nullptr) return 0;
    const FVector origin = BeginDraw(owner);
    g_sprtCtrl->DrawPolyline(n, origin.x, origin.y, points, colors);
    return 0;
}

int effectAttachLineStone(SprtInf* host, const EffectArgInf* args, int) {
    if (host == nullptr) return -1;
    auto* e = MemCtrlInf::New<EffectLineStoneInf>(MEM_TAG(EffectLineStoneInf), host);
    if (e == nullptr) return -1;
    e->Init(*args);
    return 0;
}
