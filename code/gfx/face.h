// Animated faces: face rigs (".GRM" files: a 2D mesh over a face texture, gestures that move
// named groups of its vertices, two eyes) and the face attachments of characters, which blend
// between gestures every tick and are drawn, the three nearest the camera, into render targets
// that the characters' materials sample (system-texture slots 19 and 20).
//
// ".GRM" text: lines ended by CR LF or LF; tab, space and comma separate tokens, double quotes
// group one; a line whose first token begins with '/' is a comment. Keywords, in any case:
//   basetexture PATH           the face texture (".TGA" colour, ".MDT" second face)
//   eyetexture PATH1 PATH2     the eye textures (both or neither)
//   vertices N / vertex I X Y GROUP        mesh vertices in face-texture units
//   triangles N / tri I A B C              triangles of vertex indices
//   gestures N / gesture I NAME            gesture I; the following lines fill it:
//   parameters N (at most 32) / parm J DX DY GROUP   the offset of the vertices of GROUP
//   eyes, eyesize X Y, eye1center X Y, eye2center X Y, eyelimits X Y
// An index is kept only below the count declared before it; other keywords are ignored.
//
// The object world is reached through a hook record the game installs (positions, the owner's
// state, the camera); until then every owner is alive, free, not the player and at the origin.
#pragma once

#include <cstdint>
#include <vector>

struct DCB;
class GMaterial;
class GTarget;
class GTexture;

enum : int32_t {
    FACE_MAX_RIGS = 64,
    FACE_MAX_ATTACHMENTS = 256,
    FACE_MAX_PARMS = 32,
    FACE_GESTURE_COUNT = 9,
    FACE_GROUP_NAME = 31,    // 30 characters and the terminator
    FACE_GESTURE_NAME = 32,  // 31 characters and the terminator
    FACE_HANDLE_BIT = 0x8000,
    FACE_FAR = 0x40000000,  // the distance of a face that is out of reach
};

struct FaceVertex {
    float x, y;  // face-texture coordinates
    uint8_t zero;
    char group[FACE_GROUP_NAME];
    uint8_t groupId;  // index in the rig's group list; 0 for no group
};

struct FaceParm {
    char group[FACE_GROUP_NAME];
    uint8_t groupId;
    float dx, dy;
};

struct FaceGesture {
    char name[FACE_GESTURE_NAME];
    FaceParm parm[FACE_MAX_PARMS];
    int32_t parmCount;
};

struct FaceTriangle {
    int32_t v[3];  // vertex indices
};

struct FaceRig {
    char name[32];  // the file name without folder, extension ".GRM"
    char basePath[260];
    char eye2Path[260];
    char eye1Path[260];
    GTexture* baseTexture;
    GMaterial* baseMaterial;
    GTexture* detailTexture;
    GMaterial* detailMaterial;
    GTexture* eye2Texture;
    GTexture* eye1Texture;
    GMaterial* eyeMaterial;
    // Each array's size is its capacity (grown in steps of 16); the count is what the file declared.
    std::vector<FaceVertex> vertices;
    int32_t vertexCount;
    std::vector<FaceTriangle> triangles;
    int32_t triangleCount;
    std::vector<FaceGesture> gestures;
    int32_t gestureCount;
    float eye1[2], eye2[2], eyeSize[2], eyeLimits[2];
    int32_t gestureA, gestureB;  // blended from and to; -1 none
    float eyeOffset[2];
    std::vector<char> groups;  // the group list, FACE_GROUP_NAME characters an entry; entry 0 "xxx"
};

// The index of the rig of a file name (folder stripped, extension ".GRM", any letter case),
// loading it into the next record when it is new; -1 when the file is missing, unreadable or
// malformed (triangle corners outside the vertices, declared counts beyond the limits) or the
// table is full.
int32_t face_FindOrLoadRig(const char* file);
// The rig of an index, or none.
FaceRig* face_Rig(int32_t index);
void face_LoadRigTextures(FaceRig* rig);
void face_FreeRigTextures(FaceRig* rig);
void face_FreeRigArrays(FaceRig* rig);
// Gesture A and B by name (any case); a name the rig lacks takes the other's index.
void face_SetGesturePair(FaceRig* rig, const char* nameA, const char* nameB);
void face_SetEyeOffset(FaceRig* rig, float x, float y);
// Where vertex i is drawn (face-texture units) at blend b between gesture A and B; false for a
// vertex the rig does not have.
bool face_MovedVertex(const FaceRig* rig, int32_t vertex, float blend, float out[2]);
// Draws the rig into the current target's viewport: the face at rest, its mesh moved by blend b
// between gesture A and B, and with `eyes` the two eye quads. -1 without a device.
int32_t face_DrawRig(FaceRig* rig, float blend, int32_t eyes);

struct FaceAttachment {
    int32_t active;     // drawn this frame
    int32_t sizeIndex;  // 0 (256), 1 (128), 2 (64), or -1
    int32_t sizeChanged;
    DCB* owner;
    int32_t x, y;      // the owner's horizontal position, 16.16
    int32_t distance;  // to the camera, 16.16
    int32_t rig;       // index in the rig table
    int32_t previous, current;
    float blend;     // weight of the current gesture
    int32_t queued;  // -1 none
    int32_t queuedCount;
    int32_t idle;  // -1: one picked from the clock
    float eyeX, eyeY;
    float eyeTargetX, eyeTargetY;
    float forcedEyeX, forcedEyeY;
    int32_t forcedEyeCount;
};

struct FaceState {
    // The rig table (the count is reset at mission start).
    FaceRig rigs[FACE_MAX_RIGS];
    int32_t rigCount = 0;
    FaceAttachment attachments[FACE_MAX_ATTACHMENTS] = {};
    int32_t attachmentCount = 0;
    uint32_t frameCounter = 0;
};
extern FaceState face_State;
// The record back to its start values: no rigs (their arrays dropped), no attachments, frame 0.
// Rig textures are the caller's to free first (face_FreeAllTextures).
void face_Reset();

// What the faces ask the object world.
enum : uint32_t { FACE_OWNER_DEAD = 1, FACE_OWNER_HELD = 2, FACE_OWNER_PLAYER = 4 };
struct FaceWorldHooks {
    bool (*position)(const DCB* owner, int32_t* x, int32_t* y);  // false: unknown
    uint32_t (*state)(const DCB* owner);                         // FACE_OWNER_* bits
    bool (*firstPersonView)();
    bool (*camera)(int32_t* x, int32_t* y);  // false: unknown (the origin)
};
// Null removes them. The record is copied.
void face_SetWorldHooks(const FaceWorldHooks* hooks);
// The clock (milliseconds) and the random source (0..32767) of the gestures and eyes; null puts
// back the system clock and the program's own generator.
void face_SetSources(uint32_t (*clockMs)(), int32_t (*random15)());

void face_Init();
void face_ClearAttachments();
void face_CreateTargets();
void face_FreeTargets();
// The target of a size index (0..2): colour face (which 0) or second face (which 1); none when
// not made.
GTarget* face_Target(int32_t sizeIndex, int32_t which);
void face_LoadAllTextures();
void face_FreeAllTextures();
void face_FreeRigs();

// Attaches a face with the named rig to an object: the handle index | 0x8000, or 0 when the table
// is full or the rig cannot be loaded.
int16_t face_Attach(DCB* object, const char* rig);
void face_Detach(DCB* object);
void face_SetPosition(int16_t handle, DCB* object);
// The attachment of a handle (bit 0x8000 and an index below the count), or none; game code writes
// the queued and idle gestures and the forced eye target through it.
FaceAttachment* face_Get(int16_t handle);
void face_UpdateAll();
void face_RenderAll();
void face_BindTextures(int16_t handle);
void face_UnbindTextures();
// The index of a gesture name ("NORMAL" to "AGGRESSIVE", any case), or -1; and the name of one.
int32_t face_GestureIndex(const char* name);
const char* face_GestureName(int32_t index);
