// Weapon definitions ("weapon.def"): where each weapon sits in a weapon block, its ammunition and
// clip, models, HUD pictures and sights, sounds and one action per weapon state; the lookups, the
// zero tables and the check values peers compare.
#pragma once

#include <cstdint>

#include "gfx/picture_slot.h"

struct ActionDef;
struct AmmoDef;
struct AnimInstance;
class GMaterial;
class GTexture;
struct ModelNode;
struct SndTrigSet;
struct TokenLine;

constexpr int32_t kWeaponDefMax = 60;
constexpr int32_t kWeaponStates = 9;
constexpr int32_t kWeaponSights = 4;
constexpr int32_t kZeroTableSize = 40;
constexpr int32_t kAmmoClassCount = 30;
constexpr uint32_t kWeaponChecksumNone = 42;

// Weapon states, in the order of a definition's actions.
enum WeaponState : int32_t {
    kStateIdle,
    kStateEmptyIdle,
    kStateFire,
    kStateRecoil,
    kStateReload,
    kStateEmpty,
    kStateSwitchTo,
    kStateSwitchFrom,
    kStateSwitchRank,
};

// Weapon flag bits ("flags").
enum : uint32_t {
    kWpnScoped = 0x1,
    kWpnSighted = 0x2,
    kWpnUnderwater = 0x4,
    kWpnAutoLob = 0x8,
    kWpnNoClipsNoDraw = 0x10,
    kWpnBurst = 0x20,
    kWpnNotDropable = 0x40,
    kWpnEmplaced = 0x80,
    kWpnAuto = 0x100,
    kWpnNoRangeCheck = 0x200,
    kWpnPrimary = 0x400,
    kWpnSecondary = 0x800,
    kWpnVudavo = 0x1000,
    kWpnOkWhileJumping = 0x2000,
    kWpnGrimward = 0x4000,
};

// One 2D sight picture of a weapon.
struct SightOverlay {
    GTexture* texture;
    GMaterial* material;
    int32_t values[4];  // placement on the screen
    int32_t slideValue;
    int32_t scale;  // 1 after "scale"
    int32_t slide;  // 1 after "slide"
};

// One weapon. Angles are 32-bit angle words; 16.16 marks fixed-point world units.
struct WeaponDef {
    int32_t category;  // 0..9
    int32_t rank;      // 0..24; slot = category x 25 + rank
    int32_t statId;
    int32_t clipSize;        // -1 = no clip
    int32_t startRounds;     // -1 when not given
    int32_t classRounds[4];  // cqb, medic, vudavo, gunner; 0 = start rounds
    int32_t roundType;       // AmmoDef index, -1
    uint32_t flags;
    uint32_t classFilter;  // bit 1 cqb, 2 medic, 4 vudavo, 8 gunner
    int32_t maxZeroStep;
    int32_t maxMagnification;
    int32_t zeroStepLength;    // whole units
    int32_t defaultZeroRange;  // whole units
    int32_t specialHold;
    int32_t attackAnim;
    int32_t runAnim;
    int32_t errorUp;   // 16.16
    int32_t errorHip;  // 16.16
    int32_t pickupItemId;
    int32_t ammoClass;  // 1..29, 0 = none
    int32_t clipSlot;   // 0 own clip, 1..9 shared
    int32_t roundsPerShot;
    int32_t viewPos[6];  // x, y, z, yaw, pitch, roll
    int32_t currentViewPos[6];
    int32_t targetViewPos[6];
    int32_t targetPitchMax;
    int32_t targetPitchMin;
    int32_t targetYawMax;
    int32_t targetYawMin;
    float renderFov;  // degrees, 80
    ModelNode* viewModel;
    ModelNode* viewModelVariant;
    ModelNode* worldModel;
    ModelNode* handsModel;
    AnimInstance* animObject;
    HudPicture crosshair;
    HudPicture hudIcon;
    SightOverlay sights[kWeaponSights];
    int32_t sightCount;
    HudPicture clipPicture;
    int32_t clipPictureValues[2];
    HudPicture roundsPicture;
    int32_t roundsPictureValues[4];
    SndTrigSet* fireLoopSound;
    SndTrigSet* trailOffSound;
    SndTrigSet* headSound;
    ActionDef* actions[kWeaponStates];
    uint8_t launchPoint;  // 1-based model point, 0 = none
    uint8_t scopePoint;
    uint8_t roundsPictureValue5;
    char name[32];
    char launchPointName[16];
    char fireLoopSoundName[24];
    char trailOffSoundName[24];
    char headSoundName[24];
    char loadoutMenuIcon[33];     // up to 32 characters
    const char* loadoutMenuText;  // null = none
    const char* attachText;       // null = none
    int32_t weaponClass;          // accessory 0, primary 1, secondary 2, grenade 3
    int32_t loadoutSelectable;
    int32_t loadoutSubclasses;
    int32_t zeroTable[kZeroTableSize];
    int32_t fireCycle;  // ticks
    // Read by the player's HUD status and running actions: the rounds display mode (-1 shows no
    // rounds, 1 adds the rounds to the magazines), the HUD's display byte and the running class.
    int32_t modeWord;
    uint8_t displayByte;
    int32_t runClass;
};

// The special ammunitions the ordnance and the round code use (definition 0 when missing), kept in
// wpn_State (wpnstate.h).
struct SpecialAmmo {
    AmmoDef* satchel;
    AmmoDef* satchelBoom;
    AmmoDef* claymore;
    AmmoDef* claymoreShrapnel;
    AmmoDef* claymoreKillZone;
    AmmoDef* organicBlast;
    AmmoDef* mItemBlast;
    AmmoDef* debrisBlast;
    AmmoDef* m406He;
    AmmoDef* bite;
};

void wpn_InitTable();
// Reads the file; returns the reader's result (0 when the whole file was read).
int32_t wpn_LoadDefs(const char* fileName);
void wpn_RestartAnims();
// The mission's end: every record lets go of its models (the model cache frees them); the next
// mission's read of the definitions takes them again.
void wpn_ForgetModels();
void wpn_PreloadSounds();
void wpn_BindResources();
void wpn_BuildZeroTables();

WeaponDef* wpn_GetDef(int32_t index);           // null unless 1..59 and in use
WeaponDef* wpn_GetRecord(int32_t index);        // any record 0..59 (in use or not), else null
int32_t wpn_FindIndexByName(const char* name);  // -1 when none
WeaponDef* wpn_FindDefByName(const char* name);
WeaponDef* wpn_FindDefByStatId(int32_t id);
int32_t wpn_GetIndexOfDef(const WeaponDef* def);  // -1 when not a record of the table
int32_t wpn_GetRoundType(int32_t index);          // 0 outside 0..59
int32_t wpn_FindAmmoClass(const char* name);      // 0 when none
const char* wpn_StateName(int32_t state);
// The elevation that lets the record's ammunition hit at a 16.16 range; the drop (16.16) optional.
int32_t wpn_ElevationForRange(const WeaponDef* def, int32_t range, int32_t* drop);
// The check value of one record, over a little-endian layout of its fields with every reference
// and handle written as 0; 0 for an index that names no weapon.
uint32_t wpn_GetDefChecksum(int32_t index);
uint32_t wpn_GetDefChecksumNone();

// Pieces of the reader, exposed for the tests and the fuzz target.
void wpn_ResetReader(bool logging);
int32_t wpn_ParseLine(const TokenLine* line, int32_t lineNumber);
void wpn_FinishDef(WeaponDef* def);
void weapon2(WeaponDef* def);
void wpn_ComputeFireCycles();
// The lines logged since the last reset (the last 1024 kept); "" out of range.
int32_t wpn_MessageCount();
const char* wpn_Message(int32_t index);
// Forgets that a load completed and restarts pickup ids at 9900 (a fresh run, for tests).
void wpn_ResetRun();
