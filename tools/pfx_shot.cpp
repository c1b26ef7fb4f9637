// Runs one particle effect and draws it once offscreen into a PCX: on the headless GL device, or
// with --null on the null device (the picture is then black; the quads and draw calls are
// printed either way).
//   pfx_shot <folder> <effect> <steps> [--null] [--out file.pcx]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "particles/pfx.h"
#include "pfx_scene.h"
#include "write_bytes.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: pfx_shot <folder> <effect> <steps> [--null] [--out file.pcx]\n");
        return 2;
    }
    char* end = nullptr;
    const long steps = std::strtol(argv[3], &end, 10);
    if (!end || *end || steps < 0 || steps > 1000000) {
        std::fprintf(stderr, "pfx_shot: bad step count %s\n", argv[3]);
        return 2;
    }
    GfxBackend backend = GFX_BACKEND_GL;
    std::string out = std::string(argv[2]) + ".pcx";
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--null") == 0) {
            backend = GFX_BACKEND_NULL;
        } else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else {
            std::fprintf(stderr, "pfx_shot: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (!fixtures::pfxScene_Open(backend, 320, 240)) {
        std::fprintf(stderr, "pfx_shot: the graphics device does not start\n");
        return 1;
    }
    fixtures::pfxScene_MountPack(argv[1]);
    fixtures::PfxShot shot;
    const bool ok = fixtures::pfxScene_Shoot(argv[1], argv[2], int(steps), 1, 0xFF202020u, &shot);
    const bool known = ok || pfx_FindEffect(argv[2]) != 0;
    fixtures::pfxScene_Close();
    if (!ok) {
        std::fprintf(stderr, "pfx_shot: effect %s does not start in %s: %s\n", argv[2], argv[1],
                     known ? "it spawns no particle system" : "no effect of that name in its particle definitions");
        return 1;
    }
    if (!fixtures::writeBytes(out, fixtures::pfxScene_Pcx(shot))) {
        std::fprintf(stderr, "pfx_shot: cannot write %s\n", fixtures::writeFailure().c_str());
        return 1;
    }
    std::printf("%s: %d particles, %d quads in %d draw calls\n", out.c_str(), shot.live, shot.quads, shot.drawCalls);
    return 0;
}
