// The vertex and pixel programs that models are drawn with.
//
// The programs are not files: each is GLSL assembled at model-system start (and after every
// device reset) from small hand-written fragments, one per step of the lighting and coordinate
// maths, and handed to the device's program interface. Vertex programs read the constant
// registers c[0..95] that model drawing loads (c[0..3] the transposed world x view-projection,
// c[4..7] the transposed world, c[8] ambient, c[11] ground, c[12] sky, c[15] sun colour, c[16]
// the direction toward the sun with w 0.8, c[17] the camera, c[18].w draw alpha, c[20] fog,
// c[21..29] point lights, c[32..] the bone palette or the shadow projections, c[40..43] the
// inverse world); pixel programs read pc[4] sun, pc[5] ambient (layer 0 only) and pc[6] sky less
// ambient.
#pragma once

#include <cstdint>
#include <string>

#include "gfx/ghw.h"

// Vertex programs: rigid R1..R17 (index 0..16) and skinned K1..K16 (index 0..15).
enum : int { SHADER_RIGID = 17, SHADER_SKINNED = 16, SHADER_SKINNED_PLAIN = 12, SHADER_PIXEL = 13 };

// The 48 vertex-program handles; 0 where none was made.
struct ShaderHandles {
    uint32_t rigid[SHADER_RIGID];
    uint32_t skinned[SHADER_SKINNED];         // plain form; K13..K16 have none
    uint32_t skinnedTangent[SHADER_SKINNED];  // tangent form
    uint32_t declRigid;                       // declaration only: rigid layout
    uint32_t declSkinnedFixed;                // declaration only: skinned layout, UBYTE4 bones
    uint32_t declSkinnedTangentFixed;         // declaration only: skinned tangent layout
};

// Pixel programs PA..PM (index 0..12); all 0 without pixel programs.
enum ShaderPixel : int { PS_PA, PS_PB, PS_PC, PS_PD, PS_PE, PS_PF, PS_PG, PS_PH, PS_PI, PS_PJ, PS_PK, PS_PL, PS_PM };

struct ShaderState {
    ShaderHandles handles = {};
    uint32_t pixelHandles[SHADER_PIXEL] = {};
};
extern ShaderState shader_State;

// Vertex layouts of the three programs' declarations (bytes per vertex).
enum : uint32_t { SHADER_RIGID_STRIDE = 64, SHADER_SKINNED_STRIDE = 56, SHADER_SKINNED_TANGENT_STRIDE = 80 };

// Copies the device's capabilities into the module, less the features whose switch bits are
// set (bit 0 hardware transform, 1 vertex programs, 2 pixel programs, 3 indexed blending), and
// clears the module's fog-mode words (linear fog is the programs' only fog).
void shader_CopyCaps(uint32_t switches);
const GhwCaps& shader_Caps();
int32_t shader_FogMode(int which);  // 0 or 1

// Makes all vertex-program handles: for hardware processing when the device has hardware
// transform and usable vertex programs, else as software programs (which are made all the same).
void shader_BuildVertexShaders();
void shader_FreeVertexShaders();
// Makes the thirteen pixel programs when the module's capabilities allow them; else all stay 0.
void shader_BuildPixelShaders();
void shader_FreePixelShaders();

// The program texts (for the builders and the tests): rigid index 0..16, skinned index 0..15
// with or without the tangent inputs, pixel index 0..12; empty for an index out of range.
std::string shader_RigidText(int index);
std::string shader_SkinnedText(int index);
std::string shader_PixelText(int index);
