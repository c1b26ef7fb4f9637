// The local player the command fuzz targets drive: a person of the soldier input class, set up
// once with the command table arranged.
#pragma once

#include "character/cmd.h"
#include "character/player.h"
#include "world/dcb.h"
#include "world/itemdef.h"

inline DCB* fuzz_CommandPlayer() {
    static ItemDef def{};
    static DCB me{};
    static const bool ready = [] {
        cmd_ArrangeTable();
        def.inputCommand = player_TroopCommand;
        def.inputFrame = player_TroopFrame;
        me.def = &def;
        me.def_index = 1;
        return true;
    }();
    (void)ready;
    return &me;
}

// A fresh, standing, unhurt person of the same definition (between inputs).
inline void fuzz_ResetPerson(DCB* person) {
    ItemDef* def = person->def;
    *person = DCB{};
    person->def = def;
    person->def_index = 1;
    person->hit_points = 100;
    person->owner_slot = 255;
}
