// One particle effect run and photographed: the graphics layer on the headless GL device or the
// null device, the definitions of a folder, the effect started ahead of a fixed camera, stepped
// and drawn once. Shared by tools/pfx_shot and the particle drawing tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "particles/ptlmgr.h"
#include "platform/gfxdev.h"

namespace fixtures {

struct PfxShot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;          // 0x00RRGGBB, top row first (zeros on the null device)
    std::vector<uint16_t> indices;         // the index buffer after the frame, quads_drawn x 6
    std::vector<ParticleVertex> vertices;  // the vertex buffer after the frame, quads_drawn x 4
    int32_t quads = 0, drawCalls = 0;
    int32_t live = 0;  // particles alive when drawn
};

// Mounts "<folder>/resource.pff" when there is one (loose files still come first), so that the
// particle definitions of the sample data's pack load; false when there is none.
bool pfxScene_MountPack(const std::string& folder);
// Starts the graphics layer with a hidden window; false when the backend cannot start.
bool pfxScene_Open(GfxBackend backend, int width, int height);
void pfxScene_Close();
// Loads the particle definitions of `folder` into a fresh particle layer and seeds its random
// source; the environment is daylight with the neutral gain colour.
void pfxScene_Load(const std::string& folder, uint32_t seed);
// Starts an effect 10 units ahead of the camera, pointing up; null when it does not start.
ParticleSystem* pfxScene_Start(const std::string& effect);
// Draws one frame over `background` with the level-of-detail scale and photographs it.
void pfxScene_Draw(uint32_t background, float lodScale, PfxShot* out);
// Loads the particle definitions of `folder` (its "ptl" and "tga" folders), starts `effect` 10
// units ahead of the camera (which looks along +x of the game, field of view 90 degrees), steps
// it `steps` times with the seed, draws one frame over `background` and photographs it. False
// when the effect does not start.
bool pfxScene_Shoot(const std::string& folder, const std::string& effect, int steps, uint32_t seed, uint32_t background,
                    PfxShot* out);
// The photograph as an 8-bit PCX (3-3-2 palette).
std::vector<uint8_t> pfxScene_Pcx(const PfxShot& shot);

}  // namespace fixtures
