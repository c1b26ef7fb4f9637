// The scene every model and person shot shares, on the device in use: a width x height viewport,
// a camera 60 degrees wide looking along +z at the origin from `distance`, white sky and ground
// light over a dark grey ambient, no fog in reach and no face culling (the sample models are not
// wound for it).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

struct ModelNode;

namespace fixtures {

void shot_SetScene(int width, int height, float distance);

// Loads one model from its file bytes (read from memory under any name) with the model system,
// buffers and materials ready and the scene above set; null when the model does not load. The bytes
// must outlive the model. shot_FreeModels undoes it.
ModelNode* shot_LoadModel(const std::vector<uint8_t>* bytes, int width, int height, float distance);
void shot_FreeModels();

// One frame of placed models drawn by `draw` on a black background: the draw calls counted, and on
// a device other than the null one the pixels read back (width x height, else left empty).
struct ShotFrame {
    std::vector<uint32_t> pixels;
    int32_t draws = 0;
};
ShotFrame shot_DrawFrame(bool readPixels, int width, int height, const std::function<void()>& draw);
// Lit (non-black) pixels in the left and right halves of a read-back frame.
std::array<int32_t, 2> shot_LitHalves(const ShotFrame& frame, int width, int height);

}  // namespace fixtures
