/*
 * Takes events raised by the world and turns them into messages for the players.
 * server_SendWorldEvent picks the handler by the event's kind, and what is built here leaves
 * through server_Broadcast, which queues it on the connection of every player who passes the
 * filter. That filter is a shared global, so it has to be set before a broadcast. Deaths,
 * respawns, sounds and broadcasts are also appended to the world's event list.
 */
#include "server/outgoing.h"

#include "server/objnet_event.h"
#include "wire/mpwire.h"

#include <algorithm>
#include <cstring>

#include "net/netmode.h"
#include "platform/bytes.h"
#include "server/flagrules.h"
#include "server/host_fire.h"
#include "server/objnet_round.h"
#include "server/objstate.h"
#include "server/pickup_net.h"
#include "server/scenery_net.h"
#include "server/server.h"
#include "server/server_kill.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "server/server_win.h"
#include "server/wreck_net.h"
#include "weapons/ord_charge.h"
#include "world/dcb.h"
#include "world/events.h"

// A broadcast does not reset this, so a sender that forgets to set it reuses the recipients of the
// message before.
int32_t server_RecipientFilter = 0;

void server_RecordDeath(DCB* person) {
    if (!person) return;
    // Keeps the low 16 bits of goal_ref; when events_Append yields no record, nothing is stored.
    if (WorldEventRecord* r = events_Append(WEV_DEATH, person)) r->values[0] = person->goal_ref & 0xFFFF;
}

void server_SendSoundEvent(const char* name, const int32_t point[3]) {
    if (!point || !server_IsNetworked() || !server_IsHost()) return;
    // A sound leaves two records in the list: this one with name and point, and the WEV_BROADCAST
    // one that server_Broadcast appends.
    if (WorldEventRecord* r = events_Append(WEV_SOUND, nullptr)) {
        for (int a = 0; a < 3; ++a) r->values[a] = point[a];
        if (name) std::strncpy(r->name, name, sizeof r->name - 1);
    }
    uint8_t b[64];
    const int n = server_PackSound(b, sizeof b, 1, name ? name : "", point);
    server_SetRecipients(SRF_IN_GAME);
    server_Broadcast(WIRE_SOUND, 1, -1, b, n);
}

int32_t server_PackObjectEvent(uint8_t* buffer, int32_t capacity, DCB* object, int32_t kind) {
    int32_t length = 0;
    // Folds every build failure into length 0, which callers take as nothing to send.
    return objnet_BuildObjectEvent(object, buffer, capacity, kind, &length) == 0 ? length : 0;
}

int server_Broadcast(int32_t type, int32_t flags, int32_t lifetime, const uint8_t* buffer, int32_t length) {
    int result = 0;
    // One refused queue does not end the loop: the players after it still get the message, and the
    // -1 is returned at the end. Without a player table the message is still recorded and the
    // result is 0.
    if (ServerPlayerTable* t = server_Table())
        for (int32_t i = 0; i < t->count; ++i) {
            ServerPlayer* p = &t->players[i];
            if (!server_PassesFilter(p)) continue;
            if (msg_Queue(&p->connection, type, static_cast<uint32_t>(flags), static_cast<int16_t>(lifetime), buffer,
                          length) != 0)
                result = -1;
        }
    WorldEventRecord* r = events_Append(WEV_BROADCAST, nullptr);
    if (!r) return result;
    r->values[0] = type;
    r->values[1] = flags;
    r->values[2] = lifetime;
    r->values[3] = server_RecipientFilter;
    // An object event names its object by 0-based index; the record keeps the 1-based one.
    if (buffer && length >= 2) r->object = type == kObjectEventType ? get_i16le(buffer) + 1 : get_u16le(buffer);
    // The record keeps the full message length even when the copy below is cut to the size of
    // r->bytes, so a reader must not take r->length as the number of bytes stored.
    r->length = buffer && length > 0 ? length : 0;
    if (r->length) std::memcpy(r->bytes, buffer, std::min<size_t>(size_t(r->length), sizeof r->bytes));
    return result;
}

void server_CountRespawn(DCB* person) {
    if (!person) return;
    events_Append(WEV_RESPAWN, person);
    // The event above is recorded even for a person without a definition; the count per unit type
    // needs one.
    if (person->def) ++srvwin_State.respawnsByKind[person->def->unit_type];
}

void server_SendWorldEvent(const WorldEvent& e) {
    switch (e.kind) {
    case WEV_DEATH: server_SendDeath(e.object); break;
    case WEV_SOUND: {
        const int32_t point[3] = {e.at.x, e.at.y, e.at.z};
        server_SendSoundEvent(e.name, point);
        break;
    }
    case WEV_RESPAWN: server_CountRespawn(e.object); break;
    case WEV_DESTROYED: server_SendObjectDestroyed(e.object, e.count); break;
    case WEV_DESTROYED_BY: server_ObjectDestroyedBy(e.other, e.object); break;
    case WEV_PART_BROKEN: server_SendPartBroken(e.other, &e.at, e.count); break;
    case WEV_EFFECT: {
        const int32_t point[3] = {e.at.x, e.at.y, e.at.z};
        server_SendEffectMessage(point, e.count, e.sound);
        break;
    }
    case WEV_REMOVED:
        if (server_IsHost()) server_SendObjectRemoved(e.object);
        // This stands outside the host test, so satchels of a removed player slot are also handled
        // in a process that does not host.
        if (e.object->flags & DCB_PLAYER_SLOT) ord_DetonateSatchels(e.object);
        break;
    case WEV_FLAG_STATE: server_SendFlagState(e.object); break;
    case WEV_MESSAGE:
        // The filter travels inside the event and is set right before the broadcast, since another
        // send in between would overwrite it.
        server_RecipientFilter = e.filter;
        server_Broadcast(e.type, e.flags, e.lifetime, e.bytes, e.length);
        break;
    case WEV_OBJECT_EVENT: {
        // As large as kObjectEventCapacity, the longest record the receiving side accepts.
        uint8_t buffer[1024];
        const int32_t n = server_PackObjectEvent(buffer, sizeof buffer, e.object, e.count);
        // An event whose record was not built is dropped here, before it can change the shared
        // filter; round events below do the same.
        if (n > 0) {
            server_RecipientFilter = e.filter;
            server_Broadcast(e.type, e.flags, e.lifetime, buffer, n);
        }
        break;
    }
    case WEV_ROUND_EVENT: {
        uint8_t record[kRoundEventCapacity];
        int32_t length = 0;
        if (objnet_BuildRoundEvent(e.round, record, sizeof record, e.count, &length) != 0) break;
        server_RecipientFilter = e.filter;
        server_Broadcast(e.type, e.flags, e.lifetime, record, length);
        break;
    }
    case WEV_FLAG_TAKEN: server_FlagTaken(e.other, e.object); break;
    case WEV_FLAG_RETURNED: server_FlagReturned(e.other, e.object, e.at.x, e.at.y, e.at.z); break;
    case WEV_FLAG_CAPTURED: server_FlagCaptured(e.other, e.object); break;
    case WEV_FLAG_PICKED_UP: server_FlagPickedUp(e.other, e.object); break;
    case WEV_FLAG_HOME: server_SendFlagReturned(e.object); break;
    case WEV_TEAM_TOUCH:
        // Team touches are passed on only once the start countdown has reached 0.
        if (server_StartCountdown <= 0) server_NoteTeamTouch(e.object, e.count, e.other);
        break;
    case WEV_CRUSH: server_KillInBox(e.at.x, e.at.y, e.at.z, e.to[0], e.to[1], e.to[2]); break;
    case WEV_KILL_NOTICE: server_OnRoundHit(e.other, e.object, 1.0f); break;
    // Heal and revive take e.object first, whereas the flag cases above that pass both objects
    // take e.other first.
    case WEV_MEDIC_HEAL: server_MedicHeal(e.object, e.other); break;
    case WEV_MEDIC_REVIVE: server_MedicRevive(e.object, e.other); break;
    case WEV_WEAPON_PICKUP:
        if (server_IsHost()) server_GiveWeaponPickup(e.other, e.object);
        break;
    default: break;
    }
}

// Has to run before the world raises events, as this is what connects them to
// server_SendWorldEvent.
void server_InstallWorldEvents() { events_SetSender(server_SendWorldEvent); }
