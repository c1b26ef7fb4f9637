#include "multiplayer/fire.h"

#include "net/netmode.h"
#include "weapons/ammopool.h"
#include "weapons/round.h"
#include "weapons/weapondef.h"
#include "world/dcb.h"

FireCalls mp_FireCalls{};

void server_OnRoundHit(DCB* shooter, DCB* target, float) {
    ++mp_FireCalls.kills;
    mp_FireCalls.lastKillShooter = shooter;
    mp_FireCalls.lastKillTarget = target;
}
void server_MedicHeal(DCB*, DCB*) { ++mp_FireCalls.heals; }
// The revive marks the patient revived, so a medic's next pass over it revives nothing. (The
// player table's checks, the wound countdown and the messages come with the server.)
void server_MedicRevive(DCB* patient, DCB*) {
    ++mp_FireCalls.revives;
    if (patient) patient->revive_word = 1;
}
