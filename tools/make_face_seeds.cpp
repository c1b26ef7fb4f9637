// Writes the small seed corpus of the face-rig fuzz target: make_face_seeds <corpus folder>.
#include <cstdio>
#include <string>

#include "face_writer.h"
#include "textbank_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_face_seeds <corpus folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    fixtures::GrmRig small;
    small.base = "face.tga";
    // The first and third vertices share the name "a", so a name alone does not identify a vertex.
    small.vertices = {{0.0f, 0.0f, "a"}, {1.0f, 0.0f, "b"}, {0.0f, 1.0f, "a"}};
    // Indices count from 0 into the three vertices above and must stay below 3.
    small.triangles = {{0, 1, 2}};
    // The gestures list one and two points, fewer than the three base vertices.
    small.gestures = {{"NORMAL", {{0.1f, 0.0f, "a"}}}, {"ANGRY", {{0.0f, 0.1f, "b"}, {0.2f, 0.2f, "a"}}}};
    // One seed uses CR LF and the other a bare LF, so both line ends are covered.
    const bool ok = fixtures::writeBytes(dir + "/sample_crlf", fixtures::grmBytes(fixtures::grmSampleRig(), "\r\n")) &&
                    fixtures::writeBytes(dir + "/small_lf", fixtures::grmBytes(small, "\n"));
    if (!ok) std::fprintf(stderr, "make_face_seeds: cannot write %s\n", fixtures::writeFailure().c_str());
    return ok ? 0 : 1;
}
