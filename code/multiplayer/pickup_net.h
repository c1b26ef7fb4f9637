// What the host tells the peers when a person picks up a weapon from a powerup. (Stand-in until the
// server's pickup message exists: the calls are recorded.)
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
