// What the host tells the peers when a person picks up a weapon from a powerup: the player's weapon
// block gains the weapon and message 0x32 goes out; each call is also counted in mp_PickupCalls.
#pragma once

#include <cstdint>

struct DCB;

void server_GiveWeaponPickup(DCB* person, DCB* powerup);

struct PickupCalls {
    int32_t given;
    DCB* lastPerson;
    DCB* lastPowerup;
};
extern PickupCalls mp_PickupCalls;
