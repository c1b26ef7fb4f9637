/*
 * Counts each call and keeps only the latest pair of pointers.
 */
#include "multiplayer/pickup_net.h"

PickupCalls mp_PickupCalls{};

void server_GiveWeaponPickup(DCB* person, DCB* powerup) {
    ++mp_PickupCalls.given;
    mp_PickupCalls.lastPerson = person;
    mp_PickupCalls.lastPowerup = powerup;
}
