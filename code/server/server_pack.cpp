// Packers of server-to-client messages whose values come from the world: effects, debris, sounds,
// respawns, notices, markers, marks, capture progress, flag states, object lists and a player's own
// information. Each writes only while a field fits the capacity and returns the bytes written.
#include "server/server_player.h"
#include "server/server_send.h"
#include "wire/mpwire.h"

#include "platform/bytes.h"
#include "server/score.h"
#include "server/server.h"
#include "server/team_stats.h"
#include "world/dcb.h"
#include "world/itemdef.h"

#include <climits>
#include <cstring>

namespace {

// Takes the upper 16 bits. The cast comes first so that a negative value shifts in zeros: -65536
// gives 0xFFFF.
uint32_t pack_High(int32_t value) { return static_cast<uint32_t>(value) >> 16; }

// A null point still writes three zero words, so the fields behind it keep their place.
void pack_Point(WireWriter* w, const int32_t point[3]) {
    for (int a = 0; a < 3; ++a) wire_PutU32(w, static_cast<uint32_t>(point ? point[a] : 0));
}

}  // namespace

// The position goes out as full 32-bit words, unlike the one in server_PackSound, which is cut to
// 16 bits.
int server_PackEffect(uint8_t* dst, int capacity, const int32_t position[3], int32_t particleId, const char* sound) {
    WireWriter w = wire_Writer(dst, capacity);
    pack_Point(&w, position);
    wire_PutU16(&w, static_cast<uint32_t>(particleId));
    wire_PutString(&w, sound, 23);
    return w.length;
}

// A null record gives zeros for the place and the yaw, so the layout is the same either way. Of
// the yaw only the upper 16 bits go out.
int server_PackPartBroken(uint8_t* dst, int capacity, int32_t kind, int32_t strength, int32_t objectIndex,
                          const PosRecord* at) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU8(&w, static_cast<uint32_t>(kind));
    wire_PutU8(&w, static_cast<uint32_t>(strength));
    wire_PutU16(&w, static_cast<uint32_t>(objectIndex));
    const int32_t point[3] = {at ? at->x : 0, at ? at->y : 0, at ? at->z : 0};
    pack_Point(&w, point);
    wire_PutU16(&w, at ? pack_High(at->yaw) : 0);
    return w.length;
}

// The kind comes first because it decides the layout: a place follows the name only for kind 1. It
// carries the upper 16 bits of each coordinate, so 0x00123456 goes out as 0x0012.
int server_PackSound(uint8_t* dst, int capacity, int32_t kind, const char* name, const int32_t point[3]) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU8(&w, static_cast<uint32_t>(kind));
    wire_PutString(&w, name, 23);
    if (kind == 1)
        for (int a = 0; a < 3; ++a) wire_PutU16(&w, point ? pack_High(point[a]) : 0);
    return w.length;
}

int server_PackRespawn(uint8_t* dst, int capacity, const DCB* person, int32_t orders) {
    WireWriter w = wire_Writer(dst, capacity);
    // Without a person no message is made, and the length 0 tells the caller so.
    if (!person) return 0;
    // dcb_PersonIndex counts from 1 and this field from 0, hence the - 1.
    wire_PutU16(&w, static_cast<uint32_t>(dcb_PersonIndex(person) - 1));
    wire_PutU16(&w, static_cast<uint32_t>(orders));
    pack_Point(&w, person->pos);
    wire_PutU32(&w, static_cast<uint32_t>(person->yaw));
    wire_PutU32(&w, static_cast<uint32_t>(person->pitch));
    wire_PutU32(&w, static_cast<uint32_t>(person->roll));
    return w.length;
}

// The code and both persons get one byte each and x and y two bytes, so the values must fit those
// widths to arrive whole.
int server_PackNotice(uint8_t* dst, int capacity, int32_t code, int32_t personA, int32_t personB, int32_t x,
                      int32_t y) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU8(&w, static_cast<uint32_t>(code));
    wire_PutU8(&w, static_cast<uint32_t>(personA));
    wire_PutU8(&w, static_cast<uint32_t>(personB));
    wire_PutU16(&w, static_cast<uint32_t>(x));
    wire_PutU16(&w, static_cast<uint32_t>(y));
    return w.length;
}

// The casts keep the bit pattern of negative values, so a reader gets them back by taking the
// words as signed.
int server_PackMarker(uint8_t* dst, int capacity, const char* name, int32_t a, int32_t b, int32_t c, int32_t person) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutString(&w, name, 31);
    wire_PutU32(&w, static_cast<uint32_t>(a));
    wire_PutU32(&w, static_cast<uint32_t>(b));
    wire_PutU32(&w, static_cast<uint32_t>(c));
    wire_PutU16(&w, static_cast<uint32_t>(person));
    return w.length;
}

int server_PackHudMark(uint8_t* dst, int capacity, int32_t objectIndex, int32_t type, int32_t colour, int32_t flags) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU16(&w, static_cast<uint32_t>(objectIndex));
    wire_PutU8(&w, static_cast<uint32_t>(type));
    wire_PutU8(&w, static_cast<uint32_t>(colour));
    wire_PutU8(&w, static_cast<uint32_t>(flags));
    return w.length;
}

// Both done and needed travel in one byte, so they must lie in 0..255 for the progress to read
// right.
int server_PackCaptureProgress(uint8_t* dst, int capacity, int32_t objectIndex, int32_t side, int32_t capturing,
                               int32_t done, int32_t needed) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU16(&w, static_cast<uint32_t>(objectIndex));
    wire_PutU8(&w, static_cast<uint32_t>(side));
    wire_PutU8(&w, static_cast<uint32_t>(capturing));
    wire_PutU8(&w, static_cast<uint32_t>(done));
    wire_PutU8(&w, static_cast<uint32_t>(needed));
    return w.length;
}

// Carrier and parent are written just as the caller gives them, while the object's own index is
// made 0-based here.
int server_PackPersonEvent(uint8_t* dst, int capacity, const DCB* object, int32_t flags, int32_t carrier,
                           int32_t parent) {
    WireWriter w = wire_Writer(dst, capacity);
    if (!object) return 0;
    wire_PutU16(&w, static_cast<uint32_t>(dcb_PersonIndex(object) - 1));
    wire_PutU8(&w, static_cast<uint32_t>(flags));
    pack_Point(&w, object->pos);
    wire_PutU16(&w, static_cast<uint32_t>(carrier));
    wire_PutU16(&w, static_cast<uint32_t>(parent));
    return w.length;
}

// No count goes into the message: five entries make 2 + 10 = 12 bytes. At most 33 entries are
// written however large count is, and a null list leaves just the next value.
int server_PackObjectList(uint8_t* dst, int capacity, int32_t next, const int32_t* indices, int32_t count) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU16(&w, static_cast<uint32_t>(next));
    for (int32_t i = 0; indices && i < count && i < 33; ++i) wire_PutU16(&w, static_cast<uint32_t>(indices[i]));
    return w.length;
}

int server_PackOwnInfo(uint8_t* dst, int capacity, const ServerPlayer* player) {
    // The roster timer list the client keeps: every in-use player's slot and person (-1 none). The
    // count is written first and fixed up once the pairs that fit are known.
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU8(&w, 0);
    const ServerPlayerTable* t = player ? player->table : nullptr;
    int32_t count = 0;
    // 255 is the most the one-byte count can hold.
    for (const ServerPlayer* p = t ? t->inUse.first : nullptr; p && count < 255; p = p->next) {
        // Tested before either part is written, so a slot does not go out without its person: with
        // capacity 10 the count byte and three pairs fit exactly.
        if (w.length + 3 > capacity) break;
        wire_PutU8(&w, static_cast<uint32_t>(p->slot));
        wire_PutU16(&w, static_cast<uint32_t>(p->person ? dcb_PersonIndex(p->person) - 1 : -1));
        ++count;
    }
    // With no room at all the placeholder was not written, and dst must not be touched.
    if (w.length > 0) dst[0] = static_cast<uint8_t>(count);
    return w.length;
}

// ---- Session, objects, scores and statistics ------------------------------------------------

namespace {

// Keeps the upper half of an angle as a signed value: 0x40000000 gives 16384 and 0xC0000000 gives
// -16384. The lower half is lost, so the reader gets the angle in steps of 65536.
int16_t pack_HighS16(int32_t angle) { return static_cast<int16_t>(static_cast<uint32_t>(angle) >> 16); }
// An object without a definition gives 0, the id that marks an empty record in
// server_PackDecorations.
int16_t pack_ItemId(const DCB* o) { return static_cast<int16_t>(o && o->def ? o->def->id : 0); }
// The 1-based object reference of a link; 0 for none.
uint16_t pack_Ref(const DCB* o) { return static_cast<uint16_t>(o ? dcb_PersonIndex(o) : 0); }
// Holds a value at the ends of the 16-bit range instead of letting the cast wrap: 40000 gives
// 32767 and not -25536.
int16_t pack_Clamp16(int32_t v) {
    return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
}
// Writes nothing for a player's person or without an extension, so the caller must pass options
// that are already zero. Entries 3 to 5 are not touched in either case.
void pack_Options(const DCB* o, uint8_t options[6]) {
    // The person extension keeps two of the six option bytes; a player's person sends zeros.
    if (o && o->person_ext && !(o->flags & DCB_PLAYER_SLOT)) {
        options[0] = o->person_ext->option_bytes[0];
        options[1] = o->person_ext->option_bytes[1];
        options[2] = o->person_ext->byte_option;
    }
}

}  // namespace

int server_PackSessionRules(uint8_t* dst, int capacity) {
    const ServerSettings& s = server_State.settings;
    WireSessionRules m{};
    // The order here is the order of the message's values, so an entry can't be moved or put in
    // between without changing the reader too. The copy takes sizeof m.values bytes, so this array
    // must be at least that large.
    const int32_t values[10] = {s.maxPlayers,
                                s.connectionType,
                                s.connectionSpeed,
                                s.gameType,
                                s.startDelayMinutes,
                                server_GameInfo.flagReturnTime,
                                static_cast<int32_t>(server_GameInfo.mpattrib),
                                server_GameInfo.oneshotonekill,
                                server_GameInfo.fatbullets,
                                server_GameInfo.destroybuild};
    std::memcpy(m.values, values, sizeof m.values);
    for (int i = 0; i < 4; ++i) m.bytes[i] = s.options[i];
    m.bytes[4] = static_cast<uint8_t>(s.keepsMissionWeapons);
    m.difficulty = static_cast<int8_t>(s.difficulty);
    return wire_WriteSessionRules(dst, capacity, m);
}

int server_PackRound(uint8_t* dst, int capacity, const WireRound& round) {
    return wire_WriteRound(dst, capacity, round);
}

int server_PackPlayerState(uint8_t* dst, int capacity, const ServerPlayer* p) {
    if (!p) return 0;
    WirePlayerState m{};
    // Set before the person is looked at and not changed afterwards. A player without a person
    // still gets a state, with zeros in the other fields.
    m.respawnSeconds = -1;
    if (const DCB* person = p->person) {
        // The reference values are the relay origin: the person's position when the state went out.
        for (int a = 0; a < 3; ++a) m.reference[a] = static_cast<uint32_t>(person->pos[a]);
        // The message keeps just the low 8 flag bits; the destroyed test below reads the full
        // word.
        m.flags = static_cast<uint8_t>(person->flags);
        m.carried = pack_Ref(person->carried);
        const bool dead = person->flags & DCB_DESTROYED;
        const int32_t delaySeconds = server_State.startDelay;
        // The start delay is held to one byte, so 300 goes out as 255. A destroyed person gets 0
        // whatever the delay is.
        m.timer = static_cast<uint8_t>(dead ? 0 : delaySeconds > 255 ? 255 : delaySeconds);
        m.hitPoints = person->hit_points;
        m.meter2 = person->meter2;
    }
    return wire_WritePlayerState(dst, capacity, m);
}

int server_PackPerson(uint8_t* dst, int capacity, const DCB* person) {
    const int32_t index = dcb_PersonIndex(person) - 1;
    // A result of 0 from dcb_PersonIndex becomes -1 here and means that there is no slot to
    // describe.
    if (index < 0) return 0;
    WirePerson m{};
    m.index = static_cast<int16_t>(index);
    // A slot without a definition is still written, with its index and zeros, so the message
    // itself says that the slot is empty.
    if (person->def_index && person->def) {
        m.kind = static_cast<uint8_t>(person->def->category);
        m.itemId = pack_ItemId(person);
        m.netState = static_cast<uint32_t>(person->net_word);
        // Copies one byte less than the field holds: the last byte stays 0 from the initialiser
        // and ends the name.
        std::memcpy(m.name, person->name, sizeof m.name - 1);
        m.flags = static_cast<uint16_t>(person->flags);
        std::memcpy(m.pos, person->pos, sizeof m.pos);
        m.yaw = static_cast<uint32_t>(person->yaw);
        m.side = person->side;
        m.ammoKind = static_cast<int8_t>(person->ammo_kind);
        m.charClass = static_cast<int8_t>(person->player_index);
        pack_Options(person, m.options);
        m.ownerSlot = person->owner_slot;
        m.linkGroup = person->link_group;
        m.subweaponSlot = person->subweapon_slot;
        m.ridden = static_cast<int16_t>(pack_Ref(person->riding));
    }
    return wire_WritePerson(dst, capacity, m);
}

int server_PackItem(uint8_t* dst, int capacity, const DCB* item) {
    const int32_t index = dcb_PersonIndex(item) - 1;
    // The index runs through the people first and then the items, so an item at DCB_PEOPLE + 3
    // goes out as slot 3. An object outside the item range has no slot number and gives no
    // message.
    if (index < DCB_PEOPLE || index >= DCB_PEOPLE + DCB_ITEMS) return 0;
    WireItem m{};
    m.slot = static_cast<int16_t>(index - DCB_PEOPLE);
    m.itemId = pack_ItemId(item);
    std::memcpy(m.name, item->name, sizeof m.name - 1);
    m.flags = item->flags;
    std::memcpy(m.pos, item->pos, sizeof m.pos);
    m.brokenParts = item->broken_parts;
    m.yaw = pack_HighS16(item->yaw);
    m.pitch = pack_HighS16(item->pitch);
    m.side = item->side;
    // The links are 1-based with 0 for none, while the slot above counts from 0, so the two must
    // not be compared directly.
    m.carrier = pack_Ref(item->carried);
    m.parent = pack_Ref(item->parent);
    m.classState = item->class_state.raw[0];
    m.aux = static_cast<uint8_t>(item->ammo_kind);
    // Without the extension both sync values stay 0.
    if (item->person_ext) {
        m.sync[0] = item->person_ext->sync_pos[0];
        m.sync[1] = item->person_ext->sync_pos[1];
    }
    m.linkGroup = item->link_group;
    m.subweaponSlot = item->subweapon_slot;
    return wire_WriteItem(dst, capacity, m);
}

int server_PackNewObject(uint8_t* dst, int capacity, const DCB* object) {
    const int32_t index = dcb_PersonIndex(object) - 1;
    if (index < 0) return 0;
    WireNewObject m{};
    m.index = static_cast<int16_t>(index);
    m.itemId = pack_ItemId(object);
    m.flags = object->flags;
    std::memcpy(m.pos, object->pos, sizeof m.pos);
    m.yaw = pack_HighS16(object->yaw);
    m.pitch = pack_HighS16(object->pitch);
    m.side = object->side;
    m.carrier = pack_Ref(object->carried);
    m.parent = pack_Ref(object->parent);
    // The words are held at the 16-bit limits, so one that is too large arrives as the nearest
    // value that fits and keeps its sign.
    for (int i = 0; i < 7; ++i) m.words[i] = pack_Clamp16(object->net_words[i]);
    return wire_WriteNewObject(dst, capacity, m);
}

// Sends the decorations in portions: each call starts at the player's cursor, which moves on only
// when a message was written, so a failed write repeats the same portion on the next call. Past
// the last decoration the message has no records and the cursor stays.
int server_PackDecorations(uint8_t* dst, int capacity, ServerPlayer* p) {
    if (!p) return 0;
    WireDecorations m{};
    const int32_t total = dcb_Arrays.decorations ? dcb_Arrays.decorationCount : 0;
    const int32_t first = p->decorationCursor < 0 ? 0 : p->decorationCursor;
    m.first = static_cast<int16_t>(first);
    for (int32_t i = first; i < total && m.count < WIRE_DECORATIONS_MAX; ++i) {
        const DCB& d = dcb_Arrays.decorations[i];
        // The record is taken before the slot is tested because its place gives the index: with
        // first at 40 the third record is decoration 42. Leaving out an empty slot would shift all
        // records behind it.
        WireDecoration& r = m.records[m.count++];
        if (!d.def_index) continue;  // an empty slot: its id 0 alone
        r.itemId = pack_ItemId(&d);
        if (r.itemId == 0) continue;
        std::memcpy(r.pos, d.pos, sizeof r.pos);
        r.yaw = pack_HighS16(d.yaw);
        r.pitch = pack_HighS16(d.pitch);
        r.brokenParts = d.broken_parts;
        r.side = d.side;
        r.flags = static_cast<int8_t>(d.flags);
        r.aux = static_cast<uint8_t>(d.ammo_kind);
        r.linkGroup = d.link_group;
        r.subweaponSlot = d.subweapon_slot;
    }
    const int n = wire_WriteDecorations(dst, capacity, m);
    // The cursor moves by what went out whole.
    if (n > 0) p->decorationCursor = first + m.count;
    return n;
}

int server_PackObjectState(uint8_t* dst, int capacity, const DCB* object, int32_t askingTeam) {
    const int32_t index = dcb_PersonIndex(object) - 1;
    if (index < 0) return 0;
    WireObjectState m{};
    m.index = static_cast<int16_t>(index);
    m.itemId = pack_ItemId(object);
    // Tells an empty slot from a used one. With 0 the fields filled below stay zero, but the index
    // and the item id still go out.
    m.exists = object->def_index ? 1 : 0;
    if (m.exists) {
        m.side = object->side;
        m.flags = static_cast<uint16_t>(object->flags);
        m.netState = static_cast<uint32_t>(object->net_word);
        // An object without the person extension sends an empty name.
        if (object->person_ext) std::memcpy(m.name, object->name, sizeof m.name - 1);
        m.carrier = pack_Ref(object->carried);
        m.parent = pack_Ref(object->parent);
        m.ridden = pack_Ref(object->riding);
        std::memcpy(m.pos, object->pos, sizeof m.pos);
        m.yaw = pack_HighS16(object->yaw);
        m.pitch = pack_HighS16(object->pitch);
        m.ammoKind = static_cast<uint8_t>(object->ammo_kind);
        m.charClass = static_cast<int8_t>(object->player_index);
        // The person's options only go to its own side.
        if (askingTeam == object->side) pack_Options(object, m.options);
        m.ownerSlot = object->owner_slot;
        m.linkGroup = object->link_group;
        m.subweaponSlot = object->subweapon_slot;
    }
    return wire_WriteObjectState(dst, capacity, m);
}

int server_PackGameOver(uint8_t* dst, int capacity, const ServerPlayer* p, int32_t winner, int32_t score1,
                        int32_t score2, int32_t row) {
    if (!p) return 0;
    WireGameOver m{};
    m.winner = static_cast<int8_t>(winner);
    m.scores[0] = pack_Clamp16(score1);
    m.scores[1] = pack_Clamp16(score2);
    // The person's side comes before the player's team, which is used only when there is no
    // person.
    m.side = p->person ? p->person->side : p->team;
    // 255 stands for no row, so 254 is the highest row that can be sent; -1 and 300 both become
    // 255.
    m.row = static_cast<uint8_t>(row < 0 || row > 254 ? 255 : row);
    str_Copy(m.name, sizeof m.name, p->name);
    str_Copy(m.secondName, sizeof m.secondName, p->secondName);
    m.side2 = static_cast<int8_t>(m.side);
    // The score by the game type's rule, the record's words 1-16 and 18-29 (17 is never counted),
    // then shots fired x 65536 per enemy kill (-1 without kills).
    m.values[0] = pack_Clamp16(score_RankValue(&p->stats, server_State.settings.gameType, 0));
    // Moves on only for words that are sent, so the values have no gap: word 16 lands in
    // values[16] and word 18 in values[17].
    int v = 1;
    for (int32_t word = 1; word <= 29; ++word)
        if (word != STATS_DOUBLE_KILLS) m.values[v++] = pack_Clamp16(p->stats.word(word));
    const int32_t kills = p->stats.word(STATS_ENEMY_KILLS);
    // The product needs 64 bits, as 40000 shots times 65536 no longer fit in 32. Ten shots for 40
    // kills give 16384; 30 shots for 10 kills give 196608, which is sent as 32767.
    const int64_t ratio = kills ? int64_t(p->stats.word(STATS_SHOTS_FIRED)) * 65536 / kills : -1;
    // The upper limit is applied before the cast to 32 bits, since pack_Clamp16 would otherwise
    // see a value that has already lost its upper bits.
    m.values[WIRE_GAME_OVER_VALUES - 1] = pack_Clamp16(static_cast<int32_t>(ratio > INT16_MAX ? INT16_MAX : ratio));
    return wire_WriteGameOver(dst, capacity, m);
}

int server_PackStats(uint8_t* dst, int capacity, const ServerPlayer* p) {
    WirePlayerStats m{};
    if (!p || !p->inUse) return wire_WritePlayerStats(dst, capacity, m);  // empty: the record goes
    m.present = 1;
    m.player = static_cast<uint8_t>(p->slot);
    str_Copy(m.name, sizeof m.name, p->name);
    str_Copy(m.rank, sizeof m.rank, p->secondName);
    // The words are copied as they are, without the clamping that server_PackGameOver applies to
    // the same record.
    for (int i = 0; i < WIRE_STATS_PERSONAL; ++i) m.personal[i] = p->stats.words[i];
    const uint8_t team = p->person ? p->person->side : p->team;
    const PlayerStats* ts = server_TeamStats(team);
    // Team 0 gets no team part, even if server_TeamStats returns a record for it.
    m.hasTeam = ts && team != 0 ? 1 : 0;
    if (m.hasTeam) {
        m.team = static_cast<int8_t>(team);
        for (int i = 0; i < WIRE_STATS_TEAM; ++i) m.teamValues[i] = ts->words[i];
    }
    return wire_WritePlayerStats(dst, capacity, m);
}

int server_PackStatsAnswer(uint8_t* dst, int capacity, const uint8_t* block, int32_t total, int32_t offset) {
    WirePiece m{};
    // The total is held to 65535 and the offset is brought into 0..size, so a request past the end
    // gets an empty piece and does not read behind the block. A null block counts as size 0.
    const int32_t size = block && total > 0 ? (total > 0xFFFF ? 0xFFFF : total) : 0;
    const int32_t at = offset < 0 ? 0 : offset > size ? size : offset;
    m.total = static_cast<uint32_t>(size);
    m.offset = static_cast<uint32_t>(at);
    m.data = block ? block + at : nullptr;
    // The piece is what fits behind the 4-byte head.
    const int room = capacity - 4;
    // With 1000 bytes, offset 600 and capacity 260 the room is 256 and 256 bytes go out; offset
    // 856 then gives the last 144. A capacity below 4 makes the room negative, which counts as 0.
    m.length = size - at < room ? size - at : (room > 0 ? room : 0);
    return wire_WriteStatsPiece(dst, capacity, m);
}

int server_PackPingList(uint8_t* dst, int capacity) {
    WirePings m{};
    ServerPlayerTable* t = server_State.table;
    for (ServerPlayer* p = t ? t->inUse.first : nullptr; p && m.count < WIRE_PINGS_MAX; p = p->next) {
        // Robots and players not yet in the game are passed over before a record is taken, so they
        // use up none of the WIRE_PINGS_MAX places.
        if (p->state != SPS_IN_GAME || p->robot) continue;
        // A ping above 65535 is held there, where a plain cast would wrap it to a small and wrong
        // value.
        m.records[m.count++] =
            WirePing{static_cast<int8_t>(p->slot), static_cast<uint16_t>(p->lastPing > 0xFFFF ? 0xFFFF : p->lastPing)};
    }
    return wire_WritePings(dst, capacity, m);
}

namespace {

// Brings the offset into range as server_PackStatsAnswer does, but the piece length is bounded by
// WIRE_PIECE_MAX and not by the capacity. The size of a piece thus depends on the record and the
// offset alone, not on the caller's buffer.
int pack_RecordPiece(uint8_t* dst, int capacity, uint32_t key, const uint8_t* data, int32_t total, int32_t offset) {
    WirePiece m{};
    const int32_t size = data && total > 0 ? total : 0;
    const int32_t at = offset < 0 ? 0 : offset > size ? size : offset;
    m.key = key;
    m.total = static_cast<uint32_t>(size);
    m.offset = static_cast<uint32_t>(at);
    m.data = data ? data + at : nullptr;
    m.length = size - at < WIRE_PIECE_MAX ? size - at : WIRE_PIECE_MAX;
    return wire_WriteRecordPiece(dst, capacity, m);
}

}  // namespace

// The version goes out as the key of each piece, so a reader can tell pieces of different versions
// apart.
int server_PackServerInfoPiece(uint8_t* dst, int capacity, uint32_t version, const uint8_t* block, int32_t total,
                               int32_t offset) {
    return pack_RecordPiece(dst, capacity, version, block, total, offset);
}

// The total is fixed, so record must point to at least WIRE_SESSION_RECORD_SIZE bytes. A null
// record gives a piece with total 0 and no data.
int server_PackSessionInfoPiece(uint8_t* dst, int capacity, uint32_t number, const uint8_t* record, int32_t offset) {
    return pack_RecordPiece(dst, capacity, number, record, WIRE_SESSION_RECORD_SIZE, offset);
}
