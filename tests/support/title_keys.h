// Whether the title is on a screen and taking keys, for the fixtures that run
// the program's frames up to its menus.
#pragma once

#include "menu/title.h"

inline bool TitleTakesKeys(int state) {
    return g_title != nullptr && g_title->GetState() == state && g_title->GetSubState() == 2;
}
