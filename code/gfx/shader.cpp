// The vertex programs: fragments, the programs assembled from them, their declarations and the
// building and freeing of the 48 handles.
//
// Every fragment is a few GLSL statements over shared work registers r0..r11 (vec4, zero at the
// start) with the meaning the fragment table gives them: r0..r2 the tangent frame (-N, -T, B in
// world space), r3 the light vector, r4 the world position, r5 the view vector, r6 the half
// vector, r7 the lit colour, r9 the bone palette offsets, r10 and r11 the skinned position and
// normal. Later fragments read what earlier ones leave there, so a program is just its fragments
// in order.
#include "gfx/shader.h"

#include <cstring>
#include <vector>

#include "gfx/ghw_local.h"
#include "gfx/model_pool.h"

ShaderState shader_State;

namespace {

GhwCaps g_shaderCaps{};
int32_t g_fogMode[2] = {};

// Helpers every program carries.
const char kVertexHelpers[] =
    "vec4 r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11;\r\n"
    "int ab;\r\n"  // palette offset of the first weight's bone (r9.x), the address register
    "vec3 rows3(vec3 v, int b) { return vec3(dot(v, c[b].xyz), dot(v, c[b + 1].xyz), dot(v, c[b + 2].xyz)); }\r\n"
    "vec3 nrm(vec3 v) { float l = dot(v, v); return l > 0.0 ? v * inversesqrt(l) : vec3(0.0); }\r\n"
    "vec3 tangentOf(vec3 v) { return vec3(dot(v, r1.xyz), dot(v, r2.xyz), dot(v, r0.xyz)); }\r\n"
    "float atten(vec3 d, vec4 k) { float l = length(d); float q = k.x + k.y * l + k.z * l * l; return q != 0.0 ? 1.0 / "
    "q : 0.0; }\r\n"
    "int pal(float f) { return clamp(int(f + 0.5), 0, 60); }\r\n"
    "vec4 hemiSkinned() { float t = r11.y * 0.5 + 0.5; return t * c[12] + (1.0 - t) * c[11]; }\r\n"
    "vec3 skinRow(vec4 p, int o) { return vec3(dot(p, c[32 + o]), dot(p, c[33 + o]), dot(p, c[34 + o])); }\r\n";

enum Frag {
    TRANSFORM,
    TANGENT_FRAME,
    SUN_TANGENT,
    SKY_TANGENT,
    PACK,
    PACK_ATTEN,
    HEMI,
    HEMI_SKINNED,
    SPEC_AMBIENT,
    SPEC_WHITE,
    SPEC_BLACK,
    SPEC_LIGHT,
    WORLD_VIEW,
    HALF_TANGENT,
    HALF_OBJECT,
    SUN_OBJECT,
    POINT_TANGENT,
    POINT_TANGENT_SCALED,
    POINT_HALF,
    SUN_COLOR,
    LIGHT_COLOR,
    ATTEN_GREY,
    GREY,
    BLACK,
    ATTEN_COORDS,
    PROJECTED,
    POINT_DIFFUSE_WORLD,
    FACING,
    ENV_FRAME,
    FOG,
    FOG_STEEP,
    SKIN,
    SKIN_SUN_HEMI,
    SKIN_POINT1,
    SKIN_POINT2,
    SKIN_POINT3,
    SKIN_LIT,
    SKIN_SUN_OBJECT,
    SKIN_POINT_OBJECT,
    SKIN_VIEW,
    SKIN_HALF_OBJECT,
    SKIN_POINT_HALF_OBJECT,
    SKIN_BONE_ROW,
    SKIN_SUN_TANGENT,
    SKIN_POINT_TANGENT,
    SKIN_HALF_TANGENT,
    SKIN_SELF_SHADOW,
    UV0_TWICE,
    UV0_UV0_UV1,
    UV0_UV1,
    LH_UV0,
    LH_UV1,
    UV0_L,
    UV0_LH_UV1,
    NLH_UV0,
    END
};

// The statements of each fragment, indexed by Frag.
const char* const kFragments[] = {
    // TRANSFORM: oPos = v0 x c[0..3]
    " o_pos = vec4(dot(v0, c[0]), dot(v0, c[1]), dot(v0, c[2]), dot(v0, c[3]));\r\n",
    // TANGENT_FRAME
    " r0.xyz = rows3(-v3.xyz, 4); r1.xyz = rows3(-v9.xyz, 4); r2.xyz = rows3(v10.xyz, 4);\r\n",
    // SUN_TANGENT
    " r3.xyz = nrm(tangentOf(c[16].xyz));\r\n",
    // SKY_TANGENT: the world up axis in tangent space
    " r3.xyz = nrm(vec3(-r1.y, -r2.y, -r0.y));\r\n",
    // PACK
    " o_diffuse = vec4(r3.xyz * 0.5 + 0.5, 1.0);\r\n",
    // PACK_ATTEN
    " r3.xyz *= r3.w; o_diffuse = vec4(r3.xyz * 0.5 + 0.5, 1.0);\r\n",
    // HEMI: sky colour above, ground colour below
    " { float t = dot(v3.xyz, c[5].xyz) * 0.5 + 0.5; o_specular = t * c[12] + (1.0 - t) * c[11]; }\r\n",
    // HEMI_SKINNED
    " o_specular = hemiSkinned();\r\n",
    // SPEC_AMBIENT
    " o_specular = c[8];\r\n",
    // SPEC_WHITE
    " o_specular = vec4(c[10].z);\r\n",
    // SPEC_BLACK
    " o_specular = vec4(c[10].x);\r\n",
    // SPEC_LIGHT
    " o_specular.xyz = c[22].xyz;\r\n",
    // WORLD_VIEW
    " r4 = vec4(dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]), 1.0); r5.xyz = nrm(c[17].xyz - r4.xyz);\r\n",
    // HALF_TANGENT
    " r5.xyz = nrm(c[16].xyz - r5.xyz); r6.xyz = nrm(tangentOf(r5.xyz));\r\n",
    // HALF_OBJECT
    " r5.xyz = nrm(r5.xyz - c[16].xyz);"
    " r6.xyz = nrm((r5.x * c[4].xyz + r5.y * c[5].xyz + r5.z * c[6].xyz) * c[14].xyz);\r\n",
    // SUN_OBJECT: the sun in object space with x mirrored
    " r3.xyz = (-c[16].x * c[4].xyz - c[16].y * c[5].xyz - c[16].z * c[6].xyz) * c[14].xyz;\r\n",
    // POINT_TANGENT
    " r4 = vec4(dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]), 1.0);"
    " { vec3 d = r4.xyz - c[21].xyz; float a = atten(d, c[23]); r5 = vec4(d, a);"
    " r3.xyz = nrm(tangentOf(d)) * c[16].w; r3.w = a; }\r\n",
    // POINT_TANGENT_SCALED
    " r4 = vec4(dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]), 1.0);"
    " { vec3 d = r4.xyz - c[21].xyz; float a = atten(d, c[23]); r5 = vec4(d, a);"
    " r3.xyz = nrm(tangentOf(d)) * c[16].w * a; }\r\n",
    // POINT_HALF
    " r6 = vec4(nrm(tangentOf(r5.xyz) - r3.xyz), 1.0) * c[14].xxxy;\r\n",
    // SUN_COLOR
    " o_diffuse = vec4(c[15].xyz, c[18].w);\r\n",
    // LIGHT_COLOR
    " o_diffuse = c[22] * r3.w;\r\n",
    // ATTEN_GREY
    " o_diffuse.xyz = vec3(r3.w);\r\n",
    // GREY
    " o_diffuse = vec4(c[10].y);\r\n",
    // BLACK
    " o_diffuse = vec4(c[10].x);\r\n",
    // ATTEN_COORDS: the position relative to the light over its radius, as a volume coordinate
    " r7.xyz = r5.xyz * c[21].w; o_tex[2] = vec4(r7.xyz * 0.5 + 0.5, 1.0);\r\n",
    // PROJECTED
    " r4 = vec4(dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]), 1.0);"
    " o_tex[0] = vec4(dot(r4, c[32]), dot(r4, c[33]), 0.0, 1.0);"
    " o_tex[1] = vec4(dot(r4, c[36]), dot(r4, c[37]), 0.0, 1.0);\r\n",
    // POINT_DIFFUSE_WORLD
    " r7 = vec4(1.0);"
    " { vec3 d = r4.xyz - c[21].xyz; r7.xyz += max(dot(nrm(d), -v3.xyz), 0.0) * atten(d, c[23]) * c[22].xyz; }"
    " o_diffuse = vec4(r7.xyz, c[18].w);\r\n",
    // FACING: the square of the cosine between view and normal
    " r4 = vec4(dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]), 1.0); r5.xyz = nrm(c[17].xyz - r4.xyz);"
    " r6.xyz = nrm(rows3(v3.xyz, 40)); { float f = dot(r5.xyz, r6.xyz); o_diffuse = vec4(f * f); }\r\n",
    // ENV_FRAME: the tangent frame as the rows of a 3x3 matrix, the view vector in w
    " r4 = vec4(dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]), 1.0); r5.xyz = nrm(c[17].xyz - r4.xyz);"
    " { vec3 t = rows3(-v9.xyz, 4), b = rows3(v10.xyz, 4), n = rows3(-v3.xyz, 4);"
    " o_tex[1] = vec4(t.x, b.x, n.x, r5.x); o_tex[2] = vec4(t.y, b.y, n.y, r5.y);"
    " o_tex[3] = vec4(t.z, b.z, n.z, r5.z); } o_tex[0] = vec4(v7.xy, 0.0, 1.0);\r\n",
    // FOG: linear on the clip depth
    " o_fog = c[20].z - (dot(v0, c[2]) - c[20].x) * c[20].y;\r\n",
    // FOG_STEEP
    " o_fog = c[20].z - (dot(v0, c[2]) - c[20].x) * c[20].w;\r\n",
    // SKIN: four bones (r9.z, r9.y, r9.x, r9.w), the normal follows the first
    " r9 = v2 * c[9].x; ab = pal(r9.x);"
    " { float w3 = 1.0 - (v1.x + v1.y + v1.z); int o0 = pal(r9.z), o1 = pal(r9.y), o2 = pal(r9.x), o3 = pal(r9.w);"
    " r10.xyz = v1.x * skinRow(v0, o0) + v1.y * skinRow(v0, o1) + v1.z * skinRow(v0, o2) + w3 * skinRow(v0, o3);"
    " r11.xyz = rows3(v3.xyz, 32 + o0); }"
    " r10.w = 1.0; o_pos = vec4(dot(r10, c[0]), dot(r10, c[1]), dot(r10, c[2]), dot(r10, c[3]));\r\n",
    // SKIN_SUN_HEMI
    " r3 = hemiSkinned(); r7.xyz = max(dot(r11.xyz, -c[16].xyz), 0.0) * c[15].xyz + r3.xyz;\r\n",
    // SKIN_POINT1..3
    " { vec3 d = r10.xyz - c[21].xyz; r7.xyz += max(dot(nrm(d), -r11.xyz), 0.0) * atten(d, c[23]) * c[22].xyz; }\r\n",
    " { vec3 d = r10.xyz - c[24].xyz; r7.xyz += max(dot(nrm(d), -r11.xyz), 0.0) * atten(d, c[26]) * c[25].xyz; }\r\n",
    " { vec3 d = r10.xyz - c[27].xyz; r7.xyz += max(dot(nrm(d), -r11.xyz), 0.0) * atten(d, c[29]) * c[28].xyz; }\r\n",
    // SKIN_LIT
    " o_diffuse = vec4(r7.xyz, c[18].w);\r\n",
    // SKIN_SUN_OBJECT
    " r3.xyz = rows3(-c[16].xyz, 32 + ab) * c[14].xyz;\r\n",
    // SKIN_POINT_OBJECT: c[bone + 35] holds the light in that bone's space
    " { vec3 d = (c[ab + 35].xyz - v0.xyz) * c[14].xyz; r3 = vec4(nrm(d), atten(d, c[23])); }\r\n",
    // SKIN_VIEW
    " r5.xyz = nrm(c[17].xyz - r10.xyz);\r\n",
    // SKIN_HALF_OBJECT
    " r6.xyz = nrm(rows3(r5.xyz - c[16].xyz, 32 + ab) * c[14].xyz);\r\n",
    // SKIN_POINT_HALF_OBJECT
    " r6.xyz = nrm(rows3(r5.xyz, 32 + ab) * c[14].xyz + r3.xyz);\r\n",
    // SKIN_BONE_ROW
    " r6 = c[ab + 33] * c[14];\r\n",
    // SKIN_SUN_TANGENT
    " r4 = c[ab + 35]; r3.xyz = nrm(vec3(dot(-v9.xyz, r4.xyz), dot(v10.xyz, r4.xyz), dot(-v3.xyz, r4.xyz)));\r\n",
    // SKIN_POINT_TANGENT
    " r4.xyz = c[ab + 35].xyz - v0.xyz;"
    " r3 = vec4(nrm(vec3(dot(v9.xyz, r4.xyz), dot(-v10.xyz, r4.xyz), dot(v3.xyz, r4.xyz))), atten(r4.xyz, c[23]));\r\n",
    // SKIN_HALF_TANGENT
    " { vec3 v = rows3(nrm(c[17].xyz - r10.xyz), 32 + ab);"
    " r5.xyz = nrm(vec3(dot(-v9.xyz, v), dot(v10.xyz, v), dot(-v3.xyz, v))); }"
    " r6.xyz = nrm(r3.xyz - r5.xyz);\r\n",
    // SKIN_SELF_SHADOW
    " r3 = vec4(clamp(dot(-v3.xyz, c[ab + 35].xyz) * c[13].x + c[13].y, 0.0, 1.0));"
    " o_diffuse = vec4(r3.xyz * c[15].xyz, c[18].w);\r\n",
    // UV0_TWICE
    " o_tex[0] = o_tex[1] = vec4(v7.xy, 0.0, 1.0);\r\n",
    // UV0_UV0_UV1
    " o_tex[0] = o_tex[1] = vec4(v7.xy, 0.0, 1.0); o_tex[2] = vec4(v8.xy, 0.0, 1.0);\r\n",
    // UV0_UV1
    " o_tex[0] = vec4(v7.xy, 0.0, 1.0); o_tex[1] = vec4(v8.xy, 0.0, 1.0);\r\n",
    // LH_UV0
    " o_tex[0] = o_tex[3] = vec4(v7.xy, 0.0, 1.0); o_tex[1] = vec4(r3.xyz, 1.0); o_tex[2] = vec4(r6.xyz, 1.0);\r\n",
    // LH_UV1
    " o_tex[0] = vec4(v7.xy, 0.0, 1.0); o_tex[1] = vec4(r3.xyz, 1.0); o_tex[2] = vec4(r6.xyz, 1.0);"
    " o_tex[3] = vec4(v8.xy, 0.0, 1.0);\r\n",
    // UV0_L
    " o_tex[0] = vec4(v7.xy, 0.0, 1.0); o_tex[1] = vec4(r3.xyz, 1.0);\r\n",
    // UV0_LH_UV1
    " o_tex[0] = vec4(v7.xy, 0.0, 1.0); o_tex[1] = vec4(r3.xyz, 1.0); o_tex[2] = vec4(r6.xyz, 1.0);"
    " o_tex[3] = vec4(v8.xy, 0.0, 1.0);\r\n",
    // NLH_UV0
    " o_tex[0] = vec4(r11.xyz, 1.0); o_tex[1] = vec4(-c[16].xyz, 1.0); o_tex[2] = vec4(r6.xyz, 1.0);"
    " o_tex[3] = vec4(v7.xy, 0.0, 1.0);\r\n",
};
static_assert(sizeof kFragments / sizeof kFragments[0] == END, "one text per fragment");

using Recipe = std::vector<Frag>;

const Recipe kRigid[SHADER_RIGID] = {
    {TRANSFORM, TANGENT_FRAME, SUN_TANGENT, PACK, HEMI, FOG_STEEP, UV0_TWICE},                                    // R1
    {TRANSFORM, TANGENT_FRAME, SKY_TANGENT, PACK, SPEC_AMBIENT, FOG_STEEP, UV0_TWICE},                            // R2
    {TRANSFORM, TANGENT_FRAME, SUN_TANGENT, WORLD_VIEW, HALF_TANGENT, LH_UV0, SUN_COLOR, SPEC_WHITE, FOG_STEEP},  // R3
    {TRANSFORM, TANGENT_FRAME, SUN_TANGENT, WORLD_VIEW, HALF_TANGENT, LH_UV1, SUN_COLOR, SPEC_WHITE, FOG_STEEP},  // R4
    {TRANSFORM, TANGENT_FRAME, POINT_TANGENT, WORLD_VIEW, POINT_HALF, LH_UV0, LIGHT_COLOR, SPEC_WHITE,
     FOG_STEEP},  // R5
    {TRANSFORM, TANGENT_FRAME, POINT_TANGENT, WORLD_VIEW, POINT_HALF, LH_UV1, LIGHT_COLOR, SPEC_WHITE,
     FOG_STEEP},                                                                                        // R6
    {TRANSFORM, TANGENT_FRAME, POINT_TANGENT_SCALED, PACK, SPEC_LIGHT, FOG_STEEP, UV0_TWICE},           // R7
    {TRANSFORM, SUN_OBJECT, PACK, HEMI, FOG_STEEP, UV0_TWICE},                                          // R8
    {TRANSFORM, SUN_OBJECT, WORLD_VIEW, HALF_OBJECT, LH_UV0, SUN_COLOR, SPEC_WHITE, FOG_STEEP},         // R9
    {TRANSFORM, TANGENT_FRAME, POINT_TANGENT, ATTEN_GREY, SPEC_LIGHT, FOG_STEEP, UV0_L, ATTEN_COORDS},  // R10
    {TRANSFORM, TANGENT_FRAME, SUN_TANGENT, PACK, HEMI, FOG, UV0_TWICE},                                // R11
    {TRANSFORM, TANGENT_FRAME, SUN_TANGENT, PACK, HEMI, FOG, UV0_UV0_UV1},                              // R12
    {TRANSFORM, FOG, GREY, SPEC_BLACK, UV0_UV1},                                                        // R13
    {TRANSFORM, FOG, BLACK, SPEC_BLACK, PROJECTED, POINT_DIFFUSE_WORLD},                                // R14
    {TRANSFORM, TANGENT_FRAME, WORLD_VIEW, HALF_TANGENT, SUN_TANGENT, UV0_LH_UV1},                      // R15
    {TRANSFORM, ENV_FRAME, FOG},                                                                        // R16
    {TRANSFORM, FOG, FACING, SPEC_BLACK, UV0_UV1},                                                      // R17
};

const Recipe kSkinned[SHADER_SKINNED] = {
    {SKIN, SKIN_SUN_HEMI, SKIN_LIT, FOG, UV0_UV1},                                                       // K1
    {SKIN, SKIN_SUN_HEMI, SKIN_POINT1, SKIN_LIT, FOG, UV0_UV1},                                          // K2
    {SKIN, SKIN_SUN_HEMI, SKIN_POINT1, SKIN_POINT2, SKIN_LIT, FOG, UV0_UV1},                             // K3
    {SKIN, SKIN_SUN_HEMI, SKIN_POINT1, SKIN_POINT2, SKIN_POINT3, SKIN_LIT, FOG, UV0_UV1},                // K4
    {SKIN, GREY, SPEC_BLACK, FOG, UV0_UV1},                                                              // K5
    {SKIN, SKIN_SUN_OBJECT, PACK, HEMI_SKINNED, FOG_STEEP, UV0_TWICE},                                   // K6
    {SKIN, SKIN_POINT_OBJECT, PACK_ATTEN, SPEC_LIGHT, FOG_STEEP, UV0_TWICE},                             // K7
    {SKIN, SKIN_VIEW, SKIN_HALF_OBJECT, NLH_UV0, SUN_COLOR, SPEC_WHITE, FOG},                            // K8
    {SKIN, SKIN_VIEW, SKIN_HALF_OBJECT, NLH_UV0, SUN_COLOR, SPEC_WHITE, FOG},                            // K9 (= K8)
    {SKIN, SKIN_SUN_OBJECT, SKIN_BONE_ROW, LH_UV0, SUN_COLOR, SPEC_WHITE, FOG},                          // K10
    {SKIN, SKIN_SUN_OBJECT, SKIN_VIEW, SKIN_HALF_OBJECT, LH_UV0, SUN_COLOR, SPEC_WHITE, FOG},            // K11
    {SKIN, SKIN_POINT_OBJECT, SKIN_VIEW, SKIN_POINT_HALF_OBJECT, LH_UV0, LIGHT_COLOR, SPEC_WHITE, FOG},  // K12
    {SKIN, SKIN_SUN_TANGENT, PACK, HEMI_SKINNED, FOG_STEEP, UV0_TWICE},                                  // K13
    {SKIN, SKIN_POINT_TANGENT, PACK_ATTEN, SPEC_LIGHT, FOG_STEEP, UV0_TWICE},                            // K14
    {SKIN, SKIN_SUN_TANGENT, SKIN_HALF_TANGENT, LH_UV0, SKIN_SELF_SHADOW, HEMI_SKINNED, FOG},            // K15
    {SKIN, SKIN_POINT_TANGENT, SKIN_HALF_TANGENT, LH_UV0, LIGHT_COLOR, SPEC_WHITE, FOG},                 // K16
};

// The generator: the program header, the helpers, then the fragments inside gfx_vs.
std::string assemble(const Recipe& recipe) {
    std::string s = "\r\n\t// vs.1.1\r\n";
    s += kVertexHelpers;
    s += "void gfx_vs() {\r\n r0 = r1 = r2 = r3 = r4 = r5 = r6 = r7 = r8 = r9 = r10 = r11 = vec4(0.0); ab = 0;\r\n";
    for (Frag f : recipe) s += kFragments[f];
    s += "}\r\n";
    return s;
}

// Input declarations: stream 0, registers in vertex order.
const GfxVertexElement kDeclRigid[] = {{0, GFXVSDT_FLOAT3}, {3, GFXVSDT_FLOAT3}, {7, GFXVSDT_FLOAT2},
                                       {8, GFXVSDT_FLOAT2}, {9, GFXVSDT_FLOAT3}, {10, GFXVSDT_FLOAT3}};
const GfxVertexElement kDeclSkinned[] = {{0, GFXVSDT_FLOAT3}, {1, GFXVSDT_FLOAT3}, {2, GFXVSDT_D3DCOLOR},
                                         {3, GFXVSDT_FLOAT3}, {7, GFXVSDT_FLOAT2}, {8, GFXVSDT_FLOAT2},
                                         {9, GFXVSDT_FLOAT3}, {10, GFXVSDT_FLOAT3}};
const GfxVertexElement kDeclSkinnedFixed[] = {{0, GFXVSDT_FLOAT3}, {1, GFXVSDT_FLOAT3}, {2, GFXVSDT_UBYTE4},
                                              {3, GFXVSDT_FLOAT3}, {7, GFXVSDT_FLOAT2}, {8, GFXVSDT_FLOAT2},
                                              {9, GFXVSDT_FLOAT3}, {10, GFXVSDT_FLOAT3}};
constexpr uint32_t kSkinnedCount = 6, kSkinnedTangentCount = 8;

// One handle; 0 when the device refuses it (the release skips it).
uint32_t create(const GfxVertexElement* decl, uint32_t count, const std::string* text) {
    GfxDevice* d = ghw_GetDevice();
    if (!d) return 0;
    GfxShaderProgram program{text ? text->c_str() : nullptr};
    uint32_t handle = 0;
    if (d->CreateVertexShader(decl, count, text ? &program : nullptr, &handle) != GFX_OK) {
        ghw_Logf("shader: vertex program not made\n");
        return 0;
    }
    return handle;
}

void setSoftware(bool on) {
    if (GfxDevice* d = ghw_GetDevice()) d->SetRenderState(GFXRS_SOFTWAREVERTEXPROCESSING, on ? 1 : 0);
}

void releaseHandle(uint32_t* handle) {
    if (*handle) {
        if (GfxDevice* d = ghw_GetDevice()) d->DeleteVertexShader(*handle);
        *handle = 0;
    }
}

}  // namespace

void shader_CopyCaps(uint32_t switches) {
    ghw_GetCaps(&g_shaderCaps);
    if (switches & 0x1) g_shaderCaps.hwTnL = 0;
    if (switches & 0x2) g_shaderCaps.hwVertexShaders = 0;
    if (switches & 0x4) g_shaderCaps.hwPixelShaders = 0;
    if (switches & 0x8) g_shaderCaps.paletteSkinning = 0;
    g_fogMode[0] = g_fogMode[1] = 0;
}

const GhwCaps& shader_Caps() { return g_shaderCaps; }
int32_t shader_FogMode(int which) { return g_fogMode[which ? 1 : 0]; }

std::string shader_RigidText(int index) {
    return index >= 0 && index < SHADER_RIGID ? assemble(kRigid[index]) : std::string();
}

std::string shader_SkinnedText(int index) {
    return index >= 0 && index < SHADER_SKINNED ? assemble(kSkinned[index]) : std::string();
}

void shader_BuildVertexShaders() {
    const bool hardware = g_shaderCaps.hwTnL && g_shaderCaps.hwVertexShaders;
    std::vector<std::string> texts;
    for (int i = 0; i < SHADER_RIGID; ++i) texts.push_back(shader_RigidText(i));
    setSoftware(!hardware);
    for (int i = 0; i < SHADER_RIGID; ++i) shader_State.handles.rigid[i] = create(kDeclRigid, 6, &texts[i]);
    setSoftware(!g_shaderCaps.hwTnL);
    shader_State.handles.declRigid = create(kDeclRigid, 6, nullptr);
    texts.clear();
    for (int i = 0; i < SHADER_SKINNED; ++i) texts.push_back(shader_SkinnedText(i));
    setSoftware(!hardware);
    for (int i = 0; i < SHADER_SKINNED_PLAIN; ++i)
        shader_State.handles.skinned[i] = create(kDeclSkinned, kSkinnedCount, &texts[i]);
    for (int i = 0; i < SHADER_SKINNED; ++i)
        shader_State.handles.skinnedTangent[i] = create(kDeclSkinned, kSkinnedTangentCount, &texts[i]);
    setSoftware(!(g_shaderCaps.hwTnL && g_shaderCaps.paletteSkinning));
    shader_State.handles.declSkinnedFixed = create(kDeclSkinnedFixed, kSkinnedCount, nullptr);
    shader_State.handles.declSkinnedTangentFixed = create(kDeclSkinnedFixed, kSkinnedTangentCount, nullptr);
    setSoftware(false);
    model_SetDeclarations(shader_State.handles.declRigid, shader_State.handles.declSkinnedFixed,
                          shader_State.handles.declSkinnedTangentFixed);
}

void shader_FreeVertexShaders() {
    for (uint32_t& h : shader_State.handles.rigid) releaseHandle(&h);
    for (uint32_t& h : shader_State.handles.skinned) releaseHandle(&h);
    for (uint32_t& h : shader_State.handles.skinnedTangent) releaseHandle(&h);
    releaseHandle(&shader_State.handles.declRigid);
    releaseHandle(&shader_State.handles.declSkinnedFixed);
    releaseHandle(&shader_State.handles.declSkinnedTangentFixed);
}
