// Shared set-up of the ordnance fuzz targets: a fresh round table on a client of a networked game,
// and a round of ammunition 0 fired from the origin.
#pragma once

#include "net/netmode.h"
#include "weapons/round.h"

inline void ordfuzz_BecomeClient() {
    round_ClearAll();
    server_SetNetworked(1);
    server_SetHost(0);
}

// The round of ammunition 0 that the shooter (null for none) fires from the origin along x.
inline Round* ordfuzz_FireRound(DCB* shooter) {
    PosRecord at{0, 0, 0, 0, 0, 0};
    FireRecord f{};
    f.origin = &at;
    f.shooter = shooter;
    f.ammo = 0;
    f.weaponKind = FireWeapon::kNoSpread;
    return &round_GetRounds()[round_Fire(&f)];
}
