// The beam laser: a place in the manager's list that scripts address by id.
// It neither moves, draws, tests the player nor runs steps, and only a cancel
// that ignores cancel-proof ends it.
#include "bullet/laser.h"
#include "game/gamestate.h"

LaserBeamInf::~LaserBeamInf() {
    body.FreeUserData();
}

int LaserBeamInf::Init(const LaserBeamArgInf& record) {
    rec = record;
    state = kHarmless;
    kind = kBeam;
    pos = rec.pos;
    side = rec.side;
    sideRecord = g_gameState.elem48At(side);
    length = rec.length;
    angle = rec.angle;
    colourIndex = rec.colour;
    id = rec.id;
    width = 1.0f;
    body.Reset();
    body.blendMode = 1;
    stateTimer.Set(0);
    return 0;
}

int LaserBeamInf::CancelAll(bool honourProof) {
    if (!honourProof) MarkForDeletion();
    return 0;
}
