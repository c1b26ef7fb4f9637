// Object state the host tells the players: doors, flags and items. Layouts:
//   0x34 element state  u16 object index; u16 value; byte element index
//   0x2b flag state     server_PackPersonEvent: u16 index; byte flags; point; u16 carrier; u16 parent
//   0x19 item notices   server_SendNotice (server/server_kill.h)
#include "server/objstate.h"

#include "character/local_player.h"
#include "character/player.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "server/outgoing.h"
#include "server/score.h"
#include "server/server.h"
#include "server/server_kill.h"
#include "server/server_send.h"
#include "wire/mpwire.h"
#include "world/dcb.h"
#include "world/element.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/world_state.h"

namespace {

constexpr int32_t kObjstateElementMessage = WIRE_PART_STATE;
constexpr int32_t kObjstateFlagMessage = WIRE_FLAG_STATE;
constexpr int32_t kObjstateFlagIds[3] = {4091, 4093, 4095};

// Gives the 0-based index used in messages; null becomes -1, which is how a drop without a person
// is reported.
int32_t objstate_Index(const DCB* o) { return o ? dcb_PersonIndex(o) - 1 : -1; }

// 0, 1 or 2 for the three flag items, -1 for anything else.
int32_t objstate_FlagKind(const DCB* o) {
    // A missing object or definition gets id 0, which matches none of the three flag ids.
    const int32_t id = o && o->def ? o->def->id : 0;
    for (int32_t i = 0; i < 3; ++i)
        if (id == kObjstateFlagIds[i]) return i;
    return -1;
}

// Keeps the 1-based index, unlike objstate_Index, so that 0 can stand for no object.
uint16_t objstate_Ref(const DCB* o) { return o ? static_cast<uint16_t>(dcb_PersonIndex(o)) : 0; }

}  // namespace

void server_SendObjectAnimState(DCB* object, int32_t element) {
    if (!object || !server_IsHost()) return;
    const int32_t count = object->def ? object->def->kind.doors.numDoors : 0;
    int32_t value = 0;
    // Elements count from 1 and slots from 0: if the object's first slot is 40, element 3 reads
    // slot 42. The sum is made in 64 bits, so a huge base or element cannot wrap round into the
    // valid range.
    const int64_t slot = int64_t(object->class_state.words[kDoorSlotWord]) + element - 1;
    // An element the definition does not have, or a slot outside the table, leaves the value at 0;
    // the message is still sent.
    if (element >= 1 && element <= count && slot >= 0 && slot < kAnimElementSlots)
        value = world_State.animElements[slot].state;
    uint8_t b[5];
    put_u16le(b, static_cast<uint16_t>(objstate_Index(object)));
    put_u16le(b + 2, static_cast<uint16_t>(value));
    b[4] = static_cast<uint8_t>(element);
    server_SetRecipients(SRF_IN_GAME | SRF_NOT_HOST);
    server_Broadcast(kObjstateElementMessage, 1, -1, b, 5);
}

void server_SendItemTaken(DCB* person, DCB* item) {
    if (!person || !item || !server_IsHost()) return;
    // The shift drops the low 16 bits of each coordinate, so 0x00058000 is sent as 5.
    server_SendNotice(NOTICE_ITEM_TAKEN, objstate_Index(person), 0, item->pos[0] >> 16, item->pos[1] >> 16);
    if (person == localperson_State.object) player_MarkNearestBase();
    if (objstate_FlagKind(item) >= 0) server_SendFlagState(item);
}

void server_SendItemDropped(DCB* person, DCB* item, int32_t value, int32_t object) {
    // The person may be null here, unlike in server_SendItemTaken, and is then handed to
    // score_Event as null.
    if (!item || !server_IsHost()) return;
    server_SendNotice(NOTICE_ITEM_DROPPED, objstate_Index(person), 0, value, object);
    score_Event(server_GameInfo.gameType, person, SCORE_EV_FLAG_SAVED, item);
    if (objstate_FlagKind(item) >= 0) server_SendFlagState(item);
}

void server_SendFlagReturned(DCB* flag) {
    const int32_t kind = objstate_FlagKind(flag);
    if (kind < 0 || !server_IsHost()) return;
    // The kind picks the notice by offset: item 4093 is kind 1 and sends NOTICE_FLAG_RETURNED + 1.
    // This relies on the three notices being consecutive and in the order of kObjstateFlagIds.
    server_SendNotice(NOTICE_FLAG_RETURNED + kind, -1, -1, 0, 0);
    server_SendFlagState(flag);
}

void server_FlagPickedUp(DCB* carrier, DCB* flag) { server_SendItemTaken(carrier, flag); }

void server_SendFlagState(DCB* flag) {
    if (objstate_FlagKind(flag) < 0 || !server_IsHost()) return;
    uint8_t b[24];
    // The parent counts as carrier only while DCB_HELD is set. A flag attached to something
    // without being held is sent with carrier 0 and a nonzero parent.
    const DCB* carrier = flag->flags & DCB_HELD ? flag->parent.get() : nullptr;
    const int n = server_PackPersonEvent(b, sizeof b, flag, static_cast<int32_t>(flag->flags & 0xFF),
                                         objstate_Ref(carrier), objstate_Ref(flag->parent));
    server_SetRecipients(0);
    server_Broadcast(kObjstateFlagMessage, 1, 0, b, n);
}
