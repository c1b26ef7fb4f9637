// The send-tick work of one player record: a joining player gets the mission set-up one step a
// tick (state 4) and the loaded world one batch a tick (state 6), gated on its queue so that a slow
// link takes the stream at its own pace; a player in the game gets the state relay.
#include "server/server_frame.h"

#include "server/server.h"
#include "server/server_checks.h"
#include "server/server_fire.h"
#include "server/server_handlers.h"
#include "server/server_player.h"
#include "server/server_relay.h"
#include "server/server_send.h"
#include "server/server_win.h"
#include "wire/mpwire.h"
#include "wire/operator_words.h"

#include "net/msg.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "terrain/trn.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/world_state.h"

#include <cstring>

namespace {

enum : int {
    SUPD_MISSION_NAMES = 0x28,
    SUPD_COMMAND_WORD = 0x26,
    SUPD_SETUP_BEGIN = 0x17,
    SUPD_MISSION_HEADER = 0x06,
    SUPD_WEAPONS = 0x63,
    SUPD_SETUP_DONE = 0x0c,
    SUPD_MARKERS = 0x1c,
    SUPD_TILES = 0x42,
    SUPD_SYNC_TICK = 0x15,
};

// Every set-up message is reliable and goes to the player alone.
void supd_Send(ServerPlayer* p, int type, const uint8_t* payload, int length) {
    server_SendTo(p, type, -1, payload, length);
}

// The stream waits while the player still holds more than one message unacknowledged.
bool supd_Ready(const ServerPlayer* p) { return !srvwin_State.gameOver && p->connection.queue.count <= 1; }

void supd_MissionNames(ServerPlayer* p) {
    uint8_t b[160];
    WireWriter w = wire_Writer(b, sizeof b);
    const int32_t kind = server_State.settings.connectionType;
    // For the other connection types the title goes out as an empty string, so the mission file
    // stays the second string of the message.
    const bool titled = kind == 2 || kind == 3 || kind == 5 || kind == 6;
    wire_PutString(&w, titled ? server_GameInfo.mission : "", 63);
    wire_PutString(&w, server_State.missionFile, 39);
    supd_Send(p, SUPD_MISSION_NAMES, b, w.length);
}

// Does one step of the set-up per call, and none while supd_Ready holds the stream back. The order
// is the names, the session rules, one command word per step, and at the last step the closing
// group of messages.
void supd_SetupStep(ServerPlayer* p, ServerPlayerFrame* f) {
    if (!supd_Ready(p)) return;
    if (f->setupStep < kSetupFirstStep) f->setupStep = kSetupFirstStep;
    // The counter moves on before the step is carried out, so a step that sends nothing cannot
    // hold up the set-up.
    const int32_t step = f->setupStep++;
    if (step == kSetupFirstStep) return supd_MissionNames(p);
    if (step == kSetupFirstStep + 1) {
        uint8_t b[256];
        return supd_Send(p, WIRE_SESSION_RULES, b, server_PackSessionRules(b, sizeof b));
    }
    if (step < kSetupLastStep) {
        // Step 10 stands for word 0, step 11 for word 1 and so on, so kSetupFirstStep must stay 8
        // for the index to begin at 0. A word above the player's level is passed over and that
        // tick sends nothing.
        if (kCommandWordMinimumLevels[step - 10] > f->level) return;
        uint8_t word[10];
        client_OperatorWordRecord(step - 10, word);
        return supd_Send(p, SUPD_COMMAND_WORD, word, sizeof word);
    }
    supd_Send(p, SUPD_SETUP_BEGIN, nullptr, 0);
    supd_Send(p, SUPD_MISSION_HEADER, world_State.missionHeader.raw, kMissionHeaderSize);
    // Sized for the worst case of server_PackWeaponAvailability: the count byte and two bytes for
    // each weapon.
    uint8_t b[1 + 2 * kWeaponCount];
    supd_Send(p, SUPD_WEAPONS, b, server_PackWeaponAvailability(b, sizeof b));
    supd_Send(p, SUPD_SETUP_DONE, nullptr, 0);
    // The new state ends the calls from server_UpdatePlayer; the step goes back to 0 so that a
    // later set-up starts from the beginning.
    server_SetPlayerState(p, SPS_SETUP_SENT);
    f->setupStep = 0;
}

// Sends up to `perTick` of the array's objects that `wanted` accepts from the cursor; the cursor
// stays on the last one sent, so the next tick sends it again first. True at the array's end.
template <class Wanted, class Pack>
bool supd_WalkArray(ServerPlayer* p, ServerPlayerFrame* f, DCB* array, int32_t count, int32_t perTick, int type,
                    Wanted wanted, Pack pack) {
    int32_t sent = 0;
    for (int32_t i = f->loadCursor < 0 ? 0 : f->loadCursor; array && i < count; ++i) {
        DCB* o = &array[i];
        if (!wanted(o)) continue;
        // Moves only to accepted objects. The cursor is 16 bits wide, so the index must stay below
        // 32768.
        f->loadCursor = static_cast<int16_t>(i);
        uint8_t b[kServerSendBufferSize];
        const int n = pack(b, static_cast<int>(sizeof b), o);
        if (n > 0) supd_Send(p, type, b, n);
        // With a limit of 3 and all objects wanted, the first tick sends 0, 1, 2 and the next 2,
        // 3, 4. The limit must be above 1, since a limit of 1 would send the same object for ever.
        if (++sent >= perTick) return false;
    }
    return true;
}

// Runs the stages in the order decorations, items, people, markers, tiles and closing tick. Items,
// people, markers and tiles share f->loadCursor, so each change of stage must set it back to 0.
void supd_LoadStep(ServerPlayer* p, ServerPlayerFrame* f) {
    if (!supd_Ready(p)) return;
    uint8_t b[kServerSendBufferSize];
    switch (f->loadStep) {
    case 0:
        f->loadStep = 1;
        f->loadCursor = 0;
        p->decorationCursor = 0;
        return;
    case 1: {
        const int n = server_PackDecorations(b, sizeof b, p);
        if (n > 0) supd_Send(p, WIRE_DECORATIONS, b, n);
        const int32_t total = dcb_Arrays.decorations ? dcb_Arrays.decorationCount : 0;
        // Progress is read from the player's own decorationCursor, not from loadCursor. A missing
        // array counts as 0 entries and ends the stage at once.
        if (n <= 0 || p->decorationCursor >= total) f->loadStep = 2, f->loadCursor = 0;
        return;
    }
    case 2: {
        const auto item = [](DCB* o) { return o->def_index != 0 && o->def != nullptr; };
        const auto pack = [](uint8_t* d, int c, DCB* o) { return server_PackItem(d, c, o); };
        const int32_t count = dcb_Arrays.items ? dcb_Arrays.itemCount : 0;
        if (supd_WalkArray(p, f, dcb_Arrays.items, count, kSetupItemsPerTick, WIRE_ITEM, item, pack))
            f->loadStep = 3, f->loadCursor = 0;
        return;
    }
    case 3: {
        const auto person = [](DCB* o) { return o->def_index != 0 && o->def && o->person_ext; };
        const auto pack = [](uint8_t* d, int c, DCB* o) { return server_PackPerson(d, c, o); };
        const int32_t count = dcb_Arrays.people ? dcb_Arrays.peopleCount : 0;
        if (supd_WalkArray(p, f, dcb_Arrays.people, count, kSetupPeoplePerTick, WIRE_PERSON, person, pack))
            f->loadStep = 4, f->loadCursor = 0;
        return;
    }
    case 4: {
        int32_t taken = 0;
        const int n = server_PackMarkerBatch(b, sizeof b, f->loadCursor, &taken);
        if (n > 0) supd_Send(p, SUPD_MARKERS, b, n);
        // Unlike the item and people walk, this moves past the whole batch, so no marker is sent
        // twice.
        f->loadCursor = static_cast<int16_t>(f->loadCursor + taken);
        const int32_t total = dcb_Arrays.markers ? dcb_Arrays.markerCount : 0;
        if (taken <= 0 || f->loadCursor >= total) f->loadStep = 5, f->loadCursor = 0;
        return;
    }
    case 5: {
        int32_t cursor = f->loadCursor, written = 0;
        // A non-zero result, an empty chunk or one above 1024 bytes ends the tile stage; the
        // closing tick follows on a later call.
        if (trn_PackMpTileData(b, kTileChunkMax, &cursor, &written) != 0 || written <= 0 || written > 1024) {
            f->loadStep = 6;
            f->loadCursor = 0;
            return;
        }
        supd_Send(p, SUPD_TILES, b, written);
        f->loadCursor = static_cast<int16_t>(cursor);
        return;
    }
    // Reached at step 6, after the whole world has been queued. The player gets the host's clock
    // and leaves the loading state, and the step returns to 0 for the next load.
    default: {
        put_u32le(b, msg_Now());
        supd_Send(p, SUPD_SYNC_TICK, b, 4);
        server_SetPlayerState(p, SPS_SYNCHRONISED);
        f->loadStep = 0;
        return;
    }
    }
}

}  // namespace

int32_t server_PackWeaponAvailability(uint8_t* buffer, int32_t size) {
    if (!buffer || size < 1) return 0;
    int32_t n = 1;
    uint8_t count = 0;
    for (int32_t i = 0; i < kWeaponCount; ++i) {
        const int32_t value = server_WeaponAvailability(i);
        // Weapons with any other value are left out of the list. If only weapon 3 has value 0 and
        // weapon 7 has value 2, the bytes are 2, 3, 0, 7, 2 and the length is 5.
        if (value != 0 && value != 2) continue;
        // A buffer that is too small gives 0 instead of a shortened list.
        if (n + 2 > size) return 0;
        buffer[n++] = static_cast<uint8_t>(i);
        buffer[n++] = static_cast<uint8_t>(value);
        ++count;
    }
    buffer[0] = count;
    return n;
}

// Fills a batch of fixed size: the first index, the count and then the entries, with unused
// entries zero. Even with no markers left it returns the full size, with a count of 0.
int32_t server_PackMarkerBatch(uint8_t* buffer, int32_t size, int32_t first, int32_t* taken) {
    if (taken) *taken = 0;
    if (!buffer || size < kMarkerBatchSize || first < 0) return 0;
    const int32_t total = dcb_Arrays.markers ? dcb_Arrays.markerCount : 0;
    const int32_t count =
        first >= total ? 0 : (total - first < kMarkerBatchEntries ? total - first : kMarkerBatchEntries);
    std::memset(buffer, 0, kMarkerBatchSize);
    put_u16le(buffer, static_cast<uint16_t>(first));
    put_u16le(buffer + 2, static_cast<uint16_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const DCB& m = dcb_Arrays.markers[first + i];
        uint8_t* e = buffer + 4 + i * kMarkerEntrySize;
        // The empty slot still counts in the batch, so entry i always stands for marker first + i.
        if (!m.def_index || !m.def) continue;  // an empty marker slot: all zero
        put_u16le(e, static_cast<uint16_t>(m.def->id));
        put_i32le(e + 2, m.pos[0]);
        put_i32le(e + 6, m.pos[1]);
        put_i32le(e + 10, m.pos[2]);
        // Keeps the upper 16 bits of the angle. The cast comes first so that a negative yaw shifts
        // in zeros: 0xC0000000 becomes 0xC000.
        put_u32le(e + 14, static_cast<uint32_t>(m.yaw) >> 16);
        e[18] = m.side;
        put_i32le(e + 19, m.radius);
        e[23] = m.link_group;
        put_i32le(e + 24, m.mission_id);
    }
    if (taken) *taken = count;
    return kMarkerBatchSize;
}

void server_UpdatePlayer(ServerPlayer* p) {
    if (!p || !p->inUse || !server_State.gameOn) return;
    ServerPlayerFrame* f = srvframe_Slot(p);
    if (!f) return;
    switch (p->state) {
    case SPS_SETUP_REQUESTED: return supd_SetupStep(p, f);
    case SPS_LOADED: return supd_LoadStep(p, f);
    case SPS_IN_GAME:
        // The host's own player and robots get no relay, but the speed check below runs for them
        // too.
        if (!p->hostOwn && !p->robot) {
            server_SendPlayerStates(p);
            server_SendRecentRounds(p);
            if (server_IsNetworked()) server_SendObjectStates(p);
        }
        server_CheckMovementSpeed(p);
        return;
    default: return;
    }
}
