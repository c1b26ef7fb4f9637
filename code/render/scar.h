// Scorch marks and glass. A hit on a static object leaves a world scar: a small square decal in
// the plane of the hit, kept in a ring of 1,024 where the newest overwrites the oldest. Named
// points of known building models mark panes of glass; a hit near one breaks the pane and spawns
// debris effects.
#pragma once

#include <cstdint>

struct DCB;

enum : int32_t {
    SCAR_RING = 1024,
    SCAR_TEXTURES = 27,
    SCAR_GLASS_LOAD = 0x40000,  // the load flags of the broken-glass textures
};

struct ScarTexture {
    char fileName[16];
    void* texture;
    void* material;
    uint32_t loadFlags;
};

struct ScarType {
    int32_t type, first, last, size;  // size 16.16
};
// The row of a scar type, or null for one not in the table (and for type 0).
const ScarType* scar_FindType(int32_t type);

struct GlassEffect {
    char name[32];
    float hitChance, blastChance;
};
// The effect row of a name, or null: names not in the table always spawn.
const GlassEffect* scar_FindEffect(const char* name);

struct GlassPane {
    char set[16];
    char point[16];
    char model[16];
    char effects[4][32];
    uint8_t scarType;
    int32_t radius;  // 16.16
    int32_t keepPoint;
    int32_t meshScar;
};
// The first pane row of the set for the model file name (with or without ".3di", any case).
const GlassPane* scar_FindPane(const char* set, const char* modelFileName);

struct WorldScar {
    int32_t normal[3], tangent[3], bitangent[3];  // 16.16 unit vectors
    int32_t position[3];                          // 16.16 world
    int32_t size;                                 // 16.16
    const ScarTexture* texture;                   // null: empty
    DCB* owner;                                   // null: empty
    int32_t building;
    int32_t cell;  // a building's cell holding the mark (0 outside), found when it is made
};

// The scar module's record: the texture rows (the device objects made with the mission) and the
// ring of world scars with the place the next one takes.
struct ScarState {
    ScarTexture textures[SCAR_TEXTURES + 1] = {
        {"scorch1.tga", nullptr, nullptr, 0},
        {"scorch2.tga", nullptr, nullptr, 0},
        {"scorch3.tga", nullptr, nullptr, 0},
        {"scorch4.tga", nullptr, nullptr, 0},
        {"bigscar.tga", nullptr, nullptr, 0x80000},
        {"brkglsa.tga", nullptr, nullptr, SCAR_GLASS_LOAD},
        {"brkglsb.tga", nullptr, nullptr, SCAR_GLASS_LOAD},
        {"brkglsc.tga", nullptr, nullptr, SCAR_GLASS_LOAD},
        {"brkglsd.tga", nullptr, nullptr, SCAR_GLASS_LOAD},
        {"eurgls1.tga", nullptr, nullptr, SCAR_GLASS_LOAD},
        {"eurgls2.tga", nullptr, nullptr, SCAR_GLASS_LOAD},
        {"cglas1a.tga", nullptr, nullptr, SCAR_GLASS_LOAD},
        {"cglas1b.tga", nullptr, nullptr, SCAR_GLASS_LOAD},
        {"cglas2a.tga", nullptr, nullptr, SCAR_GLASS_LOAD},
        {"cglas2b.tga", nullptr, nullptr, SCAR_GLASS_LOAD},
        {"atgls1a.tga", nullptr, nullptr, SCAR_GLASS_LOAD},
        {"atgls1b.tga", nullptr, nullptr, SCAR_GLASS_LOAD},
        {"atgls2a.tga", nullptr, nullptr, SCAR_GLASS_LOAD},
        {"atgls2b.tga", nullptr, nullptr, SCAR_GLASS_LOAD},
        {"atgls3a.tga", nullptr, nullptr, SCAR_GLASS_LOAD},
        {"atgls3b.tga", nullptr, nullptr, SCAR_GLASS_LOAD},
        {"atgls4a.tga", nullptr, nullptr, SCAR_GLASS_LOAD},
        {"atgls4b.tga", nullptr, nullptr, SCAR_GLASS_LOAD},
        {"cglwd1.tga", nullptr, nullptr, SCAR_GLASS_LOAD},
        {"atgls5a.tga", nullptr, nullptr, SCAR_GLASS_LOAD},
        {"atgls5b.tga", nullptr, nullptr, SCAR_GLASS_LOAD},
        {"atgls6a.tga", nullptr, nullptr, SCAR_GLASS_LOAD},
        {"", nullptr, nullptr, 0},
    };
    WorldScar ring[SCAR_RING] = {};
    int32_t ringNext = 0;
};
extern ScarState scar_State;
// Puts the record back to its start state. The texture rows' device objects are forgotten, not
// freed: scar_Clear frees them while the device lives.
void scar_Reset();

// The hit record a round hands over: the collision part and triangle hit, and the hit triangle's
// normal already turned into the world (16.16) by the part's matrix.
struct ScarHit {
    int32_t part;
    int32_t triangle;
    int32_t normal[3];
    uint32_t triangleFlags;  // 0x400: the triangle takes no scars
};

// The random source of texture choice, rotation and effect chances (0..65535); null restores the
// engine's.
void scar_SetRandom(uint32_t (*next)());
uint32_t scar_Random();
// The spawn callback for debris effects (name, 16.16 position and direction); null: the
// particle system's.
void scar_SetSpawn(void (*spawn)(const char* name, const int32_t position[3], const int32_t direction[3]));

// The tangent T and bitangent B of a decal on a 16.16 unit normal N: T perpendicular to N by its
// largest component, normalised; B = N x T; then T negated.
void scar_TangentFrame(const int32_t normal[3], int32_t tangent[3], int32_t bitangent[3]);
// True when an effect with this chance (0..1) spawns for a random value r of 0..65535: with
// probability `chance`.
bool scar_EffectSpawns(float chance, uint32_t r);

// A shot hit a static object at a 16.16 position with a scar type. Glass panes first; otherwise
// a type-1 world scar unless the type is 2. Nothing for type 0 or without object or hit record.
void scar_AddHitRecord(DCB* object, const ScarHit* hit, const int32_t position[3], int32_t scarType);
// The same for a round that knows only the model it hit (null: the ground, nothing happens): the
// hit normal is taken along the line from the hit point in to the object's centre.
void scar_AddHit(DCB* object, void* model, const int32_t position[3], int32_t scarType);
// Adds one world scar; 1 when added.
int32_t scar_AddWorldScar(DCB* object, const ScarHit* hit, int32_t x, int32_t y, int32_t z, int32_t type,
                          int32_t randomRotation);
// Wraps a scar of the type over the model's triangles near the hit that face the shot (the hit
// normal pointing into the surface), for every level of detail; 1 when added. Nothing for a
// second scar at exactly the same position, a skinned model or one whose vertices 16-bit indices
// cannot reach. `listSize`: list batches use the scar size for their box, else half a unit.
int32_t scar_AddMeshScar(DCB* object, const ScarHit* hit, int32_t x, int32_t y, int32_t z, int32_t type,
                         int32_t listSize);
// The object's mesh scars, the triangles one holds at a level, and the bytes all of them take.
int32_t scar_MeshScarCount(const DCB* object);
int32_t scar_MeshScarTriangles(const DCB* object, int32_t index, int32_t level);
int64_t scar_MeshHeapUsed();
// Caps the mesh-scar storage below its megabyte (0 puts the megabyte back).
void scar_SetMeshHeapLimit(int64_t bytes);
void scar_CreateMeshHeap();
void scar_DestroyMeshHeap();
// A blast reached a building: every pane of the set on the building's model whose point lies
// within the radius (16.16, straight line) of the centre breaks as a shot from the centre would
// break it (its mark at the point or the centre by the pane row; a pane already broken at that
// mark stays as it is), each debris effect spawning with its blast chance. The panes within reach.
int32_t scar_AddBlast(DCB* object, const int32_t centre[3], int32_t radius, const char* set);
// Every scar that belongs to the object is forgotten.
void scar_ForgetObject(const DCB* object);
void scar_FreeMeshScars(DCB* object);

// Mission start: the ring emptied and the mesh-scar storage made. Mission end: both emptied, and
// the textures and materials the start loaded freed.
void scar_Init();
void scar_Clear();
// Loads every scar texture (the rows whose file is missing keep none) with a lit material on it.
void scar_LoadTextures();
// The four dynamic buffers of the marks (mission start and end, device restored and lost).
void scar_CreateBuffers();
void scar_ReleaseBuffers();
// Once a frame: every buffer starts a new fill.
void scar_ResetBuffers();
// This frame's visible world scars: near enough, on a cell the world pass sees, inside the view.
int32_t scar_CollectVisible();
void scar_DrawAll();
void scar_DrawObject(DCB* object, int32_t level);
// Scales a float vector to unit length; the length it had (0 leaves a zero vector).
float scar_Normalize(float destination[3], const float source[3]);
