/*
 * Extends a running CRC with the local pools and clip slots, then with the current slot of each
 * person who has one. The order of the words is part of the result, so both sides of a comparison
 * must fold the same fields in the same order.
 */
#include "weapons/wpndigest.h"

#include "weapons/ammopool.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "world/dcb.h"
#include "world/digest.h"

uint32_t wpn_Digest(uint32_t crc) {
    for (int32_t v : wpn_State.localPools.pools) crc = world_DigestWord(crc, v);
    for (int32_t v : wpn_State.localPools.clipSlots) crc = world_DigestWord(crc, v);
    if (!dcb_Arrays.people) return crc;
    for (int32_t i = 0; i < dcb_Arrays.peopleCount && i < DCB_PEOPLE; ++i) {
        const DCB& p = dcb_Arrays.people[i];
        const InventorySlot* s = p.inventory;
        // Skipped people add no words; the index folded next shows whose state follows.
        if (!p.def_index || !s) continue;
        crc = world_DigestWord(crc, dcb_PersonIndex(&p));
        // The definition goes in as an index because a pointer's value can differ between runs.
        crc = world_DigestWord(crc, wpnslots_IndexOf(s->def));
        crc = world_DigestWord(crc, s->state);
        crc = world_DigestWord(crc, s->requestedState);
        crc = world_DigestWord(crc, s->countdown);
        crc = world_DigestWord(crc, s->phase);
        crc = world_DigestWord(crc, s->burstCount);
        crc = world_DigestWord(crc, s->clip);
        crc = world_DigestWord(crc, s->heat);
        crc = world_DigestWord(crc, s->switchProgress);
    }
    return crc;
}
