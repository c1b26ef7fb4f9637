/*
 * Packs the state change of one object into a record and applies such records at the other end.
 * Both builders check that they run on the right side, then share oev_Build, which writes a
 * five-byte head and lets the class codec of the object's definition fill in the payload. The
 * appliers for object events turn the head's index back into a slot and give the payload to the
 * codec through oev_Apply. The mode tells the codec whether it builds or applies, and for which
 * side. Round events are passed straight on.
 */
#include "server/objnet_event.h"

#include <cstdio>
#include <cstring>

#include "character/player.h"
#include "engine/bytes.h"
#include "engine/util.h"
#include "net/local_player.h"
#include "net/netmode.h"
#include "server/objnet.h"
#include "server/server_player.h"
#include "weapons/ord_net.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

namespace {

// The codec of a live object of the people, items, decorations or markers.
ObjNetStateFn oev_Codec(const DCB* object) { return object && object->def ? object->def->netstate : nullptr; }

int32_t oev_Build(DCB* object, uint8_t* record, int32_t capacity, int32_t code, int32_t mode, int32_t* length) {
    const ObjNetStateFn codec = oev_Codec(object);
    if (!codec || objnet_WriteEventHead(object, record, capacity, code) < 0) return -1;
    // The codec gets just the room behind the head: a 1024-byte record leaves it 1019 bytes.
    ObjNetContext c = objnet_Context(object, mode, code, record + kObjectEventHead, capacity - kObjectEventHead);
    // The overrun flag is tested apart from the codec's result, so a payload that ran out of room
    // is refused too. On failure the head is already in the record and *length is left as it was.
    if (codec(&c) < 0 || c.overrun) return -1;
    if (length) *length = kObjectEventHead + objnet_Used(&c);
    return 0;
}

int32_t oev_Refuse(const char* why, int32_t index) {
    ++objnet_State.refused;
    char line[128];
    std::snprintf(line, sizeof line, "object event dropped: %s (object %d)", why, index);
    util_ErrLog(line);
    return OBJNET_EVENT_REFUSED;
}

// The slot a record names: the 0-based index inside the object block, else null.
DCB* oev_Slot(int32_t index) { return index >= 0 && index < DCB_TOTAL ? dcb_PersonFromIndex(index + 1) : nullptr; }

// Runs the codec over a copy of the payload (the context is writable; the record is not).
int32_t oev_Apply(DCB* object, ObjNetStateFn codec, int32_t mode, const uint8_t* record, int32_t length,
                  ServerPlayer* sender) {
    // Both callers reject lengths below the head or above kObjectEventCapacity first, so n lies
    // between 0 and 1019 and the copy fits. A caller that skipped those tests could overflow this
    // buffer.
    uint8_t payload[kObjectEventCapacity];
    const int32_t n = length - kObjectEventHead;
    if (n > 0) std::memcpy(payload, record + kObjectEventHead, static_cast<size_t>(n));
    ObjNetContext c = objnet_Context(object, mode, record[4], payload, n);
    c.sender = sender;
    return codec(&c);
}

}  // namespace

int32_t objnet_WriteEventHead(const DCB* object, uint8_t* record, int32_t capacity, int32_t code) {
    // The wire index is 0-based while dcb_PersonIndex counts from 1, so person 1 is sent as 0. The
    // sign test comes before def is read, so an index of 0 or less ends here.
    const int32_t index = dcb_PersonIndex(object) - 1;
    if (index < 0 || !object->def || !record || capacity < kObjectEventHead) return -1;
    put_i16le(record, static_cast<int16_t>(index));
    put_u16le(record + 2, static_cast<uint16_t>(object->def->id));
    record[4] = static_cast<uint8_t>(code);
    return kObjectEventHead;
}

int32_t objnet_BuildObjectEvent(DCB* object, uint8_t* record, int32_t capacity, int32_t code, int32_t* length) {
    if (!server_IsHost()) return -1;
    return oev_Build(object, record, capacity, code, OBJNET_BUILD_SERVER, length);
}

int32_t objnet_BuildClientEvent(DCB* object, uint8_t* record, int32_t capacity, int32_t code, int32_t* length) {
    if (!client_HasLocalPlayer) return -1;
    return oev_Build(object, record, capacity, code, OBJNET_BUILD_CLIENT, length);
}

int32_t objnet_ApplyObjectEvent(const uint8_t* record, int32_t length) {
    if (!record || length < kObjectEventHead) return oev_Refuse("shorter than its head", -1);
    const int32_t index = get_i16le(record);
    // The index is read before this test so that the log line can name the object; a record
    // shorter than its head is logged with -1 instead.
    if (length > kObjectEventCapacity) return oev_Refuse("longer than an object event", index);
    // The host's objects are the originals: its own server's events would only round them.
    if (!client_HasLocalPlayer || server_IsHost()) return OBJNET_EVENT_IGNORED;
    DCB* slot = oev_Slot(index);
    if (!slot) return oev_Refuse("an index outside the object block", index);
    const int32_t id = get_u16le(record + 2);
    const int32_t defIndex = itemdef_FindById(id);
    const ObjNetStateFn codec = oev_Codec(slot);
    // The slot must be in use and hold the item the record names, matched both by id and by
    // definition index. If the slot still holds another item, no payload byte reaches the codec
    // and the function falls through to OBJNET_EVENT_REQUESTED. A slot without a codec ends there
    // as well.
    if (slot->def_index != 0 && slot->def && slot->def->id == id && slot->def_index == defIndex && codec) {
        if (slot == localperson_State.object) return OBJNET_EVENT_IGNORED;
        return oev_Apply(slot, codec, OBJNET_APPLY_CLIENT, record, length, nullptr) < 0
                   ? oev_Refuse("payload refused", index)
                   : OBJNET_EVENT_APPLIED;
    }
    return OBJNET_EVENT_REQUESTED;
}

int32_t objnet_ApplyRoundEvent(const uint8_t* record, int32_t length) { return ord_ApplyRoundEvent(record, length); }

int32_t objnet_ApplyClientEvent(ServerPlayer* sender, const uint8_t* record, int32_t length) {
    if (!server_IsHost() || !sender || !record || length < kObjectEventHead || length > kObjectEventCapacity) return -1;
    // The index is checked against the object block before anything is read through it, and only
    // the sender's own person may be reported.
    DCB* slot = oev_Slot(get_i16le(record));
    // The null test matters by itself: for a sender without a person, a bad index would otherwise
    // compare null with null and pass.
    if (!slot || slot != sender->person) return -1;
    const ObjNetStateFn codec = oev_Codec(slot);
    if (!codec) return -1;
    return oev_Apply(slot, codec, OBJNET_APPLY_SERVER, record, length, sender);
}
