/*
 * Empty bodies: calling these changes no state and sends nothing.
 */
#include "multiplayer/objstate.h"

void server_SendObjectAnimState(DCB*, int32_t) {}
void server_FlagPickedUp(DCB*, DCB*) {}
void server_SendFlagState(DCB*) {}
