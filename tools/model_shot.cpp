// model_shot <folder> <model> [options]: draws one ".3DI" model (from the folder's packs or its
// loose files) offscreen and writes the frame as a 24-bit PCX file.
//
// Options: --null (the null device: nothing is drawn, the draws are counted), --programs (draw
// with the vertex and pixel programs rather than the fixed-function path), --level N,
// --variant N (colour variant 0..2), --clock MS (the animation clock), --size WxH,
// --distance D (camera distance along z), --out FILE (default "<model>.pcx" in the folder).
// Prints "<model> level L variant V clock MS: D draws, T triangles".
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model_shot.h"
#include "tool_folder.h"
#include "write_bytes.h"

namespace {

bool number(const char* text, long lo, long hi, long* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end || end == text || v < lo || v > hi) return false;
    *out = v;
    return true;
}

int usage() {
    std::fprintf(
        stderr,
        "usage: model_shot <folder> <model> [--null] [--programs] [--level N] [--variant N] [--clock MS] [--size WxH]"
        " [--distance D] [--out FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    fixtures::ShotOptions o;
    o.model = argv[2];
    std::string out = o.model + ".pcx";
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        long v = 0;
        if (a == "--null") {
            o.backend = GFX_BACKEND_NULL;
        } else if (a == "--programs") {
            o.switches = 0;
        } else if (a == "--level" && next && number(next, 0, 3, &v)) {
            o.level = int32_t(v), ++i;
        } else if (a == "--variant" && next && number(next, 0, 2, &v)) {
            o.variant = int32_t(v), ++i;
        } else if (a == "--clock" && next && number(next, 0, 0x7FFFFFFF, &v)) {
            o.clockMs = uint32_t(v), ++i;
        } else if (a == "--size" && next) {
            int w = 0, h = 0;
            char tail = 0;
            if (std::sscanf(next, "%dx%d%c", &w, &h, &tail) != 2 || w < 1 || h < 1 || w > 4096 || h > 4096)
                return usage();
            o.width = w, o.height = h, ++i;
        } else if (a == "--distance" && next) {
            char* end = nullptr;
            const float d = std::strtof(next, &end);
            if (!end || *end || !(d > 0.0f && d < 10000.0f)) return usage();
            o.distance = d, ++i;
        } else if (a == "--out" && next) {
            out = next, ++i;
        } else {
            return usage();
        }
    }
    fixtures::ToolFolder folder;
    if (!folder.open("model_shot", argv[1])) return 1;
    fixtures::ShotResult shot;
    if (!fixtures::shot_Render(o, &shot)) {
        std::fprintf(stderr, "model_shot: %s\n", shot.error.c_str());
        return 1;
    }
    std::printf("%s level %d variant %d clock %u: %d draws, %d triangles\n", o.model.c_str(), o.level, o.variant,
                o.clockMs, shot.draws, shot.triangles);
    errno = 0;
    if (!fixtures::shot_WritePcx(shot, o.width, o.height, out)) {
        const int writeError = errno;
        std::fprintf(stderr, "model_shot: cannot write %s: %s\n", out.c_str(), fixtures::writeReason(writeError));
        return 1;
    }
    return 0;
}
