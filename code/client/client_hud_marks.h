// The client's handlers of the host's marked-object messages: 0x3d (61) sets or removes one mark
// (u16 object index, byte icon, byte colour code, byte flags) and 0x3b (59) clears every mark. The
// marks belong to the HUD, which installs the two calls at start-up; until then both messages are
// read and change nothing.
#pragma once

#include <cstdint>

struct ClientHudMarkHooks {
    int32_t (*mark)(const uint8_t* payload, int32_t length);
    int32_t (*clearMarks)(const uint8_t* payload, int32_t length);
};
// Null removes them. The record is copied.
void client_SetHudMarkHooks(const ClientHudMarkHooks* hooks);

void client_OnHudMark(void* context, const uint8_t* payload, int length);
void client_OnHudClearMarks(void* context, const uint8_t* payload, int length);
