// Draws a person of a data folder offscreen and writes the picture:
//   world_shot <folder> <out.tga> [action 0-255, name, or "-" for the bind pose] [updates] [--eye]
//              [--size WxH] [--turn DEG] [--model NAME]
// The person ("SOLD01", or the model NAME, with the "soldier" animation map) stands 3 ahead of the
// camera, its back to it, turned DEG degrees to the left; the picture is 64 x 96 unless sized. The
// action plays for the given updates (default 20) before the picture is taken. Prints
// the parts drawn and the pixels lit. With --eye the picture is taken from the local player's eye at
// the camera, with the first-person weapon and its sight overlay over it. Runs on GL
// (SDL_VIDEODRIVER=offscreen works headless).
//
// Or starts a mission of the folder as the program starts one from the menus (the real mission
// start, its wait for a key answered), runs it headless and draws its objects through their visual
// classes:
//   world_shot <folder> <mission.bms> <ticks> <x,y,z,yaw,pitch | chase> <out.pcx> [--null]
// from a fixed camera (world units and degrees; yaw 0 looks along +x) or the target camera
// chasing the local player, on the GL device, or with
// --null on the null device (no picture; the draws are counted all the same). Prints the objects
// drawn, the device's draw calls and the pixels lit. With --pilot FILE the mission's gunship flies
// from a controls file (tools/lib/pilot_run.h) for the ticks, and the camera "gunship" chases it
// from outside while "cockpit" looks from its pilot's eye (the cockpit model alone is drawn; the eye's
// place and the gunship's are printed). With
// --menu squad the local player opens the squad-order menu after the ticks: the room markers and
// the menu are drawn over the picture, and the menu's rows are printed with the pixels the markers
// and the menu changed inside the menu's panel and outside it. --place X,Y puts the local player
// there before the ticks (so that its team may be offered the room whose entrance it stands on). With --menu farp (and
// --pilot) the gunship opens the arming point's menu after the ticks (the mission start loaded the
// layout "farppos.def" and its pictures), the menu is drawn over the picture, and its
// state, the pictures loaded, the pictures drawn and the labels it showed are printed.
#include <strings.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ai/ai_frame.h"
#include "ai/farp.h"
#include "ai/gunship.h"
#include "ai/nav.h"
#include "ai/team.h"
#include "ai/teamtask.h"
#include "ai/wing.h"
#include "character/cmdact.h"
#include "character/organic_pose.h"
#include "character/player.h"
#include "engine/file.h"
#include "engine/math.h"
#include "engine/mem.h"
#include "engine/scramble.h"
#include "engine/text.h"
#include "eye_shot.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/ghw_objects.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "gfx/model_pool.h"
#include "gfx/r3d.h"
#include "gfx/translucent.h"
#include "image_fixtures.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "model_shot.h"
#include "net/netmode.h"
#include "pilot_run.h"
#include "platform/bytes.h"
#include "platform/gfxdev.h"
#include "platform/window.h"
#include "program/gunship_hooks.h"
#include "program/loop.h"
#include "program/main.h"
#include "program/mission_frame.h"
#include "program/mission_hooks.h"
#include "render/render_state.h"
#include "render/world_pass.h"
#include "shot_scene.h"
#include "tool_fixed.h"
#include "tool_folder.h"
#include "world/animmap.h"
#include "world/bone.h"
#include "world/cam.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/tick.h"
#include "write_bytes.h"

namespace {

constexpr int kPersonWidth = 64, kPersonHeight = 96;

bool openDevice(int width, int height) {
    gfx_SetDefaultBackend(GFX_BACKEND_GL);
    ghw_InstallObjectHooks();
    PlatWindow* window =
        plat_VideoStart() ? plat_WindowCreate("world_shot", 0, 0, width, height, PLAT_WINDOW_HIDDEN) : nullptr;
    return window && ghw_Init() == 0 && ghw_CreateDevice(nullptr, window, 0, width, height, 1, 1, 3, 0) == 0;
}

bool openDeviceSized(GfxBackend backend, int32_t width, int32_t height) {
    gfx_SetDefaultBackend(backend);
    ghw_InstallObjectHooks();
    PlatWindow* window =
        plat_VideoStart() ? plat_WindowCreate("world_shot", 0, 0, width, height, PLAT_WINDOW_HIDDEN) : nullptr;
    return window && ghw_Init() == 0 && ghw_CreateDevice(nullptr, window, 0, width, height, 1, 1, 3, 0) == 0;
}

// "x,y,z,yaw,pitch" in world units and degrees.
bool parseCamera(const char* text, double out[5]) {
    return std::sscanf(text, "%lf,%lf,%lf,%lf,%lf", &out[0], &out[1], &out[2], &out[3], &out[4]) == 5;
}

// Every object with a model drawn at level 0 through its definition's draw function (or its
// model's own), as the world pass does; the count of objects drawn.
int32_t drawObjects() {
    int32_t drawn = 0;
    for (const DcbSpan& span : dcb_ObjectArrays())
        for (int32_t i = 0; i < span.count; ++i) {
            DCB* o = &span.array[i];
            ModelNode* model = o->def_index ? dcb_ChooseModel(o) : nullptr;
            if (!model || model->renderModelCount < 1 || !model->renderModels[0]) continue;
            const ModelDrawFn own = model_GetLevelDraw(model, 0);
            if (o->def && o->def->draw) o->def->draw(model->renderModels[0], nullptr, o, 0);
            else if (own) own(model->renderModels[0], nullptr, o, 0);
            else continue;
            ++drawn;
        }
    return drawn;
}

// "X,Y" in world units.
bool parsePlace(const char* text, double at[2]) {
    char* end = nullptr;
    at[0] = std::strtod(text, &end);
    if (end == text || *end != ',') return false;
    const char* second = end + 1;
    at[1] = std::strtod(second, &end);
    return end != second && !*end && at[0] > -30000 && at[0] < 30000 && at[1] > -30000 && at[1] < 30000;
}

// Frees the object arrays and the game's texts; with `started`, first releases what the mission
// holds, as the program's tear-down does.
void endMission(bool started = true) {
    if (started) Vudavo_Clear();
    dcb_FreeArrays();
    if (text_State.gameBank) mem_Free(text_State.gameBank);
    text_State.gameBank = nullptr;
}

// Starts the mission as the program starts a single-player mission from the menus: the real start
// through "Game Loop"'s entry with the program's hooks (the loading screens, the objects bound to
// their models and sized from them, the local player equipped, the script and the start events
// run). Its key wait is answered as a player would. False, with the reason printed, when the
// start did not leave the mission running.
bool startMission(const char* mission) {
    if (dcb_AllocArrays() != 1) {
        std::fprintf(stderr, "world_shot: no memory\n");
        return false;
    }
    // Loose files of the folder are read before the packs' copies.
    file_SetLooseFirst(1);
    itemdef_Load("items.def", kScrambleDefinitionSeed);
    itemdef_LoadHitPointFile("hparmdta.csv", kScrambleDefinitionSeed);
    itemdef_BindClasses();
    // The game's texts (the menus' rows and labels among them), as the program reads them at its
    // own start, before any mission.
    text_State.gameBank = text_LoadBank("gametext.bin", 4096);
    server_SetNetworked(0);
    server_SetHost(1);
    mission_Reset();
    event_Reset();
    program_InstallMissionHooks();
    program_InstallGunshipHooks();
    mission_State.localPlayer = 1;
    // A loose mission is read from the disk, one of the packs' from its pack, as the menus name them.
    // (The tool works in the folder.)
    std::error_code ec;
    mission_State.missionOnDisk = std::filesystem::is_regular_file(mission, ec) ? 1 : 0;
    if (!world_CheckMissionFile(mission, mission_State.missionOnDisk)) {
        std::fprintf(stderr, "world_shot: no mission %s in the folder or its packs that the game loads\n", mission);
        endMission(false);
        return false;
    }
    mission_State.seed = 0;
    str_Copy(mission_State.missionFile, sizeof mission_State.missionFile, mission);
    plat_ScriptAnswerKey(' ');
    mission_InitLoop();
    if (const LoopState* next = loop_GetNextState()) {
        std::fprintf(stderr, "world_shot: the mission %s did not start (the start went on to \"%s\")\n", mission,
                     next->name);
        endMission();
        return false;
    }
    return true;
}

int missionShot(int argc, char** argv) {
    constexpr int32_t W = 160, H = 120;
    long ticks = 0;
    double cam[5];
    bool null = false, optionsOk = argc >= 6;
    const char* pilotFile = nullptr;
    bool squadMenu = false, farpMenu = false, place = false;
    double placeAt[2] = {};
    for (int i = 6; i < argc; ++i) {
        if (std::strcmp(argv[i], "--null") == 0) null = true;
        else if (std::strcmp(argv[i], "--place") == 0 && i + 1 < argc)
            place = parsePlace(argv[++i], placeAt), optionsOk = optionsOk && place;
        else if (std::strcmp(argv[i], "--pilot") == 0 && i + 1 < argc) pilotFile = argv[++i];
        else if (std::strcmp(argv[i], "--menu") == 0 && i + 1 < argc && std::strcmp(argv[i + 1], "squad") == 0)
            squadMenu = true, ++i;
        else if (std::strcmp(argv[i], "--menu") == 0 && i + 1 < argc && std::strcmp(argv[i + 1], "farp") == 0)
            farpMenu = true, ++i;
        else optionsOk = false;
    }
    const bool chase = argc > 4 && std::strcmp(argv[4], "chase") == 0;
    const bool gunshipCam = argc > 4 && pilotFile && std::strcmp(argv[4], "gunship") == 0;
    const bool cockpitCam = argc > 4 && pilotFile && std::strcmp(argv[4], "cockpit") == 0;
    if (!optionsOk || (farpMenu && !pilotFile) || !fixtures::parseCount(argv[3], 0, 100000, &ticks) ||
        (!chase && !gunshipCam && !cockpitCam && !parseCamera(argv[4], cam))) {
        std::fprintf(stderr,
                     "usage: world_shot <folder> <mission.bms> <ticks> <x,y,z,yaw,pitch | chase | gunship | cockpit> "
                     "<out.pcx> [--null] [--pilot FILE] [--place X,Y] [--menu squad | --menu farp (with --pilot)]\n");
        return 2;
    }
    const GfxBackend backend = null ? GFX_BACKEND_NULL : GFX_BACKEND_GL;
    if (!openDeviceSized(backend, W, H)) {
        std::fprintf(stderr, "world_shot: the graphics device does not start\n");
        return 1;
    }
    math_InitSinTable();
    model_InitSystem(R3D_SWITCH_NO_VS | R3D_SWITCH_NO_PS);
    fixtures::ToolFolder folder;
    if (!folder.open("world_shot", argv[1]) || !startMission(argv[2])) return 1;
    if (pilotFile) {
        std::vector<fixtures::PilotLine> lines;
        std::string problem;
        if (!fixtures::pilot_ReadFile(pilotFile, &lines, &problem) || !fixtures::pilot_Start(lines, false)) {
            std::fprintf(stderr, "world_shot: --pilot: %s\n",
                         problem.empty() ? "the mission has no gunship" : problem.c_str());
            endMission();
            return 1;
        }
    }
    if (place && localperson_State.object) {
        DCB* p = localperson_State.object;
        p->pos[0] = fixtures::tool_FixedUnits(placeAt[0]);
        p->pos[1] = fixtures::tool_FixedUnits(placeAt[1]);
        p->flags |= DCB_PLAYER_SLOT;  // the local player's person, as the program's start marks it
        // Stepped there: the navigation node it stands on, as its own movement would note it.
        if (PersonExt* x = p->person_ext) {
            x->prev_node = x->cur_node;
            x->cur_node = static_cast<int16_t>(ainav_FindNearestNode(p->pos, 0x80000, nullptr));
        }
    }
    if (chase) cam_SetTarget(localperson_State.object, 1);
    if (gunshipCam) cam_SetTarget(gunship_State.localGunship, 1);
    for (long t = 1; t <= ticks; ++t) {
        if (pilotFile) fixtures::pilot_BeforeTick(int32_t(t));
        frame_WorldTick(int32_t(t));
        if (pilotFile) fixtures::pilot_AfterTick(int32_t(t));
        if (chase || gunshipCam) cam_SmoothTarget();
    }
    if (squadMenu) {
        mission_LoadFonts(W);  // the menu's bold font, as a mission start on this screen loads it
        wing_OpenMenu(localperson_State.object);
    }
    if (farpMenu) {
        mission_LoadFonts(W);  // the labels' bold font
        farp_OpenMenu(gunship_State.localGunship);
    }

    fixtures::shot_SetScene(W, H, 0.0f);
    PosRecord eye{fixtures::tool_FixedUnits(cam[0]),
                  fixtures::tool_FixedUnits(cam[1]),
                  fixtures::tool_FixedUnits(cam[2]),
                  int32_t(math_RadiansToAngle(cam[3] * 3.141592653589793 / 180.0)),
                  int32_t(math_RadiansToAngle(cam[4] * 3.141592653589793 / 180.0)),
                  0};
    if (chase || gunshipCam) {
        cam_Update();
        eye = {cam_State.position[0], cam_State.position[1], cam_State.position[2],
               cam_State.yaw,         cam_State.pitch,       cam_State.roll};
    }
    if (cockpitCam) {
        // The pilot's own view: the gunship draws its cockpit model alone.
        cam_State.mode = kCamEye;
        cmdact_State.viewWord |= 1;
        gunship_EyePoint(gunship_State.localGunship, &eye);
        const DCB* g = gunship_State.localGunship;
        std::printf("cockpit eye %.2f %.2f %.2f gunship %.2f %.2f %.2f\n", eye.x / 65536.0, eye.y / 65536.0,
                    eye.z / 65536.0, g->pos[0] / 65536.0, g->pos[1] / 65536.0, g->pos[2] / 65536.0);
    }
    MatrixF placed;
    math_ObjectMatrixF(&placed, &eye);
    const MatrixF view = math_InvertF(&placed);
    r3d_SetCamera(&view, 60.0f);
    render_State.hiddenCells = 0;
    ghw_BeginScene();
    ghw_SetClearColor(0xFF000000);
    ghw_Clear(nullptr, 3);
    r3d_ResetFrameStats();
    const int32_t drawn = drawObjects();
    r3d_FlushTranslucent();
    // The view before the markers and the menu, to tell what they add.
    std::vector<uint32_t> before;
    if (squadMenu && !null) {
        before.assign(size_t(W) * H, 0);
        ghw_GetSnapshot(nullptr, before.data(), int32_t(before.size()), 1);
    }
    if (squadMenu) {
        dcb_EnableItemType(itemdef_FindById(kAiRoomMarkerItem));
        ai_DrawRoomMarkers();
    }
    r3d_FlushTranslucent();
    if (squadMenu) {
        draw2d_State.screen = Canvas2D{W, H, 0, 0, W - 1, H - 1};
        wing_DrawMenu();
        std::printf("squad menu %s, page %d, team size %d, room markers %d\n", wing_State.open ? "open" : "closed",
                    wing_State.page, ai_GetPlayerTeamSize(), aiteamtask_State.markersDrawn);
        for (int32_t i = 0; i < wing_State.drawnCount; ++i)
            std::printf("  row %d colour %06X %s\n", i, wing_State.drawn[i].colour & 0xFFFFFF,
                        wing_State.drawn[i].text ? wing_State.drawn[i].text : "");
    }
    if (farpMenu) {
        draw2d_State.screen = Canvas2D{W, H, 0, 0, W - 1, H - 1};
        const int32_t before = farp_State.drawCalls;
        farp_DrawMenu();
        int32_t loaded = 0;
        for (const HudPicture& p : farp_State.pieces) loaded += p.material ? 1 : 0;
        std::printf("farp menu %s, pictures %d, drawn %d, skipped lines %d\n", farp_State.menuOpen ? "open" : "closed",
                    loaded, farp_State.drawCalls - before, farp_State.skippedLines);
        for (int32_t i = 0; i < 9; ++i)
            std::printf("  farp label %d %s\n", i, farp_State.labels[i] ? farp_State.labels[i] : "(none)");
    }
    fixtures::ShotResult shot;
    int32_t triangles = 0, vertices = 0;
    r3d_GetFrameStats(&triangles, &vertices, &shot.draws);
    ghw_EndScene();
    shot.pixels.assign(size_t(W) * H, 0);
    if (!null) ghw_GetSnapshot(nullptr, shot.pixels.data(), int32_t(shot.pixels.size()), 1);
    int lit = 0;
    for (uint32_t p : shot.pixels) lit += (p & 0xFFFFFF) != 0;
    if (!before.empty()) {
        // Pixels the markers and the menu changed, inside the menu's panel and outside it.
        int32_t l = wing_State.panel[0], t = wing_State.panel[1], r = wing_State.panel[2], b = wing_State.panel[3];
        draw2d_ToScreen(&draw2d_State.screen, &l, &t);
        draw2d_ToScreen(&draw2d_State.screen, &r, &b);
        int inside = 0, outside = 0;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const size_t i = size_t(y) * W + x;
                if ((before[i] & 0xFFFFFF) == (shot.pixels[i] & 0xFFFFFF)) continue;
                const bool in = wing_State.open && x >= l && x <= r && y >= t && y <= b;
                (in ? inside : outside) += 1;
            }
        std::printf("squad changed %d in the panel %d,%d-%d,%d, %d outside\n", inside, l, t, r, b, outside);
    }
    errno = 0;
    const bool written = fixtures::shot_WritePcx(shot, W, H, argv[5]);
    const int writeError = errno;
    std::printf("objects %d draws %d lit %d\n", drawn, shot.draws, lit);
    if (squadMenu || farpMenu) mission_FreeFonts();
    endMission();
    model_FreeMaterials();
    model_ClearVBFlags();
    model_FreeAll();
    ghw_DestroyDevice();
    ghw_Shutdown();
    if (!written) {
        std::fprintf(stderr, "world_shot: cannot write %s: %s\n", argv[5], fixtures::writeReason(writeError));
        return 1;
    }
    return 0;
}

}  // namespace

// Takes the person picture's options "--size WxH", "--turn DEG" and "--model NAME" out of the
// arguments; false for a value that does not read.
bool takePersonOptions(int* argc, char** argv, int* width, int* height, long* turn, const char** model) {
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const char* next = i + 1 < *argc ? argv[i + 1] : nullptr;
        if (std::strcmp(argv[i], "--size") == 0) {
            char tail = 0;
            if (!next || std::sscanf(next, "%dx%d%c", width, height, &tail) != 2 || *width < 16 || *height < 16 ||
                *width > 2048 || *height > 2048)
                return false;
            ++i;
        } else if (std::strcmp(argv[i], "--turn") == 0) {
            if (!next || !fixtures::parseCount(next, 0, 359, turn)) return false;
            ++i;
        } else if (std::strcmp(argv[i], "--model") == 0) {
            if (!next || !*next) return false;
            *model = next;
            ++i;
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;
    return true;
}

int main(int argc, char** argv) {
    main_RegisterClasses();  // the item classes and models bind the game's functions
    const size_t n = argc > 2 ? std::strlen(argv[2]) : 0;
    if (n > 4 && strcasecmp(argv[2] + n - 4, ".bms") == 0) return missionShot(argc, argv);
    int width = kPersonWidth, height = kPersonHeight;
    long turn = 0;
    const char* modelName = "SOLD01";
    if (!takePersonOptions(&argc, argv, &width, &height, &turn, &modelName)) {
        std::fprintf(stderr, "world_shot: --size takes WxH (16 to 2048), --turn 0-359 degrees, --model a name\n");
        return 2;
    }
    const bool eye = argc > 3 && std::strcmp(argv[argc - 1], "--eye") == 0;
    if (eye) --argc;
    long action = -1, updates = 20;
    const bool bind = argc > 3 && std::strcmp(argv[3], "-") == 0;
    if (argc < 3 || argc > 5 ||
        (argc > 3 && !bind && !fixtures::parseCount(argv[3], 0, 255, &action) &&
         (action = anim_GetIdByName(argv[3])) < 0) ||
        (argc > 4 && !fixtures::parseCount(argv[4], 0, 100000, &updates))) {
        std::fprintf(stderr, "usage: world_shot <folder> <out.tga> [action 0-255, name or -] [updates] [--eye]\n");
        return 2;
    }
    fixtures::ToolFolder folder;
    if (!folder.open("world_shot", argv[1])) return 1;
    if (!openDevice(width, height)) {
        std::fprintf(stderr, "world_shot: the graphics device does not start\n");
        return 1;
    }
    math_InitSinTable();
    r3d_MissionInit(100.0f);
    model_InitSystem(R3D_SWITCH_NO_VS | R3D_SWITCH_NO_PS);
    DCB person{};
    person.model = model_Load(modelName, nullptr);
    if (!person.model || person.model->renderModelCount < 1) {
        std::fprintf(stderr, "world_shot: no person model \"%s\"\n", modelName);
        return 1;
    }
    model_CreateBuffers();
    model_BuildMaterials();
    person.pos[2] = -static_cast<int32_t>(0.85 * 65536);  // the body centred on the picture
    person.hit_points = 100;
    person.yaw = person.prev_pos[3] = person.lower_yaw = person.upper_yaw =
        static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(turn) * 0x100000000ull / 360));

    animmap_Init();
    bone_Init(kBoneMaxBones, 62.0f, anim_NextVariantCB);
    if (!bind) {
        animmap_Load("soldier", kAnimMapSeed, nullptr);
        person.anim = animmap_CreateInstance(&person);
        person.goal_id = action < 0 ? 0 : static_cast<int32_t>(action);
        AnimMotion motion;
        for (long u = 0; person.anim && u < updates; ++u) anim_Update(&motion, person.anim, &person);
    }

    fixtures::shot_SetScene(width, height, 3.0f);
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
    std::vector<uint32_t> pixels(size_t(width) * height, 0);
    const int32_t shot = ghw_GetSnapshot(nullptr, pixels.data(), int32_t(pixels.size()), 1);
    int lit = 0;
    for (uint32_t& p : pixels) {
        lit += (p & 0xFFFFFF) != 0;
        p |= 0xFF000000u;
    }
    const bool written = fixtures::writeBytes(argv[2], fixtures::makeTgaArgb(width, height, pixels));
    std::printf("action %d parts %d lit %d\n", person.anim ? person.anim->action : -1,
                person.model->renderModels[0]->segmentCount, lit);
    if (eye) std::printf("eye weapon draws %d\n", eyeDraws);

    animmap_Shutdown();
    model_FreeMaterials();
    model_ClearVBFlags();
    model_FreeAll();
    ghw_DestroyDevice();
    ghw_Shutdown();
    if (shot != 0) {
        std::fprintf(stderr, "world_shot: %s: the picture cannot be read back from the device\n", argv[2]);
        return 1;
    }
    if (!written) {
        std::fprintf(stderr, "world_shot: cannot write %s\n", fixtures::writeFailure().c_str());
        return 1;
    }
    return 0;
}
