/*
 * Folds the networked objects into one running checksum, people first and then items, in slot
 * order. Fields are cut down to what the object's codec carries before they are added, so finer
 * differences leave the digest alone. The checksum depends on order and positions enter as
 * offsets, so both sides need the same slot order and reference point.
 */
#include "replica_digest.h"

#include "net/msg.h"
#include "server/objnet.h"
#include "world/dcb.h"
#include "world/digest.h"
#include "world/itemdef.h"

namespace fixtures {

namespace {

// The coordinate as the receiver rebuilds it from its compact value.
int32_t rdg_Compact(int32_t value, int32_t reference) {
    // Subtracting as unsigned makes far-apart coordinates wrap, where a signed overflow would be
    // undefined. The reference is not added back afterwards.
    const int32_t offset = static_cast<int32_t>(static_cast<uint32_t>(value) - static_cast<uint32_t>(reference));
    return net_UnpackCompact16(net_PackCompact16(offset));
}

uint32_t rdg_Top(int32_t angle) { return static_cast<uint32_t>(angle) >> 24; }

// What each codec carries: a player's full state; a generic object's facing and animation; an
// animal's or light's heading.
uint32_t rdg_Object(uint32_t crc, const DCB& o, const int32_t ref[3]) {
    const DCB* parent = o.parent;
    crc = world_DigestWord(crc, dcb_PersonIndex(&o));
    crc = world_DigestWord(crc, parent ? dcb_PersonIndex(parent) : 0);
    // An object with a parent is measured from the parent's position, not from the reference
    // point.
    for (int a = 0; a < 3; ++a) crc = world_DigestWord(crc, rdg_Compact(o.pos[a], parent ? parent->pos[a] : ref[a]));
    // The definition's netstate picks the remaining fields; one that is neither generic nor player
    // adds just the top byte of yaw.
    if (o.def->netstate == objnet_GenericState) {
        crc = world_DigestWord(crc, static_cast<int32_t>(rdg_Top(o.prev_pos[3])));
        return world_DigestWord(crc, o.goal_id & 0xFF);
    }
    if (o.def->netstate != objnet_PlayerState) return world_DigestWord(crc, static_cast<int32_t>(rdg_Top(o.yaw)));
    // Adding half a step before the cut rounds the byte: 0x007FFFFF gives 0, 0x00800000 gives 1,
    // and 0xFF800000 wraps to 0.
    crc = world_DigestWord(crc, static_cast<int32_t>((static_cast<uint32_t>(o.yaw) + 0x800000u) >> 24));
    crc = world_DigestWord(crc, static_cast<int32_t>((static_cast<uint32_t>(o.pitch) + 0x800000u) >> 24));
    crc = world_DigestWord(crc, objnet_HealthLevel(o.hit_points, dcb_GetMaxHitPoints(&o)));
    crc = world_DigestWord(crc, static_cast<int32_t>((o.person_flags >> 16) & 0xFF));
    crc = world_DigestWord(crc, o.goal_id & 0xFF);
    return world_DigestWord(crc, o.weapon_index & 63);
}

}  // namespace

uint32_t replicaDigest(const int32_t* reference) {
    const int32_t ref[3] = {reference ? reference[0] : 0, reference ? reference[1] : 0, reference ? reference[2] : 0};
    uint32_t crc = 0;
    const DcbSpan spans[2] = {{dcb_Arrays.people, dcb_Arrays.peopleCount}, {dcb_Arrays.items, dcb_Arrays.itemCount}};
    for (const DcbSpan& s : spans)
        for (int32_t i = 0; s.array && i < s.count; ++i) {
            const DCB& o = s.array[i];
            // Slots without a definition or a netstate are skipped and add nothing to the
            // checksum.
            if (o.def_index != 0 && o.def && o.def->netstate) crc = rdg_Object(crc, o, ref);
        }
    return crc;
}

}  // namespace fixtures
