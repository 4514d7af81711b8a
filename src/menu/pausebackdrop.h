// The in-game menus' backdrop: the playfield as the last frame showed it,
// darkened into the texture of a sprite of the text printer's group.
#pragma once

#include "platform/gfx.h"
#include "sprite/sprtlib.h"

struct PlayfieldCopy {
    plat::Rect src;  // in the back buffer
    plat::Rect dst;  // in the sprite's texture
};

// The playfield in its frame in the finished picture, in back-buffer pixels,
// and the texels the sprite's rectangle shows, so the copy fills exactly
// what the sprite draws.
PlayfieldCopy PlayfieldCopyRects(const SprtDataInf& rect, const ScreenSpace& space);

// Makes `out` a sprite of the given script of the text group (on the given
// list) and copies the playfield into its texture darkened. Answers false
// when there is no sprite with a rectangle to copy into.
bool CapturePlayfieldBackdrop(SprtID& out, int script, int listFlags);
