/*
 * Defines the shared speed factor and the table timers scale by.
 */
#include "core/timer.h"

GameSpeedFactor gameSpeed{1.0f};

const GameSpeedFactor* timerSpeedFactors[kTimerSpeedSlots] = {&gameSpeed};
