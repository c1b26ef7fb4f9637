// The particle manager: owns the definitions, the emitter class registry, the live systems, the
// texture references and pages and the private heap of particle blocks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/mem.h"
#include "particles/ptldef.h"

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

// The base emitter. Its simulation belongs to the emitter module; here it is made, initialised
// with its spawn record and deleted.
class ParticleEmitter {
public:
    ParticleEmitter(_ParticleManager* manager, ParticleDef* def);
    virtual ~ParticleEmitter() = default;
    virtual void Init(const EmitterSpawn& spawn);
    static ParticleEmitter* Create(_ParticleManager* manager, ParticleDef* def);

    _ParticleManager* manager;
    ParticleDef* def;
    ParticleSystem* system = nullptr;
    int32_t initialised = 0;
    int32_t self_emitting = 1;
    EmitterSpawn spawn{};
};

// A live effect: one emitter per particle definition of its effect.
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
    void SetDirection(const float direction[3]);

    _ParticleManager* manager;
    ParticleList emitters;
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
    int ResolveFunction(ParticleFunc* func);
    // Append a definition to the list of its kind and to the id lookup (ids are fixed once listed).
    void ListParticleDef(ParticleDef* def);
    void ListEffectDef(EffectDef* def);
    void ListTableDef(TableDef* def);

    void RegisterEmitterClass(EmitterFactory factory, EmitterTest test, uint32_t flagMask, uint32_t moveMask,
                              int32_t user);
    const EmitterClass* FindEmitterClass(uint32_t flags, uint32_t move);

    ParticleSystem* CreateSystem(EffectDef* effect, const float position[3], const float direction[3],
                                 int32_t emission);
    void KillAllSystems();
    int32_t GetSystemCount() const { return systems.Count(); }
    ParticleSystem* GetSystem(int32_t index) const;

    // Texture references and pages.
    ParticleTexture* AddTextureRef(const char* fileName, int32_t blendKind);
    void ReleaseTextureRef(ParticleTexture* ref);
    int ReadTextureSize(ParticleTexture* ref);
    int BuildTexturePages();
    void ReleaseTexturePages();

    // Hook entry for the definitions and emitters; without a hook the answer is `fallback`.
    int Report(int code, void* data, int fallback);

    // Tools see every finished page's pixels here, before its material is made (null in the game).
    using PageSink = void (*)(const ParticlePage* page, const uint32_t* pixels, void* user);
    PageSink page_sink = nullptr;
    void* page_sink_user = nullptr;

    ParticlePool pools[4];
    std::vector<uint32_t> page_pixels;  // the page builder's buffer
    // Hash maps looked up by views, so that a lookup makes no string.
    struct ViewHash {
        using is_transparent = void;
        size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
    };
    template <typename T>
    using ViewMap = std::unordered_map<std::string, T, ViewHash, std::equal_to<>>;
    // Lower-cased id to the definitions of that id, in list order, so lookups stay fast with
    // thousands of definitions.
    ViewMap<ParticleDef*> particle_index;
    ViewMap<EffectDef*> effect_index;
    ViewMap<std::vector<TableDef*>> table_index;
    // Lower-cased file name and blend kind (as "kind:name") to the texture reference.
    ViewMap<ParticleTexture*> texture_index;
    ParticleList emitter_classes, effect_defs, particle_defs, table_defs, systems, pages, textures;
    ParticleClientCallback callback = nullptr;
    void* callback_user = nullptr;
    fastmemmanager heap{};
    int heap_made = 0;
    char texture_folder[kParticlePathLen] = {};
    uint32_t ambient[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0};
    float lod_scale = 1.0f;
    int32_t loaded = 0;
};

// Light direction of bump-lit particles and the wind vector the effect layer updates every frame.
extern const float particle_LightDir[3];
extern float particle_Wind[3];
