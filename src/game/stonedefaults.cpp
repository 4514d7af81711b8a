#include "game/stonedefaults.h"

#include <cstdlib>

#include "core/log.h"

void stoneDefaultEquipment(int chara, int out[4]) {
    const int row = chara >= 0 && chara < kStoneDefaultCharas ? chara : 0;
    for (int i = 0; i < 4; ++i) out[i] = kDefaultStones[row][i];
}

bool stoneParseEquipment(const char* text, int out[4]) {
    if (text == nullptr) return false;
    int ids[4];
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        if (*p < '0' || *p > '9') return false;
        ids[i] = *p++ - '0';
        const int highest = i == 0 ? 7 : 8;
        if (ids[i] > highest) return false;
        if (i < 3 && *p++ != ',') return false;
    }
    if (*p != '\0') return false;
    for (int i = 0; i < 4; ++i) out[i] = ids[i];
    return true;
}

void stoneEquipmentFromEnvironment(int out[4]) {
    const char* text = std::getenv("QELO_START_STONES");
    if (text == nullptr || *text == '\0') return;
    if (!stoneParseEquipment(text, out))
        g_log.Printf("QELO_START_STONES ignored: four stone ids expected\r\n");
}
