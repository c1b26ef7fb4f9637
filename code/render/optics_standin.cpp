/*
 * Answers that no optics are active, whatever the caller's situation.
 */
#include "render/optics_standin.h"

bool optics_IsActive() { return false; }
