#include "multiplayer/fire.h"

#include "net/netmode.h"
#include "weapons/ammopool.h"
#include "weapons/round.h"
#include "weapons/weapondef.h"
#include "world/dcb.h"

FireCalls mp_FireCalls{};

void client_FireRound(const PosRecord* muzzle, DCB* shooter, DCB*, int32_t fireFlags, int32_t index, int32_t speedScale,
                      DCB* associated) {
    ++mp_FireCalls.fired;
    if (!muzzle) return;
    if (server_IsNetworked() && !server_IsHost()) {
        ++mp_FireCalls.recorded;
        return;
    }
    PosRecord origin = *muzzle;
    FireRecord f{};
    f.origin = &origin;
    f.shooter = shooter;
    f.speedScale = static_cast<uint8_t>(speedScale);
    f.ignored = associated;
    if (fireFlags & kFireAmmo) {
        f.ammo = index;
        f.weaponKind = FireWeapon::kNone;
    } else if (fireFlags & kFireWeapon) {
        const WeaponDef* w = wpn_GetDef(index);
        if (!w) return;
        f.ammo = w->roundType;
        f.weaponKind = FireWeapon::kDefinition;
        f.weapon = w;
        f.weaponId = w->statId;
        if (shooter && shooter->aiming) f.aim |= 0x80;
    } else {
        return;
    }
    round_Fire(&f);
}

void client_SendReload(DCB* person, int32_t slotIndex) {
    ++mp_FireCalls.reloads;
    if (!server_IsNetworked() || server_IsHost()) wpn_ReloadClip(person, slotIndex);
}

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
