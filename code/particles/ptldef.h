// Particle definitions: the bracketed-section text they are written in, the three definition
// kinds (particle, effect, table) with their records, and the two small containers the particle
// code shares (ParticleList, ParticlePool).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "particles/ptlindex.h"

struct fastmemmanager;
struct ParticleTexture;
class _ParticleManager;
struct EmitterClass;

// ---- the section tree of a definition text

struct DefItem;

struct DefValue;

// The characters a list of sections was read from, shared by its sections: a copy of the text, the
// few item texts that are not a run of it (a quoted item whose closing quote is missing or that was
// cut), every value of every section and every item of every value. Names and item texts are views
// into it, so reading makes no string per key or item and no container per section.
struct DefText {
    std::string text;
    std::deque<std::string> made;  // a deque: adding one keeps the others where they are
    std::vector<DefValue> values;
    std::vector<DefItem> items;
};

// One item of a value: its text with its C-locale "%d" and "%f" readings (0 when not a number).
// The readings depend on the text alone, so they are taken when asked for: most items are read
// one way or not at all, and a file holds tens of thousands of them.
struct DefItem {
    std::string_view text;
    int32_t integer() const;
    float real() const;
    // Takes the text, which must outlive the item.
    void Parse(std::string_view itemText) { text = itemText; }
};

// A key to look up, with its hash. A literal key is hashed when the program is compiled; any other
// text is named explicitly (DefKey(text)).
struct DefKey {
    std::string_view text;
    uint64_t hash;
    static constexpr uint64_t Hash(std::string_view key) { return ptl_HashName(key); }
    constexpr DefKey() : hash(Hash({})) {}
    template <size_t N>
    consteval DefKey(const char (&literal)[N]) : text(literal, N - 1), hash(Hash(text)) {}
    constexpr explicit DefKey(std::string_view key) : text(key), hash(Hash(key)) {}
};

// The value of one key: the trimmed key and its items in order (both views into the DefText).
struct DefValue {
    std::string_view name;
    uint64_t hash = 0;  // DefKey::Hash(name)
    std::span<const DefItem> items;
    // Where the items stand in DefText::items while reading goes on; the span is set once it ends.
    uint32_t first = 0, count = 0;
    // Reads the characters after the key's "=" (up to the statement's ";") into items appended to
    // `store`: the value is what stands before the first line end.
    void Read(std::string_view key, std::string_view tail, DefText& store);
};

// Characters of a text, read one at a time; Get answers -1 at the end.
struct DefStream {
    const char* data;
    size_t size;
    size_t pos = 0;
    int Get() { return pos < size ? static_cast<unsigned char>(data[pos++]) : -1; }
};

// One "[name] { key = items; ... }" section. It holds one value per key: a later key replaces an
// earlier one. A section of more keys than kSlots / 2 keeps them sorted by key (compared byte for
// byte); a smaller one keeps them in the order their keys first appear. The lookups leave the
// destination unchanged and answer false when the key is absent; items a form needs but the value
// lacks read as 0. A section keeps the text it was read from alive, so it may be copied and kept
// apart from its list.
struct DefSection {
    std::string_view name;
    std::span<const DefValue> values;
    // Where the values stand in DefText::values while reading goes on; the span is set once it ends.
    uint32_t firstValue = 0, valueCount = 0;
    // An open-addressed table of the keys by hash (each slot 0 or a value's index + 1), so that a
    // lookup, most often of an absent key (a reader asks for every key it knows), costs a probe or
    // two. Sections of more keys than kSlots / 2 search the sorted values instead.
    static constexpr size_t kSlots = 128;
    uint8_t slots[kSlots] = {};
    std::shared_ptr<const DefText> source;

    // Reads the body that follows a header from `in`, which reads store.text.
    void Read(std::string_view header, DefStream& in, DefText& store);
    const DefValue* Value(const DefKey& key) const;
    bool Text(const DefKey& key, char* out, size_t capacity) const;  // cut to fit, always terminated
    bool Real(const DefKey& key, float* out) const;
    bool Integer(const DefKey& key, int32_t* out) const;
    bool Reals3(const DefKey& key, float out[3]) const;
    bool Color(const DefKey& key, uint32_t* out) const;
};

// Every section of a text in text order. Never fails: malformed text gives odd keys or empty values.
// The sections hold a copy of the text; the caller's text may go once this returns.
std::vector<DefSection> particle_ReadSections(DefStream& in);
std::vector<DefSection> particle_ReadSections(const char* text, size_t length);
// The same over a text the sections take over (no copy is made).
std::vector<DefSection> particle_ReadSections(std::string&& text);

// Leading spaces (not tabs) and trailing spaces and tabs removed.
std::string particle_Trim(const std::string& text);
std::string_view particle_TrimView(std::string_view text);
// 2 when the text holds "reverse", plus 1 when it holds "invert".
int32_t particle_ParseModifier(const char* text);
// Blend kind of a lower-case word: the first of "additive" 1, "blend" 0, "premult" 2, "bumpadd" 6,
// "bump" 3, "mod2x" 5, "mod" 4 found in it; 0 when none.
int32_t particle_ParseBlendKind(const char* word);
// The word of a blend kind as the writer names it ("blend" for a number outside 0..6).
const char* particle_BlendWord(int32_t kind);
// Sum of the masks of every flag word (or move word) found anywhere in the text, case-sensitive.
uint32_t particle_ParseFlags(const char* text);
uint32_t particle_ParseMove(const char* text);
// The writer's form of flag and move bits: a blank, then each set word in table order and a blank.
std::string particle_FlagText(uint32_t flags);
std::string particle_MoveText(uint32_t move);
struct ParticleFunc;
// Cuts a function value at its first blank into the table id and the modifier of the words after it.
void particle_SplitFunction(ParticleFunc* func);

// ---- containers

// Doubly linked list of untyped pointers between two sentinels, with a cursor for iteration.
// The list owns its nodes, never the data.
class ParticleList {
public:
    struct Node {
        int sentinel;
        void* data;
        Node* next;
        Node* prev;
        ParticleList* list;
    };
    ParticleList();
    ~ParticleList();
    ParticleList(const ParticleList&) = delete;
    ParticleList& operator=(const ParticleList&) = delete;

    Node* Append(void* data);
    Node* InsertBefore(void* data, Node* node);
    void* Remove(Node* node);
    int32_t Count() const { return count_; }
    Node* At(int32_t index) const;
    Node* Find(const void* data) const;
    void Clear();
    Node* First() const;
    Node* Begin(int reset);
    void* BeginData(int reset);
    Node* NextNode();
    void* NextData();

private:
    Node head_;
    Node tail_;
    Node* cursor_;
    int32_t count_ = 0;
};

// A growable block of fixed-size elements on a heap (16-byte aligned). Grows by a quarter.
struct ParticlePool {
    void* block = nullptr;
    int32_t elementSize = 0;
    int32_t size = 0;
    int32_t capacity = 0;
    fastmemmanager* heap = nullptr;

    // Allocates `count` elements; false when the heap has no room.
    bool Create(fastmemmanager* onHeap, int32_t elemSize, int32_t count);
    void* At(int32_t index);
    int Reserve(int32_t count);
    void Destroy();
};

// ---- definitions

constexpr int kParticleIdLen = 64;
constexpr int kParticlePathLen = 260;
constexpr int kParticleSoundLen = 32;
constexpr int kParticleMaxFrames = 16;
constexpr int kParticleSounds = 20;
constexpr int kEffectMaxNames = 32;

// A function value: a table id with its modifier (bit 0 invert, bit 1 reverse) and the bound
// table's 256 bytes (null while unbound or without a table).
struct ParticleFunc {
    char table_id[kParticleIdLen];
    int32_t modifier;
    const uint8_t* table;
};

struct ParticleGraphic {
    char file[kParticlePathLen];
    char blend_word[kParticleIdLen];
    int32_t blend_kind;
    float scale;
    float scale_adj;
    ParticleFunc scale_func;
    float alpha;
    ParticleFunc alpha_func, red_func, green_func, blue_func;
    uint32_t color1, color2, color3, color4;
    int32_t flip_frames;
    int32_t flip_rate;
    ParticleTexture* frames[kParticleMaxFrames];

    void ClearFunctions();
};

struct SndTrigSet;
using ParticleSoundSet = SndTrigSet;  // a collision sound: a set of the world sound banks

struct ParticleDefData {
    char id[kParticleIdLen];
    char child_id[kParticleIdLen];
    int32_t has_child;
    uint32_t flags;
    uint32_t move;
    ParticleGraphic graphics[4];
    int32_t graphic_count;
    float alpha;
    ParticleFunc alpha_func, red_func, green_func, blue_func;
    uint32_t color1, color2, color3, color4;
    float bump_scale;
    float emit_dur, emit_dur_adj, emit_rate, emit_rate_adj;
    ParticleFunc emit_rate_func;
    float emit_delay;
    int32_t emit_burst, emit_maxoverride;
    float age, age_adj;
    float y_offset, z_offset;
    float scale;
    float scale_adj;
    ParticleFunc scale_func;
    float orientation[3], orientationadj[3];
    float yaw_rot, yaw_rot_adj, pitch_rot, pitch_rot_adj, roll_rot, roll_rot_adj;
    float orbitalspeed, orbitalspeed_adj;
    float orbital_axis[3];
    float spread, spread_skip, speed, speed_adj, elastic, gravity;
    float gravity_mask[3];
    float drag;
    int32_t emit_shape;
    float emit_shape_size[3], emit_shape_size_skip[3];
    char collide_sound[kParticleSounds][kParticleSoundLen];
    ParticleSoundSet* sounds[kParticleSounds];

    static void SetDefaults(ParticleDefData* record);
    void ClearFunctions();
};

// The record of an "effectdef" section before it becomes an EffectDef.
struct EffectDefData {
    char id[kParticleIdLen];
    char names[kEffectMaxNames][kParticleIdLen];
    int32_t count;
};

// The three section readers. The particle reader fills defaults first.
void particle_ReadParticleSection(const DefSection& section, ParticleDefData* record);
void particle_ReadEffectSection(const DefSection& section, EffectDefData* record);
class TableDef;
void particle_ReadTableSection(const DefSection& section, TableDef* table);

class BaseDef {
public:
    explicit BaseDef(_ParticleManager* manager) : manager_(manager) {}
    virtual ~BaseDef() = default;
    virtual const char* GetId() const = 0;
    virtual void SetId(const char* id) = 0;
    virtual int Resolve() = 0;
    virtual int IsResolved() const = 0;
    virtual void SetSource(const char* source);
    virtual const char* GetSource() const { return source_; }
    virtual int Write(std::FILE* out) const = 0;
    virtual BaseDef* Clone(const char* newId) const = 0;
    virtual const char* GetClassName() const = 0;

    _ParticleManager* Manager() const { return manager_; }

protected:
    _ParticleManager* manager_;
    char source_[kParticlePathLen] = {};
};

class ParticleDef : public BaseDef {
public:
    explicit ParticleDef(_ParticleManager* manager);
    // A definition read from a "particledef" section.
    ParticleDef(_ParticleManager* manager, const DefSection& section);
    ~ParticleDef() override;
    const char* GetId() const override { return data.id; }
    void SetId(const char* id) override;
    int Resolve() override;
    int IsResolved() const override;
    int Write(std::FILE* out) const override;
    BaseDef* Clone(const char* newId) const override;
    const char* GetClassName() const override { return "ParticleDef"; }

    // Takes (and first gives back) the texture reference of every frame of every graphic.
    void AddTextureRefs();
    void ReleaseTextureRefs();

    const EmitterClass* emitter_class = nullptr;
    ParticleDefData data;
    ParticleDef* child = nullptr;
    int32_t child_resolved = 0;
    int32_t tables_resolved = 0;
    int32_t resolved_in_pass = 0;  // the manager's pass that resolved it in full
};

class EffectDef : public BaseDef {
public:
    explicit EffectDef(_ParticleManager* manager);
    const char* GetId() const override { return id; }
    void SetId(const char* newId) override;
    int Resolve() override;
    int IsResolved() const override { return resolved; }
    int Write(std::FILE* out) const override;
    BaseDef* Clone(const char* newId) const override;
    const char* GetClassName() const override { return "EffectDef"; }

    char id[kParticleIdLen] = {};
    int32_t resolved = 0;
    int32_t name_count = 0;
    char names[kEffectMaxNames][kParticleIdLen] = {};
    ParticleList particle_defs;
};

class TableDef : public BaseDef {
public:
    explicit TableDef(_ParticleManager* manager);
    const char* GetId() const override { return id; }
    void SetId(const char* newId) override;
    int Resolve() override { return 1; }
    int IsResolved() const override { return 1; }
    int Write(std::FILE* out) const override;
    BaseDef* Clone(const char* newId) const override;
    const char* GetClassName() const override { return "TableDef"; }

    // Fills this table from `base` under a modifier: bit 0 inverts, bit 1 reverses.
    void Derive(const TableDef& base, int32_t modifier);

    char id[kParticleIdLen] = {};
    uint8_t table[256] = {};
    int32_t modifier = 0;
};

// Copies a text up to its first NUL into a fixed field, cut to fit and terminated.
void particle_CopyText(char* out, size_t capacity, std::string_view text);
// Frame j's file name (1-based) of a graphic with `frames` frames.
void particle_FrameName(char* out, size_t capacity, const char* file, int32_t frames, int32_t j);
