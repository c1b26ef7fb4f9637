// The pixel programs PA..PM of the bump-mapped, specular and reflective model materials.
//
// Each program is GLSL over the texture stages t0..t3 sampled at their coordinates, the colours
// v0 (diffuse) and v1 (specular) and the constants pc[4] (sun), pc[5] (ambient) and pc[6] (sky
// less ambient); constants a program defines for itself are local values. Signed vectors come
// from textures as 2x - 1 (`bx2`). The dependent lookups read their matrix rows from the texture
// coordinates of stages 1..3: a 3x2 lookup takes (u, v) = (coord1 . n, coord2 . n) into stage 2,
// a 3x3 reflection lookup turns n by the rows of coords 1..3 and reflects the eye vector held in
// their w components, then samples stage 3.
#include "gfx/shader.h"

#include "gfx/ghw_local.h"

namespace {

const char kPixelHelpers[] =
    "vec4 smp(sampler2D s, vec4 t) { return texture(s, t.xy); }\r\n"
    "vec4 smp(samplerCube s, vec4 t) { return texture(s, t.xyz); }\r\n"
    "vec4 smp3(sampler2D s, vec3 r) { return texture(s, r.xy); }\r\n"
    "vec4 smp3(samplerCube s, vec3 r) { return texture(s, r); }\r\n"
    "vec4 bx2(vec4 x) { return 2.0 * x - 1.0; }\r\n"
    "float dp3(vec4 a, vec4 b) { return dot(a.xyz, b.xyz); }\r\n"
    "float sat(float x) { return clamp(x, 0.0, 1.0); }\r\n";

// The 3x2 dependent lookup of stage 2 by the normal n.
const char kLookup32[] = " vec4 s2 = texture(t2, vec2(dot(v_tex[1].xyz, n.xyz), dot(v_tex[2].xyz, n.xyz)));\r\n";
// The 3x3 reflection lookup of stage 3 by the normal n.
const char kLookup33[] =
    " vec3 N = vec3(dot(v_tex[1].xyz, n.xyz), dot(v_tex[2].xyz, n.xyz), dot(v_tex[3].xyz, n.xyz));\r\n"
    " vec3 E = vec3(v_tex[1].w, v_tex[2].w, v_tex[3].w);\r\n"
    " float nn = dot(N, N);\r\n"
    " vec4 s3 = smp3(t3, nn > 0.0 ? 2.0 * dot(N, E) / nn * N - E : -E);\r\n";

struct PixelProgram {
    const char* header;
    const char* body;
};

const PixelProgram kPrograms[SHADER_PIXEL] = {
    // PA
    {"\r\n  // ps.1.1\r\n",
     " vec4 n = bx2(smp(t0, v_tex[0])); vec4 s1 = smp(t1, v_tex[1]);\r\n"
     " vec4 r = 2.0 * (sat(dp3(n, bx2(v_diffuse))) * pc[4] + v_specular) * s1;\r\n"
     " return vec4(r.rgb, s1.a);\r\n"},
    // PB
    {"\r\n  // ps.1.1\r\n",
     " vec4 n = bx2(smp(t0, v_tex[0]));\r\n"
     " return 2.0 * ((sat(dp3(n, bx2(v_diffuse))) * pc[4] + v_specular) * smp(t1, v_tex[1])) * smp(t2, v_tex[2]);\r\n"},
    // PC
    {"\r\n  // ps.1.1\r\n",
     " vec4 n = bx2(smp(t0, v_tex[0])); vec4 s1 = smp(t1, v_tex[1]);\r\n"
     " vec4 r = sat(dp3(n, bx2(s1))) * v_diffuse * smp(t2, v_tex[2]);\r\n"
     " return vec4(r.rgb, s1.a);\r\n"},
    // PD
    {"\r\n  // ps.1.1\r\n",
     " const vec4 k0 = vec4(0.0);\r\n vec4 n = bx2(smp(t0, v_tex[0]));\r\n LOOKUP32"
     " return (s2 + k0) * smp(t3, v_tex[3]) + s2.a * s2.a;\r\n"},
    // PE
    {"\r\n  // ps.1.1\r\n", " vec4 n = bx2(smp(t0, v_tex[0]));\r\n LOOKUP33 return s3 * pc[4];\r\n"},
    // PF
    {"\r\n  // ps.1.1\r\n", " vec4 n = bx2(smp(t0, v_tex[0]));\r\n LOOKUP33 return s3;\r\n"},
    // PG: the texture's alpha as grey with the same alpha
    {"\r\n  // ps.1.1\r\n", " return vec4(smp(t0, v_tex[0]).a);\r\n"},
    // PH
    {"\r\n\t// ps.1.1\r\n",
     " vec4 n = bx2(smp(t0, v_tex[0])); vec4 s3 = smp(t3, v_tex[3]);\r\n"
     " float r1 = dp3(n, bx2(smp(t2, v_tex[2])));\r\n"
     " return vec4((2.0 * (r1 * pc[6] + pc[5]) * s3).rgb, v_diffuse.a);\r\n"},
    // PI: specular power 8 by three squarings
    {"\r\n\t// ps.1.1\r\n",
     " vec4 n = bx2(smp(t0, v_tex[0])); vec4 s3 = smp(t3, v_tex[3]);\r\n"
     " float s = sat(dp3(n, bx2(smp(t2, v_tex[2])))); s *= s; s *= s; s *= s;\r\n"
     " float d = sat(dp3(n, bx2(smp(t1, v_tex[1]))));\r\n"
     " return vec4((2.0 * (s3 * pc[5] + (d * s3 + s * s3.a) * v_diffuse)).rgb, v_diffuse.a);\r\n"},
    // PJ
    {"\r\n\t// ps.1.1\r\n",
     " vec4 n = bx2(smp(t0, v_tex[0])); vec4 s3 = smp(t3, v_tex[3]);\r\n"
     " float s = sat(dp3(n, bx2(smp(t2, v_tex[2])))); s *= s; s *= s; s *= s;\r\n"
     " float d = sat(dp3(n, bx2(smp(t1, v_tex[1]))));\r\n"
     " return vec4((2.0 * (s3 * v_specular + (d * s3 + s * s3.a) * v_diffuse)).rgb, v_diffuse.a);\r\n"},
    // PK
    {"\r\n  // ps.1.1\r\n",
     " const vec4 k1 = vec4(1.0, 0.0, 0.0, 0.0), k2 = vec4(0.0, 0.0, 1.0, 0.0);\r\n"
     " vec4 n = bx2(smp(t0, v_tex[0]));\r\n LOOKUP32 vec4 s3 = smp(t3, v_tex[3]);\r\n"
     " vec4 m = mix(k1, k2, s3.a);\r\n"
     " vec4 r = vec4(sat(dp3(m, s2)) * s3.a);\r\n"
     " r = (s3 * s2.a + r) * v_diffuse;\r\n"
     " return vec4((2.0 * (s3 * pc[5] + r)).rgb, v_diffuse.a);\r\n"},
    // PL
    {"\r\n  // ps.1.1\r\n",
     " const vec4 k0 = vec4(0.5, 0.5, 0.5, 1.0), k1 = vec4(1.0, 0.0, 0.0, 0.0), k2 = vec4(0.0, 0.0, 1.0, 0.0);\r\n"
     " const vec4 k3 = vec4(0.5, 0.5, 0.5, 0.0), k4 = vec4(0.1, 0.1, 0.4, 1.0);\r\n"
     " vec4 n = bx2(smp(t0, v_tex[0]));\r\n LOOKUP32 vec4 s3 = vec4(k4.rgb, smp(t3, v_tex[3]).a);\r\n"
     " vec4 m = mix(k1, k2, s3.a);\r\n"
     " vec4 r = 2.0 * (sat(dp3(m, s2)) * s3.a) * k3;\r\n"
     " r = 2.0 * (s3 * s2.a + r) * v_diffuse;\r\n"
     " return s3 * k0 + r;\r\n"},
    // PM
    {"\r\n  // ps.1.1\r\n",
     " vec4 n = bx2(smp(t0, v_tex[0]));\r\n"
     " return 2.0 * (sat(dp3(n, bx2(smp(t1, v_tex[1])))) * v_diffuse + pc[5]) * smp(t3, v_tex[3]);\r\n"},
};

void replaceAll(std::string* s, const std::string& from, const std::string& to) {
    for (size_t at = s->find(from); at != std::string::npos; at = s->find(from, at + to.size()))
        s->replace(at, from.size(), to);
}

}  // namespace

std::string shader_PixelText(int index) {
    if (index < 0 || index >= SHADER_PIXEL) return std::string();
    const PixelProgram& p = kPrograms[index];
    std::string body = p.body;
    replaceAll(&body, "LOOKUP32", kLookup32);
    replaceAll(&body, "LOOKUP33", kLookup33);
    return std::string(p.header) + kPixelHelpers + "vec4 gfx_ps() {\r\n" + body + "}\r\n";
}

void shader_BuildPixelShaders() {
    for (uint32_t& h : shader_State.pixelHandles) h = 0;
    GfxDevice* d = ghw_GetDevice();
    if (!shader_Caps().hwPixelShaders || !d) return;
    for (int i = 0; i < SHADER_PIXEL; ++i) {
        const std::string text = shader_PixelText(i);
        const GfxShaderProgram program{text.c_str()};
        if (d->CreatePixelShader(&program, &shader_State.pixelHandles[i]) != GFX_OK) {
            ghw_Logf("shader: pixel program %d not made\n", i);
            shader_State.pixelHandles[i] = 0;
        }
    }
}

void shader_FreePixelShaders() {
    GfxDevice* d = ghw_GetDevice();
    for (uint32_t& h : shader_State.pixelHandles) {
        if (h && d) d->DeletePixelShader(h);
        h = 0;
    }
}
