/*
 * Moves a debris piece by one step and clears an owner's pointer to a particle effect that has
 * ended.
 */
#include "ai/debris_move.h"

#include "terrain/env.h"
#include "world/debris.h"

void debris_MovePiece(DebrisPiece* piece) {
    if (!piece) return;
    if (piece->pos[2] < env_State.waterHeight) {
        // Under water the sideways speed halves each step and the sinking speed is fixed.
        piece->vel[0] /= 2;
        piece->vel[1] /= 2;
        piece->vel[2] = -4096;
    } else {
        piece->vel[2] -= 334;
    }
    for (int i = 0; i < 3; ++i) {
        // Adding as unsigned makes an overflow wrap around instead of being undefined.
        piece->pos[i] =
            static_cast<int32_t>(static_cast<uint32_t>(piece->pos[i]) + static_cast<uint32_t>(piece->vel[i]));
        piece->angles[i] =
            static_cast<int32_t>(static_cast<uint32_t>(piece->angles[i]) + static_cast<uint32_t>(piece->spin[i]));
    }
}

void debris_EffectEnded(ParticleSystem* effect, void* value) {
    auto** slot = static_cast<ParticleSystem**>(value);
    if (slot && *slot == effect) *slot = nullptr;
}

// Until the vehicle crash exists a crashing vehicle's wreck simply stays where it is.
void aiveh_CrashThink(DCB*) {}
