// The shots and hit notices the weapons hand to the multiplayer code. A pure client fires a shot
// through its round table at once and sends it to the server (message 0x03, client_send.cpp); a
// host hands it to its server (server_fire.cpp). The hit and medic notices: server_kill.cpp.
#pragma once

#include <cstdint>

#include "engine/math.h"

struct DCB;

// Fire flags: bit 0 the index is an ammunition index; bit 1 it is a weapon index (the weapon's
// round type, the weapon itself, its statistic id as the round's weapon id).
constexpr int32_t kFireAmmo = 1;
constexpr int32_t kFireWeapon = 2;

void client_FireRound(const PosRecord* muzzle, DCB* shooter, DCB* target, int32_t fireFlags, int32_t index,
                      int32_t speedScale, DCB* associated);
// The host's path of client_FireRound: a local request for the shot (round id: the preset one, or
// generated), checked, made and relayed by server_ClientFiredRound (server/server_fire.h).
void server_FireHostRound(const PosRecord* muzzle, DCB* shooter, DCB* target, int32_t fireFlags, int32_t index,
                          int32_t speedScale, DCB* associated, uint32_t aim);
// Asks for a reload of the slot (category x 25 + rank); on a host the clip is reloaded at once.
void client_SendReload(DCB* person, int32_t slotIndex);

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
