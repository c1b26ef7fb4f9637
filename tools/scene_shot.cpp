// scene_shot <folder> [options]: draws a map of the folder (default "sample") from a camera
// offscreen through the terrain views and writes the frame as a 24-bit PCX file.
//
// Options: --null (the null device: nothing is drawn, the passes are counted), --map NAME,
// --camera X Y Z (world units), --yaw DEG, --pitch DEG, --fov DEG, --size WxH,
// --scorch X Y (an impact scorch on the ground there first), --water H (the water plane at H units in
// place of the environment's; 0: no water), --mapview (the command map's view
// of the colour map over the top right), --objects H (a building and two people through the world
// pass, the camera H units over the ground), --people N (N of the folder's soldiers of "items.def"
// 10 units ahead of the camera, drawn through their visual class and model as the program draws
// them, the camera 1.7 units over the ground unless placed; the frame's drawn things are printed
// "drew: ..."), --frame normal|night|scope|nightscope|binoculars
// (a whole mission frame from a local player's own view: plain, with night vision, through a raised
// scope without or with night vision, or night vision through binoculars), --hud (the HUD over the
// frame, laid out by the folder's "hudpos.def"; --mappage 1|2 opens the small or full map page), --cmap TAB (the
// command map open on tab 0..5 after --mouse X Y in its 640x480 input space and --click; its buttons
// are printed "cmap button: ..."), --overlay quit|score|briefing|objectives|recent|
// emotes|pause|help|legend|endgame|endstats|serverinfo (that window over a whole frame; its draws are printed
// "overlay: ...", and each text that leaves its box "overlay misfit: ..."), --page N (the window's page), --stats FILE (writes the statistics file of the
// built end-of-game table into the folder and ends), --out FILE (default "<map>.pcx" in the folder).
// Prints "<map>: P patches, T triangles, N tiles, D decals", and for a frame "steps: ..." in order.
// The sample map's lake fills the hollow around (100, -100): "--camera 100 -140 60 --yaw 90
// --pitch -45" looks down into it.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model_shot.h"
#include "overlay_shot.h"
#include "program/game_commands.h"
#include "program/main.h"
#include "scene_shot.h"
#include "write_bytes.h"

namespace {

bool real(const char* text, double lo, double hi, double* out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (!end || *end || end == text || !(v >= lo && v <= hi)) return false;
    *out = v;
    return true;
}

int usage() {
    std::fprintf(
        stderr,
        "usage: scene_shot <folder> [--null] [--map NAME] [--camera X Y Z] [--yaw DEG] [--pitch DEG] [--fov DEG]"
        " [--size WxH] [--scorch X Y] [--water H] [--mapview] [--objects H] [--people N] [--frame "
        "normal|night|scope|nightscope|binoculars] [--hud [--mappage 1|2]] [--cmap TAB [--mouse X Y] [--click]] "
        "[--overlay NAME] [--page N] [--stats FILE] "
        "[--out FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    main_RegisterClasses();         // the item classes and models bind the game's functions
    program_InstallGameCommands();  // the commands and characters reach the game as in the program
    if (argc < 2) return usage();
    fixtures::SceneShotOptions o;
    std::string out, stats;
    double page = 0, mouseY = 0;
    bool cameraGiven = false;
    const double far = 1.0e6;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        auto has = [&](int n) { return i + n < argc; };
        if (a == "--null") {
            o.backend = GFX_BACKEND_NULL;
        } else if (a == "--mapview") {
            o.mapView = true;
        } else if (a == "--map" && has(1) && std::strlen(argv[i + 1]) < 60) {
            o.map = argv[++i];
        } else if (a == "--camera" && has(3) && real(argv[i + 1], -far, far, &o.x) &&
                   real(argv[i + 2], -far, far, &o.y) && real(argv[i + 3], -far, far, &o.z)) {
            cameraGiven = true;
            i += 3;
        } else if (a == "--scorch" && has(2) && real(argv[i + 1], -far, far, &o.scorchX) &&
                   real(argv[i + 2], -far, far, &o.scorchY)) {
            o.scorch = true;
            i += 2;
        } else if (a == "--yaw" && has(1) && real(argv[i + 1], -360, 360, &o.yawDegrees)) {
            ++i;
        } else if (a == "--pitch" && has(1) && real(argv[i + 1], -89, 89, &o.pitchDegrees)) {
            ++i;
        } else if (a == "--water" && has(1) && real(argv[i + 1], 0, 10000, &o.waterHeight)) {
            ++i;
        } else if (a == "--objects" && has(1) && real(argv[i + 1], 0.1, 100, &o.aboveGround)) {
            o.objects = true;
            ++i;
        } else if (a == "--people" && has(1) && real(argv[i + 1], 1, 8, &page)) {
            o.people = int32_t(page);
            ++i;
        } else if (a == "--fov" && has(1) && real(argv[i + 1], 5, 170, &o.fovDegrees)) {
            ++i;
        } else if (a == "--size" && has(1)) {
            int w = 0, h = 0;
            char tail = 0;
            if (std::sscanf(argv[++i], "%dx%d%c", &w, &h, &tail) != 2 || w < 1 || h < 1 || w > 4096 || h > 4096)
                return usage();
            o.width = w, o.height = h;
        } else if (a == "--overlay" && has(1) && fixtures::overlayShot_Known(argv[i + 1])) {
            o.overlay = argv[++i];
            if (o.frame == fixtures::SceneShotOptions::Frame::None) o.frame = fixtures::SceneShotOptions::Frame::Normal;
        } else if (a == "--page" && has(1) && real(argv[i + 1], 0, 9, &page)) {
            o.overlayPage = int32_t(page);
            ++i;
        } else if (a == "--stats" && has(1)) {
            stats = argv[++i];
        } else if (a == "--hud") {
            o.hud = true;
        } else if (a == "--mappage" && has(1) && real(argv[i + 1], 1, 2, &page)) {
            o.mapPage = int32_t(page);
            ++i;
        } else if (a == "--cmap" && has(1) && real(argv[i + 1], 0, 5, &page)) {
            o.cmapTab = int32_t(page);
            ++i;
        } else if (a == "--mouse" && has(2) && real(argv[i + 1], -10000, 10000, &page) &&
                   real(argv[i + 2], -10000, 10000, &mouseY)) {
            o.cmapMouse[0] = int32_t(page);
            o.cmapMouse[1] = int32_t(mouseY);
            i += 2;
        } else if (a == "--click") {
            o.cmapClick = true;
        } else if (a == "--frame" && has(1)) {
            const std::string kind = argv[++i];
            using Frame = fixtures::SceneShotOptions::Frame;
            if (kind == "normal") o.frame = Frame::Normal;
            else if (kind == "night") o.frame = Frame::Night;
            else if (kind == "scope") o.frame = Frame::Scope;
            else if (kind == "nightscope") o.frame = Frame::NightScope;
            else if (kind == "binoculars") o.frame = Frame::NightBinoculars;
            else return usage();
        } else if (a == "--out" && has(1)) {
            out = argv[++i];
        } else {
            return usage();
        }
    }
    // People are looked at from a person's eye height unless the camera is placed.
    if (o.people > 0 && !cameraGiven && o.aboveGround <= 0) o.aboveGround = 1.7;
    // The command map is drawn by a whole mission frame.
    if (o.cmapTab >= 0 && o.frame == fixtures::SceneShotOptions::Frame::None)
        o.frame = fixtures::SceneShotOptions::Frame::Normal;
    if (chdir(argv[1]) != 0) {
        std::fprintf(stderr, "scene_shot: cannot enter %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    if (!stats.empty()) {
        if (fixtures::overlayShot_WriteStats(stats)) return 0;
        std::fprintf(stderr, "scene_shot: cannot write %s\n", stats.c_str());
        return 1;
    }
    if (out.empty()) out = o.map + ".pcx";
    fixtures::SceneShotResult shot;
    if (!fixtures::scene_Render(o, &shot)) {
        std::fprintf(stderr, "scene_shot: %s\n", shot.error.c_str());
        return 1;
    }
    std::printf("%s: %d patches, %d triangles, %d tiles, %d decals\n", o.map.c_str(), shot.patches, shot.triangles,
                shot.tiles, shot.decals);
    for (const std::string& name : shot.drawList) std::printf("drawn: %s\n", name.c_str());
    for (const std::string& line : shot.drawnReport) std::printf("drew: %s\n", line.c_str());
    for (const std::string& line : shot.overlayDraws) std::printf("overlay: %s\n", line.c_str());
    for (const std::string& line : shot.overlayMisfits) std::printf("overlay misfit: %s\n", line.c_str());
    for (const std::string& line : shot.cmapButtons) std::printf("cmap button: %s\n", line.c_str());
    if (!shot.frameSteps.empty()) {
        std::printf("steps:");
        for (int32_t s : shot.frameSteps) std::printf(" %d", s);
        std::printf("\n");
    }
    fixtures::ShotResult frame;
    frame.pixels = shot.pixels;
    errno = 0;
    if (!fixtures::shot_WritePcx(frame, o.width, o.height, out)) {
        const int writeError = errno;
        std::fprintf(stderr, "scene_shot: cannot write %s: %s\n", out.c_str(), fixtures::writeReason(writeError));
        return 1;
    }
    return 0;
}
