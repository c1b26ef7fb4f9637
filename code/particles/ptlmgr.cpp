// The particle manager: loading with the duplicate rule, lookups, the emitter class registry and
// the live systems.
#include <strings.h>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstdarg>
#include <cstring>

#include "engine/file.h"
#include "engine/mem.h"
#include "particles/ptlmgr.h"
#include "particles/ptltex.h"

// Turns sections of definition text into particle, effect and table definitions, then builds live
// systems from them. Each definition sits in an owning list and in a lower-cased name index, and
// the two must be kept in step. Loading comes first, then ResolveAll links definitions to tables
// and to each other, and CreateSystem refuses an effect that is not resolved. Emitter classes must
// be registered before a load, because a definition's class is picked as it is loaded. One report
// hook is asked about duplicates, kills and messages, and its answer can change who owns an
// object.
const float particle_LightDir[3] = {-0.57735f, -0.57735f, 0.57735f};

namespace {
constexpr int64_t kParticleHeapSize = 2097152;
constexpr int32_t kParticleHeapId = 2340;

// An id lower-cased (ids longer than a field are cut as the field cuts them).
using LowerId = LowerName<kParticleIdLen * 2>;
// The definition listed under an id (its lower-cased form `low`); when the listed one's id changed
// after listing, the list is searched.
template <typename Def>
Def* findListed(PtlNameIndex<Def*>& index, const ParticleList& list, const char* id, std::string_view low,
                uint64_t hash) {
    // The index decides whether the id exists at all: an id without an entry gives null and the
    // list is not walked.
    Def** found = index.Find(low, hash);
    if (!found) return nullptr;
    if (strcasecmp((*found)->GetId(), id) == 0) return *found;
    // Reached when the indexed definition now carries another id. The walk is linear, but it can
    // still find a later definition that was listed under the same id.
    for (ParticleList::Node* n = list.First(); n && !n->sentinel; n = n->next) {
        auto* d = static_cast<Def*>(n->data);
        if (strcasecmp(d->GetId(), id) == 0) return d;
    }
    return nullptr;
}
}  // namespace

// ---- emitters and systems

ParticleSystem::ParticleSystem(_ParticleManager* m) : manager(m) {}

ParticleSystem::~ParticleSystem() {
    // The release hook runs first, while the system still has its emitters; the owner is told
    // last, when they are gone.
    if (release) release(this, release_value);
    while (ParticleList::Node* n = emitters.First()) delete static_cast<ParticleEmitter*>(emitters.Remove(n));
    if (owner && owner_release) owner_release(owner, this);
}

void ParticleSystem::SetReleaseCallback(ReleaseCallback fn, void* value) {
    release = fn;
    release_value = value;
}

void ParticleSystem::SetOwner(void* ownerObject, OwnerRelease fn) {
    owner = ownerObject;
    owner_release = fn;
}

// ---- the manager

_ParticleManager::_ParticleManager() {
    // The pools below draw on the main heap, so it has to exist before them.
    if (!mem_State.mainHeap.region) mem_Init();
    static const int32_t sizes[4][2] = {{int32_t(sizeof(ParticleDrawEntry)), 300},
                                        {int32_t(sizeof(ParticleDrawEntry*)), 300},
                                        {int32_t(sizeof(ParticleDepthKey)), 3000},
                                        {int32_t(sizeof(uint32_t)), 3000}};
    for (int i = 0; i < 4; ++i) pools[i].Create(&mem_State.mainHeap, sizes[i][0], sizes[i][1]);
    // Remembers whether the heap was really made, so that the destructor does not destroy one that
    // failed.
    heap_made = mem_HeapCreate(&heap, kParticleHeapId, kParticleHeapSize) == 0;
    // The base kind has no test and takes only the flags in its mask and the moves NORMAL and
    // GRAVITATE (0x3). A definition with PTL_TOPALIGN (0x8) or PTL_ORBIT falls outside and needs
    // another registered class.
    RegisterEmitterClass(ParticleEmitter::Create, nullptr, 0x7B700F7, 0x3, 0);
}

// Teardown runs from users to used: live systems go before the heap and the definitions their
// emitters point to, and the pools go last.
_ParticleManager::~_ParticleManager() {
    ReleaseGfx();
    while (ParticleList::Node* n = systems.First()) delete static_cast<ParticleSystem*>(systems.Remove(n));
    if (heap_made) mem_HeapDestroy(&heap);
    heap_made = 0;
    while (ParticleList::Node* n = effect_defs.First()) {
        auto* e = static_cast<EffectDef*>(effect_defs.Remove(n));
        // The effect only refers to these particle definitions; the manager's own list deletes
        // them in the next loop, so the links are dropped first.
        e->particle_defs.Clear();
        delete e;
    }
    while (ParticleList::Node* n = particle_defs.First()) delete static_cast<ParticleDef*>(particle_defs.Remove(n));
    ReleaseTexturePages();
    while (ParticleList::Node* n = textures.First()) delete static_cast<ParticleTexture*>(textures.Remove(n));
    while (ParticleList::Node* n = table_defs.First()) delete static_cast<TableDef*>(table_defs.Remove(n));
    while (ParticleList::Node* n = emitter_classes.First())
        delete static_cast<EmitterClass*>(emitter_classes.Remove(n));
    for (ParticlePool& p : pools) p.Destroy();
}

// Returns the length of the folder as stored, plus one for the terminator: "fx" gives 3, and null,
// stored as an empty folder, gives 1.
int _ParticleManager::SetTextureFolder(const char* folder) {
    particle_CopyText(texture_folder, sizeof texture_folder, folder ? folder : "");
    return static_cast<int>(std::strlen(texture_folder)) + 1;
}

int _ParticleManager::Report(int code, void* data, int fallback) {
    return callback ? callback(this, code, data, callback_user) : fallback;
}

// Text beyond 511 characters is cut. The hook receives a pointer into this call's stack, so it
// must copy the text to keep it.
int _ParticleManager::Message(const char* format, ...) {
    if (!callback) return 0;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return callback(this, 5, text, callback_user);
}

// Returns 0, with nothing added, when the size is negative or the read brings back a different
// number of bytes.
int _ParticleManager::LoadFile(const char* fileName) {
    int32_t size = file_FileSizeEx(fileName);
    if (size < 0) return 0;
    std::string text(static_cast<size_t>(size), '\0');
    if (file_RawLoaderEx(fileName, text.data()) != size) return 0;
    std::vector<DefSection> sections = particle_ReadSections(std::move(text));
    return AddSections(sections, fileName);
}

int _ParticleManager::LoadBuffer(const char* text, int32_t length, const char* sourceName) {
    if (!text || length < 0) return 0;
    std::vector<DefSection> sections = particle_ReadSections(text, static_cast<size_t>(length));
    return AddSections(sections, sourceName);
}

// Returns the number of sections walked, which includes sections of unknown names and duplicates
// that were dropped, so it is not the number of definitions added.
int _ParticleManager::AddSections(const std::vector<DefSection>& sections, const char* sourceName) {
    size_t particles = 0, effects = 0;
    for (const DefSection& s : sections) {
        particles += s.name == "particledef";
        effects += s.name == "effectdef";
    }
    // The counts are an upper bound, as duplicates may be dropped. With 100 keys in all the index
    // needs 200 slots and grows once to 256 instead of rehashing during the loop.
    particle_index.Reserve(particle_index.Size() + particles);
    effect_index.Reserve(effect_index.Size() + effects);
    int count = 0;
    for (const DefSection& s : sections) {
        ++count;
        BaseDef* def = nullptr;
        ParticleList* list = nullptr;
        if (s.name == "particledef") {
            auto* p = new ParticleDef(this, s);
            // May be null when no class accepts the flags and move; CreateSystem then skips the
            // definition.
            p->emitter_class = FindEmitterClass(p->data.flags, p->data.move);
            def = p;
            list = &particle_defs;
        } else if (s.name == "effectdef") {
            EffectDefData r{};
            particle_ReadEffectSection(s, &r);
            auto* e = new EffectDef(this);
            e->SetId(r.id);
            e->name_count = r.count;
            std::memcpy(e->names, r.names, sizeof r.names);
            def = e;
            list = &effect_defs;
        } else if (s.name == "tabledef") {
            auto* t = new TableDef(this);
            particle_ReadTableSection(s, t);
            def = t;
            list = &table_defs;
        } else {
            continue;
        }
        def->SetSource(sourceName);
        const char* id = def->GetId();
        const LowerId low(id);
        const uint64_t hash = PtlNameIndex<void*>::Hash(low.view());
        // Ids are shared by all three kinds, so an effect clashes with a table of the same name.
        // Asking for modifier 0 never derives a new table, so this check changes nothing.
        const bool inUse = findListed(particle_index, particle_defs, id, low.view(), hash) ||
                           findListed(effect_index, effect_defs, id, low.view(), hash) ||
                           FindTable(low.view(), hash, 0);
        if (inUse) {
            // Without a hook the answer is 2 and the earlier definition wins. Any answer but 2 or
            // 3 lists the new one as well. The hook gets the definition's own id text, so it can
            // rename it in place.
            int answer = Report(4, const_cast<char*>(id), 2);
            if (answer == 2 || answer == 3) {
                delete def;
                continue;
            }
        }
        // The report hook may have changed the id it was shown; otherwise its index key is made.
        if (list == &particle_defs) {
            // Texture references are taken only once the definition is sure to stay; the drop
            // above deletes it before this point.
            static_cast<ParticleDef*>(def)->AddTextureRefs();
            if (inUse) ListParticleDef(static_cast<ParticleDef*>(def));
            else ListParticleDef(static_cast<ParticleDef*>(def), low.view(), hash);
        } else if (list == &effect_defs) {
            if (inUse) ListEffectDef(static_cast<EffectDef*>(def));
            else ListEffectDef(static_cast<EffectDef*>(def), low.view(), hash);
        } else {
            ListTableDef(static_cast<TableDef*>(def));
        }
    }
    return count;
}

// Tables are derived first so that the definitions resolved after them see current values. A
// failure does not stop the pass: everything is tried, and the result is 0 if any definition
// failed.
int _ParticleManager::ResolveAll() {
    for (ParticleList::Node* n = table_defs.First(); n && !n->sentinel; n = n->next) {
        auto* t = static_cast<TableDef*>(n->data);
        if (t->modifier == 0) continue;
        if (TableDef* base = FindTable(t->id, 0)) t->Derive(*base, t->modifier);
    }
    // The number wraps from INT32_MAX to 1, skipping 0, because 0 means that no pass is running.
    resolve_passes = resolve_passes == INT32_MAX ? 1 : resolve_passes + 1;
    resolve_pass = resolve_passes;
    int all = 1;
    for (ParticleList::Node* n = effect_defs.First(); n && !n->sentinel; n = n->next)
        if (!static_cast<EffectDef*>(n->data)->Resolve()) all = 0;
    for (ParticleList::Node* n = particle_defs.First(); n && !n->sentinel; n = n->next)
        if (!static_cast<ParticleDef*>(n->data)->Resolve()) all = 0;
    resolve_pass = 0;
    return all;
}

void _ParticleManager::ListParticleDef(ParticleDef* def) {
    const LowerId low(def->GetId());
    ListParticleDef(def, low.view(), PtlNameIndex<void*>::Hash(low.view()));
}

void _ParticleManager::ListParticleDef(ParticleDef* def, std::string_view lowerId, uint64_t hash) {
    particle_defs.Append(def);
    // Insert leaves an existing entry alone, so of two definitions with one id the first listed
    // stays the indexed one, while both are in the list.
    particle_index.Insert(lowerId, hash, def);
}

void _ParticleManager::ListEffectDef(EffectDef* def) {
    const LowerId low(def->GetId());
    ListEffectDef(def, low.view(), PtlNameIndex<void*>::Hash(low.view()));
}

void _ParticleManager::ListEffectDef(EffectDef* def, std::string_view lowerId, uint64_t hash) {
    effect_defs.Append(def);
    effect_index.Insert(lowerId, hash, def);
}

void _ParticleManager::ListTableDef(TableDef* def) {
    table_defs.Append(def);
    // Makes an empty vector for a new id or returns the one already there, so a base table and its
    // derived tables share one entry.
    table_index.Insert(LowerId(def->GetId()).view(), {}).push_back(def);
}

ParticleDef* _ParticleManager::FindParticleDef(const char* id) {
    const LowerId low(id);
    return findListed(particle_index, particle_defs, id, low.view(), PtlNameIndex<void*>::Hash(low.view()));
}

EffectDef* _ParticleManager::FindEffectDef(const char* id) {
    const LowerId low(id);
    return findListed(effect_index, effect_defs, id, low.view(), PtlNameIndex<void*>::Hash(low.view()));
}

TableDef* _ParticleManager::FindTable(const char* id, int32_t modifier) {
    const LowerId low(id);
    return FindTable(low.view(), modifier);
}

TableDef* _ParticleManager::FindTable(std::string_view low, int32_t modifier) {
    return FindTable(low, PtlNameIndex<void*>::Hash(low), modifier);
}

// Looks for the exact modifier, and failing that derives a table from the base (modifier 0) and
// lists it. Asking for modifier 5 twice creates a table the first time and finds it the second.
// Without a base the result is null.
TableDef* _ParticleManager::FindTable(std::string_view low, uint64_t hash, int32_t modifier) {
    TableDef* base = nullptr;
    const std::vector<TableDef*>* listed = table_index.Find(low, hash);
    if (!listed) return nullptr;
    for (TableDef* t : *listed) {
        if (t->modifier == modifier) return t;
        if (t->modifier == 0 && !base) base = t;
    }
    if (!base) return nullptr;
    auto* derived = new TableDef(this);
    derived->SetId(base->id);
    derived->modifier = modifier;
    derived->Derive(*base, modifier);
    // Listing hands ownership to the manager. It also appends to the vector `listed` points to,
    // which may move its elements, so this must stay outside the loop above.
    ListTableDef(derived);
    return derived;
}

int _ParticleManager::ResolveFunction(ParticleFunc* func) {
    // Cleared first, so a failed lookup leaves null and not a table from an earlier pass. A
    // function that names no table counts as resolved.
    func->table = nullptr;
    if (!func->table_id[0]) return 1;
    TableDef* t = FindTable(func->table_id, func->modifier);
    if (!t) {
        Message("UNRESOLVED: missing TBLDEF %s", func->table_id);
        return 0;
    }
    func->table = t->table;
    return 1;
}

void _ParticleManager::RegisterEmitterClass(EmitterFactory factory, EmitterTest test, uint32_t flagMask,
                                            uint32_t moveMask, int32_t user) {
    emitter_classes.Append(new EmitterClass{factory, test, flagMask, moveMask, user});
}

// Picks the most specific class that covers every requested flag and move bit, or null when none
// does.
const EmitterClass* _ParticleManager::FindEmitterClass(uint32_t flags, uint32_t move) {
    const EmitterClass* best = nullptr;
    int bestBits = 0;
    for (ParticleList::Node* n = emitter_classes.First(); n && !n->sentinel; n = n->next) {
        auto* c = static_cast<const EmitterClass*>(n->data);
        if ((flags & ~c->flag_mask) || (move & ~c->move_mask)) continue;
        if (c->test && !c->test(flags, move, c->user)) continue;
        // Fewer accepted bits means a narrower class. The base kind scores 16 + 2 = 18, so a
        // matching class with 10 bits beats it; on a tie the one registered first stays.
        int bits = std::popcount(c->flag_mask) + std::popcount(c->move_mask);
        if (!best || bits < bestBits) {
            best = c;
            bestBits = bits;
        }
    }
    return best;
}

// `position` and `direction` are copied without a null test, so each must point to three floats.
// Null comes back for an unresolved effect or when no emitter could be made.
ParticleSystem* _ParticleManager::CreateSystem(EffectDef* effect, const float position[3], const float direction[3],
                                               int32_t emission) {
    if (!effect || !effect->IsResolved()) return nullptr;
    auto* system = new ParticleSystem(this);
    system->effect = effect;
    for (ParticleList::Node* n = effect->particle_defs.First(); n && !n->sentinel; n = n->next) {
        auto* def = static_cast<ParticleDef*>(n->data);
        if (!def->emitter_class) continue;
        ParticleEmitter* e = def->emitter_class->factory(this, def);
        if (!e) continue;
        e->system = system;
        system->emitters.Append(e);
    }
    if (system->emitters.Count() == 0) {
        delete system;
        return nullptr;
    }
    systems.Append(system);
    // The hook sees the system with its emitters attached but before the loop below sets them up;
    // its answer is ignored.
    Report(0, system, 0);
    EmitterSpawn spawn{};
    std::memcpy(spawn.position, position, sizeof spawn.position);
    std::memcpy(spawn.direction, direction, sizeof spawn.direction);
    spawn.emission = emission;
    spawn.count_scale = 1.0f;
    spawn.driven_by_parent = 0;
    for (ParticleList::Node* n = system->emitters.First(); n && !n->sentinel; n = n->next) {
        auto* e = static_cast<ParticleEmitter*>(n->data);
        // The test keeps an emitter that is already set up by the time the loop reaches it from
        // being started twice.
        if (!e->initialised) e->Init(spawn, system);
    }
    system->SetDirection(direction);
    return system;
}

void _ParticleManager::KillAllSystems() {
    while (ParticleList::Node* n = systems.First()) {
        auto* system = static_cast<ParticleSystem*>(systems.Remove(n));
        // Asked while the emitters are still attached. An answer of 0 keeps the system, but it has
        // left the manager's list and is emptied below, so the manager will no longer delete it.
        int keep = Report(1, system, 1) == 0;
        while (ParticleList::Node* en = system->emitters.First()) {
            auto* e = static_cast<ParticleEmitter*>(system->emitters.Remove(en));
            if (Report(3, e, 1) != 0) delete e;
        }
        if (!keep) delete system;
    }
}

ParticleSystem* _ParticleManager::GetSystem(int32_t index) const {
    ParticleList::Node* n = systems.At(index);
    return n ? static_cast<ParticleSystem*>(n->data) : nullptr;
}

// Kind 2 and "Smoke.TGA" give "2:smoke.tga". The buffer's 16 spare bytes hold the longest kind (11
// characters) and the colon. The view points into `out`, has no terminator and lasts only as long
// as that buffer.
std::string_view _ParticleManager::TextureKey(char (&out)[kParticlePathLen + 16], const char* file, int32_t kind) {
    size_t at = size_t(std::to_chars(out, out + sizeof out, kind).ptr - out);
    out[at++] = ':';
    for (size_t i = 0; file[i] && i < kParticlePathLen - 1 && at < sizeof out - 1; ++i)
        out[at++] = name_LowerChar(file[i]);
    return std::string_view(out, at);
}

ParticleTexture* _ParticleManager::AddTextureRef(const char* fileName, int32_t blendKind) {
    char buffer[kParticlePathLen + 16];
    return AddTextureRef(fileName, blendKind, TextureKey(buffer, fileName, blendKind));
}

// `key` must be what TextureKey makes from the same name and kind, since ReleaseTextureRef
// rebuilds it that way to erase the entry. One file used with two blend kinds gets two references.
ParticleTexture* _ParticleManager::AddTextureRef(const char* fileName, int32_t blendKind, std::string_view key) {
    const uint64_t hash = PtlNameIndex<void*>::Hash(key);
    if (ParticleTexture** found = texture_index.Find(key, hash)) {
        (*found)->users++;
        return *found;
    }
    auto* t = new ParticleTexture;
    particle_CopyText(t->file, sizeof t->file, fileName);
    t->blend_kind = blendKind;
    t->users = 1;
    textures.Append(t);
    texture_index.Insert(key, hash, t);
    return t;
}

void _ParticleManager::ReleaseTextureRef(ParticleTexture* ref) {
    if (!ref || --ref->users > 0) return;
    char buffer[kParticlePathLen + 16];
    // The key is rebuilt from the reference's own fields, so the entry has to be erased before the
    // reference is deleted.
    texture_index.Erase(TextureKey(buffer, ref->file, ref->blend_kind));
    if (ParticleList::Node* n = textures.Find(ref)) textures.Remove(n);
    delete ref;
}
