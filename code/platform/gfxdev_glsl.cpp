// The GLSL generators of the GL device (see gfxdev_glsl.h). The vertex program remaps clip-space
// depth 0..1 to GL's -1..1 (z' = 2z - w) and flips y, as the device draws every target upside
// down; pre-transformed vertices move by half a pixel onto GL's pixel centres.
#include "platform/gfxdev_glsl.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace {

// A vertex declaration used without a program stands for the fixed-function vertex of the
// registers it fills (0 position, 1 blend weights, 3 normal, 5 diffuse, 6 specular, 7.. texture
// coordinates): its equivalent vertex format, for the fixed-function program.
uint32_t DeclarationFvf(const VertexProgram& vp) {
    // Register numbers are masked to 0..15, so an out-of-range one wraps instead of writing past
    // the array.
    bool reg[16] = {};
    for (const GfxVertexElement& e : vp.elements) reg[e.reg & 15] = true;
    // The result is either XYZ or XYZB3, never a pre-transformed position, so the rhw path of
    // gfxgl_VertexSource cannot be taken for a declaration. Any use of register 1 counts as three
    // weights.
    uint32_t fvf = reg[1] ? GFXFVF_XYZB3 : GFXFVF_XYZ;
    if (reg[3]) fvf |= GFXFVF_NORMAL;
    if (reg[5]) fvf |= GFXFVF_DIFFUSE;
    if (reg[6]) fvf |= GFXFVF_SPECULAR;
    // Counting stops at the first gap: registers 7, 8 and 10 give two sets, and the coordinates in
    // 10 are not counted.
    uint32_t sets = 0;
    while (sets < 4 && reg[7 + sets]) ++sets;
    return fvf | sets << GFXFVF_TEXCOUNT_SHIFT;
}

// The names in the returned text are locals of the generated fragment main() (cur, tex, temp) or
// varyings and uniforms, so the text is valid only inside a stage of gfxgl_FragmentSource. An
// unknown selector reads as zero.
std::string ArgExpr(uint32_t arg) {
    std::string s;
    switch (arg & GFXTA_SELECTMASK) {
    case GFXTA_DIFFUSE: s = "v_diffuse"; break;
    case GFXTA_CURRENT: s = "cur"; break;
    case GFXTA_TEXTURE: s = "tex"; break;
    case GFXTA_TFACTOR: s = "u_tfactor"; break;
    case GFXTA_SPECULAR: s = "v_specular"; break;
    case GFXTA_TEMP: s = "temp"; break;
    default: s = "vec4(0.0)"; break;
    }
    // The modifiers stack, replicate innermost: a texture argument with both becomes (vec4(1.0) -
    // vec4(tex.a)), one minus alpha in every channel.
    if (arg & GFXTA_ALPHAREPLICATE) s = "vec4(" + s + ".a)";
    if (arg & GFXTA_COMPLEMENT) s = "(vec4(1.0) - " + s + ")";
    return s;
}

// One stage operation on the arguments a1, a2, a0 (vec4); empty for an operation the combiner
// does not have.
std::string OpExpr(uint32_t op) {
    // The expressions carry no outer parentheses, so callers wrap them before taking .rgb or .a.
    // In the mix() forms a factor of 1 gives a1 and a factor of 0 gives a2.
    switch (op) {
    case GFXTOP_SELECTARG1: return "a1";
    case GFXTOP_SELECTARG2: return "a2";
    case GFXTOP_MODULATE: return "a1 * a2";
    case GFXTOP_MODULATE2X: return "a1 * a2 * 2.0";
    case GFXTOP_MODULATE4X: return "a1 * a2 * 4.0";
    case GFXTOP_ADD: return "a1 + a2";
    case GFXTOP_ADDSIGNED: return "a1 + a2 - 0.5";
    case GFXTOP_ADDSIGNED2X: return "(a1 + a2 - 0.5) * 2.0";
    case GFXTOP_SUBTRACT: return "a1 - a2";
    case GFXTOP_ADDSMOOTH: return "a1 + a2 - a1 * a2";
    case GFXTOP_BLENDDIFFUSEALPHA: return "mix(a2, a1, v_diffuse.a)";
    case GFXTOP_BLENDTEXTUREALPHA: return "mix(a2, a1, tex.a)";
    case GFXTOP_BLENDFACTORALPHA: return "mix(a2, a1, u_tfactor.a)";
    // Here a1 is added unscaled, for colour already multiplied by its alpha; only a2 is weighted.
    case GFXTOP_BLENDTEXTUREALPHAPM: return "a1 + a2 * (1.0 - tex.a)";
    case GFXTOP_BLENDCURRENTALPHA: return "mix(a2, a1, cur.a)";
    case GFXTOP_PREMODULATE: return "a1";
    case GFXTOP_MODULATEALPHA_ADDCOLOR: return "a1 + a1.a * a2";
    case GFXTOP_MODULATECOLOR_ADDALPHA: return "a1 * a2 + a1.a";
    case GFXTOP_MODULATEINVALPHA_ADDCOLOR: return "(1.0 - a1.a) * a2 + a1";
    case GFXTOP_MODULATEINVCOLOR_ADDALPHA: return "(vec4(1.0) - a1) * a2 + a1.a";
    // Equals dot(2*a1 - 1, 2*a2 - 1), the dot product of vectors packed into 0..1. For (0.5, 0.5,
    // 1.0) against itself it is 4 * 0.25 = 1.
    case GFXTOP_DOTPRODUCT3: return "vec4(4.0 * dot(a1.rgb - 0.5, a2.rgb - 0.5))";
    case GFXTOP_MULTIPLYADD: return "a0 + a1 * a2";
    case GFXTOP_LERP: return "mix(a2, a1, a0)";
    // The empty string is a signal: gfxgl_FragmentSource ends the cascade on it for colour and
    // keeps the current alpha on it for alpha, and gfxgl_StageOpSupported reports false. Adding an
    // operation above changes all three.
    default: return "";
    }
}

std::string CompareExpr(uint32_t func, const char* a, const char* b) {
    const char* op;
    switch (func) {
    case GFXCMP_NEVER: return "false";
    case GFXCMP_LESS: op = "<"; break;
    case GFXCMP_EQUAL: op = "=="; break;
    case GFXCMP_LESSEQUAL: op = "<="; break;
    case GFXCMP_GREATER: op = ">"; break;
    case GFXCMP_NOTEQUAL: op = "!="; break;
    case GFXCMP_GREATEREQUAL: op = ">="; break;
    // Covers ALWAYS and any unknown value, so op is set whenever the return below is reached.
    default: return "true";
    }
    return std::string(a) + " " + op + " " + b;
}

// The values passed from vertex to fragment program, as separate variables so that the linker
// drops the ones a fragment program does not read.
std::string Varyings(const char* direction) {
    // Both stages build their declarations from this one list, with "out" or "in" as the
    // direction. Names and types must agree between the two shaders or the program fails to link.
    std::string s;
    for (const char* v : {"vec4 v_diffuse", "vec4 v_specular", "vec4 v_tex0", "vec4 v_tex1", "vec4 v_tex2",
                          "vec4 v_tex3", "float v_fog", "float v_fogdist"})
        s += std::string(direction) + " " + v + ";\n";
    return s;
}

}  // namespace

// Three sources of vertices share this generator: a program with GLSL text, which returns early; a
// declaration without text; and, when custom is null, a vertex format taken from k.vertexShader.
// The last two share everything after their inputs are named.
std::string gfxgl_VertexSource(const GlProgramKey& k, const VertexProgram* custom) {
    std::string s = "#version 330 core\n";
    // Lights take five vectors each, so the 40 entries hold eight and u_lightcount must not exceed
    // 8.
    s += "uniform mat4 u_world[2]; uniform mat4 u_view; uniform mat4 u_proj; uniform mat4 u_texmat[4];\n"
         "uniform vec4 u_viewport; uniform vec4 u_fogparams; uniform vec4 u_ambient;\n"
         "uniform vec4 u_material[5]; uniform int u_lightcount; uniform vec4 u_lights[40];\n"
         "uniform vec4 c[96];\n";
    s += Varyings("out");
    // The program's text must define gfx_vs(), which reads v0..v15 and writes the o_ globals; both
    // are declared ahead of it because GLSL needs names declared before use. Fixed-function
    // lighting, fog modes and texture matrices of the key play no part on this path.
    if (custom && !custom->glsl.empty()) {
        for (int r = 0; r < 16; ++r) s += "in vec4 v" + std::to_string(r) + ";\n";
        s += "vec4 o_pos; vec4 o_diffuse; vec4 o_specular; vec4 o_tex[4]; float o_fog;\n";
        s += custom->glsl + "\n";
        // Outputs are preset because a program may leave some unwritten, and unset GLSL globals
        // are undefined. A fog value of 1 means no fog. In the final position, z = 0 becomes -w
        // and z = w stays w, the ends of GL's depth range.
        s += "void main() {\n o_pos = vec4(0.0); o_diffuse = vec4(0.0); o_specular = vec4(0.0);\n"
             " for (int i = 0; i < 4; ++i) o_tex[i] = vec4(0.0);\n o_fog = 1.0;\n gfx_vs();\n"
             " v_diffuse = clamp(o_diffuse, 0.0, 1.0); v_specular = clamp(o_specular, 0.0, 1.0);\n"
             " v_tex0 = o_tex[0]; v_tex1 = o_tex[1]; v_tex2 = o_tex[2]; v_tex3 = o_tex[3];\n"
             " v_fog = clamp(o_fog, 0.0, 1.0); v_fogdist = o_pos.w;\n"
             " gl_Position = vec4(o_pos.x, -o_pos.y, 2.0 * o_pos.z - o_pos.w, o_pos.w);\n}\n";
        return s;
    }
    // A declaration without a program: the fixed-function vertex of its registers.
    const bool declared = custom != nullptr;
    uint32_t fvf = declared ? DeclarationFvf(*custom) : k.vertexShader;
    bool rhw = (fvf & GFXFVF_POSITION_MASK) == GFXFVF_XYZRHW;
    // Only whether this is above zero matters below; the count itself does not select matrices.
    uint32_t betas = 0;
    switch (fvf & GFXFVF_POSITION_MASK) {
    case GFXFVF_XYZB1: betas = 1; break;
    case GFXFVF_XYZB2: betas = 2; break;
    case GFXFVF_XYZB3: betas = 3; break;
    }
    uint32_t sets = (fvf & GFXFVF_TEXCOUNT_MASK) >> GFXFVF_TEXCOUNT_SHIFT;
    // Copying the registers into the a_ names lets the rest of main() serve both input styles.
    // Only this branch provides a_index and u_palette, which is why indexed blending below also
    // requires a declaration.
    if (declared) {
        for (int r = 0; r < 16; ++r) s += "in vec4 v" + std::to_string(r) + ";\n";
        s += "uniform mat4 u_palette[" + std::to_string(kGlPalette) + "];\n";
        s += "void main() {\n";
        s += " vec4 a_pos = v0; vec4 a_beta = v1; vec4 a_index = v2; vec3 a_normal = v3.xyz; vec4 a_diffuse = v5;\n"
             " vec4 a_specular = v6; vec4 a_tex0 = v7; vec4 a_tex1 = v8; vec4 a_tex2 = v9; vec4 a_tex3 = v10;\n";
    } else {
        s += "in vec4 a_pos; in vec4 a_beta; in vec3 a_normal; in vec4 a_diffuse; in vec4 a_specular;\n"
             "in vec4 a_tex0; in vec4 a_tex1; in vec4 a_tex2; in vec4 a_tex3;\n";
        s += "void main() {\n";
    }
    // A vertex without colours counts as opaque white diffuse and zero specular, so modulating by
    // diffuse leaves a texture unchanged.
    s += std::string(" vec4 diffuse = ") + ((fvf & GFXFVF_DIFFUSE) ? "a_diffuse" : "vec4(1.0)") + ";\n";
    s += std::string(" vec4 specular = ") + ((fvf & GFXFVF_SPECULAR) ? "a_specular" : "vec4(0.0)") + ";\n";
    // A set of two coordinates reads as (u, v, 1, 0), so that a texture matrix's third row moves
    // it; a set of three as (u, v, w, 1).
    s += " vec4 sets[4];\n";
    // All four entries are written, whatever the format holds; the stage loop below reads only
    // those under the set count. Declarations are taken as two floats per set.
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t floats = declared ? 2 : gfx_FvfTexCoordSize(fvf, i);
        const std::string a = "a_tex" + std::to_string(i);
        s += " sets[" + std::to_string(i) + "] = " +
             (floats == 1   ? "vec4(" + a + ".x, 1.0, 0.0, 0.0)"
              : floats == 2 ? "vec4(" + a + ".xy, 1.0, 0.0)"
              : floats == 3 ? "vec4(" + a + ".xyz, 1.0)"
                            : a) +
             ";\n";
    }
    // With a viewport at 0 and 640 wide, x = 0 gives 0.5 / 640 * 2 - 1, the centre of the first
    // column. Multiplying by w keeps varyings perspective-correct, since GL divides by it again. y
    // needs no negation: screen y growing downwards already gives the upside-down image. eye and
    // normal are zeroed because the stage code below may name them.
    if (rhw) {
        // Pixel centres on integers: move half a pixel onto GL's centres, then undo the divide.
        s += " float w = a_pos.w != 0.0 ? 1.0 / a_pos.w : 1.0;\n"
             " vec2 ndc = (a_pos.xy + 0.5 - u_viewport.xy) / u_viewport.zw * 2.0 - 1.0;\n"
             " gl_Position = vec4(ndc * w, (2.0 * a_pos.z - 1.0) * w, w);\n"
             " vec3 eye = vec3(0.0); vec3 normal = vec3(0.0);\n"
             " v_fogdist = w;\n v_fog = specular.a;\n";
    } else {
        // Every transform here puts the vector on the left, making it a row vector, so the
        // uploaded matrices must suit that order; swapping the operands would apply the transpose.
        s += " vec4 pos = vec4(a_pos.xyz, 1.0);\n";
        if (declared && k.indexed && k.blend) {
            // Indexed blending: VERTEXBLEND weights from the vertex, the last one making the sum 1,
            // each with the world matrix its index byte names.
            const int matrices = std::min(int(k.weights), 3) + 1;
            // rest is reduced after wi is chosen, so the last pass sees what the earlier weights
            // left. Adding 0.5 rounds the float index to the nearest integer, and the clamp keeps
            // it inside the palette.
            s += " float w[4] = float[4](a_beta.x, a_beta.y, a_beta.z, 0.0);\n"
                 " float rest = 1.0; vec4 wp = vec4(0.0); vec3 wn = vec3(0.0);\n"
                 " for (int i = 0; i < " +
                 std::to_string(matrices) +
                 "; ++i) {\n"
                 "  float wi = i == " +
                 std::to_string(matrices - 1) +
                 " ? rest : w[i]; rest -= wi;\n"
                 "  mat4 m = u_palette[clamp(int(a_index[i] + 0.5), 0, " +
                 std::to_string(kGlPalette - 1) +
                 ")];\n"
                 "  wp += pos * m * wi; wn += (vec4(a_normal, 0.0) * m).xyz * wi;\n }\n";
        } else if (betas > 0 && k.blend) {
            // Blends two world matrices: a_beta.x = 0.25 takes a quarter from the first and three
            // quarters from the second.
            s += " vec4 wp = pos * u_world[0] * a_beta.x + pos * u_world[1] * (1.0 - a_beta.x);\n"
                 " vec3 wn = (vec4(a_normal, 0.0) * u_world[0]).xyz * a_beta.x +"
                 " (vec4(a_normal, 0.0) * u_world[1]).xyz * (1.0 - a_beta.x);\n";
        } else {
            s += " vec4 wp = pos * u_world[0];\n vec3 wn = (vec4(a_normal, 0.0) * u_world[0]).xyz;\n";
        }
        // Positions carry w = 1 and normals w = 0, so a matrix's translation moves only positions.
        // Lighting, fog and generated coordinates all work in this eye space.
        s += " vec4 ep = wp * u_view;\n vec3 eye = ep.xyz;\n";
        s += std::string(" vec3 normal = ") + ((fvf & GFXFVF_NORMAL) ? "(vec4(wn, 0.0) * u_view).xyz" : "vec3(0.0)") +
             ";\n";
        // A world matrix that scales by 2 doubles the normal's length and with it the diffuse
        // term, unless this is on. The test avoids normalizing a zero vector, which is undefined.
        if (k.normalize) s += " if (dot(normal, normal) > 0.0) normal = normalize(normal);\n";
        s += " vec4 cp = ep * u_proj;\n"
             " gl_Position = vec4(cp.x, -cp.y, 2.0 * cp.z - cp.w, cp.w);\n";
        // For an eye position of (3, 0, 4) the range is 5 and the plain depth 4.
        s += k.rangeFog ? " v_fogdist = length(eye);\n" : " v_fogdist = eye.z;\n";
        // Vertex fog: u_fogparams = start, end, density.
        switch (k.fogVertex) {
        case GFXFOG_LINEAR:
            // The factor is the share of the fragment's own colour: start 10, end 30 and distance
            // 15 give 15 / 20 = 0.75.
            s += " v_fog = clamp((u_fogparams.y - v_fogdist) / (u_fogparams.y - u_fogparams.x), 0.0, 1.0);\n";
            break;
        case GFXFOG_EXP: s += " v_fog = exp(-v_fogdist * u_fogparams.z);\n"; break;
        case GFXFOG_EXP2: s += " v_fog = exp(-pow(v_fogdist * u_fogparams.z, 2.0));\n"; break;
        // Without a vertex fog mode the specular alpha is the fog factor. It is read before
        // lighting, which preserves that alpha anyway.
        default: s += " v_fog = specular.a;\n"; break;
        }
        if (k.lighting) {
            // u_material: diffuse, ambient, specular, emissive, (power); u_lights: 5 per light:
            // diffuse, specular, ambient, position (w: type), direction (w: range) and attenuation
            // packed in the ambient's alpha... see LightUniforms.
            auto src = [&](uint8_t which, const char* mat) {
                if (!k.colorVertex || which == GFXMCS_MATERIAL) return std::string(mat);
                if (which == GFXMCS_COLOR1 && (fvf & GFXFVF_DIFFUSE)) return std::string("diffuse");
                if (which == GFXMCS_COLOR2 && (fvf & GFXFVF_SPECULAR)) return std::string("specular");
                return std::string(mat);
            };
            // These copies must precede the assignment to diffuse and specular at the end of the
            // block, which overwrites the vertex colours they may read.
            s += " vec4 mDiffuse = " + src(k.diffuseSrc, "u_material[0]") + ";\n";
            s += " vec4 mAmbient = " + src(k.ambientSrc, "u_material[1]") + ";\n";
            s += " vec4 mSpecular = " + src(k.specularSrc, "u_material[2]") + ";\n";
            s += " vec4 mEmissive = " + src(k.emissiveSrc, "u_material[3]") + ";\n";
            // Light positions and directions must be given in eye space. A type above 2.5 is
            // directional, with no attenuation or range. Otherwise the alphas of ambient, specular
            // and diffuse are the constant, linear and quadratic terms: 1, 0 and 0.25 at distance
            // 2 give 1 / (1 + 1) = 0.5.
            s += " vec3 dsum = vec3(0.0); vec3 ssum = vec3(0.0); vec3 asum = vec3(0.0);\n"
                 " for (int i = 0; i < u_lightcount; ++i) {\n"
                 "  vec4 ld = u_lights[i*5]; vec4 ls = u_lights[i*5+1]; vec4 la = u_lights[i*5+2];\n"
                 "  vec4 lp = u_lights[i*5+3]; vec4 lx = u_lights[i*5+4];\n"
                 "  vec3 L; float att = 1.0;\n"
                 "  if (lp.w > 2.5) { L = -lx.xyz; } else {\n"
                 "   vec3 d = lp.xyz - eye; float dist = length(d); L = dist > 0.0 ? d / dist : vec3(0.0);\n"
                 "   float denom = la.w + ls.w * dist + ld.w * dist * dist;\n"
                 "   att = (dist > lx.w) ? 0.0 : (denom > 0.0 ? 1.0 / denom : 1.0);\n"
                 "  }\n"
                 "  asum += la.rgb * att;\n"
                 "  float nl = max(dot(normal, L), 0.0);\n"
                 "  dsum += ld.rgb * nl * att;\n";
            // The eye sits at the origin, so -normalize(eye) points from the vertex to the viewer
            // and H is the half vector. Requiring nl > 0 keeps highlights off surfaces facing away
            // from the light.
            if (k.specular)
                s += "  vec3 H = normalize(L - normalize(eye));\n"
                     "  if (nl > 0.0) ssum += ls.rgb * pow(max(dot(normal, H), 0.0), u_material[4].x) * att;\n";
            s += " }\n"
                 " diffuse = vec4(mEmissive.rgb + mAmbient.rgb * (u_ambient.rgb + asum) + mDiffuse.rgb * dsum,"
                 " mDiffuse.a);\n"
                 " specular = vec4(mSpecular.rgb * ssum, specular.a);\n";
        }
    }
    s += " v_diffuse = clamp(diffuse, 0.0, 1.0);\n v_specular = clamp(specular, 0.0, 1.0);\n";
    // Texture coordinates by stage: the coordinate source, then the texture matrix.
    for (int i = 0; i < GFX_MAX_STAGES; ++i) {
        const GlStageKey& st = k.stages[i];
        // The varying may stay unwritten here, because the fixed-function fragment code samples a
        // stage without a texture as constant white.
        if (!k.pixelShader && !st.sampler) continue;  // no program reads these coordinates
        std::string n = std::to_string(i);
        std::string src;
        // The key holds the upper half of the coordinate-generation flag; shifting restores it for
        // comparison with the constants.
        switch (uint32_t(st.tciMode) << 16) {
        case GFXTSS_TCI_CAMERASPACEPOSITION: src = "vec4(eye, 1.0)"; break;
        case GFXTSS_TCI_CAMERASPACENORMAL: src = "vec4(normal, 1.0)"; break;
        case GFXTSS_TCI_CAMERASPACEREFLECTIONVECTOR:
            src = "vec4(reflect(dot(eye, eye) > 0.0 ? normalize(eye) : vec3(0.0, 0.0, 1.0), normal), 1.0)";
            break;
        default:
            // A missing set reads as (0, 0) in the two-coordinate layout, so a texture matrix can
            // still move it.
            src = st.texIndex < sets ? "sets[" + std::to_string(st.texIndex) + "]" : "vec4(0.0, 0.0, 1.0, 0.0)";
            break;
        }
        // The low four bits count the transformed coordinates, and the projected flag is stored
        // shifted down by four bits.
        uint32_t count = st.ttff & 0x0F;
        bool projected = (st.ttff & (GFXTTFF_PROJECTED >> 4)) != 0;
        if (count == 0) {
            // A count of zero bypasses the texture matrix. The w of 1 makes the fragment program's
            // division by w harmless.
            s += " v_tex" + n + " = vec4(" + src + ".xyz, 1.0);\n";
        } else {
            s += " { vec4 t = " + src + " * u_texmat[" + n + "];\n";
            if (projected) {
                // The last counted coordinate becomes the divisor, applied per fragment so that it
                // interpolates correctly. With count 3, (2, 4, 8) samples at (0.25, 0.5).
                const char* q = count == 2 ? "t.y" : count == 3 ? "t.z" : "t.w";
                s += "   v_tex" + n + " = vec4(t.xyz, " + q + "); }\n";
            } else {
                s += "   v_tex" + n + " = vec4(t.xyz, 1.0); }\n";
            }
        }
    }
    s += "}\n";
    return s;
}

// A custom program replaces only the stage cascade; the specular add, alpha test and fog that
// follow apply to its result too.
std::string gfxgl_FragmentSource(const GlProgramKey& k, const std::string* customPs) {
    std::string s = "#version 330 core\n";
    s += Varyings("in");
    s += "uniform vec4 u_tfactor; uniform vec4 u_fogcolor; uniform vec4 u_fogparams; uniform float u_alpharef;\n"
         "uniform vec4 pc[8];\n";
    // All samplers are declared, used or not, so a custom program can name any of them. Sampler
    // kind 2 is a cube map, and the texture bound must match.
    for (int i = 0; i < GFX_MAX_STAGES; ++i)
        s += std::string("uniform ") + (k.stages[i].sampler == 2 ? "samplerCube" : "sampler2D") + " t" +
             std::to_string(i) + ";\n";
    s += "out vec4 fragColor;\n";
    auto sample = [&](int i) {
        std::string n = std::to_string(i);
        const GlStageKey& st = k.stages[i];
        if (st.sampler == 0) return std::string("vec4(1.0)");
        if (st.sampler == 2) return "texture(t" + n + ", v_tex" + n + ".xyz)";
        return "texture(t" + n + ", v_tex" + n + ".xy / v_tex" + n + ".w)";
    };
    // The text must define gfx_ps() returning the colour. It sees the coordinates as the array
    // v_tex, filled from the separate varyings before the call.
    if (customPs) {
        s += "vec4 v_tex[4];\n" + *customPs + "\n";
        s += "void main() {\n v_tex[0] = v_tex0; v_tex[1] = v_tex1; v_tex[2] = v_tex2; v_tex[3] = v_tex3;\n"
             " vec4 cur = gfx_ps();\n";
    } else {
        // The cascade starts from the diffuse colour, so a disabled first stage outputs just that.
        s += "void main() {\n vec4 cur = v_diffuse; vec4 temp = vec4(0.0); vec4 tex; vec4 a0, a1, a2, r;\n";
        for (int i = 0; i < GFX_MAX_STAGES; ++i) {
            const GlStageKey& st = k.stages[i];
            std::string colorOp = OpExpr(st.colorOp);
            if (colorOp.empty()) break;  // DISABLE (and anything unknown) ends the cascade
            s += " tex = " + sample(i) + ";\n";
            s += " a0 = " + ArgExpr(st.colorArg0) + "; a1 = " + ArgExpr(st.colorArg1) +
                 "; a2 = " + ArgExpr(st.colorArg2) + ";\n";
            // Each stage saturates, so MODULATE2X of 0.8 and 0.8 gives 1, not 1.28. The result
            // goes to r, not cur, because the alpha half below must still read the previous
            // stage's cur.
            s += " r.rgb = clamp((" + colorOp + ").rgb, 0.0, 1.0);\n";
            std::string alphaOp = OpExpr(st.alphaOp);
            // The dot product fills alpha as well, and the stage's own alpha operation is ignored.
            if (st.colorOp == GFXTOP_DOTPRODUCT3) {
                s += " r.a = r.r;\n";
            } else if (alphaOp.empty()) {
                s += " r.a = cur.a;\n";
            } else {
                // The argument registers are reloaded, since alpha may select other sources than
                // colour did.
                s += " a0 = " + ArgExpr(st.alphaArg0) + "; a1 = " + ArgExpr(st.alphaArg1) +
                     "; a2 = " + ArgExpr(st.alphaArg2) + ";\n";
                s += " r.a = clamp((" + alphaOp + ").a, 0.0, 1.0);\n";
            }
            // A stage that writes temp leaves cur untouched for the next one.
            s += st.resultTemp ? " temp = r;\n" : " cur = r;\n";
        }
    }
    if (k.specular) s += " cur.rgb = clamp(cur.rgb + v_specular.rgb, 0.0, 1.0);\n";
    // Alpha is rounded to 0..255 steps, so 0.5 compares as 128 and equality tests are meaningful;
    // u_alpharef must use the same scale. ALWAYS emits no discard at all.
    if (k.alphaFunc != GFXCMP_ALWAYS)
        s += " if (!(" + CompareExpr(k.alphaFunc, "floor(cur.a * 255.0 + 0.5)", "u_alpharef") + ")) discard;\n";
    // Table fog computes the factor per fragment from v_fogdist; without a table mode the
    // interpolated vertex factor is used. Fog comes after the specular add so that highlights fade
    // too, and alpha is unchanged.
    if (k.fog) {
        switch (k.fogTable) {
        case GFXFOG_LINEAR:
            s += " float f = clamp((u_fogparams.y - v_fogdist) / (u_fogparams.y - u_fogparams.x), 0.0, 1.0);\n";
            break;
        case GFXFOG_EXP: s += " float f = exp(-v_fogdist * u_fogparams.z);\n"; break;
        case GFXFOG_EXP2: s += " float f = exp(-pow(v_fogdist * u_fogparams.z, 2.0));\n"; break;
        default: s += " float f = v_fog;\n"; break;
        }
        s += " cur.rgb = mix(u_fogcolor.rgb, cur.rgb, clamp(f, 0.0, 1.0));\n";
    }
    s += " fragColor = cur;\n}\n";
    return s;
}

// Asks the generator's own table, so the answer cannot drift from what the shaders implement.
// DISABLE also reports false.
bool gfxgl_StageOpSupported(uint32_t op) { return !OpExpr(op).empty(); }
