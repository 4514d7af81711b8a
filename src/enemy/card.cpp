#include "enemy/card.h"

// Side 0 has no spell-card task until the enemy scripts can start one.
void cardTickRealTime() {}
