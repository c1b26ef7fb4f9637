/*
 * Defines the shared view-nudge word, starting at 0.
 */
#include "character/viewnudge_pending.h"
int32_t cmd_ViewNudge = 0;
