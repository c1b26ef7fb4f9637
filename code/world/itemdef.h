// Item definitions: one record per kind of game object (models, category, class tags and the
// functions they bind to, hit points, signatures, sounds, effects, destruction settings and the
// kind-specific values), read once at start-up from "items.def" (and "*.nsi" with "/D"), with
// hit points overridden from "hparmdta.csv" and display names from the game text bank.
//
// Definitions live in chunks that never move: growing the table (the weapon definitions append
// their own records) leaves every ItemDef pointer held by objects, models and weapons valid.
#pragma once

#include <cstdint>

#include "engine/util.h"
#include "world/classes.h"

struct DCB;
struct ModelNode;
class GTexture;
struct SndTrigSet;
struct TextBank;
struct TokenLine;

// Categories.
enum : int32_t {
    ITEM_VEHICLE = 1,
    ITEM_DECORATION = 2,  // decoration or foliage
    ITEM_PERSON = 3,
    ITEM_MARKER = 4,
    ITEM_BUILDING = 5,
    ITEM_OBJECT = 6,  // powerup or object
    ITEM_EFFECT = 8,
};

// Attribute flags ("attrib:" words).
enum : uint32_t {
    ITEMATTR_MOVECB = 0x1,
    ITEMATTR_POWERUP = 0x2,
    ITEMATTR_NOMOVESHOOT = 0x4,
    ITEMATTR_NOTOOL = 0x8,
    ITEMATTR_SNAP = 0x10,
    ITEMATTR_EWEAP = 0x20,
    ITEMATTR_PLAYERCONTROL = 0x40,
    ITEMATTR_DOOR = 0x80,
    ITEMATTR_NOTARGET = 0x100,
    ITEMATTR_LANDABLE = 0x200,
    ITEMATTR_MISSILE = 0x400,
    ITEMATTR_TIRE = 0x800,
    ITEMATTR_FASTROPE = 0x1000,
    ITEMATTR_TAKEABLE = 0x2000,
    ITEMATTR_EASY = 0x4000,
    ITEMATTR_SND = 0x8000,
    ITEMATTR_4TEAM = 0x10000,
    ITEMATTR_CHANGETEAM = 0x20000,
    ITEMATTR_SPAWNPOINT = 0x40000,
    ITEMATTR_ARMORY = 0x80000,
    ITEMATTR_AIDATA = 0x100000,
    ITEMATTR_PFOIL = 0x200000,
    ITEMATTR_LEAVECORPSE = 0x400000,
    ITEMATTR_NODISMEMBER = 0x800000,
    ITEMATTR_NOWEAPON = 0x1000000,
    ITEMATTR_REFLECT = 0x2000000,
    ITEMATTR_NOSHADOW = 0x4000000,
    ITEMATTR_CONCAVE = 0x8000000,
    ITEMATTR_NOSCAR = 0x10000000,
    ITEMATTR_NOHUD = 0x20000000,
    ITEMATTR_NODIE = 0x40000000,
};

constexpr int32_t kItemDoorMax = 30;
constexpr int32_t kItemIdOffset = 100000;           // "items.def" ids
constexpr int32_t kItemHitPointIdOffset = 1000000;  // "hparmdta.csv" ids

// Doors: counts, the per-door bit sets (bit i for door i, from 1), the opening step per world step
// (16.16 of a full opening) and the opening angle.
struct ItemDoorValues {
    uint8_t numDoors;   // 0-30
    uint8_t firstDoor;  // "first_door" minus 1, 0-30
    uint8_t pad[2];
    uint32_t doorDir;
    uint32_t doorType;
    int32_t openRate;
    uint32_t maxAngle;
};
// Helicopter parts: "rotor_parts" values 1, 2 and "aux_parts" values 3, 4 in the first word,
// "rotor_parts" 3, 4 and "aux_parts" 1, 2 in the second.
struct ItemHeloValues {
    uint8_t rotor1, rotor2, aux3, aux4;
    uint8_t rotor3, rotor4, aux1, aux2;
};
struct ItemSquibValues {
    int32_t rate;      // steps between shots
    int32_t distance;  // 16.16
    int32_t error;     // 16.16
};
struct ItemPowerupValues {
    char name[40];
};
struct ItemTimedValues {
    int32_t baseTime, addTime;  // steps
};
struct ItemPersonValues {
    int32_t phraseSet;
    int32_t deathTime;  // steps
    int32_t clipSize;
};
// The one area of kind values: a definition uses the keys of one kind only.
union ItemKindValues {
    ItemDoorValues doors;
    ItemHeloValues helo;
    ItemSquibValues squib;
    ItemPowerupValues powerup;
    ItemTimedValues timed;
    ItemPersonValues person;
    uint8_t raw[40];
};
static_assert(sizeof(ItemKindValues) == 40);

struct ItemDeathFx {
    uint8_t used;
    char first[32];
    char second[19];
    float chance;  // 0..1
};

constexpr int32_t kItemSoundLoops = 7;
constexpr int32_t kItemAddWeaps = 4;
constexpr int32_t kItemDeathFx = 5;
constexpr int32_t kItemStepSounds = 14;
constexpr int32_t kItemSoundSets = 17;  // two interrupt sounds, "sounddeath", the 14 step sounds

struct ItemDef {
    char name[32];  // at most 30 characters read; the display name after start-up
    char sid[8];
    int32_t id;  // file id minus 100000
    uint32_t attributes;
    int32_t category;
    char graphic[16];
    char husk[16];
    char huskfinal[16];
    char graphicenemy[16];
    char shadow[16];
    char huskshadow[16];
    char anim_def[16];
    char virtualdisplay[16];
    ModelNode* models[4];  // runtime: normal, husk, final husk, enemy
    uint8_t huskSubPartCount;
    uint8_t huskSubPartTypes[16];
    GTexture* shadowTexture;     // runtime
    ModelNode* huskShadowModel;  // runtime
    float shadowValues[4];
    int32_t runtimeWord;             // runtime, cleared with the models
    ModelNode* virtualDisplayModel;  // runtime
    char ai_function[8];
    ObjEventFn event;
    char render_function[4];  // four characters, no terminator
    DrawFn draw;
    DrawPrepFn second;
    ObjSpawnFn spawn;
    ObjQueryFn query;
    char move_function[8];
    ThinkFn think;
    ThinkFn think2;
    char disk_function[8];
    ObjNetStateFn netstate;
    char input_function[8];
    InputCommandFn inputCommand;
    InputFrameFn inputFrame;
    InputViewFn inputView;
    int16_t radarsig;
    int16_t heatsig;
    float kz;
    int16_t hp;
    int16_t mana;
    int16_t armor2;
    int16_t armor1;
    int16_t score;
    uint8_t unit_type;
    float husk_swap_at;
    float husk_swap_at_sec;
    int32_t destroy_timing[3];
    int16_t reverb;
    int16_t music;
    int32_t effectLifetime;  // runtime: 60 for an effect with a model
    int32_t scale;           // 16.16
    uint8_t cell_count;      // cells of a building model; cells from this one up are never hidden
    float debris_scale;
    char soundloop[kItemSoundLoops][24];
    SndTrigSet* soundloopSets[kItemSoundLoops];  // runtime
    char addeweapPoints[kItemAddWeaps][11];
    int32_t addeweapIds[kItemAddWeaps];
    uint8_t addeweapPointNumbers[kItemAddWeaps];  // runtime, 1-based, 0 none
    int32_t foliagedebris;                        // stock effect handle; resolved with the stock effects
    uint8_t foliageDebrisKind;                    // 1-8 for "cactdeb" .. "mrshdeb", 0 none
    char particlefx[32];
    char particlefx2[16];
    char particledeath[32];
    char particlefire[32];
    char particleother[32];
    char particlefinale[32];
    char particlespawn[32];
    char textid[32];
    char sounddeath[24];
    ItemDeathFx deathfx[kItemDeathFx];
    char ups_pfx[55];
    uint8_t targetPoint;  // runtime: model point "TARGET", 1-based, 0 none
    uint8_t lookPoint;    // runtime: model point "LOOK", 1-based, 0 none
    uint8_t parentFlag;
    uint8_t pointsResolved;  // runtime: the model points above were looked up
    char primary_weapon[32];
    char ammo[4][32];    // closeattack, marker3, easyrocket, advancedrocket
    char launch[3][16];  // closeattack, rocket, marker3
    char interruptSound[2][24];
    char stepSounds[kItemStepSounds][24];
    SndTrigSet* soundSets[kItemSoundSets];  // runtime
    ItemKindValues kind;
    // Values a weapon's pickup item is given (four 16-bit values, then three words) whose meaning
    // belongs to the movement code; nothing reads them yet.
    int16_t pickupHalfwords[4];
    int32_t pickupWords[3];
};

struct ItemDefState {
    // Where the definitions' error-log lines go (the error log unless replaced).
    int (*log)(const char* line) = util_ErrLog;
    // The index of item 1904 once itemdef_EnableSquadMarker enabled it, for the object drawer; -1
    // until then and again after itemdef_FreeAll.
    int32_t squadMarkerIndex = -1;
};
extern ItemDefState itemdef_State;
// Restores the start state of the record (the table itself is itemdef_FreeAll's).
void itemdef_Reset();

// Number of definitions and the definition of an index (null outside 0..count-1).
int32_t itemdef_Count();
ItemDef* itemdef_Get(int32_t index);

// Empties the table (tests, tools); its storage stays for the next load, so no definition memory
// is ever returned while the program runs.
void itemdef_FreeAll();
// Starts the table (1,000 records, empty), reads every "*.nsi" of the working folder by name when
// loose files come first, then the named file with the seed. Returns 1.
int itemdef_Load(const char* fileName, uint32_t seed);
// The line callback of the definition files (null line: end of a file). 0 to go on; non-zero
// stops the file (an unknown key inside a block, logged with the key and the line).
int32_t itemdef_ParseKeyword(const TokenLine* line, int32_t lineNumber);
// Resets the parser to "no open block", as at the start of every file.
void itemdef_ResetParser();
// Appends one zeroed definition (adding 50 records of room when full) and returns it.
ItemDef* itemdef_Grow();
// Replaces each definition's name by its "STR_ITM%04i" text of "Item Names" when the bank has it.
void itemdef_LoadNames(const TextBank* bank);
// Reads "hparmdta.csv": id + 1000000, hit points, armour 1, armour 2, score.
int itemdef_LoadHitPointFile(const char* fileName, uint32_t seed);
int32_t itemdef_LoadHitPoints(const TokenLine* line, int32_t lineNumber);
// Binds every definition's class tags to the class tables and its input class: 1; 0, with a line on
// the standard error naming the registration call, and nothing bound while a row of the tables lacks the
// functions a folder above the world registers (class_register.h).
int itemdef_BindClasses();
// Copies the three input callbacks of the named input class (vehicle inputs first, then person
// inputs; "pilot" when none matches).
void itemdef_BindInputClass(const char* name, ItemDef* def);
// Index of the first definition with the id (file id minus 100000); 0 when none.
int32_t itemdef_FindById(int32_t id);
// Index of the first definition whose name matches without regard to case; -1 when none.
int32_t itemdef_FindByName(const char* name);
// Enables item 1904 and remembers its index for the object drawer (itemdef_State.squadMarkerIndex).
void itemdef_EnableSquadMarker();
// Enables the fixed items (4500-4504, 4402, 4403). The mission start then reads the gunship
// settings and enables the arming-point pad (gunship_LoadCtrl, farp_EnableTypes).
void itemdef_PreloadFixed();
// Clears the model pointers (the four, the husk shadow and the virtual display) and the runtime word
// of every definition (mission tear-down).
void itemdef_ClearRuntime();
// Resolves the loop and other sound names of every definition to sound sets (mission start).
void itemdef_ResolveSounds();
// Resolves the "foliagedebris" words to stock effect handles; called when the stock effects are.
void itemdef_ResolveFoliageDebris();
// Consistency value of all definitions, from a start value (exchanged by client and server).
uint32_t itemdef_Checksum(uint32_t start);
// Next animated-element slot number; -1 after 38,400 slots. Reset with itemdef_ResetElementSlots.
int32_t itemdef_AllocElementSlot();
void itemdef_ResetElementSlots();
// (Re)binds an object to its definition by def_index; ignores an index outside the table.
void itemdef_BindToObject(DCB* object);
