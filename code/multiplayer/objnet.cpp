/*
 * Gives each object class codec a body that ignores its arguments and returns 0, leaving the data
 * buffer untouched in whatever mode.
 */
#include "multiplayer/objnet.h"

int32_t objnet_GenericState(DCB*, int32_t, uint8_t*, int32_t) { return 0; }
int32_t objnet_PlayerState(DCB*, int32_t, uint8_t*, int32_t) { return 0; }
int32_t objnet_SgulState(DCB*, int32_t, uint8_t*, int32_t) { return 0; }
int32_t objnet_PrnhState(DCB*, int32_t, uint8_t*, int32_t) { return 0; }
int32_t objnet_SlgtState(DCB*, int32_t, uint8_t*, int32_t) { return 0; }
int32_t objnet_PengState(DCB*, int32_t, uint8_t*, int32_t) { return 0; }
