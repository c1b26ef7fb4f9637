// Face rigs (".GRM" text) written from the format, and the sample face: a rig over a 5 x 5 grid of
// the face texture whose brow and mouth rows move with the gestures, its base, ".MDT" and eye
// textures.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pff_writer.h"

namespace fixtures {

struct GrmVertex {
    float x, y;
    std::string group;
};
struct GrmParm {
    float dx, dy;
    std::string group;
};
struct GrmGesture {
    std::string name;
    std::vector<GrmParm> parms;
};
struct GrmRig {
    std::string base;                      // "basetexture"; empty: no line
    std::string eyeTexture1, eyeTexture2;  // "eyetexture" when both are set
    std::vector<GrmVertex> vertices;
    std::vector<std::array<int, 3>> triangles;
    std::vector<GrmGesture> gestures;
    bool eyeLines = false;  // "eyesize", "eye1center", "eye2center" and "eyelimits" with these
    float eyeSize[2] = {0.04f, 0.06f};
    float eye1[2] = {0.35f, 0.5f};
    float eye2[2] = {0.65f, 0.5f};
    float eyeLimits[2] = {0.03f, 0.01f};
};

// The rig as ".GRM" text, each keyword's count line before its records, lines ended by `lineEnd`.
std::string grmText(const GrmRig& rig, const char* lineEnd = "\r\n");
std::vector<uint8_t> grmBytes(const GrmRig& rig, const char* lineEnd = "\r\n");

// The sample rig over "FACE01" textures: vertices of group "brow" in row 1 and "mouth" in row 3
// of the grid; every gesture of the game named, "ANGRY" lowering the brow by 0.1 and "HAPPY"
// raising the mouth by 0.1.
GrmRig grmSampleRig();
// The sample face texture (64 x 64): red grows with the column, green with the row, so a pixel
// tells where in the texture it was sampled.
std::vector<uint32_t> sampleFacePixels();
constexpr uint32_t kSampleEyeColor = 0xFF2040F0;

}  // namespace fixtures
