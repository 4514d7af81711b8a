/*
 * Fills the texture of a text-group sprite with the playfield taken from the back buffer. The
 * sprite is made first, because its rectangle gives the destination of the copy.
 */
#include "menu/pausebackdrop.h"

#include <cmath>

#include "core/main.h"
#include "core/mother.h"
#include "sprite/ascii.h"

namespace {

// Rounds to the nearest pixel, where a bare cast would cut 99.9 down to 99 and lose an edge.
int Px(float v) {
    return static_cast<int>(std::lround(v));
}

}  // namespace

PlayfieldCopy PlayfieldCopyRects(const SprtDataInf& rect, const ScreenSpace& space) {
    const FVector from = space.BufferOf(space.FrameOf(kFieldInPicture.TopLeft()));
    const FVector to = space.BufferOf(space.FrameOf(kFieldInPicture.BottomRight()));
    PlayfieldCopy copy;
    copy.src = {Px(from.x), Px(from.y), Px(to.x), Px(to.y)};
    // The sprite's rectangle is already in texels: a texture made smaller
    // below render scale 2 has it scaled with it.
    copy.dst = {Px(rect.x0), Px(rect.y0), Px(rect.x1), Px(rect.y1)};
    return copy;
}

bool CapturePlayfieldBackdrop(SprtID& out, int script, int listFlags) {
    // The old sprite goes before the first early return, so a failure leaves no stale backdrop in
    // the caller's id.
    out.Delete();
    out = SprtID();
    if (g_sprtCtrl == nullptr) return false;
    SprtGroupInf* text = g_sprtCtrl->Group(AsciiInf::kTextAnmSlot);
    if (text == nullptr) return false;
    text->CreateSprtEx(&out, nullptr, script, nullptr, 0.0f, -1, listFlags);
    SprtInf* sprite = out.GetSprt();
    const SprtDataInf* rect = sprite != nullptr ? sprite->GetSprtData() : nullptr;
    if (rect == nullptr) return false;
    const PlayfieldCopy copy = PlayfieldCopyRects(*rect, ScreenSpace::Current());
    g_sprtCtrl->CaptureToTexture(AsciiInf::kTextAnmSlot, rect->entry, plat::kBackBuffer, copy.dst,
                                 copy.src, 1);
    return true;
}
