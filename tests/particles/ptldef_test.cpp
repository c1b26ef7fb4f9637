// The particle definition text, the definitions and the manager's loading, lookups and systems.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "particles/pfx.h"
#include "ptl_writer.h"
#include "scratch.h"

namespace {

using fixtures::PtlSection;
using fixtures::PtlStatement;

// Wraps the body in a header and braces, so a test writes just the statements. The text is a local
// that is gone when the caller reads the section, so a DefSection has to hold its own copies. If
// nothing was read, the failed EXPECT is followed by an empty section instead of an index past the
// end of the list.
DefSection section(const std::string& body, const std::string& name = "particledef") {
    std::string text = "[" + name + "]\n{\n" + body + "\n}\n";
    auto list = particle_ReadSections(text.data(), text.size());
    EXPECT_EQ(list.size(), 1u);
    return list.empty() ? DefSection{} : list[0];
}

// Reads into a freshly constructed record without a manager, so a field the body leaves out shows
// its default, and nothing is looked up or bound.
ParticleDefData readParticle(const std::string& body) {
    ParticleDefData r;
    particle_ReadParticleSection(section(body), &r);
    return r;
}

// Records what the manager reports through its callback. Code 5 carries a line of text, which is
// copied into lines because the pointer is the manager's. Code 4 is the question about a duplicate
// id and gets dropAnswer. The other codes get 1. The object is passed as the user pointer, so it
// must outlive the loads and resolves that report to it.
struct Messages {
    std::vector<std::string> lines;
    int dropAnswer = 2;
    static int hook(_ParticleManager*, int code, void* data, void* user) {
        auto* self = static_cast<Messages*>(user);
        if (code == 5) self->lines.push_back(static_cast<const char*>(data));
        return code == 4 ? self->dropAnswer : 1;
    }
};

// Captures what Write prints by giving it a memory stream in place of a file. The stream allocates
// the buffer, and the caller has to free it once the bytes are copied into the string.
std::string writeToText(const BaseDef& def) {
    char* buf = nullptr;
    size_t len = 0;
    std::FILE* f = open_memstream(&buf, &len);
    def.Write(f);
    // The stream sets buf and len only when it is flushed or closed, so the close has to come
    // before they are read.
    std::fclose(f);
    std::string s(buf, len);
    std::free(buf);
    return s;
}

}  // namespace

TEST(ParticleText, FlagMoveColourAndRealReadings) {
    // Each row names all four fields, so a statement that sets one is also checked for leaving the
    // others at their defaults (0, 1, 0xFFFFFFFF, 1.0). Flag words are separated by blanks within
    // one item: "HAZE NEVERAGE" gives 0x200 | 0x4 = 0x204, while after a comma the second word is
    // another item and is not read. A colour item keeps its low byte: 300 is 0x12C, so red becomes
    // 0x2C. A colour that is read has 0 in its top byte, unlike the default.
    struct Case {
        const char* body;
        uint32_t flags, move, color1;
        float scale;
    } cases[] = {
        {"flags = HAZE NEVERAGE;", 0x204, 1, 0xFFFFFFFF, 1.0f},
        {"flags = HAZE, NEVERAGE;", 0x200, 1, 0xFFFFFFFF, 1.0f},
        {"flags = FOCALWINDFORCEAGING;", 0x1800, 1, 0xFFFFFFFF, 1.0f},
        {"move = ORBIT;", 0, 4, 0xFFFFFFFF, 1.0f},
        {"color1 = 300, 0, 0;", 0, 1, 0x002C0000, 1.0f},
        {"color1 = 255, 128, 0;", 0, 1, 0x00FF8000, 1.0f},
        {"color1 = 7;", 0, 1, 0x00070000, 1.0f},  // missing items read as 0
        {"scale = .5;", 0, 1, 0xFFFFFFFF, 5.0f},  // a leading point is skipped
        {"scale = 0.5;", 0, 1, 0xFFFFFFFF, 0.5f},
        {"scale  = 2;", 0, 1, 0xFFFFFFFF, 2.0f},
    };
    for (const Case& c : cases) {
        ParticleDefData r = readParticle(c.body);
        EXPECT_EQ(r.flags, c.flags) << c.body;
        EXPECT_EQ(r.move, c.move) << c.body;
        EXPECT_EQ(r.color1, c.color1) << c.body;
        EXPECT_FLOAT_EQ(r.scale, c.scale) << c.body;
    }
}

// Integer readings are "%d": the digits after blanks and a sign, whatever follows them; 0 without
// digits; beyond 32 bits the nearest limit (logged), never the low bits of a wider number.
TEST(ParticleText, IntegerReadings) {
    // 4294967308 is 2^32 + 12, so keeping the low 32 bits would give a believable 12 where the
    // limit is expected. "0x1F" stops at the x and leaves 0, as there is no hexadecimal reading.
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"12", 12},
        {"+5", 5},
        {"-7", -7},
        {"2.5", 2},
        {"12x", 12},
        {"1e3", 1},
        {"-", 0},
        {"abc", 0},
        {"0x1F", 0},
        {"4294967308", INT32_MAX},
        {"-99999999999", INT32_MIN},
    };
    for (const auto& c : cases) {
        // emit_maxoverride serves as the carrier because it stores the reading unchanged, negative
        // values included. A field such as emit_burst, which is raised to at least 1, would hide
        // the results for "-7" and "-".
        ParticleDefData r = readParticle(std::string("emit_maxoverride = ") + c.text + ";");
        EXPECT_EQ(c.value, r.emit_maxoverride) << c.text;
    }
}

TEST(ParticleText, DefaultsBurstAxisAndFunctions) {
    // One body mixes set and unset keys: emit_dur, gravity and orbital_axis are left out and must
    // show their defaults.
    ParticleDefData r = readParticle("emit_burst = 0; scale_func = ramp reverse invert; alpha_func = fade;");
    EXPECT_EQ(r.emit_burst, 1);
    EXPECT_EQ(r.orbital_axis[1], 1.0f);
    EXPECT_FLOAT_EQ(r.emit_dur, 10.0f);
    EXPECT_FLOAT_EQ(r.gravity, 50.0f);
    EXPECT_STREQ(r.scale_func.table_id, "ramp");
    // The modifier is a set of bits, invert 1 and reverse 2, so both words together give 3. The
    // first word is the table id and is not part of the modifier.
    EXPECT_EQ(r.scale_func.modifier, 3);
    EXPECT_EQ(r.alpha_func.modifier, 0);
    EXPECT_EQ(readParticle("emit_burst = -4;").emit_burst, 1);
    // Once the key is present, a missing item reads as 0 and does not fall back to the default of
    // that component.
    ParticleDefData axis = readParticle("orbital_axis = 1, 2;");  // the third item is missing
    EXPECT_EQ(axis.orbital_axis[0], 1.0f);
    EXPECT_EQ(axis.orbital_axis[2], 0.0f);
    EXPECT_EQ(particle_ParseModifier("invert"), 1);
    EXPECT_EQ(particle_ParseModifier("reverse"), 2);
}

// The words are matched without regard to case. Those that begin alike must stay apart: "mod2x" is
// 5 and not the 4 of "mod", and "bumpadd" is 6 and not the 3 of "bump". A graphic without a word
// gets kind 0.
TEST(ParticleText, BlendWordsAndGraphics) {
    struct Case {
        const char* value;
        int kind;
    } cases[] = {{"a.tga, ADDITIVE", 1}, {"a.tga, mod2x", 5}, {"a.tga, bumpadd", 6}, {"a.tga", 0},
                 {"a.tga, bump", 3},     {"a.tga, mod", 4},   {"a.tga, premult", 2}};
    for (const Case& c : cases) {
        ParticleDefData r = readParticle(std::string("graphic1 = ") + c.value + ";");
        EXPECT_EQ(r.graphics[0].blend_kind, c.kind) << c.value;
        EXPECT_EQ(r.graphic_count, 1);
    }
    // graphic3 is left out on purpose. Graphics stay in the slot of their number, so graphic4 is
    // at index 3 although graphic_count is 3. The count tells how many were named and cannot serve
    // as the upper limit of a walk over the slots.
    ParticleDefData gap = readParticle(
        "alpha = 0.25; graphic1 = a.tga; graphic2 = b.tga; graphic4 = d.tga;"
        "g2_scale = 3; g2_flip_frames = 40; g1_flip_frames = 0; g4_alpha = 0.5;");
    EXPECT_EQ(gap.graphic_count, 3);
    EXPECT_STREQ(gap.graphics[2].file, "");
    EXPECT_STREQ(gap.graphics[3].file, "d.tga");
    EXPECT_FLOAT_EQ(gap.graphics[1].scale, 3.0f);
    // Graphic 2 has no g2_alpha and takes the section's alpha of 0.25, while g4_alpha overrides it
    // for graphic 4.
    EXPECT_FLOAT_EQ(gap.graphics[1].alpha, 0.25f);
    EXPECT_FLOAT_EQ(gap.graphics[3].alpha, 0.5f);
    // The frame count is held to the range 1 to 16: 40 becomes 16 and 0 becomes 1.
    EXPECT_EQ(gap.graphics[1].flip_frames, 16);  // kept inside the frame table
    EXPECT_EQ(gap.graphics[0].flip_frames, 1);
}

// Lookups find every key of a section whether it fits the slot table or is searched in order
// (a section of more keys than half the table), later duplicates winning in both; a section read
// twice over (every key repeated) holds each key once, with its last value.
TEST(ParticleText, LookupsInSmallAndLargeSections) {
    // With 3 keys and 2 rounds the body sets key0 to key2 to 0, 1, 2, then to 1000, 1001, 1002,
    // and at last key0 to 999. The section must hold 3 values, with key1 at 1 + 1000 = 1001 and
    // key0 at 999.
    for (int keys : {3, 40, 64, 65, 200}) {
        for (int rounds : {1, 2}) {
            std::string body;
            for (int r = 0; r < rounds; ++r)
                for (int k = 0; k < keys; ++k)
                    body += "key" + std::to_string(k) + " = " + std::to_string(k + 1000 * r) + ";";
            body += "key0 = 999;";
            DefSection s = section(body, "x");
            // The offset that the final round added to each number: 0 for one round, 1000 for two.
            const int last = 1000 * (rounds - 1);
            ASSERT_EQ(s.values.size(), size_t(keys)) << keys << " x" << rounds;
            for (int k = 1; k < keys; ++k) {
                const DefValue* v = s.Value(DefKey("key" + std::to_string(k)));
                ASSERT_NE(v, nullptr) << keys << " x" << rounds << " key" << k;
                EXPECT_EQ(v->items[0].integer(), k + last);
            }
            EXPECT_EQ(s.Value("key0")->items[0].integer(), 999) << keys;
            // "key" is the beginning of every key in the section and the next lookup asks for a
            // number one past the last, so a lookup that compared just a prefix, or returned a
            // near slot, would fail here.
            EXPECT_EQ(s.Value("key"), nullptr) << keys;
            EXPECT_EQ(s.Value(DefKey("key" + std::to_string(keys))), nullptr) << keys;
        }
    }
}

TEST(ParticleText, GrammarEdges) {
    // A value ends at its line end; CR LF as well as LF.
    for (const char* eol : {"\n", "\r\n"}) {
        // Text before the header is skipped. The list of pdefs breaks after "a,", so b on the next
        // line is lost, and the trailing comma must not add an empty name: the count is 1.
        std::string text = std::string("junk [effectdef]") + eol + "{ id = e; pdefs = a," + eol + " b; }";
        auto list = particle_ReadSections(text.data(), text.size());
        ASSERT_EQ(list.size(), 1u);
        EffectDefData e{};
        particle_ReadEffectSection(list[0], &e);
        EXPECT_EQ(e.count, 1);
        EXPECT_STREQ(e.names[0], "a");
    }
    // The later k wins. A comma inside quotes does not split the value, and the quotes stay part
    // of the item. A word without "=" is still a key, but one without items, so code that reads
    // items[0] has to check for that first.
    DefSection s = section("k = 1; k = 2; q = x, \"a, b\"; novalue; key2 = 2.5;", "x");
    EXPECT_EQ(s.Value("k")->items[0].integer(), 2);
    ASSERT_EQ(s.Value("q")->items.size(), 2u);
    EXPECT_EQ(s.Value("q")->items[1].text, "\"a, b\"");
    EXPECT_TRUE(s.Value("novalue")->items.empty());
    EXPECT_EQ(s.Value("key2")->items[0].integer(), 2);
    EXPECT_FLOAT_EQ(s.Value("key2")->items[0].real(), 2.5f);
    // The two ends differ: at the front only the blanks go and the tab stays, while at the back
    // both blanks and tabs are removed.
    EXPECT_EQ(particle_Trim("  \ta b \t "), "\ta b");
    // A quote left open runs to the line end; a long quoted part keeps 1,021 characters; both
    // gain their closing quote.
    const std::string longText(1100, 'w');
    // The line end closes the open quote, and neither the CR nor the LF becomes part of the item.
    // The next line then starts with a stray semicolon, which must not keep b from being read.
    DefSection quoted = section("a = \"open, still\r\n; b = \"" + longText + "\";", "x");
    ASSERT_TRUE(quoted.Value("a") && quoted.Value("b"));
    EXPECT_EQ(quoted.Value("a")->items[0].text, "\"open, still\"");
    // 1,021 characters and the two quotes make 1,023 in all.
    EXPECT_EQ(quoted.Value("b")->items[0].text, "\"" + longText.substr(0, 1021) + "\"");
    // Real readings are those of strtof for every form of number, short or not.
    for (const char* number : {"2.5", "0.1", "16777217", "3.4e2", "1.00000001", "-0.0", "7.", "0.0000000001",
                               "12345678.9", "99999999", "1e40"}) {
        DefSection r = section(std::string("v = ") + number + ";", "x");
        float expected = std::strtof(number, nullptr);
        // strtof answers infinity for 1e40, where the section's reading gives 0, so the expected
        // value is changed for that case.
        if (std::isinf(expected)) expected = 0.0f;  // out of range reads as 0
        const float got = r.Value("v")->items[0].real();
        // Compares the bytes and not the values, since == would accept 0.0 for -0.0. It also
        // demands the exact rounding: 16777217 is 2^24 + 1, which a float cannot hold.
        EXPECT_EQ(0, std::memcmp(&got, &expected, sizeof got)) << number;
    }
    // A text that ends inside a section keeps what was read.
    const char cut[] = "[tabledef] { id = t; tl1 = 1, 2, 3; tl2 = 4";
    // The length leaves out the terminating zero, so the reader has to stop by the size it is
    // given.
    auto list = particle_ReadSections(cut, sizeof cut - 1);
    ASSERT_EQ(list.size(), 1u);
    TableDef t(nullptr);
    particle_ReadTableSection(list[0], &t);
    // Rows are joined end to end: tl1 gives three numbers, so the 4 from tl2 lands at index 3 and
    // not at the start of a second row of eight. It counts although neither its semicolon nor the
    // closing brace follows. Entries not given are 0.
    EXPECT_EQ(std::vector<int>(t.table, t.table + 5), (std::vector<int>{1, 2, 3, 4, 0}));
    // Long ids are cut, more than 32 pdefs dropped.
    std::string many = "id = " + std::string(100, 'x') + "; pdefs = ";
    // Builds "p0, p1, ... p39", eight names more than an effect holds.
    for (int i = 0; i < 40; ++i) many += (i ? ", p" : "p") + std::to_string(i);
    EffectDefData e{};
    particle_ReadEffectSection(section(many + ";", "effectdef"), &e);
    EXPECT_EQ(std::strlen(e.id), 63u);
    EXPECT_EQ(e.count, 32);
}

TEST(ParticleDefs, WriterFormsAndRoundTrip) {
    _ParticleManager m;
    // The hostile spacing is there to show that what is loaded, and so what is written, does not
    // depend on how the source was laid out. The particle is listed twice in the effect, and both
    // entries must survive.
    const std::string text = fixtures::makePtl({{"particledef",
                                                 {{"id", {"spark"}, {}},
                                                  {"flags", {"HAZE NEVERAGE"}, {}},
                                                  {"move", {"ORBIT"}, {}},
                                                  {"alpha_func", {"t invert"}, {}},
                                                  {"graphic1", {"spark.tga", "additive"}, {}},
                                                  {"g1_flip_frames", {"2"}, {}},
                                                  {"collide_sound3", {"ping"}, {}}}},
                                                {"effectdef", {{"id", {"fx"}, {}}, {"pdefs", {"spark", "spark"}, {}}}},
                                                fixtures::ptlTable("t", std::vector<int>(256, 7))},
                                               fixtures::PtlSpacing::Hostile);
    ASSERT_EQ(m.LoadBuffer(text.data(), int32_t(text.size()), "mem"), 3);
    ParticleDef* p = m.FindParticleDef("spark");
    ASSERT_NE(p, nullptr);
    std::string w = writeToText(*p);
    // rfind with position 0 can match only at the start of the string, so a result of 0 means
    // "begins with". The flags come out in the writer's own order, NEVERAGE before HAZE, although
    // they were read the other way round.
    EXPECT_EQ(w.rfind("\n[particledef]\n{\nid\t= spark;\nflags\t=  NEVERAGE HAZE ;\nmove\t=  ORBIT ;\n\n"
                      "\temit_dur\t= 10.000;\n",
                      0),
              0u)
        << w;
    EXPECT_NE(w.find("\talpha_func\t= t invert;\n"), std::string::npos);
    EXPECT_NE(w.find("\tgraphic1 =\tspark.tga, additive;\n\tg1_flip_frames\t= 2;\n"), std::string::npos);
    EXPECT_NE(w.find("collide_sound3\t= ping;\n"), std::string::npos);
    EXPECT_EQ(writeToText(*m.FindEffectDef("fx")), "\n[effectdef]\n{\n\tid = fx;\n\tpdefs = spark, spark;\n\n}\n");
    std::string table = writeToText(*m.FindTable("t", 0));
    // Here npos means the text does not begin with this form, which has a blank between the tab
    // and tl1. The next check gives the form that is expected.
    EXPECT_EQ(table.rfind("\n[tabledef]\n{\n\tid = t;\n\t tl1 = 7, 7, 7, 7, 7, 7, 7, 7;\n", 0), std::string::npos);
    EXPECT_EQ(table.rfind("\n[tabledef]\n{\n\tid = t;\n\ttl1 = 7, 7, 7, 7, 7, 7, 7, 7;\n", 0), 0u);
    // A table made by a modifier writes nothing. The particle names the source table and the word
    // "invert", which is enough to make it again after a reload.
    EXPECT_EQ(writeToText(*m.FindTable("t", 1)), "");

    // What is written reads back to the same record.
    _ParticleManager again;
    std::string all = w + writeToText(*m.FindTable("t", 0));
    again.LoadBuffer(all.data(), int32_t(all.size()), "again");
    ParticleDef* q = again.FindParticleDef("spark");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->data.flags, p->data.flags);
    EXPECT_EQ(q->data.move, p->data.move);
    EXPECT_EQ(q->data.graphics[0].flip_frames, 2);
    EXPECT_EQ(q->data.graphics[0].blend_kind, 1);
    EXPECT_EQ(q->data.alpha_func.modifier, 1);
    // The source text gives alpha_func for the whole section only, so graphic 1 must have taken it
    // over by the time the written text has been read back.
    EXPECT_EQ(q->data.graphics[0].alpha_func.modifier, 1);
    EXPECT_EQ(std::memcmp(again.FindTable("t", 0)->table, m.FindTable("t", 0)->table, 256), 0);
}

TEST(ParticleDefs, DerivedTablesFramesAndTextureRefs) {
    _ParticleManager m;
    std::vector<int> ramp(256);
    // The ramp runs from 0 to 127, so reversing and inverting give different results. For entry 17
    // the source holds 8: invert gives 255 - 8 = 247, reverse takes entry 238, which is 119, and
    // both together give 255 - 119 = 136.
    for (int i = 0; i < 256; ++i) ramp[size_t(i)] = i / 2;
    std::string text = fixtures::makePtl({fixtures::ptlTable("T", ramp),
                                          {"particledef",
                                           {{"id", {"fire"}, {}},
                                            {"graphic1", {"Fire.TGA"}, {}},
                                            {"g1_flip_frames", {"12"}, {}},
                                            {"graphic2", {"Smoke.tga", "mod"}, {}},
                                            {"graphic3", {"SMOKE.TGA", "MOD"}, {}}}}});
    // ResolveAll is not called in this test: the frames checked below already have their textures
    // after loading alone.
    m.LoadBuffer(text.data(), int32_t(text.size()), "x");
    for (int mod = 1; mod <= 3; ++mod) {
        TableDef* d = m.FindTable("t", mod);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d, m.FindTable("T", mod));  // made once, then found
        for (int i : {0, 17, 255}) {
            int base = (mod & 2) ? ramp[size_t(255 - i)] : ramp[size_t(i)];
            EXPECT_EQ(d->table[i], (mod & 1) ? 255 - base : base) << mod << " " << i;
        }
    }
    ParticleDef* fire = m.FindParticleDef("FIRE");
    ASSERT_NE(fire, nullptr);
    EXPECT_STREQ(fire->data.graphics[0].frames[0]->file, "fire_01.tga");
    EXPECT_STREQ(fire->data.graphics[0].frames[9]->file, "fire_10.tga");
    EXPECT_STREQ(fire->data.graphics[0].frames[11]->file, "fire_12.tga");
    EXPECT_EQ(fire->data.graphics[0].frames[12], nullptr);
    // Graphics 2 and 3 differ only in case, in both file name and blend word, so they share one
    // texture with two users. With the 12 frames of graphic 1 that makes 13 textures.
    EXPECT_EQ(fire->data.graphics[1].frames[0], fire->data.graphics[2].frames[0]);
    EXPECT_EQ(fire->data.graphics[1].frames[0]->users, 2);
    EXPECT_EQ(m.textures.Count(), 13);
    // A copy takes its own references; the original keeps its own.
    auto* copy = static_cast<ParticleDef*>(fire->Clone("fire2"));
    // The copy adds one reference for each of its two graphics that use this texture: 2 + 2 = 4.
    EXPECT_EQ(fire->data.graphics[1].frames[0]->users, 4);
    EXPECT_EQ(copy->IsResolved(), 0);
    EXPECT_EQ(copy->Resolve(), 1);
    // Cloning a derived table gives a plain one: the modifier is dropped and the numbers are kept
    // as they stand. If the copy kept modifier 3 with numbers already reversed and inverted, they
    // could be taken for changed a second time.
    TableDef* plain = static_cast<TableDef*>(m.FindTable("t", 3)->Clone("t3"));
    EXPECT_EQ(plain->modifier, 0);
    EXPECT_EQ(plain->table[0], m.FindTable("t", 3)->table[0]);
}

// Frame names, and the references a graphic takes for them: the same reference as asking for the
// name itself in any case, so that the key a graphic makes from its base agrees with the whole
// name's key.
TEST(ParticleDefs, FrameNamesAndTheirReferences) {
    // A single frame keeps the file name as written. More frames give a lower-case name with a
    // two-digit number and ".tga", whatever followed the first point. In the last row the cut at
    // 259 characters removes the number too, so all 16 frames have the same name and share one
    // texture.
    const struct {
        std::string file;
        int frames, j;
        std::string name;
        int textures;  // names cut to a path field's length are all one
    } cases[] = {{"Fire.TGA", 12, 1, "fire_01.tga", 12},
                 {"Fire.TGA", 12, 12, "fire_12.tga", 12},
                 {"a.tga.bak", 3, 2, "a_02.tga", 3},
                 {"NoExt", 2, 2, "noext_02.tga", 2},
                 {"Solo.TGA", 1, 1, "Solo.TGA", 1},
                 {"x.tga", 9, 9, "x_09.tga", 9},
                 {std::string(300, 'P') + ".tga", 16, 16, std::string(259, 'p'), 1}};
    for (const auto& c : cases) {
        char name[kParticlePathLen];
        particle_FrameName(name, sizeof name, c.file.c_str(), c.frames, c.j);
        EXPECT_EQ(std::string(name), c.name) << c.file << " " << c.j;
        _ParticleManager m;
        const std::string text = fixtures::makePtl({{"particledef",
                                                     {{"id", {"p"}, {}},
                                                      {"graphic1", {c.file, "additive"}, {}},
                                                      {"g1_flip_frames", {std::to_string(c.frames)}, {}}}}});
        m.LoadBuffer(text.data(), int32_t(text.size()), "x");
        ParticleDef* p = m.FindParticleDef("p");
        ASSERT_NE(p, nullptr);
        // Frame numbers in the names start at 1, the slots at 0.
        ParticleTexture* frame = p->data.graphics[0].frames[c.j - 1];
        ASSERT_NE(frame, nullptr) << c.file;
        std::string upper = c.name;
        for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        // The 1 is the blend kind of the "additive" in graphic1. The call must find the existing
        // texture under the upper-case name, and it adds a user to it.
        EXPECT_EQ(m.AddTextureRef(upper.c_str(), 1), frame) << c.file << " " << c.j;
        // The frames are spread evenly over the textures, and the last 1 is the reference just
        // taken: 12 / 12 + 1 = 2 for the fire frames, 16 / 1 + 1 = 17 for the name that was cut.
        EXPECT_EQ(frame->users, c.frames / c.textures + 1);
        EXPECT_EQ(m.textures.Count(), c.textures);
    }
}

TEST(ParticleDefs, ResolutionAndMessages) {
    _ParticleManager m;
    Messages msg;
    m.SetCallback(&Messages::hook, &msg);
    std::string first = fixtures::makePtl(
        {{"effectdef", {{"id", {"boom"}, {}}, {"pdefs", {"flash"}, {}}}},
         {"effectdef", {{"id", {"empty"}, {}}}},
         {"particledef", {{"id", {"late"}, {}}, {"alpha_func", {"gone"}, {}}, {"red_func", {"gone2"}, {}}}}});
    m.LoadBuffer(first.data(), int32_t(first.size()), "a");
    EXPECT_EQ(m.ResolveAll(), 0);
    // "late" lacks two tables but is reported for the first only: resolving it stops at "gone",
    // and "gone2" is not mentioned.
    EXPECT_EQ(msg.lines, (std::vector<std::string>{"UNRESOLVED: EFFDEF boom missing PARDEF flash",
                                                   "UNRESOLVED: missing TBLDEF gone"}));
    // An effect without pdefs has nothing to miss and counts as resolved.
    EXPECT_EQ(m.FindEffectDef("empty")->IsResolved(), 1);
    EXPECT_EQ(m.FindEffectDef("boom")->IsResolved(), 0);
    std::string second = fixtures::makePtl({{"particledef", {{"id", {"flash"}, {}}, {"child_id", {"LATE2"}, {}}}},
                                            {"particledef", {{"id", {"late2"}, {}}}}});
    m.LoadBuffer(second.data(), int32_t(second.size()), "b");
    msg.lines.clear();
    // Resolving the effect alone is enough: it reaches flash, which in turn binds its child. The
    // child stands later in the text and is named in another case, so binding has to wait until
    // loading is done.
    EXPECT_EQ(m.FindEffectDef("boom")->Resolve(), 1);
    EXPECT_TRUE(msg.lines.empty());
    EXPECT_EQ(m.FindParticleDef("flash")->child, m.FindParticleDef("late2"));
    EXPECT_EQ(m.FindParticleDef("flash")->IsResolved(), 1);
}

TEST(ParticleDefs, SharedDefinitionsResolveOncePerPassAndFailuresReportEachTime) {
    _ParticleManager m;
    Messages msg;
    m.SetCallback(&Messages::hook, &msg);
    const std::string text =
        fixtures::makePtl({{"tabledef", {{"id", {"t"}, {}}, {"tl1", {"10", "20"}, {}}}},
                           {"particledef", {{"id", {"good"}, {}}, {"alpha_func", {"t invert"}, {}}}},
                           {"particledef", {{"id", {"bad"}, {}}, {"alpha_func", {"nope"}, {}}}},
                           {"effectdef", {{"id", {"e1"}, {}}, {"pdefs", {"good", "bad"}, {}}}},
                           {"effectdef", {{"id", {"e2"}, {}}, {"pdefs", {"good", "bad"}, {}}}}});
    m.LoadBuffer(text.data(), int32_t(text.size()), "a");
    EXPECT_EQ(m.ResolveAll(), 0);
    // The one missing table is reported three times: when e1 reaches "bad", when e2 does, and for
    // "bad" itself.
    EXPECT_EQ(msg.lines, std::vector<std::string>(3, "UNRESOLVED: missing TBLDEF nope"));
    ParticleDef* good = m.FindParticleDef("good");
    EXPECT_EQ(good->IsResolved(), 1);
    ASSERT_NE(good->data.alpha_func.table, nullptr);
    EXPECT_EQ(good->data.alpha_func.table[0], 255 - 10);
    // The next pass sees the table loaded since.
    const std::string more = fixtures::makePtl({{"tabledef", {{"id", {"nope"}, {}}, {"tl1", {"1"}, {}}}}});
    m.LoadBuffer(more.data(), int32_t(more.size()), "b");
    msg.lines.clear();
    EXPECT_EQ(m.ResolveAll(), 1);
    EXPECT_TRUE(msg.lines.empty());
    EXPECT_EQ(m.FindParticleDef("bad")->data.alpha_func.table[0], 1);
    EXPECT_EQ(good->Resolve(), 1);  // outside a pass every call resolves
}

TEST(ParticleManager, LoadingDuplicatesAndSections) {
    testutil::ScratchDir dir;
    std::string text = fixtures::makePtl({{"particledef", {{"id", {"Smoke"}, {}}}},
                                          {"unknown", {{"id", {"x"}, {}}}},
                                          {"effectdef", {{"id", {"SMOKE"}, {}}}},
                                          {"particledef", {{"id", {"dust"}, {}}}}});
    ASSERT_TRUE(testutil::writeFile(dir.file("ptl_a.ptl"), text));
    _ParticleManager m;
    // The result counts the sections read, including the unknown one and the effect refused for
    // its id. It does not tell how many definitions were added, as the second load shows: again 4,
    // with nothing new in the list.
    EXPECT_EQ(m.LoadFile("ptl_a.ptl"), 4);
    EXPECT_EQ(m.particle_defs.Count(), 2);
    EXPECT_EQ(m.effect_defs.Count(), 0);  // "SMOKE" is already a particle id
    EXPECT_EQ(m.LoadFile("ptl_a.ptl"), 4);
    EXPECT_EQ(m.particle_defs.Count(), 2);
    EXPECT_EQ(m.LoadFile("missing.ptl"), 0);
    // A hook that answers otherwise lists duplicates too.
    Messages keep;
    keep.dropAnswer = 0;
    m.SetCallback(&Messages::hook, &keep);
    EXPECT_EQ(m.LoadBuffer(text.data(), int32_t(text.size()), "again"), 4);
    // With the answer 0 the two particles of the text are listed a second time: 2 + 2 = 4.
    EXPECT_EQ(m.particle_defs.Count(), 4);
    EXPECT_EQ(m.SetTextureFolder("tga\\"), 5);

    _ParticleManager fresh;
    // An unknown and empty section in front must not stop the reading or take the place of a
    // definition that follows.
    std::string three = fixtures::makePtl(
        {{"unknown", {}}, {"particledef", {{"id", {"p1"}, {}}}}, {"particledef", {{"id", {"p2"}, {}}}}});
    EXPECT_EQ(fresh.LoadBuffer(three.data(), int32_t(three.size()), "three"), 3);
    EXPECT_EQ(fresh.particle_defs.Count(), 2);
}

namespace {
int gTestUser = 0;
// Looks only at the user number given at registration, so two classes with the same masks can be
// told apart by it alone.
int acceptUser(uint32_t, uint32_t, int32_t user) { return user == 7; }
ParticleEmitter* makeTestEmitter(_ParticleManager* m, ParticleDef* d) {
    ++gTestUser;
    return new ParticleEmitter(m, d);
}
struct Owner {
    ParticleSystem* effect = nullptr;
    // Clears the pointer only if it still names the system being released, because the owner may
    // have taken up another one since.
    static void release(void* owner, ParticleSystem* s) {
        auto* o = static_cast<Owner*>(owner);
        if (o->effect == s) o->effect = nullptr;
    }
};
}  // namespace

TEST(ParticleManager, EmitterClassChoice) {
    _ParticleManager m;
    // A new manager already has this class. Its mask has the 0x4 bit but not 0x200, and a class is
    // chosen only if its masks cover the flags and the move asked for.
    const EmitterClass* base = m.FindEmitterClass(0, 1);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->flag_mask, 0x7B700F7u);
    EXPECT_EQ(m.FindEmitterClass(0x200, 1), nullptr);  // HAZE: no class yet
    std::string text = fixtures::makePtl({{"particledef", {{"id", {"haze"}, {}}, {"flags", {"HAZE"}, {}}}}});
    m.LoadBuffer(text.data(), int32_t(text.size()), "h");
    ParticleDef* haze = m.FindParticleDef("haze");
    EXPECT_EQ(haze->Resolve(), 1);
    EXPECT_EQ(haze->IsResolved(), 0);  // bound, but no emitter class takes it
    m.RegisterEmitterClass(makeTestEmitter, nullptr, 0x7FFFFFF, 0x1F, 0);
    m.RegisterEmitterClass(makeTestEmitter, acceptUser, 0x200, 0x1, 7);
    m.RegisterEmitterClass(makeTestEmitter, acceptUser, 0x200, 0x1, 8);  // its test refuses
    m.RegisterEmitterClass(makeTestEmitter, nullptr, 0x600, 0x1, 0);     // one bit more
    // Both the first class and the widest one cover 0x4. The one with fewer flag bits wins: 16 in
    // 0x7B700F7 against 27 in 0x7FFFFFF.
    EXPECT_EQ(m.FindEmitterClass(0x4, 1), base);                         // the narrower classes lack NEVERAGE
    // Three candidates are left for 0x200 with move 1: the masks 0x200 with user 7, 0x600 and
    // 0x7FFFFFF. The narrowest must be chosen, whatever the order of registration.
    const EmitterClass* hazeClass = m.FindEmitterClass(0x200, 1);
    ASSERT_NE(hazeClass, nullptr);
    EXPECT_EQ(hazeClass->user, 7);
    // The classes made for 0x200 and 0x600 take move 1 only, so move 4 falls to the widest class,
    // whose move mask is 0x1F.
    EXPECT_EQ(m.FindEmitterClass(0x200, 4)->flag_mask, 0x7FFFFFFu);
}

TEST(ParticleManager, SystemsAndOwners) {
    _ParticleManager m;
    std::string text = fixtures::makePtl({{"particledef", {{"id", {"a"}, {}}}},
                                          {"particledef", {{"id", {"b"}, {}}, {"flags", {"HAZE"}, {}}}},
                                          {"effectdef", {{"id", {"fx"}, {}}, {"pdefs", {"a", "a"}, {}}}}});
    m.LoadBuffer(text.data(), int32_t(text.size()), "s");
    m.ResolveAll();
    const float pos[3] = {1, 2, 3}, dir[3] = {0, 0, 1};
    EXPECT_EQ(m.CreateSystem(nullptr, pos, dir, 1), nullptr);
    Owner owner, other;
    ParticleSystem* s = m.CreateSystem(m.FindEffectDef("fx"), pos, dir, 1);
    ASSERT_NE(s, nullptr);
    // The effect names "a" twice, and each entry gets an emitter of its own.
    EXPECT_EQ(s->emitters.Count(), 2);
    auto* e = static_cast<ParticleEmitter*>(s->emitters.First()->data);
    EXPECT_EQ(e->initialised, 1);
    EXPECT_EQ(e->pos[2], 3.0f);
    owner.effect = s;
    s->SetOwner(&owner, &Owner::release);
    ParticleSystem* s2 = m.CreateSystem(m.FindEffectDef("fx"), pos, dir, 0);
    other.effect = s;  // holds another system: left alone
    s2->SetOwner(&other, &Owner::release);
    EXPECT_EQ(m.GetSystemCount(), 2);
    EXPECT_EQ(m.GetSystem(1), s2);
    // Ending the systems calls the release function of each one's owner. The first owner's pointer
    // is cleared; the other is called for s2 while it holds s, so it stays as it was.
    m.KillAllSystems();
    EXPECT_EQ(m.GetSystemCount(), 0);
    EXPECT_EQ(owner.effect, nullptr);
    EXPECT_EQ(other.effect, s);
}

TEST(ParticleList, CursorAndRemoval) {
    // The list stores pointers to these local integers, so removing a node must hand the pointer
    // back and not free what it points to.
    ParticleList l;
    int a = 1, b = 2, c = 3;
    l.Append(&a);
    ParticleList::Node* nc = l.Append(&c);
    l.InsertBefore(&b, nc);
    EXPECT_EQ(l.BeginData(1), &a);
    EXPECT_EQ(l.NextData(), &b);
    EXPECT_EQ(l.Remove(l.Find(&b)), &b);
    // A walk that removes the current item cannot simply go on to the next: here c is still in the
    // list but is not reached.
    EXPECT_EQ(l.NextData(), nullptr);  // the cursor went with its node
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(l.At(1)->data, &c);
    EXPECT_EQ(l.At(2), nullptr);
}
