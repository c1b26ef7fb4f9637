/*
 * Turns a mission file image into live world state: objects in the item, decoration, marker and
 * people arrays, plus marker paths, groups, areas, boxes and events. A load clears the old world,
 * parses the header, checks that the fixed layout fits the file, loads areas and events, and only
 * then builds objects, so a short file fails before an object is made. Objects made here still
 * need world_BindLoadedObjects for their models and spawn functions, and the group counts have
 * their own call. Results live in world_State and dcb_Arrays, while link numbers, the decision
 * counter, the rating word and the area and box storage stay private here. Separate entry points
 * check a file's CRC or read its header and information blocks without touching the loaded
 * objects.
 */
#include "world/mission_load.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ai/ai.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "engine/text.h"
#include "engine/util.h"
#include "gfx/model.h"
#include "mission/event.h"
#include "net/local_player.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "weapons/round.h"
#include "world/dcb.h"
#include "world/element.h"
#include "world/game_info.h"
#include "world/objpart.h"
#include "world/services.h"
#include "world/tick.h"
#include "world/world_state.h"

WorldState world_State;

// A null caption or text is written as an empty string, so the line always keeps its colon.
void world_LogErrorBox(const char* caption, const char* text) {
    char line[160];
    str_Format(line, sizeof line, "%s: %s", caption ? caption : "", text ? text : "");
    util_ErrLog(line);
}

void world_SetErrorBox(void (*show)(const char* caption, const char* text)) { world_State.showErrorBox = show; }

namespace {

// The rating word: low byte the divisor, next byte the factor (from header bytes 555, 556).
int32_t g_ratingWord = 0;

// Holds the sentinel until a check has read the whole file. Both check functions put the sentinel
// back first, so a failed read can't leave the CRC of an earlier mission behind.
uint32_t g_missionCrc = kMissionCrcNone;
// Next value for nextDecision, always in 0-59. It goes back to 0 in world_ClearAll, so the same
// file gives its objects the same steps on every load.
int32_t g_decisionCounter = 0;
// One bit per link number 0-255, set when the number is in use. Bit 0 is never set, because link 0
// means the object has no link.
uint8_t g_linkMap[32] = {};
// These two vectors own the records that world_State.areas and world_State.boxes point into.
// Whoever resizes or clears one must set the matching pointer and count again.
std::vector<MissionArea> g_areas;
std::vector<MissionBox> g_boxes;

// Ties a header count to the capacity of its array and to the message shown above it. The member
// pointer lets one loop in reportCounts cover the four counts.
struct Limit {
    const char* format;
    int32_t MissionHeader::*count;
    int32_t max;
};
constexpr Limit kLimits[4] = {
    {"Too many items %i (max is %i)", &MissionHeader::itemCount, DCB_ITEMS},
    {"Too many decorations %i (max is %i)", &MissionHeader::decorationCount, DCB_DECORATIONS},
    {"Too many markers %i (max is %i)", &MissionHeader::markerCount, DCB_MARKERS},
    {"Too many organics %i (max is %i)", &MissionHeader::peopleCount, DCB_PEOPLE},
};

void log(const char* text) { world_State.missionLog(text); }

// Copies a fixed-width text field that need not end in a NUL. At most capacity - 1 bytes are kept:
// a 64-byte name going into char[64] keeps 63 characters, while the 8-byte AI name fits whole into
// char[9]. The capacity must be at least 1.
void copyFileText(char* dst, size_t capacity, const uint8_t* src, size_t length) {
    const size_t n = std::min(capacity - 1, length);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
    dst[strnlen(dst, n)] = '\0';
}

// The version is a signed byte, so file bytes of 128 and above read as negative and are refused
// along with versions below 17.
bool headerAcceptable(const MissionHeader& h) {
    return std::memcmp(h.magic, "BMS", 3) == 0 && h.version >= kMissionVersion;
}

// Only tells the user; it does not stop the load. readRecords later builds the records up to the
// limit and drops the rest.
void reportCounts(const MissionHeader& h) {
    for (const Limit& limit : kLimits) {
        const int32_t count = h.*limit.count;
        if (count <= limit.max) continue;
        char text[96];
        str_Format(text, sizeof text, limit.format, count, limit.max);
        world_State.showErrorBox("Error", text);
    }
}

// Reads a file whole, either in 64 KiB chunks through the C library or in one call through the
// file layer. The C library branch hands over its bytes only when no read error occurred. The file
// layer branch sizes the vector first, so after a short read it returns false with the vector
// already resized; callers must go by the result.
bool readWholeFile(const char* path, int viaCLibrary, std::vector<uint8_t>* out) {
    if (!path) return false;
    if (viaCLibrary) {
        FILE* f = std::fopen(path, "rb");
        if (!f) return false;
        std::vector<uint8_t> bytes;
        uint8_t chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
        const bool ok = !std::ferror(f);
        std::fclose(f);
        if (ok) *out = std::move(bytes);
        return ok;
    }
    const int32_t size = file_FileSizeEx(path);
    if (size < 0) return false;
    out->assign(static_cast<size_t>(size), 0);
    return file_RawLoaderEx(path, out->data()) == size;
}

// The rolling decision counter: objects decide on different steps.
int32_t nextDecision() {
    // Gives 0, 11, 22, 33, 44, 55, 6, 17 and so on. As 11 and 60 share no factor, all 60 steps are
    // used before one repeats, and neighbours in an array land far apart.
    const int32_t value = g_decisionCounter;
    g_decisionCounter = (g_decisionCounter + 11) % 60;
    return value;
}

void markLink(uint8_t n) {
    // Link 10, for example, sets bit 2 of byte 1.
    if (n) g_linkMap[n / 8] |= static_cast<uint8_t>(1u << (n % 8));
}

// Finds and claims the lowest unused number from 1 to 255, or returns 0 when all are taken. It
// knows only the numbers marked so far, so the file's own records must be read before a new link
// is handed out.
uint8_t takeFreeLink() {
    for (int n = 1; n < 256; ++n) {
        if (!(g_linkMap[n / 8] & (1u << (n % 8)))) {
            markLink(static_cast<uint8_t>(n));
            return static_cast<uint8_t>(n);
        }
    }
    return 0;
}

// Turns a percentage into a 16.16 fraction, rounding toward zero: 50 gives 0x8000 and 30 gives
// 0x4CCC. The product is made in 64 bits because a percentage above 32767 would overflow 32.
int32_t fraction16(int32_t percent) { return static_cast<int32_t>(static_cast<int64_t>(percent) * 65536 / 100); }

// Translates record flag bits into the person extension's own numbering, where some bits trade
// places: 0x4 becomes 0x8 and 0x8 becomes 0x4, so 0x4004 comes out as 0x40008. Bits without a row,
// such as the player-count filters, are dropped.
uint32_t personOptions(uint32_t f) {
    static constexpr uint32_t kMap[][2] = {
        {0x1, 0x1},        {0x2, 0x2},         {0x4, 0x8},          {0x8, 0x4},
        {0x100, 0x10},     {0x200, 0x20},      {0x400, 0x100},      {0x800, 0x200},
        {0x1000, 0x400},   {0x2000, 0x800},    {0x8000, 0x8000},    {0x10000, 0x10000},
        {0x4000, 0x40000}, {0x40000, 0x80000}, {0x80000, 0x100000}, {0x100000, 0x200000}};
    uint32_t out = 0;
    for (const auto& m : kMap)
        if (f & m[0]) out |= m[1];
    return out;
}

// Copies the person settings of a record into the extension, converting units on the way. It runs
// after dcb_CreateFromMission has filled the basic slot fields, and its alert start writes to the
// object itself as well as to the extension.
void fillPersonExt(PersonExt* ext, DCB* object, const MissionObject& r) {
    str_Copy(ext->ai_name, sizeof ext->ai_name, r.aiName);
    ext->flags |= personOptions(r.flags);
    if (r.flags & MOBJ_ALERT_START) {
        object->class_state.words[0] = 0x14000000;
        object->orders = 0x10000;
    }
    ext->byte_option = r.byteOption;
    ext->option_bytes[0] = r.byteOptions[0];
    ext->option_bytes[1] = r.byteOptions[1];
    // The record's value is taken from 100 and floored at 0: 30 gives 70, and 120 gives 0.
    for (int i = 0; i < 2; ++i) ext->accuracy[i] = std::max(0, 100 - r.skills[i]);
    ext->ratios[0] = fraction16(r.percentages[0]);
    ext->ratios[1] = fraction16(r.percentages[1]);
    // With mission flag 0x100000 set, a first ratio above 30 percent loses 15 points: 50 percent
    // (0x8000) becomes 0x599A, about 35 percent. Exactly 30 percent is 0x4CCC and stays as it is.
    if (ext->ratios[0] > 0x4CCC && (world_State.missionHeader.flags & 0x100000)) ext->ratios[0] -= 0x2666;
    // A zero first or third distance falls back to the second one, so distance48 serves as the
    // default for all three.
    ext->distances[0] = r.distance44 ? r.distance44 : r.distance48;
    ext->distances[1] = r.distance48;
    ext->distances[2] = r.distance156 ? r.distance156 : r.distance48;
    // Degrees become a 16-bit turn, 90 giving 16384. Unlike world_HeadingToYaw, this neither turns
    // the angle around nor shifts it into the high half of the word.
    ext->heading = r.startHeading * 65536 / 360;
    // A full circle is 256 here, so 90 degrees becomes 64, and a negative angle wraps round in the
    // byte.
    ext->view_angle = static_cast<uint8_t>(r.viewAngle * 256 / 360);
    for (int i = 0; i < 4; ++i) ext->delays[i] = r.delays[i] * 62;
    // This delay is a full 32-bit field, unlike the four 16-bit ones above, so the product is
    // formed in 64 bits before it is narrowed.
    ext->delays[4] = static_cast<int32_t>(static_cast<int64_t>(r.delay5) * 62);
    // Order kind 0 means the record gives no order, and the extension's order fields keep the
    // values they had.
    if (r.orderKind) {
        ext->order_switch = 1;
        ext->order_value1 = r.orderKind;
        ext->order_value2 = r.orderValue;
    }
}

// Returns an empty string for a missing entry or one without text, so callers can copy the result
// without a null test.
const char* bankText(const TextBank* bank, const char* section, const char* key) {
    const TextEntry* entry = text_Find(bank, section, key);
    return entry && entry->text ? entry->text : "";
}

// Converts whole units to 16.16, with 0 standing for a radius of one unit: 5 gives 0x50000 and 0
// gives 0x10000. The unsigned product makes an oversized radius wrap instead of overflowing a
// signed integer.
int32_t waypointRadius(int32_t units) {
    return units ? static_cast<int32_t>(static_cast<uint32_t>(units) * 65536u) : 0x10000;
}

// `count` little-endian words of the file: one copy on a little-endian host (the marker paths are
// 4,096 words a load).
void readMissionWords(int32_t* out, const uint8_t* p, int32_t count) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, p, sizeof(int32_t) * static_cast<size_t>(count));
    } else {
        for (int32_t k = 0; k < count; ++k) out[k] = get_i32le(p + 4 * k);
    }
}

// Reads the records of one array; only the first `limit` become objects.
void readRecords(const uint8_t* p, int32_t count, DCB* array, int32_t limit, int32_t* arrayCount) {
    // The final count includes records that dcb_CreateFromMission filtered out; their slots stay
    // without a definition. They must not be closed up, because marker paths name markers by their
    // record number.
    const int32_t made = std::min(count, limit);
    MissionObject record;
    for (int32_t i = 0; i < made; ++i) {
        world_ParseMissionObject(p + static_cast<size_t>(i) * kMissionObjectSize, &record);
        dcb_CreateFromMission(&array[i], &record, nullptr);
    }
    *arrayCount = made;
}

// Adds an item for each additional-weapon point that the carrier's definition names, and ties it
// to the carrier by parent pointer and shared link number. The items go at the end of the item
// array, so this runs only after the file's own items are in place.
void spawnSubWeapons(DCB* carrier) {
    const ItemDef* def = carrier->def;
    // A carrier whose record was filtered out has no definition and gets no weapons.
    if (!def || !carrier->def_index) return;
    for (int e = 0; e < kItemAddWeaps; ++e) {
        if (!def->addeweapPoints[e][0]) continue;
        if (dcb_Arrays.itemCount >= DCB_ITEMS) {
            log("Too many items for the sub-weapons: the rest are left out");
            return;
        }
        // The link is made on the first weapon and reused for the others. A link number that came
        // from the file is kept.
        if (!carrier->link_group) carrier->link_group = takeFreeLink();
        // The weapon goes through the same builder as a file record. Fields left at zero mean no
        // player-count filter, and the side rule treats it as it treated the carrier.
        MissionObject r{};
        r.itemId = def->addeweapIds[e];
        r.group = static_cast<int8_t>(carrier->group & 0xFF);
        r.side = carrier->side;
        r.linkNumber = carrier->link_group;
        std::memcpy(r.pos, carrier->pos, sizeof r.pos);
        DCB* weapon = &dcb_Arrays.items[dcb_Arrays.itemCount++];
        dcb_CreateFromMission(weapon, &r, nullptr);
        // Set after the build, since dcb_CreateFromMission resets the slot and would wipe these
        // fields.
        weapon->flags = carrier->flags;
        weapon->parent = carrier;
        weapon->subweapon_slot = static_cast<uint8_t>(e);
    }
}

}  // namespace

int32_t world_HeadingToYaw(int32_t degrees) {
    // Heading 0 gives 0x40000000, 90 gives 0 and 180 gives 0xC0000000. The unsigned multiplication
    // keeps just the low 16 bits of the turn, which is what makes negative and oversized headings
    // wrap.
    const uint32_t turns = static_cast<uint32_t>((int64_t(90) - degrees) * 65536 / 360);
    return static_cast<int32_t>(turns * 65536u);
}

// Needs at least 616 readable bytes and checks nothing itself. The counts and lengths come out
// signed, exactly as stored, and the caller must refuse negative ones.
void world_ParseMissionHeader(const uint8_t* b, MissionHeader* h) {
    *h = MissionHeader{};
    std::memcpy(h->raw, b, kMissionHeaderSize);
    std::memcpy(h->magic, b, 3);
    h->version = static_cast<int8_t>(b[3]);
    copyFileText(h->name, sizeof h->name, b + 4, 64);
    copyFileText(h->terrain, sizeof h->terrain, b + 68, 16);
    h->byte84 = b[84];
    h->byte116 = b[116];
    copyFileText(h->loadout, sizeof h->loadout, b + kMissionHeaderLoadout, kMissionLoadoutName);
    h->terrainWord = get_i32le(b + 132);
    h->flags = get_u32le(b + 136);
    for (int i = 0; i < 4; ++i) h->words148[i] = get_i32le(b + 148 + 4 * i);
    h->itemCount = get_i32le(b + 164);
    h->decorationCount = get_i32le(b + 168);
    h->markerCount = get_i32le(b + 172);
    h->peopleCount = get_i32le(b + 176);
    copyFileText(h->terrain2, sizeof h->terrain2, b + 220, 32);
    h->windDirection = get_i32le(b + 252);
    h->windSpeed = get_i32le(b + 256);
    h->ratingDivisor = b[555];
    h->ratingFactor = b[556];
    h->characterValue = get_f32le(b + 572);
    h->areaCount = get_i16le(b + 576);
    h->info1Length = get_i16le(b + 578);
    h->info2Length = get_i16le(b + 582);
}

void world_ParseMissionObject(const uint8_t* bytes, MissionObject* out) {
    // The record is copied in whole and parsed on the stack, then stored once. The sanitizer build
    // checks each field's offset into the caller's buffer for overflow and each store through the
    // pointer for null and alignment, and the fuzzer traces every one of those checks as a branch:
    // about a hundred per record, against one check of the copy.
    uint8_t b[kMissionObjectSize];
    std::memcpy(b, bytes, sizeof b);
    MissionObject record{};
    record.itemId = get_i32le(b + 0);
    record.nameNumber = get_i32le(b + 4);
    record.missionId = get_i32le(b + 8);
    record.flags = get_u32le(b + 12);
    for (int i = 0; i < 3; ++i) record.pos[i] = get_i32le(b + 16 + 4 * i);
    record.radius = get_i32le(b + 28);
    record.skills[0] = get_i16le(b + 32);
    record.skills[1] = get_i16le(b + 34);
    record.percentages[0] = get_i32le(b + 36);
    record.percentages[1] = get_i32le(b + 40);
    record.distance44 = get_i32le(b + 44);
    record.distance48 = get_i32le(b + 48);
    record.heading = get_i16le(b + 52);
    record.pitch = get_i16le(b + 54);
    record.startHeading = get_i16le(b + 56);
    for (int i = 0; i < 4; ++i) record.delays[i] = get_i16le(b + 58 + 2 * i);
    record.byteOption = b[66];
    record.side = b[67];
    record.mostPlayers = static_cast<int8_t>(b[68]);
    record.fewestPlayers = static_cast<int8_t>(b[69]);
    record.byteOptions[0] = b[70];
    record.byteOptions[1] = b[71];
    record.group = static_cast<int8_t>(b[72]);
    record.orderKind = b[73];
    record.orderValue = b[74];
    record.viewAngle = static_cast<int8_t>(b[75]);
    record.scriptWord = static_cast<int8_t>(b[76]);
    record.delay5 = get_i32le(b + 84);
    record.waypointId = get_i32le(b + 88);
    // This word starts at an odd offset, so it has to be put together from bytes rather than read
    // through an int32 pointer.
    record.waypointWord = get_i32le(b + 97);
    copyFileText(record.aiName, sizeof record.aiName, b + 109, 8);
    copyFileText(record.markerName, sizeof record.markerName, b + 117, 31);
    record.linkNumber = b[149];
    record.missionByte1 = b[150];
    record.waypointLink = get_i16le(b + 152);
    record.distance156 = get_i32le(b + 156);
    record.goalId = get_i32le(b + 160);
    record.missionByte4 = b[168];
    *out = record;
}

// Resets the slot, then returns early on each rule that leaves the record out. A caller can tell a
// skipped record by the slot's missing definition. Link marking and the decision counter come
// after the filters, so skipped records use up neither.
void dcb_CreateFromMission(DCB* slot, const MissionObject* record, const TextBank* bank) {
    if (!slot || !record) return;
    std::construct_at(slot);  // in place: no 936-byte temporary to copy
    const MissionObject& r = *record;
    int32_t type = r.itemId;
    int32_t playerIndex = 0;
    // The start place is swapped for the local player's character: class 1 gives item id 5000. It
    // is dropped in a networked game or when game option 0x20 is set.
    if (type == MISSION_START_PLACE) {
        if (server_IsNetworked() || (server_GameInfo.options & 0x20)) return;
        playerIndex = server_LocalCharClass;
        type = 4999 + server_LocalCharClass;
    }
    const int32_t defIndex = itemdef_FindById(type);
    ItemDef* def = itemdef_Get(defIndex);
    // Definition index 0 counts as not found, so an unknown item id leaves the slot empty.
    if (!defIndex || !def) return;
    // Player-count filters.
    const int32_t maxPlayers = server_GameInfo.maxPlayers;
    if (server_IsNetworked()) {
        // The comparison uses the game's player limit, not the number who have joined: a record
        // wanting 4 is left out of a game set up for 2.
        if ((r.flags & MOBJ_MIN_PLAYERS) && maxPlayers < r.fewestPlayers) return;
        if ((r.flags & MOBJ_MAX_PLAYERS) && maxPlayers > r.mostPlayers) return;
        if (r.flags & MOBJ_NOT_NETWORKED) return;
    } else {
        // A minimum player count alone is enough to drop a record here, whatever the number is.
        // The maximum has no effect outside a networked game.
        if (r.flags & (MOBJ_MIN_PLAYERS | MOBJ_NETWORK_ONLY)) return;
    }
    const bool fourTeams = server_GameInfo.numTeams == 4;
    // Definitions marked for four teams appear only in a networked game of type 1, 3 or 8 with
    // four teams. Other definitions are refused just when they belong to side 3 or 4 and the game
    // does not have four teams.
    if (def->attributes & ITEMATTR_4TEAM) {
        const int32_t g = server_GameInfo.gameType;
        if (!server_IsNetworked() || !(g == 1 || g == 3 || g == 8) || !fourTeams) return;
    } else if ((r.side == 3 || r.side == 4) && !fourTeams) {
        return;
    }
    for (int i = 0; i < 3; ++i) slot->pos[i] = r.pos[i];
    slot->yaw = world_HeadingToYaw(r.heading);
    // Pitch uses the same binary angle as yaw but without the 90-degree turn: 90 gives 0x40000000
    // and -45 gives 0xE0000000.
    slot->pitch = static_cast<int32_t>(static_cast<uint32_t>(r.pitch * 65536 / 360) * 65536u);
    slot->side = r.side;
    slot->group = r.group;
    slot->mission_id = r.missionId;
    slot->link_group = r.linkNumber;
    markLink(r.linkNumber);
    slot->mission_word = r.scriptWord;
    slot->mission_bytes[3] = r.missionByte4;
    slot->def_index = defIndex;
    slot->def = def;
    // Every placed object starts whole: the definition's hit points (a class's creation may still
    // change them), so a placed vehicle is not a wreck on its first hit test.
    slot->hit_points = def->hp;
    if (r.goalId) slot->goal_id = r.goalId;
    slot->event = def->event;
    slot->think = def->think;
    slot->think2 = def->think2;
    slot->mission_bytes[0] = r.missionByte1;
    slot->class_state.decide_steps = nextDecision();
    slot->player_index = playerIndex;
    slot->owner_slot = 255;
    char key[32];
    // Name number 7 looks up "STRNAME007". The mission loader passes no bank, so objects it builds
    // skip both name lookups.
    if (bank && r.nameNumber) {
        str_Format(key, sizeof key, "STRNAME%03i", r.nameNumber);
        str_Copy(slot->name, sizeof slot->name, bankText(bank, "PeopleNames", key));
    }
    if (r.flags & MOBJ_NO_HIT_POINTS) slot->flags |= DCB_NO_HIT_POINTS;
    if (def->attributes & ITEMATTR_AIDATA) {
        // When no extension can be attached, the object is still made, just without its person
        // settings.
        if (PersonExt* ext = dcb_AttachPersonExt(slot)) fillPersonExt(ext, slot, r);
    }
    if (type == MISSION_WAYPOINT) {
        slot->timer = r.delays[0] * 62;
        slot->waypoint_word = r.waypointWord;
        slot->radius = waypointRadius(r.radius);
        // Replaces the goal id set above, even when the waypoint id is 0. Areas do the same below.
        slot->goal_id = r.waypointId;
        slot->waypoint_link = r.waypointLink;
        if (bank) {
            str_Format(key, sizeof key, "STRWPNAME%03i", r.waypointId);
            str_Copy(slot->name, sizeof slot->name, bankText(bank, "WPNames", key));
        }
        slot->mission_bytes[1] = (r.flags & MOBJ_WAYPOINT_FLAG) ? 1 : 0;
        slot->mission_bytes[2] = 0;
    } else if (type == MISSION_NAMED_MARKER) {
        str_Copy(slot->class_state.markerName, sizeof slot->class_state.markerName, r.markerName);
        slot->orders = r.orderValue;
    } else if (type == MISSION_AREA) {
        slot->radius = waypointRadius(r.radius);
        slot->goal_id = r.waypointId;
    }
    objpart_AttachDoors(slot, def);
    dcb_ObjectsChanged();
}

void world_SetGroupStatus(int32_t group, int32_t status) {
    if (group >= 0 && group < kGroups) world_State.groups[group].status = status;
}

void world_SetGroupSpeed(int32_t group, int32_t speed) {
    if (group >= 0 && group < kGroups) world_State.groups[group].missionWords[0] = speed;
}

// Puts the whole shared record back to its initial values, including the error box callback, so
// world_SetErrorBox has to be called again afterwards. The object arrays and the private tables
// here are left to world_ClearAll.
void world_Reset() {
    std::construct_at(&world_State);  // in place: the record is too large for a temporary on the stack
    g_ratingWord = 0;
}

// Run at the start of every load and again when a load fails part way, so it must work on a
// half-filled world. The rating word and the mission CRC are not reset here.
void world_ClearAll() {
    ai_FreeTeams();
    world_State.missionHeader = MissionHeader{};
    dcb_ClearAll();
    std::memset(world_State.markerPaths, 0, sizeof world_State.markerPaths);
    std::memset(world_State.groups, 0, sizeof world_State.groups);
    world_ClearAnimElements();
    itemdef_ResetElementSlots();
    world_ClearNoiseList();
    world_ClearSecondNoiseList();
    world_ClearNoiseAreas();
    round_ClearAll();
    std::memset(g_linkMap, 0, sizeof g_linkMap);
    g_decisionCounter = 0;
    g_areas.clear();
    g_boxes.clear();
    // The vectors were just emptied, so the old pointers must not outlive them.
    world_State.areas = nullptr;
    world_State.boxes = nullptr;
    world_State.areaCount = world_State.boxCount = 0;
    event_Clear();
    // The tick counts belong to the mission: a second mission plays as the first did.
    world_ResetTick();
    // Comes after the header reset, which blanked the name.
    str_Copy(world_State.missionHeader.name, sizeof world_State.missionHeader.name, "No Name Loaded");
}

uint32_t world_GetMissionCrc() { return g_missionCrc; }

int world_CheckMissionImage(const uint8_t* file, size_t size) {
    g_missionCrc = kMissionCrcNone;
    if (!file) return 0;
    // The CRC covers the whole image and is stored before the header is judged, so it is available
    // even for a refused file. The CRC routine takes a 32-bit signed length, hence the size limit.
    if (size <= 0x7FFFFFFF) g_missionCrc = util_Crc32(file, static_cast<int32_t>(size));
    if (size < static_cast<size_t>(kMissionHeaderSize)) return 0;
    MissionHeader h;
    world_ParseMissionHeader(file, &h);
    if (!headerAcceptable(h)) return 0;
    reportCounts(h);
    return 1;
}

int world_CheckMissionFile(const char* path, int viaCLibrary) {
    g_missionCrc = kMissionCrcNone;
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, viaCLibrary, &bytes)) {
        // Memory statistics are written only when the file exists but could not be read; a missing
        // file just fails.
        if (path && (viaCLibrary ? file_ExistsOnDisk(path) : file_Exists(path))) mem_DumpStatsToFile("_crcfail.txt");
        return 0;
    }
    return world_CheckMissionImage(bytes.data(), bytes.size());
}

// Expects the whole file in memory and keeps no pointer of its own into it: areas and boxes are
// copied into the vectors. Failures after the initial clear end with a cleared world and 0.
int world_LoadMissionImage(const uint8_t* file, size_t size) {
    world_ClearAll();
    ai_ResetTeams();
    if (!file || size < static_cast<size_t>(kMissionHeaderSize)) return 0;
    MissionHeader h;
    world_ParseMissionHeader(file, &h);
    if (!headerAcceptable(h)) return 0;
    reportCounts(h);
    // The whole layout up to the event block, checked before anything is made.
    const int64_t counts[4] = {h.itemCount, h.decorationCount, h.markerCount, h.peopleCount};
    if (h.info1Length < 0 || h.info2Length < 0 || h.areaCount < 0 ||
        std::any_of(counts, counts + 4, [](int64_t c) { return c < 0; })) {
        log("Mission file: a negative count or block length");
        return 0;
    }
    // Offsets are kept in 64 bits, so huge counts cannot wrap round and pass the size test. With
    // information blocks of 100 and 50 bytes, one item and two markers, items start at 766,
    // decorations and markers both at 942, and people at 1294.
    uint64_t offset = kMissionHeaderSize + static_cast<uint64_t>(h.info1Length) + static_cast<uint64_t>(h.info2Length);
    uint64_t recordsAt[4];
    for (int i = 0; i < 4; ++i) {
        recordsAt[i] = offset;
        offset += static_cast<uint64_t>(counts[i]) * kMissionObjectSize;
    }
    const uint64_t pathsAt = offset;
    // Continuing that example with no people: paths at 1294, groups at 18702 and areas at 21390,
    // past the 640 skipped bytes.
    const uint64_t groupsAt = pathsAt + kMarkerPaths * kMarkerPathSize;
    const uint64_t areasAt = groupsAt + kGroups * kGroupRecordSize + kSkippedRecords * kSkippedRecordSize;
    const uint64_t eventsAt = areasAt + static_cast<uint64_t>(h.areaCount) * kMissionAreaSize;
    if (eventsAt > size) {
        log("Mission file: shorter than its counts say");
        world_ClearAll();
        return 0;
    }
    // The areas first: the events name them.
    g_areas.resize(static_cast<size_t>(h.areaCount));
    for (size_t a = 0; a < g_areas.size(); ++a)
        std::memcpy(g_areas[a].raw, file + areasAt + a * kMissionAreaSize, kMissionAreaSize);
    world_State.areas = g_areas.empty() ? nullptr : g_areas.data();
    world_State.areaCount = h.areaCount;
    world_State.missionHeader = h;
    size_t cursor = static_cast<size_t>(eventsAt);
    // event_Load moves the cursor past its block, and four more bytes must remain for the box
    // count.
    if (!event_Load(file, size, &cursor) || size - cursor < 4) {
        log("Mission file: the event block runs past the end");
        world_ClearAll();
        return 0;
    }
    const int64_t boxCount = get_i32le(file + cursor);
    cursor += 4;
    // The count is held in 64 bits, so the product cannot overflow before it is compared with the
    // bytes left.
    if (boxCount < 0 || static_cast<uint64_t>(boxCount) * kMissionBoxSize > size - cursor) {
        log("Mission file: the box count runs past the end");
        world_ClearAll();
        return 0;
    }
    world_State.missionHeader = h;
    world_State.terrainWord = h.terrainWord;
    // Divisor 2 and factor 3 pack to 0x302, which world_GetMissionScore takes apart again.
    g_ratingWord = h.ratingDivisor | (h.ratingFactor << 8);
    // The four arrays share one decision counter, so changing this order would give objects
    // different decision steps.
    readRecords(file + recordsAt[0], h.itemCount, dcb_Arrays.items, DCB_ITEMS, &dcb_Arrays.itemCount);
    readRecords(file + recordsAt[1], h.decorationCount, dcb_Arrays.decorations, DCB_DECORATIONS,
                &dcb_Arrays.decorationCount);
    readRecords(file + recordsAt[2], h.markerCount, dcb_Arrays.markers, DCB_MARKERS, &dcb_Arrays.markerCount);
    readRecords(file + recordsAt[3], h.peopleCount, dcb_Arrays.people, DCB_PEOPLE, &dcb_Arrays.peopleCount);
    model_SetColorVariant(h.terrainWord);
    for (int i = 0; i < kMarkerPaths; ++i) {
        const uint8_t* p = file + pathsAt + static_cast<size_t>(i) * kMarkerPathSize;
        MarkerPath& path = world_State.markerPaths[i];
        path.flags = get_i32le(p);
        path.count = get_i32le(p + 4);
        // All 32 entries are copied whatever the count says. The count is not limited here, so
        // readers should go through world_MarkerPathEntry, which checks it.
        readMissionWords(path.markers, p + 8, kMarkerPathLength);
        if (path.count == 1) path.flags |= 0x1;
    }
    for (int g = 0; g < kGroups; ++g) {
        const uint8_t* p = file + groupsAt + static_cast<size_t>(g) * kGroupRecordSize;
        world_State.groups[g].status = get_i32le(p);
        // The word at offset 4 is passed over. Member totals are not taken from the file;
        // world_InitGroupCounts works them out from the objects.
        world_State.groups[g].valueA = get_i32le(p + 8);
        world_State.groups[g].valueB = get_i32le(p + 12);
    }
    g_boxes.resize(static_cast<size_t>(boxCount));
    for (size_t b = 0; b < g_boxes.size(); ++b) {
        const uint8_t* p = file + cursor + b * kMissionBoxSize;
        MissionBox& box = g_boxes[b];
        for (int i = 0; i < 3; ++i) {
            // The file may give the corners in either order. Sorting each axis, so that 500 and
            // -200 become min -200 and max 500, lets users of a box rely on min <= max.
            const int32_t lo = get_i32le(p + 4 * i), hi = get_i32le(p + 12 + 4 * i);
            box.min[i] = std::min(lo, hi);
            box.max[i] = std::max(lo, hi);
        }
        box.kind = get_i32le(p + 24);
        std::memcpy(box.value, p + 28, 8);
    }
    world_State.boxes = g_boxes.empty() ? nullptr : g_boxes.data();
    world_State.boxCount = static_cast<int32_t>(boxCount);
    // Sub-weapons of the objects read from the file.
    const int32_t items = dcb_Arrays.itemCount, decorations = dcb_Arrays.decorationCount;
    for (int32_t i = 0; i < items; ++i) spawnSubWeapons(&dcb_Arrays.items[i]);
    for (int32_t i = 0; i < decorations; ++i) spawnSubWeapons(&dcb_Arrays.decorations[i]);
    dcb_ObjectsChanged();
    return 1;
}

int world_LoadMissionObjects(const char* path, int viaCLibrary) {
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, viaCLibrary, &bytes)) {
        world_ClearAll();
        return 0;
    }
    return world_LoadMissionImage(bytes.data(), bytes.size());
}

// Decorations and items all get their models before any of them is spawned, so their spawn
// functions can meet neighbours that are already set up. Markers follow, then the neighbour lists
// are rebuilt, and people come last, with those lists ready. Slots without a definition are
// skipped throughout.
void world_BindLoadedObjects() {
    for (int32_t i = 0; i < itemdef_Count(); ++i) itemdef_Get(i)->shadowTexture = nullptr;
    DCB* d = dcb_Arrays.decorations;
    DCB* it = dcb_Arrays.items;
    for (int32_t i = 0; i < dcb_Arrays.decorationCount; ++i)
        if (d[i].def) dcb_SetupModel(&d[i]);
    for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i)
        if (it[i].def) dcb_SetupModel(&it[i]);
    for (int32_t i = 0; i < dcb_Arrays.decorationCount; ++i)
        if (d[i].def && d[i].def->spawn) d[i].def->spawn(&d[i]);
    for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i)
        if (it[i].def && it[i].def->spawn) it[i].def->spawn(&it[i]);
    for (int32_t i = 0; i < dcb_Arrays.markerCount; ++i) {
        DCB* m = &dcb_Arrays.markers[i];
        if (!m->def) continue;
        dcb_SetupModel(m);
        if (m->def->spawn) m->def->spawn(m);
    }
    world_RebuildNeighbourLists();
    for (int32_t i = 0; i < dcb_Arrays.peopleCount; ++i) {
        DCB* p = &dcb_Arrays.people[i];
        if (!p->def) continue;
        dcb_SetupModel(p);
        if (p->def->spawn) p->def->spawn(p);
    }
}

namespace {

// The header is zeroed first, so every failing return leaves zeros. The version must match exactly
// here, stricter than the loader, which also takes higher ones.
int readHeaderFrom(const std::vector<uint8_t>& bytes, bool ok, uint8_t header[kMissionHeaderSize]) {
    std::memset(header, 0, kMissionHeaderSize);
    if (!ok || bytes.size() < static_cast<size_t>(kMissionHeaderSize)) return 0;
    if (std::memcmp(bytes.data(), "BMS", 3) != 0 || static_cast<int8_t>(bytes[3]) != kMissionVersion) return 0;
    std::memcpy(header, bytes.data(), kMissionHeaderSize);
    return 1;
}

// Both blocks are checked before either is copied, so a failure leaves the block buffers as they
// were and zeroes the header again. A null buffer is accepted when its block is empty.
int readInfoFrom(const std::vector<uint8_t>& bytes, bool ok, uint8_t header[kMissionHeaderSize], uint8_t* block1,
                 size_t capacity1, uint8_t* block2, size_t capacity2) {
    if (!readHeaderFrom(bytes, ok, header)) return 0;
    const int64_t l1 = get_i16le(header + 578), l2 = get_i16le(header + 582);
    // Negative lengths count as 0 in this sum just to keep it from wrapping; the test below still
    // refuses them.
    const uint64_t end = kMissionHeaderSize + static_cast<uint64_t>(std::max<int64_t>(l1, 0)) +
                         static_cast<uint64_t>(std::max<int64_t>(l2, 0));
    if (l1 < 0 || l2 < 0 || end > bytes.size() || static_cast<uint64_t>(l1) > capacity1 ||
        static_cast<uint64_t>(l2) > capacity2 || (l1 && !block1) || (l2 && !block2)) {
        std::memset(header, 0, kMissionHeaderSize);
        return 0;
    }
    if (l1) std::memcpy(block1, bytes.data() + kMissionHeaderSize, static_cast<size_t>(l1));
    if (l2) std::memcpy(block2, bytes.data() + kMissionHeaderSize + l1, static_cast<size_t>(l2));
    return 1;
}

}  // namespace

int world_ReadMissionHeader(const char* path, uint8_t header[kMissionHeaderSize]) {
    std::vector<uint8_t> bytes;
    const bool ok = readWholeFile(path, 0, &bytes);
    return readHeaderFrom(bytes, ok, header);
}

int world_ReadMissionHeaderFile(const char* path, uint8_t header[kMissionHeaderSize]) {
    std::vector<uint8_t> bytes;
    const bool ok = readWholeFile(path, 1, &bytes);
    return readHeaderFrom(bytes, ok, header);
}

int world_ReadMissionInfo(const char* path, uint8_t header[kMissionHeaderSize], uint8_t* block1, size_t capacity1,
                          uint8_t* block2, size_t capacity2) {
    std::vector<uint8_t> bytes;
    const bool ok = readWholeFile(path, 0, &bytes);
    return readInfoFrom(bytes, ok, header, block1, capacity1, block2, capacity2);
}

int world_ReadMissionInfoFile(const char* path, uint8_t header[kMissionHeaderSize], uint8_t* block1, size_t capacity1,
                              uint8_t* block2, size_t capacity2) {
    std::vector<uint8_t> bytes;
    const bool ok = readWholeFile(path, 1, &bytes);
    return readInfoFrom(bytes, ok, header, block1, capacity1, block2, capacity2);
}

DCB* world_MarkerPathEntry(int32_t path, int32_t i) {
    if (path < 0 || path >= kMarkerPaths) return nullptr;
    const MarkerPath& p = world_State.markerPaths[path];
    // The stored count can be above 32 or negative. The smaller of it and 32 bounds the position,
    // and a negative count makes every position fail.
    if (i < 0 || i >= std::min(p.count, kMarkerPathLength)) return nullptr;
    const int32_t m = p.markers[i];
    if (m < 0 || m >= dcb_Arrays.markerCount || !dcb_Arrays.markers) return nullptr;
    return &dcb_Arrays.markers[m];
}

namespace {

// Calls fn(group state) for every decoration, person and item up to the counts whose group is
// one of the 64; other group numbers are logged and counted nowhere.
template <typename Fn>
void forGroupMembers(Fn fn) {
    const struct {
        DCB* array;
        int32_t count;
    } arrays[3] = {{dcb_Arrays.decorations, dcb_Arrays.decorationCount},
                   {dcb_Arrays.people, dcb_Arrays.peopleCount},
                   {dcb_Arrays.items, dcb_Arrays.itemCount}};
    bool logged = false;
    for (const auto& a : arrays) {
        if (!a.array) continue;
        for (int32_t i = 0; i < a.count; ++i) {
            const DCB& o = a.array[i];
            if (o.group < 0 || o.group >= kGroups) {
                // Logged once per pass, however many objects have a bad group number.
                if (!logged) log("Object with a group number outside 0-63: counted in no group");
                logged = true;
                continue;
            }
            fn(o, world_State.groups[o.group]);
        }
    }
}

void setStatus(int32_t group, int32_t status) {
    if (group >= 0 && group < kGroups) world_State.groups[group].status = status;
}

}  // namespace

// Run after the objects are loaded, as it sets the starting strength of each group. Every member
// counts here, destroyed or not, and alive begins equal to the total.
void world_InitGroupCounts() {
    for (GroupState& g : world_State.groups) g.total = g.recount = 0;
    forGroupMembers([](const DCB&, GroupState& g) { ++g.total; });
    // Objects of group 0 are counted with the rest and then discarded, so that group has no
    // strength. This must come before the totals are copied to alive.
    world_State.groups[0].total = 0;
    for (GroupState& g : world_State.groups) g.alive = g.total;
}

void world_CountGroupMembers() {
    for (GroupState& g : world_State.groups) {
        g.alive = 0;
        // Tells how many times the groups have been counted since world_InitGroupCounts set it to
        // 0.
        ++g.recount;
    }
    forGroupMembers([](const DCB& o, GroupState& g) {
        // A member is alive only if it is both not marked destroyed and above zero hit points.
        if (!(o.flags & DCB_DESTROYED) && o.hit_points > 0) ++g.alive;
    });
    world_State.groups[0].alive = 0;
}

void world_SetGroupStatus0(int32_t group) { setStatus(group, 0); }
void world_SetGroupStatus1(int32_t group) { setStatus(group, 1); }
void world_SetGroupStatus2(int32_t group) { setStatus(group, 2); }

int world_WriteObjectReport(const char* fileName) {
    if (!fileName) return 0;
    char name[32];
    str_Copy(name, 16, fileName);
    // Cuts at the first dot, so "mission01.bms" becomes "mission01.nfo" and "a.b.bms" becomes
    // "a.nfo". With at most 15 characters kept, the extension fits the buffer.
    if (char* dot = std::strchr(name, '.')) *dot = '\0';
    str_Append(name, sizeof name, ".nfo");
    FILE* f = std::fopen(name, "wb");
    if (!f) return 0;
    const struct {
        const char* title;
        DCB* array;
        int32_t count;
    } arrays[3] = {{"\nNumber of OITEMS (people and players):\t%d\n\n", dcb_Arrays.people, dcb_Arrays.peopleCount},
                   {"\nNumber of MITEMS (vehicles and moving things):\t%d\n\n", dcb_Arrays.items, dcb_Arrays.itemCount},
                   {"\nNumber of DITEMS (static things):\t%d\n\n", dcb_Arrays.decorations, dcb_Arrays.decorationCount}};
    for (const auto& a : arrays) {
        std::fprintf(f, a.title, a.count);
        for (int32_t i = 0; a.array && i < a.count; ++i) {
            const DCB& o = a.array[i];
            // The function name is printed with a limit of 8 characters below.
            const char* fn = o.def ? o.def->ai_function : "";
            if (o.person_ext) {
                if (o.person_ext->ai_name[0]) std::fprintf(f, "Item AI (new):\t%.8s\t%s\n", fn, o.person_ext->ai_name);
                else std::fprintf(f, "Item AI (old):\t%.8s\n", fn);
            } else if (o.def_index && o.def) {
                std::fprintf(f, "Item Static:\t%10.8s %s\n", fn, o.def->name);
            } else {
                std::fputs("Item CRASH PREVENTION/n", f);
            }
        }
    }
    std::fputs("\n\n", f);
    // Buffered output may fail only when it is flushed, so the result of closing decides whether
    // the report counts as written.
    return std::fclose(f) == 0 ? 1 : 0;
}

// A quarter of the summed counters, never below 0, times the factor and over the divisor: a sum of
// 400 with factor 3 and divisor 2 gives 100 * 3 / 2 = 150. After world_Reset the factor is 0, and
// so is the score.
double world_GetMissionScore() {
    int64_t sum = 0;
    for (int32_t c : mission_ScoreCounters) sum += c;
    double score = static_cast<double>(sum) * 0.25;
    if (score < 0) score = 0;
    // The clamp turns a divisor of 0 into 1, which avoids a division by zero, and 12 into 9.
    const int32_t divisor = std::clamp(g_ratingWord & 0xFF, 1, 9);
    const int32_t factor = (g_ratingWord >> 8) & 0xFF;
    return score * factor / divisor;
}
