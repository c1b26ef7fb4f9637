// Face rigs: the ".GRM" reader (layout in gfx/face.h), the rig table, rig textures and the drawing
// of one rig into the current render target.
#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/util.h"
#include "gfx/draw2d.h"
#include "gfx/face.h"
#include "gfx/ghw_local.h"
#include "gfx/material.h"
#include "gfx/r3d.h"
#include "gfx/texture.h"
#include "platform/bytes.h"

namespace {

// Declared counts beyond these mark a file that is not a face rig (a face has a few hundred
// vertices and a dozen gestures).
constexpr int32_t kMaxMeshRecords = 16384;
constexpr int32_t kMaxGestures = 256;
constexpr int32_t kMaxGroups = 256;  // group ids are bytes
constexpr int32_t kMalformed = 3;    // the reader's result for a rejected file

// The rig being read and the gesture its "parameters" and "parm" lines fill (-1 none).
FaceRig* g_loading = nullptr;
int32_t g_gesture = -1;

const char* arg(const TokenLine* line, int i) { return i < line->count ? line->word[i] : ""; }

// A decimal number; anything else, and anything not finite, reads as 0.
float number(const char* text) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || !std::isfinite(v)) return 0.0f;
    return float(std::clamp(v, -1.0e6, 1.0e6));
}

int32_t whole(const char* text) {
    const long long v = std::strtoll(text, nullptr, 10);
    return int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// Room for at least n records: max(n, 16) the first time, then steps of 16, keeping what is there.
template <class T>
void makeRoom(std::vector<T>& records, int32_t n) {
    if (records.empty()) {
        records.resize(size_t(std::max(n, 16)));
        return;
    }
    while (int64_t(records.size()) < n) records.resize(records.size() + 16);
}

// A declared count: negative reads as 0; false when it is beyond the limit.
bool declare(const TokenLine* line, int32_t limit, int32_t* count) {
    *count = std::max(whole(arg(line, 1)), 0);
    return *count <= limit;
}

void readPair(const TokenLine* line, float out[2]) {
    out[0] = number(arg(line, 1));
    out[1] = number(arg(line, 2));
}

int32_t readLine(const TokenLine* line, int32_t) {
    if (!line) return 0;
    FaceRig& rig = *g_loading;
    const char* key = line->word[0];
    auto is = [key](const char* k) { return strcasecmp(key, k) == 0; };
    if (is("basetexture")) {
        str_Copy(rig.basePath, sizeof rig.basePath, arg(line, 1));
    } else if (is("eyetexture")) {
        if (*arg(line, 1) && *arg(line, 2)) {
            str_Copy(rig.eye1Path, sizeof rig.eye1Path, arg(line, 1));
            str_Copy(rig.eye2Path, sizeof rig.eye2Path, arg(line, 2));
        }
    } else if (is("vertices")) {
        if (!declare(line, kMaxMeshRecords, &rig.vertexCount)) return kMalformed;
        makeRoom(rig.vertices, rig.vertexCount);
    } else if (is("vertex")) {
        const int32_t i = whole(arg(line, 1));
        if (i < 0 || i >= rig.vertexCount) return 0;
        FaceVertex& v = rig.vertices[size_t(i)];
        v.x = number(arg(line, 2));
        v.y = number(arg(line, 3));
        v.zero = 0;
        str_Copy(v.group, sizeof v.group, arg(line, 4));
    } else if (is("triangles")) {
        if (!declare(line, kMaxMeshRecords, &rig.triangleCount)) return kMalformed;
        makeRoom(rig.triangles, rig.triangleCount);
    } else if (is("tri")) {
        const int32_t i = whole(arg(line, 1));
        if (i < 0 || i >= rig.triangleCount) return 0;
        for (int k = 0; k < 3; ++k) {
            const int32_t corner = whole(arg(line, 2 + k));
            if (corner < 0 || corner >= rig.vertexCount) return kMalformed;
            rig.triangles[size_t(i)].v[k] = corner;
        }
    } else if (is("gestures")) {
        if (!declare(line, kMaxGestures, &rig.gestureCount)) return kMalformed;
        makeRoom(rig.gestures, rig.gestureCount);
    } else if (is("gesture")) {
        const int32_t i = whole(arg(line, 1));
        g_gesture = i >= 0 && i < rig.gestureCount ? i : -1;
        if (g_gesture >= 0) str_Copy(rig.gestures[size_t(i)].name, FACE_GESTURE_NAME, arg(line, 2));
    } else if (is("parameters")) {
        if (g_gesture >= 0)
            rig.gestures[size_t(g_gesture)].parmCount = std::clamp(whole(arg(line, 1)), 0, int32_t(FACE_MAX_PARMS));
    } else if (is("parm")) {
        if (g_gesture < 0) return 0;
        FaceGesture& g = rig.gestures[size_t(g_gesture)];
        const int32_t j = whole(arg(line, 1));
        if (j < 0 || j >= g.parmCount) return 0;
        g.parm[j].dx = number(arg(line, 2));
        g.parm[j].dy = number(arg(line, 3));
        str_Copy(g.parm[j].group, sizeof g.parm[j].group, arg(line, 4));
    } else if (is("eyesize")) {
        readPair(line, rig.eyeSize);
    } else if (is("eye1center")) {
        readPair(line, rig.eye1);
    } else if (is("eye2center")) {
        readPair(line, rig.eye2);
    } else if (is("eyelimits")) {
        readPair(line, rig.eyeLimits);
    }
    return 0;  // "eyes" and unknown keywords are accepted and ignored
}

// The index of a group name in the rig's list (any case), or -1.
int32_t findGroup(const FaceRig& rig, const char* name) {
    const int32_t n = int32_t(rig.groups.size() / FACE_GROUP_NAME);
    for (int32_t i = 0; i < n; ++i)
        if (strcasecmp(&rig.groups[size_t(i) * FACE_GROUP_NAME], name) == 0) return i;
    return -1;
}

// The group list: "xxx", then every gesture's parameter groups in order, each name once; then
// every vertex and parameter gets its group's id (0 when its name is not listed).
void buildGroups(FaceRig& rig) {
    rig.groups.assign(FACE_GROUP_NAME, '\0');
    str_Copy(rig.groups.data(), FACE_GROUP_NAME, "xxx");
    for (int32_t g = 0; g < rig.gestureCount; ++g) {
        const FaceGesture& gesture = rig.gestures[size_t(g)];
        for (int32_t j = 0; j < gesture.parmCount; ++j) {
            if (findGroup(rig, gesture.parm[j].group) >= 0 || rig.groups.size() / FACE_GROUP_NAME >= size_t(kMaxGroups))
                continue;
            const size_t at = rig.groups.size();
            rig.groups.resize(at + FACE_GROUP_NAME, '\0');
            str_Copy(&rig.groups[at], FACE_GROUP_NAME, gesture.parm[j].group);
        }
    }
    auto id = [&](const char* name) { return uint8_t(std::max(findGroup(rig, name), 0)); };
    for (int32_t i = 0; i < rig.vertexCount; ++i) rig.vertices[size_t(i)].groupId = id(rig.vertices[size_t(i)].group);
    for (int32_t g = 0; g < rig.gestureCount; ++g) {
        FaceGesture& gesture = rig.gestures[size_t(g)];
        for (int32_t j = 0; j < gesture.parmCount; ++j) gesture.parm[j].groupId = id(gesture.parm[j].group);
    }
}

void resetRig(FaceRig& rig, const char* name) {
    rig = FaceRig{};
    str_Copy(rig.name, sizeof rig.name, name);
    rig.eye1[0] = 0.35f, rig.eye1[1] = 0.5f;
    rig.eye2[0] = 0.65f, rig.eye2[1] = 0.5f;
    rig.eyeSize[0] = 0.04f, rig.eyeSize[1] = 0.06f;
    rig.eyeLimits[0] = 0.03f, rig.eyeLimits[1] = 0.01f;
    rig.gestureA = rig.gestureB = -1;
}

// Reads a rig file into a fresh record; false for a missing, unreadable or malformed file.
bool loadRig(FaceRig& rig, const char* name) {
    resetRig(rig, name);
    g_loading = &rig;
    g_gesture = -1;
    const int32_t result = util_ReadTextFile(name, readLine, 0);
    g_loading = nullptr;
    if (result != 0) {
        if (result == kMalformed) ghw_Logf("Face rig %s is malformed\n", name);
        return false;
    }
    // A later "vertices" line may have lowered the count below corners read before it.
    for (int32_t i = 0; i < rig.triangleCount; ++i)
        for (int32_t corner : rig.triangles[size_t(i)].v)
            if (corner >= rig.vertexCount) {
                ghw_Logf("Face rig %s is malformed\n", name);
                return false;
            }
    buildGroups(rig);
    return true;
}

// The file's own name without folder.
GTexture* loadTexture(const char* path, const char* extension) {
    if (!*path) return nullptr;
    char name[260];
    str_Copy(name, sizeof name, util_BaseName(path));
    util_SetExtension(name, sizeof name, extension);
    return r3d_LoadTexture(name, 0, R3D_TEX_TGA);
}

// The first parameter offset of each group id in a gesture (none: 0).
struct GroupOffsets {
    float d[256][2];
    explicit GroupOffsets(const FaceRig& rig, int32_t gesture) {
        std::memset(d, 0, sizeof d);
        if (gesture < 0 || gesture >= rig.gestureCount) return;
        const FaceGesture& g = rig.gestures[size_t(gesture)];
        bool seen[256] = {};
        for (int32_t j = 0; j < g.parmCount; ++j) {
            const uint8_t id = g.parm[j].groupId;
            if (seen[id]) continue;
            seen[id] = true;
            d[id][0] = g.parm[j].dx;
            d[id][1] = g.parm[j].dy;
        }
    }
};

// Where a vertex is drawn: its own place, moved by its group's offsets blended from A to B.
void moved(const FaceVertex& v, const GroupOffsets& from, const GroupOffsets& to, float blend, float out[2]) {
    out[0] = v.x, out[1] = v.y;
    if (!v.groupId) return;
    for (int i = 0; i < 2; ++i) out[i] += (1.0f - blend) * from.d[v.groupId][i] + blend * to.d[v.groupId][i];
}

// A face-texture coordinate in whole pixels of a side, truncated toward zero.
float pixel(float v, float side) { return float(int32_t(std::clamp(double(v) * side, -1.0e6, 1.0e6))); }

GScreenVertex screen(float x, float y, uint32_t color, float u, float v) {
    return GScreenVertex{x, y, 0.5f, 1.0f, color, 0, u, v, 0, 0};
}

}  // namespace

FaceRig* face_Rig(int32_t index) {
    return index >= 0 && index < face_State.rigCount ? &face_State.rigs[index] : nullptr;
}

int32_t face_FindOrLoadRig(const char* file) {
    if (!file) return -1;
    char name[32];
    str_Copy(name, sizeof name, util_BaseName(file));
    util_SetExtension(name, sizeof name, "GRM");
    for (int32_t i = 0; i < face_State.rigCount; ++i)
        if (strcasecmp(face_State.rigs[i].name, name) == 0) return i;
    if (face_State.rigCount >= FACE_MAX_RIGS) {
        ghw_Logf("Face rig %s: the rig table is full\n", name);
        return -1;
    }
    FaceRig& rig = face_State.rigs[face_State.rigCount];
    if (!loadRig(rig, name)) {
        face_FreeRigArrays(&rig);
        return -1;
    }
    return face_State.rigCount++;
}

void face_LoadRigTextures(FaceRig* rig) {
    if (!rig) return;
    rig->baseTexture = loadTexture(rig->basePath, "TGA");
    rig->detailTexture = loadTexture(rig->basePath, "MDT");
    rig->eye1Texture = loadTexture(rig->eye1Path, "TGA");
    rig->eye2Texture = loadTexture(rig->eye2Path, "TGA");
    rig->baseMaterial = ghw_MaterialCreatePlain(rig->baseTexture, 0x430);
    rig->detailMaterial = ghw_MaterialCreatePlain(rig->detailTexture, 0x430);
    rig->eyeMaterial = ghw_MaterialCreate2Plain(rig->eye1Texture, rig->eye2Texture, 0x431, 2);
}

void face_FreeRigTextures(FaceRig* rig) {
    if (!rig) return;
    for (GMaterial** m : {&rig->baseMaterial, &rig->detailMaterial, &rig->eyeMaterial}) {
        if (*m) ghw_MaterialFree(*m);
        *m = nullptr;
    }
    for (GTexture** t : {&rig->baseTexture, &rig->detailTexture, &rig->eye1Texture, &rig->eye2Texture}) {
        if (*t) ghw_TextureFree(*t);
        *t = nullptr;
    }
}

void face_FreeRigArrays(FaceRig* rig) {
    if (!rig) return;
    std::vector<FaceVertex>().swap(rig->vertices);
    std::vector<FaceTriangle>().swap(rig->triangles);
    std::vector<FaceGesture>().swap(rig->gestures);
    std::vector<char>().swap(rig->groups);
    rig->vertexCount = rig->triangleCount = rig->gestureCount = 0;
}

void face_SetGesturePair(FaceRig* rig, const char* nameA, const char* nameB) {
    if (!rig) return;
    auto find = [rig](const char* name) {
        for (int32_t i = 0; name && i < rig->gestureCount; ++i)
            if (strcasecmp(rig->gestures[size_t(i)].name, name) == 0) return i;
        return -1;
    };
    const int32_t a = find(nameA), b = find(nameB);
    rig->gestureA = a >= 0 ? a : b;
    rig->gestureB = b >= 0 ? b : a;
}

void face_SetEyeOffset(FaceRig* rig, float x, float y) {
    if (!rig) return;
    rig->eyeOffset[0] = x;
    rig->eyeOffset[1] = y;
}

bool face_MovedVertex(const FaceRig* rig, int32_t vertex, float blend, float out[2]) {
    if (!rig || vertex < 0 || vertex >= rig->vertexCount) return false;
    moved(rig->vertices[size_t(vertex)], GroupOffsets(*rig, rig->gestureA), GroupOffsets(*rig, rig->gestureB), blend,
          out);
    return true;
}

int32_t face_DrawRig(FaceRig* rig, float blend, int32_t eyes) {
    GfxDevice* d = ghw_GetDevice();
    if (!d || !rig) return -1;
    GfxViewport vp{};
    d->GetViewport(&vp);
    const float w = float(vp.width), h = float(vp.height);
    if (GMaterial* m = eyes ? rig->baseMaterial : rig->detailMaterial) m->Select(0x700000);

    // The face at rest, then its mesh moved by the blended gestures over it.
    const GScreenVertex rest[4] = {screen(0, 0, 0xE0808080u, 0, 0), screen(w, 0, 0xE0808080u, 1, 0),
                                   screen(0, h, 0xE0808080u, 0, 1), screen(w, h, 0xE0808080u, 1, 1)};
    ghw_DrawPrimitive(GFXPT_TRIANGLESTRIP, rest, 4);
    if (rig->triangleCount > 0) {
        const GroupOffsets from(*rig, rig->gestureA), to(*rig, rig->gestureB);
        std::vector<GScreenVertex> mesh;
        mesh.reserve(size_t(rig->triangleCount) * 3);
        for (int32_t i = 0; i < rig->triangleCount * 3; ++i) {
            const FaceVertex& v = rig->vertices[size_t(rig->triangles[size_t(i / 3)].v[i % 3])];
            float at[2];
            moved(v, from, to, blend, at);
            mesh.push_back(screen(pixel(at[0], w), pixel(at[1], h), 0xFF808080u, v.x, v.y));
        }
        ghw_DrawPrimitive(GFXPT_TRIANGLELIST, mesh.data(), int32_t(mesh.size()));
    }
    if (eyes) {
        if (rig->eyeMaterial) rig->eyeMaterial->Select(0x700000);
        for (const float* c : {rig->eye1, rig->eye2}) {
            const float l = pixel(rig->eyeOffset[0] + c[0] - rig->eyeSize[0], w);
            const float r = pixel(rig->eyeOffset[0] + c[0] + rig->eyeSize[0], w);
            const float t = pixel(rig->eyeOffset[1] + c[1] - rig->eyeSize[1], h);
            const float b = pixel(rig->eyeOffset[1] + c[1] + rig->eyeSize[1], h);
            const GScreenVertex quad[4] = {screen(l, t, 0xFF808080u, 0, 0), screen(r, t, 0xFF808080u, 1, 0),
                                           screen(l, b, 0xFF808080u, 0, 1), screen(r, b, 0xFF808080u, 1, 1)};
            ghw_DrawPrimitive(GFXPT_TRIANGLESTRIP, quad, 4);
        }
    }
    return 0;
}
