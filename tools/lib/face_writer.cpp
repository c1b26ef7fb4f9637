// Face rigs written from the format (see face_writer.h).
#include "face_writer.h"

#include <cstdio>

namespace fixtures {

namespace {

// "%g" keeps six significant digits and drops trailing zeros: 0.25f gives "0.25" and 0.0f gives
// "0".
std::string num(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(v));
    return text;
}

}  // namespace

// The counts come from the vectors themselves, so they always match the records that follow.
// Indices in the triangles are written as given, without a check against the vertices.
std::string grmText(const GrmRig& rig, const char* lineEnd) {
    std::string s = "// face rig" + std::string(lineEnd);
    auto line = [&](const std::string& text) { s += text + lineEnd; };
    if (!rig.base.empty()) line("basetexture " + rig.base);
    if (!rig.eyeTexture1.empty() && !rig.eyeTexture2.empty())
        line("eyetexture " + rig.eyeTexture1 + " " + rig.eyeTexture2);
    line("vertices " + std::to_string(rig.vertices.size()));
    for (size_t i = 0; i < rig.vertices.size(); ++i) {
        const GrmVertex& v = rig.vertices[i];
        line("vertex " + std::to_string(i) + " " + num(v.x) + " " + num(v.y) + " " + v.group);
    }
    line("triangles " + std::to_string(rig.triangles.size()));
    for (size_t i = 0; i < rig.triangles.size(); ++i) {
        const auto& t = rig.triangles[i];
        line("tri " + std::to_string(i) + " " + std::to_string(t[0]) + " " + std::to_string(t[1]) + " " +
             std::to_string(t[2]));
    }
    line("gestures " + std::to_string(rig.gestures.size()));
    for (size_t g = 0; g < rig.gestures.size(); ++g) {
        const GrmGesture& gesture = rig.gestures[g];
        line("gesture " + std::to_string(g) + " \"" + gesture.name + "\"");
        // Written even for a gesture that moves nothing, as "parameters 0".
        line("parameters " + std::to_string(gesture.parms.size()));
        for (size_t j = 0; j < gesture.parms.size(); ++j) {
            const GrmParm& p = gesture.parms[j];
            line("parm " + std::to_string(j) + " " + num(p.dx) + " " + num(p.dy) + " " + p.group);
        }
    }
    if (rig.eyeLines) {
        line("eyes");
        line("eyesize " + num(rig.eyeSize[0]) + " " + num(rig.eyeSize[1]));
        line("eye1center " + num(rig.eye1[0]) + " " + num(rig.eye1[1]));
        line("eye2center " + num(rig.eye2[0]) + " " + num(rig.eye2[1]));
        line("eyelimits " + num(rig.eyeLimits[0]) + " " + num(rig.eyeLimits[1]));
    }
    return s;
}

// The bytes end with the last line end; no closing zero is added.
std::vector<uint8_t> grmBytes(const GrmRig& rig, const char* lineEnd) {
    const std::string text = grmText(rig, lineEnd);
    return std::vector<uint8_t>(text.begin(), text.end());
}

GrmRig grmSampleRig() {
    GrmRig rig;
    rig.base = "faces\\FACE01.TGA";
    rig.eyeTexture1 = "EYE01L";
    rig.eyeTexture2 = "EYE01R";
    // Vertices go in row by row, so vertex r * 5 + c is at column c of row r: the brow is 5 to 9,
    // the mouth 15 to 19.
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            rig.vertices.push_back({c * 0.25f, r * 0.25f, r == 1 ? "brow" : r == 3 ? "mouth" : "skin"});
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Each grid cell becomes two triangles sharing a diagonal. For r = 1, c = 2, `a` is 7
            // and they are 7, 8, 12 and 8, 13, 12.
            const int a = r * 5 + c;
            rig.triangles.push_back({a, a + 1, a + 5});
            rig.triangles.push_back({a + 1, a + 6, a + 5});
        }
    // The order matters: the parameters below are set by index, 1 for "HAPPY" and 4 for "ANGRY".
    for (const char* name : {"NORMAL", "HAPPY", "SAD", "SMIRK", "ANGRY", "SURPRISE", "DISGUST", "FEAR", "AGGRESSIVE"})
        rig.gestures.push_back({name, {}});
    // y grows downward in the texture, so a negative dy raises the mouth.
    rig.gestures[1].parms = {{0.0f, -0.1f, "mouth"}};
    rig.gestures[4].parms = {{0.0f, 0.1f, "brow"}, {0.0f, 0.02f, "mouth"}};
    rig.eyeLines = true;
    // Moves both eyes up from the default 0.5, to between the brow row at 0.25 and the middle row
    // at 0.5.
    rig.eye1[1] = rig.eye2[1] = 0.4f;
    return rig;
}

// Pixels are stored row by row. The largest step is 63 * 4 = 252, so no channel spills into the
// next. Column 10, row 20 gives 0xFF285040.
std::vector<uint32_t> sampleFacePixels() {
    std::vector<uint32_t> px;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) px.push_back(0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | 0x40u);
    return px;
}

}  // namespace fixtures
