// Drawing through the render core and the model programs, checked by pixels on the headless GL
// device; the same draws on the null device are checked by what it recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/math.h"
#include "gfx/r3d.h"
#include "gfx/shader.h"
#include "gfx/texture.h"
#include "objects_fixture.h"

namespace {

// Sets up a small 64x48 target on which what comes out of the vertex stage reaches the pixel
// unchanged, then draws quads whose colours and outlines can be worked out by hand. The Drawing
// fixture prepares the device and the plain pipeline, and Programs adds the built vertex and pixel
// programs with neutral constants. A test loads matrices, constants and a program, opens a scene
// through Begin, draws, and takes a snapshot. Colours are compared on the GL backend, while on the
// null backend the tests look at recorded calls or read constants back. Render states have to
// follow the opening of the scene, so anything that differs from Begin's defaults is written after
// it or passed through the fog member.
constexpr int W = 64, H = 48;

class Drawing : public gfxtest::LayerTest, public ::testing::WithParamInterface<GfxBackend> {
protected:
    // Runs before every test on a fresh device. The texture stages are set here once, while the
    // render states wait for Begin.
    void SetUp() override {
        math_InitSinTable();
        Start(GetParam(), W, H);
        r3d_SetFeatureSwitches(0);
        r3d_MissionInit(1000.0f);
        r3d_SetViewport(0, 0, W, H);
        dev = ghw_GetDevice();
        // With no texture and stage 0 selecting only the diffuse argument, the pixel is the
        // interpolated vertex colour. Disabling stage 1 ends the chain there, so no later stage
        // can alter the value the tests compare.
        dev->SetTexture(0, nullptr);
        dev->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_SELECTARG1);
        dev->SetTextureStageState(0, GFXTSS_COLORARG1, GFXTA_DIFFUSE);
        dev->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_SELECTARG1);
        dev->SetTextureStageState(0, GFXTSS_ALPHAARG1, GFXTA_DIFFUSE);
        dev->SetTextureStageState(1, GFXTSS_COLOROP, GFXTOP_DISABLE);
        dev->SetTextureStageState(1, GFXTSS_ALPHAOP, GFXTOP_DISABLE);
    }
    // Opens a scene and sets the states the draws want: the scene's first flush writes the
    // layer's own state block, so they follow it. Nothing in the way of the colour (which
    // SetUp takes straight from the diffuse output); fog when asked for, towards black.
    void Begin() {
        BeginCleared();
        for (auto [state, value] : {std::pair{GFXRS_LIGHTING, 0u},
                                    {GFXRS_CULLMODE, GFXCULL_NONE},
                                    {GFXRS_ZENABLE, 0u},
                                    {GFXRS_ALPHABLENDENABLE, 0u},
                                    {GFXRS_ALPHATESTENABLE, 0u},
                                    {GFXRS_FOGENABLE, 0u},
                                    {GFXRS_SPECULARENABLE, 0u},
                                    {GFXRS_FOGTABLEMODE, 0u}})
            dev->SetRenderState(state, value);
        // Written after the loop, which turned fog off, so the member has the last word.
        dev->SetRenderState(GFXRS_FOGENABLE, fog);
        dev->SetRenderState(GFXRS_FOGCOLOR, 0);
    }
    // Read by Begin at each draw, so a test sets it before calling Draw or DrawRigid.
    bool fog = false;
    bool gl() const { return GetParam() == GFX_BACKEND_GL; }
    // Row 0 is the top of the picture. The mask drops the top byte, so expected colours are plain
    // 0xRRGGBB.
    uint32_t At(const std::vector<uint32_t>& shot, int x, int y) const { return shot[size_t(y) * W + x] & 0xFFFFFF; }
    // The assertion ends only this helper when it fails; the calling test records the failure and
    // carries on.
    void SetC(uint32_t reg, float x, float y, float z, float w) {
        const float v[4] = {x, y, z, w};
        ASSERT_EQ(GFX_OK, dev->SetVertexShaderConstant(reg, v, 1));
    }
    void SetPc(uint32_t reg, float x, float y, float z, float w) {
        const float v[4] = {x, y, z, w};
        ASSERT_EQ(GFX_OK, dev->SetPixelShaderConstant(reg, v, 1));
    }
    // Borrowed from the layer in SetUp. LayerTest::TearDown destroys the device, so nothing here
    // releases it.
    GfxDevice* dev = nullptr;
};

// Compares the three colour bytes one by one and ignores the top byte. With tolerance 2, 0x773B88
// matches 0x793B86 but not 0x7A3B88, since a surplus in one channel cannot be made up by another.
bool near(uint32_t want, uint32_t got, int tolerance) {
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int(want >> s & 255) - int(got >> s & 255)) > tolerance) return false;
    return true;
}

// Translation goes in the fourth row, as for row vectors multiplied from the left. The scale
// applies first and does not touch the translation: scale 2 with x 5 takes a vertex at x 1 to 7.
MatrixF translateScale(float scale, float x, float y, float z) {
    MatrixF m;
    math_IdentityF(&m);
    m.m[0][0] = m.m[1][1] = m.m[2][2] = scale;
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

// The field order has to match GFXFVF_XYZ | GFXFVF_DIFFUSE, three floats and then the packed
// colour, because the device reads the vertices by that code and the stride alone.
struct ColorVertex {
    float x, y, z;
    uint32_t color;
};
// Strip order: top left, top right, bottom left, bottom right, so two triangles make the
// rectangle. All four corners share one colour, which leaves interpolation nothing to change.
const ColorVertex kQuad[4] = {{-2.5f, 1.5f, 0, 0xFFFF8000},
                              {2.5f, 1.5f, 0, 0xFFFF8000},
                              {-2.5f, -1.5f, 0, 0xFFFF8000},
                              {2.5f, -1.5f, 0, 0xFFFF8000}};

TEST_P(Drawing, QuadPlacedByCameraAndWorldMatrixCoversItsProjection) {
    MatrixF view;
    math_IdentityF(&view);
    r3d_SetCamera(&view, 90.0f);
    const MatrixF world = translateScale(1.0f, 0.0f, 0.0f, 10.0f);
    r3d_SetWorldMatrix(&world);
    dev->SetVertexShader(GFXFVF_XYZ | GFXFVF_DIFFUSE);
    Begin();
    ASSERT_EQ(GFX_OK, dev->DrawPrimitiveUP(GFXPT_TRIANGLESTRIP, 2, kQuad, sizeof(ColorVertex)));
    const std::vector<uint32_t> shot = EndAndSnapshot();
    // The null run checks the matrices instead of pixels. The test does not clear the record
    // first, so view, projection and world writes made during SetUp would count towards the three
    // as well.
    if (!gl()) {
        int transforms = 0;
        for (const GfxCall& c : Calls())
            if (c.op == GFXCALL_TRANSFORM && (c.a == GFXTS_VIEW || c.a == GFXTS_PROJECTION || c.a == GFXTS_WORLD))
                ++transforms;
        EXPECT_EQ(3, transforms);
        return;
    }
    // By hand: a 90-degree horizontal field on 64x48 gives x' = x / z, y' = (4/3) y / z; the
    // quad's corners at z 10 reach 0.25 and 0.2 of the half-screen.
    int checked = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The pixel's centre in -1 to 1 coordinates, with y pointing up. ex and ey are the
            // distances past the quad's edge, negative inside: column 32 gives nx 0.016 and ex
            // -0.234.
            const float nx = (x + 0.5f) / W * 2.0f - 1.0f, ny = 1.0f - (y + 0.5f) / H * 2.0f;
            const float ex = std::fabs(nx) - 0.25f, ey = std::fabs(ny) - 0.2f;
            // Pixels this close to an edge are left out, so the test does not depend on how the
            // rasterizer rounds. Column 24 has its centre at nx -0.234, only 0.016 inside, and is
            // skipped; column 25 is checked.
            if (std::fabs(ex) < 0.02f || std::fabs(ey) < 0.02f) continue;  // on an edge
            const bool inside = ex < 0 && ey < 0;
            EXPECT_EQ(inside ? 0xFF8000u : 0u, At(shot, x, y)) << x << "," << y;
            checked += inside;
        }
    // Columns 25 to 38 and rows 20 to 27 remain inside after the edge pixels are dropped. The
    // count proves that the interior was really visited.
    EXPECT_EQ(14 * 8, checked);
}

TEST_P(Drawing, FogTypeThreeTurnsFarThingsIntoTheFogColour) {
    MatrixF view;
    math_IdentityF(&view);
    r3d_SetCamera(&view, 90.0f);
    r3d_SetFog(0.0f, 100.0f, 3);  // linear from 25 to 100
    dev->SetVertexShader(GFXFVF_XYZ | GFXFVF_DIFFUSE);
    struct Case {
        float z;
        uint32_t color;
    };
    // Vertex fog over the range: at 62.5 the corners lie 65.1 away, so 0.465 of the colour is left.
    for (const Case& c : {Case{10.0f, 0xFF8000}, Case{62.5f, 0x773B88}, Case{200.0f, 0x0000FF}}) {
        // At z 62.5 the scale is 6.25 and the half-width 15.625, which again projects to 0.25. The
        // centre pixel is therefore covered at every distance.
        const MatrixF world = translateScale(c.z / 10.0f, 0.0f, 0.0f, c.z);  // the same size on screen
        r3d_SetWorldMatrix(&world);
        Begin();
        // These follow Begin because it switches fog off and makes its colour black; set earlier,
        // they would be overwritten.
        r3d_ResetFogMode();
        dev->SetRenderState(GFXRS_FOGENABLE, 1);
        dev->SetRenderState(GFXRS_FOGCOLOR, 0xFF0000FF);
        ASSERT_EQ(GFX_OK, dev->DrawPrimitiveUP(GFXPT_TRIANGLESTRIP, 2, kQuad, sizeof(ColorVertex)));
        const std::vector<uint32_t> shot = EndAndSnapshot();
        if (gl()) {
            EXPECT_TRUE(near(c.color, At(shot, 32, 24), 2)) << c.z << ": " << std::hex << At(shot, 32, 24);
        }
    }
    if (!gl()) {
        // Float states are recorded as their raw bits. The comparison is 64 bits wide because
        // LastRenderState gives -1 for a state never written, which no 32-bit value can equal.
        EXPECT_EQ(int64_t(gfx_FloatBits(25.0f)), LastRenderState(GFXRS_FOGSTART));
        EXPECT_EQ(int64_t(gfx_FloatBits(100.0f)), LastRenderState(GFXRS_FOGEND));
        EXPECT_EQ(int64_t(GFXFOG_LINEAR), LastRenderState(GFXRS_FOGVERTEXMODE));
    }
}

// ---- the model programs

struct RigidVertex {
    float p[3], n[3], uv0[2], uv1[2], t[3], b[3];
};
// The vertices are handed over as raw bytes, so the struct must have exactly the stride the
// programs are drawn with: 16 floats, 64 bytes.
static_assert(sizeof(RigidVertex) == SHADER_RIGID_STRIDE);
struct SkinnedVertex {
    float p[3], w[3];
    uint32_t bones;  // byte 0 the first weight's bone
    float n[3], uv0[2], uv1[2];
};
// Thirteen floats and the bone word make 56 bytes. Padding or a new field would shift the
// attributes of every vertex after the first.
static_assert(sizeof(SkinnedVertex) == SHADER_SKINNED_STRIDE);

class Programs : public Drawing {
protected:
    // The base SetUp has to run first, as it provides the device. The record is cleared just
    // before the builds, so the tests that count creations find none from the device's own start.
    void SetUp() override {
        Drawing::SetUp();
        shader_CopyCaps(0);
        ClearCalls();
        shader_BuildVertexShaders();
        shader_BuildPixelShaders();
        // The constants every program leans on: identity transforms, the fixed helper registers.
        for (uint32_t r = 0; r < 4; ++r) {
            // Each comparison turns into 0 or 1, so register r holds row r of an identity matrix.
            // Positions therefore pass through unchanged, and a test can give them directly in
            // clip space.
            SetC(r, r == 0, r == 1, r == 2, r == 3);
            SetC(4 + r, r == 0, r == 1, r == 2, r == 3);
            SetC(40 + r, r == 0, r == 1, r == 2, r == 3);
        }
        SetC(9, 1023, 1, 255, 0);
        SetC(10, 0, 0.5f, 1, 0.25f);
        SetC(13, 10, 0.5f, 0, 0);
        SetC(14, -1, 1, 1, 1);
        SetC(18, 0, 0, 0, 1);
        SetC(20, 0, 0, 1, 0);  // no fog
    }
    // The programs are freed while their device still exists; the base TearDown destroys it.
    void TearDown() override {
        shader_FreePixelShaders();
        shader_FreeVertexShaders();
        Drawing::TearDown();
    }
    // A full-screen quad of one program, depth z, all normals n; the pixel at the centre.
    uint32_t DrawRigid(uint32_t handle, float z, Vec3F n) {
        // With identity transforms the corners at +-1 fill the screen and z becomes the depth
        // itself. The tangent points along +x and the binormal along +y, which gives the lighting
        // cases a known frame for any normal n.
        RigidVertex q[4];
        const float xy[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        for (int i = 0; i < 4; ++i)
            q[i] = {{xy[i][0], xy[i][1], z}, {n.x, n.y, n.z}, {0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}};
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(GFX_OK, dev->SetVertexShader(handle));
        return Draw(q, sizeof q[0]);
    }
    // The caller binds the vertex program, and the pixel program if there is one, beforehand; this
    // binds neither. Both backends run the whole path, but the returned colour is only compared on
    // GL.
    uint32_t Draw(const void* quad, uint32_t stride, int x = W / 2, int y = H / 2) {
        Begin();
        EXPECT_EQ(GFX_OK, dev->DrawPrimitiveUP(GFXPT_TRIANGLESTRIP, 2, quad, stride));
        const std::vector<uint32_t> shot = EndAndSnapshot();
        return At(shot, x, y);
    }
};

TEST_P(Programs, TheFortyEightHandlesAndTheirForms) {
    if (!gl()) {
        std::vector<uint32_t> forms;
        for (const GfxCall& c : Calls())
            if (c.op == GFXCALL_CREATEVS) forms.push_back(c.d);
        ASSERT_EQ(48u, forms.size());
        // Hardware transform and programs: every program for hardware; the skinned layouts
        // for hardware only with indexed blending too.
        const uint32_t skinnedLayouts = shader_Caps().paletteSkinning ? 0u : 1u;
        // Form 0 asks for hardware and 1 for software processing. The calls are matched by
        // creation order, where 46 and 47 are the two skinned layouts, so reordering the builds
        // changes what this loop checks.
        for (size_t i = 0; i < forms.size(); ++i) EXPECT_EQ(i >= 46 ? skinnedLayouts : 0u, forms[i]) << i;
    }
    for (uint32_t h : shader_State.handles.rigid) EXPECT_NE(0u, h);
    for (int k = 0; k < SHADER_SKINNED; ++k) {
        EXPECT_NE(0u, shader_State.handles.skinnedTangent[k]);
        // Every skinned program has a tangent handle, but a plain one exists only below
        // SHADER_SKINNED_PLAIN; above it the entry must be zero. The list of handles further down
        // skips those zeros.
        EXPECT_EQ(k < SHADER_SKINNED_PLAIN, shader_State.handles.skinned[k] != 0) << "K" << k + 1;
    }
    EXPECT_NE(shader_State.handles.skinned[7], shader_State.handles.skinned[8]) << "K9 is a handle of its own";
    // Indices 7 and 8 have the same text yet need separate handles, so programs may not be merged
    // by comparing their source.
    EXPECT_EQ(shader_SkinnedText(7), shader_SkinnedText(8));
    const ShaderHandles& handles = shader_State.handles;
    for (uint32_t h : {handles.declRigid, handles.declSkinnedFixed, handles.declSkinnedTangentFixed}) EXPECT_NE(0u, h);
    for (int i = 0; i < SHADER_RIGID + SHADER_SKINNED; ++i) {
        const std::string t = i < SHADER_RIGID ? shader_RigidText(i) : shader_SkinnedText(i - SHADER_RIGID);
        // Position 0 means the text begins with this header, and the next check that it ends in a
        // line break. A text without the header gives npos and fails.
        EXPECT_EQ(0u, t.find("\r\n\t// vs.1.1\r\n"));
        EXPECT_EQ(t.size() - 2, t.rfind("\r\n"));
    }
    EXPECT_TRUE(shader_RigidText(17).empty());
    // Every program compiles and draws (the pixel programs over the rigid R3).
    std::vector<uint32_t> all(std::begin(shader_State.handles.rigid), std::end(shader_State.handles.rigid));
    for (int k = 0; k < SHADER_SKINNED; ++k) {
        if (shader_State.handles.skinned[k]) all.push_back(shader_State.handles.skinned[k]);
        all.push_back(shader_State.handles.skinnedTangent[k]);
    }
    for (uint32_t h : all) {
        SkinnedVertex tri[3] = {};
        RigidVertex rtri[3] = {};
        ASSERT_EQ(GFX_OK, dev->SetVertexShader(h));
        // The handle alone does not tell its vertex layout, so it is looked up in the tables to
        // choose the stride. Anything neither rigid nor tangent is a plain skinned program.
        const bool rigid = std::find(std::begin(shader_State.handles.rigid), std::end(shader_State.handles.rigid), h) !=
                           std::end(shader_State.handles.rigid);
        const uint32_t* tangents = shader_State.handles.skinnedTangent;
        const bool tangent = !rigid && std::find(tangents, tangents + SHADER_SKINNED, h) != tangents + SHADER_SKINNED;
        // Room for three vertices of up to 80 bytes, zeroed, so a stride longer than the copied
        // struct still reads inside the buffer. The triangle has no area; only the success of the
        // draw counts.
        std::vector<uint8_t> bytes(3 * 80);
        std::memcpy(bytes.data(), rigid ? static_cast<const void*>(rtri) : tri, rigid ? sizeof rtri : sizeof tri);
        const uint32_t stride = rigid     ? SHADER_RIGID_STRIDE
                                : tangent ? SHADER_SKINNED_TANGENT_STRIDE
                                          : SHADER_SKINNED_STRIDE;
        EXPECT_EQ(GFX_OK, dev->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 1, bytes.data(), stride)) << "handle " << h;
    }
    dev->SetVertexShader(shader_State.handles.rigid[2]);
    for (uint32_t h : shader_State.pixelHandles) {
        ASSERT_NE(0u, h);
        ASSERT_EQ(GFX_OK, dev->SetPixelShader(h));
        RigidVertex rtri[3] = {};
        EXPECT_EQ(GFX_OK, dev->DrawPrimitiveUP(GFXPT_TRIANGLELIST, 1, rtri, sizeof(RigidVertex))) << "pixel " << h;
    }
    // Unbound before the programs are freed. TearDown frees them once more, so both free functions
    // have to cope with handles that are already zero.
    dev->SetPixelShader(0);
    shader_FreeVertexShaders();
    shader_FreePixelShaders();
    EXPECT_EQ(0u, shader_State.handles.rigid[0]);
    EXPECT_EQ(0u, shader_State.handles.declSkinnedTangentFixed);
    EXPECT_EQ(0u, shader_State.pixelHandles[PS_PM]);
}

TEST_P(Programs, SwitchedOffFeaturesChooseSoftwareFormsAndNoPixelPrograms) {
    // SetUp has already built the hardware forms. They are released before the switches change,
    // and the record is cleared again so that only the second build is counted.
    shader_FreeVertexShaders();
    shader_FreePixelShaders();
    shader_CopyCaps(R3D_SWITCH_NO_VS | R3D_SWITCH_NO_PS);
    EXPECT_EQ(0, shader_FogMode(0));
    ClearCalls();
    shader_BuildVertexShaders();
    shader_BuildPixelShaders();
    for (uint32_t h : shader_State.pixelHandles) EXPECT_EQ(0u, h);
    for (uint32_t h : shader_State.handles.rigid) EXPECT_NE(0u, h) << "still built, for software";
    if (!gl()) {
        std::vector<uint32_t> forms;
        for (const GfxCall& c : Calls())
            if (c.op == GFXCALL_CREATEVS) forms.push_back(c.d);
        ASSERT_EQ(48u, forms.size());
        // Software programs; the layouts follow hardware transform (and indexed blending).
        const uint32_t skinnedLayouts = shader_Caps().paletteSkinning ? 0u : 1u;
        // Creation 17 is the rigid layout and stays 0 even here, since it follows hardware
        // transform and not the programs; 46 and 47 are the skinned layouts.
        for (int i = 0; i < 48; ++i) EXPECT_EQ(i == 17 ? 0u : i >= 46 ? skinnedLayouts : 1u, forms[size_t(i)]) << i;
        int createPs = 0;
        for (const GfxCall& c : Calls()) createPs += c.op == GFXCALL_CREATEPS;
        EXPECT_EQ(0, createPs);
        // Zero shows that the state was written during the build and ended switched off; had it
        // never been written, the result would be -1.
        EXPECT_EQ(0, LastRenderState(GFXRS_SOFTWAREVERTEXPROCESSING)) << "left off";
    }
}

TEST_P(Programs, VertexProgramsGiveWhatTheirFormulasGive) {
    // The constants are register and value pairs loaded just before the draw. They stay loaded for
    // later cases, except c[20], which is put back each time.
    struct Case {
        const char* what;
        int program;  // rigid index
        float z;
        Vec3F normal;
        std::vector<std::pair<uint32_t, std::vector<float>>> constants;
        bool fog;
        uint32_t color;
    };
    const float s = std::sqrt(3.0f) / 2.0f;
    // Fog goes to black. Grey 0x80 at depth 0.25 keeps 0.75 and gives 0x60; the steep case keeps
    // 0.45, which is 1 - 1.1 * 0.5, and turns 0x8080FF into 0x3A3A73. The sun colours are
    // directions packed as (v + 1) / 2, so 0x8080FF is (0, 0, 1). For the light, 1 / sqrt 6 =
    // 0.408 gives 0x68 and 1 / 6 gives 0x2B. At 60 degrees the cosine 0.5 squared is 0.25, 0x40.
    const Case cases[] = {
        {"R13 grey, fogged at depth 0.25", 12, 0.25f, {0, 0, -1}, {{20, {0, 1, 1, 1.1f}}}, true, 0x606060},
        {"R13 grey, fogged at depth 0.75", 12, 0.75f, {0, 0, -1}, {{20, {0, 1, 1, 1.1f}}}, true, 0x202020},
        {"R1 steep fog at depth 0.5",
         0,
         0.5f,
         {0, 0, -1},
         {{16, {0, 0, 1, 0.8f}}, {20, {0, 1, 1, 1.1f}}},
         true,
         0x3A3A73},
        {"R1 sun along the normal", 0, 0.5f, {0, 0, -1}, {{16, {0, 0, 1, 0.8f}}}, false, 0x8080FF},
        {"R1 sun along the tangent", 0, 0.5f, {0, 0, -1}, {{16, {1, 0, 0, 0.8f}}}, false, 0x008080},
        {"R8 sun in object space, x mirrored", 7, 0.5f, {0, 0, -1}, {{16, {1, 0, 0, 0.8f}}}, false, 0xFF8080},
        // Vertex programs light the corners, (+-1, +-1) off the axis, and the colour is spread
        // between them: the light 2 in front lies sqrt 6 from each corner.
        {"R10 attenuation 1/d", 9, 0.1f, {0, 0, -1}, {{21, {0, 0, -1.9f, 0.5f}}, {23, {0, 1, 0, 0}}}, false, 0x686868},
        {"R10 attenuation 1/d^2",
         9,
         0.1f,
         {0, 0, -1},
         {{21, {0, 0, -1.9f, 0.5f}}, {23, {0, 0, 1, 0}}},
         false,
         0x2B2B2B},
        {"R17 facing straight on (the far camera)", 16, 0.1f, {0, 0, -1}, {{17, {0, 0, -500, 1}}}, false, 0xFFFFFF},
        {"R17 facing at 60 degrees", 16, 0.1f, {0, s, -0.5f}, {{17, {0, 0, -500, 1}}}, false, 0x404040},
    };
    for (const Case& c : cases) {
        for (const auto& [reg, v] : c.constants) SetC(reg, v[0], v[1], v[2], v[3]);
        fog = c.fog;
        ClearCalls();
        const uint32_t got = DrawRigid(shader_State.handles.rigid[c.program], c.z, c.normal);
        if (gl()) {
            EXPECT_TRUE(near(c.color, got, 3)) << c.what << ": " << std::hex << got;
        } else {
            // Takes the last vertex shader bound since the clear, or -1 if there was none, so a
            // program bound by an earlier case cannot satisfy the check.
            EXPECT_EQ(int64_t(shader_State.handles.rigid[c.program]), [&] {
                int64_t h = -1;
                for (const GfxCall& call : Calls())
                    if (call.op == GFXCALL_VERTEXSHADER) h = call.a;
                return h;
            }()) << c.what;
            for (const auto& [reg, v] : c.constants) {
                float back[4];
                ASSERT_EQ(GFX_OK, dev->GetVertexShaderConstant(reg, back, 1));
                EXPECT_EQ(v, std::vector<float>(back, back + 4)) << c.what;
            }
        }
        // Back to no fog, because the cases after the fogged ones do not set this register
        // themselves.
        SetC(20, 0, 0, 1, 0);
    }
    fog = false;
}

TEST_P(Programs, SkinnedProgramsFollowTheirBones) {
    // Bone 2's palette rows (c[40..42]) move x by one; the vertices hang on bone 2 by weight 1.
    auto quad = [](float x0, float x1) {
        std::vector<SkinnedVertex> q;
        const float xy[4][2] = {{x0, 1}, {x1, 1}, {x0, -1}, {x1, -1}};
        for (auto& p : xy) q.push_back({{p[0], p[1], 0.5f}, {1, 0, 0}, 0x00000002u, {0, 1, 0}, {0, 0}, {0, 0}});
        return q;
    };
    // Each bone takes four registers from c[32] on, of which three hold rows, so bone 2 starts at
    // 32 + 2 * 4 = 40. The fourth number of a row is the translation.
    for (uint32_t b = 32; b < 96; b += 4) {  // every bone the identity first
        SetC(b, 1, 0, 0, 0);
        SetC(b + 1, 0, 1, 0, 0);
        SetC(b + 2, 0, 0, 1, 0);
    }
    const std::vector<SkinnedVertex> left = quad(-2.0f, 0.0f);
    dev->SetVertexShader(shader_State.handles.skinned[4]);  // K5: grey
    // Pixel 48 has its centre at x 0.52, to the right of the quad's edge at 0, so it shows the
    // black background. Moved by one, the quad spans -1 to 1 and covers it.
    const uint32_t before = Draw(left.data(), sizeof(SkinnedVertex), 48, 24);
    SetC(40, 1, 0, 0, 1);
    const uint32_t after = Draw(left.data(), sizeof(SkinnedVertex), 48, 24);
    // K1: sun along the normal plus the sky colour above.
    SetC(40, 1, 0, 0, 0);
    // Each source has a colour channel of its own, so the result shows what contributed: 0.25 of
    // red gives 0x40 and 0.5 of green 0x80. The blue in c[11] must not appear, as the normals
    // point straight up.
    SetC(15, 0.25f, 0, 0, 0);
    SetC(16, 0, -1, 0, 0.8f);
    SetC(12, 0, 0.5f, 0, 0);
    SetC(11, 0, 0, 1, 0);
    const std::vector<SkinnedVertex> whole = quad(-1.0f, 1.0f);
    dev->SetVertexShader(shader_State.handles.skinned[0]);
    const uint32_t lit = Draw(whole.data(), sizeof(SkinnedVertex));
    if (gl()) {
        EXPECT_EQ(0u, before) << "the right half is empty before the move";
        EXPECT_TRUE(near(0x808080, after, 2)) << std::hex << after;
        EXPECT_TRUE(near(0x408000, lit, 2)) << std::hex << lit;
    } else {
        float back[4];
        // The w of c[40] was 1 for the moved draw, so reading 0 shows that the later write
        // replaced it.
        ASSERT_EQ(GFX_OK, dev->GetVertexShaderConstant(40, back, 1));
        EXPECT_EQ(0.0f, back[3]);
    }
}

TEST_P(Programs, PixelProgramsGiveWhatTheirFormulasGive) {
    // A vertex program that hands the pixel program fixed inputs: v0 = c[0], v1 = c[1],
    // coordinates c[2..5].
    const GfxVertexElement decl[] = {{0, GFXVSDT_FLOAT3}};
    const GfxShaderProgram feed{
        "void gfx_vs() { o_pos = vec4(v0.xyz, 1.0); o_diffuse = c[0]; o_specular = c[1];"
        " for (int i = 0; i < 4; ++i) o_tex[i] = c[2 + i]; }"};
    uint32_t vs = 0;
    ASSERT_EQ(GFX_OK, dev->CreateVertexShader(decl, 1, &feed, &vs));
    // All four coordinates point at the middle of the texture, so a one-pixel texture gives its
    // exact colour over the whole quad.
    for (uint32_t r = 2; r < 6; ++r) SetC(r, 0.5f, 0.5f, 0, 1);
    auto tex = [](uint32_t argb) {
        char name[16];
        std::snprintf(name, sizeof name, "px%08X", argb);
        return ghw_TextureCreateFromPixels(name, &argb, 1, 1, 0, 0);
    };
    const uint32_t up = 0xFF8080FF;    // (0, 0, 1) as a signed colour
    // Signed colours store (v + 1) / 2: sin 60 = 0.866 becomes 0.933, 0xEE, and cos 60 = 0.5
    // becomes 0.75, 0xBF.
    const uint32_t at60 = 0xFFEE80BF;  // (sin 60, 0, cos 60)
    const uint32_t side = 0xFFFF8080;  // (1, 0, 0)
    struct Case {
        const char* what;
        int program;
        uint32_t t[4];
        uint32_t v0;  // 0xRRGGBB, alpha 1
        float v1, sun, ambient, sky;
        uint32_t color;
        int tolerance;
    };
    // In the PA, PH, PI, PJ and PM cases the expected colour is twice the sum of the light. PH
    // adds 0.125 and 0.25 and doubles the 0.375 to 0.75, 0xBF. PI at 60 degrees gives 0.5^8 =
    // 0.0039, doubled 0.0078, which is 2 of 255.
    const Case cases[] = {
        {"PG alpha 0x80 as grey", PS_PG, {0x80FFFFFF, 0, 0, 0}, 0xFFFFFF, 0, 0, 0, 0, 0x808080, 1},
        {"PA lit by the sun", PS_PA, {up, 0xFFFFFFFF, 0, 0}, 0x8080FF, 0, 0.25f, 0, 0, 0x808080, 2},
        {"PC light vector texture", PS_PC, {up, up, 0xFFFFFFFF, 0}, 0x808080, 0, 0, 0, 0, 0x808080, 2},
        {"PH sky and ambient", PS_PH, {up, 0, up, 0xFFFFFFFF}, 0xFFFFFF, 0, 0, 0.125f, 0.25f, 0xBFBFBF, 2},
        {"PI half vector on the normal", PS_PI, {up, side, up, 0xFF000000}, 0x404040, 0, 0, 0, 0, 0x808080, 3},
        {"PI half vector at 60 degrees: 0.5^8", PS_PI, {up, side, at60, 0xFF000000}, 0xFFFFFF, 0, 0, 0, 0, 0x020202, 1},
        {"PJ takes v1 for the ambient", PS_PJ, {up, side, side, 0xFFFFFFFF}, 0, 0.25f, 0, 0, 0, 0x808080, 2},
        {"PM diffuse and ambient", PS_PM, {up, up, 0, 0xFFFFFFFF}, 0x404040, 0, 0, 0.125f, 0, 0xBFBFBF, 2},
    };
    const float quad[4][3] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
    dev->SetVertexShader(vs);
    for (const Case& c : cases) {
        for (uint32_t i = 0; i < 4; ++i) {
            // A zero entry leaves the stage without a texture. Setting null explicitly removes the
            // one bound by the previous case.
            GTexture* t = c.t[i] ? tex(c.t[i]) : nullptr;
            dev->SetTexture(i, t ? t->texture : nullptr);
        }
        SetC(0, float(c.v0 >> 16 & 255) / 255.0f, float(c.v0 >> 8 & 255) / 255.0f, float(c.v0 & 255) / 255.0f, 1);
        SetC(1, c.v1, c.v1, c.v1, 0);
        SetPc(4, c.sun, c.sun, c.sun, 0);
        SetPc(5, c.ambient, c.ambient, c.ambient, 0);
        SetPc(6, c.sky, c.sky, c.sky, 0);
        ASSERT_EQ(GFX_OK, dev->SetPixelShader(shader_State.pixelHandles[c.program]));
        const uint32_t got = Draw(quad, 12);
        if (gl()) {
            EXPECT_TRUE(near(c.color, got, c.tolerance)) << c.what << ": " << std::hex << got;
        }
    }
    if (!gl()) {
        // The last case, PM, loaded an ambient of 0.125, so that value must still be in the
        // register.
        float back[4];
        ASSERT_EQ(GFX_OK, dev->GetPixelShaderConstant(5, back, 1));
        EXPECT_EQ(0.125f, back[0]);
    }
    // The programs and textures are unbound first, and the feeding vertex program is deleted here
    // because shader_FreeVertexShaders knows nothing of a handle made directly on the device.
    dev->SetPixelShader(0);
    for (uint32_t i = 0; i < 4; ++i) dev->SetTexture(i, nullptr);
    dev->DeleteVertexShader(vs);
}

INSTANTIATE_TEST_SUITE_P(Backends, Drawing, ::testing::Values(GFX_BACKEND_GL, GFX_BACKEND_NULL),
                         [](const auto& info) { return info.param == GFX_BACKEND_GL ? "GL" : "Null"; });
// The derived fixture needs its own instantiation; the one above covers only the tests declared
// with Drawing.
INSTANTIATE_TEST_SUITE_P(Backends, Programs, ::testing::Values(GFX_BACKEND_GL, GFX_BACKEND_NULL),
                         [](const auto& info) { return info.param == GFX_BACKEND_GL ? "GL" : "Null"; });

}  // namespace
