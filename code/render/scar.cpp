// Scorch marks and glass: the scar tables, the ring of world scars, pane matching on hits and
// the drawing of the visible world scars as quads in the plane of the hit.
#include "render/scar.h"

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/math.h"
#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/material.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "gfx/r3d.h"
#include "gfx/texture.h"
#include "particles/pfx.h"
#include "platform/gfxdev.h"
#include "render/cellvis.h"
#include "render/device_steps.h"
#include "render/glass.h"
#include "render/objshadow.h"
#include "render/scar_local.h"
#include "render/view_setup.h"
#include "render/world_pass.h"
#include "terrain/env.h"
#include "terrain/view.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/volume.h"
#include "world/world_state.h"

namespace {

// Each row gives a type number, its first and last texture row (inclusive) and the mark's size in
// 16.16. The size is half an edge: 8192 is 0.125 units, so a type 1 quad is 0.25 units across. The
// numbers have gaps, and a type without a row makes no mark.
const ScarType kTypes[] = {
    {1, 0, 3, 8192},       {2, 4, 4, 131072},    {3, 5, 8, 249036},    {4, 9, 10, 170393},
    {7, 11, 12, 498073},   {8, 13, 14, 209715},  {9, 15, 16, 144179},  {10, 17, 18, 288358},
    {11, 19, 20, 1310720}, {12, 21, 22, 838860}, {13, 23, 23, 734003}, {14, 17, 18, 309329},
    {15, 24, 25, 1101004}, {16, 24, 25, 922746}, {17, 26, 26, 262144}, {0, 0, 0, 0},
};

const GlassEffect kEffects[] = {
    {"Effect_BldGlassExp", 1.0f, 0.33f},
    {"Effect_BldPaperExp", 0.1f, 0.05f},
    {"Effect_BldFireExp", 0.2f, 0.05f},
    {"Effect_BldDustExp", 0.33f, 0.1f},
};

#define SCAR_FX \
    { "Effect_BldGlassExp", "Effect_BldPaperExp", "Effect_BldFireExp", "Effect_BldDustExp" }
// One model can have rows in several sets: atrm2a has three, each with its own point name, scar
// type and radius (0.5, 1 and 4 units). Scar types named here need a row in kTypes, or matchPanes
// gives up on the pane.
const GlassPane kPanes[] = {
    {"GLASS1", "GLASS", "eurhr2", SCAR_FX, 3, 131072, 1, 1},
    {"GLASS1", "GLASS", "eurhr2a", SCAR_FX, 3, 131072, 1, 1},
    {"GLASS1", "GLASS", "eurhr2b", SCAR_FX, 3, 131072, 1, 1},
    {"GLASS2", "GLASS02", "eurhr1", SCAR_FX, 4, 131072, 1, 1},
    {"GLASS2", "GLASS02", "eurhr1b", SCAR_FX, 4, 131072, 1, 1},
    {"GLASS2", "GLASS02", "eurhr1c", SCAR_FX, 4, 131072, 1, 1},
    {"GLASS2", "GLASS02", "eurhr3", SCAR_FX, 4, 131072, 1, 1},
    {"GLASS2", "GLASS02", "eurhr3b", SCAR_FX, 4, 131072, 1, 1},
    {"GLASS2", "GLASS02", "eurhr3c", SCAR_FX, 4, 131072, 1, 1},
    {"GLASS1", "GLASS1", "atrm2a", SCAR_FX, 9, 32768, 1, 1},
    {"GLASS2", "GLASS2", "atrm2a", SCAR_FX, 14, 65536, 1, 1},
    {"GLASS3", "GLASS3", "atrm2a", SCAR_FX, 16, 262144, 1, 1},
    {"", "", "", {"", "", "", ""}, 0, 0, 0, 0},
};
#undef SCAR_FX

// A linear congruential generator with a fixed seed, so the sequence is the same in each run until
// scar_SetRandom puts another source in. The upper half of the state is returned because the low
// bits of such a generator repeat after short periods.
uint32_t g_randState = 0x1234567u;
uint32_t defaultRandom() {
    g_randState = g_randState * 1103515245u + 12345u;
    return (g_randState >> 16) & 0xFFFF;
}
uint32_t (*g_scarRandom)() = defaultRandom;

void defaultSpawn(const char* name, const int32_t position[3], const int32_t direction[3]) {
    EffectSpawn s = {};
    s.flags = 2;
    s.name = name;
    for (int i = 0; i < 3; ++i) s.pos[i] = position[i], s.dir[i] = direction[i];
    pfx_Spawn(&s, nullptr);
}
void (*g_spawn)(const char*, const int32_t*, const int32_t*) = defaultSpawn;

// Pointers into scar_State.ring, filled by scar_CollectVisible and used up by scar_DrawAll. A ring
// slot is listed at most once, so SCAR_RING entries are enough.
WorldScar* g_visible[SCAR_RING];
int32_t g_visibleCount = 0;
// One past the highest ring entry given an owner since the ring was last cleared: the entries above
// it own nothing, so forgetting an object stops there.
int32_t g_scarRingHigh = 0;

// Two separate pairs because the vertex layouts differ: 24 bytes for world scars, 40 for mesh
// scars.
GDynamicVB g_worldVB, g_meshVB;
GDynamicIB g_worldIB, g_meshIB;

// The cell of a building that holds a point on it (0, the outside, when none does). The query
// leaves the volume probes' module state as it was, so a hit in the middle of a move is harmless.
int32_t cellAt(const DCB* building, const int32_t position[3]) {
    int32_t hits[4] = {}, count = 0;
    world_PeekBuildingVolumes(position, hits, &count);
    // The hit words name a building by its place in the decoration array, so the pointer has to
    // come from that array.
    const int32_t index = int32_t(building - dcb_Arrays.decorations);
    // A word with its low 16 bits zero is no hit. Otherwise the bits from 20 up are the decoration
    // index and the five bits from 12 up the cell: 0x00302001 means decoration 3, cell 2. The
    // second bound keeps the loop inside the array should the count exceed 4.
    for (int32_t i = 0; i < count && i < 4; ++i)
        if ((hits[i] & 0xFFFF) && int32_t(uint32_t(hits[i]) >> 20) == index) return (hits[i] >> 12) & 31;
    return 0;
}

// Whether the world pass sees where the mark lies this frame: its cell of a building, or for
// another object one of the building cells it stands in (any, when it stands in none).
bool cellSeen(const WorldScar& s) {
    // A building's mark was given its cell when it was added, so no volume query is needed per
    // frame.
    if (s.building) return render_IsCellVisible(s.owner, s.cell);
    bool inVolumes = false;
    for (int32_t w : s.owner->volume_hits) {
        if ((w & 0xFFFF) == 0) continue;
        inVolumes = true;
        const int32_t index = int32_t(uint32_t(w) >> 20);
        // The index comes out of a packed word, so it is checked against the array before the
        // address is formed.
        if (dcb_Arrays.decorations && index < dcb_Arrays.decorationCount &&
            render_IsCellVisible(&dcb_Arrays.decorations[index], (w >> 12) & 31))
            return true;
    }
    // Reached with no visible cell found: an object standing in cells is hidden, one standing in
    // none counts as seen.
    return !inVolumes;
}

const ScarTexture* randomTexture(const ScarType* t) {
    // Both ends of the range count: rows 0 to 3 give n = 4, and a random value of 10 picks row 2.
    // A type with a single row draws no random number.
    const int32_t n = t->last - t->first + 1;
    const int32_t row = t->first + (n > 1 ? int32_t(g_scarRandom() % uint32_t(n)) : 0);
    return row >= 0 && row < SCAR_TEXTURES ? &scar_State.textures[row] : nullptr;
}

// Tests against the array's full capacity, not the count in use. A null pointer gives false, which
// lets render_BreakGlass call this before it reads the object.
bool isDecoration(const DCB* o) {
    const DCB* base = dcb_Arrays.decorations;
    return base && o >= base && o < base + DCB_DECORATIONS;
}

// The 16.16 unit vector from `from` to `to`; `fallback` when the two points coincide.
void scarUnit(const int32_t from[3], const int32_t to[3], const int32_t fallback[3], int32_t out[3]) {
    // The subtraction is done in double, since the difference of two far-apart 16.16 coordinates
    // can overflow 32 bits.
    const double d[3] = {double(to[0]) - from[0], double(to[1]) - from[1], double(to[2]) - from[2]};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int i = 0; i < 3; ++i) out[i] = len > 0.0 ? int32_t(std::lround(d[i] / len * 65536.0)) : fallback[i];
}

// Tries the pane rows of one set on a hit (a hit record) or a blast (none: `blastRadius` is the
// reach); the number of panes marked. A hit takes the panes whose point lies within the pane
// radius on each axis; a blast those within its radius in a straight line, each marked as a shot
// from the blast centre to the pane would be, with the effects' blast chances.
int32_t matchPanes(DCB* o, const char* set, const int32_t hitPos[3], const ScarHit* hit, int32_t blastRadius) {
    const ModelNode* model = dcb_ShownModel(o);
    if (!model) return 0;
    const GlassPane* pane = scar_FindPane(set, model->name);
    // Checked before the points are walked, so a pane whose scar type has no row counts no matches
    // and the caller can go on to another set.
    if (!pane || !scar_FindType(pane->scarType)) return 0;
    int32_t matched = 0;
    const PosRecord placement = {o->pos[0], o->pos[1], o->pos[2], o->yaw, o->pitch, o->roll};
    // Model points are numbered from 1, hence the inclusive upper bound.
    for (int32_t n = 1; n <= model->pointCount; ++n) {
        const ModelPoint* p = model_GetPoint(model, n);
        // The comparison is bounded by the size of the name field and ignores case. Several points
        // may carry the pane's name, and each is tested on its own.
        if (!p || strncasecmp(p->name, pane->point, sizeof p->name) != 0) continue;
        FixVec at = {}, dir = {p->dir[0], p->dir[1], p->dir[2]};
        model_GetPointPos(&at, &placement, &dir, p, model);
        const int64_t d[3] = {int64_t(hitPos[0]) - at.x, int64_t(hitPos[1]) - at.y, int64_t(hitPos[2]) - at.z};
        const int32_t point[3] = {at.x, at.y, at.z};
        ScarHit blastHit = {};
        // The hit test is a box, not a sphere: with a radius of 131072, a hit exactly 2 units off
        // on all three axes still matches.
        if (hit) {
            if (std::llabs(d[0]) > pane->radius || std::llabs(d[1]) > pane->radius || std::llabs(d[2]) > pane->radius)
                continue;
        } else {
            const double dx = double(d[0]), dy = double(d[1]), dz = double(d[2]);
            if (std::sqrt(dx * dx + dy * dy + dz * dz) > double(blastRadius)) continue;
            // Stands in for the direction when the pane lies exactly at the blast centre.
            const int32_t down[3] = {0, 0, -65536};
            // The normal points from the blast towards the pane, the way a shot would travel. The
            // record's other fields stay zero, which passes the part and triangle tests of
            // scar_AddWorldScar.
            scarUnit(hitPos, point, down, blastHit.normal);
        }
        // Counted on the match, before the mark is tried. A hit on a pane therefore ends the
        // search in scar_AddHitRecord, and adds no plain mark, even when the add call below
        // returns 0.
        ++matched;
        // With keepPoint the mark sits on the pane's own point wherever the hit landed; otherwise
        // it sits at the hit or blast position.
        const int32_t mark[3] = {pane->keepPoint ? at.x : hitPos[0], pane->keepPoint ? at.y : hitPos[1],
                                 pane->keepPoint ? at.z : hitPos[2]};
        const ScarHit* h = hit ? hit : &blastHit;
        const int32_t marked = pane->meshScar ? scar_AddMeshScar(o, h, mark[0], mark[1], mark[2], pane->scarType, 1)
                                              : scar_AddWorldScar(o, h, mark[0], mark[1], mark[2], pane->scarType, 1);
        // Effects belong to a mark that was made; a refused one spawns nothing.
        if (!marked) continue;
        const int32_t direction[3] = {dir.x, dir.y, dir.z};
        for (const char* name : pane->effects) {
            if (!name[0]) continue;
            const GlassEffect* e = scar_FindEffect(name);
            // A name without a row in kEffects has no chance to roll against and spawns
            // unconditionally, without drawing a random number.
            if (!e || scar_EffectSpawns(hit ? e->hitChance : e->blastChance, g_scarRandom()))
                g_spawn(name, mark, direction);
        }
    }
    return matched;
}

// Applies to hits and blasts alike: items whose definition forbids scars, objects being held and
// objects with a rider take no marks.
bool scarForbidden(const DCB* o) {
    return (o->def && (o->def->attributes & ITEMATTR_NOSCAR)) || (o->flags & DCB_HELD) || o->rider;
}

}  // namespace

ScarState scar_State;

// Covers the record alone. The ring's high mark and the visible list live outside it and are reset
// by scar_Init.
void scar_Reset() {
    // Rebuilt in place: the record is too large for a temporary on the stack.
    std::destroy_at(&scar_State);
    std::construct_at(&scar_State);
}

const ScarType* scar_FindType(int32_t type) {
    // Type 0 is also the number of the table's last row, so it is turned away before the search
    // could find that row.
    if (type == 0) return nullptr;
    for (const ScarType& t : kTypes)
        if (t.type == type) return &t;
    return nullptr;
}

const GlassEffect* scar_FindEffect(const char* name) {
    if (!name) return nullptr;
    for (const GlassEffect& e : kEffects)
        if (std::strcmp(e.name, name) == 0) return &e;
    return nullptr;
}

// The set and model names are compared without case, after a trailing .3di is dropped:
// "EURHR2.3DI" has 10 characters, leaving 6 to compare with "eurhr2". The lengths must be equal
// too, or "eurhr2" would also match the start of "eurhr2a".
const GlassPane* scar_FindPane(const char* set, const char* modelFileName) {
    if (!set || !modelFileName) return nullptr;
    size_t len = strnlen(modelFileName, 32);
    if (len > 4 && strcasecmp(modelFileName + len - 4, ".3di") == 0) len -= 4;
    for (const GlassPane& p : kPanes) {
        if (!p.set[0]) break;
        if (strcasecmp(p.set, set) != 0) continue;
        if (strlen(p.model) == len && strncasecmp(p.model, modelFileName, len) == 0) return &p;
    }
    return nullptr;
}

// Null brings the built-in generator back, so the pointer can be called without a test.
void scar_SetRandom(uint32_t (*next)()) { g_scarRandom = next ? next : defaultRandom; }
uint32_t scar_Random() { return g_scarRandom() & 0xFFFF; }
void scar_SetSpawn(void (*spawn)(const char*, const int32_t*, const int32_t*)) {
    g_spawn = spawn ? spawn : defaultSpawn;
}

// Compares the low 16 bits of r with the chance scaled to 65536: 0.33 gives about 21626.9, so
// values 0 to 21626 spawn. A chance of 1.0 passes for each value of r. The negated test also turns
// away a chance that is not a number.
bool scar_EffectSpawns(float chance, uint32_t r) {
    if (!(chance > 0.0f)) return false;
    return double(r & 0xFFFF) < double(chance) * 65536.0;
}

// Builds two vectors in the plane across n. The smallest component is dropped and the other two
// are swapped with one sign changed, which makes the dot product with n zero and keeps the result
// long enough to normalise. For n = (0, 0, 65536) this gives (0, -65536, 0), and t ends as (0,
// 65536, 0). A zero n gives a zero t.
void scar_TangentFrame(const int32_t n[3], int32_t t[3], int32_t b[3]) {
    const int32_t x = n[0], y = n[1], z = n[2];
    const int64_t ax = std::llabs(x), ay = std::llabs(y), az = std::llabs(z);
    if (ax >= ay && ax >= az) {
        if (az < ay) t[0] = y, t[1] = -x, t[2] = 0;
        else t[0] = z, t[1] = 0, t[2] = -x;
    } else if (ay >= az) {
        if (az < ax) t[0] = -y, t[1] = x, t[2] = 0;
        else t[0] = 0, t[1] = z, t[2] = -y;
    } else {
        if (ay < ax) t[0] = -z, t[1] = 0, t[2] = x;
        else t[0] = 0, t[1] = -z, t[2] = y;
    }
    const double len = std::sqrt(double(t[0]) * t[0] + double(t[1]) * t[1] + double(t[2]) * t[2]);
    if (len > 0)
        for (int i = 0; i < 3; ++i) t[i] = int32_t(std::lround(t[i] * 65536.0 / len));
    const FixVec nv = {x, y, z}, tv = {t[0], t[1], t[2]};
    FixVec bv;
    // The cross product uses t before its sign is turned below; swapping the two steps would flip
    // b and mirror the mark.
    math_CrossFix(&bv, &nv, &tv);
    b[0] = bv.x, b[1] = bv.y, b[2] = bv.z;
    for (int i = 0; i < 3; ++i) t[i] = -t[i];
}

// Adds a quad mark to the ring and returns 1, or 0 when refused. The refusals come before the ring
// is touched, so a refused mark overwrites no older one.
int32_t scar_AddWorldScar(DCB* o, const ScarHit* hit, int32_t x, int32_t y, int32_t z, int32_t type,
                          int32_t randomRotation) {
    const ScarType* st = scar_FindType(type);
    if (!st || !o || !hit || !isDecoration(o) || !dcb_ShownModel(o)) return 0;
    // A mark at or below the water level is not made.
    if (z <= env_State.waterHeight) return 0;
    if (hit->part < 0 || hit->triangle < 0 || (hit->triangleFlags & 0x400)) return 0;
    const ScarTexture* tex = randomTexture(st);
    if (!tex) return 0;
    // When the ring is full this is the oldest slot, and its mark is replaced without further
    // notice.
    WorldScar& s = scar_State.ring[scar_State.ringNext];
    s = WorldScar{};
    std::memcpy(s.normal, hit->normal, sizeof s.normal);
    scar_TangentFrame(s.normal, s.tangent, s.bitangent);
    if (randomRotation) {
        int32_t sn, cs;
        // The 16 random bits go into the upper half of the angle word.
        math_SinCos(uint32_t(g_scarRandom()) << 16, &sn, &cs);
        int32_t t2[3], b2[3];
        for (int i = 0; i < 3; ++i) {
            // The sine and cosine carry 22 fraction bits, so shifting by 22 returns the vectors to
            // 16.16. The products need 64 bits: 65536 times 1.0 (4194304) is already 2 to the
            // 38th. Both results are built from the old pair, which is why they go through
            // temporaries.
            t2[i] = int32_t((int64_t(s.tangent[i]) * cs - int64_t(s.bitangent[i]) * sn) >> 22);
            b2[i] = int32_t((int64_t(s.tangent[i]) * sn + int64_t(s.bitangent[i]) * cs) >> 22);
        }
        std::memcpy(s.tangent, t2, sizeof t2), std::memcpy(s.bitangent, b2, sizeof b2);
    }
    s.position[0] = x, s.position[1] = y, s.position[2] = z;
    s.size = st->size;
    s.texture = tex;
    s.owner = o;
    // Filling slot 5 raises the mark to at least 6. It does not drop when the ring wraps, since
    // the higher slots still have owners.
    g_scarRingHigh = std::max(g_scarRingHigh, scar_State.ringNext + 1);
    s.building = o->def && o->def->category == ITEM_BUILDING;
    s.cell = s.building ? cellAt(o, s.position) : 0;
    scar_State.ringNext = (scar_State.ringNext + 1) % SCAR_RING;
    return 1;
}

// For callers without a hit record: the normal is taken as the direction from the hit to the
// object's origin. A hit 3 units straight above the origin gives (0, 0, -65536), and so does a hit
// exactly on the origin. The model is tested for null and not used further.
void scar_AddHit(DCB* o, void* model, const int32_t position[3], int32_t type) {
    if (!o || !model || !position) return;
    double d[3] = {double(position[0]) - o->pos[0], double(position[1]) - o->pos[1], double(position[2]) - o->pos[2]};
    double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(len > 0.0)) d[0] = d[1] = 0.0, d[2] = 1.0, len = 1.0;
    ScarHit hit = {};
    for (int i = 0; i < 3; ++i) hit.normal[i] = int32_t(std::lround(-d[i] / len * 65536.0));
    scar_AddHitRecord(o, &hit, position, type);
}

// Tries the glass sets in order and stops at the first that matches a pane. Otherwise the object
// gets a plain mark of type 1, whatever other type was passed; type 2 leaves none.
void scar_AddHitRecord(DCB* o, const ScarHit* hit, const int32_t position[3], int32_t type) {
    if (type == 0 || !o || !hit || !position) return;
    if (scarForbidden(o)) return;
    static const char* const kSets[] = {"GLASS1", "GLASS2", "GLASS3", "GLASS4"};
    for (const char* set : kSets)
        if (matchPanes(o, set, position, hit, 0)) return;
    if (type != 2) scar_AddWorldScar(o, hit, position[0], position[1], position[2], 1, 1);
}

// Unlike a hit, a blast tries just the set it is given, but can mark several panes of it. Returns
// the number of panes in reach; a radius of 0 reaches a pane exactly at the centre.
int32_t scar_AddBlast(DCB* o, const int32_t centre[3], int32_t radius, const char* set) {
    if (!o || !centre || !set || radius < 0 || scarForbidden(o)) return 0;
    return matchPanes(o, set, centre, nullptr, radius);
}

void render_BreakGlass(DCB* decoration, const int32_t centre[3], int32_t radius, const char* part) {
    if (!isDecoration(decoration) || !decoration->def || decoration->def->category != ITEM_BUILDING) return;
    scar_AddBlast(decoration, centre, radius, part);
}

// Clears the object's slots in place without moving the others or the next write position, so the
// ring keeps its order. Marks hold a bare pointer to their owner, which cellSeen follows, so this
// has to run before the object goes away.
void scar_ForgetObject(const DCB* o) {
    if (!o) return;
    for (int32_t i = 0; i < g_scarRingHigh; ++i)
        if (scar_State.ring[i].owner == o) scar_State.ring[i] = WorldScar{};
    scar_FreeMeshScars(const_cast<DCB*>(o));
}

void scar_Init() {
    for (WorldScar& s : scar_State.ring) s = WorldScar{};
    scar_State.ringNext = 0;
    g_scarRingHigh = 0;
    g_visibleCount = 0;
    scar_CreateMeshHeap();
}

// The ring is emptied first because its marks point at the texture rows. scar_Init also makes the
// mesh heap, so destroying the heap has to come after it.
void scar_Clear() {
    scar_Init();
    scar_DestroyMeshHeap();
    for (int32_t i = 0; i < SCAR_TEXTURES; ++i) {
        ScarTexture& t = scar_State.textures[i];
        // The material was made from the texture, so it goes first. Nulling both slots lets
        // scar_LoadTextures fill them again.
        if (t.material) ghw_MaterialFree(static_cast<GMaterial*>(t.material));
        if (t.texture) ghw_TextureFree(static_cast<GTexture*>(t.texture));
        t.material = t.texture = nullptr;
    }
}

// Fills empty slots and leaves the rest, so it can be called again. A row that fails to load stays
// null, and its marks are drawn with the fallback of scar_SelectMaterial.
void scar_LoadTextures() {
    for (int32_t i = 0; i < SCAR_TEXTURES; ++i) {
        ScarTexture& t = scar_State.textures[i];
        if (!t.texture) t.texture = r3d_LoadTextureDir(t.fileName, "", 0, t.loadFlags | 1);
        if (t.texture && !t.material) {
            GMaterial* m = ghw_MaterialCreatePlain(static_cast<GTexture*>(t.texture), 0x20651);
            if (m) m->SetLighting(1, 0, 0, 0);
            t.material = m;
        }
    }
}

GDynamicVB& scar_MeshVB() { return g_meshVB; }
GDynamicIB& scar_MeshIB() { return g_meshIB; }

void scar_CreateBuffers() {
    if (!ghw_DeviceExists()) return;
    // The stride of 24 has to agree with the vertex struct in scar_DrawAll, which asserts that
    // size.
    g_worldVB.Create(SCAR_WORLD_FVF, 24, SCAR_BUFFER_VERTICES);
    g_worldIB.Create(SCAR_BUFFER_INDICES);
    g_meshVB.Create(SCAR_MESH_FVF, 40, SCAR_BUFFER_VERTICES);
    g_meshIB.Create(SCAR_BUFFER_INDICES);
}

void scar_ReleaseBuffers() {
    g_worldVB.Release();
    g_worldIB.Release();
    g_meshVB.Release();
    g_meshIB.Release();
}

void scar_ResetBuffers() {
    g_worldVB.discardNext = g_worldIB.discardNext = 1;
    g_meshVB.discardNext = g_meshIB.discardNext = 1;
}

void* scar_MaterialOf(const ScarTexture* row) { return row ? row->material : nullptr; }

// A row without a material falls back to a system material with one more flag set. If that is
// missing too, nothing is selected here.
void scar_SelectMaterial(const ScarTexture* row, uint32_t flags) {
    if (GMaterial* m = static_cast<GMaterial*>(scar_MaterialOf(row))) {
        m->Select(flags);
    } else if (GMaterial* flat = ghw_GetSysMaterial(2)) {
        flat->Select(flags | 0x10000000u);
    }
}

// Locks the rest of both buffers or neither: when the index lock fails, the vertex lock is given
// back with nothing used. After a success the caller must call scar_DrawFill, which does the
// unlocking.
bool scar_LockFill(GDynamicVB& vb, GDynamicIB& ib, ScarFill* f) {
    *f = ScarFill{};
    if (vb.LockRest(&f->vertexRoom, &f->firstVertex, &f->vertices) < 0) return false;
    if (ib.LockRest(&f->indexRoom, &f->firstIndex, &f->indices) < 0) {
        vb.UnlockUsed(0);
        return false;
    }
    return true;
}

void scar_DrawFill(GDynamicVB& vb, GDynamicIB& ib, const ScarFill& f, int32_t usedVertices, int32_t usedIndices,
                   const ScarTexture* row, uint32_t flags, uint32_t fvf, uint32_t stride) {
    // Both unlocks come before the early return, so a fill with nothing in it still releases its
    // locks.
    vb.UnlockUsed(usedVertices);
    ib.UnlockUsed(usedIndices);
    GfxDevice* dev = ghw_GetDevice();
    if (!dev || usedIndices < 3) return;
    scar_SelectMaterial(row, flags);
    dev->SetVertexShader(fvf);
    dev->SetStreamSource(0, vb.buffer, stride);
    // The fill's first vertex is the base added to each index, so callers number their vertices
    // from 0: with a first vertex of 400, index 2 reads vertex 402.
    dev->SetIndices(ib.buffer, uint32_t(f.firstVertex));
    dev->DrawIndexedPrimitive(GFXPT_TRIANGLELIST, 0, uint32_t(usedVertices), uint32_t(f.firstIndex),
                              uint32_t(usedIndices / 3));
}

// Rebuilds the list of marks for scar_DrawAll, with the plain distance test ahead of the cell
// lookup and the view transform. Without a valid current view, marks with a texture and an owner
// are listed untested.
int32_t scar_CollectVisible() {
    g_visibleCount = 0;
    const int32_t fog = render_ViewFogDistance();
    // Without a fog distance the range is 1000 units.
    const int32_t range = fog > 0 ? fog : (1000 << 16);
    for (WorldScar& s : scar_State.ring) {
        if (!s.texture || !s.owner) continue;
        if (view_State.currentValid) {
            // Kept in 64 bits because a size added to a long range could overflow 32. This first
            // test looks at x and y alone; height is left to the view tests.
            const int64_t reach = int64_t(s.size) + range;
            if (std::llabs(int64_t(s.position[0]) - view_State.current.position[0]) > reach ||
                std::llabs(int64_t(s.position[1]) - view_State.current.position[1]) > reach)
                continue;
            if (!cellSeen(s)) continue;
            const FixVec world = {s.position[0], s.position[1], s.position[2]};
            FixVec centre;
            math_TransformFix(&view_State.current.view, &world, &centre);
            if (std::llabs(int64_t(centre.x)) >= reach) continue;
            // A result of 1 drops the mark; other results keep it.
            if (view_TestSphere(&view_State.current, &centre, s.size) == 1) continue;
        }
        g_visible[g_visibleCount++] = &s;
    }
    return g_visibleCount;
}

// The visible marks as quads through the world-scar buffers: in list order, one draw for each run
// of marks that share a material and fit the rest of both buffers. A lock that fails ends the pass.
void scar_DrawAll() {
    GfxDevice* dev = ghw_DeviceExists() ? ghw_GetDevice() : nullptr;
    if (!dev || !g_visibleCount || !g_worldVB.buffer || !g_worldIB.buffer) {
        g_visibleCount = 0;
        return;
    }
    struct V {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    static_assert(sizeof(V) == 24, "world-scar vertices are 24 bytes");
    render_SetOutdoorLight();
    ghw_SetFogMode(0);
    // The vertices are written in world space already, so the world transform has to be identity.
    GfxMatrix identity = {};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
    dev->SetTransform(GFXTS_WORLD, identity);
    // Corners run left to right, then up, so bit 0 of the corner number is u and bit 1 is v. The
    // triangles 0-1-2 and 1-3-2 turn the same way, giving the quad a single facing.
    static const float kSign[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    static const uint16_t kQuad[6] = {0, 1, 2, 1, 3, 2};
    int32_t k = 0;
    while (k < g_visibleCount) {
        ScarFill fill;
        if (!scar_LockFill(g_worldVB, g_worldIB, &fill)) break;
        V* out = static_cast<V*>(fill.vertices);
        uint16_t* idx = static_cast<uint16_t*>(fill.indices);
        const ScarTexture* row = g_visible[k]->texture;
        int32_t quads = 0;
        // Compares materials rather than rows, so neighbouring marks without a material also share
        // a draw. Room for a whole quad, 4 vertices and 6 indices, is checked before the mark is
        // taken off the list.
        while (k < g_visibleCount && scar_MaterialOf(g_visible[k]->texture) == scar_MaterialOf(row) &&
               (quads + 1) * 4 <= fill.vertexRoom && (quads + 1) * 6 <= fill.indexRoom) {
            const WorldScar& s = *g_visible[k++];
            // As a plain factor on the 16.16 tangents: size 8192 gives 0.125, moving a corner by
            // 8192, or 0.125 units, along each tangent.
            const float sz = float(s.size) / 65536.0f;
            for (int i = 0; i < 4; ++i) {
                float w[3];
                for (int a = 0; a < 3; ++a)
                    w[a] = float(s.position[a]) +
                           (kSign[i][0] * float(s.tangent[a]) + kSign[i][1] * float(s.bitangent[a])) * sz;
                // Render space has other axes: x is minus world y, y is world z and z is world x,
                // so world (1, 2, 3) becomes (-2, 3, 1).
                out[quads * 4 + i] = {-w[1] / 65536.0f, w[2] / 65536.0f, w[0] / 65536.0f,
                                      0xFF7F7F7Fu,      float(i & 1),    float(i >> 1)};
            }
            // Indices count from the start of this fill: the third quad gets 8, 9, 10, 9, 11, 10.
            for (int i = 0; i < 6; ++i) idx[quads * 6 + i] = uint16_t(quads * 4 + kQuad[i]);
            ++quads;
        }
        scar_DrawFill(g_worldVB, g_worldIB, fill, quads * 4, quads * 6, row, 0x10100000u, SCAR_WORLD_FVF, sizeof(V));
        // The locked rest could not hold one quad, so no mark was consumed; going on could repeat
        // the loop without end.
        if (!quads) break;
    }
    // The list is spent even when the pass broke off early; scar_CollectVisible has to run again
    // before the next draw.
    g_visibleCount = 0;
}

// Returns the length from before the scaling. A zero vector gives zeros and 0 instead of a
// division by zero. The length is taken before anything is written, so d and s may be the same
// array.
float scar_Normalize(float d[3], const float s[3]) {
    const float len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (int i = 0; i < 3; ++i) d[i] = len > 0.0f ? s[i] / len : 0.0f;
    return len;
}
