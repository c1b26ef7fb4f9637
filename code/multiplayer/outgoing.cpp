/*
 * Queues host messages to the players who pass the recipient filter and keeps a bounded log of
 * what was asked for. Callers set the filter first, then broadcast, because the broadcast reads it
 * for each player. The log fills from the front and, once full, only counts further records until
 * it is cleared; sending does not depend on it.
 */
#include "multiplayer/outgoing.h"

#include "multiplayer/mpwire.h"
#include "multiplayer/objnet_event.h"

#include <algorithm>
#include <cstring>

#include "multiplayer/server_player.h"
#include "multiplayer/server_send.h"
#include "multiplayer/server_win.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "world/dcb.h"

int32_t server_RecipientFilter = 0;

namespace {

OutgoingRecord g_list[kOutgoingCapacity];
int32_t g_count = 0;
int32_t g_dropped = 0;

// Null when the list is full, so callers that fill in fields must test the result. The slot is
// zeroed first because clearing the list resets only the counters and leaves old contents behind.
OutgoingRecord* append(int32_t kind, const DCB* object) {
    if (g_count >= kOutgoingCapacity) {
        ++g_dropped;
        return nullptr;
    }
    OutgoingRecord* r = &g_list[g_count++];
    *r = OutgoingRecord{};
    r->kind = kind;
    r->object = dcb_PersonIndex(object);
    return r;
}

}  // namespace

int32_t server_OutgoingCount() { return g_count; }
const OutgoingRecord* server_OutgoingAt(int32_t index) {
    return index >= 0 && index < g_count ? &g_list[index] : nullptr;
}
int32_t server_OutgoingDropped() { return g_dropped; }
void server_ClearOutgoing() {
    g_count = 0;
    g_dropped = 0;
}

void server_RecordDeath(DCB* person) {
    if (!person) return;
    // Keeps the low 16 bits: a goal_ref of 0x00120034 is recorded as 0x34.
    if (OutgoingRecord* r = append(OUT_DEATH, person)) r->values[0] = person->goal_ref & 0xFFFF;
}

void server_SendSoundEvent(const char* name, const int32_t point[3]) {
    if (!point || !server_IsNetworked() || !server_IsHost()) return;
    if (OutgoingRecord* r = append(OUT_SOUND_EVENT, nullptr)) {
        for (int a = 0; a < 3; ++a) r->values[a] = point[a];
        // Copying one byte less than the array keeps the zero that append left at the end.
        if (name) std::strncpy(r->name, name, sizeof r->name - 1);
    }
    // The broadcast adds a record of its own, so one sound event takes two places in the list.
    uint8_t b[64];
    const int n = server_PackSound(b, sizeof b, 1, name ? name : "", point);
    server_SetRecipients(SRF_IN_GAME);
    server_Broadcast(WIRE_SOUND, 1, -1, b, n);
}

int32_t server_PackObjectEvent(uint8_t* buffer, int32_t capacity, DCB* object, int32_t kind) {
    int32_t length = 0;
    return objnet_BuildObjectEvent(object, buffer, capacity, kind, &length) == 0 ? length : 0;
}

int server_Broadcast(int32_t type, int32_t flags, int32_t lifetime, const uint8_t* buffer, int32_t length) {
    int result = 0;
    if (ServerPlayerTable* t = server_Table())
        for (int32_t i = 0; i < t->count; ++i) {
            ServerPlayer* p = &t->players[i];
            if (!server_PassesFilter(p)) continue;
            // A refusal is remembered but does not end the loop; the remaining players still get
            // the message.
            if (msg_Queue(&p->connection, type, static_cast<uint32_t>(flags), static_cast<int16_t>(lifetime), buffer,
                          length) != 0)
                result = -1;
        }
    OutgoingRecord* r = append(OUT_BROADCAST, nullptr);
    if (!r) return result;
    r->values[0] = type;
    r->values[1] = flags;
    r->values[2] = lifetime;
    r->values[3] = server_RecipientFilter;
    // An object event names its object by 0-based index; the record keeps the 1-based one.
    if (buffer && length >= 2) r->object = type == kObjectEventType ? get_i16le(buffer) + 1 : get_u16le(buffer);
    // Holds the full length even when bytes[] cannot: a 53-byte payload records 53 but copies the
    // first 40.
    r->length = buffer && length > 0 ? length : 0;
    if (r->length) std::memcpy(r->bytes, buffer, std::min<size_t>(size_t(r->length), sizeof r->bytes));
    return result;
}

void server_CountRespawn(DCB* person) {
    if (!person) return;
    // The result is ignored on purpose of counting: the statistic below rises even when the list
    // is full.
    append(OUT_RESPAWN, person);
    if (person->def) ++srvwin_State.respawnsByKind[person->def->unit_type];
}
