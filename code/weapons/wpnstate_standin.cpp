#include "weapons/wpnstate.h"

int32_t wpn_std_idle(void*) { return 0; }
int32_t wpn_std_emptyidle(void*) { return 0; }
int32_t wpn_std_fire(void*) { return 0; }
int32_t wpn_std_recoil(void*) { return 0; }
int32_t wpn_std_reload(void*) { return 0; }
int32_t wpn_std_empty(void*) { return 0; }
int32_t wpn_std_switchto(void*) { return 0; }
int32_t wpn_std_switchfrom(void*) { return 0; }
int32_t wpn_std_switchrank(void*) { return 0; }
