/*
 * Resolves sound set names against bank A and then bank B, so a name present in both gives A's
 * set. Either bank may be null, and both are fetched again on each call.
 */
#include "world/soundsets.h"

#include <strings.h>
#include <initializer_list>

#include "engine/sndtrig.h"
#include "engine/wsnd.h"

SndTrigSet* wpnsnd_Find(const char* name) {
    if (!name || !name[0] || strcasecmp(name, "none") == 0) return nullptr;
    SndTrigSet* set = wsnd_BankA() ? sndtrig_FindSet(name, wsnd_BankA()) : nullptr;
    if (!set && wsnd_BankB()) set = sndtrig_FindSet(name, wsnd_BankB());
    return set;
}

void wpnsnd_Preload(SndTrigSet* set) {
    if (!set) return;
    // The owning bank is found by address: the set must lie inside that bank's array. A set from
    // neither bank is ignored.
    for (SndTrigBank* bank : {wsnd_BankA(), wsnd_BankB()})
        if (bank && bank->sets && set >= bank->sets && set < bank->sets + bank->setCount) {
            sndtrig_PreloadSet(set, bank);
            return;
        }
}

bool wpnsnd_AnyBank() {
    for (const SndTrigBank* bank : {wsnd_BankA(), wsnd_BankB()})
        if (bank && bank->setCount > 0) return true;
    return false;
}
