#include "game/game.h"

GameInf* g_gameTask = nullptr;
