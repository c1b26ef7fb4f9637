// The weapon state machine's state functions, the default functions of a weapon's actions.
// (Stand-in until the state machine exists: every state function does nothing.)
#pragma once

#include <cstdint>

int32_t wpn_std_idle(void* slot);
int32_t wpn_std_emptyidle(void* slot);
int32_t wpn_std_fire(void* slot);
int32_t wpn_std_recoil(void* slot);
int32_t wpn_std_reload(void* slot);
int32_t wpn_std_empty(void* slot);
int32_t wpn_std_switchto(void* slot);
int32_t wpn_std_switchfrom(void* slot);
int32_t wpn_std_switchrank(void* slot);

