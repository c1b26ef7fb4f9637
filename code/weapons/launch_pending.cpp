#include "weapons/launch_pending.h"

// No round flies until the weapon machine exists; the caller's own bookkeeping (clip, fired flag)
// still runs.
void wpn_LaunchAmmo(const PosRecord*, DCB*, int32_t) {}
