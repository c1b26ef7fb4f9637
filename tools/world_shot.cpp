// Draws a person of a data folder offscreen and writes the picture:
//   world_shot <folder> <out.tga> [action 0-255, name, or "-" for the bind pose] [updates] [--eye]
// The person ("SOLD01" with the "soldier" animation map) stands 3 ahead of the camera, facing
// right; the action plays for the given updates (default 20) before the picture is taken. Prints
// the parts drawn and the pixels lit. With --eye the picture is taken from the local player's eye at
// the camera, with the first-person weapon and its sight overlay over it. Runs on GL (SDL_VIDEODRIVER=offscreen works headless).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "character/animmap.h"
#include "character/bone.h"
#include "character/organic_pose.h"
#include "engine/math.h"
#include "gfx/ghw.h"
#include "gfx/ghw_objects.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "gfx/model_pool.h"
#include "gfx/r3d.h"
#include "eye_shot.h"
#include "image_fixtures.h"
#include "platform/gfxdev.h"
#include "platform/window.h"
#include "shot_scene.h"
#include "tool_folder.h"
#include "world/dcb.h"

namespace {

constexpr int kWidth = 64, kHeight = 96;


bool openDevice() {
    gfx_SetDefaultBackend(GFX_BACKEND_GL);
    ghw_InstallObjectHooks();
    PlatWindow* window = plat_VideoStart() ? plat_WindowCreate("world_shot", 0, 0, kWidth, kHeight, PLAT_WINDOW_HIDDEN) : nullptr;
    return window && ghw_Init() == 0 && ghw_CreateDevice(nullptr, window, 0, kWidth, kHeight, 1, 1, 3, 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool eye = argc > 3 && std::strcmp(argv[argc - 1], "--eye") == 0;
    if (eye) --argc;
    long action = -1, updates = 20;
    const bool bind = argc > 3 && std::strcmp(argv[3], "-") == 0;
    if (argc < 3 || argc > 5 ||
        (argc > 3 && !bind && !fixtures::parseCount(argv[3], 0, 255, &action) && (action = anim_GetIdByName(argv[3])) < 0) ||
        (argc > 4 && !fixtures::parseCount(argv[4], 0, 100000, &updates))) {
        std::fprintf(stderr, "usage: world_shot <folder> <out.tga> [action 0-255, name or -] [updates] [--eye]\n");
        return 2;
    }
    fixtures::ToolFolder folder;
    if (!folder.open("world_shot", argv[1])) return 1;
    if (!openDevice()) {
        std::fprintf(stderr, "world_shot: no graphics device\n");
        return 1;
    }
    math_InitSinTable();
    r3d_MissionInit(100.0f);
    model_InitSystem(R3D_SWITCH_NO_VS | R3D_SWITCH_NO_PS);
    DCB person{};
    person.model = model_Load("SOLD01", nullptr);
    if (!person.model || person.model->renderModelCount < 1) {
        std::fprintf(stderr, "world_shot: no person model \"SOLD01\"\n");
        return 1;
    }
    model_CreateBuffers();
    model_BuildMaterials();
    person.pos[2] = -static_cast<int32_t>(0.85 * 65536);  // the body centred on the picture
    person.hit_points = 100;

    animmap_Init();
    bone_Init(kBoneMaxBones, 62.0f, anim_NextVariantCB);
    if (!bind) {
        animmap_Load("soldier", kAnimMapSeed, nullptr);
        person.anim = animmap_CreateInstance(&person);
        person.goal_id = action < 0 ? 0 : static_cast<int32_t>(action);
        AnimMotion motion;
        for (long u = 0; person.anim && u < updates; ++u) anim_Update(&motion, person.anim, &person);
    }

    fixtures::shot_SetScene(kWidth, kHeight, 3.0f);
    MatrixF pose[kPoseParts];
    organic_ComputePose(pose, &person, nullptr, nullptr, nullptr);
    ghw_BeginScene();
    ghw_SetClearColor(0xFF000000);
    ghw_Clear(nullptr, 3);
    model_Draw(person.model->renderModels[0], pose);
    int32_t eyeDraws = -1;
    if (eye) {
        fixtures::EyeWeapon weapon(3.0f);
        model_CreateBuffers();
        model_BuildMaterials();
        eyeDraws = weapon.Draw();
    }
    ghw_EndScene();
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, 0);
    const int32_t shot = ghw_GetSnapshot(nullptr, pixels.data(), int32_t(pixels.size()), 1);
    int lit = 0;
    for (uint32_t& p : pixels) {
        lit += (p & 0xFFFFFF) != 0;
        p |= 0xFF000000u;
    }
    const std::vector<uint8_t> tga = fixtures::makeTgaArgb(kWidth, kHeight, pixels);
    FILE* out = std::fopen(argv[2], "wb");
    const bool written = out && std::fwrite(tga.data(), 1, tga.size(), out) == tga.size();
    if (out) std::fclose(out);
    std::printf("action %d parts %d lit %d\n", person.anim ? person.anim->action : -1,
                person.model->renderModels[0]->segmentCount, lit);
    if (eye) std::printf("eye weapon draws %d\n", eyeDraws);

    animmap_Shutdown();
    model_FreeMaterials();
    model_ClearVBFlags();
    model_FreeAll();
    ghw_DestroyDevice();
    ghw_Shutdown();
    if (shot != 0 || !written) {
        std::fprintf(stderr, "world_shot: could not %s\n", shot != 0 ? "read the picture back" : "write the picture");
        return 1;
    }
    return 0;
}
