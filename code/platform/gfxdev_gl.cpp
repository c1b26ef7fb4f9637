// The OpenGL 3.3 core backend of the graphics device, through SDL2 (a window, or headless on the
// offscreen driver).
//
// How the classic device model maps onto GL:
//   - Every colour target, the back buffer included, is a GL texture drawn through one frame
//     buffer object with y flipped, so row 0 of every target is its top row: targets sampled as
//     textures, read back or copied need no turning. `Present` blits the back buffer into the
//     window the right way up.
//   - Clip-space depth 0..1 is remapped to GL's -1..1 in the vertex program (z' = 2z - w) and the
//     viewport's MinZ..MaxZ becomes the depth range.
//   - Pre-transformed vertices have their pixel centres on integers: they are moved by half a
//     pixel to GL's centres.
//   - Fixed-function transform, lighting, fog, texture-coordinate generation and the four-stage
//     texture combiner are GLSL programs generated from the state that affects them
//     (gfxdev_glsl.cpp), and cached by that state.
#include "platform/gfxdev_glsl.h"
#include "platform/gfxdev_local.h"

#include <GL/glcorearb.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/window_sdl_local.h"

namespace {

// Optional hook, set through gfx_SetCapsFilter and null until then. GetDeviceCaps calls it on its
// own local copy of the caps after filling them in, so whatever the hook changes is what the
// caller receives.
void (*g_capsFilter)(GfxDeviceCaps*) = nullptr;

// ---- GL entry points, loaded through SDL once a context is current
// clang-format off
#define GL_FUNCS(X)                                                                                 \
    X(PFNGLGETSTRINGPROC, GetString) X(PFNGLGETINTEGERVPROC, GetIntegerv)                            \
    X(PFNGLENABLEPROC, Enable) X(PFNGLDISABLEPROC, Disable) X(PFNGLVIEWPORTPROC, Viewport)            \
    X(PFNGLDEPTHRANGEPROC, DepthRange) X(PFNGLSCISSORPROC, Scissor) X(PFNGLCLEARPROC, Clear)          \
    X(PFNGLCLEARCOLORPROC, ClearColor) X(PFNGLCLEARDEPTHPROC, ClearDepth)                            \
    X(PFNGLCLEARSTENCILPROC, ClearStencil) X(PFNGLCOLORMASKPROC, ColorMask)                          \
    X(PFNGLDEPTHMASKPROC, DepthMask) X(PFNGLSTENCILMASKPROC, StencilMask)                            \
    X(PFNGLDEPTHFUNCPROC, DepthFunc) X(PFNGLBLENDFUNCPROC, BlendFunc) X(PFNGLCULLFACEPROC, CullFace) \
    X(PFNGLSTENCILFUNCPROC, StencilFunc) X(PFNGLSTENCILOPPROC, StencilOp)                            \
    X(PFNGLPIXELSTOREIPROC, PixelStorei) X(PFNGLREADPIXELSPROC, ReadPixels)                          \
    X(PFNGLGETTEXIMAGEPROC, GetTexImage)                                                             \
    X(PFNGLGENTEXTURESPROC, GenTextures) X(PFNGLDELETETEXTURESPROC, DeleteTextures)                  \
    X(PFNGLBINDTEXTUREPROC, BindTexture) X(PFNGLTEXIMAGE2DPROC, TexImage2D)                          \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D) X(PFNGLTEXPARAMETERIPROC, TexParameteri)                \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture) X(PFNGLGENSAMPLERSPROC, GenSamplers)                    \
    X(PFNGLBINDSAMPLERPROC, BindSampler) X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)            \
    X(PFNGLSAMPLERPARAMETERFPROC, SamplerParameterf) X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)      \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers) X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)  \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer) X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D) \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                                     \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                                       \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer) X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)      \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers) X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer) \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage) X(PFNGLGENBUFFERSPROC, GenBuffers)          \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers) X(PFNGLBINDBUFFERPROC, BindBuffer)                      \
    X(PFNGLBUFFERDATAPROC, BufferData) X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                      \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays) X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)  \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray) X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer) \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                     \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)                                   \
    X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f) X(PFNGLDRAWARRAYSPROC, DrawArrays)                    \
    X(PFNGLDRAWELEMENTSBASEVERTEXPROC, DrawElementsBaseVertex) X(PFNGLCREATESHADERPROC, CreateShader) \
    X(PFNGLSHADERSOURCEPROC, ShaderSource) X(PFNGLCOMPILESHADERPROC, CompileShader)                  \
    X(PFNGLGETSHADERIVPROC, GetShaderiv) X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)              \
    X(PFNGLDELETESHADERPROC, DeleteShader) X(PFNGLCREATEPROGRAMPROC, CreateProgram)                  \
    X(PFNGLATTACHSHADERPROC, AttachShader) X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)        \
    X(PFNGLLINKPROGRAMPROC, LinkProgram) X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                      \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog) X(PFNGLDELETEPROGRAMPROC, DeleteProgram)        \
    X(PFNGLUSEPROGRAMPROC, UseProgram) X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)            \
    X(PFNGLUNIFORM1IPROC, Uniform1i) X(PFNGLUNIFORM1FPROC, Uniform1f) X(PFNGLUNIFORM4FVPROC, Uniform4fv) \
    X(PFNGLUNIFORM1IVPROC, Uniform1iv) X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                \
    X(PFNGLFINISHPROC, Finish)
// clang-format on

struct GlFuncs {
// The same list of type and name pairs is expanded twice: here into one null function pointer for
// each entry, and in Load into the code that fills them. A GL call added to the list therefore
// gets both its member and its loading.
#define GL_DECLARE(type, name) type name = nullptr;
    GL_FUNCS(GL_DECLARE)
#undef GL_DECLARE
    bool Load() {
        // Loading runs on after a failed lookup, so later pointers are still filled, but one null
        // result makes the whole load return false. The GL context must be current before this is
        // called, since on some platforms the addresses belong to the current context.
        bool ok = true;
// The GL name is put together from the list entry: Clear becomes "glClear", whose address is cast
// to the member's own type.
#define GL_LOAD(type, name)                                           \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name)); \
    ok = ok && name;
        GL_FUNCS(GL_LOAD)
#undef GL_LOAD
#undef GL_FUNCS
        return ok;
    }
};

// These attributes apply to contexts created afterwards, so this is called before the window and
// context are made, both in Probe and in CreateDevice. Without the core profile request SDL could
// hand out a context of another kind.
void SetContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
}

// A GL context with the hidden window it is made current on when no window is presented to.
struct GlHome {
    // Window and context travel as a pair: the context is made on this window, and whoever holds
    // the pair has to hand both on or destroy both. Both null means that there is nothing to take.
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

// Making a context costs a software renderer tens of milliseconds (and its first blit a shader
// build), and the start-up makes several devices in a row (the driver's probe, the video test's
// one device per size, the device of the chosen mode). So the driver keeps one spare: the probe's
// context, then the last one a device gave back, which the next device takes instead of making its
// own. A device gives its context back with every object it made deleted and the state it may have
// changed set to GL's defaults. Shared by the driver and its devices, whichever goes last.
class GlSpareContext {
public:
    // Runs when the last shared_ptr to the spare goes, be it the driver's or a device's, so a
    // context given back after the driver is gone still gets destroyed.
    ~GlSpareContext() { Drop(&spare_); }
    // Ownership moves to the caller: the slot is emptied before returning, so two devices can't
    // end up on one context. When nothing is stored the result has a null context, and
    // CreateDevice then makes a new pair.
    GlHome Take() {
        GlHome h = spare_;
        spare_ = GlHome{};
        return h;
    }
    // There is room for one pair. If two devices exist at once and both end, the first context is
    // kept and the second is destroyed here. The caller must not use the pair afterwards.
    void Give(GlHome h) {
        if (spare_.context) Drop(&h);
        else spare_ = h;
    }
    // Accepts pairs that are half made, such as a window whose context could not be created,
    // because each member is tested by itself. The context goes before the window it was made on,
    // and the pair is nulled so that dropping it again does nothing.
    static void Drop(GlHome* h) {
        if (SDL_WasInit(SDL_INIT_VIDEO)) {  // after the video part is shut down its windows are gone
            if (h->context) SDL_GL_DeleteContext(h->context);
            if (h->window) SDL_DestroyWindow(h->window);
        }
        *h = GlHome{};
    }

private:
    GlHome spare_;
};

// ---- formats

struct GlFormat {
    // The first value is how GL stores the texture; the other two describe how the pixels lie in
    // the surface's memory. Uploads and read-backs use the same pair, so bytes return in the
    // layout in which they went up.
    GLenum internal, format, type;
    GLint swizzle[4];  // GL_RED.. or GL_ZERO/GL_ONE
};

// Translates a device format into GL's storage, memory layout and channel routing. Returns false
// and leaves the output untouched for a format outside the table, which callers use as the test
// for whether a surface can exist in GL at all.
bool GlFormatOf(uint32_t format, GlFormat* out) {
    const GLint rgba[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    // Formats whose top bits carry no alpha still store whatever is in those bits. Routing alpha
    // to the constant one makes a sampled texel opaque regardless of them.
    const GLint rgb1[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ONE};
    auto set = [&](GLenum i, GLenum f, GLenum t, const GLint* sw) {
        *out = {i, f, t, {sw[0], sw[1], sw[2], sw[3]}};
        return true;
    };
    // A luminance value is kept in the red channel and copied to red, green and blue when sampled:
    // a stored 128 reads as about (0.5, 0.5, 0.5, 1).
    static const GLint lum[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
    // An alpha-only texel is stored in red but reads as black with that alpha: a stored 255
    // samples as (0, 0, 0, 1).
    static const GLint alpha[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
    // The two bytes of a texel go to red and green in memory order, so the first byte supplies the
    // grey level and the second the alpha.
    static const GLint lumAlpha[4] = {GL_RED, GL_RED, GL_RED, GL_GREEN};
    switch (format) {
    // The packed REV types read a whole pixel as one integer with alpha in the highest bits, then
    // red, green and blue. That matches the device's layout: 0xFF102030 gives alpha 0xFF, red
    // 0x10, green 0x20 and blue 0x30 with no conversion of the bytes.
    case GFXFMT_A8R8G8B8: return set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rgba);
    case GFXFMT_X8R8G8B8: return set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rgb1);
    case GFXFMT_R5G6B5: return set(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, rgb1);
    case GFXFMT_A1R5G5B5: return set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, rgba);
    case GFXFMT_X1R5G5B5: return set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, rgb1);
    case GFXFMT_A4R4G4B4: return set(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, rgba);
    case GFXFMT_X4R4G4B4: return set(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, rgb1);
    case GFXFMT_L8: return set(GL_R8, GL_RED, GL_UNSIGNED_BYTE, lum);
    case GFXFMT_A8: return set(GL_R8, GL_RED, GL_UNSIGNED_BYTE, alpha);
    case GFXFMT_A8L8: return set(GL_RG8, GL_RG, GL_UNSIGNED_BYTE, lumAlpha);
    default: return false;
    }
}

// These formats are accepted when asked about, but the depth storage made in BindTarget is 24 bits
// of depth and 8 of stencil whichever of them was requested.
bool IsDepthFormat(uint32_t f) {
    return f == GFXFMT_D16 || f == GFXFMT_D15S1 || f == GFXFMT_D24S8 || f == GFXFMT_D24X8 || f == GFXFMT_D24X4S4 ||
           f == GFXFMT_D32 || f == GFXFMT_D16_LOCKABLE;
}
bool IsDisplayFormat(uint32_t f) {
    return f == GFXFMT_X8R8G8B8 || f == GFXFMT_R5G6B5 || f == GFXFMT_X1R5G5B5 || f == GFXFMT_X4R4G4B4;
}
// A back buffer may use any display format and also the three variants with a real alpha channel,
// which a display mode itself can't have.
bool IsBackBufferFormat(uint32_t f) {
    return IsDisplayFormat(f) || f == GFXFMT_A8R8G8B8 || f == GFXFMT_A1R5G5B5 || f == GFXFMT_A4R4G4B4;
}

// ---- programs

struct GlProgram {
    // Zero marks a program that failed to compile or link. Such entries stay in the cache, so
    // ProgramFor returns null at once the next time instead of building the same text again.
    GLuint program = 0;
    // Starts at 0 while the device's counter starts at 1, so a new program gets its uniforms on
    // its first draw. GL keeps uniform values per program, which is why this version is kept per
    // program as well.
    uint64_t uniformVersion = 0;  // the device's uniform version this program last received
    // Locations as returned by GL, which gives -1 for a name the linked program does not use. GL
    // ignores an upload to -1, so SetUniforms can send most values without a test and checks only
    // where the work or the array is large.
    GLint uWorld[2], uView, uProj, uTexMat[GFX_MAX_STAGES], uViewport, uTFactor, uFogColor, uFogParams, uAlphaRef,
        uAmbient, uMaterial, uLightCount, uLights, uConst, uPsConst, uPalette;
};

// Lights the fixed-function program takes: its u_lights holds five vectors for each.
const int kMaxGlLights = 8;

// ---- GL state mapping

GLenum GlBlend(uint32_t b) {
    switch (b) {
    case GFXBLEND_ZERO: return GL_ZERO;
    case GFXBLEND_ONE: return GL_ONE;
    case GFXBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case GFXBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case GFXBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case GFXBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case GFXBLEND_DESTALPHA: return GL_DST_ALPHA;
    case GFXBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case GFXBLEND_DESTCOLOR: return GL_DST_COLOR;
    case GFXBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case GFXBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

// The always-pass comparison has no case of its own: it shares the default with unknown values, so
// an unexpected number passes the test instead of hiding the picture.
GLenum GlCompare(uint32_t c) {
    switch (c) {
    case GFXCMP_NEVER: return GL_NEVER;
    case GFXCMP_LESS: return GL_LESS;
    case GFXCMP_EQUAL: return GL_EQUAL;
    case GFXCMP_LESSEQUAL: return GL_LEQUAL;
    case GFXCMP_GREATER: return GL_GREATER;
    case GFXCMP_NOTEQUAL: return GL_NOTEQUAL;
    case GFXCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// The names cross over here: the device's plain increment and decrement wrap around (255 plus 1
// gives 0), while GL's plain ones clamp. The saturating operations therefore map to GL_INCR and
// GL_DECR, and the plain ones to the WRAP forms. Unknown values keep the stencil unchanged.
GLenum GlStencilOp(uint32_t o) {
    switch (o) {
    case GFXSTENCILOP_ZERO: return GL_ZERO;
    case GFXSTENCILOP_REPLACE: return GL_REPLACE;
    case GFXSTENCILOP_INCRSAT: return GL_INCR;
    case GFXSTENCILOP_DECRSAT: return GL_DECR;
    case GFXSTENCILOP_INVERT: return GL_INVERT;
    case GFXSTENCILOP_INCR: return GL_INCR_WRAP;
    case GFXSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

// Triangle lists and unknown types share the default, so a bad type still yields a valid GL mode.
GLenum GlPrimitive(uint32_t t) {
    switch (t) {
    case GFXPT_POINTLIST: return GL_POINTS;
    case GFXPT_LINELIST: return GL_LINES;
    case GFXPT_LINESTRIP: return GL_LINE_STRIP;
    case GFXPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case GFXPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// Unpacks a colour held as 0xAARRGGBB into red, green, blue, alpha between 0 and 1. For example
// 0x80FF0000 becomes (1, 0, 0, 0.502): the alpha moves from the top byte to the last place.
void ColorToVec(uint32_t argb, float out[4]) {
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

// What a render-state change invalidates: the program choice, the values handed to programs,
// or GL's fixed state.
enum StateUse { USE_KEY = 1, USE_UNIFORM = 2, USE_FIXED = 4 };
// Any state not listed counts as part of the program key. That is the careful choice: a state that
// turns out not to matter costs one key build and one lookup at the next draw, whereas a program
// state wrongly listed as a uniform or fixed state would leave the old program in use.
int StateUses(uint32_t state) {
    switch (state) {
    case GFXRS_TEXTUREFACTOR:
    case GFXRS_FOGCOLOR:
    case GFXRS_FOGSTART:
    case GFXRS_FOGEND:
    case GFXRS_FOGDENSITY:
    case GFXRS_ALPHAREF:
    case GFXRS_AMBIENT: return USE_UNIFORM;
    case GFXRS_ZENABLE:
    case GFXRS_ZWRITEENABLE:
    case GFXRS_ZFUNC:
    case GFXRS_ALPHABLENDENABLE:
    case GFXRS_SRCBLEND:
    case GFXRS_DESTBLEND:
    case GFXRS_CULLMODE:
    case GFXRS_STENCILENABLE:
    case GFXRS_STENCILFAIL:
    case GFXRS_STENCILZFAIL:
    case GFXRS_STENCILPASS:
    case GFXRS_STENCILFUNC:
    case GFXRS_STENCILREF:
    case GFXRS_STENCILMASK:
    case GFXRS_STENCILWRITEMASK:
    case GFXRS_COLORWRITEENABLE: return USE_FIXED;
    default: return USE_KEY;
    }
}

// Attribute locations of the fixed-function vertex program; a custom program's register n uses
// location n.
enum { ATTR_POS = 0, ATTR_BETA, ATTR_NORMAL, ATTR_DIFFUSE, ATTR_SPECULAR, ATTR_TEX0 };

// ---- the device

class GlDevice final : public GfxDeviceBase {
public:
    // Takes ownership of the home window and the context, but not of the window it presents into.
    // The context must already be current on the home window, as the body makes GL objects
    // straight away.
    GlDevice(const GfxPresentParams& params, SDL_Window* home, SDL_Window* window, SDL_GLContext context,
             const GlFuncs& gl, std::shared_ptr<GlSpareContext> spare)
        : GfxDeviceBase(params), home_(home), window_(window), context_(context), gl_(gl), spare_(std::move(spare)) {
        // A core profile context accepts vertex attributes and draws only with a vertex array
        // object bound. This single one is bound here and stays bound for the device's lifetime.
        gl_.GenVertexArrays(1, &vao_);
        gl_.BindVertexArray(vao_);
        gl_.GenBuffers(1, &streamVbo_);
        gl_.GenBuffers(1, &streamIbo_);
        gl_.GenFramebuffers(1, &fbo_);
        gl_.GenSamplers(GFX_MAX_STAGES, samplers_);
        // Each stage samples through its own sampler object, so the stage's filter and addressing
        // states (kept in it by BindTextures) apply whatever texture is bound.
        for (uint32_t i = 0; i < GFX_MAX_STAGES; ++i) gl_.BindSampler(i, samplers_[i]);
        // Surface rows are addressed by their own pitch and may start at any byte. With GL's
        // default alignment of 4, a one-byte format with a row of 5 texels would be stepped by 8
        // bytes instead of 5.
        gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
        MakeTargetsGl();
        Invalidate();
    }

    // The GL objects go while the context is still current, then its state is put back, then it is
    // released from the thread, and only then handed over. Giving it away earlier would let the
    // next device start on a context that still holds this one's programs and bindings.
    ~GlDevice() override {
        for (auto& [text, p] : programsByText_) gl_.DeleteProgram(p.program);
        DropTargetsGl();
        gl_.DeleteFramebuffers(1, &fbo_);
        gl_.DeleteBuffers(1, &streamVbo_);
        gl_.DeleteBuffers(1, &streamIbo_);
        gl_.DeleteSamplers(GFX_MAX_STAGES, samplers_);
        gl_.DeleteVertexArrays(1, &vao_);
        ResetContextState();
        SDL_GL_MakeCurrent(nullptr, nullptr);
        GlHome home{home_, context_};
        if (spare_) spare_->Give(home);
        else GlSpareContext::Drop(&home);
    }

    // A GL context is not lost on a mode switch the way a classic device is, so callers that poll
    // for a lost device are told that all is well.
    GfxResult TestCooperativeLevel() override { return GFX_OK; }

    // GL's initial values of what this device may have changed, so that the next device on this
    // context starts as on a new one (its own objects are deleted already).
    void ResetContextState() {
        // Making the context current on its home window first means the calls below reach this
        // context even if another one was current on the thread.
        SDL_GL_MakeCurrent(home_, context_);
        gl_.UseProgram(0);
        gl_.BindVertexArray(0);
        gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
        gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl_.BindRenderbuffer(GL_RENDERBUFFER, 0);
        // Sampler bindings have to be cleared too: a sampler object left on a unit overrides the
        // filter and wrap settings of whatever texture is bound there. The active unit is put back
        // to 0 after the loop.
        for (uint32_t i = 0; i < GFX_MAX_STAGES; ++i) {
            gl_.ActiveTexture(GL_TEXTURE0 + i);
            gl_.BindTexture(GL_TEXTURE_2D, 0);
            gl_.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
            gl_.BindSampler(i, 0);
        }
        gl_.ActiveTexture(GL_TEXTURE0);
        for (GLenum cap : {GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE, GL_STENCIL_TEST, GL_SCISSOR_TEST}) gl_.Disable(cap);
        gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl_.DepthMask(GL_TRUE);
        gl_.StencilMask(0xFFFFFFFFu);
        gl_.DepthFunc(GL_LESS);
        gl_.DepthRange(0.0, 1.0);
        gl_.BlendFunc(GL_ONE, GL_ZERO);
        gl_.CullFace(GL_BACK);
        gl_.StencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
        gl_.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        gl_.ClearColor(0, 0, 0, 0);
        gl_.ClearDepth(1.0);
        gl_.ClearStencil(0);
        gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl_.PixelStorei(GL_PACK_ALIGNMENT, 4);
        gl_.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        gl_.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    }

    // The GL names hang on the old surfaces, so they are deleted before ResetTargets gets to
    // change those surfaces. The states are then set to defaults without going through the setters
    // that mark changes, so Invalidate has to mark everything for sending again. Textures, buffers
    // and built programs are kept.
    GfxResult Reset(const GfxPresentParams& params) override {
        // When the new parameters name no usable window, the device goes on presenting into the
        // one it already had.
        if (SDL_Window* w = plat_WindowSdl(params.deviceWindow)) window_ = w;
        DropTargetsGl();
        ResetTargets(params);
        ResetStates();
        MakeTargetsGl();
        Invalidate();
        return GFX_OK;
    }

    // Copies the back buffer into the given window, or into the device's own when none is given.
    // The context is moved onto that window for the copy and the swap, then back to its home
    // window, where drawing goes on.
    GfxResult Present(PlatWindow* overrideWindow) override {
        SDL_Window* target = overrideWindow ? plat_WindowSdl(overrideWindow) : window_;
        if (!target) return GFX_ERR_INVALIDCALL;
        // A hidden window shows nothing: its picture is not made. Made, it would cost the window's
        // own buffers (the first present into a window makes them) and a copy, as the video test's
        // hidden windows, one a size, did at every start on a new machine.
        if (SDL_GetWindowFlags(target) & SDL_WINDOW_HIDDEN) return GFX_OK;
        // Framebuffer 0 means the drawable the context is current on, so the switch has to happen
        // before the copy below. If it fails nothing has been drawn or rebound yet, and the error
        // can simply be returned.
        if (SDL_GL_MakeCurrent(target, context_) != 0) return GFX_ERR_INVALIDCALL;
        int w = 0, h = 0;
        // The drawable size is in pixels and can differ from the window's size on a high-density
        // display. It can also differ from the back buffer, and then the copy stretches the
        // picture with linear filtering: 640x480 fills a 1280x960 drawable.
        SDL_GL_GetDrawableSize(target, &w, &h);
        BindTarget(backBuffer_, nullptr);
        gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The scissor test limits a blit as well as a draw, so a leftover rectangle would cut the
        // picture.
        gl_.Disable(GL_SCISSOR_TEST);
        // Row 0 of the back buffer is the top of the picture: turn it over into the window.
        gl_.BlitFramebuffer(0, 0, GLint(backBuffer_->width), GLint(backBuffer_->height), 0, h, w, 0,
                            GL_COLOR_BUFFER_BIT, GL_LINEAR);
        SDL_GL_SwapWindow(target);
        // BindTarget returns early when its surfaces are already attached, and then does not bind
        // the frame buffer object again. Leaving framebuffer 0 bound here would send the next
        // frame's draws to the wrong place.
        gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
        SDL_GL_MakeCurrent(home_, context_);
        return GFX_OK;
    }

    void SetGammaRamp(uint32_t flags, const GfxGammaRamp& ramp) override {
        GfxDeviceBase::SetGammaRamp(flags, ramp);
        SDL_SetWindowGammaRamp(window_, ramp.red, ramp.green, ramp.blue);  // best effort
    }

    // State setters: unchanged values cost nothing; changed ones mark what must be handed to GL
    // again at the next draw.
    GfxResult SetRenderState(uint32_t state, uint32_t value) override {
        if (state < GFXRS_COUNT && renderStates_[state] == value) return GFX_OK;
        GfxResult r = GfxDeviceBase::SetRenderState(state, value);
        int use = StateUses(state);
        keyDirty_ |= (use & USE_KEY) != 0;
        fixedDirty_ |= (use & USE_FIXED) != 0;
        // Counting up is enough to reach every cached program. If programs A and B both hold
        // version 7 and a fog colour makes it 8, each of them is refreshed when it is next drawn
        // with, and one that is not used costs nothing.
        if (use & USE_UNIFORM) ++uniformVersion_;
        return r;
    }
    GfxResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override {
        if (stage < GFX_MAX_STAGES && type < GFXTSS_COUNT && stageStates_[stage][type] == value) return GFX_OK;
        // Filter and addressing states mark the key too, though they are not part of it. The key
        // built at the next draw is then equal to the old one and finds the same program, while
        // BindTextures notices the sampler change by its own comparison.
        keyDirty_ = true;
        return GfxDeviceBase::SetTextureStageState(stage, type, value);
    }
    GfxResult SetTexture(uint32_t stage, GfxTexture* texture) override {
        // The program depends only on whether a stage has a 2D texture, a cube or none. Swapping
        // one 2D texture for another therefore keeps the program, and BindTextures picks up the
        // new name at the next draw. The cast is only used to read the kind before the base class
        // stores the pointer.
        if (stage < GFX_MAX_STAGES && SamplerKind(textures_[stage]) != SamplerKind(static_cast<MemTexture*>(texture)))
            keyDirty_ = true;
        return GfxDeviceBase::SetTexture(stage, texture);
    }
    GfxResult SetVertexShader(uint32_t fvfOrHandle) override {
        // A new vertex format changes the program and the attribute layout. It also touches fixed
        // state, because ApplyFixedState uses depth range 0 to 1 for pre-transformed vertices and
        // the viewport's range for others.
        keyDirty_ = attribsDirty_ = fixedDirty_ = true;
        return GfxDeviceBase::SetVertexShader(fvfOrHandle);
    }
    GfxResult SetPixelShader(uint32_t handle) override {
        keyDirty_ = true;
        return GfxDeviceBase::SetPixelShader(handle);
    }
    GfxResult SetTransform(uint32_t type, const GfxMatrix& matrix) override {
        // Matrices are uniforms, so no key is rebuilt. The counter rises even when the same matrix
        // is set again, as no comparison is made here.
        ++uniformVersion_;
        return GfxDeviceBase::SetTransform(type, matrix);
    }
    GfxResult SetLight(uint32_t index, const GfxLight& light) override {
        ++uniformVersion_;
        return GfxDeviceBase::SetLight(index, light);
    }
    GfxResult LightEnable(uint32_t index, bool enable) override {
        ++uniformVersion_;
        return GfxDeviceBase::LightEnable(index, enable);
    }
    GfxResult SetMaterial(const GfxMaterial& material) override {
        ++uniformVersion_;
        return GfxDeviceBase::SetMaterial(material);
    }
    GfxResult SetVertexShaderConstant(uint32_t reg, const float* data, uint32_t count) override {
        ++uniformVersion_;
        return GfxDeviceBase::SetVertexShaderConstant(reg, data, count);
    }
    GfxResult SetPixelShaderConstant(uint32_t reg, const float* data, uint32_t count) override {
        ++uniformVersion_;
        return GfxDeviceBase::SetPixelShaderConstant(reg, data, count);
    }
    GfxResult SetViewport(const GfxViewport& viewport) override {
        // The viewport is used twice: as the u_viewport uniform of the program, and as GL's own
        // viewport and depth range in ApplyFixedState. Both need sending again.
        ++uniformVersion_;
        fixedDirty_ = true;
        return GfxDeviceBase::SetViewport(viewport);
    }
    GfxResult SetRenderTarget(GfxSurface* color, GfxSurface* depth) override {
        // The surfaces are not attached here but by BindTarget at the next draw or clear, so a
        // target that is set and replaced unused costs no GL calls.
        ++uniformVersion_;
        fixedDirty_ = true;
        return GfxDeviceBase::SetRenderTarget(color, depth);
    }

    // Clears colour, depth and stencil in one GL call for each rectangle, limited to the current
    // viewport. Depth and stencil flags are ignored when no depth surface is set; if no flag is
    // left, nothing is cleared and the call still succeeds.
    GfxResult Clear(uint32_t count, const GfxRect* rects, uint32_t flags, uint32_t color, float z,
                    uint32_t stencil) override {
        // The clear changes the write masks.
        fixedDirty_ = true;
        // GL's clear obeys the write masks, so they are opened below without updating the
        // remembered values. Forgetting these groups makes the next draw send the masks again;
        // otherwise Changed could find them equal and leave depth writes on for a draw that turned
        // them off.
        fixedKnown_[FG_DEPTH] = fixedKnown_[FG_STENCIL] = fixedKnown_[FG_COLORMASK] = false;
        BindTarget(colorTarget_, depthTarget_);
        GLbitfield mask = 0;
        if (flags & GFXCLEAR_TARGET) {
            float c[4];
            ColorToVec(color, c);
            gl_.ClearColor(c[0], c[1], c[2], c[3]);
            gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if ((flags & GFXCLEAR_ZBUFFER) && depthTarget_) {
            gl_.ClearDepth(std::clamp(z, 0.0f, 1.0f));
            gl_.DepthMask(GL_TRUE);
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        if ((flags & GFXCLEAR_STENCIL) && depthTarget_) {
            gl_.ClearStencil(GLint(stencil & 0xFF));
            gl_.StencilMask(0xFF);
            mask |= GL_STENCIL_BUFFER_BIT;
        }
        if (!mask) return GFX_OK;
        // GL clears the whole target unless the scissor test is on, and the viewport does not
        // limit it. The scissor rectangle is what confines each clear.
        gl_.Enable(GL_SCISSOR_TEST);
        GfxRect vp{int32_t(viewport_.x), int32_t(viewport_.y), int32_t(viewport_.x + viewport_.width),
                   int32_t(viewport_.y + viewport_.height)};
        // Without a rectangle list the count is ignored and the whole viewport is cleared once.
        // With a list and a count of 0 nothing is cleared.
        if (!rects) count = 1;
        for (uint32_t i = 0; i < count; ++i) {
            GfxRect r = rects ? rects[i] : vp;
            // Each rectangle is cut to the viewport: with a viewport 640 wide at 0, a rectangle
            // from 600 to 700 becomes 600 to 640 and the scissor width is 40. One that lies fully
            // outside ends with left at or past right and is skipped, since GL rejects a negative
            // size. No y turn is needed because row 0 is the top.
            r.left = std::max(r.left, vp.left);
            r.top = std::max(r.top, vp.top);
            r.right = std::min(r.right, vp.right);
            r.bottom = std::min(r.bottom, vp.bottom);
            if (r.left >= r.right || r.top >= r.bottom) continue;
            gl_.Scissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
            gl_.Clear(mask);
        }
        gl_.Disable(GL_SCISSOR_TEST);
        return GFX_OK;
    }

    // Checks the stages in order and stops at the first one whose colour operation is disabled, as
    // the later stages take no part then. One pass is reported even when an error is returned.
    GfxResult ValidateDevice(uint32_t* passes) override {
        if (passes) *passes = 1;
        for (uint32_t i = 0; i < GFX_MAX_STAGES; ++i) {
            uint32_t op = stageStates_[i][GFXTSS_COLOROP];
            if (op == GFXTOP_DISABLE) break;
            if (!gfxgl_StageOpSupported(op)) return GFX_ERR_UNSUPPORTEDCOLOROPERATION;
            uint32_t aop = stageStates_[i][GFXTSS_ALPHAOP];
            if (aop != GFXTOP_DISABLE && !gfxgl_StageOpSupported(aop)) return GFX_ERR_UNSUPPORTEDALPHAOPERATION;
        }
        return GFX_OK;
    }

    // Draws from the vertex buffer set on the device. The range check comes first, so that the
    // stream is looked at and GL is asked to read from it only for a range that was accepted.
    GfxResult DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primCount) override {
        if (!CheckVertexRange(type, startVertex, primCount)) return GFX_ERR_INVALIDCALL;
        // A buffer has no GL name until its first upload. One that reaches a draw without it is
        // uploaded in full here, so that GL has a buffer to read from.
        if (!stream_->glName) VertexBufferChanged(stream_);
        if (!PrepareDraw(stream_->glName, streamStride_)) return GFX_ERR_INVALIDCALL;
        gl_.DrawArrays(GlPrimitive(type), GLint(startVertex), GLsizei(gfx_PrimitiveVertexCount(type, primCount)));
        return GFX_OK;
    }

    GfxResult DrawIndexedPrimitive(uint32_t type, uint32_t, uint32_t, uint32_t startIndex,
                                   uint32_t primCount) override {
        if (!CheckIndexedRange(type, startIndex, primCount)) return GFX_ERR_INVALIDCALL;
        if (!stream_->glName) VertexBufferChanged(stream_);
        if (!indices_->glName) IndexBufferChanged(indices_);
        if (!PrepareDraw(stream_->glName, streamStride_)) return GFX_ERR_INVALIDCALL;
        // PrepareDraw does not bind an index buffer, and uploads or the other indexed draw may
        // have bound a different one, so it is bound for each draw.
        gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_->glName);
        bool wide = indices_->format == GFXFMT_INDEX32;
        // With an index buffer bound, GL takes the pointer argument as a byte offset: start index
        // 6 means offset 12 with 16-bit indices and 24 with 32-bit ones. The base vertex is added
        // by GL to each index after it is read, so the index data stays unchanged.
        gl_.DrawElementsBaseVertex(GlPrimitive(type), GLsizei(gfx_PrimitiveVertexCount(type, primCount)),
                                   wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                   reinterpret_cast<void*>(uintptr_t(startIndex) * (wide ? 4 : 2)), GLint(baseVertex_));
        return GFX_OK;
    }

    GfxResult DrawPrimitiveUP(uint32_t type, uint32_t primCount, const void* vertices, uint32_t stride) override {
        uint32_t n = gfx_PrimitiveVertexCount(type, primCount);
        if (!vertices || stride == 0 || n == 0) return GFX_ERR_INVALIDCALL;
        // The vertices are copied into the stream buffer before PrepareDraw. When the last draw
        // used the same buffer and stride, the attribute layout is not set again: it refers to the
        // buffer's name, which stays the same when its contents are replaced.
        StreamVertices(vertices, size_t(n) * stride);
        if (!PrepareDraw(streamVbo_, stride)) return GFX_ERR_INVALIDCALL;
        gl_.DrawArrays(GlPrimitive(type), 0, GLsizei(n));
        return GFX_OK;
    }

    GfxResult DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t primCount,
                                     const void* indices, uint32_t indexFormat, const void* vertices,
                                     uint32_t stride) override {
        uint32_t n = gfx_PrimitiveVertexCount(type, primCount);
        uint32_t isize = indexFormat == GFXFMT_INDEX32 ? 4 : 2;
        // The indices count from the start of the caller's vertex array, so the vertices before
        // minIndex are uploaded too and the base vertex stays 0. With minIndex 10 and 4 vertices,
        // 14 are copied. The sum is taken in 64 bits so that two large values can't wrap to a
        // small count.
        uint64_t vertexCount = uint64_t(minIndex) + numVertices;
        if (!indices || !vertices || stride == 0 || n == 0 || vertexCount == 0 ||
            !gfx_IndicesFit(static_cast<const uint8_t*>(indices), n, isize, vertexCount, 0))
            return GFX_ERR_INVALIDCALL;
        StreamVertices(vertices, size_t(vertexCount) * stride);
        if (!PrepareDraw(streamVbo_, stride)) return GFX_ERR_INVALIDCALL;
        gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIbo_);
        // The whole index buffer is given new storage for every such draw, so GL need not wait for
        // an earlier draw that still reads the old contents.
        gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(size_t(n) * isize), indices, GL_STREAM_DRAW);
        gl_.DrawElementsBaseVertex(GlPrimitive(type), GLsizei(n), isize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                   nullptr, 0);
        return GFX_OK;
    }

protected:
    // Makes the GL texture and reserves storage for all its levels and faces without pixels; those
    // arrive later through SurfaceChanged. A texture whose format GL lacks keeps the name 0, and
    // SamplerKind then treats its stage as having no texture.
    void TextureCreated(MemTexture* tex) override {
        GlFormat f;
        if (!GlFormatOf(tex->format, &f)) return;  // kept in memory only (palettes, compressed)
        GLenum target = tex->cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        gl_.GenTextures(1, &tex->glName);
        gl_.BindTexture(target, tex->glName);
        // GL expects a chain down to 1x1 unless told otherwise, and a texture with levels missing
        // is incomplete and samples as black under a mipmap filter. For 3 levels the last one is
        // number 2.
        gl_.TexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(tex->levels - 1));
        const GLenum swz[4] = {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B, GL_TEXTURE_SWIZZLE_A};
        for (int i = 0; i < 4; ++i) gl_.TexParameteri(target, swz[i], f.swizzle[i]);
        for (MemSurface* s : tex->surfaces)
            gl_.TexImage2D(FaceTarget(s), GLint(s->level), GLint(f.internal), GLsizei(s->width), GLsizei(s->height), 0,
                           f.format, f.type, nullptr);
        // The binds above went past the binding cache, on whichever unit was active. The cache is
        // emptied so that the next draw binds its own textures again.
        ForgetTextureBindings();
    }

    // Copies the changed rectangle of a surface from memory into its GL texture. It does nothing
    // for surfaces without a GL texture, such as those of a format GL does not hold.
    void SurfaceChanged(MemSurface* s, const GfxRect& r) override {
        GLuint name = TargetTexture(s);
        GlFormat f;
        if (!name || !GlFormatOf(s->format, &f)) return;
        uint32_t bpp = gfx_FormatBytes(s->format);
        gl_.BindTexture(
            s->container && static_cast<MemTexture*>(s->container)->cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, name);
        // Tells GL how far apart the rows lie in memory, counted in pixels: a pitch of 1024 bytes
        // at 4 bytes a pixel is 256. This lets a part of a wide surface be sent in place. It is
        // set back to 0, since the streamed uploads elsewhere expect tightly packed rows.
        gl_.PixelStorei(GL_UNPACK_ROW_LENGTH, GLint(s->pitch / bpp));
        gl_.TexSubImage2D(FaceTarget(s), GLint(s->level), r.left, r.top, r.right - r.left, r.bottom - r.top, f.format,
                          f.type, &s->bytes[size_t(r.top) * s->pitch + size_t(r.left) * bpp]);
        gl_.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        ForgetTextureBindings();
        // A texture's pixels are written once, as it is loaded, and drawn from GL after that: the
        // copy in memory goes, and a later lock reads the level back (then keeps it, as a texture
        // written more than once is likely written again).
        if (!s->keepBytes && !(s->usage & (GFXUSAGE_RENDERTARGET | GFXUSAGE_DYNAMIC)) && s->container) {
            // Swapping with an empty container releases the memory itself, which clearing need not
            // do. From here on bytesInGl is the sign that GL holds the one copy of these pixels
            // and that RestoreBytes has to run before they are looked at.
            SurfaceBytes().swap(s->bytes);
            s->bytesInGl = true;
        }
    }

    // The reverse of the release in SurfaceChanged. It allocates the surface's memory again and
    // reads the level back in the surface's own layout. Surfaces that still have their bytes
    // return at once.
    void RestoreBytes(MemSurface* s) override {
        if (!s->bytesInGl) return;
        GlFormat f;
        size_t size = 0;
        uint32_t pitch = 0;
        if (!GlFormatOf(s->format, &f) || !gfx_SurfaceLayout(s->format, s->width, s->height, &pitch, &size)) return;
        s->bytes = SurfaceBytes(size);
        gl_.BindTexture(
            s->container && static_cast<MemTexture*>(s->container)->cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D,
            SurfaceTexture(s));
        gl_.PixelStorei(GL_PACK_ROW_LENGTH, GLint(s->pitch / gfx_FormatBytes(s->format)));
        // Writes into the bytes allocated above, which must already have their full size. The pack
        // row length makes GL place each row at the surface's pitch.
        gl_.GetTexImage(FaceTarget(s), GLint(s->level), f.format, f.type, s->bytes.data());
        gl_.PixelStorei(GL_PACK_ROW_LENGTH, 0);
        ForgetTextureBindings();
        s->bytesInGl = false;
        // From now on SurfaceChanged leaves the memory copy in place, so a texture that is locked
        // time after time is read back from GL once.
        s->keepBytes = true;
    }

    void VertexBufferChanged(MemVertexBuffer* vb) override {
        UploadBuffer(GL_ARRAY_BUFFER, &vb->glName, vb->bytes, vb->lockOffset, vb->lockSize);
    }
    void IndexBufferChanged(MemIndexBuffer* ib) override {
        UploadBuffer(GL_ELEMENT_ARRAY_BUFFER, &ib->glName, ib->bytes, ib->lockOffset, ib->lockSize);
    }

    void ObjectDestroyed(GfxObject* object) override {
        // GL objects are deleted according to the object's kind, and every remembered use of them
        // is dropped first or right after. GL may give a freed name to a new object, and the
        // allocator may reuse an address, so a stale cache entry could match something else.
        switch (object->kind) {
        case GFXOBJ_TEXTURE:
        case GFXOBJ_CUBETEXTURE: {
            auto* t = static_cast<MemTexture*>(object);
            for (MemSurface* s : t->surfaces) ForgetAttachment(s);
            if (t->glName) {
                // Deleting a texture unbinds it from every unit, and GL may hand its name to the next
                // texture made: the binding cache must not take that one for bound already.
                for (auto& unit : boundTex_)
                    for (GLuint& name : unit)
                        if (name == t->glName) name = 0;
                gl_.DeleteTextures(1, &t->glName);
            }
            break;
        }
        case GFXOBJ_SURFACE: {
            auto* s = static_cast<MemSurface*>(object);
            ForgetAttachment(s);
            if (s->glName) gl_.DeleteRenderbuffers(1, &s->glName);
            break;
        }
        case GFXOBJ_VERTEXBUFFER:
            gl_.DeleteBuffers(1, &static_cast<MemVertexBuffer*>(object)->glName);
            // The next buffer made may receive the freed name. PrepareDraw would then see the same
            // name and stride as before and keep attributes that pointed at the deleted buffer.
            attribsDirty_ = true;
            break;
        case GFXOBJ_INDEXBUFFER: gl_.DeleteBuffers(1, &static_cast<MemIndexBuffer*>(object)->glName); break;
        }
        ForgetTextureBindings();
    }

    // A colour target's pixels live in GL: read them into the surface's memory before a lock or
    // a copy looks at it.
    void PrepareRead(MemSurface* s) override {
        if (!(s->usage & GFXUSAGE_RENDERTARGET)) return;
        GlFormat f;
        if (!GlFormatOf(s->format, &f) || !TargetTexture(s)) return;
        // Attaches the surface for reading, which replaces the target being drawn to. That needs
        // no undoing here: the next draw or clear calls BindTarget with its own surfaces and finds
        // that they differ.
        BindTarget(s, nullptr);
        gl_.PixelStorei(GL_PACK_ROW_LENGTH, GLint(s->pitch / gfx_FormatBytes(s->format)));
        gl_.ReadPixels(0, 0, GLsizei(s->width), GLsizei(s->height), f.format, f.type, s->bytes.data());
        gl_.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    }

private:
    // How a program samples a stage's texture: 0 not at all, 1 in 2D, 2 as a cube.
    static uint8_t SamplerKind(const MemTexture* t) { return !t || !t->glName ? 0 : t->cube ? 2 : 1; }

    // Uploads and attachments address one face of a cube, while binding uses the cube as a whole.
    // GL numbers the six face targets in a row, so face 3 is the positive X target plus 3.
    // Surfaces outside a texture are treated as 2D.
    static GLenum FaceTarget(const MemSurface* s) {
        auto* tex = static_cast<const MemTexture*>(s->container);
        return tex && tex->cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + s->face : GL_TEXTURE_2D;
    }
    // A surface inside a texture has no name of its own and answers with the texture's; a
    // free-standing one uses its own name. The result can be 0 when nothing has been made in GL
    // yet.
    static GLuint SurfaceTexture(const MemSurface* s) {
        return s->container ? static_cast<const MemTexture*>(s->container)->glName : s->glName;
    }

    // A buffer's first upload copies all of it; after that an unlock copies only the range its lock
    // opened (a particle page rewrites a few quads of a large buffer many times a frame).
    void UploadBuffer(GLenum target, uint32_t* name, const std::vector<uint8_t>& bytes, uint32_t offset,
                      uint32_t size) {
        // The first upload ignores the locked range, because the GL buffer does not exist yet and
        // has to receive everything at full size.
        if (!*name) {
            gl_.GenBuffers(1, name);
            gl_.BindBuffer(target, *name);
            gl_.BufferData(target, GLsizeiptr(bytes.size()), bytes.data(), GL_DYNAMIC_DRAW);
            return;
        }
        gl_.BindBuffer(target, *name);
        // Offset and size are bytes and apply to both the memory copy and the GL buffer: a lock of
        // 96 bytes at 960 copies those 96 and nothing around them. A size of 0 sends nothing.
        if (size) gl_.BufferSubData(target, GLintptr(offset), GLsizeiptr(size), bytes.data() + offset);
    }

    // The previous contents are replaced as a whole, so GL can give the buffer fresh storage while
    // earlier draws still read the old one.
    void StreamVertices(const void* data, size_t size) {
        gl_.BindBuffer(GL_ARRAY_BUFFER, streamVbo_);
        gl_.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(size), data, GL_STREAM_DRAW);
    }

    // The back buffer and its depth surface are a texture and a renderbuffer.
    // The back buffer's texture is made when it is first drawn into, read or written: a device
    // that is made and given back unused (the video test's, one a size) costs no pixels, which a
    // software renderer clears as it makes them.
    void MakeTargetsGl() {
        attachedColor_ = attachedDepth_ = nullptr;
        attachedValid_ = false;
        ForgetTextureBindings();
    }

    // The GL texture of a colour surface, the back buffer's made first when it has none yet.
    GLuint TargetTexture(const MemSurface* s) {
        if (s == backBuffer_ && !backBuffer_->glName) {
            GlFormat f;
            // A back buffer whose format is not in the table still gets storage, as 32-bit colour
            // without alpha.
            if (!GlFormatOf(backBuffer_->format, &f)) GlFormatOf(GFXFMT_X8R8G8B8, &f);
            gl_.GenTextures(1, &backBuffer_->glName);
            gl_.BindTexture(GL_TEXTURE_2D, backBuffer_->glName);
            gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            gl_.TexImage2D(GL_TEXTURE_2D, 0, GLint(f.internal), GLsizei(backBuffer_->width),
                           GLsizei(backBuffer_->height), 0, f.format, f.type, nullptr);
            ForgetTextureBindings();
        }
        return SurfaceTexture(s);
    }

    void DropTargetsGl() {
        if (backBuffer_ && backBuffer_->glName) gl_.DeleteTextures(1, &backBuffer_->glName);
        if (backBuffer_) backBuffer_->glName = 0;
        if (autoDepth_ && autoDepth_->glName) gl_.DeleteRenderbuffers(1, &autoDepth_->glName);
        attachedValid_ = false;
    }

    // Called as a surface dies. The comparison is by address, so without this a new surface placed
    // at the same address would be taken for the one already attached.
    void ForgetAttachment(const MemSurface* s) {
        if (attachedColor_ == s || attachedDepth_ == s) attachedValid_ = false;
    }

    // Attaches a colour surface and an optional depth surface to the one frame buffer object,
    // making missing GL storage on the way. The colour surface must not be null. The last pair is
    // remembered, so calling this before every draw costs two comparisons when nothing has
    // changed.
    void BindTarget(MemSurface* color, MemSurface* depth) {
        if (attachedValid_ && color == attachedColor_ && depth == attachedDepth_) return;
        gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
        const GLuint colorName = TargetTexture(color);
        gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, FaceTarget(color), colorName,
                                 GLint(color->level));
        GLuint rb = 0;
        // A depth surface smaller than the colour target in either direction is left out, and the
        // draw then runs without depth and stencil tests. For example, a 256x256 depth surface is
        // not used with a 640x480 target.
        if (depth && depth->width >= color->width && depth->height >= color->height) {
            if (!depth->glName) {
                gl_.GenRenderbuffers(1, &depth->glName);
                gl_.BindRenderbuffer(GL_RENDERBUFFER, depth->glName);
                gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(depth->width),
                                        GLsizei(depth->height));
            }
            rb = depth->glName;
        }
        // Attaching renderbuffer 0 removes what was there, so a target without depth does not
        // inherit the previous one's buffer.
        gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb);
        attachedColor_ = color;
        // The surface passed in is remembered even if it was too small to attach, so the same pair
        // is recognised next time. Whether depth is really there is kept apart in hasDepth_.
        attachedDepth_ = depth;
        attachedValid_ = true;
        hasDepth_ = rb != 0;
        fixedDirty_ = true;  // depth and stencil tests follow the depth surface
    }

    // Collects the states that shape the generated programs. Fields that have no effect under the
    // current settings stay 0, so that states which can't change the picture don't produce further
    // keys.
    GlProgramKey MakeKey() const {
        GlProgramKey k;
        // The whole key is zeroed, padding included, before any field is set, so fields skipped
        // below hold the same value each time and equal states give equal keys.
        std::memset(&k, 0, sizeof k);
        const uint32_t* rs = renderStates_;
        k.vertexShader = vertexShader_;
        k.pixelShader = pixelShader_;
        // An odd value is a handle to a vertex shader or declaration, whose place in
        // vertexPrograms_ is the handle halved: 5 is entry 2. An even value is a set of vertex
        // format bits, and only there can the position bits say that vertices are already
        // transformed.
        bool rhw = !(vertexShader_ & 1) && (vertexShader_ & GFXFVF_POSITION_MASK) == GFXFVF_XYZRHW;
        // A declaration without a program is drawn by the fixed-function pipeline.
        const bool declared = (vertexShader_ & 1) && vertexShader_ / 2 < vertexPrograms_.size() &&
                              vertexPrograms_[vertexShader_ / 2].glsl.empty();
        k.lighting = !rhw && (!(vertexShader_ & 1) || declared) && rs[GFXRS_LIGHTING] != 0;
        if (declared) {
            k.indexed = rs[GFXRS_INDEXEDVERTEXBLENDENABLE] != 0;
            // Limited to 255 before it is narrowed to a byte, since a value of 256 would otherwise
            // become 0.
            k.weights = uint8_t(std::min<uint32_t>(rs[GFXRS_VERTEXBLEND], 255));
        }
        k.specular = rs[GFXRS_SPECULARENABLE] != 0;
        k.fog = rs[GFXRS_FOGENABLE] != 0;
        k.fogTable = k.fog ? uint8_t(rs[GFXRS_FOGTABLEMODE]) : 0;
        // Table fog wins over vertex fog: the vertex mode enters the key only when fog is on and
        // no table mode is set, and range fog only when vertex fog is in use.
        k.fogVertex = k.fog && !k.fogTable ? uint8_t(rs[GFXRS_FOGVERTEXMODE]) : 0;
        k.rangeFog = k.fogVertex && rs[GFXRS_RANGEFOGENABLE];
        // With the alpha test off the comparison is recorded as always passing, so the stored
        // function makes no difference to the key.
        k.alphaFunc = rs[GFXRS_ALPHATESTENABLE] ? uint8_t(rs[GFXRS_ALPHAFUNC]) : uint8_t(GFXCMP_ALWAYS);
        k.blend = rs[GFXRS_VERTEXBLEND] != GFXVBF_DISABLE;
        if (k.lighting) {
            k.colorVertex = rs[GFXRS_COLORVERTEX] != 0;
            k.diffuseSrc = uint8_t(rs[GFXRS_DIFFUSEMATERIALSOURCE]);
            k.ambientSrc = uint8_t(rs[GFXRS_AMBIENTMATERIALSOURCE]);
            k.specularSrc = uint8_t(rs[GFXRS_SPECULARMATERIALSOURCE]);
            k.emissiveSrc = uint8_t(rs[GFXRS_EMISSIVEMATERIALSOURCE]);
            k.normalize = rs[GFXRS_NORMALIZENORMALS] != 0;
        }
        for (int i = 0; i < GFX_MAX_STAGES; ++i) {
            const uint32_t* t = stageStates_[i];
            GlStageKey& s = k.stages[i];
            s.colorOp = uint8_t(t[GFXTSS_COLOROP]);
            s.colorArg0 = uint8_t(t[GFXTSS_COLORARG0]);
            s.colorArg1 = uint8_t(t[GFXTSS_COLORARG1]);
            s.colorArg2 = uint8_t(t[GFXTSS_COLORARG2]);
            s.alphaOp = uint8_t(t[GFXTSS_ALPHAOP]);
            s.alphaArg0 = uint8_t(t[GFXTSS_ALPHAARG0]);
            s.alphaArg1 = uint8_t(t[GFXTSS_ALPHAARG1]);
            s.alphaArg2 = uint8_t(t[GFXTSS_ALPHAARG2]);
            s.resultTemp = t[GFXTSS_RESULTARG] == GFXTA_TEMP;
            const MemTexture* tex = textures_[i];
            s.sampler = SamplerKind(tex);
            // One state holds two things: the low 16 bits are the coordinate set and the high 16
            // bits the way coordinates are generated. A value of 0x00020001 gives set 1 and mode
            // 2.
            s.texIndex = uint8_t(t[GFXTSS_TEXCOORDINDEX] & 0xFFFF);
            s.tciMode = uint8_t(t[GFXTSS_TEXCOORDINDEX] >> 16);
            // The transform flags have to fit in one byte, so the projected flag is moved down by
            // four bits and merged with the low byte that holds the count.
            s.ttff = uint8_t((t[GFXTSS_TEXTURETRANSFORMFLAGS] & 0xFF) |
                             ((t[GFXTSS_TEXTURETRANSFORMFLAGS] & GFXTTFF_PROJECTED) >> 4));
        }
        return k;
    }

    // Returns 0 when the source does not compile, after writing GL's log to stderr. The caller
    // owns the shader and has to delete it.
    GLuint Compile(GLenum type, const std::string& src) {
        GLuint sh = gl_.CreateShader(type);
        const char* p = src.c_str();
        gl_.ShaderSource(sh, 1, &p, nullptr);
        gl_.CompileShader(sh);
        GLint ok = 0;
        gl_.GetShaderiv(sh, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024];
            gl_.GetShaderInfoLog(sh, sizeof log, nullptr, log);
            std::fprintf(stderr, "gfx: shader compile failed: %s\n", log);
            gl_.DeleteShader(sh);
            return 0;
        }
        return sh;
    }

    // The program of a key. Keys that differ only in states their program does not read (the
    // arguments of a disabled stage, say) generate the same text: they share one program, built
    // once, since on a software renderer every program costs milliseconds to build and to draw
    // with first.
    GlProgram* ProgramFor(const GlProgramKey& key) {
        // Two maps are used: the first goes from state to program and avoids generating source at
        // each change, the second goes from source text to the built program and owns it. Many
        // keys may point to one program.
        auto it = programs_.find(key);
        // A key whose program failed earlier is known too and gives null, so that its draws fail
        // quickly without another compile.
        if (it != programs_.end()) return it->second->program ? it->second : nullptr;
        const VertexProgram* vp = (key.vertexShader & 1) ? &vertexPrograms_[key.vertexShader / 2] : nullptr;
        const std::string* ps = key.pixelShader ? &pixelPrograms_[key.pixelShader - 1] : nullptr;
        const std::string vsText = gfxgl_VertexSource(key, vp), fsText = gfxgl_FragmentSource(key, ps);
        // The attribute names the program is linked with belong to its text as well.
        std::string text = (vp ? "v\n" : "f\n") + vsText;
        // The zero byte keeps the two sources apart in the joined text, so the end of one can't be
        // mistaken for the start of the other.
        text += '\0';
        text += fsText;
        // The entry is made before the build, with program 0, so a failure below is remembered
        // simply by returning. The stored pointer stays good as the map grows, because an
        // unordered_map does not move its elements when it rehashes.
        auto [built, isNew] = programsByText_.try_emplace(std::move(text));
        programs_[key] = &built->second;
        if (!isNew) return built->second.program ? &built->second : nullptr;
        GlProgram& p = built->second;
        GLuint vs = Compile(GL_VERTEX_SHADER, vsText);
        GLuint fs = Compile(GL_FRAGMENT_SHADER, fsText);
        if (!vs || !fs) {
            if (vs) gl_.DeleteShader(vs);
            if (fs) gl_.DeleteShader(fs);
            return nullptr;
        }
        GLuint prog = gl_.CreateProgram();
        gl_.AttachShader(prog, vs);
        gl_.AttachShader(prog, fs);
        if (vp) {
            for (int r = 0; r < 16; ++r) {
                char name[16];  // room for any int, so the compiler can prove no truncation
                std::snprintf(name, sizeof name, "v%d", r);
                // Locations have to be bound before linking, as the link is what fixes them. A
                // custom program names its inputs v0 to v15, matching the register numbers in its
                // vertex declaration.
                gl_.BindAttribLocation(prog, GLuint(r), name);
            }
        } else {
            const char* names[] = {"a_pos",  "a_beta", "a_normal", "a_diffuse", "a_specular",
                                   "a_tex0", "a_tex1", "a_tex2",   "a_tex3"};
            for (GLuint i = 0; i < 9; ++i) gl_.BindAttribLocation(prog, i, names[i]);
        }
        gl_.LinkProgram(prog);
        // The shaders are no longer needed by themselves after the link. GL only marks them while
        // they are attached and frees them together with the program.
        gl_.DeleteShader(vs);
        gl_.DeleteShader(fs);
        GLint ok = 0;
        gl_.GetProgramiv(prog, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[1024];
            gl_.GetProgramInfoLog(prog, sizeof log, nullptr, log);
            std::fprintf(stderr, "gfx: program link failed: %s\n", log);
            gl_.DeleteProgram(prog);
            return nullptr;
        }
        p.program = prog;
        auto loc = [&](const char* n) { return gl_.GetUniformLocation(prog, n); };
        p.uWorld[0] = loc("u_world[0]");
        p.uWorld[1] = loc("u_world[1]");
        p.uView = loc("u_view");
        p.uProj = loc("u_proj");
        for (int i = 0; i < GFX_MAX_STAGES; ++i) p.uTexMat[i] = loc(("u_texmat[" + std::to_string(i) + "]").c_str());
        p.uViewport = loc("u_viewport");
        p.uTFactor = loc("u_tfactor");
        p.uFogColor = loc("u_fogcolor");
        p.uFogParams = loc("u_fogparams");
        p.uAlphaRef = loc("u_alpharef");
        p.uAmbient = loc("u_ambient");
        p.uMaterial = loc("u_material");
        p.uLightCount = loc("u_lightcount");
        p.uLights = loc("u_lights");
        p.uConst = loc("c");
        p.uPsConst = loc("pc");
        p.uPalette = loc("u_palette");
        // Sampler uniforms belong to the program and Uniform1i acts on the program in use, so it
        // is put in use here. Unit i serves stage i for good, so t0 to t3 and so on are set this
        // once.
        gl_.UseProgram(prog);
        for (int i = 0; i < GFX_MAX_STAGES; ++i) gl_.Uniform1i(loc(("t" + std::to_string(i)).c_str()), i);
        // The program in use was changed behind the cache's back. Clearing the pointer makes
        // PrepareDraw put the right program in use explicitly.
        currentProgram_ = nullptr;
        return &p;
    }

    // Sends the current values to the program, which must be the one in use. PrepareDraw calls
    // this only when the program's version is behind the device's.
    void SetUniforms(const GlProgram& p) {
        const uint32_t* rs = renderStates_;
        // Row-vector matrices go up as they are (row-major, hence "transpose"); the programs
        // multiply "vector * matrix".
        gl_.UniformMatrix4fv(p.uWorld[0], 1, GL_TRUE, &transforms_[GFXTS_WORLD].m[0][0]);
        gl_.UniformMatrix4fv(p.uWorld[1], 1, GL_TRUE, &transforms_[GFXTS_WORLD + 1].m[0][0]);
        gl_.UniformMatrix4fv(p.uView, 1, GL_TRUE, &transforms_[GFXTS_VIEW].m[0][0]);
        gl_.UniformMatrix4fv(p.uProj, 1, GL_TRUE, &transforms_[GFXTS_PROJECTION].m[0][0]);
        for (int i = 0; i < GFX_MAX_STAGES; ++i)
            gl_.UniformMatrix4fv(p.uTexMat[i], 1, GL_TRUE, &transforms_[GFXTS_TEXTURE0 + i].m[0][0]);
        float v[4] = {float(viewport_.x), float(viewport_.y), float(viewport_.width), float(viewport_.height)};
        gl_.Uniform4fv(p.uViewport, 1, v);
        ColorToVec(rs[GFXRS_TEXTUREFACTOR], v);
        gl_.Uniform4fv(p.uTFactor, 1, v);
        ColorToVec(rs[GFXRS_FOGCOLOR], v);
        gl_.Uniform4fv(p.uFogColor, 1, v);
        // The fog distances and the density are floats stored bit for bit in integer states, so
        // they are reinterpreted and not converted. The fourth component is unused padding.
        float fog[4] = {gfx_BitsFloat(rs[GFXRS_FOGSTART]), gfx_BitsFloat(rs[GFXRS_FOGEND]),
                        gfx_BitsFloat(rs[GFXRS_FOGDENSITY]), 0.0f};
        gl_.Uniform4fv(p.uFogParams, 1, fog);
        // Sent in the 0 to 255 scale of the state, not divided by 255; bits above the low byte are
        // dropped.
        gl_.Uniform1f(p.uAlphaRef, float(rs[GFXRS_ALPHAREF] & 0xFF));
        // Programs without lighting have no light count, and this skips the work of moving each
        // light into camera space for them.
        if (p.uLightCount >= 0) SetLightUniforms(p);
        if (p.uConst >= 0) gl_.Uniform4fv(p.uConst, GFX_MAX_VS_CONSTANTS, &vsConst_[0][0]);
        if (p.uPsConst >= 0) gl_.Uniform4fv(p.uPsConst, GFX_MAX_PS_CONSTANTS, &psConst_[0][0]);
        static_assert(GFXTS_WORLD + kGlPalette <= kMaxTransforms, "the palette lies among the transforms");
        // The palette starts at the same matrix as u_world[0] and takes the world transforms that
        // follow it in a row. The assertion above keeps that run inside the array.
        if (p.uPalette >= 0) gl_.UniformMatrix4fv(p.uPalette, kGlPalette, GL_TRUE, &transforms_[GFXTS_WORLD].m[0][0]);
    }

    // Lights go to the program in camera space, five vec4 each: diffuse (w: attenuation 2),
    // specular (w: attenuation 1), ambient (w: attenuation 0), position (w: type), direction
    // (w: range).
    void SetLightUniforms(const GlProgram& p) {
        float ambient[4];
        ColorToVec(renderStates_[GFXRS_AMBIENT], ambient);
        gl_.Uniform4fv(p.uAmbient, 1, ambient);
        const GfxMaterial& m = material_;
        // Five groups of four floats, in the order in which u_material is read: diffuse, ambient,
        // specular, emissive, then the power with three zeros to fill its vector.
        float mat[20] = {m.diffuse.r,
                         m.diffuse.g,
                         m.diffuse.b,
                         m.diffuse.a,
                         m.ambient.r,
                         m.ambient.g,
                         m.ambient.b,
                         m.ambient.a,
                         m.specular.r,
                         m.specular.g,
                         m.specular.b,
                         m.specular.a,
                         m.emissive.r,
                         m.emissive.g,
                         m.emissive.b,
                         m.emissive.a,
                         m.power,
                         0,
                         0,
                         0};
        gl_.Uniform4fv(p.uMaterial, 5, mat);
        float data[kMaxGlLights * 20];
        int n = 0;
        const GfxMatrix& view = transforms_[GFXTS_VIEW];
        // Enabled lights are packed without gaps: if lights 0 and 3 are on they take slots 0 and
        // 1, and the count is 2. Once eight have been found, further ones are left out in index
        // order.
        for (int i = 0; i < kMaxLights && n < kMaxGlLights; ++i) {
            if (!lightOn_[i]) continue;
            const GfxLight& l = lights_[i];
            float* d = &data[n * 20];
            GfxVector pos = l.position, dir = l.direction;
            // A position is a point, so the view matrix's fourth row, its translation, is added.
            // The direction below uses the 3x3 part only, as moving the camera does not turn a
            // light.
            float px = pos.x * view.m[0][0] + pos.y * view.m[1][0] + pos.z * view.m[2][0] + view.m[3][0];
            float py = pos.x * view.m[0][1] + pos.y * view.m[1][1] + pos.z * view.m[2][1] + view.m[3][1];
            float pz = pos.x * view.m[0][2] + pos.y * view.m[1][2] + pos.z * view.m[2][2] + view.m[3][2];
            float dx = dir.x * view.m[0][0] + dir.y * view.m[1][0] + dir.z * view.m[2][0];
            float dy = dir.x * view.m[0][1] + dir.y * view.m[1][1] + dir.z * view.m[2][1];
            float dz = dir.x * view.m[0][2] + dir.y * view.m[1][2] + dir.z * view.m[2][2];
            float len = std::sqrt(dx * dx + dy * dy + dz * dz);
            // The direction is scaled to length 1 after the transform, since the view matrix may
            // scale. A zero direction, as a point light may have, stays zero instead of dividing
            // by 0.
            if (len > 0) dx /= len, dy /= len, dz /= len;
            float vals[20] = {l.diffuse.r,  l.diffuse.g,  l.diffuse.b,  l.attenuation2,
                              l.specular.r, l.specular.g, l.specular.b, l.attenuation1,
                              l.ambient.r,  l.ambient.g,  l.ambient.b,  l.attenuation0,
                              px,           py,           pz,           float(l.type),
                              dx,           dy,           dz,           l.range};
            std::memcpy(d, vals, sizeof vals);
            ++n;
        }
        gl_.Uniform1i(p.uLightCount, n);
        // Each light takes five vectors, so two lights send ten. Unused slots of the local array
        // are never filled, and the count tells the program where to stop.
        if (n) gl_.Uniform4fv(p.uLights, n * 5, data);
    }

    // Describes the layout of a vertex to GL for the given buffer. GL records the buffer bound at
    // each pointer call, so the bind has to come first, and a change of buffer or stride means
    // doing this again.
    void SetAttributes(GLuint vbo, uint32_t stride) {
        gl_.BindBuffer(GL_ARRAY_BUFFER, vbo);
        // Locations left on from the previous layout would go on reading from their old buffer,
        // which may be too short or deleted. All sixteen are switched off, and those that the
        // current layout has are switched on again.
        for (GLuint i = 0; i < 16; ++i) gl_.DisableVertexAttribArray(i);
        auto attr = [&](GLuint loc, GLint n, GLenum type, GLboolean norm, size_t offset) {
            gl_.EnableVertexAttribArray(loc);
            gl_.VertexAttribPointer(loc, n, type, norm, GLsizei(stride), reinterpret_cast<void*>(offset));
        };
        // With a declaration the elements lie one after the other in the order listed, and each
        // goes to the location of its register. The running offset grows by the element's size: a
        // three-float position followed by a colour puts the colour at 12 and the next element at
        // 16.
        if (vertexShader_ & 1) {
            const VertexProgram& vp = vertexPrograms_[vertexShader_ / 2];
            size_t off = 0;
            for (const GfxVertexElement& e : vp.elements) {
                static const GLint kCount[] = {1, 2, 3, 4, 4, 4};
                static const uint32_t kBytes[] = {4, 8, 12, 16, 4, 4};
                // Colours are stored blue first in memory. Passing GL_BGRA as the size makes GL
                // put the channels in red, green, blue, alpha order, and it is allowed only
                // together with normalised values. The UBYTE4 type is left as whole numbers from 0
                // to 255.
                if (e.type == GFXVSDT_D3DCOLOR) attr(e.reg, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, off);
                else if (e.type == GFXVSDT_UBYTE4) attr(e.reg, 4, GL_UNSIGNED_BYTE, GL_FALSE, off);
                else attr(e.reg, kCount[e.type], GL_FLOAT, GL_FALSE, off);
                off += kBytes[e.type];
            }
            return;
        }
        uint32_t fvf = vertexShader_;
        size_t off = 0;
        switch (fvf & GFXFVF_POSITION_MASK) {
        case GFXFVF_XYZRHW:
            attr(ATTR_POS, 4, GL_FLOAT, GL_FALSE, 0);
            off = 16;
            break;
        case GFXFVF_XYZ:
            attr(ATTR_POS, 3, GL_FLOAT, GL_FALSE, 0);
            off = 12;
            break;
        default: {
            // The position codes with blend weights go up in steps of 2 from the one with a single
            // weight. A code 4 above it means 4 / 2 + 1 = 3 weights, which lie at byte 12 after
            // the position, so the next field starts at 12 + 12 = 24.
            GLint betas = GLint(((fvf & GFXFVF_POSITION_MASK) - GFXFVF_XYZB1) / 2 + 1);
            attr(ATTR_POS, 3, GL_FLOAT, GL_FALSE, 0);
            attr(ATTR_BETA, betas, GL_FLOAT, GL_FALSE, 12);
            off = 12 + size_t(betas) * 4;
        }
        }
        // From here on the order is fixed by the vertex format: normal, diffuse, specular, then
        // texture coordinates. A field that is absent takes no space, so each offset depends on
        // the ones before it and these lines can't be reordered.
        if (fvf & GFXFVF_NORMAL) attr(ATTR_NORMAL, 3, GL_FLOAT, GL_FALSE, off), off += 12;
        if (fvf & GFXFVF_DIFFUSE) attr(ATTR_DIFFUSE, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, off), off += 4;
        if (fvf & GFXFVF_SPECULAR) attr(ATTR_SPECULAR, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, off), off += 4;
        uint32_t sets = (fvf & GFXFVF_TEXCOUNT_MASK) >> GFXFVF_TEXCOUNT_SHIFT;
        // At most four sets are passed on, matching the program's inputs a_tex0 to a_tex3. Each
        // set has its own number of floats, read from the format bits.
        for (uint32_t i = 0; i < sets && i < 4; ++i) {
            const uint32_t floats = gfx_FvfTexCoordSize(fvf, i);
            attr(ATTR_TEX0 + i, GLint(floats), GL_FLOAT, GL_FALSE, off), off += floats * 4;
        }
    }

    // Whether a group of fixed GL state differs from what GL was last given; remembers it.
    enum FixedGroup { FG_DEPTH, FG_BLEND, FG_CULL, FG_STENCIL, FG_COLORMASK, FG_VIEWPORT, FG_COUNT };
    // Each group keeps up to eight values, which is what the stencil group uses; a longer list
    // would run past its row. A group must pass the same number of values on every call. Returning
    // true obliges the caller to send the state, as it is already recorded as sent.
    bool Changed(FixedGroup g, std::initializer_list<uint32_t> values) {
        uint32_t* last = fixedLast_[g];
        if (fixedKnown_[g] && std::equal(values.begin(), values.end(), last)) return false;
        std::copy(values.begin(), values.end(), last);
        fixedKnown_[g] = true;
        return true;
    }

    // Turns the device's render states into GL's, group by group, sending only the groups whose
    // values differ. BindTarget must have run before it, because hasDepth_ decides whether the
    // depth and stencil tests can be on.
    void ApplyFixedState() {
        const uint32_t* rs = renderStates_;
        bool depthOn = hasDepth_ && rs[GFXRS_ZENABLE] != GFXZB_FALSE;
        if (Changed(FG_DEPTH, {depthOn, rs[GFXRS_ZFUNC], rs[GFXRS_ZWRITEENABLE] != 0})) {
            if (depthOn) {
                gl_.Enable(GL_DEPTH_TEST);
                gl_.DepthFunc(GlCompare(rs[GFXRS_ZFUNC]));
                gl_.DepthMask(rs[GFXRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
            } else {
                // GL neither tests nor writes depth while the test is disabled, so the function
                // and the write mask need not be sent in this case.
                gl_.Disable(GL_DEPTH_TEST);
            }
        }
        bool blend = rs[GFXRS_ALPHABLENDENABLE] != 0;
        // The factors are recorded as 0 while blending is off, so changing them then causes no GL
        // call. Turning blending on changes the list and sends the current ones.
        if (Changed(FG_BLEND, {blend, blend ? rs[GFXRS_SRCBLEND] : 0, blend ? rs[GFXRS_DESTBLEND] : 0})) {
            if (blend) {
                gl_.Enable(GL_BLEND);
                gl_.BlendFunc(GlBlend(rs[GFXRS_SRCBLEND]), GlBlend(rs[GFXRS_DESTBLEND]));
            } else {
                gl_.Disable(GL_BLEND);
            }
        }
        // Targets are drawn with y turned over, which turns the winding over too: the device's
        // clockwise faces are GL's counter-clockwise ones.
        if (Changed(FG_CULL, {rs[GFXRS_CULLMODE]})) {
            switch (rs[GFXRS_CULLMODE]) {
            case GFXCULL_CW:
                gl_.Enable(GL_CULL_FACE);
                gl_.CullFace(GL_FRONT);
                break;
            case GFXCULL_CCW:
                gl_.Enable(GL_CULL_FACE);
                gl_.CullFace(GL_BACK);
                break;
            default: gl_.Disable(GL_CULL_FACE); break;
            }
        }
        bool stencil = hasDepth_ && rs[GFXRS_STENCILENABLE];
        if (Changed(FG_STENCIL,
                    {stencil, rs[GFXRS_STENCILFUNC], rs[GFXRS_STENCILREF], rs[GFXRS_STENCILMASK], rs[GFXRS_STENCILFAIL],
                     rs[GFXRS_STENCILZFAIL], rs[GFXRS_STENCILPASS], rs[GFXRS_STENCILWRITEMASK]})) {
            if (stencil) {
                gl_.Enable(GL_STENCIL_TEST);
                // The reference is cut to the eight bits that the stencil buffer has. The read
                // mask limits the comparison, while the write mask set below limits which bits the
                // operations may change.
                gl_.StencilFunc(GlCompare(rs[GFXRS_STENCILFUNC]), GLint(rs[GFXRS_STENCILREF] & 0xFF),
                                rs[GFXRS_STENCILMASK]);
                gl_.StencilOp(GlStencilOp(rs[GFXRS_STENCILFAIL]), GlStencilOp(rs[GFXRS_STENCILZFAIL]),
                              GlStencilOp(rs[GFXRS_STENCILPASS]));
                gl_.StencilMask(rs[GFXRS_STENCILWRITEMASK]);
            } else {
                gl_.Disable(GL_STENCIL_TEST);
            }
        }
        uint32_t cw = rs[GFXRS_COLORWRITEENABLE];
        if (Changed(FG_COLORMASK, {cw}))
            gl_.ColorMask(cw & 4 ? GL_TRUE : GL_FALSE, cw & 2 ? GL_TRUE : GL_FALSE, cw & 1 ? GL_TRUE : GL_FALSE,
                          cw & 8 ? GL_TRUE : GL_FALSE);
        bool rhw = !(vertexShader_ & 1) && (vertexShader_ & GFXFVF_POSITION_MASK) == GFXFVF_XYZRHW;
        // Pre-transformed depth is final; transformed depth lands in the viewport's range.
        float minZ = rhw ? 0.0f : viewport_.minZ, maxZ = rhw ? 1.0f : viewport_.maxZ;
        // The two depth limits are compared as their bit patterns, so they fit in the same integer
        // list as the rectangle.
        if (Changed(FG_VIEWPORT, {viewport_.x, viewport_.y, viewport_.width, viewport_.height, gfx_FloatBits(minZ),
                                  gfx_FloatBits(maxZ)})) {
            gl_.Viewport(GLint(viewport_.x), GLint(viewport_.y), GLsizei(viewport_.width), GLsizei(viewport_.height));
            gl_.DepthRange(minZ, maxZ);
        }
    }

    void ForgetTextureBindings() {
        // All bits set is used as a name that matches neither a texture nor 0, so the next
        // BindTextures binds both targets of each unit again, even for an empty stage.
        for (auto& unit : boundTex_) unit[0] = unit[1] = ~0u;
        for (bool& v : samplerValid_) v = false;
    }

    // Marks everything as unknown to GL, so the next draw sends program, uniforms, fixed state,
    // attributes and textures in full. Used after the constructor and Reset, where the remembered
    // values no longer say what GL holds.
    void Invalidate() {
        ForgetTextureBindings();
        for (bool& k : fixedKnown_) k = false;
        keyDirty_ = fixedDirty_ = attribsDirty_ = true;
        ++uniformVersion_;
        currentProgram_ = nullptr;
    }

    // Binds each stage's texture and sampler settings, touching GL only where they changed.
    void BindTextures() {
        for (uint32_t i = 0; i < GFX_MAX_STAGES; ++i) {
            const MemTexture* t = textures_[i];
            // A unit has separate 2D and cube bindings. The one that the stage does not use is set
            // to 0, so a cube left from an earlier draw does not stay bound beside a new 2D
            // texture.
            GLuint tex2d = t && !t->cube ? t->glName : 0, cube = t && t->cube ? t->glName : 0;
            if (boundTex_[i][0] != tex2d || boundTex_[i][1] != cube) {
                gl_.ActiveTexture(GL_TEXTURE0 + i);
                if (boundTex_[i][0] != tex2d) gl_.BindTexture(GL_TEXTURE_2D, tex2d);
                if (boundTex_[i][1] != cube) gl_.BindTexture(GL_TEXTURE_CUBE_MAP, cube);
                boundTex_[i][0] = tex2d;
                boundTex_[i][1] = cube;
            }
            const uint32_t* st = stageStates_[i];
            // Part of the sampler's cached state, though it belongs to the texture: putting a
            // single-level texture in place of one with levels changes the filter chosen below
            // even when no stage state has changed.
            bool mipmapped = t && t->levels > 1;
            const uint32_t wanted[8] = {
                st[GFXTSS_MINFILTER], st[GFXTSS_MAGFILTER], st[GFXTSS_MIPFILTER], mipmapped,
                st[GFXTSS_ADDRESSU],  st[GFXTSS_ADDRESSV],  st[GFXTSS_ADDRESSW],  st[GFXTSS_MAXMIPLEVEL]};
            if (samplerValid_[i] && std::memcmp(wanted, samplerState_[i], sizeof wanted) == 0 &&
                samplerBias_[i] == st[GFXTSS_MIPMAPLODBIAS])
                continue;
            std::memcpy(samplerState_[i], wanted, sizeof wanted);
            samplerBias_[i] = st[GFXTSS_MIPMAPLODBIAS];
            samplerValid_[i] = true;
            GLuint smp = samplers_[i];
            // Filters above linear, such as the anisotropic one, are treated as linear.
            bool linearMin = st[GFXTSS_MINFILTER] >= GFXTEXF_LINEAR, linearMag = st[GFXTSS_MAGFILTER] >= GFXTEXF_LINEAR;
            GLint minf;
            // GL joins the filter within a level and the filter between levels in one value.
            // Linear with a point mip filter becomes GL_LINEAR_MIPMAP_NEAREST; with no mip filter
            // or a single level, a form that does not use the other levels is picked.
            if (st[GFXTSS_MIPFILTER] == GFXTEXF_NONE || !mipmapped) minf = linearMin ? GL_LINEAR : GL_NEAREST;
            else if (st[GFXTSS_MIPFILTER] == GFXTEXF_POINT)
                minf = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
            else minf = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
            gl_.SamplerParameteri(smp, GL_TEXTURE_MIN_FILTER, minf);
            gl_.SamplerParameteri(smp, GL_TEXTURE_MAG_FILTER, linearMag ? GL_LINEAR : GL_NEAREST);
            auto wrap = [](uint32_t a) -> GLint {
                switch (a) {
                case GFXTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
                case GFXTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
                case GFXTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
                default: return GL_REPEAT;
                }
            };
            gl_.SamplerParameteri(smp, GL_TEXTURE_WRAP_S, wrap(st[GFXTSS_ADDRESSU]));
            gl_.SamplerParameteri(smp, GL_TEXTURE_WRAP_T, wrap(st[GFXTSS_ADDRESSV]));
            gl_.SamplerParameteri(smp, GL_TEXTURE_WRAP_R, wrap(st[GFXTSS_ADDRESSW]));
            // The state names the most detailed level that may be used, which is GL's lowest level
            // of detail: 1 skips the full-size level and starts at half size.
            gl_.SamplerParameterf(smp, GL_TEXTURE_MIN_LOD, float(st[GFXTSS_MAXMIPLEVEL]));
            gl_.SamplerParameterf(smp, GL_TEXTURE_LOD_BIAS, gfx_BitsFloat(st[GFXTSS_MIPMAPLODBIAS]));
        }
    }

    // Brings GL in line with the device's state before a draw. The order matters: attaching the
    // target can mark fixed state as changed, and uniforms can only go to the program already in
    // use. False means that nothing may be drawn, because the vertex format is missing, the stride
    // is too small or the program could not be built.
    bool PrepareDraw(GLuint vbo, uint32_t stride) {
        if (!vertexShader_ || (!(vertexShader_ & 1) && gfx_FvfStride(vertexShader_) == 0)) return false;
        // A stride shorter than the vertex that the format describes would make the attributes
        // read into the next vertex and past the end of the buffer with the last one. A longer
        // stride is fine, as the extra bytes are skipped.
        if (!(vertexShader_ & 1) && stride < gfx_FvfStride(vertexShader_)) return false;
        if ((vertexShader_ & 1) && stride < vertexPrograms_[vertexShader_ / 2].stride) return false;
        BindTarget(colorTarget_, depthTarget_);
        if (keyDirty_ || !currentProgram_) {
            GlProgram* p = ProgramFor(MakeKey());
            // The key stays marked as changed on failure, so the next draw tries again with
            // whatever states are set by then.
            if (!p) return false;
            if (p != currentProgram_) {
                gl_.UseProgram(p->program);
                currentProgram_ = p;
            }
            keyDirty_ = false;
        }
        if (currentProgram_->uniformVersion != uniformVersion_) {
            SetUniforms(*currentProgram_);
            currentProgram_->uniformVersion = uniformVersion_;
        }
        if (fixedDirty_) {
            ApplyFixedState();
            fixedDirty_ = false;
        }
        // Called for each draw without a flag, since textures and sampler states are compared one
        // by one inside.
        BindTextures();
        if (attribsDirty_ || vbo != attribVbo_ || stride != attribStride_) {
            SetAttributes(vbo, stride);
            attribVbo_ = vbo;
            attribStride_ = stride;
            attribsDirty_ = false;
        }
        return true;
    }

    // The context lives on a hidden window of its own, so that it outlives the window it
    // presents into; it is made current on that window only while presenting.
    SDL_Window* home_;
    SDL_Window* window_;
    SDL_GLContext context_;
    GlFuncs gl_;
    GLuint vao_ = 0, streamVbo_ = 0, streamIbo_ = 0, fbo_ = 0;
    GLuint samplers_[GFX_MAX_STAGES]{};
    // These two are compared by address and not followed, so they do no harm while attachedValid_
    // is false, even if the surface they name is gone.
    const MemSurface* attachedColor_ = nullptr;
    const MemSurface* attachedDepth_ = nullptr;
    bool attachedValid_ = false;
    bool hasDepth_ = false;
    // What GL was last given, so that unchanged state costs no GL call.
    GlProgram* currentProgram_ = nullptr;
    bool keyDirty_ = true, fixedDirty_ = true, attribsDirty_ = true;
    uint32_t fixedLast_[FG_COUNT][8]{};
    bool fixedKnown_[FG_COUNT]{};
    uint64_t uniformVersion_ = 1;
    GLuint boundTex_[GFX_MAX_STAGES][2];
    uint32_t samplerState_[GFX_MAX_STAGES][8]{};
    uint32_t samplerBias_[GFX_MAX_STAGES]{};
    bool samplerValid_[GFX_MAX_STAGES]{};
    GLuint attribVbo_ = 0;
    uint32_t attribStride_ = 0;
    std::unordered_map<GlProgramKey, GlProgram*, GlProgramKeyHash> programs_;  // into programsByText_
    std::unordered_map<std::string, GlProgram> programsByText_;
    std::shared_ptr<GlSpareContext> spare_;
};

// ---- the driver: one adapter, the GL implementation the context reports

class GlDriver final : public GfxDriver {
public:
    // Finds out whether a GL 3.3 context can be had here, and reads the adapter's name and limits
    // from it. It must succeed before the driver is used for anything else, as those facts are
    // filled in only here.
    bool Probe() {
        if (!plat_VideoStart()) return false;
        SetContextAttributes();
        SDL_Window* w = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!w) return false;
        // Creating a context in SDL also makes it current, which the loading of the functions
        // below relies on.
        GlHome home{w, SDL_GL_CreateContext(w)};
        GlFuncs gl;
        const bool ok = home.context && gl.Load();
        if (ok) FillIdentifier(gl);
        // The context is released from the thread before it is stored, so it reaches its next
        // owner bound to nothing.
        SDL_GL_MakeCurrent(nullptr, nullptr);
        if (ok) spare_->Give(home);  // the first device takes it
        else GlSpareContext::Drop(&home);
        return ok;
    }

    uint32_t GetAdapterCount() override { return 1; }

    GfxResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags, GfxAdapterIdentifier* out) override {
        if (adapter != 0 || !out) return GFX_ERR_INVALIDCALL;
        *out = id_;
        if (flags & GFXENUM_NO_WHQL_LEVEL) out->whqlLevel = 0;
        return GFX_OK;
    }

    // Fills a local structure first and copies it out at the end, so the caller sees the result
    // with the filter already applied. The limits follow this file: eight lights, two blend
    // matrices, one stream, and the texture size found by the probe.
    GfxResult GetDeviceCaps(uint32_t adapter, GfxDeviceCaps* out) override {
        if (adapter != 0 || !out) return GFX_ERR_INVALIDCALL;
        GfxDeviceCaps c{};
        c.caps2 = GFXCAPS2_FULLSCREENGAMMA;
        c.devCaps = GFXDEVCAPS_DRAWPRIMTLVERTEX | GFXDEVCAPS_DRAWPRIMITIVES2 | GFXDEVCAPS_DRAWPRIMITIVES2EX |
                    GFXDEVCAPS_HWTRANSFORMANDLIGHT;
        c.rasterCaps =
            GFXPRASTERCAPS_FOGVERTEX | GFXPRASTERCAPS_FOGTABLE | GFXPRASTERCAPS_FOGRANGE | GFXPRASTERCAPS_WFOG;
        c.textureCaps = GFXPTEXTURECAPS_CUBEMAP;
        // Sets as many low bits as the number of the last operation in the enumeration that is
        // offered. If that were 3, the result would be 8 - 1 = 7, bits 0 to 2.
        c.textureOpCaps = (1u << GFXTOP_LERP) - 1;
        c.maxTextureWidth = c.maxTextureHeight = maxTexture_;
        c.maxTextureAspectRatio = 8;
        c.maxTextureBlendStages = c.maxSimultaneousTextures = GFX_MAX_STAGES;
        c.maxActiveLights = kMaxGlLights;
        c.maxVertexBlendMatrices = 2;
        c.maxStreams = 1;
        c.vertexShaderVersion = GFXVS_VERSION_1_1;
        c.maxVertexShaderConst = GFX_MAX_VS_CONSTANTS;
        c.pixelShaderVersion = GFXPS_VERSION_1_1;
        if (g_capsFilter) g_capsFilter(&c);
        *out = c;
        return GFX_OK;
    }

    GfxResult CheckDeviceType(uint32_t adapter, uint32_t display, uint32_t back, bool) override {
        if (adapter != 0) return GFX_ERR_INVALIDCALL;
        return IsDisplayFormat(display) && IsBackBufferFormat(back) ? GFX_OK : GFX_ERR_NOTAVAILABLE;
    }

    // For depth use the format is looked up in the depth list, and otherwise in the table that
    // textures are made from, so a format accepted here is one that TextureCreated can give a GL
    // texture.
    GfxResult CheckDeviceFormat(uint32_t adapter, uint32_t, uint32_t usage, uint32_t, uint32_t format) override {
        if (adapter != 0) return GFX_ERR_INVALIDCALL;
        if (usage & GFXUSAGE_DEPTHSTENCIL) return IsDepthFormat(format) ? GFX_OK : GFX_ERR_NOTAVAILABLE;
        GlFormat f;
        return GlFormatOf(format, &f) ? GFX_OK : GFX_ERR_NOTAVAILABLE;
    }

    GfxResult CheckDepthStencilMatch(uint32_t adapter, uint32_t, uint32_t back, uint32_t depth) override {
        if (adapter != 0) return GFX_ERR_INVALIDCALL;
        return IsBackBufferFormat(back) && IsDepthFormat(depth) ? GFX_OK : GFX_ERR_NOTAVAILABLE;
    }

    // No multisampling is offered for any format or sample count, so every valid adapter gets the
    // same refusal.
    GfxResult CheckDeviceMultiSampleType(uint32_t adapter, uint32_t, bool, uint32_t) override {
        return adapter != 0 ? GFX_ERR_INVALIDCALL : GFX_ERR_NOTAVAILABLE;
    }

    // Fills gaps in the caller's parameters in place, so the caller can read back the window and
    // size that were chosen. The output is null on the failures after the first check. On success
    // the device owns the context it was built on.
    GfxResult CreateDevice(uint32_t adapter, PlatWindow* focus, uint32_t, GfxPresentParams* params,
                           GfxDevice** out) override {
        if (!out || !params || adapter != 0) return GFX_ERR_INVALIDCALL;
        *out = nullptr;
        if (!params->deviceWindow) params->deviceWindow = focus;
        SDL_Window* w = plat_WindowSdl(params->deviceWindow);
        if (!w) return GFX_ERR_INVALIDCALL;
        if (params->backBufferWidth == 0 || params->backBufferHeight == 0) {
            int cw = 0, ch = 0;
            SDL_GetWindowSize(w, &cw, &ch);
            // A window with no area would give a back buffer of size 0, so each side is at least
            // 1: a 0x0 window yields a 1x1 buffer.
            params->backBufferWidth = uint32_t(std::max(cw, 1));
            params->backBufferHeight = uint32_t(std::max(ch, 1));
        }
        // The back buffer is a texture, so it is bound by the texture size limit. The test comes
        // before a context is taken, so that refusing leaves the spare where it is.
        if (params->backBufferWidth > maxTexture_ || params->backBufferHeight > maxTexture_)
            return GFX_ERR_NOTAVAILABLE;
        GlHome home = spare_->Take();
        if (!home.context) {
            SetContextAttributes();
            home.window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            home.context = home.window ? SDL_GL_CreateContext(home.window) : nullptr;
        }
        GlFuncs gl;
        // A spare context comes back current on no window and a new one is current already; making
        // it current covers both. The function pointers are loaded for each device, so that they
        // belong to the context it uses.
        if (!home.context || SDL_GL_MakeCurrent(home.window, home.context) != 0 || !gl.Load()) {
            std::fprintf(stderr, "gfx: cannot create a GL 3.3 context: %s\n", SDL_GetError());
            // Handles each way of failing, including a window that was made while its context was
            // not, and a spare that could not be made current, which is destroyed and not put
            // back.
            GlSpareContext::Drop(&home);
            return GFX_ERR_NOTAVAILABLE;
        }
        // Applies to the current context, so it comes after the switch above. It is set for every
        // device, because a reused context may still carry the previous device's interval.
        SDL_GL_SetSwapInterval(params->presentationInterval == GFXPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
        *out = new GlDevice(*params, home.window, w, home.context, gl, spare_);
        return GFX_OK;
    }

private:
    void FillIdentifier(const GlFuncs& gl) {
        auto str = [&](GLenum e) {
            const GLubyte* s = gl.GetString(e);
            // GL returns null for a string it can't supply; an empty string keeps the formatting
            // below well defined.
            return s ? reinterpret_cast<const char*>(s) : "";
        };
        std::snprintf(id_.description, sizeof id_.description, "%s", str(GL_RENDERER));
        std::snprintf(id_.driver, sizeof id_.driver, "%s (%s)", str(GL_VENDOR), str(GL_VERSION));
        GLint maxTex = 0;
        gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
        // Larger textures are not offered even where GL has them: a reported 16384 becomes 8192.
        // The lower bound stops an odd answer such as 0 from refusing every back buffer.
        maxTexture_ = uint32_t(std::clamp(maxTex, 256, 8192));
        // A stable identity for the adapter: a hash of what it calls itself.
        uint64_t h = 1469598103934665603ull;
        for (const char* p = id_.description; *p; ++p) h = (h ^ uint8_t(*p)) * 1099511628211ull;
        for (const char* p = id_.driver; *p; ++p) h = (h ^ uint8_t(*p)) * 1099511628211ull;
        id_.deviceIdentifier.data1 = uint32_t(h);
        id_.deviceIdentifier.data2 = uint16_t(h >> 32);
        id_.deviceIdentifier.data3 = uint16_t(h >> 48);
        // The last eight bytes repeat the whole 64-bit hash, lowest byte first, so the identifier
        // holds no more than the hash does.
        for (int i = 0; i < 8; ++i) id_.deviceIdentifier.data4[i] = uint8_t(h >> (i * 8));
        id_.driverVersion = 0;
        id_.whqlLevel = 0;
    }

    GfxAdapterIdentifier id_{};
    uint32_t maxTexture_ = 2048;
    // Each device gets a copy of this pointer, so the spare outlives the driver for as long as a
    // device exists.
    std::shared_ptr<GlSpareContext> spare_ = std::make_shared<GlSpareContext>();
};

}  // namespace

void gfx_SetCapsFilter(void (*filter)(GfxDeviceCaps* caps)) { g_capsFilter = filter; }

// Returns null when no suitable GL context can be made, so the caller can do without this backend.
// Otherwise the driver is the caller's to delete.
GfxDriver* gfxgl_CreateDriver() {
    auto* d = new GlDriver;
    if (d->Probe()) return d;
    delete d;
    return nullptr;
}
