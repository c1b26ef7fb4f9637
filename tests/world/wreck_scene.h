// The sample five-part wreck model loaded from memory with its buffers and passes on the shot
// device in use, before the shared shot scene (camera 5 units back): the drawing tests of the
// world draw it. The model system is emptied again when the scene goes.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "gfx/model_cache.h"
#include "gfx/r3d.h"
#include "model_shot.h"
#include "sample_wrecks.h"
#include "shot_scene.h"

namespace worldtest {

struct WreckScene {
    ModelNode* node = nullptr;
    WreckScene(int32_t width, int32_t height) {
        bytes() = fixtures::mdl_Write(fixtures::sampleWreckModel());
        model_SetReader(read);
        r3d_MissionInit(100.0f);
        model_InitSystem(0x6);
        node = model_Load("SAMPLEWRECK", nullptr);
        EXPECT_NE(nullptr, node);
        if (!node) return;
        model_CreateBuffers();
        model_BuildMaterials();
        fixtures::shot_SetScene(width, height, 5.0f);
        math_InitSinTable();
    }
    ~WreckScene() {
        model_FreeMaterials();
        model_ClearVBFlags();
        model_FreeAll();
        model_SetReader(nullptr);
    }
    WreckScene(const WreckScene&) = delete;
    WreckScene& operator=(const WreckScene&) = delete;

private:
    static std::vector<uint8_t>& bytes() {
        static std::vector<uint8_t> b;
        return b;
    }
    static int32_t read(ModelNode* n, const char*) { return model_ReadMemory(n, bytes().data(), bytes().size()); }
};

// Lit pixels (0x00RRGGBB not black) in the left and right halves of a frame.
inline std::array<int32_t, 2> LitHalves(const std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
    std::array<int32_t, 2> n{0, 0};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) n[x < width / 2 ? 0 : 1] += (pixels[size_t(y) * width + x] & 0xFFFFFF) != 0;
    return n;
}

}  // namespace worldtest
