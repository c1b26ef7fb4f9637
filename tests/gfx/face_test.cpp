// Face rigs and face attachments: the ".GRM" reader's cases, gestures and eyes per tick, the size
// ranking and redraw frames on the null device, and the drawn faces on the headless GL device.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "face_writer.h"
#include "gfx/face.h"
#include "gfx/r3d.h"
#include "gfx/target.h"
#include "image_fixtures.h"
#include "objects_fixture.h"
#include "sample_faces.h"

namespace {

// Objects are only compared by address here; the hooks below answer for them.
DCB* Object(int i) { return reinterpret_cast<DCB*>(uintptr_t(0x1000 + 0x100 * i)); }

struct World {
    int32_t x[8] = {}, y[8] = {};
    uint32_t state[8] = {};
    bool firstPerson = false;
    int32_t cameraX = 0, cameraY = 0;
} g_world;

int IndexOf(const DCB* owner) { return int((reinterpret_cast<uintptr_t>(owner) - 0x1000) / 0x100); }

const FaceWorldHooks kHooks = {
    [](const DCB* o, int32_t* x, int32_t* y) {
        *x = g_world.x[IndexOf(o)];
        *y = g_world.y[IndexOf(o)];
        return true;
    },
    [](const DCB* o) { return g_world.state[IndexOf(o)]; },
    [] { return g_world.firstPerson; },
    [](int32_t* x, int32_t* y) {
        *x = g_world.cameraX;
        *y = g_world.cameraY;
        return true;
    },
};

uint32_t g_clockMs = 0;
int32_t g_randomValue = 16384;

class Faces : public gfxtest::LayerTest {
protected:
    void SetUp() override { Begin(GFX_BACKEND_NULL); }
    void Begin(GfxBackend backend) {
        Start(backend, 64, 48);
        g_world = World{};
        face_SetWorldHooks(&kHooks);
        face_SetSources([] { return g_clockMs; }, [] { return g_randomValue; });
        face_Init();
        face_Reset();
        for (FaceAttachment& a : face_State.attachments) a.queued = a.idle = -1;
    }
    void TearDown() override {
        face_FreeTargets();
        face_FreeAllTextures();
        face_FreeRigs();
        face_Init();
        face_SetWorldHooks(nullptr);
        face_SetSources(nullptr, nullptr);
        gfxtest::LayerTest::TearDown();
    }
    static void Write(const std::string& name, const std::string& text) {
        ASSERT_TRUE(testutil::writeFile(name, text));
    }
    // The sample rig and its textures as loose files.
    static void WriteSample() {
        std::vector<fixtures::PffWriterEntry> entries;
        fixtures::sample_AddFaceRigs(entries);
        for (const auto& e : entries) ASSERT_TRUE(testutil::writeFile(e.name, e.data.data(), e.data.size()));
    }
    // Attaches n faces with the sample rig; owner i stands i + 1 units east of the camera.
    void AttachRow(int n) {
        WriteSample();
        for (int i = 0; i < n; ++i) {
            g_world.x[i] = (i + 1) << 16;
            const int16_t h = face_Attach(Object(i), "sold01.3di");
            ASSERT_EQ(int16_t(i | FACE_HANDLE_BIT), h);
            face_SetPosition(h, Object(i));
        }
    }
};

TEST_F(Faces, RigFilesLoadEveryKeyword) {
    fixtures::GrmRig rig = fixtures::grmSampleRig();
    Write("crlf.GRM", fixtures::grmText(rig, "\r\n"));
    Write("lf.GRM", fixtures::grmText(rig, "\n"));
    for (const char* name : {"folder\\CRLF.3DI", "lf"}) {
        const int32_t index = face_FindOrLoadRig(name);
        ASSERT_GE(index, 0) << name;
        const FaceRig* r = face_Rig(index);
        EXPECT_EQ(25, r->vertexCount);
        EXPECT_EQ(32, r->triangleCount);
        EXPECT_EQ(9, r->gestureCount);
        EXPECT_STREQ("faces\\FACE01.TGA", r->basePath);
        EXPECT_STREQ("EYE01L", r->eye1Path);
        EXPECT_STREQ("EYE01R", r->eye2Path);
        EXPECT_STREQ("ANGRY", r->gestures[4].name);
        EXPECT_EQ(2, r->gestures[4].parmCount);
        EXPECT_FLOAT_EQ(0.4f, r->eye1[1]);
        EXPECT_FLOAT_EQ(0.75f, r->vertices[8].x);
        EXPECT_FLOAT_EQ(0.25f, r->vertices[8].y);
        EXPECT_EQ((std::vector<int32_t>{19, 24, 23}),
                  (std::vector<int32_t>{r->triangles[31].v[0], r->triangles[31].v[1], r->triangles[31].v[2]}));
        // Groups: "xxx", then the gestures' groups in order: mouth (HAPPY), brow (ANGRY).
        EXPECT_EQ(1, r->vertices[15].groupId);
        EXPECT_EQ(2, r->vertices[5].groupId);
        EXPECT_EQ(1, r->gestures[1].parm[0].groupId);
        EXPECT_EQ(1, r->gestures[4].parm[1].groupId);
        EXPECT_EQ(0, r->vertices[0].groupId);  // "skin" moves with no gesture
    }
    EXPECT_EQ(face_FindOrLoadRig("CRLF.grm"), face_FindOrLoadRig("crlf.GRM"));
    EXPECT_EQ(2, face_State.rigCount);
}

TEST_F(Faces, RigFileCases) {
    struct Case {
        std::string text;
        bool loads;
        std::function<void(const FaceRig&)> check;
    };
    const std::string longName(40, 'g');
    const Case cases[] = {
        {"basetexture face.tga\n", true,
         [](const FaceRig& r) {
             EXPECT_EQ(0, r.vertexCount);
             EXPECT_EQ(0, r.gestureCount);
             EXPECT_FLOAT_EQ(0.35f, r.eye1[0]);
             EXPECT_FLOAT_EQ(0.65f, r.eye2[0]);
             EXPECT_FLOAT_EQ(0.04f, r.eyeSize[0]);
             EXPECT_FLOAT_EQ(0.01f, r.eyeLimits[1]);
         }},
        {"vertices 4\nVERTEX,2,0.5,0.25,brow\nvertex 4 1 1 brow\n", true,
         [](const FaceRig& r) {
             EXPECT_FLOAT_EQ(0.5f, r.vertices[2].x);
             EXPECT_FLOAT_EQ(0.25f, r.vertices[2].y);
             EXPECT_STREQ("brow", r.vertices[2].group);
             EXPECT_FLOAT_EQ(0.0f, r.vertices[3].x);  // index 4 is not below the count
         }},
        {"/vertices 4\n/ comment\n// comment\nvertices 2\n", true,
         [](const FaceRig& r) { EXPECT_EQ(2, r.vertexCount); }},
        {"eyetexture onlyone\neyesize 0.1 0.2\neye1center x 0.3\n", true,
         [](const FaceRig& r) {
             EXPECT_STREQ("", r.eye1Path);
             EXPECT_FLOAT_EQ(0.1f, r.eyeSize[0]);
             EXPECT_FLOAT_EQ(0.0f, r.eye1[0]);  // not a number reads as 0
             EXPECT_FLOAT_EQ(0.3f, r.eye1[1]);
         }},
        {"vertices 5\nvertices 40\n", true, [](const FaceRig& r) { EXPECT_EQ(48u, r.vertices.size()); }},
        {"vertices 5\nvertex 1 0.5 0.5 a\nvertices 17\nvertex 16 1 1 b\n", true,
         [](const FaceRig& r) {
             EXPECT_EQ(32u, r.vertices.size());  // grown by 16, keeping vertex 1
             EXPECT_FLOAT_EQ(0.5f, r.vertices[1].x);
             EXPECT_STREQ("b", r.vertices[16].group);
         }},
        {"parm 0 1 1 brow\ngestures 2\ngesture 5 far\nparameters 1\nparm 0 1 1 brow\ngesture 1 near\n", true,
         [](const FaceRig& r) {
             EXPECT_EQ(0, r.gestures[0].parmCount);  // nothing before a gesture, nothing for index 5
             EXPECT_STREQ("", r.gestures[0].name);
             EXPECT_STREQ("near", r.gestures[1].name);
             EXPECT_EQ(0, r.gestures[1].parmCount);
         }},
        {"gestures 1\ngesture 0 g\nparameters 40\nparm 31 0.5 0 a\nparm 32 1 1 b\n", true,
         [](const FaceRig& r) {
             EXPECT_EQ(32, r.gestures[0].parmCount);
             EXPECT_FLOAT_EQ(0.5f, r.gestures[0].parm[31].dx);
         }},
        {"vertices 1\nvertex 0 0 0 " + longName + "\ngestures 1\ngesture 0 " + longName + "\n", true,
         [](const FaceRig& r) {
             EXPECT_EQ(30u, std::strlen(r.vertices[0].group));
             EXPECT_EQ(31u, std::strlen(r.gestures[0].name));
         }},
        {"vertices 3\ntriangles 1\ntri 0 0 1 3\n", false, nullptr},
        {"vertices 3\ntriangles 1\ntri 0 0 -1 2\n", false, nullptr},
        {"vertices 3\ntriangles 1\ntri 0 0 1 2\nvertices 2\n", false, nullptr},
        {"vertices 1000000000\n", false, nullptr},
        {"gestures 99999\n", false, nullptr},
        {"vertex 0 nan inf a\nvertices 1\nvertex 0 1e39 -inf a\n", true,
         [](const FaceRig& r) {
             EXPECT_FLOAT_EQ(1.0e6f, r.vertices[0].x);
             EXPECT_FLOAT_EQ(0.0f, r.vertices[0].y);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string name = "case" + std::to_string(n++) + ".GRM";
        Write(name, c.text);
        const int32_t before = face_State.rigCount;
        const int32_t index = face_FindOrLoadRig(name.c_str());
        if (!c.loads) {
            EXPECT_EQ(-1, index);
            EXPECT_EQ(before, face_State.rigCount);
            continue;
        }
        ASSERT_GE(index, 0);
        c.check(*face_Rig(index));
    }
    EXPECT_EQ(-1, face_FindOrLoadRig("missing.GRM"));
    EXPECT_EQ(-1, face_FindOrLoadRig(nullptr));
}

TEST_F(Faces, AFullRigTableFailsCleanly) {
    for (int i = 0; i < FACE_MAX_RIGS; ++i) {
        const std::string name = "r" + std::to_string(i) + ".GRM";
        Write(name, "vertices 1\n");
        ASSERT_EQ(i, face_FindOrLoadRig(name.c_str()));
    }
    Write("extra.GRM", "vertices 1\n");
    EXPECT_EQ(-1, face_FindOrLoadRig("extra.GRM"));
    EXPECT_EQ(FACE_MAX_RIGS, face_State.rigCount);
    EXPECT_EQ(7, face_FindOrLoadRig("R7.grm"));
    // An object whose rig cannot be had gets no face.
    EXPECT_EQ(0, face_Attach(Object(0), "extra"));
    EXPECT_EQ(0, face_State.attachmentCount);
}

TEST_F(Faces, GesturesBlendTheirGroupsAndFallBackToEachOther) {
    Write(
        "blend.GRM",
        "vertices 2\nvertex 0 0.5 0.5 lid\nvertex 1 0.5 0.5 none\ngestures 2\n"
        "gesture 0 A\nparameters 2\nparm 0 0.02 0 lid\nparm 1 1 1 lid\ngesture 1 B\nparameters 1\nparm 0 0 0.04 LID\n");
    FaceRig* rig = face_Rig(face_FindOrLoadRig("blend"));
    ASSERT_NE(nullptr, rig);
    float at[2];
    face_SetGesturePair(rig, "a", "B");
    ASSERT_TRUE(face_MovedVertex(rig, 0, 0.25f, at));
    EXPECT_FLOAT_EQ(0.5f + 0.015f, at[0]);  // the first parameter of a group counts
    EXPECT_FLOAT_EQ(0.5f + 0.01f, at[1]);
    ASSERT_TRUE(face_MovedVertex(rig, 1, 0.25f, at));
    EXPECT_FLOAT_EQ(0.5f, at[0]);
    EXPECT_FALSE(face_MovedVertex(rig, 2, 0.25f, at));
    struct Case {
        const char *a, *b;
        int32_t ia, ib;
    };
    for (const Case& c :
         {Case{"A", "missing", 0, 0}, Case{"missing", "b", 1, 1}, Case{"x", "y", -1, -1}, Case{"B", "A", 1, 0}}) {
        face_SetGesturePair(rig, c.a, c.b);
        EXPECT_EQ(c.ia, rig->gestureA) << c.a << " " << c.b;
        EXPECT_EQ(c.ib, rig->gestureB) << c.a << " " << c.b;
    }
}

TEST_F(Faces, GestureNames) {
    struct Case {
        const char* name;
        int32_t index;
    };
    for (const Case& c : {Case{"angry", 4}, Case{"NORMAL", 0}, Case{"Aggressive", 8}, Case{"surprise", 5},
                          Case{"calm", -1}, Case{"", -1}, Case{nullptr, -1}})
        EXPECT_EQ(c.index, face_GestureIndex(c.name)) << (c.name ? c.name : "null");
    EXPECT_STREQ("FEAR", face_GestureName(7));
    EXPECT_STREQ("", face_GestureName(9));
}

TEST_F(Faces, HandlesNameLiveAttachmentsOnly) {
    AttachRow(2);
    EXPECT_EQ(&face_State.attachments[1], face_Get(int16_t(1 | FACE_HANDLE_BIT)));
    for (int32_t h : {0, 1, 2 | FACE_HANDLE_BIT, 300 | FACE_HANDLE_BIT, 0xFFFF})
        EXPECT_EQ(nullptr, face_Get(int16_t(h))) << h;
    face_SetPosition(int16_t(300 | FACE_HANDLE_BIT), Object(0));  // ignored, no crash
    face_Detach(Object(0));
    EXPECT_EQ(nullptr, face_State.attachments[0].owner);
    EXPECT_EQ(0, face_State.attachments[0].idle);
    // The table fills at 256 attachments.
    for (int i = 2; i < FACE_MAX_ATTACHMENTS; ++i) ASSERT_NE(0, face_Attach(Object(1), "sold01"));
    EXPECT_EQ(0, face_Attach(Object(1), "sold01"));
}

TEST_F(Faces, TicksBlendQueuedAndIdleGestures) {
    AttachRow(1);
    FaceAttachment& a = face_State.attachments[0];
    a.previous = a.current = 0;
    a.idle = 1;
    a.queued = 4;
    a.queuedCount = 0;
    // A queued gesture with count 0 plays once, then the idle gesture follows; each change
    // takes eight ticks.
    // The first tick finds nothing to blend (previous equals current) and changes on the next.
    std::vector<int32_t> current;
    for (int t = 0; t < 12; ++t) {
        face_UpdateAll();
        current.push_back(a.current);
    }
    EXPECT_EQ((std::vector<int32_t>{0, 4, 4, 4, 4, 4, 4, 4, 4, 1, 1, 1}), current);
    EXPECT_EQ(-1, a.queued);
    // An idle gesture of -1 picks one from the clock: (ms >> 10) mod 9.
    a.idle = -1;
    g_clockMs = 12 << 10;
    for (int t = 0; t < 8; ++t) face_UpdateAll();
    EXPECT_EQ(3, a.current);
    // A dead owner shows surprise and its eyes roll toward (0, -2.2).
    g_world.state[0] = FACE_OWNER_DEAD;
    a.eyeX = 1.0f;
    a.eyeY = 0.0f;
    for (int t = 0; t < 8; ++t) face_UpdateAll();
    EXPECT_EQ(5, a.current);
    EXPECT_LT(a.eyeX, 0.7f);
    EXPECT_LT(a.eyeY, -0.6f);
}

TEST_F(Faces, EyesFollowForcedTargetsThenSaccades) {
    AttachRow(1);
    FaceAttachment& a = face_State.attachments[0];
    a.forcedEyeX = 1.0f;
    a.forcedEyeY = -1.0f;
    a.forcedEyeCount = 2;
    face_State.frameCounter = 64;  // saccade targets are drawn on every 64th frame
    g_randomValue = 24576;         // 0.5
    face_UpdateAll();
    EXPECT_FLOAT_EQ(0.25f, a.eyeX);
    EXPECT_FLOAT_EQ(-0.25f, a.eyeY);
    EXPECT_FLOAT_EQ(0.5f, a.eyeTargetX);
    face_State.frameCounter = 65;
    face_UpdateAll();
    EXPECT_EQ(0, a.forcedEyeCount);
    face_UpdateAll();  // now a quarter of the way toward the saccade target 0.5
    EXPECT_FLOAT_EQ(0.4375f + (0.5f - 0.4375f) * 0.25f, a.eyeX);
}

TEST_F(Faces, TheThreeNearestGetTheTargetsByRank) {
    AttachRow(5);
    face_CreateTargets();
    // Listed farthest first, so the ranking has to sort them.
    for (int i = 0; i < 5; ++i) {
        g_world.x[i] = (5 - i) << 16;
        face_SetPosition(int16_t(i | FACE_HANDLE_BIT), Object(i));
    }
    face_RenderAll();
    std::vector<int32_t> sizes;
    for (int i = 0; i < 5; ++i) sizes.push_back(face_State.attachments[i].sizeIndex);
    EXPECT_EQ((std::vector<int32_t>{-1, -1, 2, 1, 0}), sizes);
    for (int i = 2; i < 5; ++i) {
        const int k = face_State.attachments[i].sizeIndex;
        EXPECT_EQ(256 >> k, face_Target(k, 0)->width);
    }
    EXPECT_EQ(3 << 16, face_State.attachments[2].distance);
    // Carried owners and the player in first person are out of reach.
    g_world.state[4] = FACE_OWNER_HELD;
    g_world.state[3] = FACE_OWNER_PLAYER;
    g_world.firstPerson = true;
    face_RenderAll();
    EXPECT_EQ(0, face_State.attachments[4].active);
    EXPECT_EQ(0, face_State.attachments[3].active);
    EXPECT_EQ(0, face_State.attachments[2].sizeIndex);
    EXPECT_EQ(1, face_State.attachments[2].sizeChanged);
    EXPECT_EQ(FACE_FAR, face_State.attachments[4].distance);

    face_BindTextures(int16_t(2 | FACE_HANDLE_BIT));
    EXPECT_EQ(&face_Target(0, 0)->texture, r3d_FaceTexture(1));
    EXPECT_EQ(&face_Target(0, 1)->texture, r3d_FaceTexture(2));
    face_BindTextures(int16_t(4 | FACE_HANDLE_BIT));
    EXPECT_EQ(nullptr, r3d_FaceTexture(1));
    face_BindTextures(int16_t(2 | FACE_HANDLE_BIT));
    face_UnbindTextures();
    EXPECT_EQ(nullptr, r3d_FaceTexture(2));
}

TEST_F(Faces, DistantFacesAreRedrawnEveryFourthFrameStaggered) {
    AttachRow(2);
    face_CreateTargets();
    g_world.x[0] = 10 << 16;  // index 0 far off, out of the way of index 1 at 3 units
    g_world.x[1] = 3 << 16;
    for (int i = 0; i < 2; ++i) face_SetPosition(int16_t(i | FACE_HANDLE_BIT), Object(i));
    face_State.attachments[0].sizeIndex = 1;  // both keep their size from the first frame on
    face_State.attachments[1].sizeIndex = 0;
    std::vector<uint32_t> drawn;
    for (uint32_t frame = 0; frame < 8; ++frame) {
        ClearCalls();
        face_RenderAll();
        int switches = 0;
        for (const GfxCall& c : Calls())
            if (c.op == GFXCALL_RENDERTARGET && c.a == 256) ++switches;
        if (switches) drawn.push_back(face_State.frameCounter);
    }
    for (uint32_t f : drawn) EXPECT_EQ(0u, (f ^ 1u) & 3) << f;
    EXPECT_EQ(2u, drawn.size());
    // Each draw selects the second face, then the colour face, each cleared to grey.
    ClearCalls();
    face_State.attachments[1].distance = 0;
    g_world.x[1] = 1 << 16;
    face_SetPosition(int16_t(1 | FACE_HANDLE_BIT), Object(1));
    face_RenderAll();
    int clears = 0;
    for (const GfxCall& c : Calls())
        if (c.op == GFXCALL_CLEAR && c.a == GFXCLEAR_TARGET && c.b == 0x808080) ++clears;
    EXPECT_EQ(2, clears);  // the near face only: frame 9 is not the far one's turn
}

// ---- pixels

class FacePixels : public Faces {
protected:
    void SetUp() override { Begin(GFX_BACKEND_GL); }
};

TEST_F(FacePixels, NearestFacesRenderIntoTheirTargetsWithTheirGesture) {
    AttachRow(3);
    face_CreateTargets();
    face_LoadAllTextures();
    for (int i = 0; i < 3; ++i) {
        FaceAttachment& a = face_State.attachments[i];
        a.previous = a.current = i == 0 ? face_GestureIndex("ANGRY") : 0;
        a.blend = 1.0f;
    }
    face_RenderAll();
    for (int k = 0; k < 3; ++k) {
        const int side = 256 >> k;
        std::vector<uint32_t> px(size_t(side) * side);
        ASSERT_EQ(0, face_Target(k, 0)->GetSnapshot(nullptr, px.data(), int32_t(px.size()), 1));
        // Face texture: red grows with the column, green with the row (4 a texel of 64).
        auto at = [&](float fx, float fy) { return px[size_t(fy * side) * side + size_t(fx * side)]; };
        const uint32_t g = at(0.1f, 0.3f) >> 8 & 0xFF;
        if (k == 0) {
            // Angry: the brow row moved down from 0.25 to 0.35, so 0.3 shows the texture at 0.214.
            EXPECT_NEAR(0.3 / 0.35 * 0.25 * 256, g, 6) << "size " << k;
        } else {
            EXPECT_NEAR(0.3 * 256, g, 6) << "size " << k;
        }
        EXPECT_NEAR(0.1 * 256, at(0.1f, 0.3f) >> 16 & 0xFF, 6);
        // The eyes (mostly blue) cover their squares; the face around them keeps its blue 0x40.
        EXPECT_GE(at(0.35f, 0.4f) & 0xFF, 0xC0u) << k;
        EXPECT_GE(at(0.65f, 0.4f) & 0xFF, 0xC0u) << k;
        EXPECT_EQ(0x40u, at(0.2f, 0.4f) & 0xFF) << k;
        // The second face holds the flat ".MDT" map and no eyes.
        ASSERT_EQ(0, face_Target(k, 1)->GetSnapshot(nullptr, px.data(), int32_t(px.size()), 1));
        EXPECT_EQ(0x7F7FFFu, at(0.35f, 0.4f) & 0xFFFFFF);
    }
}

}  // namespace
