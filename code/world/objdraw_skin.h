// The values of the skin registers "TALK", "DEATH" and "ORG_GUNPITCH" for a person.
#pragma once

#include <cstdint>

struct DCB;

// 0xFFFF, fading to 0 while a dead body's countdown runs from 247 down to 62.
int32_t objdraw_DeathRegister(const DCB* person);
// Pitch -90 to +90 degrees as 0 to 0xFFFF, never outside that range.
int32_t objdraw_GunPitchRegister(int32_t pitch);
// The speech level of the person that speaks now; 0 for anyone else.
int32_t objdraw_TalkRegister(const DCB* person);
