// The emitter kinds, particle drawing (recorded on the null device, photographed on the headless
// GL device) and the effect calls the game uses.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/file.h"
#include "engine/mem.h"
#include "engine/pff.h"
#include "engine/scramble.h"
#include "engine/sndtrig.h"
#include "engine/wsnd.h"
#include "image_fixtures.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "particles/pfx.h"
#include "pff_writer.h"
#include "pfx_scene.h"
#include "ptl_sample.h"
#include "ptl_writer.h"
#include "scratch.h"
#include "sndtrig_writer.h"
#include "terrain/cfg_detail.h"
#include "terrain/env.h"
#include "textbank_writer.h"
#include "wav_writer.h"
#include "world/dcb.h"

namespace {

// The emitter tests step the manager by this fixed time: 62 steps come to 0.992 s, the figure
// their expected angles and distances are worked out from.
constexpr float kFrameSeconds = 0.016f;
using fixtures::PtlSection;
using fixtures::PtlStatement;

PtlSection particle(const std::string& id, std::vector<PtlStatement> more) {
    return fixtures::ptlParticle(id, std::move(more));
}
PtlSection effect(const std::string& id, std::vector<std::string> pdefs) {
    return fixtures::ptlEffect(id, std::move(pdefs));
}

// A manager with both kinds registered, loaded from sections.
std::unique_ptr<_ParticleManager> kindsManager(const std::vector<PtlSection>& sections) {
    // The oriented and top-aligned kinds are registered before the text is loaded and resolved, so
    // that a class lookup made along the way can already find them. The text is a local that dies
    // on return, so nothing in the returned manager may still point into it.
    auto m = std::make_unique<_ParticleManager>();
    particle_RegisterOrientedEmitter(m.get());
    particle_RegisterTopAlignedEmitter(m.get());
    const std::string text = fixtures::makePtl(sections);
    m->LoadBuffer(text.data(), int32_t(text.size()), "t");
    m->ResolveAll();
    return m;
}

// Gives null for a null system and for an emitter list that is empty or starts at its sentinel.
// The node's data is an untyped pointer, so the cast relies on this list holding nothing but
// emitters. Most callers dereference the result at once, having first asserted that the system
// exists.
ParticleEmitter* firstEmitter(ParticleSystem* s) {
    return s && s->emitters.First() && !s->emitters.First()->sentinel
               ? static_cast<ParticleEmitter*>(s->emitters.First()->data)
               : nullptr;
}

// Each row parses its flag and move words and looks up the class that serves the combination. One
// orienting flag, or the ORBIT move, is enough for the oriented kind, but TOPALIGN wins when both
// apply: YAWANDPITCH alone gives 1, TOPALIGN YAWANDPITCH gives 2.
TEST(EmitterKinds, ClassChoice) {
    struct Case {
        const char* flags;
        const char* move;
        int kind;  // 0 base, 1 oriented, 2 top-aligned, -1 none
    } cases[] = {
        {"NEVERAGE", "NORMAL", 0},
        {"GLOBALWIND", "NORMAL", 1},
        {"YAWANDPITCH", "NORMAL", 1},
        {"COLLIDEKILL", "NORMAL", 1},
        {"POSITIONRELATIVE", "NORMAL", 1},
        {"", "ORBIT", 1},
        {"TOPALIGN", "NORMAL", 2},
        {"TOPALIGN YAWANDPITCH", "NORMAL", 2},
        {"HAZE", "NORMAL", -1},
        {"FOCALWINDFORCEAGING", "NORMAL", -1},
        {"", "WANDER", -1},
        {"", "BUBBLE", -1},
    };
    // No definitions are needed, since the lookup works on the registered classes and not on
    // loaded particles.
    auto m = kindsManager({});
    for (const Case& c : cases) {
        const EmitterClass* cls = m->FindEmitterClass(particle_ParseFlags(c.flags), particle_ParseMove(c.move));
        // The order must match the numbers in Case::kind, which index this array. A kind of -1 has
        // no entry, so it is dealt with before the array is read.
        const EmitterFactory want[] = {ParticleEmitter::Create, OrientedEmitter::Create, TopAlignedEmitter::Create};
        if (c.kind < 0) {
            EXPECT_EQ(cls, nullptr) << c.flags << c.move;
        } else {
            ASSERT_NE(cls, nullptr) << c.flags << c.move;
            EXPECT_EQ(cls->factory, want[c.kind]) << c.flags << c.move;
        }
    }
    // A HAZE particle gives its effect no emitter: the effect has nothing to start.
    auto h = kindsManager({particle("h", {{"flags", {"HAZE"}, {}}}), effect("fx", {"h"})});
    const float at[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    EXPECT_EQ(h->CreateSystem(h->FindEffectDef("fx"), at, up, 1), nullptr);
}

TEST(EmitterKinds, OrbitWindAndCarriedParticles) {
    // The particle code draws random numbers, so a fixed seed keeps the run repeatable.
    particle_SeedRandom(2);
    // Speed and gravity are zero in all three particles, so whatever movement shows up comes from
    // the orbit, the wind or the carrying effect. NEVERAGE keeps them alive for the whole run, and
    // a maximum of one leaves a single particle at index 0 to look at.
    auto m = kindsManager({particle("orb", {{"move", {"NORMAL ORBIT"}, {}},
                                            {"flags", {"SIGNEDROTATIONS NEVERAGE"}, {}},
                                            {"orbitalspeed", {"90"}, {}},
                                            {"speed", {"0"}, {}},
                                            {"gravity", {"0"}, {}},
                                            {"emit_maxoverride", {"1"}, {}}}),
                           particle("wind", {{"flags", {"GLOBALWIND NEVERAGE"}, {}},
                                             {"speed", {"0"}, {}},
                                             {"gravity", {"0"}, {}},
                                             {"emit_maxoverride", {"1"}, {}}}),
                           particle("rel", {{"flags", {"POSITIONRELATIVE NEVERAGE"}, {}},
                                            {"speed", {"0"}, {}},
                                            {"gravity", {"0"}, {}},
                                            {"emit_maxoverride", {"1"}, {}}}),
                           effect("o", {"orb"}), effect("w", {"wind"}), effect("r", {"rel"})});
    // Only the x component blows, at 2 units a second. It reaches the GLOBALWIND particle alone;
    // the other two would miss their expected places if it moved them as well.
    m->wind[0] = 2.0f;
    const float origin[3] = {0, 0, 0}, up[3] = {0, 1, 0}, side[3] = {1, 0, 0};
    ParticleSystem* o = m->CreateSystem(m->FindEffectDef("o"), origin, up, 0);
    ParticleSystem* w = m->CreateSystem(m->FindEffectDef("w"), origin, up, 0);
    ParticleSystem* r = m->CreateSystem(m->FindEffectDef("r"), origin, up, 0);
    ASSERT_TRUE(o && w && r);
    o->EmitOne(side, up);  // one unit out along x, circling the y axis
    w->EmitOne(origin, up);
    r->EmitOne(origin, up);
    // All three systems live in one manager, so a single loop steps them together.
    for (int i = 0; i < 62; ++i) m->Update(kFrameSeconds);
    const Particle* po = firstEmitter(o)->At(0);
    // About a quarter turn in 0.992 s, the radius kept.
    EXPECT_NEAR(std::atan2(-po->pos[2], po->pos[0]) * 180 / 3.14159265, 90.0 * 62 * kFrameSeconds, 0.05);
    // Turning by straight velocity steps would let the particle spiral outwards; the tight
    // tolerance demands that the distance from the axis stays at the starting 1.
    EXPECT_NEAR(std::hypot(po->pos[0], po->pos[2]), 1.0, 1e-4);
    const Particle* pw = firstEmitter(w)->At(0);
    // 2 units a second for 0.992 s gives 1.984.
    EXPECT_NEAR(pw->pos[0], 2.0f * 62 * kFrameSeconds, 1e-4);  // drifts with the wind ...
    EXPECT_EQ(pw->vel[0], 0.0f);                               // ... without changing its velocity
    // A carried particle follows its effect's move in the same step.
    const float moved[3] = {0, 0, 5};
    // The particle was born at the origin, and a single update after the move has to bring it to z
    // = 5, so a carry that lagged by one step would fail here.
    r->SetPosition(moved);
    m->Update(kFrameSeconds);
    EXPECT_NEAR(firstEmitter(r)->At(0)->pos[2], 5.0f, 1e-5);
}

// The roll is the angle that turns a quad's top towards the particle's motion as seen on the
// screen: up is 0, right is -90, left is 90 and down is 180. The last case moves straight along
// the view axis, which leaves no direction on the screen, and the roll is then 0.
TEST(EmitterKinds, TopAlignedAngleFollowsScreenMotion) {
    struct Case {
        float vel[3];
        float roll;
    } cases[] = {{{0, 1, 0}, 0}, {{1, 0, 0}, -90}, {{-1, 0, 0}, 90}, {{0, -1, 0}, 180}, {{0, 0, 3}, 0}};
    auto m = kindsManager(
        {particle("t", {{"flags", {"TOPALIGN NEVERAGE"}, {}}, {"emit_maxoverride", {"1"}, {}}}), effect("fx", {"t"})});
    // Steps of 5 hit entries 0, 5, 10 and 15, the diagonal of a 4 x 4 matrix, which makes the view
    // an identity.
    for (int k = 0; k < 16; k += 5) m->view[k] = 1.0f;  // the camera at the origin looking along +z
    const float at[3] = {0, 0, 10}, up[3] = {0, 1, 0};
    for (const Case& c : cases) {
        ParticleSystem* s = m->CreateSystem(m->FindEffectDef("fx"), at, up, 0);
        ParticleEmitter* e = firstEmitter(s);
        s->EmitOne(at, up);
        ASSERT_EQ(e->count, 1);
        // Overwrites the velocity the particle got at birth, so that the roll depends on the
        // case's vector alone.
        std::memcpy(e->At(0)->vel, c.vel, sizeof c.vel);
        const uint32_t index = 0;
        e->WriteVertices(0, &index, 1);  // no device: only the angle is worked out
        EXPECT_NEAR(e->At(0)->roll, c.roll, 1e-3) << c.vel[0] << " " << c.vel[1];
        // Each case starts a system of its own, so the old one gives up its emitters before the
        // next begins.
        s->RemoveAllEmitters();
    }
}

// A definitions folder: "ptl" and "tga" beside each other.
// Collision sounds are sets of the world sound banks: the mission's bank before the common one.
TEST(CollideSounds, NamesFindTheirSetsAndPlay) {
    testutil::ScratchDir dir;
    const fixtures::Bytes wav = fixtures::wavPcm16(std::vector<int16_t>(64, 100), 1, 22050);
    ASSERT_TRUE(testutil::writeFile("s.wav", wav.data(), wav.size()));
    fixtures::SndTrigBankSpec common;
    common.sounds = {{"S", 1, "s.wav", {}}};
    fixtures::SndTrigLayerSpec layer;
    layer.members = {{0, 0x10000, 0, 255, 255}};
    common.sets = {{"CLINK", 0x10000, 0, 100, 0, {layer}}, {"THUD", 0x10000, 0, 100, 0, {layer}}};
    fixtures::SndTrigBankSpec mission = common;
    // The mission bank is a copy of the common one cut down to CLINK. CLINK is therefore in both
    // banks and shows which is searched first, while THUD is only in the common bank and shows
    // that the search goes on to it.
    mission.sets = {{"CLINK", 0x10000, 0, 100, 0, {layer}}};
    const fixtures::Bytes a = fixtures::sndtrigBank(common), b = fixtures::sndtrigBank(mission);
    ASSERT_TRUE(testutil::writeFile("A.LWF", a.data(), a.size()));
    ASSERT_TRUE(testutil::writeFile("B.LWF", b.data(), b.size()));
    // The first name fills bank A, the common one, and the second fills bank B, the mission's.
    wsnd_InitBanks("A.LWF", "B.LWF");
    ParticleSoundSet* clink = pfx_FindCollideSound("CLINK");
    EXPECT_NE(nullptr, clink);
    // Both banks hold a CLINK, so comparing with the set found directly in bank B tells the
    // mission's apart from the common one.
    EXPECT_EQ(sndtrig_FindSet("CLINK", wsnd_BankB()), clink);
    EXPECT_EQ(sndtrig_FindSet("THUD", wsnd_BankA()), pfx_FindCollideSound("THUD"));
    EXPECT_EQ(nullptr, pfx_FindCollideSound("NOPE"));
    EXPECT_EQ(nullptr, pfx_FindCollideSound(""));
    const float at[3] = {1.0f, 2.0f, 3.0f};
    // The sound can be given by name or as a set already found. Both ways return the set that was
    // used, and an unknown name with no set returns null.
    EXPECT_EQ(clink, pfx_PlayCollideSound("CLINK", nullptr, at));
    EXPECT_EQ(clink, pfx_PlayCollideSound(nullptr, clink, at));
    EXPECT_EQ(nullptr, pfx_PlayCollideSound("NOPE", nullptr, at));
    sndtrig_Free(wsnd_BankA());
    sndtrig_Free(wsnd_BankB());
}

// Writes the definition and texture files a test needs into a scratch folder of its own. The file
// helpers use ASSERT, which leaves the enclosing function with a plain return, so they have to
// stay void.
class Folder {
public:
    // Both subfolders are made up front because Ptl and Tga write straight into them.
    Folder() { ::mkdir(dir.file("ptl").c_str(), 0755), ::mkdir(dir.file("tga").c_str(), 0755); }
    void Ptl(const std::string& name, const std::vector<PtlSection>& s) {
        ASSERT_TRUE(testutil::writeFile(dir.file("ptl/" + name), fixtures::makePtl(s)));
    }
    void Tga(const std::string& name, int size, uint32_t argb) {
        // A square image of a single colour, so the pixel list is size x size copies of argb.
        const auto bytes = fixtures::makeTgaArgb(size, size, std::vector<uint32_t>(size_t(size * size), argb));
        ASSERT_TRUE(testutil::writeFile(dir.file("tga/" + name), bytes.data(), bytes.size()));
    }
    std::string Path() const { return dir.path(); }
    testutil::ScratchDir dir;
};

// Each test picks its own device through Open, while the folder member is built afresh for every
// test. A scene must be open before a test loads, starts or draws an effect, but the folder can be
// filled before that.
class ParticleDrawing : public ::testing::Test {
protected:
    void Open(GfxBackend backend) { ASSERT_TRUE(fixtures::pfxScene_Open(backend, 64, 48)); }
    // This also runs after a test that has closed its scene itself, so closing twice has to be
    // allowed.
    void TearDown() override { fixtures::pfxScene_Close(); }
    // Effects whose particles stay where they were born: a burst of `burst` in one step.
    static PtlSection still(const std::string& id, int burst, const std::string& graphic, const std::string& blend,
                            std::vector<PtlStatement> more = {}) {
        // The burst and the maximum are the same number, so the first step fills the emitter and
        // later steps find no room. With NEVERAGE nothing dies either, which keeps the live count
        // at exactly `burst`.
        PtlSection s = particle(id, {{"flags", {"NEVERAGE"}, {}},
                                     {"emit_burst", {std::to_string(burst)}, {}},
                                     {"emit_maxoverride", {std::to_string(burst)}, {}},
                                     {"speed", {"0"}, {}},
                                     {"gravity", {"0"}, {}},
                                     {"graphic1", {graphic, blend}, {}}});
        // The extra statements go after graphic1, so statements that refine the graphic follow the
        // one that names it.
        s.statements.insert(s.statements.end(), more.begin(), more.end());
        return s;
    }
    Folder folder;
};

// Thinning happens at drawing only: all 12 particles stay live in every case while the number of
// quads changes. Half detail gives 6, and 0.3 x 12 = 3.6 comes out as 4. Values above 1 add
// nothing, and at 0 one quad is still drawn.
TEST_F(ParticleDrawing, LevelOfDetailThinsBySequence) {
    Open(GFX_BACKEND_NULL);
    folder.Tga("w.tga", 8, 0xFFFFFFFF);
    folder.Ptl("a.ptl", {still("p", 12, "w.tga", "additive"), effect("fx", {"p"})});
    struct Case {
        float lod;
        int quads;
    } cases[] = {{1.0f, 12}, {0.5f, 6}, {0.3f, 4}, {2.0f, 12}, {0.0f, 1}};
    for (const Case& c : cases) {
        // Loading again for each case starts from a new burst, so the cases do not build on one
        // another's particles.
        fixtures::pfxScene_Load(folder.Path(), 1);
        ASSERT_NE(fixtures::pfxScene_Start("fx"), nullptr);
        pfx_Update();
        fixtures::PfxShot shot;
        fixtures::pfxScene_Draw(0, c.lod, &shot);
        EXPECT_EQ(shot.live, 12);
        EXPECT_EQ(shot.quads, c.quads) << c.lod;
    }
}

TEST_F(ParticleDrawing, QuadsIndicesOrderAndPages) {
    Open(GFX_BACKEND_NULL);
    // Textures of more than half a page each, so every graphic has its own page.
    folder.Tga("a.tga", 300, 0xFFFFFFFF);
    folder.Tga("b.tga", 300, 0xFF808080);
    folder.Tga("flat.tga", 8, 0xFF000000);
    // pa and pb share a blend kind and differ only in their texture, so a break between their
    // batches can only come from the page. The bump particle has the same colour in all four
    // colour entries, which keeps the expected specular value independent of how they are mixed.
    folder.Ptl("a.ptl", {still("pa", 3, "a.tga", "additive"), still("pb", 3, "b.tga", "additive"),
                         still("bump", 1, "flat.tga", "bump",
                               {{"bump_scale", {"1.0"}, {}},
                                {"color1", {"10", "20", "30"}, {}},
                                {"color2", {"10", "20", "30"}, {}},
                                {"color3", {"10", "20", "30"}, {}},
                                {"color4", {"10", "20", "30"}, {}}}),
                         effect("pair", {"pa", "pb"}), effect("one", {"pa"}), effect("bumpy", {"bump"})});

    // Two emitters whose particles alternate in depth: one page change, and one draw, per particle.
    fixtures::pfxScene_Load(folder.Path(), 1);
    ParticleSystem* s = fixtures::pfxScene_Start("pair");
    ASSERT_NE(s, nullptr);
    pfx_Update();
    int k = 0;
    // The list ends at a sentinel node and not at null alone, so both are tested. k numbers the
    // two emitters 0 and 1 for the depths below.
    for (ParticleList::Node* n = s->emitters.First(); n && !n->sentinel; n = n->next, ++k) {
        auto* e = static_cast<ParticleEmitter*>(n->data);
        ASSERT_EQ(e->count, 3);
        for (int i = 0; i < 3; ++i) {
            e->At(i)->pos[0] = e->At(i)->pos[1] = 0;
            // Emitter 0 gets depths 10, 12 and 14 and emitter 1 gets 11, 13 and 15, so sorting by
            // depth has to switch emitters after every particle.
            e->At(i)->pos[2] = 10.0f + float(2 * i + k);
        }
        // The particles were moved by hand after the update, so the bounds are set by hand too.
        // Left alone they would still describe the old places.
        e->bounds_min[0] = e->bounds_min[1] = -0.1f, e->bounds_min[2] = 10;
        e->bounds_max[0] = e->bounds_max[1] = 0.1f, e->bounds_max[2] = 15;
    }
    fixtures::PfxShot shot;
    fixtures::pfxScene_Draw(0, 1.0f, &shot);
    EXPECT_EQ(shot.quads, 6);
    // Neighbours in depth order are on different pages, so no two quads can share a draw.
    EXPECT_EQ(shot.drawCalls, 6);
    ASSERT_EQ(shot.vertices.size(), 24u);
    for (int q = 0; q < 6; ++q) {  // far to near: depth 15 first
        EXPECT_NEAR(shot.vertices[size_t(q) * 4].z, 15.0f - float(q), 1e-3) << q;
        // Four vertices and six indices make a quad of two triangles that share a diagonal. Quad
        // 1, for example, starts at vertex 4 and uses 4, 5, 6, 6, 7, 4.
        const uint16_t b = uint16_t(4 * q);
        const std::vector<uint16_t> want = {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 3), b};
        EXPECT_EQ(std::vector<uint16_t>(shot.indices.begin() + q * 6, shot.indices.begin() + q * 6 + 6), want) << q;
    }

    // Two effects apart on the screen: the far one is drawn first. With the outlines on, each
    // group's screen box and bounds are drawn as lines between the batches.
    fixtures::pfxScene_Load(folder.Path(), 1);
    pfx_Manager()->debug_outlines = 1;
    // The near effect is started first, so drawing in order of creation would put it first as
    // well. Only sorting by depth gives the order expected below.
    ParticleSystem* nearFx = fixtures::pfxScene_Start("one");
    ParticleSystem* farFx = fixtures::pfxScene_Start("one");
    const float left[3] = {-6, 0, 10}, right[3] = {12, 0, 20};
    // The positions are set before the first update, so that the bursts are born there.
    nearFx->SetPosition(left);
    farFx->SetPosition(right);
    pfx_Update();
    fixtures::pfxScene_Draw(0, 1.0f, &shot);
    ASSERT_EQ(shot.quads, 6);
    // Quads 0 to 2 belong to the effect at depth 20 and quads 3 to 5 to the one at depth 10. The
    // loose tolerance is enough to tell the two apart.
    for (int q = 0; q < 6; ++q) EXPECT_NEAR(shot.vertices[size_t(q) * 4].z, q < 3 ? 20.0f : 10.0f, 0.5f) << q;
    EXPECT_EQ(shot.drawCalls, 2);  // one batch a group: the outline between them ends the first

    // A bump-lit quad facing the camera: the light vector (0.577 each) in the diffuse colour, the
    // colour itself in the specular one.
    fixtures::pfxScene_Load(folder.Path(), 1);
    ASSERT_NE(fixtures::pfxScene_Start("bumpy"), nullptr);
    pfx_Update();
    fixtures::pfxScene_Draw(0, 1.0f, &shot);
    ASSERT_EQ(shot.vertices.size(), 4u);
    // A component of 0.577, mapped from -1..1 onto a byte, is about 201, which is 0xC9. The alpha
    // byte is masked out of the comparison.
    EXPECT_EQ(shot.vertices[0].diffuse & 0x00FFFFFF, 0xC9C9C9u);
    // The colour 10, 20, 30 times 255 / 256 is 9.96, 19.92 and 29.88, cut down to 9, 19 and 29, or
    // 0x09, 0x13 and 0x1D.
    EXPECT_EQ(shot.vertices[0].specular, 0xFF09131Du);  // lit by 255 / 256

    // Paused: nothing moves, everything is still drawn.
    missionclock_State.paused = 1;
    // The phase would move on in a running update even for a particle that stands still and never
    // ages, which makes it a good witness for the pause.
    const float before = firstEmitter(pfx_Manager()->GetSystem(0))->At(0)->phase;
    pfx_Update();
    EXPECT_EQ(firstEmitter(pfx_Manager()->GetSystem(0))->At(0)->phase, before);
    fixtures::pfxScene_Draw(0, 1.0f, &shot);
    EXPECT_EQ(shot.quads, 1);
    missionclock_State.paused = 0;
}

TEST_F(ParticleDrawing, MoreParticlesThanTheRingHolds) {
    Open(GFX_BACKEND_NULL);
    folder.Tga("w.tga", 8, 0xFFFFFFFF);
    folder.Ptl("a.ptl", {still("p", 250, "w.tga", "additive", {{"spread", {"10"}, {}}}), effect("fx", {"p"})});
    fixtures::pfxScene_Load(folder.Path(), 1);
    _ParticleManager* m = pfx_Manager();
    // The device objects are released before the capacity changes and made again after it, so that
    // they are built for the new size.
    m->ReleaseGfx();
    m->capacity = 100;  // a small ring: one emitter's list takes three reservations
    m->InitGfx();
    ASSERT_NE(fixtures::pfxScene_Start("fx"), nullptr);
    pfx_Update();
    fixtures::PfxShot shot;
    fixtures::pfxScene_Draw(0, 1.0f, &shot);
    EXPECT_EQ(shot.live, 250);
    EXPECT_EQ(shot.quads, 250);
    // 250 quads through a ring of 100 go out as 100, 100 and 50.
    EXPECT_EQ(shot.drawCalls, 3);
    // 600 indices are 100 quads of 6, the whole ring. The last 50 quads went back in at its start,
    // and the rest still holds the second batch. Index 599 closes quad 99 on its first vertex, 4 x
    // 99 = 396.
    ASSERT_EQ(shot.indices.size(), 600u);  // the last batch starts the ring again at quad 0
    EXPECT_EQ(shot.indices[0], 0);
    EXPECT_EQ(shot.indices[599], 4 * 99);
}

// The same run on the null device records what the GL device draws; on GL the pixels show it.
TEST_F(ParticleDrawing, GlPixelsAndTheSameQuadsOnBothDevices) {
    folder.Tga("spark.tga", 8, 0xFFFFFFFF);
    folder.Tga("smoke.tga", 8, 0xFFFFFFFF);
    folder.Tga("flat.tga", 8, 0xFF000000);  // height 0 everywhere: the normal points at the camera
    auto big = [](const char* scale) { return PtlStatement{"scale", {scale}, {}}; };
    auto grey = [](const char* key, const char* v) { return PtlStatement{key, {v, v, v}, {}}; };
    auto allGrey = [&](const char* v) {
        return std::vector<PtlStatement>{grey("color1", v), grey("color2", v), grey("color3", v), grey("color4", v)};
    };
    // Takes the first list by value and appends the second to that copy, so neither argument at
    // the call is changed.
    auto with = [](std::vector<PtlStatement> a, const std::vector<PtlStatement>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // p_lit and p_unlit differ only in the sign of bump_scale, so any difference in brightness
    // between them comes from the lighting.
    folder.Ptl("a.ptl", {still("p_spark", 20, "spark.tga", "additive", with({big("3")}, allGrey("200"))),
                         still("p_smoke", 5, "smoke.tga", "blend", with({big("4")}, allGrey("20"))),
                         still("p_lit", 1, "flat.tga", "bumpadd", {big("8"), {"bump_scale", {"1"}, {}}}),
                         still("p_unlit", 1, "flat.tga", "bumpadd", {big("8"), {"bump_scale", {"-1"}, {}}}),
                         effect("sparks", {"p_spark"}), effect("smoke", {"p_smoke"}), effect("lit", {"p_lit"}),
                         effect("unlit", {"p_unlit"})});
    // Keeps both devices' shots of one effect side by side until both runs are done, since the
    // devices are opened one after the other.
    struct Run {
        const char* effect;
        uint32_t background;
        fixtures::PfxShot gl, null;
    } runs[] = {{"sparks", 0xFF202020u, {}, {}},
                {"smoke", 0xFFC0C0C0u, {}, {}},
                {"lit", 0xFF000000u, {}, {}},
                {"unlit", 0xFF000000u, {}, {}}};
    for (GfxBackend b : {GFX_BACKEND_NULL, GFX_BACKEND_GL}) {
        Open(b);
        for (Run& r : runs)
            ASSERT_TRUE(fixtures::pfxScene_Shoot(folder.Path(), r.effect, 2, 5, r.background,
                                                 b == GFX_BACKEND_GL ? &r.gl : &r.null));
        // The scene is closed before the next backend is opened. On the last round TearDown then
        // closes it once more.
        fixtures::pfxScene_Close();
    }
    auto centre = [](const fixtures::PfxShot& s) {
        // Pixels are stored row by row, so the middle is half the height in full rows plus half a
        // row. At 64 x 48 that is 24 x 64 + 32 = 1568.
        return s.pixels[size_t(s.height / 2) * size_t(s.width) + size_t(s.width / 2)];
    };
    auto corner = [](const fixtures::PfxShot& s) { return s.pixels[0]; };
    // The backgrounds are grey, so one channel is enough to judge brightness.
    auto green = [](uint32_t c) { return int((c >> 8) & 0xFF); };
    for (const Run& r : runs) {
        // Equal quads, draws and indices on both devices are what lets the null-device tests above
        // speak for the GL drawing.
        EXPECT_EQ(r.null.quads, r.gl.quads) << r.effect;
        EXPECT_EQ(r.null.drawCalls, r.gl.drawCalls) << r.effect;
        EXPECT_EQ(r.null.indices, r.gl.indices) << r.effect;
        EXPECT_GT(r.gl.quads, 0) << r.effect;
        EXPECT_EQ(green(corner(r.gl)), green(r.background)) << r.effect;  // the corners stay clear
    }
    // Wide margins rather than exact values, since the overlap of quads and the filtering decide
    // the final level. Both limits come to 132: the sparks must rise above it from 0x20, and the
    // smoke must fall below it from 0xC0.
    EXPECT_GT(green(centre(runs[0].gl)), 0x20 + 100);                      // additive sparks brighten
    EXPECT_LT(green(centre(runs[1].gl)), 0xC0 - 60);                       // blended smoke darkens
    EXPECT_GT(green(centre(runs[2].gl)), green(centre(runs[3].gl)) + 24);  // lit from the front, or not
}

// ---- the effect calls

class EffectCalls : public ::testing::Test {
protected:
    // Clears what an earlier test may have left in the global effect state, then writes the
    // definitions without loading them, so that a test can still change the settings Load depends
    // on.
    void SetUp() override {
        pfx_Shutdown();
        folder.Ptl("ptl_a.ptl",
                   {particle("p", {{"flags", {"EMITVECTOR NEVERAGE"}, {}},
                                   {"speed", {"1"}, {}},
                                   {"spread", {"0"}, {}},
                                   {"gravity", {"0"}, {}},
                                   {"emit_burst", {"3"}, {}}}),
                    effect("stockeffect", {"p"}), effect("Effect_RwDust", {"p"}), effect("Effect_RwWater", {"p"}),
                    effect("Effect_RwSnow", {"p"}), effect("Effect_RwGrass", {"p"}), effect("Effect_RwSand", {"p"}),
                    effect("loose", {"p"})});
        // The same kind of content under the two extensions between which the useptg setting
        // chooses. Their effects refer to particle p in the .ptl file, so references have to work
        // across files.
        folder.Ptl("ptl_b.ptu", {effect("fromptu", {"p"})});
        folder.Ptl("ptl_b.ptg", {effect("fromptg", {"p"})});
    }
    void TearDown() override {
        pfx_Shutdown();
        pfx_Reset();
        detailcfg_Reset();
        missionclock_State.paused = 0;
        // The slot is emptied before its archive is closed, so no slot is left pointing at a
        // closed pack. Both calls are joined by a comma to stay under the one if.
        for (int s = 0; s < kFileArchiveSlots; ++s)
            if (PffArchive* a = file_GetArchive(s)) file_MountArchive(s, nullptr), pff_Close(a);
    }
    // The order matters: the folder says where to read, the definitions come from there, and the
    // stock effects are then looked up among them.
    void Load() {
        pfx_SetProgramFolder(folder.Path().c_str());
        pfx_LoadDefinitions(kScrambleDefinitionSeed);
        pfx_ResolveStockEffects();
    }
    Folder folder;
};

TEST_F(EffectCalls, LoadingOrderKindsAndPacks) {
    // A pack beside the loose files: one plain entry, one scrambled, one of a kind not read.
    const std::string plain = fixtures::makePtl({effect("frompack", {"p"})});
    // Scrambled with the seed that Load hands to pfx_LoadDefinitions; with another seed the text
    // could not be read back.
    const std::vector<uint8_t> scrambled =
        fixtures::scrambleText(fixtures::makePtl({effect("fromscr", {"p"})}), kScrambleDefinitionSeed);
    const std::string other = fixtures::makePtl({effect("fromtxt", {"p"})});
    // The system heap is set up only if no earlier test has done it, and 0 is the success value.
    ASSERT_TRUE(mem_State.sysHeap.region || mem_InitSys() == 0);
    file_Init();
    ASSERT_TRUE(fixtures::pff_WriteFile(folder.dir.file("p.pff"),
                                        {{"ptl_c.ptl", std::vector<uint8_t>(plain.begin(), plain.end()), false},
                                         {"ptl_d.ptu", scrambled, false},
                                         {"ptl_e.txt", std::vector<uint8_t>(other.begin(), other.end()), false}}));
    PffArchive* pack = pff_Open("p.pff");  // the scratch folder is the working folder
    ASSERT_NE(pack, nullptr);
    file_MountArchive(0, pack);
    // Returns the former setting, which is put back at the end because TearDown does not restore
    // it.
    const int looseFirst = file_SetLooseFirst(1);
    // With useptg 0 the .ptu files count and the .ptg file does not, and with 1 it is the other
    // way round. The .ptl files and the pack are read beside the loose files, but the .txt entry
    // is left out even though its text is a valid definition.
    struct Case {
        int useptg;
        const char* name;
        bool found;
    } cases[] = {{0, "loose", true},   {0, "fromptu", true},  {0, "fromptg", false}, {0, "frompack", true},
                 {0, "fromscr", true}, {0, "fromtxt", false}, {1, "fromptg", true},  {1, "fromptu", false}};
    for (const Case& c : cases) {
        // Shutting down drops the definitions of the previous case, which could otherwise still be
        // found. The setting has to be in place before Load, since it decides which files are
        // read.
        pfx_Shutdown();
        detailcfg_State.useptg = c.useptg;
        Load();
        EXPECT_EQ(pfx_Manager()->FindEffectDef(c.name) != nullptr, c.found) << c.name << " " << c.useptg;
    }
    file_SetLooseFirst(looseFirst);
}

TEST_F(EffectCalls, HandlesStockEffectsAndRefusals) {
    Load();
    _ParticleManager* m = pfx_Manager();
    // Every stock effect resolves (the missing ones as copies of "stockeffect"), in table order.
    for (int k = 0; k < PFX_STOCK_COUNT; ++k) EXPECT_EQ(pfx_State.stockEffects.handle[k], k + 1) << pfx_StockNames[k];
    const int32_t defs = m->effect_defs.Count();
    // An unknown name still gets a usable handle, backed by a copied definition. Asking again in
    // other capitals has to find that copy and not make a second one, which is why the count grows
    // by exactly one.
    const int32_t h = pfx_FindEffect("nosuch");
    EXPECT_GT(h, 0);
    EXPECT_EQ(pfx_FindEffect("NoSuch"), h);
    EXPECT_EQ(m->effect_defs.Count(), defs + 1);  // one copy
    EXPECT_EQ(pfx_HandleEffect(h)->IsResolved(), 1);

    // Value-initialised, so the name stays null and only the handle could pick an effect.
    EffectSpawn r{};
    r.handle = pfx_HandleCount() + 1;  // past the table
    EXPECT_EQ(pfx_Spawn(&r, nullptr), nullptr);
    r.handle = -3;
    EXPECT_EQ(pfx_Spawn(&r, nullptr), nullptr);  // and no name
    // All four calls take a null effect and do nothing, so a caller may pass on the result of a
    // refused spawn.
    pfx_Stop(nullptr);
    pfx_Kill(nullptr);
    const int32_t at[3] = {0, 0, 0};
    pfx_SetPosition(nullptr, at, 0);
    pfx_EmitAt(nullptr, at, 0);

    // Rotor wash shows nothing until it is fed.
    ParticleSystem* wash = pfx_SpawnAt(nullptr, nullptr, at, pfx_State.stockEffects.handle[PFX_RWSNOW]);
    ASSERT_NE(wash, nullptr);
    // The definition has a burst of 3, so an ordinary effect would have particles after these
    // updates.
    for (int i = 0; i < 10; ++i) pfx_Update();
    EXPECT_EQ(firstEmitter(wash)->count, 0);
    // Feeding adds exactly one particle at the call, without waiting for an update and without the
    // burst.
    pfx_EmitAt(wash, at, 0);
    EXPECT_EQ(firstEmitter(wash)->count, 1);

    // Without a direction flag an EMITVECTOR particle leaves straight up.
    r = EffectSpawn{};
    r.name = "loose";
    // The direction points along x, but no flag asks for it to be used. With speed 1 and no spread
    // the velocity is then 1 along y.
    r.dir[0] = 1 << 16;
    ParticleSystem* s = pfx_Spawn(&r, nullptr);
    ASSERT_NE(s, nullptr);
    pfx_Update();
    ASSERT_GT(firstEmitter(s)->count, 0);
    EXPECT_NEAR(firstEmitter(s)->At(0)->vel[1], 1.0f, 1e-5);

    pfx_Shutdown();
    // Set after the shutdown and before the next Load, so that the whole load runs with effects
    // disabled. Lookups then give handle 0, spawns give null and the stock table stays at 0.
    pfx_State.disabled = 1;
    Load();
    EXPECT_EQ(pfx_FindEffect("loose"), 0);
    r.name = "loose";
    EXPECT_EQ(pfx_Spawn(&r, nullptr), nullptr);
    EXPECT_EQ(pfx_State.stockEffects.handle[PFX_AIREXP], 0);
}

TEST_F(EffectCalls, OwnersLightAndDeletedObjects) {
    Load();
    DCB a{}, b{};
    ParticleSystem* s = pfx_SpawnOnObject(&b, nullptr, 0, 0, 0, "loose");
    ASSERT_NE(s, nullptr);
    b.effect = s;
    a.effect = s;  // a holds an effect that belongs to b
    // Removal goes by the effect's owner and not just by the object's pointer. Since b owns s, a
    // keeps its pointer and the effect goes on emitting.
    pfx_RemoveObjectEffect(&a);
    EXPECT_EQ(a.effect, s);
    EXPECT_GT(firstEmitter(s)->emissions_left, 0);
    // Matches the name without regard to case. Stopping ends the emission but leaves the system in
    // place, so its emitter can still be read.
    pfx_StopObjectEffects(&b, "LOOSE");
    EXPECT_EQ(firstEmitter(s)->emissions_left, 0);

    // A deleted object's effects forget it: the slot used again gets none of them.
    ParticleSystem* t = pfx_SpawnOnObject(&b, nullptr, 0, 0, 0, "loose");
    b.effect = t;
    // Breaks the link from both ends, the object's pointer and the effect's owner, and stops the
    // emission as well.
    pfx_ForgetObject(&b);
    EXPECT_EQ(b.effect, nullptr);
    EXPECT_EQ(t->owner, nullptr);
    EXPECT_EQ(firstEmitter(t)->emissions_left, 0);
    // The marker callback clears only its own effect.
    DCB marker{};
    marker.effect = t;
    // s is not the effect the marker holds, so the marker keeps t. An old effect that ends late
    // must not wipe out the one that replaced it.
    event_MarkerEffectEnded(s, &marker);
    EXPECT_EQ(marker.effect, t);
    event_MarkerEffectEnded(t, &marker);
    EXPECT_EQ(marker.effect, nullptr);

    // The expected colours follow from the inputs byte by byte. Indoors the red is 0x80 plus a
    // quarter of floor and ceiling: 0x80 + (0x80 + 0x80) / 4 = 0xC0. The lit colour is four times
    // the gain, so 0x10 becomes 0x40, while 0x40 would reach 0x100 and is held at 0xFF. The gain's
    // alpha is passed on unchanged.
    struct Light {
        uint32_t sky, sun, floor, ceiling, gain;
        uint32_t indoor, outdoor, lit;
    } cases[] = {{0, 0, 0, 0, 0x404040, 0xFF808080u, 0xFF000000u, 0x00FFFFFFu},
                 {0x404040, 0x202020, 0x804020, 0x808080, 0xFF102030, 0xFFC0B0A8u, 0xFFADADADu, 0xFF4080C0u}};
    for (const Light& c : cases) {
        env_State.sky.current = c.sky, env_State.sun.current = c.sun;
        env_State.floor.current = c.floor, env_State.ceiling.current = c.ceiling;
        env_State.gainTint.current = c.gain;
        // The ambient colours are worked out during the update, so the environment has to be set
        // before it.
        pfx_Update();
        EXPECT_EQ(pfx_Manager()->ambient[0], c.indoor);
        EXPECT_EQ(pfx_Manager()->ambient[1], c.outdoor);
        EXPECT_EQ(pfx_Manager()->ambient[2], c.lit);
    }
}

// A host that draws nothing keeps the effect handles (its effect messages name them) but runs no
// particle: the live effects end, their owners are told, no other effect starts, and a frame's
// update steps nothing; the effects start again once something shows them.
TEST_F(EffectCalls, AHostThatDrawsNothingRunsNoParticle) {
    Load();
    // The callback below captures nothing and can name the owner only because it is static. The
    // assignment after it clears what an earlier run of the test in the same process may have
    // left.
    static DCB owner{};
    owner = DCB{};
    EffectSpawn r{};
    r.name = "loose";
    r.owner = &owner;
    r.release_callback = [](ParticleSystem* effect, void*) {
        // Compares first, so that the end of an older effect would not clear a newer one.
        if (owner.effect == effect) owner.effect = nullptr;
    };
    owner.effect = pfx_Spawn(&r, nullptr);
    ASSERT_NE(owner.effect, nullptr);
    pfx_Update();
    ASSERT_EQ(pfx_Manager()->systems.Count(), 1);

    pfx_SetUnseen(1);
    // No update lies between the switch and this check: the effects end, and their callbacks run,
    // inside the call itself.
    EXPECT_EQ(pfx_Manager()->systems.Count(), 0) << "the live effect ended";
    EXPECT_EQ(owner.effect, nullptr) << "and its owner forgot it";
    EXPECT_EQ(pfx_Spawn(&r, nullptr), nullptr);
    const int32_t at[3] = {0, 0, 0};
    EXPECT_EQ(pfx_SpawnAt(nullptr, nullptr, at, pfx_State.stockEffects.handle[PFX_AIREXP]), nullptr);
    EXPECT_GT(pfx_FindEffect("loose"), 0) << "the handles stay for the effect messages";
    const float wind = pfx_Manager()->wind[0];
    // A working update would carry the changed wind into the manager, so an unchanged value there
    // shows that the update returned without doing anything.
    env_State.wind[0] = 0x30000;
    pfx_Update();
    EXPECT_EQ(pfx_Manager()->wind[0], wind) << "an update does nothing";
    EXPECT_EQ(pfx_Manager()->systems.Count(), 0);

    pfx_SetUnseen(0);
    EXPECT_NE(pfx_Spawn(&r, nullptr), nullptr);
    // env_State is global and outlives the test, so the wind is put back.
    env_State.wind[0] = 0;
}

TEST(ParticleSample, FolderLoadsEveryStockEffectAndOneSeedOneRun) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(fixtures::sample_AddParticles(dir.path()));
    for (int useptg = 0; useptg < 2; ++useptg) {
        pfx_Shutdown();
        detailcfg_State.useptg = useptg;
        pfx_SetProgramFolder(dir.path().c_str());
        pfx_LoadDefinitions(kScrambleDefinitionSeed);
        pfx_ResolveStockEffects();
        for (int k = 0; k < PFX_STOCK_COUNT; ++k) EXPECT_GT(pfx_State.stockEffects.handle[k], 0) << pfx_StockNames[k];
        // This effect is defined differently in the two file sets, so its first particle name
        // shows which set was read: spark with useptg, smoke without.
        EffectDef* extra = pfx_Manager()->FindEffectDef("Effect_Extra");
        ASSERT_NE(extra, nullptr);
        EXPECT_STREQ(extra->names[0], useptg ? "spark" : "smoke");
    }
    // A plain TEST has no TearDown, so the global state and the setting are cleared here.
    pfx_Shutdown();
    detailcfg_State.useptg = 0;

    // The simulation tool prints the same lines for one seed, other lines for another.
    auto run = [&](const char* seed) {
        const std::string cmd =
            testutil::buildDir() + "/tools/pfx_sim " + dir.path() + " Effect_Fire 130 --seed " + seed;
        std::string out;
        if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, p)) out += line;
            EXPECT_EQ(::pclose(p), 0);
        }
        return out;
    };
    const std::string a = run("7"), b = run("7"), c = run("8");
    EXPECT_NE(a.find("step 62 systems 1 particles"), std::string::npos) << a;
    EXPECT_NE(a.find("step 130 "), std::string::npos) << a;
    EXPECT_EQ(a, b);
    // Without this, a tool that ignored its seed would pass the comparison above.
    EXPECT_NE(a, c);
}

// A round's strike in the sample data is a small burst that falls back and is gone within a second
// or two: not a fountain that climbs out of sight and goes on spraying.
TEST(ParticleSample, AStrikeIsASmallBurstThatSettles) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(fixtures::sample_AddParticles(dir.path()));
    for (const char* effect : {"Effect_BullVDirt", "Effect_BullVGrass", "Effect_BullVFlesh", "Effect_BullVMetal"}) {
        // No seed is given here, so the limits below must hold for the tool's default one.
        const std::string cmd = testutil::buildDir() + "/tools/pfx_sim " + dir.path() + " " + effect + " 124";
        std::string out;
        if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, p)) out += line;
            EXPECT_EQ(::pclose(p), 0);
        }
        float lo[3] = {}, hi[3] = {};
        int particles = -1;
        // The blank after the number keeps a longer step number such as 620 from matching.
        const size_t at = out.find("step 62 ");
        ASSERT_NE(at, std::string::npos) << effect << "\n" << out;
        // %*d reads the system count without storing or counting it, so the seven conversions are
        // the particle count and the six bounds.
        ASSERT_EQ(std::sscanf(out.c_str() + at, "step 62 systems %*d particles %d bounds (%f %f %f) (%f %f %f)",
                              &particles, &lo[0], &lo[1], &lo[2], &hi[0], &hi[1], &hi[2]),
                  7)
            << out;
        // Every axis has to stay within 2 units of the origin at step 62, which catches a climb as
        // well as a sideways spray.
        for (int k = 0; k < 3; ++k) {
            EXPECT_LT(hi[k], 2.0f) << effect << " one second on\n" << out;
            EXPECT_GT(lo[k], -2.0f) << effect << " one second on\n" << out;
        }
        // The systems must be gone too, not just their particles; an emitter that was still
        // waiting to spray would keep its system counted.
        EXPECT_NE(out.find("step 124 systems 0 particles 0 "), std::string::npos) << effect << " settles\n" << out;
    }
}

}  // namespace
