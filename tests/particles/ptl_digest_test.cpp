// Every field of every definition loaded from the sample particle files and from a varied fixture
// (hostile spacing, every key form, bad numbers, derived tables) folded into one value that is
// pinned: a faster reader or loader must leave what it loads bit for bit the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fold.h"
#include "particles/pfx.h"
#include "ptl_sample.h"
#include "ptl_writer.h"

namespace {

// Every field of the definitions, references by what they name.
struct Fold : testutil::Fold {
    // A table's address differs from run to run, so what goes in is whether there is one, followed
    // by its 256 bytes. The presence byte keeps a missing table distinct from one full of zeros.
    void func(const ParticleFunc& f) {
        text(f.table_id);
        value(f.modifier);
        value<uint8_t>(f.table != nullptr);
        if (f.table) bytes(f.table, 256);
    }
    void graphic(const ParticleGraphic& g) {
        text(g.file);
        text(g.blend_word);
        value(g.blend_kind), value(g.scale), value(g.scale_adj), value(g.alpha);
        for (const ParticleFunc* f : {&g.scale_func, &g.alpha_func, &g.red_func, &g.green_func, &g.blue_func}) func(*f);
        value(g.color1), value(g.color2), value(g.color3), value(g.color4);
        value(g.flip_frames), value(g.flip_rate);
        // Walks every frame slot, empty ones included, so a texture that lands in another slot
        // changes the result. The texture's own fields stand in for its pointer.
        for (const ParticleTexture* t : g.frames) {
            value<uint8_t>(t != nullptr);
            if (t) text(t->file), value(t->blend_kind), value(t->users);
        }
    }
    // Folds member by member and not the struct as one block, because padding bytes and pointers
    // would make the value change between runs. A field added to the definition has to be added
    // here to be covered, and the pinned values then change with it.
    void particle(const ParticleDef& p) {
        const ParticleDefData& d = p.data;
        text(d.id), text(d.child_id);
        value(d.has_child), value(d.flags), value(d.move), value(d.graphic_count);
        // Covers the whole array and not just graphic_count entries, so stray data in an unused
        // slot shows up as well.
        for (const ParticleGraphic& g : d.graphics) graphic(g);
        value(d.alpha);
        for (const ParticleFunc* f :
             {&d.alpha_func, &d.red_func, &d.green_func, &d.blue_func, &d.emit_rate_func, &d.scale_func})
            func(*f);
        value(d.color1), value(d.color2), value(d.color3), value(d.color4), value(d.bump_scale);
        value(d.emit_dur), value(d.emit_dur_adj), value(d.emit_rate), value(d.emit_rate_adj), value(d.emit_delay);
        value(d.emit_burst), value(d.emit_maxoverride), value(d.age), value(d.age_adj), value(d.y_offset);
        value(d.z_offset), value(d.scale), value(d.scale_adj);
        bytes(d.orientation, sizeof d.orientation), bytes(d.orientationadj, sizeof d.orientationadj);
        value(d.yaw_rot), value(d.yaw_rot_adj), value(d.pitch_rot), value(d.pitch_rot_adj), value(d.roll_rot);
        value(d.roll_rot_adj), value(d.orbitalspeed), value(d.orbitalspeed_adj);
        bytes(d.orbital_axis, sizeof d.orbital_axis);
        value(d.spread), value(d.spread_skip), value(d.speed), value(d.speed_adj), value(d.elastic), value(d.gravity);
        bytes(d.gravity_mask, sizeof d.gravity_mask);
        value(d.drag), value(d.emit_shape);
        bytes(d.emit_shape_size, sizeof d.emit_shape_size),
            bytes(d.emit_shape_size_skip, sizeof d.emit_shape_size_skip);
        for (const auto& s : d.collide_sound) text(s);
        // Only whether a sound set was found is folded, since its address means nothing in another
        // run.
        for (const ParticleSoundSet* s : d.sounds) value<uint8_t>(s != nullptr);
        text(p.GetSource(), kParticlePathLen);
        value<uint8_t>(p.emitter_class != nullptr);
        // The child goes in by its id, or as an empty text when there is none. This shows what the
        // reference led to, where child_id above shows only what was asked for, and it avoids
        // following a chain of children.
        text(p.child ? p.child->GetId() : "", kParticleIdLen);
        value(p.child_resolved), value(p.tables_resolved);
    }
    void effect(const EffectDef& e) {
        text(e.id);
        value(e.resolved), value(e.name_count);
        for (const auto& n : e.names) text(n);
        // The list holds the particles the effect's names were resolved to, in order. A name that
        // led nowhere shows as a difference between this list and the names folded above.
        for (ParticleList::Node* n = e.particle_defs.First(); n && !n->sentinel; n = n->next)
            text(static_cast<ParticleDef*>(n->data)->GetId(), kParticleIdLen);
        text(e.GetSource(), kParticlePathLen);
    }
    void table(const TableDef& t) {
        text(t.id);
        value(t.modifier);
        bytes(t.table, sizeof t.table);
    }
    // Goes through the lists in their stored order, so a loader that kept the same definitions in
    // another order would also change the value.
    void manager(const _ParticleManager& m) {
        for (ParticleList::Node* n = m.particle_defs.First(); n && !n->sentinel; n = n->next)
            particle(*static_cast<ParticleDef*>(n->data));
        for (ParticleList::Node* n = m.effect_defs.First(); n && !n->sentinel; n = n->next)
            effect(*static_cast<EffectDef*>(n->data));
        for (ParticleList::Node* n = m.table_defs.First(); n && !n->sentinel; n = n->next)
            table(*static_cast<TableDef*>(n->data));
        // Textures are folded again on their own, so one that no graphic refers to any more is
        // still seen, along with its user count.
        for (ParticleList::Node* n = m.textures.First(); n && !n->sentinel; n = n->next) {
            const auto* t = static_cast<ParticleTexture*>(n->data);
            text(t->file), value(t->blend_kind), value(t->users);
        }
    }
};

// Definitions that reach every reading: numbers in every form (signs, points, exponents, blanks,
// trailing text, out of range, not numbers), colours and reals with missing items, graphics with a
// gap, frame counts out of range, functions with modifiers, quoted items, long texts.
std::string variedText() {
    using fixtures::PtlSection;
    std::vector<PtlSection> s;
    std::vector<int> ramp(256);
    // 37 is odd, so i x 37 modulo 256 takes each byte value exactly once, and a misplaced entry
    // cannot hide behind an equal neighbour. Entry 7, for example, is 259 - 256 = 3.
    for (int i = 0; i < 256; ++i) ramp[size_t(i)] = (i * 37) & 0xFF;
    s.push_back(fixtures::ptlTable("Ramp", ramp));
    // Eleven items in two lines, far fewer than a full table of 256, and several of them are out
    // of range or not whole numbers.
    s.push_back({"tabledef",
                 {{"id", {"short"}, {}},
                  {"tl1", {"1", "-2", "+3", "300", "4.9", "x", "07", "1e2"}, {}},
                  {"tl2", {"99999999999", " 5", "-"}, {}}}});
    // Among these are values just past a limit: 2147483648 and -2147483649 lie one outside 32-bit
    // integers, 16777217 is the first whole number a float cannot hold, 3.4e39 is too large for a
    // float and 1e-50 too small. Each text is used for both whole and real fields, so both
    // readings meet it.
    const char* numbers[] = {"12",          "-7",     "+5",    "2.5", ".5",        "-.25",       "1e3",
                             "12x",         "",       "-",     "abc", "0x1F",      "2147483648", "-2147483649",
                             "99999999999", "3.4e39", "1e-50", " 8",  "0.0000001", "16777217",   "1.5e",
                             "nan",         "inf",    "007"};
    int k = 0;
    for (const char* n : numbers) {
        // k is raised here, so particle num0 names Tex1.TGA and the last, num23, names Tex24.TGA.
        const std::string id = "num" + std::to_string(k++);
        s.push_back(
            fixtures::ptlParticle(id, {{"emit_burst", {n}, {}},
                                       {"emit_maxoverride", {n}, {}},
                                       {"emit_shape", {n}, {}},
                                       {"age", {n}, {}},
                                       {"color1", {n, n, n}, {}},
                                       {"color2", {n}, {}},
                                       {"orientation", {n, n}, {}},
                                       {"speed", {n}, {}},
                                       {"graphic1", {std::string("Tex") + std::to_string(k) + ".TGA", "mod2x"}, {}},
                                       {"g1_flip_frames", {n}, {}},
                                       {"g1_flip_rate", {n}, {}},
                                       {"g1_color3", {n, "1", n}, {}}}));
    }
    // Function names are written Ramp, ramp and RAMP, so the lookup's treatment of case is part of
    // the pinned result. The graphics jump from 2 to 4, which leaves the gap, and the child num1
    // is one of the particles made above.
    s.push_back(
        fixtures::ptlParticle("Full", {{"child_id", {"num1"}, {}},
                                       {"flags", {"HAZE NEVERAGE FOCALWINDFORCEAGING COLLIDEKILL AMBIENTCOLOR"}, {}},
                                       {"move", {"ORBIT WANDER"}, {}},
                                       {"emit_rate_func", {"Ramp invert reverse"}, {}},
                                       {"scale_func", {"ramp reverse"}, {}},
                                       {"alpha_func", {"RAMP"}, {}},
                                       {"red_func", {"short invert"}, {}},
                                       {"gravity_mask", {"0.5", "1", "2"}, {}},
                                       {"orbital_axis", {"1"}, {}},
                                       {"collide_sound3", {"clank"}, {}},
                                       {"collide_sound19", {std::string(40, 's')}, {}},
                                       {"graphic1", {"Fire.TGA", "ADDITIVE"}, {}},
                                       {"g1_flip_frames", {"12"}, {}},
                                       {"graphic2", {"smoke.tga", "bumpadd"}, {}},
                                       {"g2_flip_frames", {"40"}, {}},
                                       {"g2_scale_func", {"short"}, {}},
                                       {"graphic4", {"lost.tga"}, {}},
                                       {"g4_alpha", {"0.25"}, {}},
                                       {"bump_scale", {"1.25"}, {}},
                                       {"note", {}, "quoted, with commas"},
                                       {"id", {"Full"}, {}}}));
    // An id of 90 characters and a file name of over 300, to pin down where long texts are cut.
    s.push_back(fixtures::ptlParticle(std::string(90, 'L'), {{"graphic1", {std::string(300, 'p') + ".tga"}, {}}}));
    std::vector<std::string> many;
    // There are 24 numbered particles, so from i = 24 on the names repeat, starting with num0. The
    // effect thus has both a long list and duplicates in it.
    for (int i = 0; i < 40; ++i) many.push_back("num" + std::to_string(i % 24));
    s.push_back(fixtures::ptlEffect("Many", many));
    // Mixes a particle that exists with one that is defined nowhere, so the state after a failed
    // reference is folded too.
    s.push_back(fixtures::ptlEffect("Broken", {"Full", "nowhere"}));
    s.push_back({"unknown", {{"id", {"x"}, {}}}});
    return fixtures::makePtl(s, fixtures::PtlSpacing::Hostile);
}

// Uses a new manager for each call, so one set of files cannot affect the value of another.
uint64_t loadAndFold(const std::vector<std::pair<std::string, std::string>>& files) {
    _ParticleManager m;
    for (const auto& [name, text] : files) m.LoadBuffer(text.data(), int32_t(text.size()), name.c_str());
    // Resolving waits until every file is in, since a definition may name one from a later file.
    m.ResolveAll();
    // The result is not used. The request comes before the fold so that a table the manager
    // derives and keeps for this modifier is included in the value.
    m.FindTable("ramp", 3);
    Fold f;
    f.manager(m);
    return f.h;
}

TEST(ParticleDigest, LoadedDefinitionsStayTheSame) {
    std::vector<std::pair<std::string, std::string>> sample;
    for (const fixtures::PffWriterEntry& e : fixtures::sample_ParticleFiles(false))
        sample.emplace_back(e.name, std::string(e.data.begin(), e.data.end()));
    // With no files the fold would cover an empty manager, and the mismatch that followed would
    // say nothing about the reader.
    ASSERT_FALSE(sample.empty());
    // The sample files and the varied text have separate values, so a failure tells which of them
    // loads differently. These numbers may change only when the loaded data, the inputs or the
    // folded fields are meant to change.
    EXPECT_EQ(loadAndFold(sample), 0x6aca3255e32a63acull);
    EXPECT_EQ(loadAndFold({{"varied.ptl", variedText()}}), 0x363aaef829c4aea9ull);
}

}  // namespace
