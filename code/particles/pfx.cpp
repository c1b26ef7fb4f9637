// The effect calls: the one particle manager, the heap and handle table behind it, loading every
// definition (loose "ptl\*.ptl" and "ptl\*.ptu" or "ptl\*.ptg" files, then pack entries of those
// kinds, "SCR" 0x01 texts unscrambled), the stock effects, spawning, binding to objects, the
// per-frame step and drawing.
#include "particles/pfx.h"

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/file.h"
#include "engine/math.h"
#include "engine/mathf.h"
#include "engine/mem.h"
#include "engine/mission_clock.h"
#include "engine/path.h"
#include "engine/pff.h"
#include "engine/sndtrig.h"
#include "engine/util.h"
#include "engine/wsnd.h"
#include "gfx/frame_report.h"
#include "gfx/ghw.h"
#include "gfx/model_cache.h"
#include "particles/emitter_local.h"
#include "particles/pfx_device.h"
#include "render/visibility.h"
#include "terrain/cfg_detail.h"
#include "terrain/env.h"
#include "terrain/view.h"
#include "world/dcb.h"
#include "world/query.h"
#include "world/volume.h"

// Flags and stock handles that steer the calls below. While disabled is set, loading, name lookup
// and spawning do nothing; while unseen is set, spawning and the per-frame step do nothing. A
// usable run goes: pfx_SetProgramFolder, pfx_LoadDefinitions, pfx_ResolveStockEffects, then
// pfx_Update and pfx_Draw per frame.
PfxState pfx_State;

// Touches neither the manager nor the handle table, so live systems stay and handles from
// pfx_FindEffect still work; the stock handles must be resolved again.
void pfx_Reset() { pfx_State = PfxState{}; }

namespace {
// Called after every definition source during loading; null means nobody wants the call.
void (*g_loadRefresh)() = nullptr;
}  // namespace

void pfx_SetLoadRefresh(void (*refresh)()) { g_loadRefresh = refresh; }
int32_t pfx_HasLoadRefresh() { return g_loadRefresh ? 1 : 0; }
void pfx_LoadRefresh() {
    if (g_loadRefresh) g_loadRefresh();
}

// Only sets the flag. Systems already alive go on being stepped and drawn, because pfx_Update and
// pfx_Draw do not look at it.
void pfx_SetDisabled(uint8_t disabled) { pfx_State.disabled = disabled; }

// Setting it kills the live systems at once, since pfx_Update stops stepping them while it is set.
// Clearing it lets new spawns through but brings nothing back.
void pfx_SetUnseen(uint8_t unseen) {
    pfx_State.unseen = unseen;
    if (unseen) pfx_KillAll();
}

// An entry's place here is its index in stockEffects.handle, so the order must match the PFX_
// constants. The five Effect_Rw names must stay together, as isRotorWash and the gap check walk
// from PFX_RWDUST to PFX_RWSAND.
const char pfx_StockNames[PFX_STOCK_COUNT][PFX_STOCK_NAME_SIZE] = {"Effect_AirExp",
                                                                   "Effect_BigSplash",
                                                                   "Effect_BullVDirt",
                                                                   "Effect_BullVFlesh",
                                                                   "Effect_BullVGrass",
                                                                   "Effect_BullVMetal",
                                                                   "Effect_BullVMud",
                                                                   "Effect_BullVSand",
                                                                   "Effect_BullVSnow",
                                                                   "Effect_BullVStone",
                                                                   "Effect_DirtExp",
                                                                   "Effect_pover_bana",
                                                                   "Effect_pover_cact",
                                                                   "Effect_pover_cbls",
                                                                   "Effect_pover_mrsh",
                                                                   "Effect_pover_palm",
                                                                   "Effect_pover_pine",
                                                                   "Effect_pover_scrb",
                                                                   "Effect_pover_spin",
                                                                   "Effect_SmokePuff",
                                                                   "Effect_TreeFoliageExp",
                                                                   "Effect_TreeWoodExp",
                                                                   "Effect_WaterExp",
                                                                   "Effect_sboatwake",
                                                                   "Effect_sboatwakef",
                                                                   "Effect_snowmobilewake",
                                                                   "Effect_DirtWake",
                                                                   "Effect_WaterSplash",
                                                                   "Effect_Boatexp_Bub2m",
                                                                   "Effect_Boatexp_Bub2s",
                                                                   "Effect_Boatexp_Bubm",
                                                                   "Effect_Boatexp_Bubs",
                                                                   "Effect_Boatexp_Lastbubm",
                                                                   "Effect_Boatexp_Lastbubs",
                                                                   "Effect_Boatexp_Oilm",
                                                                   "Effect_Boatexp_Shockm",
                                                                   "Effect_Boatexp_Shocks",
                                                                   "Effect_DebrisExp",
                                                                   "Effect_DebrisFlamel",
                                                                   "Effect_DebrisFlamem",
                                                                   "Effect_DebrisFlames",
                                                                   "Effect_DebrisSmokel",
                                                                   "Effect_DebrisSmokem",
                                                                   "Effect_DebrisSmokes",
                                                                   "Effect_DemoDust",
                                                                   "Effect_DemoDustM",
                                                                   "Effect_GiantExp",
                                                                   "Effect_ManFire",
                                                                   "Effect_ManFires",
                                                                   "Effect_MedSplash",
                                                                   "Effect_LargeSplash",
                                                                   "Effect_RwDust",
                                                                   "Effect_RwWater",
                                                                   "Effect_RwSnow",
                                                                   "Effect_RwGrass",
                                                                   "Effect_RwSand",
                                                                   "Effect_ShipSmoke",
                                                                   "Effect_SmlSplash",
                                                                   "Effect_VexpS",
                                                                   "Effect_VexpM",
                                                                   "Effect_VexpL",
                                                                   "Effect_VexpSL",
                                                                   "Effect_BurnScar",
                                                                   "Effect_DustBounce",
                                                                   "Effect_DustBounceS",
                                                                   "Effect_DustBounceF",
                                                                   "Effect_HeloGroundHit",
                                                                   "Effect_Type5Bubs",
                                                                   "Effect_Type6Bubs",
                                                                   "Effect_Boat01Steam",
                                                                   "Effect_BoatExpSec",
                                                                   "Effect_PDust_S",
                                                                   "Effect_PDust_M",
                                                                   "Effect_PDust_L",
                                                                   "Effect_ShockWater"};

namespace {
constexpr int64_t kWrapHeapSize = 0x100000;
constexpr int32_t kWrapHeapId = 2341;
// Slot count the handle table is created with; a slot holds one EffectDef pointer.
constexpr int32_t kFirstHandles = 200;
// Every pfx_Update call advances the effects by this same amount, so their speed follows how often
// it is called, not the time that has passed.
constexpr float kStep = 0.016f;

// Null until pfx_LoadDefinitions makes it and again after pfx_Shutdown, so the calls here test it
// first.
_ParticleManager* g_manager = nullptr;
fastmemmanager g_heap{};
// Set once the heap exists. The heap and the handle block on it outlive pfx_Shutdown and are used
// again by the next load.
bool g_heapMade = false;
ParticlePool g_handles;
// Slots in use. A handle is its slot index plus one, which leaves 0 free to mean no effect.
int32_t g_handleCount = 0;
int32_t g_drawOn = 1;
std::string g_folder;  // the program folder, "" or ending in '/'

// Handed to SetOwner by pfx_Spawn. The owner arrives as a bare pointer and must be a DCB. The link
// is cleared only if it still names this system, so an object that has since taken another effect
// keeps it.
void clearObjectLink(void* owner, ParticleSystem* system) {
    auto* object = static_cast<DCB*>(owner);
    if (object->effect == system) object->effect = nullptr;
}

bool endsWithNoCase(const std::string& name, const char* ext) {
    const size_t n = std::strlen(ext);
    // The size test must come first, or a name shorter than the extension would give a pointer
    // before its own start.
    return name.size() >= n && strcasecmp(name.c_str() + name.size() - n, ext) == 0;
}

// Every file of the program's "ptl" folder with the extension, by name.
std::vector<std::string> listParticleFiles(const char* ext) {
    std::vector<std::string> names;
    const std::string dir = path_Resolve((g_folder + "ptl").c_str());
    std::error_code ec;
    // The error-code forms are used so that a missing or unreadable folder gives an empty list
    // instead of an exception.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (endsWithNoCase(name, ext) && it->is_regular_file(ec)) names.push_back(name);
    }
    // Directory order is unspecified, so sorting makes the load order the same on every run.
    std::sort(names.begin(), names.end());
    return names;
}

// Reads a pack entry whole, unscrambles a "SCR" 0x01 text and hands it to the manager.
int32_t loadPackEntry(_ParticleManager* manager, const char* name, uint32_t seed) {
    const int32_t size = file_FileSizeEx(name);
    if (size <= 0) return 0;
    auto* buffer = static_cast<uint8_t*>(mem_Alloc(size_t(size), 16));
    if (!buffer) return 0;
    int32_t sections = 0;
    // A short read leaves the section count at 0 but still falls through to the free below.
    if (file_RawLoaderEx(name, buffer) == size) {
        const uint8_t* text = buffer;
        int32_t length = size;
        // The four-byte mark is neither unscrambled nor passed on: a marked entry of 100 bytes
        // gives 96 bytes of text starting at offset 4. With a seed of 0 the entry goes to the
        // manager as it stands, mark included.
        if (seed != 0 && size >= 4 && buffer[0] == 'S' && buffer[1] == 'C' && buffer[2] == 'R' && buffer[3] == 1) {
            util_Descramble(buffer + 4, size - 4, seed);
            text += 4;
            length -= 4;
        }
        sections = manager->LoadBuffer(reinterpret_cast<const char*>(text), length, name);
    }
    // The text is gone after this, so nothing LoadBuffer keeps may point into it.
    mem_Free(buffer);
    return sections;
}

bool isRotorWash(int32_t handle) {
    // Unresolved stock effects hold handle 0, so without this test a spawn by name, whose handle
    // is 0, would pass for rotor wash.
    if (handle <= 0) return false;
    for (int k = PFX_RWDUST; k <= PFX_RWSAND; ++k)
        if (pfx_State.stockEffects.handle[k] == handle) return true;
    return false;
}

// The object's matrix as the effect code uses it: rebuilt from its placement and scale unless the
// object keeps a fixed one.
const FixMatrix& objectMatrix(DCB* object) {
    // The rebuild writes into the object's own matrix, so the call changes the object. The
    // object's scale wins, then its definition's; if both are 0 or there is no definition, the
    // matrix is built unscaled.
    if (!(object->flags & DCB_STATIC_MATRIX)) {
        const PosRecord* pos = reinterpret_cast<const PosRecord*>(object->pos);
        const int32_t scale = object->scale ? object->scale : (object->def ? object->def->scale : 0);
        if (scale) math_MatrixFromPositionScaled(&object->matrix, pos, scale);
        else math_MatrixFromPosition(&object->matrix, pos);
    }
    return object->matrix;
}

bool pointNamed(const ModelPoint* p, const char* name) {
    // The name must be shorter than the field, so its terminator takes part in the compare and a
    // mere prefix fails: "fx" does not match "fx1". The field's size bounds the compare, so a
    // point name that fills it needs no terminator.
    return p && std::strlen(name) < sizeof p->name && strncasecmp(p->name, name, sizeof p->name) == 0;
}
}  // namespace

_ParticleManager* pfx_Manager() { return g_manager; }

// Must be called before pfx_LoadDefinitions, which builds the definition and texture paths from
// it. "game" becomes "game/", a folder already ending in either slash is kept, and null or ""
// leaves the paths relative.
void pfx_SetProgramFolder(const char* folder) {
    g_folder = folder ? folder : "";
    if (!g_folder.empty() && g_folder.back() != '/' && g_folder.back() != '\\') g_folder += '/';
}

// Gives the load order: loose .ptl files, loose files of the second kind, then pack entries by
// slot and table position. The setting picks .ptg or .ptu, never both. A pack number of -1 marks a
// loose file. Names are not compared, so one found both loose and in a pack is listed twice.
std::vector<PfxDefinitionSource> pfx_DefinitionSources() {
    const char* second = cfg_useptg ? ".ptg" : ".ptu";
    std::vector<PfxDefinitionSource> sources;
    for (const char* ext : {".ptl", second})
        for (const std::string& name : listParticleFiles(ext)) sources.push_back({g_folder + "ptl\\" + name, -1});
    for (int slot = 0; slot < kFileArchiveSlots; ++slot) {
        PffArchive* archive = file_GetArchive(slot);
        // An empty slot is passed over rather than ending the walk, as later slots may still hold
        // archives.
        if (!archive || !archive->entries) continue;
        for (uint32_t i = 0; i < archive->header[2]; ++i) {
            // The table's fourth word is never written by the pack tools; a named entry is a used one.
            char name[kPffNameSize + 1] = {};
            // The buffer is one byte longer than the field and zeroed, so a name that fills the
            // whole field still ends in a terminator.
            std::memcpy(name, archive->entries[i].name, kPffNameSize);
            if (!name[0]) continue;
            const char* dot = std::strrchr(name, '.');
            if (!dot || (strcasecmp(dot, ".ptl") != 0 && strcasecmp(dot, second) != 0)) continue;
            sources.push_back({name, slot});
        }
    }
    return sources;
}

// The sign of the pack number alone picks the route; a pack entry is then read by its name. The
// result is the loader's own, with 0 for no manager.
int32_t pfx_LoadDefinitionSource(_ParticleManager* manager, const PfxDefinitionSource& source, uint32_t seed) {
    if (!manager) return 0;
    if (source.pack < 0) return manager->LoadFile(source.path.c_str());
    return loadPackEntry(manager, source.path.c_str(), seed);
}

// Loads once per manager: after a completed load it returns at once, and pfx_Shutdown must come
// before a reload. The result is 0 in every case, so it tells the caller nothing about success.
int32_t pfx_LoadDefinitions(uint32_t seed) {
    // mem_HeapCreate returns 0 on success; after a failure the flag stays false and the next call
    // tries again.
    if (!g_heapMade) g_heapMade = mem_HeapCreate(&g_heap, kWrapHeapId, kWrapHeapSize) == 0;
    if (!g_manager) {
        g_manager = new _ParticleManager;
    } else if (g_manager->IsLoaded()) {
        return 0;
    }
    // The manager exists by now but is not marked loaded, so a later call with the flag cleared
    // still does the full load.
    if (pfx_State.disabled) return 0;
    if (!g_handles.block && g_heapMade) g_handles.Create(&g_heap, int32_t(sizeof(EffectDef*)), kFirstHandles);
    // Tested by count because a manager kept from an earlier disabled call comes through here
    // again. The two classes are registered before any source is read.
    if (g_manager->emitter_classes.Count() == 1) {
        particle_RegisterOrientedEmitter(g_manager);
        particle_RegisterTopAlignedEmitter(g_manager);
    }
    g_manager->SetTextureFolder((g_folder + "tga\\").c_str());
    for (const PfxDefinitionSource& source : pfx_DefinitionSources()) {
        pfx_LoadDefinitionSource(g_manager, source, seed);
        // Runs between sources so that a caller can show progress or keep its window alive during
        // a long load.
        pfx_LoadRefresh();
    }
    // Set even when no source was found. pfx_ResolveStockEffects and pfx_BuildTexturePages do
    // nothing until it is.
    g_manager->SetLoaded(1);
    return 0;
}

// Must follow pfx_LoadDefinitions. A stock name without a definition of its own normally gets a
// clone of "stockeffect" from pfx_FindEffect, so the log line appears only when no handle could be
// given at all.
void pfx_ResolveStockEffects() {
    if (!g_manager || !g_manager->IsLoaded()) return;
    for (int k = 0; k < PFX_STOCK_COUNT; ++k) {
        pfx_State.stockEffects.handle[k] = pfx_FindEffect(pfx_StockNames[k]);
        if (pfx_State.stockEffects.handle[k] == 0) {
            char line[160];
            std::snprintf(line, sizeof line, "Particle Effect Not Found! (%.*s)\n", PFX_STOCK_NAME_SIZE,
                          pfx_StockNames[k]);
            util_ErrLog(line);
        }
    }
    // Rotor-wash effects are told apart by their five handles; a gap in their run is worth a line.
    const int32_t first = pfx_State.stockEffects.handle[PFX_RWDUST];
    // With a first handle of 52 the others should be 53 to 56. New handles are given in the order
    // of asking, so a gap arises when one of the names was looked up earlier. The check only logs;
    // isRotorWash compares the handles one by one and works with gaps.
    for (int k = PFX_RWDUST + 1; k <= PFX_RWSAND; ++k) {
        if (first > 0 && pfx_State.stockEffects.handle[k] != first + (k - PFX_RWDUST)) {
            util_ErrLog("Particle rotor-wash effects do not have consecutive handles\n");
            break;
        }
    }
    // Comes after the lookups because they can add cloned definitions.
    g_manager->ResolveAll();
}

void pfx_BuildTexturePages() {
    if (g_manager && g_manager->IsLoaded()) g_manager->BuildTexturePages();
}

// Unlike pfx_BuildTexturePages this does not ask for the loaded mark, and it resolves before
// building the pages.
void pfx_Prepare() {
    if (!g_manager) return;
    g_manager->ResolveAll();
    g_manager->BuildTexturePages();
}

void pfx_InitGfx() {
    if (g_manager) g_manager->InitGfx();
}

void pfx_ReleaseGfx() {
    if (g_manager) g_manager->ReleaseGfx();
}

// Gives up the texture pages only; the manager, its definitions and the handles stay in use.
void pfx_ReleaseDefinitions() {
    if (g_manager) g_manager->ReleaseTexturePages();
}

void pfx_KillAll() {
    if (g_manager) g_manager->KillAllSystems();
}

// The handle table holds pointers to definitions, so its count and the stock handles are cleared
// along with the manager; pfx_HandleEffect then answers null for an old handle. The disabled and
// unseen flags are kept.
int32_t pfx_Shutdown() {
    delete g_manager;
    g_manager = nullptr;
    // The handles named definitions of that manager.
    g_handleCount = 0;
    pfx_State.stockEffects = PfxStockEffects{};
    return 0;
}

// Returns one handle per name, ignoring case: the table is searched first, and a new slot is taken
// only for a name not yet in it. Returns 0 when disabled, before loading, or when neither the
// effect nor "stockeffect" exists.
int32_t pfx_FindEffect(const char* name) {
    if (pfx_State.disabled || !name || !g_manager || !g_handles.block) return 0;
    for (int32_t i = 0; i < g_handleCount; ++i) {
        auto* def = *static_cast<EffectDef**>(g_handles.At(i));
        if (strcasecmp(def->GetId(), name) == 0) return i + 1;
    }
    EffectDef* def = g_manager->FindEffectDef(name);
    if (!def) {
        EffectDef* stock = g_manager->FindEffectDef("stockeffect");
        if (!stock) return 0;
        def = static_cast<EffectDef*>(stock->Clone(name));
    }
    // The slot just past those in use. If the table cannot supply it, the count stays as it was
    // and the caller gets 0.
    auto** slot = static_cast<EffectDef**>(g_handles.At(g_handleCount));
    if (!slot) return 0;
    *slot = def;
    // The raised count is the new slot's index plus one, so the first handle is 1.
    return ++g_handleCount;
}

EffectDef* pfx_HandleEffect(int32_t handle) {
    if (handle < 1 || handle > g_handleCount) return nullptr;
    return *static_cast<EffectDef**>(g_handles.At(handle - 1));
}

int32_t pfx_HandleCount() { return g_handleCount; }

// Creates one system, or returns null if effects are off or the definition is not found. It does
// not write the owner's effect field; a caller that wants pfx_UpdateObjectEffect to move the
// system must store the result there.
ParticleSystem* pfx_Spawn(const EffectSpawn* r, const SegmentQuery* segment) {
    if (pfx_State.disabled || pfx_State.unseen || !r || !g_manager) return nullptr;
    float p[3], d[3] = {0, 0, 0};
    ptl::fromFix(p, r->pos);
    // A segment's direction wins over the record's, and the record's counts only if one of the two
    // low flag bits is set; otherwise the direction stays zero.
    if (segment) ptl::fromFix(d, segment->direction);
    else if (r->flags & 3) ptl::fromFix(d, r->dir);
    EffectDef* def = nullptr;
    if (r->handle > 0) def = pfx_HandleEffect(r->handle);  // a handle past the table names nothing
    else if (r->name) def = g_manager->FindEffectDef(r->name);
    if (!def) return nullptr;
    // Rotor wash is created without emission of its own; pfx_EmitAt is the call here that adds
    // particles at a given place. The test goes by handle, so the same effect spawned by name
    // emits by itself.
    const int32_t selfEmitting = isRotorWash(r->handle) ? 0 : 1;
    ParticleSystem* s = g_manager->CreateSystem(def, p, d, selfEmitting);
    if (!s) return nullptr;
    if (r->owner) s->SetOwner(r->owner, clearObjectLink);
    if (r->release_callback) s->SetReleaseCallback(r->release_callback, r->release_value);
    // Zeroed first, so slots the query leaves alone read as no volume in pfx_SystemVisible. The
    // volumes are those at the spawn point; moving the system through pfx_SetPosition does not
    // look them up again.
    int32_t hits[4] = {}, n = 0;
    world_QueryBuildingVolumes(r->pos, hits, &n);
    for (int k = 0; k < 4; ++k) s->volumes[k] = uint32_t(hits[k]);
    return s;
}

// Without a position the effect starts at the world origin, and without a segment it has no
// direction, since the record's flags stay 0.
ParticleSystem* pfx_SpawnAt(DCB* owner, const SegmentQuery* segment, const int32_t position[3], int32_t handle) {
    EffectSpawn r{};
    r.owner = owner;
    if (position) std::memcpy(r.pos, position, sizeof r.pos);
    r.handle = handle;
    return pfx_Spawn(&r, segment);
}

ParticleSystem* pfx_SpawnOnObject(DCB* owner, const SegmentQuery* segment, int32_t x, int32_t y, int32_t z,
                                  const char* name) {
    EffectSpawn r{};
    r.owner = owner;
    r.pos[0] = x, r.pos[1] = y, r.pos[2] = z;
    r.name = name;
    return pfx_Spawn(&r, segment);
}

// Returns the number of matching points, not of systems made: with three matches and a maximum of
// 2 it returns 3 and fills two places. A failed spawn still counts and stores null, so callers
// must test the entries.
int32_t pfx_SpawnAtModelPointsList(DCB* object, const ModelNode* model, const char* pointName, const char* effectName,
                                   ParticleSystem** out, int32_t maximum) {
    if (!object || !model || !pointName) return 0;
    EffectSpawn r{};
    r.name = effectName;
    int32_t found = 0;
    // Model points are numbered from 1, so the last index is pointCount itself.
    for (int32_t n = 1; n <= model->pointCount; ++n) {
        const ModelPoint* pt = model_GetPoint(model, n);
        if (!pointNamed(pt, pointName)) continue;
        const FixMatrix& m = objectMatrix(object);
        const FixVec at{pt->pos[0], pt->pos[1], pt->pos[2]}, dir{pt->dir[0], pt->dir[1], pt->dir[2]};
        FixVec wp, wd;
        // The position takes the full transform, the direction only the rotation; moving the
        // direction by the object's place would spoil it.
        math_TransformFix(&m, &at, &wp);
        math_RotateFix(&m, &dir, &wd);
        r.pos[0] = wp.x, r.pos[1] = wp.y, r.pos[2] = wp.z;
        r.dir[0] = wd.x, r.dir[1] = wd.y, r.dir[2] = wd.z;
        // Makes pfx_Spawn read the direction set above.
        r.flags = 2;
        r.owner = object;
        ParticleSystem* s = pfx_Spawn(&r, nullptr);
        if (out && found < maximum) out[found] = s;
        ++found;
    }
    return found;
}

int32_t pfx_SpawnAtModelPoints(DCB* object, const ModelNode* model, const char* pointName, const char* effectName) {
    return pfx_SpawnAtModelPointsList(object, model, pointName, effectName, nullptr, 0);
}

void pfx_SetCallback(ParticleSystem* effect, PfxReleaseCallback callback, void* value) {
    // A null callback is ignored, so this call cannot remove one set earlier.
    if (effect && callback) effect->SetReleaseCallback(callback, value);
}

void pfx_SetPosition(ParticleSystem* effect, const int32_t position[3], int32_t) {
    if (!effect || !position) return;
    float p[3];
    ptl::fromFix(p, position);
    effect->SetPosition(p);
}

// Emits at the given place with a fixed upward direction along the second axis; the last argument
// is not used.
void pfx_EmitAt(ParticleSystem* effect, const int32_t position[3], int32_t) {
    if (!effect || !position) return;
    float p[3];
    ptl::fromFix(p, position);
    const float up[3] = {0, 1, 0};
    effect->EmitOne(p, up);
}

void pfx_Stop(ParticleSystem* effect) {
    if (effect) effect->StopEmitting();
}

// Takes the emitters away, where pfx_Stop only ends their emission.
void pfx_Kill(ParticleSystem* effect) {
    if (effect) effect->RemoveAllEmitters();
}

void pfx_MoveEffect(ParticleSystem* effect, const int32_t position[3], int32_t unused) {
    pfx_SetPosition(effect, position, unused);
}

void pfx_ReleaseEffect(ParticleSystem* effect) { pfx_Stop(effect); }

// Meant for repeated calls while the object moves. With the definition's particlefx2 point found,
// the system follows that point and its direction; otherwise it follows the object's position and
// keeps the direction it had. The result is 0 either way.
int32_t pfx_UpdateObjectEffect(DCB* object) {
    if (!object || !object->effect) return 0;
    const ModelPoint* point = nullptr;
    if (object->model && object->def) point = model_FindPoint(object->model, object->def->particlefx2);
    int32_t at[3] = {object->pos[0], object->pos[1], object->pos[2]};
    ParticleSystem* s = object->effect;
    if (point) {
        const FixMatrix& m = objectMatrix(object);
        const FixVec p{point->pos[0], point->pos[1], point->pos[2]}, d{point->dir[0], point->dir[1], point->dir[2]};
        FixVec wp, wd;
        math_TransformFix(&m, &p, &wp);
        math_RotateFix(&m, &d, &wd);
        at[0] = wp.x, at[1] = wp.y, at[2] = wp.z;
        const int32_t dir[3] = {wd.x, wd.y, wd.z};
        float f[3], fd[3];
        ptl::fromFix(f, at);
        ptl::fromFix(fd, dir);
        s->SetPosition(f);
        s->SetDirection(fd);
        return 0;
    }
    float f[3];
    ptl::fromFix(f, at);
    s->SetPosition(f);
    return 0;
}

void pfx_RemoveObjectEffect(DCB* object) {
    // Acts only if the system still names this object as its owner, so a link to another object's
    // effect is left alone and that effect is not stopped.
    if (!object || !object->effect || object->effect->owner != object) return;
    pfx_Stop(object->effect);
    object->effect = nullptr;
}

void pfx_StopObjectEffects(DCB* object, const char* effectName) {
    if (!g_manager || !object || !effectName) return;
    // The list ends at a sentinel node, not necessarily at null, and a sentinel's data must not be
    // read as a system.
    for (ParticleList::Node* n = g_manager->systems.First(); n && !n->sentinel; n = n->next) {
        auto* s = static_cast<ParticleSystem*>(n->data);
        if (s->owner == object && s->effect && strcasecmp(s->effect->GetId(), effectName) == 0) s->StopEmitting();
    }
}

// Cuts both directions of the link. The object's own effect is stopped first, because
// pfx_RemoveObjectEffect needs the owner still in place; then all its other systems lose their
// owner and callback, so none keeps a pointer to the object. Those others are not stopped.
void pfx_ForgetObject(DCB* object) {
    if (!object) return;
    pfx_RemoveObjectEffect(object);
    object->effect = nullptr;
    if (!g_manager) return;
    for (ParticleList::Node* n = g_manager->systems.First(); n && !n->sentinel; n = n->next) {
        auto* s = static_cast<ParticleSystem*>(n->data);
        if (s->owner == object) s->SetOwner(nullptr, nullptr);
    }
}

namespace {
// One colour byte as 0 to 1: 0xFF gives 1.0 and 0x80 about 0.502.
float channel(uint32_t c, int shift) { return float((c >> shift) & 0xFF) / 255.0f; }
}  // namespace

void pfx_Update() {
    // While paused the systems hold still, but pfx_Draw goes on drawing them.
    if (mission_paused || !g_manager || pfx_State.unseen) return;
    float wind[3];
    ptl::fromFix(wind, env_State.wind);
    for (int k = 0; k < 3; ++k) g_manager->wind[k] = wind[k] * 62.0f;

    const uint32_t sun = env_State.sun.current, sky = env_State.sky.current;
    const uint32_t floorC = env_State.floor.current, ceiling = env_State.ceiling.current;
    const uint32_t gain = env_State.gainTint.current;
    // Outdoor and indoor colours start with full alpha; the lit one keeps the alpha of the gain
    // tint.
    uint32_t outdoor = 0xFF000000u, indoor = 0xFF000000u, lit = gain & 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        // Twice the sky plus 0.707 of the sun, held at 255: with both at 64 the result is 218, and
        // it is full once sky plus weighted sun reaches half.
        const float v = 2.0f * (channel(sky, shift) + 0.707f * channel(sun, shift));
        const uint32_t o = v >= 1.0f ? 255u : uint32_t(v * 255.0f);
        outdoor |= o << shift;
        // A quarter of floor plus ceiling on top of a base of 128: 100 and 60 give 168. Two full
        // channels give 128 + 127 = 255, so the result stays within a byte.
        const uint32_t in = 128u + (((floorC >> shift) & 0xFF) + ((ceiling >> shift) & 0xFF)) / 4u;
        indoor |= std::min(in, 255u) << shift;
        const uint32_t g = (gain >> shift) & 0xFF;
        // Four times the gain, full from 64 up: 32 gives 128. The test comes before the shift so
        // that a large value cannot spill into the next channel.
        lit |= (g < 64 ? 4 * g : 255u) << shift;
    }
    // The indices are fixed: 0 indoor, 1 outdoor, 2 lit. They and the wind are set before the step
    // so that it works with this frame's values.
    g_manager->ambient[0] = indoor;
    g_manager->ambient[1] = outdoor;
    g_manager->ambient[2] = lit;
    g_manager->Update(kStep);
}

void pfx_Draw() {
    if (!g_drawOn || !g_manager) return;
    GfxDevice* dev = ghw_GetDevice();
    if (!dev) return;
    // Set for the particle pass and not put back here, so later drawing must set the fog mode it
    // needs.
    ghw_SetFogMode(0);
    GfxMatrix view{};
    dev->GetTransform(GFXTS_VIEW, &view);
    MatrixF v;
    std::memcpy(&v.m[0][0], &view.m[0][0], sizeof v.m);
    // The device holds the world-to-view matrix; its inverse is the camera's placement in the
    // world, which DrawAll is given.
    const MatrixF camera = math_InvertF(&v);
    g_manager->BeginFrame();
    g_manager->DrawAll(&camera.m[0][0]);
    g_manager->EndFrame();
    // Read after EndFrame, so the count covers the whole pass.
    framerep_Note(FDRAW_PARTICLES, "particles", "", g_manager->quads_drawn);
}

void pfx_SetLodScale(float scale) {
    if (!g_manager) return;
    // Written as a negated test so that NaN is caught along with zero and negatives. The stored
    // scale lies between 1e-6 and 1: 0 becomes 1e-6 and 2.5 becomes 1. Without a manager the value
    // is dropped, so it must be set after loading.
    if (!(scale > 0.0f)) scale = 1e-6f;
    g_manager->lod_scale = std::min(scale, 1.0f);
}

int32_t pfx_ToggleDraw() { return g_drawOn = !g_drawOn; }

int32_t pfx_SphereVisible(const float centre[3], float radius) {
    // With no valid view there is nothing to test against, so the sphere counts as visible.
    if (!view_State.currentValid) return 1;
    int32_t fix[3];
    ptl::toFix(fix, centre);
    const FixVec world{fix[0], fix[1], fix[2]};
    FixVec cam;
    math_TransformFix(&view_State.current.view, &world, &cam);
    // Radius in 16.16 fixed point, 2.0 being 131072; the clamp keeps a huge radius from
    // overflowing the integer.
    const int32_t r = ptl::clampToInt(double(radius) * 65536.0);
    // A result of 1 is the one that hides the sphere; any other counts as visible.
    return view_TestSphere(&view_State.current, &cam, r) == 1 ? 0 : 1;
}

int32_t pfx_SystemVisible(ParticleSystem* system) {
    // Systems without an owner, or that began in no building volume, are not hidden by this test.
    // The first slot alone is checked for that.
    if (!system || !system->owner || system->volumes[0] == 0) return 1;
    for (uint32_t w : system->volumes)
        if (w && (render_VisibilityWord(int32_t(w >> 20)) >> ((w >> 12) & 31) & 1)) return 1;
    return 0;
}

ParticleSoundSet* pfx_FindCollideSound(const char* name) {
    if (!name || !name[0]) return nullptr;
    // Bank B is searched first, so its set wins when both banks have the name.
    if (SndTrigSet* set = sndtrig_FindSet(name, wsnd_BankB())) return set;
    return sndtrig_FindSet(name, wsnd_BankA());
}

// Returns the set it used so that the caller can keep it and pass it next time, which skips the
// search by name. With a null position it only finds the set and plays nothing.
ParticleSoundSet* pfx_PlayCollideSound(const char* name, ParticleSoundSet* set, const float position[3]) {
    if (!set && name) set = pfx_FindCollideSound(name);
    if (!set || !position) return set;
    const Vec3F at{position[0], position[1], position[2]};
    FixVec fix{};
    math_D3DToFixVector(&fix, &at);
    const int32_t pos[3] = {fix.x, fix.y, fix.z};
    wsnd_PlayAtVolume(set, pos, 255);
    return set;
}
