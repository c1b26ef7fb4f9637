// Cost of the graphics layer's draw path: 10,000 small textured draws that switch between two
// materials (texture, blend state and stage setup) through the layer and its state cache.
//
// The ratio that counts is on the null device: the layer's frame against the very same device
// calls made directly (checked call for call against the null device's record), so it is the
// layer's own cost. On the headless GL backend, a software rasteriser, both sides spend their
// time in the driver's copies; that run is kept as a report of the layer against hand-written GL.
#include <benchmark/benchmark.h>

#include <GL/glcorearb.h>
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gfx/ghw.h"
#include "paired.h"
#include "platform/gfxdev.h"
#include "platform/gfxdev_null.h"
#include "platform/window.h"

namespace {

constexpr int kDraws = 10000;
constexpr int kSize = 256;

struct Vertex {  // pre-transformed, coloured, two texture sets
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u0, v0, u1, v1;
};
constexpr uint32_t kFvf = GFXFVF_XYZRHW | GFXFVF_DIFFUSE | GFXFVF_SPECULAR | GFXFVF_TEX2;

void Quad(int i, Vertex v[4]) {
    float x = float((i * 7) % (kSize - 8)), y = float((i * 13) % (kSize - 8));
    const float c[4][2] = {{0, 0}, {8, 0}, {0, 8}, {8, 8}};
    for (int k = 0; k < 4; ++k)
        v[k] = {x + c[k][0], y + c[k][1], 0.5f, 1.0f, 0xFFFFFFFFu, 0, c[k][0] / 8, c[k][1] / 8, 0, 0};
}

struct Scene {
    PlatWindow* window = nullptr;
    GfxTexture* textures[2] = {};
    const GPermutation* perms[2] = {};
    bool ok = false;

    explicit Scene(GfxBackend backend) {
        gfx_SetDefaultBackend(backend);
        if (!plat_VideoStart()) return;
        window = plat_WindowCreate("bench", 0, 0, kSize, kSize, PLAT_WINDOW_HIDDEN);
        if (!window || ghw_Init() != 0 || ghw_CreateDevice(nullptr, window, 0, kSize, kSize, 1, 1, 3, 0) != 0) return;
        GfxDevice* d = ghw_GetDevice();
        for (int t = 0; t < 2; ++t) {
            d->CreateTexture(8, 8, 1, 0, GFXFMT_A8R8G8B8, GFXPOOL_MANAGED, &textures[t]);
            GfxSurface* s = nullptr;
            d->GetSurfaceLevel(textures[t], 0, &s);
            GfxLockedRect lr{};
            d->LockRect(s, &lr, nullptr, 0);
            for (int p = 0; p < 64; ++p) static_cast<uint32_t*>(lr.bits)[p] = t ? 0x80FF8040u : 0xFF40C0FFu;
            d->UnlockRect(s);
            d->Release(s);
        }
        perms[0] = ghw_FindPermutation1(0x550);  // modulate with diffuse, opaque
        perms[1] = ghw_FindPermutation1(0x551);  // the same, alpha blended
        ok = perms[0] && perms[1];
    }
};

Scene& TheScene() {
    static Scene scene(GFX_BACKEND_GL);
    return scene;
}

// Through the layer: per draw, the material's cached states, its permutation, its texture. The
// frame ends by reading a pixel back, which waits for the drawing.
void LayerFrame(Scene& s) {
    GfxDevice* d = ghw_GetDevice();
    GhwDevice& dev = ghw_Device();
    d->SetVertexShader(kFvf);
    Vertex v[4];
    ghw_BeginScene();
    for (int i = 0; i < kDraws; ++i) {
        int m = i & 1;
        dev.desired.zTest = 1;
        dev.desired.zWrite = 1;
        dev.desired.filter[0] = 1;
        dev.desired.textureFactor = ghw_TextureFactor();
        dev.FlushStates();
        ghw_ApplyPermutation(s.perms[m]->rec);
        d->SetTexture(0, s.textures[m]);
        Quad(i, v);
        d->DrawPrimitiveUP(GFXPT_TRIANGLESTRIP, 2, v, sizeof(Vertex));
    }
    ghw_EndScene();
    GfxSurface *rt = nullptr, *img = nullptr;
    d->GetRenderTarget(&rt);
    d->CreateImageSurface(1, 1, rt->format, &img);
    GfxRect r{0, 0, 1, 1};
    d->CopyRects(rt, &r, 1, img, nullptr);
    d->Release(img);
    d->Release(rt);
}

// The same draws with GL calls written by hand into a target of the same kind (colour and
// depth): one program, the texture, the blend state, the vertices, the draw.
struct Direct {
#define FN(type, name) type name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));
    // clang-format off
    FN(PFNGLCREATESHADERPROC, CreateShader) FN(PFNGLSHADERSOURCEPROC, ShaderSource)
    FN(PFNGLCOMPILESHADERPROC, CompileShader) FN(PFNGLCREATEPROGRAMPROC, CreateProgram)
    FN(PFNGLATTACHSHADERPROC, AttachShader) FN(PFNGLLINKPROGRAMPROC, LinkProgram)
    FN(PFNGLUSEPROGRAMPROC, UseProgram) FN(PFNGLGENBUFFERSPROC, GenBuffers) FN(PFNGLBINDBUFFERPROC, BindBuffer)
    FN(PFNGLBUFFERDATAPROC, BufferData) FN(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)
    FN(PFNGLBINDVERTEXARRAYPROC, BindVertexArray) FN(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)
    FN(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray) FN(PFNGLDRAWARRAYSPROC, DrawArrays)
    FN(PFNGLGENTEXTURESPROC, GenTextures) FN(PFNGLBINDTEXTUREPROC, BindTexture) FN(PFNGLTEXIMAGE2DPROC, TexImage2D)
    FN(PFNGLTEXPARAMETERIPROC, TexParameteri) FN(PFNGLENABLEPROC, Enable) FN(PFNGLDISABLEPROC, Disable)
    FN(PFNGLBLENDFUNCPROC, BlendFunc) FN(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)
    FN(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer) FN(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)
    FN(PFNGLVIEWPORTPROC, Viewport) FN(PFNGLFINISHPROC, Finish) FN(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)
    FN(PFNGLDEPTHFUNCPROC, DepthFunc) FN(PFNGLDEPTHMASKPROC, DepthMask)
    FN(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers) FN(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)
    FN(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage) FN(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)
// clang-format on
#undef FN
                                                                        GLuint program = 0,
                                                                               vao = 0, vbo = 0, fbo = 0, target = 0,
                                                                               depth = 0, tex[2] = {};

    void Setup() {
        const char* vs =
            "#version 330 core\nin vec4 a_pos; in vec4 a_col; in vec2 a_uv; out vec4 col; out vec2 uv;\n"
            "void main() { vec2 n = (a_pos.xy + 0.5) / 256.0 * 2.0 - 1.0; gl_Position = vec4(n, a_pos.z, 1.0);"
            " col = a_col; uv = a_uv; }\n";
        const char* fs =
            "#version 330 core\nin vec4 col; in vec2 uv; uniform sampler2D t0; out vec4 o;\n"
            "void main() { o = texture(t0, uv) * col; }\n";
        GLuint v = CreateShader(GL_VERTEX_SHADER), f = CreateShader(GL_FRAGMENT_SHADER);
        ShaderSource(v, 1, &vs, nullptr);
        ShaderSource(f, 1, &fs, nullptr);
        CompileShader(v);
        CompileShader(f);
        program = CreateProgram();
        AttachShader(program, v);
        AttachShader(program, f);
        BindAttribLocation(program, 0, "a_pos");
        BindAttribLocation(program, 1, "a_col");
        BindAttribLocation(program, 2, "a_uv");
        LinkProgram(program);
        GenVertexArrays(1, &vao);
        GenBuffers(1, &vbo);
        GenTextures(2, tex);
        uint32_t px[2][64];
        for (int p = 0; p < 64; ++p) px[0][p] = 0xFF40C0FFu, px[1][p] = 0x80FF8040u;
        for (int t = 0; t < 2; ++t) {
            BindTexture(GL_TEXTURE_2D, tex[t]);
            TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_BGRA, GL_UNSIGNED_BYTE, px[t]);
            TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
        GenTextures(1, &target);
        BindTexture(GL_TEXTURE_2D, target);
        TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        GenFramebuffers(1, &fbo);
        BindFramebuffer(GL_FRAMEBUFFER, fbo);
        FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        GenRenderbuffers(1, &depth);
        BindRenderbuffer(GL_RENDERBUFFER, depth);
        RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kSize, kSize);
        FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
};

void DirectFrame(Direct& gl) {
    Vertex v[4];
    gl.BindFramebuffer(GL_FRAMEBUFFER, gl.fbo);
    gl.Viewport(0, 0, kSize, kSize);
    gl.UseProgram(gl.program);
    gl.BindVertexArray(gl.vao);
    gl.BindBuffer(GL_ARRAY_BUFFER, gl.vbo);
    gl.Enable(GL_DEPTH_TEST);  // the layer's materials test and write depth
    gl.DepthFunc(GL_LEQUAL);
    gl.DepthMask(GL_TRUE);
    for (int i = 0; i < kDraws; ++i) {
        int m = i & 1;
        gl.BindTexture(GL_TEXTURE_2D, gl.tex[m]);
        if (m) {
            gl.Enable(GL_BLEND);
            gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            gl.Disable(GL_BLEND);
        }
        Quad(i, v);
        gl.BufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
        gl.VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        gl.VertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(16));
        gl.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(24));
        for (GLuint a = 0; a < 3; ++a) gl.EnableVertexAttribArray(a);
        gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    gl.Finish();
}

// ---- null device: the layer against the same device calls made directly

// The device calls of one draw (or of the frame's start or end), taken from a frame drawn through
// the layer: states, stage states, vertex format, scene brackets, the texture and the draw.
struct CallBlock {
    std::vector<GfxCall> calls;
};

// Makes a block's calls on the device: the texture and vertices are the draw's own.
void Issue(GfxDevice* d, const CallBlock& block, GfxTexture* texture, const Vertex* v) {
    for (const GfxCall& c : block.calls) {
        switch (c.op) {
        case GFXCALL_RENDERSTATE: d->SetRenderState(c.a, c.b); break;
        case GFXCALL_STAGESTATE: d->SetTextureStageState(c.a, c.b, c.c); break;
        case GFXCALL_VERTEXSHADER: d->SetVertexShader(c.a); break;
        case GFXCALL_BEGINSCENE: d->BeginScene(); break;
        case GFXCALL_ENDSCENE: d->EndScene(); break;
        case GFXCALL_TEXTURE: d->SetTexture(c.a, c.b ? texture : nullptr); break;
        case GFXCALL_DRAW: d->DrawPrimitiveUP(c.a, c.b, v, sizeof(Vertex)); break;
        case GFXCALL_STREAMSOURCE: d->SetStreamSource(c.a, nullptr, c.b); break;  // the frame's end
        case GFXCALL_INDICES: d->SetIndices(nullptr, c.a); break;
        case GFXCALL_PIXELSHADER: d->SetPixelShader(c.a); break;
        default: break;
        }
    }
}

// The calls of a layer frame cut into blocks: each draw's calls up to and including its draw,
// and what follows the last draw. Draws 2 and 3 stand for every later even and odd draw.
struct DirectNull {
    std::vector<CallBlock> draws;  // one per draw
    CallBlock tail;
    bool ok = false;

    explicit DirectNull(const std::vector<GfxCall>& frame) {
        CallBlock block;
        for (const GfxCall& c : frame) {
            block.calls.push_back(c);
            if (c.op == GFXCALL_DRAW) draws.push_back(std::move(block)), block = {};
        }
        tail = std::move(block);
        ok = draws.size() == kDraws;
        for (const CallBlock& b : draws)
            for (const GfxCall& c : b.calls)
                ok &= c.op == GFXCALL_RENDERSTATE || c.op == GFXCALL_STAGESTATE || c.op == GFXCALL_VERTEXSHADER ||
                      c.op == GFXCALL_BEGINSCENE || c.op == GFXCALL_TEXTURE || c.op == GFXCALL_DRAW;
    }
};

// The same device calls as LayerFrame, made directly from the blocks, with the same read-back.
void DirectNullFrame(Scene& s, const DirectNull& direct) {
    GfxDevice* d = ghw_GetDevice();
    Vertex v[4];
    for (int i = 0; i < kDraws; ++i) {
        Quad(i, v);
        Issue(d, direct.draws[i < 4 ? i : 2 + (i & 1)], s.textures[i & 1], v);
    }
    Issue(d, direct.tail, nullptr, v);
    GfxSurface *rt = nullptr, *img = nullptr;
    d->GetRenderTarget(&rt);
    d->CreateImageSurface(1, 1, rt->format, &img);
    GfxRect r{0, 0, 1, 1};
    d->CopyRects(rt, &r, 1, img, nullptr);
    d->Release(img);
    d->Release(rt);
}

bool SameCalls(const std::vector<GfxCall>& a, const std::vector<GfxCall>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(GfxCall)) == 0;
}

void BM_LayerAgainstDirectNull(benchmark::State& state) {
    Scene s(GFX_BACKEND_NULL);
    GfxDevice* d = ghw_GetDevice();
    if (!s.ok) return state.SkipWithError("no null device");
    LayerFrame(s);  // permutations applied once, caches warm
    gfxnull_ClearCalls(d);
    LayerFrame(s);
    const std::vector<GfxCall> layerCalls = *gfxnull_Calls(d);
    DirectNull direct(layerCalls);
    gfxnull_ClearCalls(d);
    DirectNullFrame(s, direct);
    const bool same = direct.ok && SameCalls(layerCalls, *gfxnull_Calls(d));
    gfxnull_ClearCalls(d);
    if (!same) {
        state.SkipWithError("the direct frame does not make the layer's calls");
    } else {
        // The null device records every call: each side's record is cleared after its frame.
        bench::runPaired(
            state,
            [&] {
                LayerFrame(s);
                gfxnull_ClearCalls(d);
            },
            [&] {
                DirectNullFrame(s, direct);
                gfxnull_ClearCalls(d);
            });
    }
    for (GfxTexture* t : s.textures) d->Release(t);
    ghw_DestroyDevice();
    ghw_Shutdown();
    plat_WindowDestroy(s.window);
}
BENCHMARK(BM_LayerAgainstDirectNull)->Unit(benchmark::kMillisecond);

// ---- GL: a report only

// Frames of both kinds in turn, so that both see the same machine load; the counters give the
// time of one frame of each and their ratio.
void BM_LayerAgainstDirectGl(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) {
        state.SkipWithError("no GL device");
        return;
    }
    static Direct gl;
    static bool ready = false;
    if (!ready) gl.Setup(), ready = true;
    LayerFrame(s);  // programs compiled, caches warm
    DirectFrame(gl);
    double layer = 0, direct = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        LayerFrame(s);
        auto t1 = std::chrono::steady_clock::now();
        DirectFrame(gl);
        auto t2 = std::chrono::steady_clock::now();
        layer += std::chrono::duration<double, std::milli>(t1 - t0).count();
        direct += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    double n = double(state.iterations());
    state.counters["layer_ms"] = layer / n;
    state.counters["direct_ms"] = direct / n;
    state.counters["ratio"] = direct > 0 ? layer / direct : 0;
}
BENCHMARK(BM_LayerAgainstDirectGl)->Unit(benchmark::kMillisecond);

}  // namespace
