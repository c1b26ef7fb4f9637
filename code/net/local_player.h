// Whether this process has a local player, and that player's character class: set by the menus and
// the session start, read by the world, the weapons and the HUD.
#pragma once

#include <cstdint>

// The process has a local player (a dedicated server has none).
extern int32_t client_HasLocalPlayer;
// The local player's character class (chooses the single-player start place's person).
extern int32_t server_LocalCharClass;
