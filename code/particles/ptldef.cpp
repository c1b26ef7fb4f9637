// Particle, effect and table definitions, with the list and pool containers of the particle code.
#include <strings.h>
#include <cctype>
#include <charconv>
#include <cstring>

#include "engine/mem.h"
#include "engine/namemap.h"
#include "particles/pfx.h"
#include "particles/ptldef.h"
#include "particles/ptlmgr.h"
#include "particles/ptltex.h"

// ---- ParticleList

ParticleList::ParticleList() {
    // An empty list is the two sentinels linked to each other, so inserting and removing need no
    // special case at the ends. The links point into the object itself, so the list can't be
    // copied byte by byte.
    head_ = {1, nullptr, &tail_, nullptr, this};
    tail_ = {1, nullptr, nullptr, &head_, this};
    // From the head sentinel the first NextNode on a filled list gives the first element.
    cursor_ = &head_;
}

ParticleList::~ParticleList() { Clear(); }

// A null node means the end of the list. The list takes the pointer as it is, without a check for
// null or duplicate data.
ParticleList::Node* ParticleList::InsertBefore(void* data, Node* node) {
    // With no elements the only place is between the sentinels, so the passed node is not looked
    // at.
    if (!node || count_ == 0) node = &tail_;
    Node* n = new Node{0, data, node, node->prev, this};
    node->prev->next = n;
    node->prev = n;
    if (!cursor_) cursor_ = n;
    ++count_;
    return n;
}

ParticleList::Node* ParticleList::Append(void* data) { return InsertBefore(data, &tail_); }

// Unlinks and deletes the node and hands its data back to the caller. Null, a sentinel or a node
// of another list changes nothing and gives null.
void* ParticleList::Remove(Node* node) {
    if (!node || node->sentinel || node->list != this) return nullptr;
    node->prev->next = node->next;
    node->next->prev = node->prev;
    // The cursor must not keep pointing at a deleted node. NextNode then gives null until Begin(1)
    // or an insertion sets the cursor again, so removing the node under the cursor ends a walk.
    if (cursor_ == node) cursor_ = nullptr;
    void* data = node->data;
    delete node;
    --count_;
    return data;
}

// Walks from the front, so the cost grows with the index. The range check keeps the walk from
// reaching the tail sentinel.
ParticleList::Node* ParticleList::At(int32_t index) const {
    if (index < 0 || index >= count_) return nullptr;
    Node* n = head_.next;
    while (index-- > 0) n = n->next;
    return n;
}

// Compares the pointers, not what they point at, and gives the first of several equal ones.
ParticleList::Node* ParticleList::Find(const void* data) const {
    for (Node* n = head_.next; n && !n->sentinel; n = n->next)
        if (n->data == data) return n;
    return nullptr;
}

void ParticleList::Clear() {
    Node* n = head_.next;
    while (n && !n->sentinel) {
        // The link is read before the delete, since the node is gone afterwards.
        Node* next = n->next;
        delete n;
        n = next;
    }
    head_.next = &tail_;
    tail_.prev = &head_;
    count_ = 0;
    cursor_ = nullptr;
}

ParticleList::Node* ParticleList::First() const { return head_.next->sentinel ? nullptr : head_.next; }

// Gives the first node in any case but moves the cursor only when reset is nonzero. Resetting on
// an empty list leaves the cursor null.
ParticleList::Node* ParticleList::Begin(int reset) {
    Node* n = First();
    if (reset) cursor_ = n;
    return n;
}

// Null stands for an empty list and also for a stored null pointer. Use Begin where the two must
// be told apart.
void* ParticleList::BeginData(int reset) {
    Node* n = Begin(reset);
    return n ? n->data : nullptr;
}

ParticleList::Node* ParticleList::NextNode() {
    // At the last element the cursor stays where it is, so a node appended later is still found by
    // the next call.
    if (!cursor_ || !cursor_->next || cursor_->next->sentinel) return nullptr;
    cursor_ = cursor_->next;
    return cursor_;
}

void* ParticleList::NextData() {
    Node* n = NextNode();
    return n ? n->data : nullptr;
}

// ---- ParticlePool

bool ParticlePool::Create(fastmemmanager* onHeap, int32_t elemSize, int32_t count) {
    heap = onHeap;
    elementSize = elemSize;
    // Both factors are widened before the multiplication, so the byte count is not worked out in
    // 32 bits.
    block = mem_HeapAlloc(heap, static_cast<size_t>(elemSize) * static_cast<size_t>(count), 16, 0, "ParticlePool");
    if (!block) return false;
    size = capacity = count;
    return true;
}

// Gives the element's address and grows the block when the index lies beyond it. Growing may move
// the block, so pointers from earlier calls must not be kept across a call that can grow. A
// negative index or a failed growth gives null.
void* ParticlePool::At(int32_t index) {
    if (index < 0) return nullptr;
    if (index >= capacity) {
        // Index 100 in a pool of 100 asks for 101 + 101 / 4 = 126 elements. The sum is 64 bits
        // wide, so an index near INT32_MAX does not overflow.
        int64_t grown = (static_cast<int64_t>(index) + 1) + (static_cast<int64_t>(index) + 1) / 4;
        // Keeps the whole block within INT32_MAX bytes: elements of 16 bytes stop at 134217727.
        // The inner test avoids a division by zero.
        if (grown > INT32_MAX / (elementSize > 0 ? elementSize : 1)) return nullptr;
        void* b = mem_HeapRealloc(heap, block, static_cast<size_t>(grown) * static_cast<size_t>(elementSize));
        if (!b) return nullptr;
        // Block and capacity change only after the reallocation succeeded. The size is updated
        // here too, so an access within the capacity leaves it alone.
        block = b;
        capacity = static_cast<int32_t>(grown);
        size = index + 1;
    }
    return static_cast<uint8_t*>(block) + static_cast<size_t>(index) * static_cast<size_t>(elementSize);
}

// Makes room ahead of use: a count of 100 in a smaller pool gives a capacity of 125 and a size of
// 100. When the capacity already suffices, the size stays as it was.
int ParticlePool::Reserve(int32_t count) {
    if (capacity >= count) return 1;
    int64_t grown = static_cast<int64_t>(count) + count / 4;
    if (grown > INT32_MAX / (elementSize > 0 ? elementSize : 1)) return 0;
    void* b = mem_HeapRealloc(heap, block, static_cast<size_t>(grown) * static_cast<size_t>(elementSize));
    if (!b) return 0;
    block = b;
    capacity = static_cast<int32_t>(grown);
    size = count;
    return 1;
}

// The heap and element size are kept. A second call finds a null block and frees nothing.
void ParticlePool::Destroy() {
    if (block) mem_HeapFree(heap, block);
    block = nullptr;
    size = capacity = 0;
}

// ---- records

namespace {

void clearFunc(ParticleFunc* f) {
    // The empty table id is the mark for "no function" that the writers test.
    f->table_id[0] = '\0';
    f->modifier = 0;
    f->table = nullptr;
}

// Each text starts with a blank because it is written straight after the table id, and
// particle_SplitFunction cuts a value at its first blank.
const char* modifierText(int32_t m) {
    switch (m) {
    case 1: return " invert";
    case 2: return " reverse";
    case 3: return " invert reverse";
    default: return "";
    }
}

// Writes red, green and blue from bits 16, 8 and 0, so 0xFFFF8000 becomes "255, 128, 0". The top
// byte is not written.
void writeColor(std::FILE* out, const char* prefix, int n, uint32_t c) {
    std::fprintf(out, "%scolor%d\t= %d, %d, %d;\n", prefix, n, static_cast<int>((c >> 16) & 0xFF),
                 static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF));
}

void writeFunc(std::FILE* out, const char* prefix, const char* key, const ParticleFunc& f) {
    std::fprintf(out, "%s%s\t= %s%s;\n", prefix, key, f.table_id, modifierText(f.modifier));
}

}  // namespace

void ParticleGraphic::ClearFunctions() {
    clearFunc(&scale_func);
    clearFunc(&alpha_func);
    clearFunc(&red_func);
    clearFunc(&green_func);
    clearFunc(&blue_func);
}

void ParticleDefData::ClearFunctions() {
    clearFunc(&alpha_func);
    clearFunc(&red_func);
    clearFunc(&green_func);
    clearFunc(&blue_func);
    clearFunc(&emit_rate_func);
    clearFunc(&scale_func);
    for (ParticleGraphic& g : graphics) g.ClearFunctions();
}

void ParticleDefData::SetDefaults(ParticleDefData* r) {
    // Empties every id, function and pointer at once, and only the nonzero defaults follow. Frame
    // pointers are overwritten without being released, so the record must not hold texture
    // references at this point.
    std::memset(r, 0, sizeof *r);
    r->color1 = r->color2 = r->color3 = r->color4 = 0xFFFFFFFF;
    r->emit_dur = 10.0f;
    r->spread = 10.0f;
    r->alpha = 1.0f;
    r->scale = 1.0f;
    r->gravity_mask[0] = r->gravity_mask[1] = r->gravity_mask[2] = 1.0f;
    r->age = 3.0f;
    r->emit_rate = 2.0f;
    r->gravity = 50.0f;
    r->graphic_count = 1;
    r->emit_burst = 1;
    r->move = 1;
    for (ParticleGraphic& g : r->graphics) {
        g.color1 = g.color2 = g.color3 = g.color4 = 0xFFFFFFFF;
        g.alpha = 1.0f;
        g.scale = 1.0f;
        g.flip_frames = 1;
        g.flip_rate = 8;
    }
}

// A null source becomes the empty text, because a string_view must not be made from a null
// pointer.
void BaseDef::SetSource(const char* source) { particle_CopyText(source_, sizeof source_, source ? source : ""); }

namespace {

// The frame names of a graphic of two frames or more, made from one base: the file lower-cased
// (at most a path field's length) and cut at its first ".tga", then "_0<j>.tga" below frame 10 and
// "_<j>.tga" from it, each cut to a path field. Each name comes with its texture index key.
class PtlFrameSeries {
public:
    // Does the work shared by all frames once. "Smoke.tga" leaves the base "smoke", from which
    // Name(3) makes "smoke_03.tga" and Name(12) "smoke_12.tga". The extension is searched after
    // lower-casing, so ".TGA" is cut as well.
    PtlFrameSeries(const char* file, int32_t blendKind) {
        for (; file[base_] && base_ < kParticlePathLen - 1; ++base_) name_[base_] = name_LowerChar(file[base_]);
        if (const void* ext = memmem(name_, base_, ".tga", 4)) base_ = size_t(static_cast<const char*>(ext) - name_);
        name_[base_] = '\0';
        // Only the length is kept: the key text stays in key_, and Name writes each frame's suffix
        // behind it.
        keyBase_ = _ParticleManager::TextureKey(key_, name_, blendKind).size();
    }
    // Frame j's name (1-based), terminated; Key() is its index key until the next call.
    const char* Name(int32_t j) {
        size_t n = base_;
        name_[n++] = '_';
        if (j < 10) name_[n++] = '0';
        n = size_t(std::to_chars(name_ + n, name_ + sizeof name_, j).ptr - name_);
        std::memcpy(name_ + n, ".tga", 4);
        // The cut can take part or all of the suffix. A base of 256 characters keeps only "_03" of
        // frame 3, and one of 259 gives every frame the same name.
        n = std::min<size_t>(n + 4, kParticlePathLen - 1);
        name_[n] = '\0';
        // The suffix is plain lower-case text, so the key is the base's key followed by it.
        std::memcpy(key_ + keyBase_, name_ + base_, n - base_);
        keySize_ = keyBase_ + n - base_;
        return name_;
    }
    // A view into key_, which the next Name call overwrites.
    std::string_view Key() const { return {key_, keySize_}; }

private:
    // The spare room lets the suffix be written in full before it is cut: a base of at most 259
    // characters plus at most 17 more.
    char name_[kParticlePathLen + 24];
    char key_[kParticlePathLen + 16];
    size_t base_ = 0, keyBase_ = 0, keySize_ = 0;
};

}  // namespace

void particle_FrameName(char* out, size_t capacity, const char* file, int32_t frames, int32_t j) {
    // A single frame keeps the file name as written, with its case and extension and without a
    // number.
    if (frames <= 1) {
        particle_CopyText(out, capacity, file);
        return;
    }
    // The blend kind affects only the key, which is not used here, so 0 will do.
    PtlFrameSeries series(file, 0);
    particle_CopyText(out, capacity, series.Name(j));
}

// ---- ParticleDef

ParticleDef::ParticleDef(_ParticleManager* manager) : BaseDef(manager) {
    ParticleDefData::SetDefaults(&data);
    data.ClearFunctions();
}

// Fills only the record. The emitter class stays null, and IsResolved answers 0 until it is set.
ParticleDef::ParticleDef(_ParticleManager* manager, const DefSection& section) : BaseDef(manager) {
    particle_ReadParticleSection(section, &data);
}

// The references go back through the manager, so the manager must outlive its definitions.
ParticleDef::~ParticleDef() { ReleaseTextureRefs(); }

void ParticleDef::SetId(const char* id) { particle_CopyText(data.id, sizeof data.id, id); }

// Goes through every slot, whatever the graphic and frame counts say now, so references taken
// under larger counts are returned too. Nulling each slot makes a second call harmless.
void ParticleDef::ReleaseTextureRefs() {
    for (ParticleGraphic& g : data.graphics)
        for (ParticleTexture*& f : g.frames) {
            if (f && manager_) manager_->ReleaseTextureRef(f);
            f = nullptr;
        }
}

void ParticleDef::AddTextureRefs() {
    if (!manager_) return;
    for (int i = 0; i < data.graphic_count && i < 4; ++i) {
        ParticleGraphic& g = data.graphics[i];
        // Clamped to the slots of the frames array: 0 becomes 1 and 40 becomes 16.
        int32_t frames =
            g.flip_frames < 1 ? 1 : (g.flip_frames > kParticleMaxFrames ? kParticleMaxFrames : g.flip_frames);
        if (frames == 1) {
            // The slot's old reference is returned before it is overwritten, so repeated calls
            // don't pile up references.
            if (g.frames[0]) manager_->ReleaseTextureRef(g.frames[0]);
            g.frames[0] = manager_->AddTextureRef(g.file, g.blend_kind);
            continue;
        }
        PtlFrameSeries series(g.file, g.blend_kind);
        for (int j = 1; j <= frames; ++j) {
            ParticleTexture*& slot = g.frames[j - 1];
            if (slot) manager_->ReleaseTextureRef(slot);
            // Name must run before Key, which describes the last name made. A separate statement
            // fixes that order; as arguments of one call the two could be evaluated either way
            // round.
            const char* name = series.Name(j);
            slot = manager_->AddTextureRef(name, g.blend_kind, series.Key());
        }
    }
}

// Binds the child, the function tables and the collision sounds, and answers 1 only when child and
// tables are all found. It can be called again after a failure.
int ParticleDef::Resolve() {
    // Effects that share a particle would resolve it repeatedly; within one nonzero pass the first
    // full success is enough. Pass 0 switches this shortcut off.
    if (manager_->resolve_pass != 0 && resolved_in_pass == manager_->resolve_pass) return 1;
    if (!data.has_child) {
        child_resolved = 1;
    } else if (!child_resolved) {
        // The child is only looked up, not resolved, so children that refer to each other can't
        // cause endless recursion. Once found it is not looked up again.
        child = manager_->FindParticleDef(data.child_id);
        child_resolved = child ? 1 : 0;
    }
    int ok = 1;
    // These must be bound before the graphics below, which copy their table pointers.
    ParticleFunc* level[6] = {&data.emit_rate_func, &data.alpha_func, &data.red_func,
                              &data.green_func,     &data.blue_func,  &data.scale_func};
    for (ParticleFunc* f : level) {
        if (!manager_->ResolveFunction(f)) {
            ok = 0;
            break;
        }
    }
    // A graphic's function most often is the particle's own, inherited: it binds the same table,
    // found above.
    const ParticleFunc* own[5] = {&data.alpha_func, &data.red_func, &data.green_func, &data.blue_func,
                                  &data.scale_func};
    for (int i = 0; ok && i < data.graphic_count && i < 4; ++i) {
        ParticleGraphic& g = data.graphics[i];
        // The order must match own above, since both are read with the same index.
        ParticleFunc* fs[5] = {&g.alpha_func, &g.red_func, &g.green_func, &g.blue_func, &g.scale_func};
        for (int k = 0; k < 5; ++k) {
            ParticleFunc* f = fs[k];
            // Two empty ids with equal modifiers match as well, so a graphic without functions
            // needs no lookup.
            if (f->modifier == own[k]->modifier && std::strcmp(f->table_id, own[k]->table_id) == 0) {
                f->table = own[k]->table;
            } else if (!manager_->ResolveFunction(f)) {
                ok = 0;
                // Leaves only the inner loop; the cleared ok then ends the outer one.
                break;
            }
        }
    }
    tables_resolved = ok;
    for (int i = 0; i < kParticleSounds; ++i)
        data.sounds[i] = data.collide_sound[i][0] ? pfx_FindCollideSound(data.collide_sound[i]) : nullptr;
    // Sounds don't count: a definition whose collision sound is not found can still be resolved.
    const int resolved = child_resolved == 1 && tables_resolved == 1 ? 1 : 0;
    // Only a full success is noted, so a failed definition is tried again within the same pass.
    if (resolved) resolved_in_pass = manager_->resolve_pass;
    return resolved;
}

// Asks for the emitter class too, which Resolve neither sets nor checks. Resolve can therefore
// answer 1 while this still answers 0.
int ParticleDef::IsResolved() const {
    return (child_resolved == 1 || !data.has_child) && tables_resolved == 1 && emitter_class ? 1 : 0;
}

// Writes the record as a section of text. Reals keep three decimals, so 0.0004 is written as
// 0.000.
int ParticleDef::Write(std::FILE* out) const {
    const ParticleDefData& d = data;
    std::fprintf(out, "\n[particledef]\n{\n");
    std::fprintf(out, "id\t= %s;\n", d.id);
    if (d.has_child) std::fprintf(out, "child_id\t= %s;\n", d.child_id);
    if (d.flags) std::fprintf(out, "flags\t= %s;\n", particle_FlagText(d.flags).c_str());
    if (d.move) std::fprintf(out, "move\t= %s;\n", particle_MoveText(d.move).c_str());
    std::fprintf(out, "\n");
    std::fprintf(out, "\temit_dur\t= %5.3f;\n", d.emit_dur);
    std::fprintf(out, "\temit_dur_adj\t= %5.3f;\n", d.emit_dur_adj);
    std::fprintf(out, "\temit_rate\t= %5.3f;\n", d.emit_rate);
    std::fprintf(out, "\temit_rate_adj\t= %5.3f;\n", d.emit_rate_adj);
    // A function without a table id is left out, not written as an empty value.
    if (d.emit_rate_func.table_id[0]) writeFunc(out, "\t", "emit_rate_func", d.emit_rate_func);
    std::fprintf(out, "\temit_delay\t= %5.3f;\n", d.emit_delay);
    std::fprintf(out, "\temit_burst\t= %d;\n", d.emit_burst);
    std::fprintf(out, "\temit_maxoverride\t= %d;\n", d.emit_maxoverride);
    std::fprintf(out, "\ty_offset\t= %5.3f;\n", d.y_offset);
    std::fprintf(out, "\tz_offset\t= %5.3f;\n", d.z_offset);
    std::fprintf(out, "\temit_shape\t= %d;\n", d.emit_shape);
    std::fprintf(out, "\temit_shape_size\t= %5.3f, %5.3f, %5.3f;\n", d.emit_shape_size[0], d.emit_shape_size[1],
                 d.emit_shape_size[2]);
    std::fprintf(out, "\temit_shape_size_skip\t= %5.3f, %5.3f, %5.3f;\n", d.emit_shape_size_skip[0],
                 d.emit_shape_size_skip[1], d.emit_shape_size_skip[2]);
    std::fprintf(out, "\n");
    std::fprintf(out, "\tage\t= %5.3f;\n", d.age);
    std::fprintf(out, "\tage_adj\t= %5.3f;\n", d.age_adj);
    std::fprintf(out, "\talpha\t= %5.3f;\n", d.alpha);
    writeColor(out, "\t", 1, d.color1);
    writeColor(out, "\t", 2, d.color2);
    writeColor(out, "\t", 3, d.color3);
    writeColor(out, "\t", 4, d.color4);
    std::fprintf(out, "\tbump_scale\t= %5.3f;\n", d.bump_scale);
    std::fprintf(out, "\tscale\t= %5.3f;\n", d.scale);
    std::fprintf(out, "\tscale_adj\t= %5.3f;\n", d.scale_adj);
    if (d.scale_func.table_id[0]) writeFunc(out, "\t", "scale_func", d.scale_func);
    if (d.alpha_func.table_id[0]) writeFunc(out, "\t", "alpha_func", d.alpha_func);
    if (d.red_func.table_id[0]) writeFunc(out, "\t", "red_func", d.red_func);
    if (d.green_func.table_id[0]) writeFunc(out, "\t", "green_func", d.green_func);
    if (d.blue_func.table_id[0]) writeFunc(out, "\t", "blue_func", d.blue_func);
    std::fprintf(out, "\n");
    std::fprintf(out, "\torientation\t= %5.3f, %5.3f, %5.3f;\n", d.orientation[0], d.orientation[1], d.orientation[2]);
    std::fprintf(out, "\torientationadj\t= %5.3f, %5.3f, %5.3f;\n", d.orientationadj[0], d.orientationadj[1],
                 d.orientationadj[2]);
    const struct {
        const char* key;
        float value;
    } reals[] = {{"yaw_rot", d.yaw_rot},     {"yaw_rot_adj", d.yaw_rot_adj},
                 {"pitch_rot", d.pitch_rot}, {"pitch_rot_adj", d.pitch_rot_adj},
                 {"roll_rot", d.roll_rot},   {"roll_rot_adj", d.roll_rot_adj},
                 {"speed", d.speed},         {"speed_adj", d.speed_adj},
                 {"elastic", d.elastic},     {"gravity", d.gravity}};
    for (const auto& r : reals) std::fprintf(out, "\t%s\t= %5.3f;\n", r.key, r.value);
    std::fprintf(out, "\tgravity_mask\t= %5.3f, %5.3f, %5.3f;\n", d.gravity_mask[0], d.gravity_mask[1],
                 d.gravity_mask[2]);
    std::fprintf(out, "\tdrag\t= %5.3f;\n", d.drag);
    std::fprintf(out, "\tspread\t= %5.3f;\n", d.spread);
    std::fprintf(out, "\tspread_skip\t= %5.3f;\n", d.spread_skip);
    std::fprintf(out, "\torbitalspeed\t= %5.3f;\n", d.orbitalspeed);
    std::fprintf(out, "\torbitalspeed_adj\t= %5.3f;\n", d.orbitalspeed_adj);
    std::fprintf(out, "\torbital_axis\t= %5.3f, %5.3f, %5.3f;\n", d.orbital_axis[0], d.orbital_axis[1],
                 d.orbital_axis[2]);
    for (int i = 1; i <= d.graphic_count && i <= 4; ++i) {
        const ParticleGraphic& g = d.graphics[i - 1];
        char p[16];
        // Gives the keys of graphic 2 the prefix "g2_", as in "g2_scale". Graphics count from 1
        // here, but the collision sounds below count from 0.
        std::snprintf(p, sizeof p, "\tg%d_", i);
        std::fprintf(out, "\tgraphic%d =\t%s, %s;\n", i, g.file, particle_BlendWord(g.blend_kind));
        std::fprintf(out, "%sflip_frames\t= %d;\n", p, g.flip_frames);
        std::fprintf(out, "%sflip_rate\t= %d;\n", p, g.flip_rate);
        writeColor(out, p, 1, g.color1);
        writeColor(out, p, 2, g.color2);
        writeColor(out, p, 3, g.color3);
        writeColor(out, p, 4, g.color4);
        std::fprintf(out, "%sscale\t= %5.3f;\n", p, g.scale);
        std::fprintf(out, "%sscale_adj\t= %5.3f;\n", p, g.scale_adj);
        if (d.scale_func.table_id[0]) writeFunc(out, p, "scale_func", g.scale_func);
        if (d.alpha_func.table_id[0]) writeFunc(out, p, "alpha_func", g.alpha_func);
        if (d.red_func.table_id[0]) writeFunc(out, p, "red_func", g.red_func);
        if (d.green_func.table_id[0]) writeFunc(out, p, "green_func", g.green_func);
        if (d.blue_func.table_id[0]) writeFunc(out, p, "blue_func", g.blue_func);
    }
    for (int i = 0; i < kParticleSounds; ++i)
        if (d.collide_sound[i][0]) std::fprintf(out, "collide_sound%d\t= %s;\n", i, d.collide_sound[i]);
    std::fprintf(out, "\n}\n");
    return 1;
}

BaseDef* ParticleDef::Clone(const char* newId) const {
    auto* copy = new ParticleDef(manager_);
    // Copies the frame pointers too, though the copy holds no references for them. They must be
    // nulled before AddTextureRefs, which would otherwise give back references that belong to the
    // original.
    copy->data = data;
    for (ParticleGraphic& g : copy->data.graphics)
        for (ParticleTexture*& f : g.frames) f = nullptr;
    copy->emitter_class = manager_->FindEmitterClass(data.flags, data.move);
    copy->SetId(newId);
    copy->SetSource(source_);
    copy->AddTextureRefs();
    copy->child = nullptr;
    // The copy has to be resolved anew. Its resolved_in_pass is still 0, so the pass shortcut does
    // not apply to it.
    copy->child_resolved = 0;
    copy->tables_resolved = 0;
    // Listed last, when the copy already has its new id, source and textures.
    manager_->ListParticleDef(copy);
    return copy;
}

// ---- EffectDef

EffectDef::EffectDef(_ParticleManager* manager) : BaseDef(manager) {}

void EffectDef::SetId(const char* newId) { particle_CopyText(id, sizeof id, newId); }

// Rebuilds the list in the order of the names, all or nothing: one missing or unresolved particle
// leaves it empty and the effect unresolved. An effect without names counts as resolved.
int EffectDef::Resolve() {
    particle_defs.Clear();
    resolved = 0;
    if (name_count == 0) {
        resolved = 1;
        return 1;
    }
    for (int i = 0; i < name_count && i < kEffectMaxNames; ++i) {
        ParticleDef* def = manager_->FindParticleDef(names[i]);
        if (!def) {
            manager_->Message("UNRESOLVED: EFFDEF %s missing PARDEF %s", id, names[i]);
            particle_defs.Clear();
            return 0;
        }
        if (!def->Resolve()) {
            particle_defs.Clear();
            return 0;
        }
        // The list borrows the definition, which must stay alive as long as the list is used. A
        // name given twice is listed twice.
        particle_defs.Append(def);
    }
    resolved = 1;
    return 1;
}

int EffectDef::Write(std::FILE* out) const {
    std::fprintf(out, "\n[effectdef]\n{\n");
    std::fprintf(out, "\tid = %s;\n", id);
    std::vector<const char*> ids;
    // A resolved effect takes the ids from its bound definitions, so a particle whose id was
    // changed is written under its present one. Otherwise the names are written as they were read.
    if (resolved) {
        for (ParticleList::Node* n = particle_defs.First(); n && !n->sentinel; n = n->next)
            ids.push_back(static_cast<ParticleDef*>(n->data)->GetId());
    } else {
        for (int i = 0; i < name_count && i < kEffectMaxNames; ++i) ids.push_back(names[i]);
    }
    if (!ids.empty()) {
        std::fprintf(out, "\tpdefs = ");
        for (size_t i = 0; i < ids.size(); ++i) std::fprintf(out, i ? ", %s" : "%s", ids[i]);
        std::fprintf(out, ";\n");
    }
    std::fprintf(out, "\n}\n");
    return 1;
}

BaseDef* EffectDef::Clone(const char* newId) const {
    auto* copy = new EffectDef(manager_);
    copy->SetId(newId);
    // A resolved effect is copied from its bound list and shares the same particle definitions, so
    // the copy is usable without a Resolve call. An unresolved one passes on only its names.
    if (resolved) {
        for (ParticleList::Node* n = particle_defs.First(); n && !n->sentinel; n = n->next) {
            auto* def = static_cast<ParticleDef*>(n->data);
            if (copy->name_count < kEffectMaxNames)
                particle_CopyText(copy->names[copy->name_count++], kParticleIdLen, def->GetId());
            copy->particle_defs.Append(def);
        }
        copy->resolved = 1;
    } else {
        copy->name_count = name_count;
        std::memcpy(copy->names, names, sizeof names);
    }
    copy->SetSource(source_);
    manager_->ListEffectDef(copy);
    return copy;
}

// ---- TableDef

TableDef::TableDef(_ParticleManager* manager) : BaseDef(manager) {}

void TableDef::SetId(const char* newId) { particle_CopyText(id, sizeof id, newId); }

// Under modifier 3 a base entry 10 of value 40 becomes entry 245 of value 215. The base must be a
// different table, since reversing in place would read entries already overwritten. The modifier
// field is not set here.
void TableDef::Derive(const TableDef& base, int32_t m) {
    for (int i = 0; i < 256; ++i) {
        uint8_t v = (m & 1) ? static_cast<uint8_t>(255 - base.table[i]) : base.table[i];
        table[(m & 2) ? 255 - i : i] = v;
    }
}

int TableDef::Write(std::FILE* out) const {
    // Derived tables are skipped and count as success; Derive can make them again from their base.
    if (modifier != 0) return 1;
    std::fprintf(out, "\n[tabledef]\n{\n");
    std::fprintf(out, "\tid = %s;\n", id);
    // 32 lines of 8 entries cover the 256 bytes: "tl1" holds entries 0 to 7 and "tl32" 248 to 255.
    for (int line = 0; line < 32; ++line) {
        char key[16];
        std::snprintf(key, sizeof key, "tl%d", line + 1);
        std::fprintf(out, "\t%s = ", key);
        for (int i = 0; i < 8; ++i) std::fprintf(out, i ? ", %u" : "%u", static_cast<unsigned>(table[line * 8 + i]));
        std::fprintf(out, ";\n");
    }
    std::fprintf(out, "\n}\n");
    return 1;
}

BaseDef* TableDef::Clone(const char* newId) const {
    auto* copy = new TableDef(manager_);
    // The bytes are copied as they stand, with any inversion or reversal already applied. The copy
    // is therefore a plain table and, unlike a derived one, gets written out.
    copy->modifier = 0;
    std::memcpy(copy->table, table, sizeof table);
    copy->SetId(newId);
    copy->SetSource(source_);
    manager_->ListTableDef(copy);
    return copy;
}
