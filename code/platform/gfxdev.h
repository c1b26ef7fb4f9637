// The graphics device: a small 3D device shaped after what the graphics layer draws with.
//
// Numeric values (formats, render states, texture-stage states, blend factors, primitive types,
// vertex formats, pools, usages, lock flags and result codes) are those of the classic
// fixed-function device model, because material records and model files carry them as raw
// numbers. Two backends sit behind the interface, chosen once when the driver is made:
//   - OpenGL 3.3 core through SDL2, in a window or headless (SDL's offscreen driver);
//   - a null device that records every call, keeps the bytes written to its resources and can be
//     told to lose itself (servers and tests).
//
// Conventions shared by both backends:
//   - Results are GfxResult: GFX_OK (0) or a negative error code below.
//   - Surfaces and textures hold row 0 at the top; pre-transformed vertices use pixel centres on
//     integers; depth runs 0..1 inside the viewport's MinZ..MaxZ.
//   - Objects are reference counted: every Create and every Get that returns an object adds a
//     reference, `Release` drops one. A texture keeps its surfaces; a surface got from a texture
//     holds a reference to that texture.
//   - Vertex and pixel shader programs are our own GLSL (see GfxShaderProgram); their handles are
//     odd numbers so that `SetVertexShader` tells them from vertex formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct PlatWindow;

using GfxResult = int32_t;

// ---- result codes
enum : int32_t {
    GFX_OK = 0,
    GFX_ERR_WRONGTEXTUREFORMAT = (int32_t)0x88760818u,
    GFX_ERR_UNSUPPORTEDCOLOROPERATION = (int32_t)0x88760819u,
    GFX_ERR_UNSUPPORTEDALPHAOPERATION = (int32_t)0x8876081Bu,
    GFX_ERR_TOOMANYOPERATIONS = (int32_t)0x8876081Du,
    GFX_ERR_CONFLICTINGRENDERSTATE = (int32_t)0x88760821u,
    GFX_ERR_OUTOFVIDEOMEMORY = (int32_t)0x8876017Cu,
    GFX_ERR_NOTFOUND = (int32_t)0x88760866u,
    GFX_ERR_MOREDATA = (int32_t)0x88760867u,
    GFX_ERR_DEVICELOST = (int32_t)0x88760868u,
    GFX_ERR_DEVICENOTRESET = (int32_t)0x88760869u,
    GFX_ERR_NOTAVAILABLE = (int32_t)0x8876086Au,
    GFX_ERR_INVALIDCALL = (int32_t)0x8876086Cu,
    GFX_ERR_OUTOFMEMORY = (int32_t)0x8007000Eu,
};

// ---- formats
enum GfxFormat : uint32_t {
    GFXFMT_UNKNOWN = 0,
    GFXFMT_R8G8B8 = 20,
    GFXFMT_A8R8G8B8 = 21,
    GFXFMT_X8R8G8B8 = 22,
    GFXFMT_R5G6B5 = 23,
    GFXFMT_X1R5G5B5 = 24,
    GFXFMT_A1R5G5B5 = 25,
    GFXFMT_A4R4G4B4 = 26,
    GFXFMT_R3G3B2 = 27,
    GFXFMT_A8 = 28,
    GFXFMT_A8R3G3B2 = 29,
    GFXFMT_X4R4G4B4 = 30,
    GFXFMT_A8P8 = 40,
    GFXFMT_P8 = 41,
    GFXFMT_L8 = 50,
    GFXFMT_A8L8 = 51,
    GFXFMT_A4L4 = 52,
    GFXFMT_V8U8 = 60,
    GFXFMT_L6V5U5 = 61,
    GFXFMT_X8L8V8U8 = 62,
    GFXFMT_Q8W8V8U8 = 63,
    GFXFMT_V16U16 = 64,
    GFXFMT_W11V11U10 = 65,
    GFXFMT_D16_LOCKABLE = 70,
    GFXFMT_D32 = 71,
    GFXFMT_D15S1 = 73,
    GFXFMT_D24S8 = 75,
    GFXFMT_D24X8 = 77,
    GFXFMT_D24X4S4 = 79,
    GFXFMT_D16 = 80,
    GFXFMT_VERTEXDATA = 100,
    GFXFMT_INDEX16 = 101,
    GFXFMT_INDEX32 = 102,
    GFXFMT_DXT1 = 0x31545844u,  // "DXT1" as a little-endian four-character code
    GFXFMT_DXT2 = 0x32545844u,
    GFXFMT_DXT3 = 0x33545844u,
    GFXFMT_DXT4 = 0x34545844u,
    GFXFMT_DXT5 = 0x35545844u,
    GFXFMT_UYVY = 0x59565955u,
    GFXFMT_YUY2 = 0x32595559u,
};

// Render states that hold floats carry their bits.
inline uint32_t gfx_FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
inline float gfx_BitsFloat(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Bytes per pixel of an uncompressed colour format; 0 for formats without a plain pixel layout.
uint32_t gfx_FormatBytes(uint32_t format);

// ---- render states (SetRenderState)
enum GfxRenderState : uint32_t {
    GFXRS_ZENABLE = 7,
    GFXRS_FILLMODE = 8,
    GFXRS_SHADEMODE = 9,
    GFXRS_ZWRITEENABLE = 14,
    GFXRS_ALPHATESTENABLE = 15,
    GFXRS_LASTPIXEL = 16,
    GFXRS_SRCBLEND = 19,
    GFXRS_DESTBLEND = 20,
    GFXRS_CULLMODE = 22,
    GFXRS_ZFUNC = 23,
    GFXRS_ALPHAREF = 24,
    GFXRS_ALPHAFUNC = 25,
    GFXRS_DITHERENABLE = 26,
    GFXRS_ALPHABLENDENABLE = 27,
    GFXRS_FOGENABLE = 28,
    GFXRS_SPECULARENABLE = 29,
    GFXRS_FOGCOLOR = 34,
    GFXRS_FOGTABLEMODE = 35,
    GFXRS_FOGSTART = 36,    // float bits
    GFXRS_FOGEND = 37,      // float bits
    GFXRS_FOGDENSITY = 38,  // float bits
    GFXRS_ZBIAS = 47,
    GFXRS_RANGEFOGENABLE = 48,
    GFXRS_STENCILENABLE = 52,
    GFXRS_STENCILFAIL = 53,
    GFXRS_STENCILZFAIL = 54,
    GFXRS_STENCILPASS = 55,
    GFXRS_STENCILFUNC = 56,
    GFXRS_STENCILREF = 57,
    GFXRS_STENCILMASK = 58,
    GFXRS_STENCILWRITEMASK = 59,
    GFXRS_TEXTUREFACTOR = 60,
    GFXRS_CLIPPING = 136,
    GFXRS_LIGHTING = 137,
    GFXRS_AMBIENT = 139,
    GFXRS_FOGVERTEXMODE = 140,
    GFXRS_COLORVERTEX = 141,
    GFXRS_LOCALVIEWER = 142,
    GFXRS_NORMALIZENORMALS = 143,
    GFXRS_DIFFUSEMATERIALSOURCE = 145,
    GFXRS_SPECULARMATERIALSOURCE = 146,
    GFXRS_AMBIENTMATERIALSOURCE = 147,
    GFXRS_EMISSIVEMATERIALSOURCE = 148,
    GFXRS_VERTEXBLEND = 151,
    GFXRS_SOFTWAREVERTEXPROCESSING = 153,
    GFXRS_INDEXEDVERTEXBLENDENABLE = 167,
    GFXRS_COLORWRITEENABLE = 168,
    GFXRS_BLENDOP = 171,
    GFXRS_COUNT = 256,  // size of a table indexed by render state
};

enum : uint32_t {
    GFXZB_FALSE = 0,
    GFXZB_TRUE = 1,
    GFXCMP_NEVER = 1,
    GFXCMP_LESS = 2,
    GFXCMP_EQUAL = 3,
    GFXCMP_LESSEQUAL = 4,
    GFXCMP_GREATER = 5,
    GFXCMP_NOTEQUAL = 6,
    GFXCMP_GREATEREQUAL = 7,
    GFXCMP_ALWAYS = 8,
    GFXBLEND_ZERO = 1,
    GFXBLEND_ONE = 2,
    GFXBLEND_SRCCOLOR = 3,
    GFXBLEND_INVSRCCOLOR = 4,
    GFXBLEND_SRCALPHA = 5,
    GFXBLEND_INVSRCALPHA = 6,
    GFXBLEND_DESTALPHA = 7,
    GFXBLEND_INVDESTALPHA = 8,
    GFXBLEND_DESTCOLOR = 9,
    GFXBLEND_INVDESTCOLOR = 10,
    GFXBLEND_SRCALPHASAT = 11,
    GFXCULL_NONE = 1,
    GFXCULL_CW = 2,
    GFXCULL_CCW = 3,
    GFXFOG_NONE = 0,
    GFXFOG_EXP = 1,
    GFXFOG_EXP2 = 2,
    GFXFOG_LINEAR = 3,
    GFXSTENCILOP_KEEP = 1,
    GFXSTENCILOP_ZERO = 2,
    GFXSTENCILOP_REPLACE = 3,
    GFXSTENCILOP_INCRSAT = 4,
    GFXSTENCILOP_DECRSAT = 5,
    GFXSTENCILOP_INVERT = 6,
    GFXSTENCILOP_INCR = 7,
    GFXSTENCILOP_DECR = 8,
    GFXMCS_MATERIAL = 0,
    GFXMCS_COLOR1 = 1,
    GFXMCS_COLOR2 = 2,
    GFXVBF_DISABLE = 0,
    GFXVBF_1WEIGHTS = 1,
    GFXVBF_2WEIGHTS = 2,
    GFXVBF_3WEIGHTS = 3,
};

// ---- texture-stage states (SetTextureStageState), four stages
enum GfxStageState : uint32_t {
    GFXTSS_COLOROP = 1,
    GFXTSS_COLORARG1 = 2,
    GFXTSS_COLORARG2 = 3,
    GFXTSS_ALPHAOP = 4,
    GFXTSS_ALPHAARG1 = 5,
    GFXTSS_ALPHAARG2 = 6,
    GFXTSS_TEXCOORDINDEX = 11,
    GFXTSS_ADDRESSU = 13,
    GFXTSS_ADDRESSV = 14,
    GFXTSS_BORDERCOLOR = 15,
    GFXTSS_MAGFILTER = 16,
    GFXTSS_MINFILTER = 17,
    GFXTSS_MIPFILTER = 18,
    GFXTSS_MIPMAPLODBIAS = 19,  // float bits
    GFXTSS_MAXMIPLEVEL = 20,
    GFXTSS_MAXANISOTROPY = 21,
    GFXTSS_TEXTURETRANSFORMFLAGS = 24,
    GFXTSS_ADDRESSW = 25,
    GFXTSS_COLORARG0 = 26,
    GFXTSS_ALPHAARG0 = 27,
    GFXTSS_RESULTARG = 28,
    GFXTSS_COUNT = 32,
};
enum : int { GFX_MAX_STAGES = 4 };

enum : uint32_t {
    GFXTOP_DISABLE = 1,
    GFXTOP_SELECTARG1 = 2,
    GFXTOP_SELECTARG2 = 3,
    GFXTOP_MODULATE = 4,
    GFXTOP_MODULATE2X = 5,
    GFXTOP_MODULATE4X = 6,
    GFXTOP_ADD = 7,
    GFXTOP_ADDSIGNED = 8,
    GFXTOP_ADDSIGNED2X = 9,
    GFXTOP_SUBTRACT = 10,
    GFXTOP_ADDSMOOTH = 11,
    GFXTOP_BLENDDIFFUSEALPHA = 12,
    GFXTOP_BLENDTEXTUREALPHA = 13,
    GFXTOP_BLENDFACTORALPHA = 14,
    GFXTOP_BLENDTEXTUREALPHAPM = 15,
    GFXTOP_BLENDCURRENTALPHA = 16,
    GFXTOP_PREMODULATE = 17,
    GFXTOP_MODULATEALPHA_ADDCOLOR = 18,
    GFXTOP_MODULATECOLOR_ADDALPHA = 19,
    GFXTOP_MODULATEINVALPHA_ADDCOLOR = 20,
    GFXTOP_MODULATEINVCOLOR_ADDALPHA = 21,
    GFXTOP_BUMPENVMAP = 22,
    GFXTOP_BUMPENVMAPLUMINANCE = 23,
    GFXTOP_DOTPRODUCT3 = 24,
    GFXTOP_MULTIPLYADD = 25,
    GFXTOP_LERP = 26,

    GFXTA_SELECTMASK = 0x0F,
    GFXTA_DIFFUSE = 0,
    GFXTA_CURRENT = 1,
    GFXTA_TEXTURE = 2,
    GFXTA_TFACTOR = 3,
    GFXTA_SPECULAR = 4,
    GFXTA_TEMP = 5,
    GFXTA_COMPLEMENT = 0x10,
    GFXTA_ALPHAREPLICATE = 0x20,

    GFXTEXF_NONE = 0,
    GFXTEXF_POINT = 1,
    GFXTEXF_LINEAR = 2,
    GFXTEXF_ANISOTROPIC = 3,
    GFXTADDRESS_WRAP = 1,
    GFXTADDRESS_MIRROR = 2,
    GFXTADDRESS_CLAMP = 3,
    GFXTADDRESS_BORDER = 4,

    GFXTSS_TCI_PASSTHRU = 0x00000,
    GFXTSS_TCI_CAMERASPACENORMAL = 0x10000,
    GFXTSS_TCI_CAMERASPACEPOSITION = 0x20000,
    GFXTSS_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000,
    GFXTTFF_DISABLE = 0,
    GFXTTFF_COUNT1 = 1,
    GFXTTFF_COUNT2 = 2,
    GFXTTFF_COUNT3 = 3,
    GFXTTFF_COUNT4 = 4,
    GFXTTFF_PROJECTED = 256,
};

// ---- primitives and vertex formats
enum : uint32_t {
    GFXPT_POINTLIST = 1,
    GFXPT_LINELIST = 2,
    GFXPT_LINESTRIP = 3,
    GFXPT_TRIANGLELIST = 4,
    GFXPT_TRIANGLESTRIP = 5,
    GFXPT_TRIANGLEFAN = 6,

    GFXFVF_XYZ = 0x002,
    GFXFVF_XYZRHW = 0x004,
    GFXFVF_XYZB1 = 0x006,
    GFXFVF_XYZB2 = 0x008,
    GFXFVF_XYZB3 = 0x00A,
    GFXFVF_POSITION_MASK = 0x00E,
    GFXFVF_NORMAL = 0x010,
    GFXFVF_DIFFUSE = 0x040,
    GFXFVF_SPECULAR = 0x080,
    GFXFVF_TEXCOUNT_MASK = 0xF00,
    GFXFVF_TEXCOUNT_SHIFT = 8,
    GFXFVF_TEX1 = 0x100,
    GFXFVF_TEX2 = 0x200,
    GFXFVF_LASTBETA_UBYTE4 = 0x1000,
    // Bits 16 + 2 i of a format give the size of texture-coordinate set i: 0 two floats, 1 three,
    // 2 four, 3 one.
    GFXFVF_TEXCOORDSIZE_SHIFT = 16,
};
// Floats in texture-coordinate set `set` (0..3) of a vertex format.
inline uint32_t gfx_FvfTexCoordSize(uint32_t fvf, uint32_t set) {
    static constexpr uint32_t kFloats[4] = {2, 3, 4, 1};
    return kFloats[(fvf >> (GFXFVF_TEXCOORDSIZE_SHIFT + 2 * (set & 3))) & 3];
}
// Bytes of one vertex of a vertex format (texture-coordinate sets of the sizes its size bits
// give); 0 for a format the device cannot draw.
uint32_t gfx_FvfStride(uint32_t fvf);

// Number of vertices a draw of `primCount` primitives of `type` reads; 0 for an unknown type.
uint32_t gfx_PrimitiveVertexCount(uint32_t type, uint32_t primCount);

// ---- resources
enum : uint32_t {
    GFXUSAGE_RENDERTARGET = 0x1,
    GFXUSAGE_DEPTHSTENCIL = 0x2,
    GFXUSAGE_WRITEONLY = 0x8,
    GFXUSAGE_SOFTWAREPROCESSING = 0x10,
    GFXUSAGE_DYNAMIC = 0x200,
    GFXPOOL_DEFAULT = 0,
    GFXPOOL_MANAGED = 1,
    GFXPOOL_SYSTEMMEM = 2,
    GFXLOCK_READONLY = 0x10,
    GFXLOCK_NOSYSLOCK = 0x800,
    GFXLOCK_NOOVERWRITE = 0x1000,
    GFXLOCK_DISCARD = 0x2000,
    GFXRTYPE_SURFACE = 1,
    GFXRTYPE_TEXTURE = 3,
    GFXRTYPE_CUBETEXTURE = 5,
    GFXCLEAR_TARGET = 1,
    GFXCLEAR_ZBUFFER = 2,
    GFXCLEAR_STENCIL = 4,
    GFXCUBE_POSITIVE_X = 0,
    GFXCUBE_NEGATIVE_X = 1,
    GFXCUBE_POSITIVE_Y = 2,
    GFXCUBE_NEGATIVE_Y = 3,
    GFXCUBE_POSITIVE_Z = 4,
    GFXCUBE_NEGATIVE_Z = 5,
};

enum GfxObjectKind : uint32_t {
    GFXOBJ_TEXTURE = 1,
    GFXOBJ_CUBETEXTURE,
    GFXOBJ_SURFACE,
    GFXOBJ_VERTEXBUFFER,
    GFXOBJ_INDEXBUFFER,
};

// Common head of every device object. Backends derive their own records from these; callers read
// the description fields and never write them.
struct GfxObject {
    GfxObjectKind kind;
    int32_t refs = 1;
    explicit GfxObject(GfxObjectKind k) : kind(k) {}
    virtual ~GfxObject() = default;
};

struct GfxTexture : GfxObject {
    uint32_t width = 0, height = 0;  // level 0 (a cube map's edge in both)
    uint32_t levels = 0;
    uint32_t format = 0, usage = 0, pool = 0;
    using GfxObject::GfxObject;
};

struct GfxSurface : GfxObject {
    uint32_t width = 0, height = 0;
    uint32_t format = 0, usage = 0, pool = 0;
    GfxTexture* container = nullptr;  // the texture this surface is a level of, or none
    uint32_t level = 0, face = 0;
    GfxSurface() : GfxObject(GFXOBJ_SURFACE) {}
};

struct GfxVertexBuffer : GfxObject {
    uint32_t length = 0, usage = 0, fvf = 0, pool = 0;
    GfxVertexBuffer() : GfxObject(GFXOBJ_VERTEXBUFFER) {}
};

struct GfxIndexBuffer : GfxObject {
    uint32_t length = 0, usage = 0, format = 0, pool = 0;
    GfxIndexBuffer() : GfxObject(GFXOBJ_INDEXBUFFER) {}
};

struct GfxRect {
    int32_t left, top, right, bottom;
};
struct GfxPoint {
    int32_t x, y;
};
struct GfxLockedRect {
    int32_t pitch;  // bytes from one row to the next
    void* bits;
};
struct GfxViewport {
    uint32_t x, y, width, height;
    float minZ, maxZ;
};

// Row-vector matrix: a vertex is a row [x y z 1] multiplied on the left.
struct GfxMatrix {
    float m[4][4];
};
enum : uint32_t {
    GFXTS_VIEW = 2,
    GFXTS_PROJECTION = 3,
    GFXTS_TEXTURE0 = 16,  // 16..19: texture matrices of stages 0..3
    GFXTS_WORLD = 256,    // 256 + n: blend matrix n (n < 16)
};
inline uint32_t gfx_WorldMatrix(uint32_t n) { return GFXTS_WORLD + n; }

struct GfxColorValue {
    float r, g, b, a;
};
struct GfxVector {
    float x, y, z;
};
enum : uint32_t { GFXLIGHT_POINT = 1, GFXLIGHT_SPOT = 2, GFXLIGHT_DIRECTIONAL = 3 };
struct GfxLight {
    uint32_t type;
    GfxColorValue diffuse, specular, ambient;
    GfxVector position, direction;
    float range, falloff, attenuation0, attenuation1, attenuation2, theta, phi;
};
struct GfxMaterial {
    GfxColorValue diffuse, ambient, specular, emissive;
    float power;
};

struct GfxGammaRamp {
    uint16_t red[256], green[256], blue[256];
};

// ---- vertex and pixel shader programs
// A vertex declaration lists, for stream 0, which input register reads which element of a
// vertex, in vertex order. Types keep the classic numbering.
enum : uint32_t {
    GFXVSDT_FLOAT1 = 0,
    GFXVSDT_FLOAT2 = 1,
    GFXVSDT_FLOAT3 = 2,
    GFXVSDT_FLOAT4 = 3,
    GFXVSDT_D3DCOLOR = 4,
    GFXVSDT_UBYTE4 = 5,
};
struct GfxVertexElement {
    uint32_t reg;   // input register v0..v15
    uint32_t type;  // GFXVSDT_*
};
enum : int { GFX_MAX_VS_CONSTANTS = 96, GFX_MAX_PS_CONSTANTS = 8 };
// GLSL source of one program. A vertex program defines `void gfx_vs()`: it reads `vec4 v0..v15`
// (the declared registers) and `vec4 c[96]`, and writes `o_pos` (clip space), `o_diffuse`,
// `o_specular`, `o_tex[4]` and `o_fog` (all vec4 / float, preset to zero and fog 1). A pixel
// program defines `vec4 gfx_ps()`: it reads `v_diffuse`, `v_specular`, `v_tex[4]`, the samplers
// `t0..t3` (2D) and `vec4 pc[8]`. The device adds the rest: depth and orientation fix-ups, fog,
// alpha test.
struct GfxShaderProgram {
    const char* glsl;
};

// ---- adapters
struct GfxGuid {
    uint32_t data1;
    uint16_t data2, data3;
    uint8_t data4[8];
};
struct GfxAdapterIdentifier {
    char driver[512];
    char description[512];
    uint64_t driverVersion;  // high part: product and version; low part: sub-version and build
    uint32_t vendorId, deviceId, subSysId, revision;
    GfxGuid deviceIdentifier;
    uint32_t whqlLevel;  // 0 when not certified or when read without the level
};
enum : uint32_t { GFXENUM_NO_WHQL_LEVEL = 2 };

// What an adapter can do: the fields the graphics layer reads.
struct GfxDeviceCaps {
    uint32_t caps2, devCaps, rasterCaps, textureCaps, textureOpCaps;
    uint32_t maxTextureWidth, maxTextureHeight, maxTextureAspectRatio;
    uint32_t maxTextureBlendStages, maxSimultaneousTextures, maxActiveLights;
    uint32_t maxVertexBlendMatrices, maxVertexBlendMatrixIndex, maxStreams;
    uint32_t vertexShaderVersion, maxVertexShaderConst, pixelShaderVersion;
};
enum : uint32_t {
    GFXCAPS2_FULLSCREENGAMMA = 0x20000,
    GFXDEVCAPS_DRAWPRIMTLVERTEX = 0x400,
    GFXDEVCAPS_TEXTURENONLOCALVIDMEM = 0x1000,
    GFXDEVCAPS_DRAWPRIMITIVES2 = 0x2000,
    GFXDEVCAPS_DRAWPRIMITIVES2EX = 0x8000,
    GFXDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000,
    GFXPRASTERCAPS_FOGVERTEX = 0x80,
    GFXPRASTERCAPS_FOGTABLE = 0x100,
    GFXPRASTERCAPS_FOGRANGE = 0x10000,
    GFXPRASTERCAPS_WFOG = 0x100000,
    GFXPTEXTURECAPS_POW2 = 0x2,
    GFXPTEXTURECAPS_NONPOW2CONDITIONAL = 0x100,
    GFXPTEXTURECAPS_CUBEMAP = 0x800,
    GFXPTEXTURECAPS_VOLUMEMAP = 0x2000,
    GFXTEXOPCAPS_DISABLE = 0x1,
    GFXTEXOPCAPS_SELECTARG1 = 0x2,
    GFXTEXOPCAPS_SELECTARG2 = 0x4,
    GFXVS_VERSION_1_1 = 0xFFFE0101u,
    GFXPS_VERSION_1_1 = 0xFFFF0101u,
};

// ---- device creation
enum : uint32_t {
    GFXSWAPEFFECT_DISCARD = 1,
    GFXSWAPEFFECT_FLIP = 2,
    GFXSWAPEFFECT_COPY = 3,
    GFXPRESENT_INTERVAL_DEFAULT = 0,
    GFXPRESENT_INTERVAL_IMMEDIATE = 0x80000000u,
    GFXCREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
    GFXCREATE_HARDWARE_VERTEXPROCESSING = 0x40,
    GFXCREATE_MIXED_VERTEXPROCESSING = 0x80,
    GFXMULTISAMPLE_NONE = 0,
    GFXSGR_NO_CALIBRATION = 0,
};
struct GfxPresentParams {
    uint32_t backBufferWidth, backBufferHeight, backBufferFormat, backBufferCount;
    uint32_t multiSampleType, swapEffect;
    PlatWindow* deviceWindow;
    int32_t windowed, enableAutoDepthStencil;
    uint32_t autoDepthStencilFormat, flags, refreshRate, presentationInterval;
};

// The device: every drawing call of the graphics layer.
class GfxDevice {
public:
    virtual ~GfxDevice() = default;

    // Lifetime and loss. `TestCooperativeLevel` answers GFX_OK, GFX_ERR_DEVICELOST (nothing can be
    // drawn) or GFX_ERR_DEVICENOTRESET (`Reset` may be called now).
    virtual GfxResult TestCooperativeLevel() = 0;
    virtual GfxResult Reset(const GfxPresentParams& params) = 0;
    virtual GfxResult Present(PlatWindow* overrideWindow) = 0;
    virtual uint32_t GetAvailableTextureMem() = 0;
    virtual void SetGammaRamp(uint32_t flags, const GfxGammaRamp& ramp) = 0;
    virtual void Release(GfxObject* object) = 0;  // drops one reference; none is ignored

    // Textures and surfaces.
    virtual GfxResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                                    uint32_t pool, GfxTexture** out) = 0;
    virtual GfxResult CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                                        GfxTexture** out) = 0;
    virtual GfxResult CreateImageSurface(uint32_t width, uint32_t height, uint32_t format, GfxSurface** out) = 0;
    virtual GfxResult CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                                GfxSurface** out) = 0;
    virtual GfxResult GetSurfaceLevel(GfxTexture* texture, uint32_t level, GfxSurface** out) = 0;
    virtual GfxResult GetCubeMapSurface(GfxTexture* cube, uint32_t face, uint32_t level, GfxSurface** out) = 0;
    // Locks a rectangle (or the whole surface) of a surface; flags GFXLOCK_*. The bytes written
    // reach the texture at `UnlockRect`.
    virtual GfxResult LockRect(GfxSurface* surface, GfxLockedRect* out, const GfxRect* rect, uint32_t flags) = 0;
    virtual GfxResult UnlockRect(GfxSurface* surface) = 0;
    // Copies rectangles between surfaces of the same format (the whole source when `rects` is
    // none), to the given points of the destination (the same places when `points` is none).
    virtual GfxResult CopyRects(GfxSurface* src, const GfxRect* rects, uint32_t count, GfxSurface* dst,
                                const GfxPoint* points) = 0;

    // Targets, viewport, clear.
    virtual GfxResult GetRenderTarget(GfxSurface** out) = 0;
    virtual GfxResult GetDepthStencilSurface(GfxSurface** out) = 0;
    virtual GfxResult SetRenderTarget(GfxSurface* color, GfxSurface* depth) = 0;
    virtual GfxResult SetViewport(const GfxViewport& viewport) = 0;
    virtual GfxResult GetViewport(GfxViewport* out) = 0;
    virtual GfxResult Clear(uint32_t count, const GfxRect* rects, uint32_t flags, uint32_t color, float z,
                            uint32_t stencil) = 0;

    // Vertex data.
    virtual GfxResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                         GfxVertexBuffer** out) = 0;
    virtual GfxResult CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                        GfxIndexBuffer** out) = 0;
    // Locks `size` bytes from `offset` (size 0: to the end).
    virtual GfxResult LockVertexBuffer(GfxVertexBuffer* vb, uint32_t offset, uint32_t size, void** data,
                                       uint32_t flags) = 0;
    virtual GfxResult UnlockVertexBuffer(GfxVertexBuffer* vb) = 0;
    virtual GfxResult LockIndexBuffer(GfxIndexBuffer* ib, uint32_t offset, uint32_t size, void** data,
                                      uint32_t flags) = 0;
    virtual GfxResult UnlockIndexBuffer(GfxIndexBuffer* ib) = 0;
    virtual GfxResult SetStreamSource(uint32_t stream, GfxVertexBuffer* vb, uint32_t stride) = 0;
    virtual GfxResult SetIndices(GfxIndexBuffer* ib, uint32_t baseVertex) = 0;

    // Fixed-function state.
    virtual GfxResult SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual uint32_t GetRenderState(uint32_t state) = 0;
    virtual GfxResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual uint32_t GetTextureStageState(uint32_t stage, uint32_t type) = 0;
    virtual GfxResult SetTexture(uint32_t stage, GfxTexture* texture) = 0;
    virtual GfxResult SetTransform(uint32_t type, const GfxMatrix& matrix) = 0;
    virtual GfxResult GetTransform(uint32_t type, GfxMatrix* out) = 0;
    virtual GfxResult SetLight(uint32_t index, const GfxLight& light) = 0;
    virtual GfxResult GetLight(uint32_t index, GfxLight* out) = 0;
    virtual GfxResult LightEnable(uint32_t index, bool enable) = 0;
    virtual GfxResult GetLightEnable(uint32_t index, bool* out) = 0;
    virtual GfxResult SetMaterial(const GfxMaterial& material) = 0;
    // Whether the current stage and blend setup can be drawn, and in how many passes.
    virtual GfxResult ValidateDevice(uint32_t* passes) = 0;

    // Shaders. `SetVertexShader` takes a vertex format (even) or a program handle (odd). A vertex
    // program made while GFXRS_SOFTWAREVERTEXPROCESSING is on is a software program (both
    // backends run it alike). A declaration without a program text only names the vertex layout.
    virtual GfxResult CreateVertexShader(const GfxVertexElement* elements, uint32_t count,
                                         const GfxShaderProgram* program, uint32_t* handle) = 0;
    virtual GfxResult DeleteVertexShader(uint32_t handle) = 0;
    virtual GfxResult SetVertexShader(uint32_t fvfOrHandle) = 0;
    virtual GfxResult SetVertexShaderConstant(uint32_t reg, const float* data, uint32_t count) = 0;
    virtual GfxResult GetVertexShaderConstant(uint32_t reg, float* data, uint32_t count) = 0;
    virtual GfxResult CreatePixelShader(const GfxShaderProgram* program, uint32_t* handle) = 0;
    virtual GfxResult DeletePixelShader(uint32_t handle) = 0;
    virtual GfxResult SetPixelShader(uint32_t handle) = 0;  // 0: the texture-stage combiner
    virtual GfxResult SetPixelShaderConstant(uint32_t reg, const float* data, uint32_t count) = 0;
    virtual GfxResult GetPixelShaderConstant(uint32_t reg, float* data, uint32_t count) = 0;

    // Drawing.
    virtual GfxResult BeginScene() = 0;
    virtual GfxResult EndScene() = 0;
    virtual GfxResult DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primCount) = 0;
    virtual GfxResult DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                                           uint32_t primCount) = 0;
    virtual GfxResult DrawPrimitiveUP(uint32_t type, uint32_t primCount, const void* vertices, uint32_t stride) = 0;
    virtual GfxResult DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t primCount,
                                             const void* indices, uint32_t indexFormat, const void* vertices,
                                             uint32_t stride) = 0;
};

// The device factory and adapter queries (one per run).
class GfxDriver {
public:
    virtual ~GfxDriver() = default;
    virtual uint32_t GetAdapterCount() = 0;
    virtual GfxResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags, GfxAdapterIdentifier* out) = 0;
    virtual GfxResult GetDeviceCaps(uint32_t adapter, GfxDeviceCaps* out) = 0;
    virtual GfxResult CheckDeviceType(uint32_t adapter, uint32_t displayFormat, uint32_t backBufferFormat,
                                      bool windowed) = 0;
    virtual GfxResult CheckDeviceFormat(uint32_t adapter, uint32_t displayFormat, uint32_t usage, uint32_t resourceType,
                                        uint32_t format) = 0;
    virtual GfxResult CheckDepthStencilMatch(uint32_t adapter, uint32_t displayFormat, uint32_t renderTargetFormat,
                                             uint32_t depthFormat) = 0;
    virtual GfxResult CheckDeviceMultiSampleType(uint32_t adapter, uint32_t surfaceFormat, bool windowed,
                                                 uint32_t type) = 0;
    virtual GfxResult CreateDevice(uint32_t adapter, PlatWindow* focusWindow, uint32_t behaviour,
                                   GfxPresentParams* params, GfxDevice** out) = 0;
};

enum GfxBackend : int {
    GFX_BACKEND_GL = 0,    // OpenGL 3.3 core through SDL (a window, or the offscreen driver)
    GFX_BACKEND_NULL = 1,  // records calls; no display needed
};

// Which backend `gfx_CreateDriver` makes when asked for the default; chosen once at start-up.
void gfx_SetDefaultBackend(GfxBackend backend);
GfxBackend gfx_DefaultBackend();
// Makes the driver of a backend; none when the backend cannot start.
GfxDriver* gfx_CreateDriver(GfxBackend backend);

// The GL adapter reports every feature the graphics layer can use (transformed and lit vertices,
// vertex and pixel programs, cube maps, four texture stages). A filter set here edits that report
// before anyone sees it, so tests and settings can force the simpler paths; none removes it.
void gfx_SetCapsFilter(void (*filter)(GfxDeviceCaps* caps));
