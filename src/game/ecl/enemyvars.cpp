/*
 * Forwards the enemy's script variable reads and references, int and float, to SptInf unchanged.
 */
#include "game/enemy.h"

int32_t EnemyInf::GetIntVar(int id) {
    return SptInf::GetIntVar(id);
}
int32_t* EnemyInf::RefIntVar(int id) {
    return SptInf::RefIntVar(id);
}
float EnemyInf::GetFloatVar(int id) {
    return SptInf::GetFloatVar(id);
}
float* EnemyInf::RefFloatVar(int id) {
    return SptInf::RefFloatVar(id);
}
