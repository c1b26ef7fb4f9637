// The particle manager: owns the definitions, the emitter class registry, the live systems, the
// texture references and pages and the private heap of particle blocks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/mem.h"
#include "engine/namemap.h"
#include "particles/ptldef.h"
#include "particles/ptlindex.h"

class ParticleEmitter;
class ParticleSystem;
struct ParticlePage;

// The report hook. Codes: 0 system made, 1 system killed (0 keeps it alive outside the manager),
// 2 emitter block set up, 3 emitter removed (0 keeps it), 4 id already in use (2 or 3 drop the new
// definition), 5 message text.
using ParticleClientCallback = int (*)(_ParticleManager* manager, int code, void* data, void* user);

using EmitterFactory = ParticleEmitter* (*)(_ParticleManager* manager, ParticleDef* def);
using EmitterTest = int (*)(uint32_t flags, uint32_t move, int32_t user);

struct EmitterClass {
    EmitterFactory factory;
    EmitterTest test;
    uint32_t flag_mask;
    uint32_t move_mask;
    int32_t user;
};

// Where an emitter starts: position, direction, emission value (self-emitting when not 0).
struct EmitterSpawn {
    float position[3];
    float direction[3];
    int32_t emission;
    float count_scale;
    int32_t driven_by_parent;
};

// Flag words of a particle definition's `flags`.
enum : uint32_t {
    PTL_NOVISNOUPDATE = 0x1,
    PTL_INITIALYCLIP = 0x2,
    PTL_NEVERAGE = 0x4,
    PTL_TOPALIGN = 0x8,
    PTL_ONMYDEATH = 0x10,
    PTL_USEPARENTSCALE = 0x20,
    PTL_USEPARENTCOLOR = 0x40,
    PTL_USEPARENTALPHA = 0x80,
    PTL_YAWANDPITCH = 0x100,
    PTL_HAZE = 0x200,
    PTL_GLOBALWIND = 0x400,
    PTL_FOCALWIND = 0x800,
    PTL_FOCALWINDFORCEAGING = 0x1000,
    PTL_COLLIDEBOUNCE = 0x2000,
    PTL_COLLIDESLIDE = 0x4000,
    PTL_COLLIDEKILL = 0x8000,
    PTL_EMITVECTOR = 0x10000,
    PTL_POSITIONINTERPOLATE = 0x20000,
    PTL_FOREVEREMIT = 0x40000,
    PTL_POSITIONRELATIVE = 0x80000,
    PTL_USEPARENTROTATIONS = 0x100000,
    PTL_GFXFLIPRAND = 0x200000,
    PTL_CONTROLEDALLIGNMENT = 0x400000,
    PTL_SIGNEDROTATIONS = 0x800000,
    PTL_ONEFRAME = 0x1000000,
    PTL_BURSTDISTRIBUTE = 0x2000000,
    PTL_AMBIENTCOLOR = 0x4000000,
};
// Move words of a particle definition's `move`.
enum : uint32_t { PTL_NORMAL = 1, PTL_GRAVITATE = 2, PTL_ORBIT = 4, PTL_WANDER = 8, PTL_BUBBLE = 0x10 };

// One particle of an emitter's block. A new record is zero-filled first.
struct Particle {
    uint8_t seq;           // the emitter's sequence at birth (level-of-detail thinning)
    uint32_t table_flags;  // 0x1 alpha, 0x2 red, 0x4 green, 0x8 blue, 0x10 scale, 0x20 animated, 0x80 bump-lit
    uint32_t color;        // base ARGB
    int32_t downwash;      // rotor-downwash volume of its birth position (the kinds write it)
    float life;            // seconds left
    const ParticleGraphic* graphic;
    float pos[3];
    float vel[3];  // per second
    float phase;   // 0 at birth, 256 at the end of its life
    float phase_rate;
    float scale;
    float roll;  // degrees
    float roll_speed;
    int32_t drawn;
};
// Child emission state carried after the Particle fields when the emitter has a child.
struct ChildEmission {
    float countdown;
    float interval;
    int32_t remaining;
};

// The look of a particle now: its colour through the graphic's bound tables at its phase, lit by
// `light` (alpha unlit), and its size through the scale table.
void particle_CurrentLook(const Particle& p, uint32_t light, uint32_t* color, float* scale);

// The particle code's 15-bit random source: seedable, one shared state, so a fixed seed replays a run.
void particle_SeedRandom(uint32_t seed);
int32_t particle_Random();

// The base emitter: owns a fixed block of particle records, emits over time or on demand and
// simulates its particles in fixed steps.
class ParticleEmitter {
public:
    ParticleEmitter(_ParticleManager* manager, ParticleDef* def);
    virtual ~ParticleEmitter();
    virtual void Init(const EmitterSpawn& spawn, ParticleSystem* system);
    virtual int32_t RecordSize();
    virtual int32_t Update(float dt);
    virtual void Move(float dt);
    virtual void EmitOverTime(float dt);
    virtual int32_t SpawnParticle(const float at[3], const float axis[3], float sinceBirth, float offset,
                                  int32_t parentIndex, ParticleEmitter* parent, int32_t distribute);
    virtual void RandomDirection(float out[3], const float axis[3], float spread, float skip);
    virtual void BurstDirection(float out[3], const float axis[3], float spread, float skip);
    // Drawing (pass 0 only): queue the emitter's screen box, write its particles' depth keys, write
    // the quads of the listed particles.
    virtual void QueueForDraw(int32_t pass);
    virtual void WriteVertices(int32_t pass, const uint32_t* indices, int32_t count);
    virtual int32_t WriteDepthKeys(ParticlePool* keys, int32_t stride, int32_t first);
    virtual void OnGfxRelease() {}
    virtual void OnGfxInit() {}
    virtual int32_t IsAlive();
    virtual void StopEmitting();
    virtual void GetCounts(int32_t* live, int32_t* left, int32_t* ignored, int32_t* peakOut);
    static ParticleEmitter* Create(_ParticleManager* manager, ParticleDef* def);

    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;

    Particle* At(int32_t i) { return reinterpret_cast<Particle*>(particles + int64_t(i) * record_size); }
    ChildEmission* ChildAt(int32_t i) {
        return reinterpret_cast<ChildEmission*>(child_states + int64_t(i) * record_size);
    }

    ParticleDef* def;
    _ParticleManager* manager;
    ParticleEmitter* child = nullptr;
    ParticleSystem* system = nullptr;
    int32_t initialised = 0;
    // The definition's flags as this emitter uses them (AMBIENTCOLOR added here for blended
    // graphics, never on the shared definition).
    uint32_t flags = 0;
    float pos[3] = {}, prev_pos[3] = {}, dir[3] = {0, 1, 0};
    float orient[16] = {}, orient_inv[16] = {};
    uint32_t light = 0xFFFFFFFF;
    int32_t use_gravity_mask = 0;
    float last_azimuth = 0;
    float bounds_min[3] = {}, bounds_max[3] = {};
    uint8_t* particles = nullptr;
    uint8_t* child_states = nullptr;
    int32_t max_particles = 0;
    int32_t count = 0;
    int32_t record_size = 0;
    int32_t self_emitting = 1;
    int32_t driven = 0;
    float phase_rate = 0, phase = 0, countdown = 0, interval = 0;
    int32_t emissions_left = 0;
    int32_t peak = 0;
    uint8_t sequence = 0;
    float age = 0, age_adj = 0, bump_scale = 0, gravity_accel = 0, drag_factor = 0, view_offset = 0, carry = 0;

protected:
    void ChildEmit(float dt);
    // One particle's motion step shared by every kind: position, gravity (along y with NORMAL,
    // toward the emitter with GRAVITATE), drag, roll, life and phase. `drag` is dt x drag_factor.
    void StepParticle(Particle* p, float dt, bool normal, float drag);
    // The quad corners of particle `p` turned into the world: a row-major 3x3 applied to row
    // vectors. The base writer's is the roll about z times the camera's rotation.
    using CornerMatrixFn = void (*)(ParticleEmitter* self, Particle* p, float out[9]);
    // The base vertex writer with the corner matrix of the caller's kind (null: the camera's).
    void WriteQuads(int32_t pass, const uint32_t* indices, int32_t count, CornerMatrixFn corner);
    template <bool kPlain>
    void WriteQuadsAs(const uint32_t* indices, int32_t count, CornerMatrixFn corner, int32_t step);
    // The sphere around the bounds (centre the box centre, radius half its diagonal, 0.01 when 0).
    void BoundsSphere(float centre[3], float* radius) const;
};

// Per-particle words appended by the emitter kinds after the Particle (and ChildEmission).
struct ParticleOrient {
    float yaw, yaw_speed;      // degrees, degrees per second
    float pitch, pitch_speed;  // degrees, degrees per second
    float orbit_speed;         // radians per second
};

// The kind for per-particle yaw and pitch, orbits, wind, downwash pushes, particles that move with
// the emitter, inherited alignment and quads fixed in the world.
class OrientedEmitter : public ParticleEmitter {
public:
    using ParticleEmitter::ParticleEmitter;
    void Init(const EmitterSpawn& spawn, ParticleSystem* system) override;
    int32_t RecordSize() override;
    void Move(float dt) override;
    int32_t SpawnParticle(const float at[3], const float axis[3], float sinceBirth, float offset, int32_t parentIndex,
                          ParticleEmitter* parent, int32_t distribute) override;
    void WriteVertices(int32_t pass, const uint32_t* indices, int32_t count) override;
    static ParticleEmitter* Create(_ParticleManager* manager, ParticleDef* def);

    ParticleOrient* OrientAt(int32_t i) { return reinterpret_cast<ParticleOrient*>(extras + int64_t(i) * record_size); }

    uint8_t* extras = nullptr;
    float wind[3] = {};
    float orbit_frame[16] = {};
};

// The kind whose quads turn their up axis along the particle's motion.
class TopAlignedEmitter : public OrientedEmitter {
public:
    using OrientedEmitter::OrientedEmitter;
    void WriteVertices(int32_t pass, const uint32_t* indices, int32_t count) override;
    static ParticleEmitter* Create(_ParticleManager* manager, ParticleDef* def);
};

void particle_RegisterOrientedEmitter(_ParticleManager* manager);
void particle_RegisterTopAlignedEmitter(_ParticleManager* manager);
int particle_TopAlignTest(uint32_t flags, uint32_t move, int32_t user);

// One quad corner as the particle buffers hold it (28 bytes: position, diffuse, specular, uv).
struct ParticleVertex {
    float x, y, z;
    uint32_t diffuse;
    uint32_t specular;
    float u, v;
};
static_assert(sizeof(ParticleVertex) == 28, "a particle vertex keeps its 28 bytes");
constexpr uint32_t kParticleFvf = 0x1C2;  // position, diffuse, specular, one 2D texture coordinate
constexpr int32_t kParticleQuads = 10000;

// One emitter queued for drawing; after projection the centre holds (screen x, screen y,
// 1 - depth) and the extents (screen radius, screen radius, depth extent).
struct ParticleDrawEntry {
    ParticleEmitter* emitter;
    int32_t drawn;
    float centre[3];
    float radius;
    float extent[3];
};
struct ParticleDepthKey {
    float key;  // distance along the camera's forward axis
    int32_t entry;
};

// A live effect: one emitter per particle definition of its effect, plus child emitters.
class ParticleSystem {
public:
    // Called when the system is destroyed while an owner still holds it: the owner clears its own
    // link (for an object, its `effect` field) when that link still names this system.
    using OwnerRelease = void (*)(void* owner, ParticleSystem* system);
    using ReleaseCallback = void (*)(ParticleSystem* system, void* value);

    explicit ParticleSystem(_ParticleManager* manager);
    ~ParticleSystem();
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    void SetReleaseCallback(ReleaseCallback fn, void* value);
    void SetOwner(void* ownerObject, OwnerRelease release);
    void SetPosition(const float position[3]);
    void SetDirection(const float direction[3]);
    void EmitOne(const float position[3], const float direction[3]);
    void StopEmitting();
    void RemoveEmitter(ParticleList::Node* node);
    void RemoveAllEmitters();

    _ParticleManager* manager;
    EffectDef* effect = nullptr;
    ParticleList emitters;
    uint32_t volumes[4] = {};
    int32_t visible = 1;
    float direction[3] = {0, 0, 0};
    void* owner = nullptr;
    OwnerRelease owner_release = nullptr;
    ReleaseCallback release = nullptr;
    void* release_value = nullptr;
};

class _ParticleManager {
public:
    _ParticleManager();
    ~_ParticleManager();
    _ParticleManager(const _ParticleManager&) = delete;
    _ParticleManager& operator=(const _ParticleManager&) = delete;

    int IsLoaded() const { return loaded; }
    void SetLoaded(int value) { loaded = value; }
    int SetTextureFolder(const char* folder);
    void SetCallback(ParticleClientCallback fn, void* user) {
        callback = fn;
        callback_user = user;
    }
    int Message(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int LoadFile(const char* fileName);
    int LoadBuffer(const char* text, int32_t length, const char* sourceName);
    int AddSections(const std::vector<DefSection>& sections, const char* sourceName);
    int ResolveAll();
    ParticleDef* FindParticleDef(const char* id);
    EffectDef* FindEffectDef(const char* id);
    TableDef* FindTable(const char* id, int32_t modifier);
    TableDef* FindTable(std::string_view lowerId, int32_t modifier);                 // an id already lower-cased
    TableDef* FindTable(std::string_view lowerId, uint64_t hash, int32_t modifier);  // and its index hash
    int ResolveFunction(ParticleFunc* func);
    // Append a definition to the list of its kind and to the id lookup (ids are fixed once listed).
    void ListParticleDef(ParticleDef* def);
    void ListEffectDef(EffectDef* def);
    // The same with the id lower-cased and its index hash made already.
    void ListParticleDef(ParticleDef* def, std::string_view lowerId, uint64_t hash);
    void ListEffectDef(EffectDef* def, std::string_view lowerId, uint64_t hash);
    void ListTableDef(TableDef* def);

    void RegisterEmitterClass(EmitterFactory factory, EmitterTest test, uint32_t flagMask, uint32_t moveMask,
                              int32_t user);
    const EmitterClass* FindEmitterClass(uint32_t flags, uint32_t move);

    ParticleSystem* CreateSystem(EffectDef* effect, const float position[3], const float direction[3],
                                 int32_t emission);
    void KillAllSystems();
    // Steps every live system once; emitters and systems that report dead are removed.
    void Update(float dt);
    int32_t GetSystemCount() const { return systems.Count(); }
    ParticleSystem* GetSystem(int32_t index) const;

    // Texture references and pages.
    ParticleTexture* AddTextureRef(const char* fileName, int32_t blendKind);
    // The same with the name's index key made already (as TextureKey makes it).
    ParticleTexture* AddTextureRef(const char* fileName, int32_t blendKind, std::string_view key);
    // A texture reference's index key: "kind:name", the name lower-cased and cut as a reference
    // stores it.
    static std::string_view TextureKey(char (&out)[kParticlePathLen + 16], const char* file, int32_t kind);
    void ReleaseTextureRef(ParticleTexture* ref);
    int ReadTextureSize(ParticleTexture* ref);
    int BuildTexturePages();
    void ReleaseTexturePages();

    // Drawing (the particle buffers, the frame and its batches).
    void InitGfx();
    void ReleaseGfx();
    void BeginFrame();
    void DrawAll(const float camera[16]);
    void EndFrame();
    void SortAndDraw();
    void SortGroup(ParticleDrawEntry** entries, int32_t n, int32_t axisCode, int32_t tried);
    void DrawGroup(ParticleDrawEntry** entries, int32_t n);
    int32_t ReserveQuads(int32_t n, ParticleVertex** vertices, uint16_t** indices, int32_t* firstQuad);
    int32_t SelectPage(ParticlePage* page, int32_t spare);
    void Flush(int32_t wrap);
    // Outlines of draw groups and entries, drawn with lines (depth test off) while debug_outlines
    // is set; nothing sets it in the game.
    void DebugRect(float left, float top, float right, float bottom, uint32_t color);
    void DebugBox(const float lo[3], const float hi[3], uint32_t color);
    void DebugEntry(const ParticleDrawEntry* entry, uint32_t color);
    // Appends a draw entry; false when the pool cannot grow.
    bool QueueEntry(ParticleEmitter* emitter, const float centre[3], float radius, int32_t liveCount);

    // Hook entry for the definitions and emitters; without a hook the answer is `fallback`.
    int Report(int code, void* data, int fallback);

    // Tools see every finished page's pixels here, before its material is made (null in the game).
    using PageSink = void (*)(const ParticlePage* page, const uint32_t* pixels, void* user);
    PageSink page_sink = nullptr;
    void* page_sink_user = nullptr;

    ParticlePool pools[4];
    std::vector<uint32_t> page_pixels;  // the page builder's buffer
    // Lower-cased id to the definitions of that id, in list order, so lookups stay fast with
    // thousands of definitions.
    PtlNameIndex<ParticleDef*> particle_index;
    PtlNameIndex<EffectDef*> effect_index;
    PtlNameIndex<std::vector<TableDef*>> table_index;
    // Lower-cased file name and blend kind (as "kind:name") to the texture reference.
    PtlNameIndex<ParticleTexture*> texture_index;
    ParticleList emitter_classes, effect_defs, particle_defs, table_defs, systems, pages, textures;
    ParticleClientCallback callback = nullptr;
    void* callback_user = nullptr;
    fastmemmanager heap{};
    int heap_made = 0;
    char texture_folder[kParticlePathLen] = {};
    uint32_t ambient[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0};  // indoor, outdoor, gain
    float lod_scale = 1.0f;
    int32_t loaded = 0;
    // While ResolveAll runs, its pass number (0 otherwise): a particle definition resolved in full
    // once in a pass is not resolved again by the same pass (nothing a pass does can change it).
    int32_t resolve_pass = 0;
    int32_t resolve_passes = 0;
    float wind[3] = {};  // per second, particle space; the oriented kinds read it

    // Drawing state. pools[0] draw entries, [1] entry pointers, [2] depth keys, [3] particle indices.
    int32_t capacity = kParticleQuads;
    struct GfxVertexBuffer* vb = nullptr;
    struct GfxIndexBuffer* ib = nullptr;
    ParticlePage* current_page = nullptr;
    int32_t planned = 0, written = 0, reserved = 0, locked = 0, append = 0;
    ParticleVertex* lock_vertices = nullptr;
    uint16_t* lock_indices = nullptr;
    int32_t quads_drawn = 0, draw_calls = 0, pass = 0;
    int32_t entry_count = 0, key_count = 0;
    int32_t debug_outlines = 0;
    float camera[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float forward[3] = {0, 0, 1};
    float view[16] = {}, projection[16] = {};
    int32_t viewport[4] = {0, 0, 1, 1};  // x, y, width, height
    float depth_range[2] = {0, 1};
};

// Light direction of bump-lit particles.
extern const float particle_LightDir[3];
