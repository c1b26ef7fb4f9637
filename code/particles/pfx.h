// Particle effects as the rest of the game uses them: loading every definition, the stock effects,
// effect handles, starting effects from a spawn request, binding them to objects, moving, stopping
// and killing them, stepping everything once a frame and drawing it. Positions and directions
// given here are 16.16 game vectors (x, y ground, z up).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "particles/ptldef.h"
#include "particles/ptlmgr.h"
#include "particles/ptltex.h"

struct DCB;
struct ModelNode;
struct SegmentQuery;

// The particle detail 0..2 the frame turns into the level-of-detail scale (no setting changes it).
inline constexpr int32_t pfx_DetailLevel = 2;

using PfxReleaseCallback = void (*)(ParticleSystem* effect, void* value);

// What every caller fills (zero-filled first) to start an effect.
struct EffectSpawn {
    uint32_t flags;    // bits 0 and 1: `dir` is the direction when no segment is given
    int32_t handle;    // 1-based effect handle; 0 or less: use `name`
    const char* name;  // effect definition id
    DCB* owner;        // stored in the live effect; may be null
    int32_t pos[3];    // 16.16
    int32_t dir[3];    // 16.16, any length
    PfxReleaseCallback release_callback;
    void* release_value;
};

// The 75 stock effects, in the order they are resolved.
enum PfxStock : int32_t {
    PFX_AIREXP,
    PFX_BIGSPLASH,
    PFX_BULLVDIRT,
    PFX_BULLVFLESH,
    PFX_BULLVGRASS,
    PFX_BULLVMETAL,
    PFX_BULLVMUD,
    PFX_BULLVSAND,
    PFX_BULLVSNOW,
    PFX_BULLVSTONE,
    PFX_DIRTEXP,
    PFX_POVER_BANA,
    PFX_POVER_CACT,
    PFX_POVER_CBLS,
    PFX_POVER_MRSH,
    PFX_POVER_PALM,
    PFX_POVER_PINE,
    PFX_POVER_SCRB,
    PFX_POVER_SPIN,
    PFX_SMOKEPUFF,
    PFX_TREEFOLIAGEEXP,
    PFX_TREEWOODEXP,
    PFX_WATEREXP,
    PFX_SBOATWAKE,
    PFX_SBOATWAKEF,
    PFX_SNOWMOBILEWAKE,
    PFX_DIRTWAKE,
    PFX_WATERSPLASH,
    PFX_BOATEXP_BUB2M,
    PFX_BOATEXP_BUB2S,
    PFX_BOATEXP_BUBM,
    PFX_BOATEXP_BUBS,
    PFX_BOATEXP_LASTBUBM,
    PFX_BOATEXP_LASTBUBS,
    PFX_BOATEXP_OILM,
    PFX_BOATEXP_SHOCKM,
    PFX_BOATEXP_SHOCKS,
    PFX_DEBRISEXP,
    PFX_DEBRISFLAMEL,
    PFX_DEBRISFLAMEM,
    PFX_DEBRISFLAMES,
    PFX_DEBRISSMOKEL,
    PFX_DEBRISSMOKEM,
    PFX_DEBRISSMOKES,
    PFX_DEMODUST,
    PFX_DEMODUSTM,
    PFX_GIANTEXP,
    PFX_MANFIRE,
    PFX_MANFIRES,
    PFX_MEDSPLASH,
    PFX_LARGESPLASH,
    PFX_RWDUST,
    PFX_RWWATER,
    PFX_RWSNOW,
    PFX_RWGRASS,
    PFX_RWSAND,
    PFX_SHIPSMOKE,
    PFX_SMLSPLASH,
    PFX_VEXPS,
    PFX_VEXPM,
    PFX_VEXPL,
    PFX_VEXPSL,
    PFX_BURNSCAR,
    PFX_DUSTBOUNCE,
    PFX_DUSTBOUNCES,
    PFX_DUSTBOUNCEF,
    PFX_HELOGROUNDHIT,
    PFX_TYPE5BUBS,
    PFX_TYPE6BUBS,
    PFX_BOAT01STEAM,
    PFX_BOATEXPSEC,
    PFX_PDUST_S,
    PFX_PDUST_M,
    PFX_PDUST_L,
    PFX_SHOCKWATER,
    PFX_STOCK_COUNT
};
// The stock effect names, in PfxStock order.
constexpr int PFX_STOCK_NAME_SIZE = 24;
extern const char pfx_StockNames[PFX_STOCK_COUNT][PFX_STOCK_NAME_SIZE];

// The stock effect handles, filled when the definitions load; 0 or below: missing.
struct PfxStockEffects {
    int32_t handle[PFX_STOCK_COUNT];
};

// The particle module's record.
struct PfxState {
    uint8_t disabled = 0;  // 1 after "/NOPARTICLES": no definitions load and no effect starts
    // 1 on a host that draws nothing (a dedicated server): the definitions and handles stay (the
    // effect messages to the clients name them) but no effect starts, so nothing is stepped; the
    // game reads nothing back from an effect but its end, which only unlinks it from its owner.
    uint8_t unseen = 0;
    PfxStockEffects stockEffects{};
};
extern PfxState pfx_State;
// Puts the record back to its start state: particles enabled, no stock effect resolved.
void pfx_Reset();
// Turns the particles off (1) or on (0).
void pfx_SetDisabled(uint8_t disabled);
// 1: nothing shows the particles (a dedicated server): every live effect ends and no other starts;
// 0: effects start again.
void pfx_SetUnseen(uint8_t unseen);

// ---- loading and the device
// One file of particle definitions as the game finds it: a loose file of the "ptl" folder (pack
// -1, path as the manager opens it) or a named entry of the pack mounted in slot `pack`.
struct PfxDefinitionSource {
    std::string path;
    int32_t pack = -1;
};
// Every file pfx_LoadDefinitions reads, in its order: the loose "ptl\*.ptl" files, then the loose
// ones of the second kind (".ptg" with cfg_useptg, else ".ptu"), each by name; then the packs'
// entries of those two kinds, slot by slot in table order.
std::vector<PfxDefinitionSource> pfx_DefinitionSources();
// Reads one source into `manager` as the game does (a pack's "SCR" 0x01 text unscrambled with
// `seed`); the number of sections it added, 0 when it cannot be read.
int32_t pfx_LoadDefinitionSource(_ParticleManager* manager, const PfxDefinitionSource& source, uint32_t seed);
int32_t pfx_LoadDefinitions(uint32_t seed);
void pfx_ResolveStockEffects();
void pfx_BuildTexturePages();
// The loading screen's refresh, called between the definition files and while the texture pages
// are built: the mission's loadscr_Refresh, which the program installs at start-up (start-up
// refuses to go on without it). pfx_LoadRefresh calls it (nothing while none is installed).
void pfx_SetLoadRefresh(void (*refresh)());
int32_t pfx_HasLoadRefresh();
void pfx_LoadRefresh();
void pfx_Prepare();
void pfx_ReleaseDefinitions();
void pfx_KillAll();
// Deletes the particle manager and everything it holds; safe when nothing was made. 0.
int32_t pfx_Shutdown();
// The one manager (null before the first load and after shutdown).
_ParticleManager* pfx_Manager();
// The particle definition folder and, for tests and tools, another one ("" = the working folder).
void pfx_SetProgramFolder(const char* folder);

// ---- effects
// The 1-based handle of a named effect; an unknown name gets a copy of "stockeffect". 0 when
// particles are disabled or nothing serves.
int32_t pfx_FindEffect(const char* name);
// The definition of a handle; null for a handle outside the table.
EffectDef* pfx_HandleEffect(int32_t handle);
int32_t pfx_HandleCount();
ParticleSystem* pfx_Spawn(const EffectSpawn* request, const SegmentQuery* segment);
ParticleSystem* pfx_SpawnAt(DCB* owner, const SegmentQuery* segment, const int32_t position[3], int32_t handle);
ParticleSystem* pfx_SpawnOnObject(DCB* owner, const SegmentQuery* segment, int32_t x, int32_t y, int32_t z,
                                  const char* name);
int32_t pfx_SpawnAtModelPoints(DCB* object, const ModelNode* model, const char* pointName, const char* effectName);
int32_t pfx_SpawnAtModelPointsList(DCB* object, const ModelNode* model, const char* pointName, const char* effectName,
                                   ParticleSystem** out, int32_t maximum);
void pfx_SetCallback(ParticleSystem* effect, PfxReleaseCallback callback, void* value);
// These four accept a null effect and then do nothing.
void pfx_SetPosition(ParticleSystem* effect, const int32_t position[3], int32_t unused);
void pfx_EmitAt(ParticleSystem* effect, const int32_t position[3], int32_t unused);
void pfx_Stop(ParticleSystem* effect);
void pfx_Kill(ParticleSystem* effect);
// Moves a live effect to a position (the rotor downwash's form of pfx_SetPosition).
void pfx_MoveEffect(ParticleSystem* effect, const int32_t position[3], int32_t unused);
// Ends a live effect: it emits no more and its particles finish their lives.
void pfx_ReleaseEffect(ParticleSystem* effect);

// ---- effects bound to objects
int32_t pfx_UpdateObjectEffect(DCB* object);
void pfx_RemoveObjectEffect(DCB* object);
void pfx_StopObjectEffects(DCB* object, const char* effectName);
// Called when an object is deleted: its bound effect stops, and every live effect it owns forgets
// it, so a slot used again never receives a dead object's effects.
void pfx_ForgetObject(DCB* object);

// ---- every frame
void pfx_Update();
void pfx_Draw();
void pfx_SetLodScale(float scale);
int32_t pfx_ToggleDraw();
int32_t pfx_SphereVisible(const float centre[3], float radius);
int32_t pfx_SystemVisible(ParticleSystem* system);

// ---- collision sounds
// The sound set of the name: the mission's sound bank first, then the common one; null for none.
ParticleSoundSet* pfx_FindCollideSound(const char* name);
// Plays the set (found by name when none is given) at a particle-space position at full volume;
// the set, or null when there is none.
ParticleSoundSet* pfx_PlayCollideSound(const char* name, ParticleSoundSet* set, const float position[3]);
