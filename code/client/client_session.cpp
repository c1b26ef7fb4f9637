/*
 * Applies the server messages that change the local game as a whole, and builds the loadout
 * request and object kills a mission asks for. Each message handler checks its payload before it
 * writes to client_State or clisess_State, so a refused message leaves both as they were. Entering
 * the game places the local person, takes the pools, builds the objective list and then starts the
 * queries that fill the roster. A granted loadout becomes a list of weapon names, from which the
 * person's weapon block is armed. On a host several steps are skipped, because the server side in
 * the same process owns those values.
 */
#include "client/client_session.h"

#include "ai/seat.h"
#include "character/charattr.h"
#include "character/local_player.h"
#include "character/player.h"
#include "client/client.h"
#include "client/client_handlers.h"
#include "client/client_send.h"
#include "client/client_text.h"
#include "client/mp_controls.h"
#include "engine/bytes.h"
#include "engine/containers.h"
#include "engine/ffb.h"
#include "engine/text.h"
#include "engine/util.h"
#include "gfx/model.h"
#include "net/msg.h"
#include "net/netmode.h"
#include "server/host_link.h"
#include "weapons/ammopool.h"
#include "weapons/round.h"
#include "weapons/round_hit.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "wire/mpwire.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/person_loadout.h"
#include "world/volume.h"
#include "world/world_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

ClisessState clisess_State{};

void clisess_Reset() { clisess_State = ClisessState{}; }

namespace {

// The last fixed field is the 16-bit pair count at offset 142, so the co-operative pairs start at
// 144.
constexpr int32_t kClisessGameStateFixed = 144;
// The pools follow a 4-byte tick, a 12-byte position and three 2-byte angles: 4 + 12 + 6 = 22. Up
// to the pair count at 142 there is room for 30 four-byte values.
constexpr int32_t kClisessPoolsAt = 22;
// One class byte, three weapons, three round counts and three item weapons: 1 + 3 + 3 + 3.
constexpr int32_t kClisessLoadoutBytes = 10;
// The summary the server sends: class, three weapons, the rounds of the three item weapons, then
// the item weapons themselves.
constexpr int32_t kClisessItemRounds = 4;
constexpr int32_t kClisessItemWeapons = 7;
constexpr int32_t kClisessCoopType = 2;
constexpr int32_t kClisessJungleCammo = 10;
// Objective lists hold 0-based indices over the whole object block, where the markers come after
// people, items and decorations. Marker slot 5 is therefore stored as this value plus 5.
constexpr int32_t kClisessMarkersFrom = DCB_PEOPLE + DCB_ITEMS + DCB_DECORATIONS;

void clisess_Reply(int type, const void* payload, int length) { client_Send(type, payload, length, 1, -1); }

// Hit points alone do not decide: an unfilled slot (def_index 0) or one with flag 0x04 set counts
// as not alive, as does a null person.
bool clisess_Alive(const DCB* me) { return me && me->def_index && me->hit_points > 0 && !(me->flags & 0x04); }

// Rebuilds the objective list of a game that is not co-operative: search-and-destroy
// decorations, flags and such items, team bases, objective markers, armouries; at most 31. The
// bases of the local person's side also go to the own-base list (at most 32).
void clisess_RebuildObjectives(const DCB* me) {
    // The passes below run in order of importance, since entries past the limit are dropped
    // without notice: with a full list the armouries of the last pass are the first to go missing.
    ClientState& s = client_State;
    ClisessState& c = clisess_State;
    s.objectiveCount = 0;
    c.ownBaseCount = 0;
    // Only co-operative objectives have names, so those of an earlier list must not stay behind.
    std::memset(c.objectiveNames, 0, sizeof c.objectiveNames);
    auto add = [&](int32_t objectIndex) {
        if (s.objectiveCount < kClientObjectives) s.objectives[s.objectiveCount++] = objectIndex;
    };
    // An object without a definition gets id 0, which matches none of the ids tested below.
    auto idOf = [](const DCB& o) { return o.def ? o.def->id : 0; };
    auto attr = [](const DCB& o, uint32_t bit) { return o.def && (o.def->attributes & bit); };
    for (int32_t i = 0; i < dcb_Arrays.decorationCount; ++i)
        if (attr(dcb_Arrays.decorations[i], ITEMATTR_SND)) add(DCB_PEOPLE + DCB_ITEMS + i);
    for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i) {
        const int32_t id = idOf(dcb_Arrays.items[i]);
        if (id == 4091 || id == 4093 || id == 4095 || attr(dcb_Arrays.items[i], ITEMATTR_SND)) add(DCB_PEOPLE + i);
    }
    // The items are walked a second time so that every base comes after the flags and such items
    // in the list.
    for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i) {
        const int32_t id = idOf(dcb_Arrays.items[i]);
        if (id != 4098 && id != 4100 && id != 4102 && id != 4103) continue;
        add(DCB_PEOPLE + i);
        // The ids do not rise with the sides: 4103 is side 3 and 4102 is side 4.
        const int32_t side = id == 4098 ? 1 : id == 4100 ? 2 : id == 4103 ? 3 : 4;
        // The own-base list has its own limit, so a base is still noted here when the objective
        // list is already full. Without a local person no base counts as own.
        if (me && me->side == side && c.ownBaseCount < kClientOwnBases) c.ownBases[c.ownBaseCount++] = DCB_PEOPLE + i;
    }
    for (int32_t i = 0; i < dcb_Arrays.markerCount; ++i) {
        const int32_t id = idOf(dcb_Arrays.markers[i]);
        if (id == 6026 || id == 6027 || id == 6028 || id == 6092 || id == 6093) add(kClisessMarkersFrom + i);
    }
    for (int32_t i = 0; i < dcb_Arrays.decorationCount; ++i)
        if (attr(dcb_Arrays.decorations[i], ITEMATTR_ARMORY)) add(DCB_PEOPLE + DCB_ITEMS + i);
}

// Co-operative objectives: each pair's marker becomes an objective named "STRWPNAME%03i" of the
// mission's "WPNames" section (at most 15 characters). The slots were checked by the caller.
void clisess_CoopObjectives(const uint8_t* pairs, int32_t count) {
    // The count must not exceed kClientObjectives, because nothing in the loop below checks it
    // again.
    ClientState& s = client_State;
    ClisessState& c = clisess_State;
    std::memset(c.objectiveNames, 0, sizeof c.objectiveNames);
    s.objectiveCount = count;
    for (int32_t i = 0; i < count; ++i) {
        // A pair takes four bytes, the marker slot and then the name number, both signed 16-bit.
        // The third pair (i = 2) is read at offsets 8 and 10.
        const int32_t slot = static_cast<int16_t>(get_u16le(pairs + 4 * i));
        const int32_t number = static_cast<int16_t>(get_u16le(pairs + 4 * i + 2));
        s.objectives[i] = kClisessMarkersFrom + slot;
        s.objectiveNames[i] = number;
        char key[32];
        // Number 7 gives the key "STRWPNAME007".
        std::snprintf(key, sizeof key, "STRWPNAME%03i", int(number));
        util_StrCopy(c.objectiveNames[i], text_GetMission("WPNames", key), kClientObjectiveName);
        // The caller compared the slot with the size of the marker block, not with the markers
        // this mission has. For a slot past the latter the objective keeps its name and no marker
        // is renamed.
        if (slot < dcb_Arrays.markerCount && dcb_Arrays.markers)
            util_StrCopy(dcb_Arrays.markers[slot].name, c.objectiveNames[i], sizeof dcb_Arrays.markers[slot].name);
    }
}

// The pools 0x0a carries: a pure client's own set (the host's record already holds them).
void clisess_TakePools(const uint8_t* p, DCB* me) {
    if (!server_IsHost())
        for (int32_t c = 0; c < kPoolCount; ++c) wpn_SetLocalPool(c, get_i32le(p + kClisessPoolsAt + 4 * c));
    if (me && player_State.local.block) wpnslots_LoadClips(nullptr, player_State.local.block, me);
    // The caller has already moved the person to the entry position, so the indoor state is worked
    // out for the new place.
    if (me) world_UpdateIndoorState(me);
}

}  // namespace

// ---- 0x06 ----------------------------------------------------------------------------------

void client_OnMissionHeader(void*, const uint8_t* p, int n) {
    if (!p || n < kMissionHeaderSize) return client_RefuseMessage(0x06, "shorter than its layout");
    client_CountMessage(0x06);
    world_ParseMissionHeader(p, &world_State.missionHeader);
    // The variant is read straight from the payload at offset 132, separately from the parsed
    // header.
    client_State.colourVariant = get_i32le(p + 132);
    model_SetColorVariant(client_State.colourVariant);
}

// ---- 0x0a ----------------------------------------------------------------------------------

void client_OnGameState(void*, const uint8_t* p, int n) {
    if (!p || n < wire_MinLengthToClient(WIRE_GAME_STATE) || n < kClisessGameStateFixed)
        return client_RefuseMessage(0x0a, "a game state shorter than its fixed part");
    // Read as signed, so 0xFFFF is -1 and is refused in a co-operative game. In other game types
    // the count is ignored.
    const int32_t sent = static_cast<int16_t>(get_u16le(p + 142));
    const bool coop = client_State.gameType == kClisessCoopType;
    // The co-operative pairs must lie inside the payload; the objective list keeps the first ones
    // that fit (a server may send up to 128).
    if (coop && (sent < 0 || int64_t(kClisessGameStateFixed) + 4 * int64_t(sent) > n))
        return client_RefuseMessage(0x0a, "co-operative pairs past the payload");
    // With 40 pairs sent, the payload must hold 144 + 160 = 304 bytes, but only the first 31 are
    // checked and used.
    const int32_t pairs = std::min(sent, kClientObjectives);
    // All slots are checked in a pass of their own before anything is stored, so a bad one in the
    // last pair cannot leave a half-entered game.
    for (int32_t i = 0; coop && i < pairs; ++i) {
        const int32_t slot = static_cast<int16_t>(get_u16le(p + kClisessGameStateFixed + 4 * i));
        if (slot < 0 || slot >= DCB_MARKERS) return client_RefuseMessage(0x0a, "a marker slot outside the markers");
    }
    client_CountMessage(0x0a);
    ClientState& s = client_State;
    s.enterTick = get_u32le(p);
    int32_t pos[3];
    for (int a = 0; a < 3; ++a) pos[a] = get_i32le(p + 4 + 4 * a);
    if (!server_IsHost()) std::memcpy(s.confirmed, pos, sizeof pos);
    // Must be cleared before the position is sent below, since the position helpers send nothing
    // while the client is not in the game.
    s.notInGame = 0;
    s.clockCheckStarted = 0;
    DCB* me = localperson_State.object;
    if (me) {
        std::memcpy(me->pos, pos, sizeof pos);
        // The 16-bit angles are the upper half of the 32-bit ones: 0x4000 becomes 0x40000000. The
        // shift is done unsigned because values from 0x8000 up reach the sign bit.
        me->yaw = static_cast<int32_t>(uint32_t(get_u16le(p + 16)) << 16);
        me->pitch = static_cast<int32_t>(uint32_t(get_u16le(p + 18)) << 16);
        me->roll = static_cast<int32_t>(uint32_t(get_u16le(p + 20)) << 16);
        me->flags &= ~0x2u;
    }
    if (server_IsNetworked() && clisess_Alive(me)) client_SendFullPosition();
    clisess_TakePools(p, me);
    if (coop) clisess_CoopObjectives(p + kClisessGameStateFixed, pairs);
    else clisess_RebuildObjectives(me);
    if (!server_IsHost()) {
        // Ten bytes: the load tick, the entry tick just received, and a 16-bit zero. The first two
        // bytes are then used again for the next query.
        uint8_t b[10];
        put_u32le(b, s.loadTick);
        put_u32le(b + 4, s.enterTick);
        put_u16le(b + 8, 0);
        clisess_Reply(WIRE_C_OBJECT_QUERY, b, 10);
        put_u16le(b, 0);
        clisess_Reply(WIRE_C_ID_QUERY, b, 2);
        clisess_Reply(WIRE_C_GAME_INFO, nullptr, 0);
        clisess_Reply(WIRE_C_FREE_SLOTS, nullptr, 0);
        s.icon.trouble = s.icon.countdown = s.icon.alpha = 0;
        s.icon.graceDeadline = msg_Now() + 10000;
    }
    // The roster walk starts at slot 0 (the answers to 0x22 move it on).
    clitext_State.rosterCursor = 0;
    // Asks for slot 0, the same slot the cursor was just set to. The walk moves on only when an
    // entry for the cursor's slot arrives, so the two must agree.
    const uint8_t info[2] = {0, 55};
    clisess_Reply(WIRE_C_PLAYER_INFO, info, 2);
    clisess_Reply(WIRE_C_OWN_INFO, nullptr, 0);
    // The host itself knows every link; only a joining pure client asks about them.
    if (server_IsClient()) seat_StartLinkScan();
    if (server_IsNetworked() && clisess_Alive(me)) client_SendFullPosition();
}

// ---- 0x18 ----------------------------------------------------------------------------------

void client_OnGameOver(void*, const uint8_t* p, int n) {
    WireGameOver m{};
    if (wire_ReadGameOver(p, n, &m) != 0) return client_RefuseMessage(0x18, "shorter than its layout");
    client_CountMessage(0x18);
    ClientState& s = client_State;
    ClisessState& c = clisess_State;
    if (!server_IsHost()) s.missionOver = 1;
    s.gameOverWinner = m.winner;
    s.gameOverScores[0] = m.scores[0];
    s.gameOverScores[1] = m.scores[1];
    // Row 255 means the result table has no row for the local player, kept as -1.
    s.gameOverRow = m.row == 255 ? -1 : m.row;
    s.gameOverSide = m.side2;
    util_StrCopy(s.gameOverName, m.name, sizeof s.gameOverName);
    util_StrCopy(c.gameOverSecond, m.secondName, sizeof c.gameOverSecond);
    std::memcpy(s.gameOverValues, m.values, sizeof s.gameOverValues);
    // The thirty values split into indices 0 to 16, 17 to 28, and 29.
    for (int32_t i = 0; i < 17; ++i) c.gameOverGroupA[i] = m.values[i];
    for (int32_t i = 0; i < 12; ++i) c.gameOverGroupB[i] = m.values[17 + i];
    c.gameOverLast = m.values[29];
    ffb_StopRumble();
    c.gameOver = 1;
    c.gameOverTick = msg_Now();
    // The overlays' table: the statistics follow in pieces (0x53), so its rows start empty; the
    // overlay lays its pages out when it first sees the table.
    GameOverTable& t = clitext_State.gameOver;
    clitext_State.statsComplete = 0;
    // The statistics handler later replaces this table but carries over its local row and arrival
    // tick, so both must be set here.
    t = GameOverTable{};
    t.winner = m.winner;
    t.blueScore = m.scores[0];
    t.redScore = m.scores[1];
    t.localRow = s.gameOverRow;
    t.overTick = c.gameOverTick;
    if (!server_IsHost()) client_NoteMissionOver(m.winner);
    // Two zero bytes ask for the statistics from offset 0. The later offsets are asked for as the
    // pieces arrive.
    if (!s.notInGame) {
        const uint8_t b[2] = {0, 0};
        clisess_Reply(WIRE_C_STATS, b, 2);
    }
}

// ---- 0x57 ----------------------------------------------------------------------------------

int32_t client_BuildLoadoutList(int32_t charClass, const int32_t picks[6], char out[][32], int32_t capacity) {
    // Names past the capacity are dropped without notice. As the medic pack comes last, it is the
    // first to be lost.
    int32_t count = 0;
    auto append = [&](const char* name) {
        if (count < capacity) util_StrCopy(out[count++], name, 32);
    };
    append("WPN_KNIFE");
    for (int32_t i = 0; i < 6; ++i) {
        const WeaponDef* def = picks[i] > 0 ? wpn_GetDef(picks[i]) : nullptr;
        if (!def) continue;
        append(def->name);
        // A pick of 20 with two subclasses adds the weapons 20, 21 and 22. A negative number of
        // subclasses counts as none, and the walk stops at the end of the weapon table.
        const int32_t follow = def->loadoutSubclasses > 0 ? def->loadoutSubclasses : 0;
        for (int32_t k = 1; k <= follow && picks[i] + k < kWeaponDefMax; ++k)
            if (const WeaponDef* next = wpn_GetDef(picks[i] + k)) append(next->name);
    }
    if (charClass == 6 || charClass == 10) append("WPN_MEDPACK");
    return count;
}

namespace {

// The person wears the class's jungle camouflage (its definition and models); an unknown item
// leaves its look as it is.
void clisess_Dress(DCB* me, int32_t charClass) {
    // Set before the look is searched for, so the class changes even when its item is unknown.
    me->player_index = charClass;
    const int32_t defIndex = itemdef_FindById(charattr_GetCammo(charClass, kClisessJungleCammo));
    ItemDef* def = defIndex > 0 ? itemdef_Get(defIndex) : nullptr;
    if (!def) return;
    me->def_index = defIndex;
    me->def = def;
    me->model = def->models[0];
    me->model_dead = def->models[1];
    me->model_husk_final = def->models[2];
}

// The local block from the list, the class's start rounds, the chosen rounds of A, B and C, the
// clips loaded and the primary weapon in hand.
void clisess_Arm(DCB* me, int32_t charClass, const uint8_t* p) {
    // The order matters: the block is emptied and filled, the class's start rounds are summed into
    // the pools, and only then do the granted rounds replace them for the item weapons. The clips
    // are loaded last, once all rounds are settled.
    WeaponBlock* block = player_State.local.block;
    if (!block) return;
    // Zeroed as a whole, so entries after the granted weapons stay marked as not in use.
    WeaponListEntry list[kWeaponListEntries] = {};
    const ClisessState& c = clisess_State;
    for (int32_t i = 0; i < c.loadoutCount; ++i) {
        list[i].inUse = 1;
        util_StrCopy(list[i].name, c.loadoutList[i], sizeof list[i].name);
        list[i].weaponIndex = -1;
    }
    wpnslots_Clear(block, me);
    wpnslots_loadall(block, me, list);
    wpnslots_SumStartAmmo(block, wpn_State.localPools.pools, charClass);
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t weapon = p[kClisessItemWeapons + i], rounds = p[kClisessItemRounds + i];
        const WeaponDef* def = weapon > 0 ? wpn_GetDef(weapon) : nullptr;
        if (!def) continue;
        // Weapons with ammo class 0 or one outside the pools have no pool to set, and get their
        // rounds through their slots alone.
        if (def->ammoClass > 0 && def->ammoClass < kPoolCount) wpn_SetLocalPool(def->ammoClass, rounds);
        for (InventorySlot& slot : block->slots)
            if (slot.def == def) wpn_SetSlotAmmo(&slot, me, rounds);
    }
    wpnslots_LoadClips(nullptr, block, me);
    const WeaponDef* primary = p[1] > 0 ? wpn_GetDef(p[1]) : nullptr;
    const int32_t index = primary ? wpnslots_IndexOf(primary) : -1;
    // If the block does not hold the primary weapon, the slot already current is selected again.
    player_SelectSlot(index >= 0 ? index : player_State.local.currentIndex);
}

}  // namespace

void client_OnLoadout(void*, const uint8_t* p, int n) {
    if (!p || n < kClisessLoadoutBytes) return client_RefuseMessage(0x57, "shorter than its layout");
    client_CountMessage(0x57);
    ClientState& s = client_State;
    ClisessState& c = clisess_State;
    const int32_t charClass = p[0];
    s.loadoutClass = charClass;
    const int32_t picks[6] = {
        p[1], p[2], p[3], p[kClisessItemWeapons], p[kClisessItemWeapons + 1], p[kClisessItemWeapons + 2]};
    c.loadoutCount = client_BuildLoadoutList(charClass, picks, c.loadoutList, kClientLoadoutWeapons);
    // The used names as one NUL-separated list within the 600-byte weapon-name list.
    std::memset(s.loadoutNames, 0, sizeof s.loadoutNames);
    // A name takes its length plus one byte: "WPN_KNIFE" fills bytes 0 to 8 and the next name
    // starts at 10. The cleared buffer supplies the zeros between names and at the end.
    size_t at = 0;
    for (int32_t i = 0; i < c.loadoutCount; ++i) {
        const size_t length = std::strlen(c.loadoutList[i]);
        if (at + length + 2 > sizeof s.loadoutNames) break;  // the list ends with an empty name
        std::memcpy(s.loadoutNames + at, c.loadoutList[i], length);
        at += length + 1;
    }
    if (!server_IsHost()) localplayer_SetCharClass(charClass);
    DCB* me = localperson_State.object;
    // Without a local person the class, the weapon list and the names are still kept, but nobody
    // is dressed or armed.
    if (!me) return;
    // The granted weapon indices: primary, second, third, then the three item weapons.
    if (uint8_t* selection = dcb_WeaponSelection(me); selection && !server_IsHost())
        for (int i = 0; i < 6; ++i) selection[i] = static_cast<uint8_t>(picks[i]);
    clisess_Dress(me, charClass);
    // On the host the local block is the player record's own, armed again from the same list.
    clisess_Arm(me, charClass, p);
}

// ---- Loadout request and the mission's kills ---------------------------------------------------

uint32_t client_LoadoutClassMask(int32_t charClass) {
    switch (charClass) {
    case 5:
    case 9: return 1;
    case 6:
    case 10: return 2;
    case 7:
    case 11: return 4;
    case 8:
    case 12: return 8;
    // Mask 0 shares no bit with a weapon's filter, so in a networked game such a class is granted
    // no choice at all.
    default: return 0;
    }
}

// Walks the names once and fills each place with the first weapon that fits. The request is sent
// even when nothing was chosen, with 0 in the empty places.
int32_t client_RequestLoadout(int32_t classCode, const char* names, int32_t capacity) {
    // The filter goes by the session's character class. The classCode argument is only passed on
    // in the message and takes no part in the choice.
    const uint32_t mask = client_LoadoutClassMask(server_LocalCharClass);
    const bool any = !server_IsNetworked();
    int32_t byClass[3] = {0, 0, 0}, items[3] = {0, 0, 0}, itemCount = 0, chosen = 0;
    for (int32_t at = 0; names && at < capacity && names[at];) {
        // The search for the terminator is limited to the bytes left, so a last name without one
        // ends at the capacity.
        const void* end = std::memchr(names + at, 0, size_t(capacity - at));
        const int32_t length = end ? int32_t(static_cast<const char*>(end) - (names + at)) : capacity - at;
        char name[64];
        util_StrCopy(name, names + at, length + 1 < int32_t(sizeof name) ? length + 1 : int32_t(sizeof name));
        // Steps by the full length, even when the copy was cut to 63 characters, so the next name
        // starts at its proper place.
        at += length + 1;
        const int32_t index = wpn_FindIndexByName(name);
        const WeaponDef* def = index > 0 ? wpn_GetDef(index) : nullptr;
        if (!def || !def->loadoutSelectable || (!any && !(def->classFilter & mask))) continue;
        const int32_t cls = def->weaponClass;
        // The first weapon of a class wins and later ones are skipped without being counted.
        if (cls >= 0 && cls <= 2 && !byClass[cls]) byClass[cls] = index, ++chosen;
        else if (cls == 3 && itemCount < 3) items[itemCount++] = index, ++chosen;
    }
    const int32_t counts[3] = {5, 5, 5};
    client_SendLoadoutChoice(classCode, byClass[2], byClass[1], byClass[0], items, counts);
    return chosen;
}

int32_t client_KillObject(int32_t objectIndex, int32_t killZoneType, int32_t param) {
    // The lookup counts from 1, so object index 0 is asked for as 1.
    DCB* o = objectIndex >= 0 && objectIndex < DCB_TOTAL ? dcb_PersonFromIndex(objectIndex + 1) : nullptr;
    if (!o) return -1;
    o->hit_points = 0;
    if (o->flags & DCB_DESTROYED) return 0;
    // Noted before the event runs, so that the event's code can already read it.
    round_GetHitInfo()->killZoneType = killZoneType;
    if (o->event) o->event(o, 4, param);
    return 0;
}
