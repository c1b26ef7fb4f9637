// Server-to-client layouts of the session rules, objects, rounds, scores, statistics and record
// pieces (their layouts are listed in mpwire.h). Writers stop at the capacity; readers fail on a
// short payload, a string without its terminator, or a count past what the layout allows.
#include "wire/mpwire.h"

#include <cstring>

namespace {

// Pairs a message type with the fewest payload bytes it can have. It is a floor for a first check
// on arrival, not the exact size.
struct WireClientType {
    WireToClient type;
    int minLength;
};

// The floor counts an empty name as its one terminator byte and leaves out optional parts: a
// person without a name is 44 bytes, and an object state is 5 bytes when the object does not
// exist. A payload that passes can still be too short for what it announces, and only its reader
// finds that out. Adding a field to one of these layouts means raising its number here too.
constexpr WireClientType kWireClientMinLengths[] = {
    {WIRE_SESSION_RULES, WIRE_SESSION_RULES_SIZE},
    {WIRE_ROUND, WIRE_ROUND_SIZE},
    {WIRE_PLAYER_STATE, WIRE_PLAYER_STATE_SIZE},
    {WIRE_PERSON, 44},
    {WIRE_ITEM, 46},
    {WIRE_DECORATIONS, 4},
    {WIRE_SCORE_LIST, 3},
    {WIRE_OBJECT_STATE, 5},
    {WIRE_GAME_OVER, 70},
    {WIRE_NEW_OBJECT, 41},
    {WIRE_PLAYER_STATS, 0},
    {WIRE_STATS_PIECE, 4},
    {WIRE_PINGS, 0},
    {WIRE_INFO_PIECE, 12},
    {WIRE_SESSION_PIECE, 12},
    {WIRE_REMOVAL_NOTICE, 1},
};

// A point takes 12 bytes. The casts carry the bit pattern, so negative coordinates come back
// unchanged through wirew_GetPoint.
void wirew_PutPoint(WireWriter* w, const int32_t pos[3]) {
    for (int a = 0; a < 3; ++a) wire_PutU32(w, static_cast<uint32_t>(pos[a]));
}

void wirew_GetPoint(WireReader* r, int32_t pos[3]) {
    for (int a = 0; a < 3; ++a) pos[a] = static_cast<int32_t>(wire_GetU32(r));
}

// Writes exactly n bytes whatever happens: a null pointer gives n zeros, so the fields that follow
// keep their places.
void wirew_PutBytes(WireWriter* w, const uint8_t* bytes, int n) {
    for (int i = 0; i < n; ++i) wire_PutU8(w, bytes ? bytes[i] : 0);
}

void wirew_GetBytes(WireReader* r, uint8_t* bytes, int n) {
    for (int i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(wire_GetU8(r));
}

// The narrowing cast brings the sign back: 0xFFFF reads as -1 here and as 65535 through wirew_U16.
// A field must go through the helper that matches its sign, because the writers send both kinds as
// the same bits.
int16_t wirew_S16(WireReader* r) { return static_cast<int16_t>(wire_GetU16(r)); }
int8_t wirew_S8(WireReader* r) { return static_cast<int8_t>(wire_GetU8(r)); }
uint8_t wirew_U8(WireReader* r) { return static_cast<uint8_t>(wire_GetU8(r)); }
uint16_t wirew_U16(WireReader* r) { return static_cast<uint16_t>(wire_GetU16(r)); }

// Failure stays recorded in the reader, so the functions below can run through their gets and test
// once at the end instead of after each field.
int wirew_Done(const WireReader& r) { return r.failed ? -1 : 0; }

}  // namespace

// The table is searched first and wins; a type that is not in it gets the answer of
// wire_MinLength.
int wire_MinLengthToClient(int type) {
    for (const WireClientType& t : kWireClientMinLengths)
        if (t.type == type) return t.minLength;
    return wire_MinLength(type);
}

// ---- 0x02 ----
int wire_WriteSessionRules(uint8_t* dst, int capacity, const WireSessionRules& m) {
    WireWriter w = wire_Writer(dst, capacity);
    for (int32_t v : m.values) wire_PutU32(&w, static_cast<uint32_t>(v));
    // Seven bytes is part of the layout, and the reader takes the same number; changing one side
    // alone would shift the difficulty behind them.
    wirew_PutBytes(&w, m.bytes, 7);
    // Only the low byte is sent. Read back as signed, it keeps values from -128 to 127, so -1
    // travels as 0xFF and returns as -1.
    wire_PutU8(&w, static_cast<uint8_t>(m.difficulty));
    return w.length;
}

int wire_ReadSessionRules(const uint8_t* src, int length, WireSessionRules* out) {
    WireReader r = wire_Reader(src, length);
    WireSessionRules m{};
    for (int32_t& v : m.values) v = static_cast<int32_t>(wire_GetU32(&r));
    wirew_GetBytes(&r, m.bytes, 7);
    m.difficulty = wirew_S8(&r);
    // The record is handed over even when the read failed, so a caller must look at the result
    // before using it. A null out makes the call a plain check of the payload.
    if (out) *out = m;
    return wirew_Done(r);
}

// ---- 0x03 ----
int wire_WriteRound(uint8_t* dst, int capacity, const WireRound& m) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU8(&w, m.fireFlags);
    wire_PutU8(&w, m.index);
    wire_PutU32(&w, m.seed);
    wirew_PutPoint(&w, m.pos);
    wire_PutU16(&w, m.yaw);
    wire_PutU16(&w, m.pitch);
    wire_PutU16(&w, static_cast<uint16_t>(m.shooter));
    wire_PutU16(&w, m.roundId);
    wire_PutU8(&w, m.aim);
    wire_PutU8(&w, m.speedScale);
    return w.length;
}

int wire_ReadRound(const uint8_t* src, int length, WireRound* out) {
    WireReader r = wire_Reader(src, length);
    WireRound m{};
    m.fireFlags = wirew_U8(&r);
    m.index = wirew_U8(&r);
    m.seed = wire_GetU32(&r);
    wirew_GetPoint(&r, m.pos);
    m.yaw = wirew_U16(&r);
    m.pitch = wirew_U16(&r);
    // The shooter is signed and the round id after it unsigned, though both are two bytes on the
    // wire; 0xFFFF means -1 in the first and 65535 in the second.
    m.shooter = wirew_S16(&r);
    m.roundId = wirew_U16(&r);
    m.aim = wirew_U8(&r);
    m.speedScale = wirew_U8(&r);
    if (out) *out = m;
    return wirew_Done(r);
}

// ---- 0x05 ----
int wire_WritePlayerState(uint8_t* dst, int capacity, const WirePlayerState& m) {
    WireWriter w = wire_Writer(dst, capacity);
    for (uint32_t v : m.reference) wire_PutU32(&w, v);
    wire_PutU8(&w, m.flags);
    wire_PutU16(&w, m.carried);
    // Two bytes that carry nothing but hold their place; without them the timer and everything
    // behind it would move forward by two.
    wire_PutU16(&w, 0);
    wire_PutU8(&w, m.timer);
    wire_PutU8(&w, m.medic);
    wire_PutU8(&w, m.spawnTime);
    wire_PutU8(&w, m.gauge);
    wire_PutU16(&w, static_cast<uint16_t>(m.hitPoints));
    wire_PutU16(&w, static_cast<uint16_t>(m.meter2));
    wire_PutU16(&w, static_cast<uint16_t>(m.respawnSeconds));
    return w.length;
}

int wire_ReadPlayerState(const uint8_t* src, int length, WirePlayerState* out) {
    WireReader r = wire_Reader(src, length);
    WirePlayerState m{};
    for (uint32_t& v : m.reference) v = wire_GetU32(&r);
    m.flags = wirew_U8(&r);
    m.carried = wirew_U16(&r);
    // Steps over the two filler bytes and drops their value, which keeps the reader level with the
    // writer.
    wire_GetU16(&r);
    m.timer = wirew_U8(&r);
    m.medic = wirew_U8(&r);
    m.spawnTime = wirew_U8(&r);
    m.gauge = wirew_U8(&r);
    m.hitPoints = wirew_S16(&r);
    m.meter2 = wirew_S16(&r);
    m.respawnSeconds = wirew_S16(&r);
    if (out) *out = m;
    return wirew_Done(r);
}

// ---- 0x07 ----
int wire_WritePerson(uint8_t* dst, int capacity, const WirePerson& m) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU16(&w, static_cast<uint16_t>(m.index));
    wire_PutU8(&w, m.kind);
    wire_PutU16(&w, static_cast<uint16_t>(m.itemId));
    wire_PutU32(&w, m.netState);
    // The name is the one part of variable length, so the position of every later field depends on
    // it: a name of 5 characters makes the message 49 bytes instead of 44.
    wire_PutString(&w, m.name, WIRE_NAME_MAX - 1);
    wire_PutU16(&w, m.flags);
    wirew_PutPoint(&w, m.pos);
    // A person's yaw takes 32 bits, while items, decorations and object states send theirs in 16;
    // code shared between the layouts has to allow for that.
    wire_PutU32(&w, m.yaw);
    wire_PutU8(&w, m.side);
    wire_PutU8(&w, static_cast<uint8_t>(m.ammoKind));
    wire_PutU8(&w, static_cast<uint8_t>(m.charClass));
    wire_PutU8(&w, static_cast<uint8_t>(m.skill));
    wirew_PutBytes(&w, m.options, 6);
    // A filler byte between the options and the owner slot, skipped again in wire_ReadPerson.
    wire_PutU8(&w, 0);
    wire_PutU8(&w, m.ownerSlot);
    wire_PutU8(&w, m.linkGroup);
    wire_PutU8(&w, m.subweaponSlot);
    wire_PutU16(&w, static_cast<uint16_t>(m.ridden));
    return w.length;
}

int wire_ReadPerson(const uint8_t* src, int length, WirePerson* out) {
    WireReader r = wire_Reader(src, length);
    WirePerson m{};
    m.index = wirew_S16(&r);
    m.kind = wirew_U8(&r);
    m.itemId = wirew_S16(&r);
    m.netState = wire_GetU32(&r);
    wire_GetString(&r, m.name, sizeof m.name);
    m.flags = wirew_U16(&r);
    wirew_GetPoint(&r, m.pos);
    m.yaw = wire_GetU32(&r);
    m.side = wirew_U8(&r);
    m.ammoKind = wirew_S8(&r);
    m.charClass = wirew_S8(&r);
    m.skill = wirew_S8(&r);
    wirew_GetBytes(&r, m.options, 6);
    wire_GetU8(&r);
    m.ownerSlot = wirew_U8(&r);
    m.linkGroup = wirew_U8(&r);
    m.subweaponSlot = wirew_U8(&r);
    m.ridden = wirew_S16(&r);
    if (out) *out = m;
    return wirew_Done(r);
}

// ---- 0x08 ----
int wire_WriteItem(uint8_t* dst, int capacity, const WireItem& m) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU16(&w, static_cast<uint16_t>(m.slot));
    wire_PutU16(&w, static_cast<uint16_t>(m.itemId));
    wire_PutString(&w, m.name, WIRE_NAME_MAX - 1);
    wire_PutU32(&w, m.flags);
    wirew_PutPoint(&w, m.pos);
    wire_PutU32(&w, m.brokenParts);
    wire_PutU16(&w, static_cast<uint16_t>(m.yaw));
    wire_PutU16(&w, static_cast<uint16_t>(m.pitch));
    wire_PutU8(&w, m.side);
    wire_PutU16(&w, m.carrier);
    wire_PutU16(&w, m.parent);
    wire_PutU8(&w, m.classState);
    wire_PutU8(&w, m.aux);
    // Both sync values are signed; the casts here and in wire_ReadItem only change the type, not
    // the bits.
    wire_PutU32(&w, static_cast<uint32_t>(m.sync[0]));
    wire_PutU32(&w, static_cast<uint32_t>(m.sync[1]));
    wire_PutU8(&w, m.linkGroup);
    wire_PutU8(&w, m.subweaponSlot);
    return w.length;
}

int wire_ReadItem(const uint8_t* src, int length, WireItem* out) {
    WireReader r = wire_Reader(src, length);
    WireItem m{};
    m.slot = wirew_S16(&r);
    m.itemId = wirew_S16(&r);
    wire_GetString(&r, m.name, sizeof m.name);
    m.flags = wire_GetU32(&r);
    wirew_GetPoint(&r, m.pos);
    m.brokenParts = wire_GetU32(&r);
    m.yaw = wirew_S16(&r);
    m.pitch = wirew_S16(&r);
    m.side = wirew_U8(&r);
    m.carrier = wirew_U16(&r);
    m.parent = wirew_U16(&r);
    m.classState = wirew_U8(&r);
    m.aux = wirew_U8(&r);
    m.sync[0] = static_cast<int32_t>(wire_GetU32(&r));
    m.sync[1] = static_cast<int32_t>(wire_GetU32(&r));
    m.linkGroup = wirew_U8(&r);
    m.subweaponSlot = wirew_U8(&r);
    if (out) *out = m;
    return wirew_Done(r);
}

// ---- 0x0b ----
int wire_WriteDecorations(uint8_t* dst, int capacity, const WireDecorations& m) {
    WireWriter w = wire_Writer(dst, capacity);
    // The count is bounded before it is written, so the number on the wire agrees with the records
    // that the loop sends, and the loop stays inside the array. A negative count sends an empty
    // list.
    const int n = m.count < 0 ? 0 : m.count > WIRE_DECORATIONS_MAX ? WIRE_DECORATIONS_MAX : m.count;
    wire_PutU16(&w, static_cast<uint16_t>(m.first));
    wire_PutU16(&w, static_cast<uint16_t>(n));
    for (int i = 0; i < n; ++i) {
        const WireDecoration& d = m.records[i];
        wire_PutU16(&w, static_cast<uint16_t>(d.itemId));
        // An item id of 0 marks an empty record and ends it after two bytes; a full one takes 27.
        // A list with ids 0 and 5 is thus 4 + 2 + 27 = 33 bytes.
        if (d.itemId == 0) continue;
        wirew_PutPoint(&w, d.pos);
        wire_PutU16(&w, static_cast<uint16_t>(d.yaw));
        wire_PutU16(&w, static_cast<uint16_t>(d.pitch));
        wire_PutU32(&w, d.brokenParts);
        wire_PutU8(&w, d.side);
        wire_PutU8(&w, static_cast<uint8_t>(d.flags));
        wire_PutU8(&w, d.aux);
        wire_PutU8(&w, d.linkGroup);
        wire_PutU8(&w, d.subweaponSlot);
    }
    return w.length;
}

int wire_ReadDecorations(const uint8_t* src, int length, WireDecorations* out) {
    WireReader r = wire_Reader(src, length);
    WireDecorations m{};
    m.first = wirew_S16(&r);
    m.count = wirew_S16(&r);
    // Checked before the loop because the count comes from the payload and is used to index the
    // fixed array of records.
    if (m.count < 0 || m.count > WIRE_DECORATIONS_MAX) r.failed = true;
    for (int i = 0; !r.failed && i < m.count; ++i) {
        WireDecoration& d = m.records[i];
        d.itemId = wirew_S16(&r);
        // Mirrors the short form in the writer. The other fields of an empty record stay zero from
        // the initialisation above.
        if (d.itemId == 0) continue;
        wirew_GetPoint(&r, d.pos);
        d.yaw = wirew_S16(&r);
        d.pitch = wirew_S16(&r);
        d.brokenParts = wire_GetU32(&r);
        d.side = wirew_U8(&r);
        // Flags cross the wire as one signed byte: a value above 127 comes back negative, so 0xFF
        // reads as -1.
        d.flags = wirew_S8(&r);
        d.aux = wirew_U8(&r);
        d.linkGroup = wirew_U8(&r);
        d.subweaponSlot = wirew_U8(&r);
    }
    if (out) *out = m;
    return wirew_Done(r);
}

// ---- 0x11 ----
int wire_WriteScoreList(uint8_t* dst, int capacity, const WireScoreList& m) {
    WireWriter w = wire_Writer(dst, capacity);
    const int n = m.count < 0 ? 0 : m.count > WIRE_SCORE_ENTRIES ? WIRE_SCORE_ENTRIES : m.count;
    // This is the index of the last team record, not a count: 0 sends one record and -1 sends
    // none. It is held at or below WIRE_TEAM_RECORDS - 1 so that the inclusive loop below stays
    // within the array.
    const int teams = m.teams < 0 ? -1 : m.teams >= WIRE_TEAM_RECORDS ? WIRE_TEAM_RECORDS - 1 : m.teams;
    wire_PutU8(&w, m.listFlags);
    wire_PutU8(&w, static_cast<uint8_t>(n));
    for (int i = 0; i < n; ++i) {
        const WireScoreEntry& e = m.entries[i];
        // An entry takes 7 bytes and a team record 6, so two entries with teams at 1 make 2 + 14 +
        // 1 + 12 = 29 bytes.
        wire_PutU8(&w, static_cast<uint8_t>(e.slot));
        wire_PutU16(&w, static_cast<uint16_t>(e.person));
        wire_PutU16(&w, static_cast<uint16_t>(e.a));
        wire_PutU16(&w, static_cast<uint16_t>(e.b));
    }
    wire_PutU8(&w, static_cast<uint8_t>(teams));
    for (int i = 0; i <= teams; ++i) {
        const WireTeamScore& t = m.teamRecords[i];
        wire_PutU16(&w, static_cast<uint16_t>(t.a));
        wire_PutU16(&w, static_cast<uint16_t>(t.b));
        wire_PutU8(&w, t.c);
        wire_PutU8(&w, t.d);
    }
    return w.length;
}

int wire_ReadScoreList(const uint8_t* src, int length, WireScoreList* out) {
    WireReader r = wire_Reader(src, length);
    WireScoreList m{};
    m.listFlags = wirew_U8(&r);
    // Read as signed, so a byte of 128 or more turns negative and is refused by the next check.
    m.count = wirew_S8(&r);
    if (m.count < 0 || m.count > WIRE_SCORE_ENTRIES) r.failed = true;
    for (int i = 0; !r.failed && i < m.count; ++i) {
        WireScoreEntry& e = m.entries[i];
        e.slot = wirew_S8(&r);
        e.person = wirew_S16(&r);
        e.a = wirew_S16(&r);
        e.b = wirew_S16(&r);
    }
    m.teams = wirew_S8(&r);
    // Only the upper bound needs refusing. A negative value is legal and makes the inclusive loop
    // below run zero times, as with the 0xFF that the writer sends for no teams.
    if (m.teams >= WIRE_TEAM_RECORDS) r.failed = true;
    for (int i = 0; !r.failed && i <= m.teams; ++i) {
        WireTeamScore& t = m.teamRecords[i];
        t.a = wirew_S16(&r);
        t.b = wirew_S16(&r);
        t.c = wirew_U8(&r);
        t.d = wirew_U8(&r);
    }
    if (out) *out = m;
    return wirew_Done(r);
}

// ---- 0x13 ----
int wire_WriteObjectState(uint8_t* dst, int capacity, const WireObjectState& m) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU16(&w, static_cast<uint16_t>(m.index));
    wire_PutU16(&w, static_cast<uint16_t>(m.itemId));
    wire_PutU8(&w, m.exists);
    // An object that does not exist is told in 5 bytes: index, item id and the zero flag. An
    // existing one takes 47 plus its name.
    if (!m.exists) return w.length;
    wire_PutU8(&w, m.side);
    wire_PutU16(&w, m.flags);
    wire_PutU32(&w, m.netState);
    wire_PutString(&w, m.name, WIRE_NAME_MAX - 1);
    wire_PutU16(&w, m.carrier);
    wire_PutU16(&w, m.parent);
    // Unsigned here but signed in the person message, as is the ammo kind further down; the two
    // readers differ to match.
    wire_PutU16(&w, m.ridden);
    wirew_PutPoint(&w, m.pos);
    wire_PutU16(&w, static_cast<uint16_t>(m.yaw));
    wire_PutU16(&w, static_cast<uint16_t>(m.pitch));
    wire_PutU8(&w, m.ammoKind);
    wire_PutU8(&w, static_cast<uint8_t>(m.charClass));
    wirew_PutBytes(&w, m.options, 6);
    wire_PutU8(&w, 0);
    wire_PutU8(&w, m.ownerSlot);
    wire_PutU8(&w, m.linkGroup);
    wire_PutU8(&w, m.subweaponSlot);
    return w.length;
}

int wire_ReadObjectState(const uint8_t* src, int length, WireObjectState* out) {
    WireReader r = wire_Reader(src, length);
    WireObjectState m{};
    m.index = wirew_S16(&r);
    m.itemId = wirew_S16(&r);
    m.exists = wirew_U8(&r);
    // A non-zero flag opens the long form. The test of r.failed keeps a flag that was never really
    // received from deciding this.
    if (m.exists && !r.failed) {
        m.side = wirew_U8(&r);
        m.flags = wirew_U16(&r);
        m.netState = wire_GetU32(&r);
        wire_GetString(&r, m.name, sizeof m.name);
        m.carrier = wirew_U16(&r);
        m.parent = wirew_U16(&r);
        m.ridden = wirew_U16(&r);
        wirew_GetPoint(&r, m.pos);
        m.yaw = wirew_S16(&r);
        m.pitch = wirew_S16(&r);
        m.ammoKind = wirew_U8(&r);
        m.charClass = wirew_S8(&r);
        wirew_GetBytes(&r, m.options, 6);
        wire_GetU8(&r);
        m.ownerSlot = wirew_U8(&r);
        m.linkGroup = wirew_U8(&r);
        m.subweaponSlot = wirew_U8(&r);
    }
    if (out) *out = m;
    return wirew_Done(r);
}

// ---- 0x18 ----
int wire_WriteGameOver(uint8_t* dst, int capacity, const WireGameOver& m) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU8(&w, static_cast<uint8_t>(m.winner));
    wire_PutU16(&w, static_cast<uint16_t>(m.scores[0]));
    wire_PutU16(&w, static_cast<uint16_t>(m.scores[1]));
    wire_PutU8(&w, m.side);
    wire_PutU8(&w, m.row);
    wire_PutString(&w, m.name, WIRE_NAME_MAX - 1);
    // The second name starts right after the first one's terminator, so neither string has a fixed
    // place in the payload.
    wire_PutString(&w, m.secondName, WIRE_NAME_MAX - 1);
    wire_PutU8(&w, static_cast<uint8_t>(m.side2));
    for (int16_t v : m.values) wire_PutU16(&w, static_cast<uint16_t>(v));
    return w.length;
}

int wire_ReadGameOver(const uint8_t* src, int length, WireGameOver* out) {
    WireReader r = wire_Reader(src, length);
    WireGameOver m{};
    m.winner = wirew_S8(&r);
    m.scores[0] = wirew_S16(&r);
    m.scores[1] = wirew_S16(&r);
    m.side = wirew_U8(&r);
    m.row = wirew_U8(&r);
    wire_GetString(&r, m.name, sizeof m.name);
    wire_GetString(&r, m.secondName, sizeof m.secondName);
    m.side2 = wirew_S8(&r);
    for (int16_t& v : m.values) v = wirew_S16(&r);
    if (out) *out = m;
    return wirew_Done(r);
}

// ---- 0x1e ----
int wire_WriteNewObject(uint8_t* dst, int capacity, const WireNewObject& m) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU16(&w, static_cast<uint16_t>(m.index));
    wire_PutU16(&w, static_cast<uint16_t>(m.itemId));
    wire_PutString(&w, m.name, WIRE_NAME_MAX - 1);
    wire_PutU32(&w, m.flags);
    wirew_PutPoint(&w, m.pos);
    wire_PutU16(&w, static_cast<uint16_t>(m.yaw));
    wire_PutU16(&w, static_cast<uint16_t>(m.pitch));
    wire_PutU8(&w, m.side);
    wire_PutU16(&w, m.carrier);
    wire_PutU16(&w, m.parent);
    // w2, w1, w4, w3, w6, w5, w7: the odd words travel as bytes.
    for (int i = 0; i < 3; ++i) {
        // Each turn sends the odd-indexed word in full and then the low byte of the one before it:
        // words[1] and words[0], then 3 and 2, then 5 and 4. With words[6] that comes to 11 bytes.
        wire_PutU16(&w, static_cast<uint16_t>(m.words[2 * i + 1]));
        wire_PutU8(&w, static_cast<uint8_t>(m.words[2 * i]));
    }
    wire_PutU16(&w, static_cast<uint16_t>(m.words[6]));
    return w.length;
}

int wire_ReadNewObject(const uint8_t* src, int length, WireNewObject* out) {
    WireReader r = wire_Reader(src, length);
    WireNewObject m{};
    m.index = wirew_S16(&r);
    m.itemId = wirew_S16(&r);
    wire_GetString(&r, m.name, sizeof m.name);
    m.flags = wire_GetU32(&r);
    wirew_GetPoint(&r, m.pos);
    m.yaw = wirew_S16(&r);
    m.pitch = wirew_S16(&r);
    m.side = wirew_U8(&r);
    m.carrier = wirew_U16(&r);
    m.parent = wirew_U16(&r);
    for (int i = 0; i < 3; ++i) {
        m.words[2 * i + 1] = wirew_S16(&r);
        // The byte is widened without a sign, so words 0, 2 and 4 survive the trip only from 0 to
        // 255: a -1 arrives as 255. Words 1, 3, 5 and 6 keep their sign.
        m.words[2 * i] = static_cast<int16_t>(wire_GetU8(&r));  // widened to 16 bits
    }
    m.words[6] = wirew_S16(&r);
    if (out) *out = m;
    return wirew_Done(r);
}

// ---- 0x4c ----
int wire_WritePlayerStats(uint8_t* dst, int capacity, const WirePlayerStats& m) {
    WireWriter w = wire_Writer(dst, capacity);
    // A player without statistics is an empty payload, so a result of 0 is an ordinary answer
    // here; its minimum length in the table is 0 for the same reason.
    if (!m.present) return 0;
    wire_PutU8(&w, m.player);
    wire_PutString(&w, m.name, 31);
    wire_PutString(&w, m.rank, 31);
    for (int32_t v : m.personal) wire_PutU32(&w, static_cast<uint32_t>(v));
    // Any non-zero hasTeam is sent as 1. The team part follows only then, and its absence is not
    // an error.
    wire_PutU8(&w, m.hasTeam ? 1 : 0);
    if (m.hasTeam) {
        wire_PutU8(&w, static_cast<uint8_t>(m.team));
        for (int32_t v : m.teamValues) wire_PutU32(&w, static_cast<uint32_t>(v));
    }
    return w.length;
}

int wire_ReadPlayerStats(const uint8_t* src, int length, WirePlayerStats* out) {
    WireReader r = wire_Reader(src, length);
    WirePlayerStats m{};
    // With nothing to read, present stays 0 and no field is fetched, which is how the receiver
    // recognises missing statistics.
    if (length > 0 && src) {
        m.present = 1;
        m.player = wirew_U8(&r);
        wire_GetString(&r, m.name, sizeof m.name);
        wire_GetString(&r, m.rank, sizeof m.rank);
        for (int32_t& v : m.personal) v = static_cast<int32_t>(wire_GetU32(&r));
        m.hasTeam = wirew_U8(&r);
        if (m.hasTeam) {
            m.team = wirew_S8(&r);
            for (int32_t& v : m.teamValues) v = static_cast<int32_t>(wire_GetU32(&r));
        }
    }
    if (out) *out = m;
    return wirew_Done(r);
}

// ---- 0x53, 0x5d, 0x61 ----
namespace {

// A piece without data counts as length 0 even if its length field says otherwise, so
// wirew_PutBytes is never asked to fill in zeros for it. Negative lengths become 0 and long ones
// are cut to the limit.
int wirew_PieceLength(const WirePiece& m, int limit) {
    const int n = m.data ? m.length : 0;
    return n < 0 ? 0 : n > limit ? limit : n;
}

// Takes all that is left as the body of the piece, since its length is not on the wire but follows
// from the payload size. The data points into the caller's source buffer and is not copied, so it
// lasts only as long as that buffer. After a failed header it is null with length 0.
void wirew_TakeRest(WireReader* r, WirePiece* m) {
    m->data = r->failed ? nullptr : r->src + r->pos;
    m->length = r->failed ? 0 : r->length - r->pos;
    r->pos = r->length;
}

}  // namespace

int wire_WriteStatsPiece(uint8_t* dst, int capacity, const WirePiece& m) {
    WireWriter w = wire_Writer(dst, capacity);
    // Total and offset are 16-bit here and no key is sent, unlike the record pieces below, which
    // use three 32-bit words.
    wire_PutU16(&w, m.total);
    wire_PutU16(&w, m.offset);
    wirew_PutBytes(&w, m.data, wirew_PieceLength(m, 0xFFFF));
    return w.length;
}

int wire_ReadStatsPiece(const uint8_t* src, int length, WirePiece* out) {
    WireReader r = wire_Reader(src, length);
    WirePiece m{};
    m.total = wire_GetU16(&r);
    m.offset = wire_GetU16(&r);
    wirew_TakeRest(&r, &m);
    // The piece must end within the announced total: with total 1000 and offset 900, a body of 100
    // bytes passes and one of 101 is refused. An offset beyond the total fails the same test, even
    // with an empty body.
    if (uint64_t(m.offset) + uint32_t(m.length) > m.total) r.failed = true;
    if (out) *out = m;
    return wirew_Done(r);
}

int wire_WriteRecordPiece(uint8_t* dst, int capacity, const WirePiece& m) {
    WireWriter w = wire_Writer(dst, capacity);
    wire_PutU32(&w, m.key);
    wire_PutU32(&w, m.total);
    wire_PutU32(&w, m.offset);
    wirew_PutBytes(&w, m.data, wirew_PieceLength(m, WIRE_PIECE_MAX));
    return w.length;
}

// The end of the piece is summed in 64 bits because a 32-bit sum could wrap: offset 0xFFFFFFF0
// plus 32 bytes would come out as 16 and slip under the total.
int wire_ReadRecordPiece(const uint8_t* src, int length, WirePiece* out) {
    WireReader r = wire_Reader(src, length);
    WirePiece m{};
    m.key = wire_GetU32(&r);
    m.total = wire_GetU32(&r);
    m.offset = wire_GetU32(&r);
    wirew_TakeRest(&r, &m);
    // A piece longer than a piece may be, or reaching past the record's total, is refused.
    if (m.length > WIRE_PIECE_MAX || m.offset > m.total || uint64_t(m.offset) + uint32_t(m.length) > m.total)
        r.failed = true;
    if (out) *out = m;
    return wirew_Done(r);
}

// ---- 0x58 ----
int wire_WritePings(uint8_t* dst, int capacity, const WirePings& m) {
    WireWriter w = wire_Writer(dst, capacity);
    const int n = m.count < 0 ? 0 : m.count > WIRE_PINGS_MAX ? WIRE_PINGS_MAX : m.count;
    // A record is started only if all 3 of its bytes fit, so the list ends on a whole record: a
    // capacity of 10 takes three of them, 9 bytes. The reader depends on that.
    for (int i = 0; i < n && w.length + 3 <= w.capacity; ++i) {
        wire_PutU8(&w, static_cast<uint8_t>(m.records[i].slot));
        wire_PutU16(&w, m.records[i].ping);
    }
    return w.length;
}

int wire_ReadPings(const uint8_t* src, int length, WirePings* out) {
    WireReader r = wire_Reader(src, length);
    WirePings m{};
    // There is no count on the wire; it follows from the length, which must be a multiple of 3.
    // Bounding it here keeps the loop below inside the records array.
    if (r.length % 3 != 0 || r.length / 3 > WIRE_PINGS_MAX) r.failed = true;
    while (!r.failed && r.pos < r.length) {
        m.records[m.count].slot = wirew_S8(&r);
        m.records[m.count].ping = wirew_U16(&r);
        ++m.count;
    }
    if (out) *out = m;
    return wirew_Done(r);
}
