// Local-player services another module is building now; the stand-ins answer "nothing".
#pragma once

#include <cstdint>

struct DCB;

// The character attribute value of a code (10 to 13) of a character class; false when not given.
bool charattr_GetValue(int32_t character, int32_t code, int32_t* value);
// The weapon sway offsets of the local player while the sway is active (false: inactive).
bool player_GetSwayOffsets(int32_t* yawOffset, int32_t* pitchOffset);
// Clears the two view-state words of the local player module (a new spawn).
void player_ClearViewState();
// The local player's current marker and its 1-based place in the marker list; null when none.
DCB* player_CurrentMarker(int32_t* number);
