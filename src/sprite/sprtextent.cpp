/*
 * Computes a sprite's effective scale and size afresh on each call, climbing through its root, and
 * starts owner position moves.
 */
#include "sprite/sprtlib.h"

namespace {

// A sprite that is its own root counts as unparented; otherwise the scale getters would recurse
// endlessly.
bool FollowsRoot(const SprtInf& s) {
    return s.root != nullptr && s.root != &s && (s.flags & SprtInf::kFlagIgnoreParent) == 0;
}

}  // namespace

float SprtInf::GetWorldScaleX() const {
    return FollowsRoot(*this) ? scale.x * root->GetWorldScaleX() : scale.x;
}

float SprtInf::GetWorldScaleY() const {
    return FollowsRoot(*this) ? scale.y * root->GetWorldScaleY() : scale.y;
}

float SprtInf::GetWorldScale2X() const {
    return FollowsRoot(*this) ? scale2.x * root->GetWorldScale2X() : scale2.x;
}

float SprtInf::GetDrawWidth() const {
    // Leaves scale2 out: width 64 at scale 1.5 under a root scaled 2 gives 192.
    return size.x * GetWorldScaleX();
}

float SprtInf::GetDrawHeight() const {
    return size.y * GetWorldScaleY();
}

void SprtInf::StartPosInterp(int duration, int mode, const FVector& from, const FVector& to) {
    posInterp.Start(duration, mode, from, to);
    posInterp.SetBezier1(FVector{});
    posInterp.SetBezier2(FVector{});
}
