// trn_probe <map> <points>: loads a map as a dedicated server does (no display, no device) and
// prints what the terrain answers at the given points.
//
// <map> is the settings file's path without its extension ("build/sample/sample"); the map is read
// in that folder. <points> is a file of lines, or the lines themselves separated by ';':
//   "x y"                   (world units) height, smooth height, slope, surface, foliage mask, shadow
//   "x1 y1 z1 x2 y2 z2"     line of sight between the two points
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "mission/mission.h"
#include "mission/mission_env.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "tool_fixed.h"

namespace {

int32_t fix(double units) { return fixtures::tool_FixedUnits(units); }
double units(int64_t v) { return static_cast<double>(v) / 65536.0; }

void probeLine(const std::string& text) {
    std::istringstream in(text);
    std::vector<double> v;
    for (double d; in >> d;) v.push_back(d);
    if (v.size() == 2) {
        int32_t x = fix(v[0]), y = fix(v[1]);
        int32_t dx = 0, dy = 0;
        trn_GetSlope(x, y, &dx, &dy);
        std::printf("point %.2f %.2f: height %.4f smooth %.4f slope %d %d surface %d %s foliage %d shadow %.4f\n", v[0],
                    v[1], units(trn_GetHeight(x, y)), units(trn_GetHeightSmooth(x, y)), dx, dy,
                    trn_GetSurfaceType(x, y), trn_SurfaceName(trn_GetSurfaceType(x, y)), trn_GetFoliageMask(x, y),
                    units(trn_ShadowFactor(x, y, trn_GetHeightSmooth(x, y))));
    } else if (v.size() == 6) {
        TrnPoint a{fix(v[0]), fix(v[1]), fix(v[2])}, b{fix(v[3]), fix(v[4]), fix(v[5])}, hit{0, 0, 0};
        if (trn_LineOfSight(&a, &b, &hit))
            std::printf("sight %.2f %.2f %.2f -> %.2f %.2f %.2f: clear\n", v[0], v[1], v[2], v[3], v[4], v[5]);
        else
            std::printf("sight %.2f %.2f %.2f -> %.2f %.2f %.2f: blocked at %.2f %.2f %.2f\n", v[0], v[1], v[2], v[3],
                        v[4], v[5], units(hit.x), units(hit.y), units(hit.z));
    } else if (!v.empty()) {
        std::printf("? %s\n", text.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: trn_probe <map> <points>\n");
        return 2;
    }
    std::string pointsText;
    if (std::ifstream f(argv[2]); f) {
        std::stringstream ss;
        ss << f.rdbuf();
        pointsText = ss.str();
    } else {
        pointsText = argv[2];
    }
    std::filesystem::path map = argv[1];
    std::string stem = map.filename().string();
    if (map.has_parent_path() && chdir(map.parent_path().c_str()) != 0) {
        std::fprintf(stderr, "trn_probe: cannot enter %s: %s\n", map.parent_path().c_str(), std::strerror(errno));
        return 1;
    }
    mem_SetHeapSizes(64u << 20, 8u << 20, 8u << 20);
    file_Init();
    str_Copy(missionclock_State.name, sizeof missionclock_State.name, stem.c_str());
    trn_LoadConfig(stem.c_str(), stem.c_str());
    trn_Load(0, 0);
    trn_CreateTextures();
    env_ResetColors();
    env_StartMission();
    std::printf("map %s: levels %d, water %.2f, fog %.1f\n", stem.c_str(), trn_LodLevelCount(),
                units(env_State.waterHeight), units(env_State.fogDistance));
    for (char& c : pointsText)
        if (c == ';') c = '\n';
    std::istringstream lines(pointsText);
    for (std::string line; std::getline(lines, line);) probeLine(line);
    trn_FreeMapData();
    return 0;
}
