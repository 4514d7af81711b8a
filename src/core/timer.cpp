#include "core/timer.h"

float gameSpeed = 1.0f;

float* timerSpeedFactors[kTimerSpeedSlots] = {&gameSpeed};
