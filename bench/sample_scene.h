// The sample map written to a scratch folder and loaded as a mission on a device of a backend, the
// main view set up over it and one pre-pass and cull made; the benchmarks of whole views share it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/math.h"
#include "engine/mem.h"
#include "gfx/ghw.h"
#include "gfx/ghw_objects.h"
#include "gfx/r3d.h"
#include "mission/mission.h"
#include "mission/mission_env.h"
#include "platform/window.h"
#include "program/game_commands.h"
#include "render/trn_mission.h"
#include "render/trn_view.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "terrain/trn_lod.h"
#include "terrain/view.h"
#include "terrain_writer.h"

namespace bench {

// Brings up a hidden window, a device and a terrain mission in one constructor, in a fixed order.
// The first failing check returns early with ok still false; the constructor has then finished
// normally, so the destructor still runs and cleans up from there. Callers have to test ok before
// using the view. The working folder is changed for the whole process while a scene lives.
constexpr int W = 320, H = 240;

struct SampleScene {
    PlatWindow* window = nullptr;
    std::string folder, oldCwd;
    bool ok = false;
    explicit SampleScene(GfxBackend backend) {
        program_InstallGameCommands();  // the commands and characters reach the game as in the program
        // The static initialiser runs once per process, so a later scene doesn't set the heap
        // sizes again.
        static bool heaps = [] {
            mem_SetHeapSizes(160u << 20, 16u << 20, 16u << 20);
            math_InitSinTable();
            return true;
        }();
        (void)heaps;
        // mkdtemp writes the final name over the X's in place, so it needs a writable string; if
        // it fails, folder stays empty and the destructor removes nothing.
        std::string tmpl = (std::filesystem::temp_directory_path() / "bench_terrain_XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return;
        folder = tmpl;
        oldCwd = std::filesystem::current_path().string();
        if (!fixtures::sample_AddTerrain(folder) || chdir(folder.c_str()) != 0) return;
        file_Init();
        gfx_SetDefaultBackend(backend);
        ghw_InstallObjectHooks();
        if (!plat_VideoStart()) return;
        window = plat_WindowCreate("bench", 0, 0, W, H, PLAT_WINDOW_HIDDEN);
        if (!window || ghw_Init() != 0 || ghw_CreateDevice(nullptr, window, 0, W, H, 1, 1, 3, 0) != 0) return;
        r3d_MissionInit(2000.0f);
        str_Copy(missionclock_State.name, sizeof missionclock_State.name, "sample");
        trn_StartMission({"sample", "sample", 0, 0});
        env_StartMission();
        ViewCamera c{};
        c.x = 150 << 16;
        c.y = -250 << 16;
        c.z = 60 << 16;
        // -0.06 * 2^32 truncates to -257698037, stored as 4037269259. The step through int32_t
        // matters, as converting a negative double straight to unsigned is undefined.
        c.pitch = uint32_t(int32_t(-0.06 * 4294967296.0));
        c.viewport_width = W;
        c.viewport_height = H;
        c.right = W - 1;
        c.bottom = H - 1;
        c.fov = 90 << 16;
        view_SetupFrustum(&view_State.current, &c);
        view_State.currentValid = 1;
        ghw_BeginScene();
        trn_PrepareFrame();
        trn_CullView(0);
        ghw_EndScene();
        // A cull that leaves nothing visible counts as a failed setup too.
        ok = trn_State.walk.visibleCount > 0;
    }
    ~SampleScene() {
        if (window && ghw_GetDevice()) {
            trn_EndMission();
            ghw_DestroyDevice();
        }
        ghw_Shutdown();
        if (window) plat_WindowDestroy(window);
        // Leaves the scratch folder before it is deleted; oldCwd is empty if no folder was made.
        if (!oldCwd.empty()) (void)chdir(oldCwd.c_str());
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
};

}  // namespace bench
