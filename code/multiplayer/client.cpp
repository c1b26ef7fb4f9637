/*
 * Defines the client's shared globals; each slot object starts null.
 */
#include "multiplayer/client.h"

int32_t client_HasLocalPlayer = 1;

void client_Start() {}

DCB* client_SlotObject[kClientSlots];
