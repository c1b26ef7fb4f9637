// The object classes' network state codecs (payloads in objnet.h). Every apply reads its whole
// record into locals first and changes the object only when the record was complete and every
// object it names exists, so a short or hostile record changes nothing.
#include <algorithm>
#include <cstdlib>

#include "character/charattr.h"
#include "character/player.h"
#include "engine/math.h"
#include "net/msg.h"
#include "net/netmode.h"
#include "server/flagrules.h"
#include "server/host_link.h"
#include "server/objnet.h"
#include "server/server_gamestate.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "weapons/wpnslots.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/volume.h"

ObjNetState objnet_State;

void objnet_Reset() { objnet_State = ObjNetState{}; }

// A null point puts the reference at the world origin, so compact values then carry plain
// coordinates.
void objnet_SetReference(const int32_t point[3]) {
    for (int a = 0; a < 3; ++a) objnet_State.reference[a] = point ? point[a] : 0;
}

// The product is formed in 64 bits before the division. With a maximum of 100, 76 points give
// 49807 and level 2, 75 give 49152 and level 1, 43 give 28180 and level 0.
int32_t objnet_HealthLevel(int32_t hitPoints, int32_t maxHitPoints) {
    const int64_t m = maxHitPoints == 0 ? 1 : maxHitPoints;
    const int64_t r = int64_t(hitPoints) * 65536 / m;
    return r >= 49153 ? 2 : r > 0x6FFF ? 1 : 0;
}

// Each level reads back as the top of its band, so it encodes to the same level again: of 100
// points, level 1 gives 75 and level 0 gives 43. A level other than 1 or 2 reads as the lowest.
int32_t objnet_HealthFromLevel(int32_t level, int32_t maxHitPoints) {
    const int64_t m = maxHitPoints;
    if (level == 2) return maxHitPoints;
    return static_cast<int32_t>((m * (level == 1 ? 0xC000 : 0x6FFF)) >> 16);
}

namespace {

// Class words the animals' codecs carry (indices into the class state words of world/class_animal.cpp).
constexpr int kOncSgulCruise = 3, kOncSgulFall = 4, kOncSgulWing = 0;
constexpr int kOncPrnhVSpeed = 0, kOncPrnhVChange = 1, kOncPrnhBurst = 4;
constexpr int kOncSlgtTurnRate = 3, kOncSlgtWantPitch = 4;
constexpr int kOncPengState = 4;

// Keeps the low 32 bits, so a coordinate difference that leaves the 32-bit range wraps, and adding
// the reference back wraps it the other way.
int32_t onc_Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
int32_t& onc_Word(DCB* o, int i) { return o->class_state.words[i]; }
// One byte keeps only the top 8 bits: 0x12345678 travels as 0x12 and onc_FromTop makes it
// 0x12000000. The low 24 bits are lost, not rounded.
uint32_t onc_Top(int32_t v) { return static_cast<uint32_t>(v) >> 24; }
int32_t onc_FromTop(uint32_t b) { return static_cast<int32_t>((b & 0xFFu) << 24); }
bool onc_Dead(const DCB* o) { return (o->flags & DCB_DESTROYED) != 0; }
bool onc_PureClient() { return server_IsClient(); }

// Counts a refused record. Callers return this before they write to the object, which is what
// keeps a refused record without effect.
int32_t onc_Refuse() {
    ++objnet_State.refused;
    return -1;
}

// The reference point of this side: a client's from its last player state message.
void onc_Reference(const ObjNetContext* c, int64_t out[3]) {
    // The codec mode decides, not the process's role: only an apply on the client reads the
    // client's reference, while builds use the server's.
    for (int a = 0; a < 3; ++a)
        out[a] = c->mode == OBJNET_APPLY_CLIENT ? int64_t(static_cast<int32_t>(client_HostLink().mapReference()[a]))
                                                : int64_t(objnet_State.reference[a]);
}

// A live object by 1-based whole-block index; null for 0, an index outside the block or a free slot.
DCB* onc_Object(int32_t oneBased) {
    if (oneBased <= 0 || oneBased > DCB_TOTAL) return nullptr;
    DCB* o = dcb_PersonFromIndex(oneBased);
    return o && o->def_index != 0 ? o : nullptr;
}

// Sines and cosines of yaw, pitch and roll with 22 fraction bits, so 1.0 is 4194304. They are held
// in 64 bits because they are multiplied by full coordinates before the shift.
struct OncFrame {
    int64_t sy, cy, sp, cp, sr, cr;
};

OncFrame onc_FrameOf(const DCB* parent) {
    int32_t s[3], k[3];
    math_SinCos(static_cast<uint32_t>(parent->yaw), &s[0], &k[0]);
    math_SinCos(static_cast<uint32_t>(parent->pitch), &s[1], &k[1]);
    math_SinCos(static_cast<uint32_t>(parent->roll), &s[2], &k[2]);
    return {s[0], k[0], s[1], k[1], s[2], k[2]};
}

// The offset turned into the parent's frame, in 10.22 products shifted right 22.
void onc_ToParent(const DCB* parent, const int32_t pos[3], int32_t out[3]) {
    const OncFrame f = onc_FrameOf(parent);
    const int64_t dx = int64_t(pos[0]) - parent->pos[0], dy = int64_t(pos[1]) - parent->pos[1];
    const int64_t dz = int64_t(pos[2]) - parent->pos[2];
    // Yaw is taken out first, then pitch, then roll; onc_FromParent depends on this order. With
    // the parent yawed a quarter turn (sy 1.0, cy 0), an offset of 65536 along world y becomes
    // 65536 along the parent's x.
    const int64_t x1 = (f.cy * dx + f.sy * dy) >> 22, y1 = (f.cy * dy - f.sy * dx) >> 22;
    const int64_t x2 = (f.cp * x1 + f.sp * dz) >> 22, z2 = (f.cp * dz - f.sp * x1) >> 22;
    out[0] = onc_Wrap(x2);
    out[1] = onc_Wrap((f.cr * y1 + f.sr * z2) >> 22);
    out[2] = onc_Wrap((f.cr * z2 - f.sr * y1) >> 22);
}

// And back into world coordinates through the parent's angles as this side knows them.
void onc_FromParent(const DCB* parent, const int32_t v[3], int32_t out[3]) {
    const OncFrame f = onc_FrameOf(parent);
    const int64_t x = v[0], y = v[1], z = v[2];
    // Undoes onc_ToParent in reverse: roll, pitch, then yaw, and last the parent's position. Each
    // shift drops fraction bits, so a round trip can end a few units off.
    const int64_t z1 = (f.cr * z + f.sr * y) >> 22, y1 = (f.cr * y - f.sr * z) >> 22;
    const int64_t x2 = (f.cp * x - f.sp * z1) >> 22;
    out[0] = onc_Wrap(((f.cy * x2 - f.sy * y1) >> 22) + parent->pos[0]);
    out[1] = onc_Wrap(((f.sy * x2 + f.cy * y1) >> 22) + parent->pos[1]);
    out[2] = onc_Wrap(((f.cp * z1 + f.sp * x) >> 22) + parent->pos[2]);
}

void onc_PutCompact3(ObjNetContext* c, const int32_t pos[3]) {
    int64_t ref[3];
    onc_Reference(c, ref);
    // The reader adds its own reference, so a differing one displaces the position by the
    // difference between the two.
    for (int a = 0; a < 3; ++a) objnet_PutU16(c, net_PackCompact16(onc_Wrap(pos[a] - ref[a])));
}

void onc_GetCompact3(ObjNetContext* c, int32_t out[3]) {
    int64_t ref[3];
    onc_Reference(c, ref);
    for (int a = 0; a < 3; ++a) out[a] = onc_Wrap(net_UnpackCompact16(objnet_GetU16(c)) + ref[a]);
}

// The parent index goes first because it tells the reader how to take the three values after it.
// Both forms fill 8 bytes, so the fields behind the block stay at fixed places.
void onc_PutBlock(ObjNetContext* c, const DCB* o) {
    const DCB* parent = o->parent;
    objnet_PutU16(c, static_cast<uint16_t>(parent ? dcb_PersonIndex(parent) : 0));
    if (!parent) return onc_PutCompact3(c, o->pos);
    int32_t v[3];
    onc_ToParent(parent, o->pos, v);
    for (int a = 0; a < 3; ++a) objnet_PutU16(c, net_PackCompact16(v[a]));
}

// A read position block: the world position and the parent (null for none). False when the
// parent index names no live object or the object itself.
struct OncBlock {
    int32_t pos[3];
    DCB* parent;
    bool ok;
};

// The three values are read before the parent is looked up, so the cursor stands behind the block
// even when the index is bad. An index of 0x8000 or more turns negative and finds no object. The
// result says nothing about a short record: callers test overrun themselves.
OncBlock onc_GetBlock(ObjNetContext* c) {
    OncBlock b{};
    const int32_t index = static_cast<int16_t>(objnet_GetU16(c));
    int32_t v[3];
    if (index == 0) {
        onc_GetCompact3(c, b.pos);
        b.ok = true;
        return b;
    }
    for (int a = 0; a < 3; ++a) v[a] = net_UnpackCompact16(objnet_GetU16(c));
    b.parent = onc_Object(index);
    if (!b.parent || b.parent == c->object) return b;
    // The offset is resolved against the parent's present position and angles, so the world
    // position follows the parent as this side has it, not as the sender had it.
    onc_FromParent(b.parent, v, b.pos);
    b.ok = true;
    return b;
}

void onc_SetPosition(DCB* o, const int32_t pos[3]) {
    // The previous position is moved along, so no step from the old place to the new one remains
    // between the two.
    for (int a = 0; a < 3; ++a) o->pos[a] = o->prev_pos[a] = pos[a];
}

void onc_SetFlagsByte(DCB* o, uint32_t b) {
    // Only the low byte is replaced, and only on a pure client; elsewhere the object keeps the
    // flags it has.
    if (onc_PureClient()) o->flags = (o->flags & ~0xFFu) | (b & 0xFFu);
}

// ---- generic -------------------------------------------------------------------------------

bool onc_GenericMayBuild(const DCB* o) { return o->person_ext && server_IsHost() && !onc_Dead(o); }

// Code 12 needs only a host. Codes 1 and 11 also need the person extension, which code 1 reads,
// and an object that is not destroyed.
int32_t onc_GenericBuild(ObjNetContext* c, DCB* o) {
    if (c->code == 12) {
        if (!server_IsHost()) return -1;
        onc_PutBlock(c, o);
        return 0;
    }
    if (!onc_GenericMayBuild(o)) return -1;
    if (c->code == 1) {
        const DCB* t = o->person_ext->target;
        // The wire index counts from 0 while dcb_PersonIndex counts from 1; object 6 travels as 5,
        // and -1 means no target.
        objnet_PutI32(c, t ? dcb_PersonIndex(t) - 1 : -1);
        return 0;
    }
    onc_PutBlock(c, o);
    objnet_PutU8(c, o->flags);
    objnet_PutU8(c, onc_Top(o->prev_pos[3]));
    objnet_PutU8(c, onc_Top(o->prev_pos[4]));
    objnet_PutU8(c, onc_Top(o->prev_pos[5]));
    objnet_PutU8(c, static_cast<uint32_t>(o->goal_id));
    return 0;
}

int32_t onc_GenericApply(ObjNetContext* c, DCB* o) {
    if (c->code == 1) {
        const int32_t index = objnet_GetI32(c);
        // The range is tested before 1 is added, so the largest 32-bit index cannot overflow. Only
        // -1 may clear the target; another index without a live object is refused.
        DCB* t = index >= 0 && index < DCB_TOTAL ? onc_Object(index + 1) : nullptr;
        if (c->overrun || (index != -1 && !t)) return onc_Refuse();
        if (o->person_ext) o->person_ext->target = t;
        return 0;
    }
    const OncBlock b = onc_GetBlock(c);
    // Code 12 carries no such bytes; they stay zero and are not used then.
    uint8_t bytes[5] = {};
    if (c->code == 11)
        for (uint8_t& v : bytes) v = objnet_GetU8(c);
    if (c->overrun || !b.ok) return onc_Refuse();
    // A destroyed object still takes the new parent, but keeps its position, flags and pose.
    o->parent = b.parent;
    if (onc_Dead(o)) return 0;
    o->flags &= ~DCB_HELD;
    onc_SetPosition(o, b.pos);
    // Facing, poses and animation apply to persons only. For other categories the bytes are still
    // read, and just the flags byte is used.
    if (dcb_Category(o) == ITEM_PERSON) {
        if (c->code == 11) {
            o->prev_pos[3] = onc_FromTop(bytes[1]);
            o->prev_pos[4] = onc_FromTop(bytes[2]);
            o->prev_pos[5] = onc_FromTop(bytes[3]);
            o->goal_id = bytes[4];
            o->orders = 0;
        }
        world_UpdateIndoorState(o);
    }
    // Written after the held flag is cleared, so on a pure client the received low byte has the
    // last word.
    if (c->code == 11) onc_SetFlagsByte(o, bytes[0]);
    return 0;
}

// ---- the animals and the searchlight ---------------------------------------------------------

// The head every animal codec shares: three compact values, then (code 11) the heading and the
// flags byte.
void onc_PutAnimalHead(ObjNetContext* c, DCB* o) {
    onc_PutCompact3(c, o->pos);
    if (c->code != 11) return;
    objnet_PutU8(c, onc_Top(o->yaw));
    objnet_PutU8(c, o->flags);
}

struct OncAnimalHead {
    int32_t pos[3];
    uint8_t heading, flags;
};

// For code 12 the heading and flags stay zero; onc_SetAnimalHead skips them by the same code test.
OncAnimalHead onc_GetAnimalHead(ObjNetContext* c) {
    OncAnimalHead h{};
    onc_GetCompact3(c, h.pos);
    if (c->code != 11) return h;
    h.heading = objnet_GetU8(c);
    h.flags = objnet_GetU8(c);
    return h;
}

// Callers run this only after their whole record has passed the overrun check, since it writes to
// the object at once.
void onc_SetAnimalHead(ObjNetContext* c, DCB* o, const OncAnimalHead& h) {
    onc_SetPosition(o, h.pos);
    if (c->code != 11) return;
    o->yaw = onc_FromTop(h.heading);
    onc_SetFlagsByte(o, h.flags);
}

// Which codes a class knows in modes 1 and 2.
bool onc_Knows(const ObjNetContext* c, bool withCode12) {
    if (c->mode != OBJNET_BUILD_SERVER && c->mode != OBJNET_APPLY_CLIENT) return false;
    return c->code == 11 || (withCode12 && c->code == 12);
}

// ---- plyr ----------------------------------------------------------------------------------

constexpr int32_t kOncCammoCode = 10;

// The top bit tells the two forms apart: seat object 37 travels as 0x0025, while a person on foot
// with level 2 and player index 3 gives 0x8023. No health or class is sent for a seated person.
uint32_t onc_SeatWord(const DCB* o) {
    if (const DCB* seat = o->riding) return static_cast<uint32_t>(dcb_PersonIndex(seat)) & 0xFFFFu;
    const int32_t level = objnet_HealthLevel(o->hit_points, dcb_GetMaxHitPoints(o));
    return 0x8000u | uint32_t(level) << 4 | (uint32_t(o->player_index) & 0xFu);
}

void onc_PlayerBuild11(ObjNetContext* c, DCB* o) {
    onc_PutBlock(c, o);
    // Adding half a step rounds to the nearest byte instead of cutting: 0x12900000 becomes 0x13.
    // Near the top the sum wraps, so 0xFFC00000 becomes 0, which is the nearest heading on the
    // circle.
    objnet_PutU8(c, (static_cast<uint32_t>(o->yaw) + 0x800000u) >> 24);
    objnet_PutU8(c, (static_cast<uint32_t>(o->pitch) + 0x800000u) >> 24);
    // Only the low 16 bits travel and they are read back signed, so a vertical speed outside
    // -32768 to 32767 would change its value.
    objnet_PutU16(c, static_cast<uint32_t>(o->vel[2]));
    objnet_PutU8(c, o->person_flags >> 16);
    objnet_PutU8(c, o->flags);
    objnet_PutU8(c, static_cast<uint32_t>(o->goal_id));
    objnet_PutU8(c, static_cast<uint32_t>(o->weapon_index));
    objnet_PutU16(c, onc_SeatWord(o));
}

// The person's definition follows its class's camouflage item (kept when the item is unknown).
void onc_Redress(DCB* o) {
    // The item is looked up by player index, so that must be set first. The definition, its index
    // and the three models change together; an unchanged definition leaves the models alone.
    const int32_t defIndex = itemdef_FindById(charattr_GetCammo(o->player_index, kOncCammoCode));
    ItemDef* def = defIndex > 0 ? itemdef_Get(defIndex) : nullptr;
    if (!def || def == o->def) return;
    o->def_index = defIndex;
    o->def = def;
    o->model = def->models[0];
    o->model_dead = def->models[1];
    o->model_husk_final = def->models[2];
}

int32_t onc_PlayerApply11(ObjNetContext* c, DCB* o) {
    // The reads must follow the order of onc_PlayerBuild11 field by field, as the record carries
    // no field markers.
    const OncBlock b = onc_GetBlock(c);
    const uint8_t heading = objnet_GetU8(c), pitch = objnet_GetU8(c);
    const int16_t vz = static_cast<int16_t>(objnet_GetU16(c));
    const uint8_t motion = objnet_GetU8(c), flags = objnet_GetU8(c), anim = objnet_GetU8(c);
    const uint8_t weapon = objnet_GetU8(c);
    const uint16_t seatWord = objnet_GetU16(c);
    DCB* seat = (seatWord & 0x8000u) ? nullptr : onc_Object(seatWord);
    // A seat word of 0 is accepted and leaves the person without a seat; a nonzero seat that names
    // no live object refuses the record.
    if (c->overrun || !b.ok || (!(seatWord & 0x8000u) && seatWord != 0 && !seat)) return onc_Refuse();
    o->parent = b.parent;
    onc_SetPosition(o, b.pos);
    o->yaw = onc_FromTop(heading);
    o->pitch = onc_FromTop(pitch);
    o->vel[2] = vz;
    // The low 16 bits are this side's own and stay; bits 24 to 31 are not sent and become zero.
    o->person_flags = (o->person_flags & 0xFFFFu) | uint32_t(motion) << 16;
    o->flags = (o->flags & ~0xFFu) | flags;
    o->prev_pos[3] = o->yaw;
    o->goal_id = anim;
    o->orders = 0;
    // Keeps the index within 0 to 63; a byte of 70 would select 6.
    o->weapon_index = weapon & 63;
    // A seated person keeps its player index, hit points and definition, since the seat word holds
    // only the seat here.
    if (!(seatWord & 0x8000u)) {
        o->riding = seat;
        world_UpdateIndoorState(o);
        return 0;
    }
    o->riding = nullptr;
    // Set before onc_Redress, which finds the camouflage by this index.
    o->player_index = seatWord & 0xF;
    // The level only tells how hurt a living person is: its lowest level still reads back above 0,
    // so a person the server holds dead keeps no hit points here (as a dead person is created).
    if (onc_PureClient() && o != localperson_State.object)
        o->hit_points = (flags & DCB_DESTROYED)
                            ? int16_t{0}
                            : static_cast<int16_t>(objnet_HealthFromLevel((seatWord >> 4) & 3, dcb_GetMaxHitPoints(o)));
    onc_Redress(o);
    world_UpdateIndoorState(o);
    return 0;
}

// The client's own report is finer than the server's states: full 32-bit positions that need no
// reference point, and 16-bit angles. With a parent the position is the offset in its frame.
void onc_PlayerBuild10(ObjNetContext* c, DCB* o) {
    objnet_PutU32(c, client_HostLink().clockFrame());
    const DCB* parent = o->parent;
    int32_t v[3] = {o->pos[0], o->pos[1], o->pos[2]};
    if (parent) onc_ToParent(parent, o->pos, v);
    for (int32_t x : v) objnet_PutI32(c, x);
    objnet_PutU16(c, static_cast<uint32_t>(o->yaw) >> 16);
    objnet_PutU16(c, static_cast<uint32_t>(o->pitch) >> 16);
    objnet_PutU16(c, static_cast<uint32_t>(o->vel[2]));
    objnet_PutU8(c, o->person_flags >> 16);
    objnet_PutU8(c, static_cast<uint32_t>(o->goal_id));
    objnet_PutU8(c, static_cast<uint32_t>(o->weapon_index));
    objnet_PutU16(c, parent ? static_cast<uint32_t>(dcb_PersonIndex(parent)) : 0u);
}

bool onc_GameOver() { return server_GameState == 2; }

// A parent a report may name: a live vehicle or emplaced gun near the person as the server has it.
bool onc_ParentAllowed(const DCB* person, const DCB* parent) {
    const int32_t* at = person->pos;
    if (!parent || parent == person || !parent->def) return false;
    const bool vehicle = parent->def->category == ITEM_VEHICLE;
    const bool gun = (parent->def->attributes & ITEMATTR_EWEAP) != 0;
    if (!vehicle && !gun) return false;
    // Each axis is tested alone, so the reach is a box of 5 metres to each side. The differences
    // are taken in 64 bits, so far-apart coordinates cannot wrap into range.
    for (int a = 0; a < 3; ++a)
        if (std::llabs(int64_t(at[a]) - parent->pos[a]) > kObjNetParentReach) return false;
    return true;
}

// The move from the present position, cut to the step limits times the frames since the last
// report (at least one).
void onc_BoundMove(const ServerPlayer* sender, const DCB* o, int32_t to[3]) {
    // The minimum of one lets a second report within the same frame still move one step. The
    // limits are 0.75 metres across and 4 metres up or down per frame, so four frames allow 3
    // metres across.
    const int64_t frames = std::max<int64_t>(1, int64_t(server_State.frameCount) - sender->objnetReportFrame);
    const int64_t reach = frames * kObjNetStepLimit, climb = frames * kObjNetClimbLimit;
    const int64_t dx = int64_t(to[0]) - o->pos[0], dy = int64_t(to[1]) - o->pos[1];
    const int64_t dz = int64_t(to[2]) - o->pos[2];
    // The larger axis counts as the distance, and both axes shrink by the same ratio, which keeps
    // the direction. With a reach of 49152, a move of 98304 by 65536 becomes 49152 by 32768. The
    // reach is above 0, so the division never meets a zero.
    const int64_t d = std::max(std::llabs(dx), std::llabs(dy));
    if (d > reach) {
        to[0] = onc_Wrap(o->pos[0] + dx * reach / d);
        to[1] = onc_Wrap(o->pos[1] + dy * reach / d);
    }
    // Height is limited separately; a cut across the ground does not shorten the climb.
    to[2] = onc_Wrap(o->pos[2] + std::clamp(dz, -climb, climb));
}

// A weapon the sender's weapon block holds (or the person's current one).
bool onc_HoldsWeapon(const ServerPlayer* sender, const DCB* o, int32_t weapon) {
    if (weapon == o->weapon_index) return true;
    // Slots without a definition are empty and are passed over.
    for (const InventorySlot& slot : sender->weapons.slots)
        if (slot.def && wpnslots_IndexOf(slot.def) == weapon) return true;
    return false;
}

int32_t onc_PlayerApply10(ObjNetContext* c, DCB* o) {
    ServerPlayer* sender = c->sender;
    // A report is taken only from the player whose person this is; the test comes before the first
    // read.
    if (!sender || sender->person != o) return onc_Refuse();
    // The clock value is not used, but has to be read to bring the cursor to the position.
    objnet_GetU32(c);
    int32_t v[3];
    for (int32_t& x : v) x = objnet_GetI32(c);
    const int32_t heading = static_cast<int32_t>(uint32_t(objnet_GetU16(c)) << 16);
    const int32_t pitch = static_cast<int32_t>(uint32_t(objnet_GetU16(c)) << 16);
    const int16_t vz = static_cast<int16_t>(objnet_GetU16(c));
    const uint8_t motion = objnet_GetU8(c), anim = objnet_GetU8(c), weapon = objnet_GetU8(c);
    const uint16_t parentIndex = objnet_GetU16(c);
    if (c->overrun) return onc_Refuse();
    // A report during the start delay kills its sender; nothing else is taken.
    if (server_GetStartDelay() > 0) {
        // A person already without hit points keeps its last attacker. The report counts as
        // applied, not refused.
        if (o->hit_points >= 1) {
            o->hit_points = 0;
            o->last_attacker = nullptr;
        }
        return 0;
    }
    DCB* parent = parentIndex ? onc_Object(parentIndex) : nullptr;
    int32_t to[3] = {v[0], v[1], v[2]};
    if (parent) onc_FromParent(parent, v, to);
    // A named parent that is not live arrives here as null and is turned down too; index 0 means
    // no parent and skips the test.
    if (parentIndex && !onc_ParentAllowed(o, parent)) return onc_Refuse();
    o->vel[2] = vz;
    o->person_flags = (o->person_flags & 0xFFFFu) | uint32_t(motion) << 16;
    o->parent = parent;
    // Vertical speed, motion bits and parent have been taken by now even for a dead person or a
    // finished game; position, angles, weapon and animation have not.
    if (onc_Dead(o) || onc_GameOver() || sender->state != SPS_IN_GAME) return 0;
    // Must run while the object still has its old position and the sender its old report frame,
    // because the limits are measured from both.
    onc_BoundMove(sender, o, to);
    for (int a = 0; a < 3; ++a) o->pos[a] = to[a];
    o->yaw = heading;
    o->pitch = pitch;
    // Keeps the heights of the last two applied reports, the older first, taken after the move was
    // cut.
    sender->objnetHeights[0] = sender->objnetHeights[1];
    sender->objnetHeights[1] = o->pos[2];
    // Starts the next move allowance. Reports that returned earlier do not reach this, so their
    // frames still count.
    sender->objnetReportFrame = server_State.frameCount;
    // A weapon the person does not carry is not taken.
    if (onc_HoldsWeapon(sender, o, weapon)) o->weapon_index = weapon;
    o->goal_id = anim;
    o->orders = 0;
    world_UpdateIndoorState(o);
    return 0;
}

}  // namespace

int32_t objnet_GenericState(ObjNetContext* c) {
    DCB* o = c ? c->object : nullptr;
    // An unhandled code or mode gives -1 without counting as a refused record.
    if (!o || (c->code != 1 && c->code != 11 && c->code != 12)) return -1;
    if (c->mode == OBJNET_BUILD_SERVER) return onc_GenericBuild(c, o);
    if (c->mode == OBJNET_APPLY_CLIENT) return onc_GenericApply(c, o);
    return -1;
}

int32_t objnet_SgulState(ObjNetContext* c) {
    DCB* o = c ? c->object : nullptr;
    if (!o || !onc_Knows(c, true)) return -1;
    if (c->mode == OBJNET_BUILD_SERVER) {
        onc_PutAnimalHead(c, o);
        if (c->code != 11) return 0;
        // The low 8 bits are dropped and 16 are kept: 0x12345 travels as 0x123 and comes back as
        // 0x12300.
        objnet_PutU16(c, static_cast<uint32_t>(o->orders >> 8));
        objnet_PutU16(c, static_cast<uint32_t>(onc_Word(o, kOncSgulFall) >> 8));
        objnet_PutI32(c, onc_Word(o, kOncSgulCruise));
        objnet_PutU16(c, static_cast<uint32_t>(o->timer >> 4));
        objnet_PutU8(c, onc_Top(o->heading));
        objnet_PutU8(c, static_cast<uint32_t>(onc_Word(o, kOncSgulWing)));
        return 0;
    }
    const OncAnimalHead h = onc_GetAnimalHead(c);
    int16_t speed = 0, climb = 0, timer = 0;
    int32_t state = 0;
    uint8_t facing = 0, phase = 0;
    if (c->code == 11) {
        speed = static_cast<int16_t>(objnet_GetU16(c));
        climb = static_cast<int16_t>(objnet_GetU16(c));
        state = objnet_GetI32(c);
        timer = static_cast<int16_t>(objnet_GetU16(c));
        facing = objnet_GetU8(c);
        phase = objnet_GetU8(c);
    }
    if (c->overrun) return onc_Refuse();
    onc_SetAnimalHead(c, o, h);
    if (c->code != 11) return 0;
    // The sign is widened first and the shift done unsigned, so a negative speed keeps its sign
    // without shifting a negative number.
    o->orders = static_cast<int32_t>(uint32_t(static_cast<int32_t>(speed)) << 8);
    onc_Word(o, kOncSgulFall) = static_cast<int32_t>(uint32_t(static_cast<int32_t>(climb)) << 8);
    onc_Word(o, kOncSgulCruise) = state;
    o->timer = static_cast<int32_t>(uint32_t(static_cast<int32_t>(timer)) << 4);
    o->heading = onc_FromTop(facing);
    // Read as signed, so a byte of 0xFF becomes -1.
    onc_Word(o, kOncSgulWing) = static_cast<int8_t>(phase);
    int32_t s = 0, k = 0;
    math_SinCosFast(static_cast<uint32_t>(o->yaw), &s, &k);
    // Horizontal velocity is not sent but rebuilt from speed and yaw, so the head must be applied
    // first. At yaw 0 the cosine is 1.0, and a speed of 74496 gives 74496 >> 6 = 1164 along x. The
    // vertical part is left as it was.
    o->vel[0] = static_cast<int32_t>(((int64_t(o->orders) * k) >> 22) >> 6);
    o->vel[1] = static_cast<int32_t>(((int64_t(o->orders) * s) >> 22) >> 6);
    return 0;
}

int32_t objnet_PrnhState(ObjNetContext* c) {
    DCB* o = c ? c->object : nullptr;
    if (!o || !onc_Knows(c, true)) return -1;
    if (c->mode == OBJNET_BUILD_SERVER) {
        onc_PutAnimalHead(c, o);
        if (c->code != 11) return 0;
        objnet_PutU16(c, static_cast<uint32_t>(onc_Word(o, kOncPrnhVSpeed)));
        objnet_PutU16(c, static_cast<uint32_t>(onc_Word(o, kOncPrnhVChange)));
        objnet_PutU8(c, static_cast<uint32_t>(onc_Word(o, kOncPrnhBurst)));
        return 0;
    }
    const OncAnimalHead h = onc_GetAnimalHead(c);
    int16_t w1 = 0, w2 = 0;
    int8_t w3 = 0;
    if (c->code == 11) {
        // The first two words come back sign-extended from 16 bits and the third from 8, so larger
        // values do not survive the trip.
        w1 = static_cast<int16_t>(objnet_GetU16(c));
        w2 = static_cast<int16_t>(objnet_GetU16(c));
        w3 = static_cast<int8_t>(objnet_GetU8(c));
    }
    if (c->overrun) return onc_Refuse();
    onc_SetAnimalHead(c, o, h);
    if (c->code != 11) return 0;
    onc_Word(o, kOncPrnhVSpeed) = w1;
    onc_Word(o, kOncPrnhVChange) = w2;
    onc_Word(o, kOncPrnhBurst) = w3;
    return 0;
}

int32_t objnet_SlgtState(ObjNetContext* c) {
    DCB* o = c ? c->object : nullptr;
    // Only code 11 is accepted here, so the head has its heading and flags and the later fields
    // need no code test.
    if (!o || !onc_Knows(c, false)) return -1;
    if (c->mode == OBJNET_BUILD_SERVER) {
        onc_PutAnimalHead(c, o);
        objnet_PutU8(c, onc_Top(o->heading));
        objnet_PutU8(c, onc_Top(onc_Word(o, kOncSlgtWantPitch)));
        objnet_PutU16(c, static_cast<uint32_t>(onc_Word(o, kOncSlgtTurnRate) >> 8));
        return 0;
    }
    const OncAnimalHead h = onc_GetAnimalHead(c);
    const uint8_t facing = objnet_GetU8(c), beam = objnet_GetU8(c);
    const int16_t spread = static_cast<int16_t>(objnet_GetU16(c));
    if (c->overrun) return onc_Refuse();
    onc_SetAnimalHead(c, o, h);
    o->heading = onc_FromTop(facing);
    onc_Word(o, kOncSlgtWantPitch) = onc_FromTop(beam);
    onc_Word(o, kOncSlgtTurnRate) = static_cast<int32_t>(uint32_t(static_cast<int32_t>(spread)) << 8);
    return 0;
}

int32_t objnet_PengState(ObjNetContext* c) {
    DCB* o = c ? c->object : nullptr;
    if (!o || !onc_Knows(c, true)) return -1;
    if (c->mode == OBJNET_BUILD_SERVER) {
        onc_PutAnimalHead(c, o);
        if (c->code != 11) return 0;
        objnet_PutU8(c, onc_Top(o->heading));
        objnet_PutU8(c, static_cast<uint32_t>(onc_Word(o, kOncPengState)));
        return 0;
    }
    const OncAnimalHead h = onc_GetAnimalHead(c);
    uint8_t facing = 0, state = 0;
    if (c->code == 11) {
        facing = objnet_GetU8(c);
        state = objnet_GetU8(c);
    }
    // A state above 4 refuses the whole record before the position is touched. With code 12 the
    // state is still 0, so only the overrun can refuse it.
    if (c->overrun || state > 4) return onc_Refuse();
    onc_SetAnimalHead(c, o, h);
    if (c->code != 11) return 0;
    o->heading = onc_FromTop(facing);
    onc_Word(o, kOncPengState) = state;
    return 0;
}

int32_t objnet_PlayerState(ObjNetContext* c) {
    DCB* o = c ? c->object : nullptr;
    if (!o) return -1;
    const bool serverSide = c->mode == OBJNET_BUILD_SERVER || c->mode == OBJNET_APPLY_CLIENT;
    // Server states use codes 11 and 12, and the client's report uses code 10. An unknown mode
    // with code 10 passes this test and is turned away by the switch.
    if (serverSide ? (c->code != 11 && c->code != 12) : c->code != 10) return -1;
    switch (c->mode) {
    case OBJNET_BUILD_SERVER:
        if (c->code == 11) onc_PlayerBuild11(c, o);
        else onc_PutBlock(c, o);
        return 0;
    case OBJNET_APPLY_CLIENT:
        if (c->code == 11) return onc_PlayerApply11(c, o);
        {
            const OncBlock b = onc_GetBlock(c);
            if (c->overrun || !b.ok) return onc_Refuse();
            o->parent = b.parent;
            // Unlike code 11, this writes the present position only; the previous one stays.
            for (int a = 0; a < 3; ++a) o->pos[a] = b.pos[a];
            world_UpdateIndoorState(o);
        }
        return 0;
    case OBJNET_BUILD_CLIENT: onc_PlayerBuild10(c, o); return 0;
    case OBJNET_APPLY_SERVER: return onc_PlayerApply10(c, o);
    default: return -1;
    }
}
