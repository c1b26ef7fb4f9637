// What the weapons and the client hand to the host's server: the fire flags of a shot, the host's
// own shots (server_fire.cpp), the hit and medic notices (server_kill.cpp) and what they counted.
#pragma once

#include <cstdint>

#include "engine/math.h"

struct DCB;

// Fire flags: bit 0 the index is an ammunition index; bit 1 it is a weapon index (the weapon's
// round type, the weapon itself, its statistic id as the round's weapon id).
constexpr int32_t kFireAmmo = 1;
constexpr int32_t kFireWeapon = 2;

// The host's path of client_FireRound: a local request for the shot (round id: the preset one, or
// generated), checked, made and relayed by server_ClientFiredRound (server/server_fire.h).
void server_FireHostRound(const PosRecord* muzzle, DCB* shooter, DCB* target, int32_t fireFlags, int32_t index,
                          int32_t speedScale, DCB* associated, uint32_t aim);

void server_OnRoundHit(DCB* shooter, DCB* target, float factor);
void server_MedicHeal(DCB* patient, DCB* medic);
// A medic revives a wounded player's person (sets its revive word) or heals a player's person.
void server_MedicRevive(DCB* patient, DCB* medic);

// What the calls counted.
struct FireCalls {
    int32_t fired;     // client_FireRound calls
    int32_t recorded;  // of those, shots a pure client sent to the server
    int32_t reloads;
    int32_t kills;
    int32_t heals;
    int32_t revives;
    DCB* lastKillShooter;
    DCB* lastKillTarget;
};
extern FireCalls mp_FireCalls;
