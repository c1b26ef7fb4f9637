// The HUD's save-game chunk built in memory: the state word, padded with zeros to the chunk.
#include <cstring>

#include "hud/hud_state.h"
#include "platform/bytes.h"

void hud_SaveStateBytes(uint8_t* chunk) {
    if (!chunk) return;
    std::memset(chunk, 0, kHudSaveChunk);
    put_u32le(chunk, uint32_t(hud_State.waypointFlag));
}
