// Minefields: a field item whose model points mark up to 14 mines. The host checks the field every
// 2 ticks; a person's feet or a vehicle near a live mine launch its ammunition and the mine is gone.
// Clients learn which mines are left from the field's live mask.
//
// Field state (the item's class-state bytes, little-endian as laid out by MineState below):
//   i32 small-mine ammunition, i32 large-mine ammunition,
//   i16 x[14], y[14], z[14]   mine offsets from the field's position in 1/256 units,
//   u8 type[14]               0 gone, 1 small marked, 2 small, 3 large marked, 4 large,
//   u8 random[14]             the drawn mine's turn.
// Live mask (network codes 11 and 12): u16, bit i set while mine i has a type.
#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/math.h"
#include "engine/mathf.h"
#include "engine/util.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "net/netmode.h"
#include "terrain/trn.h"
#include "weapons/ammodef.h"
#include "weapons/objnet_cursor.h"
#include "weapons/ord.h"
#include "weapons/wpnstate.h"
#include "world/dcb.h"
#include "world/fall.h"
#include "world/itemdef.h"

namespace {

// Runs a minefield on one compact record kept in the field item's class-state bytes. Spawning
// turns named model points into mines stored as offsets from the field, and the event function
// then tests people and vehicles against them on the host, launches ammunition for each mine
// touched and marks it gone. A client does no testing: it receives a mask of live mines through
// the state handler and clears the others. A field with no mine left deletes itself at its next
// event call. Functions work on a copy from load, so a change counts only after store.
struct MineState {
    int32_t smallAmmo, largeAmmo;
    int16_t x[kMinesPerField], y[kMinesPerField], z[kMinesPerField];
    uint8_t type[kMinesPerField];
    uint8_t random[kMinesPerField];
};
static_assert(sizeof(MineState) <= sizeof(DcbClassState::raw));

// Returns a copy taken with memcpy, so the raw bytes are not accessed through a MineState pointer.
// Editing the copy leaves the object unchanged.
MineState load(const DCB* o) {
    MineState s;
    std::memcpy(&s, o->class_state.raw, sizeof s);
    return s;
}
void store(DCB* o, const MineState& s) { std::memcpy(o->class_state.raw, &s, sizeof s); }

constexpr int32_t kTriggerDistance = 0xC000;  // 0.75 unit
// Ticks between event calls: a client looks only now and then, as its calls merely find out
// whether the field is empty.
constexpr int32_t kHostCheck = 2, kClientCheck = 62, kFirstCheckDelay = 7;
constexpr uint32_t kPostureHalf = 0x40, kPostureLow = 0x20;

int32_t ammoByKey(const char* name) { return name && name[0] ? ammodef_FindByName(name) : 0; }

// The small ammunition comes from the definition's first ammo name and the large from its second.
// A missing definition, an empty name or a failed lookup (negative) becomes 0, so the stored
// indices are not negative.
void findAmmo(DCB* o, MineState& s) {
    const ItemDef* d = o->def;
    s.smallAmmo = d ? ammoByKey(d->ammo[0]) : 0;
    s.largeAmmo = d ? ammoByKey(d->ammo[1]) : 0;
    if (s.smallAmmo < 0) s.smallAmmo = 0;
    if (s.largeAmmo < 0) s.largeAmmo = 0;
}

// Items are numbered after the people, so item 3 gives DCB_PEOPLE + 3. A pointer in neither array
// gives 0.
int32_t objectIndex(const DCB* o) {
    // The whole object block is one array in this order: people, items, decorations, markers, waypoints.
    if (dcb_Arrays.items && o >= dcb_Arrays.items && o < dcb_Arrays.items + DCB_ITEMS)
        return DCB_PEOPLE + static_cast<int32_t>(o - dcb_Arrays.items);
    if (dcb_Arrays.people && o >= dcb_Arrays.people && o < dcb_Arrays.people + DCB_PEOPLE)
        return static_cast<int32_t>(o - dcb_Arrays.people);
    return 0;
}

int32_t fieldRadius(const DCB* o) { return o->bounds_radius ? o->bounds_radius : o->radius; }

// The differences arrive in 64 bits because two 32-bit positions can lie further apart than 32
// bits hold. Each is made positive and capped at INT32_MAX before the narrowing, so a distant
// object cannot wrap round and seem close. A distance of exactly 0.75 unit does not trigger.
bool near(int64_t dx, int64_t dy, int64_t dz) {
    auto clamp = [](int64_t v) {
        v = v < 0 ? -v : v;
        return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v);
    };
    return math_FastDistance(clamp(dx), clamp(dy), clamp(dz)) < kTriggerDistance;
}

}  // namespace

// Without a model the cleared state is left in place, which holds no mines, so the first event
// call deletes the field.
void ord_MinefieldSpawn(DCB* o) {
    if (!o) return;
    dcb_RefreshMatrix(o);
    o->flags |= DCB_STATIC_MATRIX;
    o->class_state = DcbClassState{};
    if (!o->model) return;
    // Adding the object's index spreads the first checks: fields in neighbouring item slots start
    // one tick apart instead of all at once.
    o->class_state.decide_steps = objectIndex(o) + kFirstCheckDelay;
    MineState s{};
    findAmmo(o, s);
    const PosRecord place{o->pos[0], o->pos[1], o->pos[2], o->yaw, o->pitch, o->roll};
    int32_t mines = 0;
    // Point numbers start at 1 and the loop ends at the first number without a point or once the
    // slots are full. Points with other names or out of range use no slot, so a mine's index is
    // its order among accepted points, not its point number.
    for (int32_t n = 1; mines < kMinesPerField; ++n) {
        const ModelPoint* p = model_GetPoint(o->model, n);
        if (!p) break;
        uint8_t type = 0;
        if (strcasecmp(p->name, "smlmarked") == 0) type = 1;
        else if (strcasecmp(p->name, "small") == 0) type = 2;
        else if (strcasecmp(p->name, "lrgmarked") == 0) type = 3;
        else if (strcasecmp(p->name, "large") == 0) type = 4;
        if (!type) continue;
        FixVec at{};
        model_GetPointPos(&at, &place, nullptr, p, o->model);
        const int64_t dx = (int64_t(at.x) - o->pos[0]) >> 8, dy = (int64_t(at.y) - o->pos[1]) >> 8;
        // The height comes from the terrain under the point, not from the model, so mines follow
        // the slope even where the model is flat.
        const int64_t dz = (int64_t(trn_GetHeightSmooth(at.x, at.y)) - o->pos[2]) >> 8;
        // Dropping 8 of the 16 fraction bits leaves 1/256 units, and a 16-bit offset then reaches
        // 128 units. For example 10.5 units is 688128, stored as 2688, and 2688 * 256 gives 688128
        // again.
        if (dx < INT16_MIN || dx > INT16_MAX || dy < INT16_MIN || dy > INT16_MAX || dz < INT16_MIN || dz > INT16_MAX) {
            char line[96];
            std::snprintf(line, sizeof line, "minefield: mine point %d lies beyond 128 units of the field; skipped", n);
            util_ErrLog(line);
            continue;
        }
        s.x[mines] = static_cast<int16_t>(dx);
        s.y[mines] = static_cast<int16_t>(dy);
        s.z[mines] = static_cast<int16_t>(dz);
        s.type[mines] = type;
        s.random[mines] = static_cast<uint8_t>(math_Rand2());
        ++mines;
    }
    store(o, s);
    o->flags |= kMinefieldPassThrough;
}

// Undoes the scaling of the spawn and adds the field's current position. The index is used
// unchecked, so callers pass 0 to kMinesPerField - 1, and the field must not be null.
void ord_MinePosition(const DCB* field, int32_t mine, int32_t out[3]) {
    const MineState s = load(field);
    out[0] = field->pos[0] + s.x[mine] * 256;
    out[1] = field->pos[1] + s.y[mine] * 256;
    out[2] = field->pos[2] + s.z[mine] * 256;
}

// First collects live mines, then marks the touched ones, and only then launches, so no blast
// happens while people and vehicles are still being tested.
int32_t ord_MinefieldEvent(DCB* o, int32_t, int32_t) {
    if (!o) return 0;
    MineState s = load(o);
    int32_t live = 0;
    // Only the entries of live mines are filled, so later reads must test the type first.
    int32_t at[kMinesPerField][3];
    for (int32_t i = 0; i < kMinesPerField; ++i)
        if (s.type[i]) {
            ++live;
            ord_MinePosition(o, i, at[i]);
        }
    // This stands before the host test so that a client also drops its field once the mask has
    // cleared the last mine. On the host it runs at the call after the last launch.
    if (!live) {
        dcb_Delete(o);
        return 0;
    }
    if (!server_IsHost()) {
        o->class_state.decide_steps = kClientCheck;
        return 0;
    }
    o->class_state.decide_steps = kHostCheck;
    // A trigger flag per mine: the type keeps telling how the mine looks.
    bool triggered[kMinesPerField] = {};
    const int32_t radius = fieldRadius(o);
    // A cheap first test against the whole field: an object outside the radius is not compared
    // with single mines, even if one lies near the edge.
    auto inField = [&](const DCB* p) {
        return math_FastDistance(std::abs(p->pos[0] - o->pos[0]), std::abs(p->pos[1] - o->pos[1]),
                                 std::abs(p->pos[2] - o->pos[2])) <= radius;
    };
    for (int32_t k = 0; dcb_Arrays.people && k < dcb_Arrays.peopleCount && k < DCB_PEOPLE; ++k) {
        const DCB* p = &dcb_Arrays.people[k];
        if (!p->def_index || (p->flags & DCB_HELD) || !inField(p)) continue;
        // Estimates the feet from the position: half a unit below it in the half posture, level
        // with it in the low one, otherwise one unit below. Someone upright at height 5.0 is
        // tested at 4.0. The half flag wins if both are set.
        const int32_t foot = (p->person_flags & kPostureHalf)  ? p->pos[2] - 0x8000
                             : (p->person_flags & kPostureLow) ? p->pos[2]
                                                               : p->pos[2] - 0x10000;
        for (int32_t i = 0; i < kMinesPerField; ++i)
            if (s.type[i] && !triggered[i] &&
                near(int64_t(p->pos[0]) - at[i][0], int64_t(p->pos[1]) - at[i][1], int64_t(foot) - at[i][2]))
                triggered[i] = true;
    }
    for (int32_t k = 0; dcb_Arrays.items && k < dcb_Arrays.itemCount && k < DCB_ITEMS; ++k) {
        DCB* v = &dcb_Arrays.items[k];
        if (!v->def_index || v == o || (v->flags & DCB_HELD) || !v->def || v->def->category != 1 || !inField(v))
            continue;
        // The search starts 1/16 unit above the vehicle's origin, so a floor level with the origin
        // still lies below the start.
        const int32_t probe[3] = {v->pos[0], v->pos[1], v->pos[2] + 4096};
        const int32_t floor = world_GetFloorHeight(probe, v, nullptr, 0);
        // Height is measured from half a unit above the floor under the vehicle, not from its
        // origin, so tall and low vehicles behave alike. A mine level with that floor is already
        // 0.5 unit away vertically.
        for (int32_t i = 0; i < kMinesPerField; ++i)
            if (s.type[i] && !triggered[i] &&
                near(int64_t(v->pos[0]) - at[i][0], int64_t(v->pos[1]) - at[i][1], int64_t(floor) + 0x8000 - at[i][2]))
                triggered[i] = true;
    }
    for (int32_t i = 0; i < kMinesPerField; ++i) {
        if (!triggered[i]) continue;
        const PosRecord launch{at[i][0], at[i][1], at[i][2], o->yaw, o->pitch, o->roll};
        // Read before the slot is cleared, since the choice of ammunition below still needs it.
        const uint8_t type = s.type[i];
        s.type[i] = 0;
        store(o, s);  // gone before the blast can look at the field again
        wpn_LaunchAmmo(&launch, o, type >= 3 ? s.largeAmmo : s.smallAmmo);
    }
    return 0;
}

// The server packs the live mines into 16 bits: with mines 0 and 3 left it sends 9. Other codes
// are refused when building but ignored with 0 when applying.
int32_t ord_MinefieldState(ObjNetContext* c) {
    DCB* o = c ? c->object : nullptr;
    if (!o) return -1;
    const bool maskCode = c->code == 11 || c->code == 12;
    if (c->mode == OBJNET_BUILD_SERVER) {
        if (!maskCode) return -1;
        const MineState s = load(o);
        uint32_t mask = 0;
        for (int32_t i = 0; i < kMinesPerField; ++i)
            if (s.type[i]) mask |= 1u << i;
        objnet_PutU16(c, mask);
        return c->overrun ? -1 : 0;
    }
    if (c->mode == OBJNET_APPLY_CLIENT) {
        if (!maskCode) return 0;
        const uint32_t mask = objnet_GetU16(c);
        if (c->overrun) return -1;  // a short mask is refused, never read
        MineState s = load(o);
        // The mask can only remove mines. A set bit does not bring back a mine the client has
        // already lost, and the two top bits are not looked at.
        for (int32_t i = 0; i < kMinesPerField; ++i)
            if (!(mask & (1u << i))) s.type[i] = 0;
        store(o, s);
        return 0;
    }
    return -1;
}

// Restoring looks the ammunition up again by name, so the indices fit the current ammunition
// table. Mines and their offsets stay as they are.
int32_t ord_MinefieldSaveHook(DCB* o, uint8_t*, int32_t mode) {
    if (!o || mode != 0) return 0;
    MineState s = load(o);
    findAmmo(o, s);
    store(o, s);
    return 0;
}

// A null field or an index out of range answers 0, the same as a mine that is gone.
int32_t ord_MineType(const DCB* field, int32_t mine) {
    return field && mine >= 0 && mine < kMinesPerField ? load(field).type[mine] : 0;
}

void ord_MinefieldDraw(RenderModel*, void*, DCB* field, int32_t lod) {
    if (!field) return;
    const MineState s = load(field);
    // One buffer shared by every call, so drawing must not run on two threads at once.
    static MatrixF pose[MODEL_MAX_BONES];
    for (int32_t i = 0; i < kMinesPerField; ++i) {
        // Marked small mines show the husk model, marked large ones the destroyed model.
        const ModelNode* model = s.type[i] == 1   ? field->model_husk_final
                                 : s.type[i] == 3 ? field->model_dead
                                                  : nullptr;
        if (!model || model->renderModelCount < 1) continue;
        const RenderModel* rm = model->renderModels[std::clamp(lod, 0, model->renderModelCount - 1)];
        if (!rm) continue;
        // The signed byte serves both angles. Shifted by 26 it gives 64 yaw steps, shifted by 20 a
        // tilt within about 11 degrees either way: 16 means 90 degrees of yaw and 1.4 of pitch.
        // Shifting as unsigned keeps negative turns well defined.
        const int32_t turn = static_cast<int8_t>(s.random[i]);
        const PosRecord at{field->pos[0] + s.x[i] * 256,
                           field->pos[1] + s.y[i] * 256,
                           field->pos[2] + s.z[i] * 256,
                           static_cast<int32_t>(static_cast<uint32_t>(turn) << 26),
                           static_cast<int32_t>(static_cast<uint32_t>(turn) << 20),
                           0};
        MatrixF m;
        if (field->scale) math_ObjectMatrixScaledF(&m, &at, field->scale);
        else math_ObjectMatrixF(&m, &at);
        // Each part gets the same matrix, so the model is drawn rigid. The clamp keeps at least
        // one part and stays inside the buffer.
        const int32_t parts = std::clamp(model_GetParts(rm, nullptr, 0), 1, int32_t(MODEL_MAX_BONES));
        for (int32_t k = 0; k < parts; ++k) pose[k] = m;
        model_Draw(rm, pose);
    }
}

// The class rows of the field.
void ord_LandmineSpawn(DCB* o) { ord_MinefieldSpawn(o); }
int32_t ord_LandmineEvent(DCB* o, int32_t event, int32_t param) { return ord_MinefieldEvent(o, event, param); }
void ord_LandmineDraw(RenderModel* level, void* arg, DCB* o, int32_t lod) { ord_MinefieldDraw(level, arg, o, lod); }
int32_t ord_LandmineSaveFixup(DCB* o, uint8_t* record, int32_t mode) { return ord_MinefieldSaveHook(o, record, mode); }
