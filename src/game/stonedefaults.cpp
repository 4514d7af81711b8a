/*
 * Fills in a character's starting stones and lets an environment variable preset the stone charge
 * and enemy counter. The parser takes two unsigned decimal numbers joined by one comma, with no
 * spaces or signs, and the values are then capped by limits that the player status reports.
 */
#include "game/stonedefaults.h"

#include <algorithm>
#include <cstdlib>

#include "core/log.h"
#include "game/status.h"

void stoneDefaultEquipment(int chara, int out[4]) {
    const int row = chara >= 0 && chara < kStoneDefaultCharas ? chara : 0;
    for (int i = 0; i < 4; ++i) out[i] = kDefaultStones[row][i];
}

bool stoneParsePreset(const char* text, int out[2]) {
    if (text == nullptr) return false;
    int values[2];
    const char* p = text;
    for (int i = 0; i < 2; ++i) {
        int v = 0, digits = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            // A sixth digit refuses the text, which keeps v at 99999 or less; leading zeros count
            // as well, so "000001,2" is refused.
            if (++digits > 5) return false;
            v = v * 10 + (*p - '0');
        }
        if (digits == 0) return false;
        values[i] = v;
        if (i == 0 && *p++ != ',') return false;
    }
    if (*p != '\0') return false;
    out[0] = values[0];
    out[1] = values[1];
    return true;
}

void stonePresetFromEnvironment(PlayerStatusInf& status) {
    const char* text = std::getenv("QELO_STONE_PRESET");
    if (text == nullptr || *text == '\0') return;
    int preset[2];
    if (!stoneParsePreset(text, preset)) {
        g_log.Printf("QELO_STONE_PRESET ignored: a charge and a counter expected\r\n");
        return;
    }
    // One short of full: the next charge picked up starts the attack.
    status.SetStoneCharge(std::max(0, std::min(preset[0], status.GetStoneChargeMax() - 1)));
    status.SetStoneEnemyCounter(std::min(preset[1], status.GetStoneEnemyThreshold()));
}
