// The class-table functions of the folders above the world. The tables (classes.h, and the action
// functions of action.h) name the world's own functions directly; the rows of people, vehicles and
// ordnance take theirs from three records that character/, ai/ and weapons/ fill at start-up with
// one call each (character_RegisterClasses(), ai_RegisterClasses(), weapons_RegisterClasses()),
// before the weapons are read and the item classes bound. Binding refuses to run while a record is
// incomplete (itemdef_BindClasses). The world reaches the weapon and ammunition definitions through
// the readers weapons_RegisterClasses gives it as well.
#pragma once

#include <array>
#include <cstdint>

#include "world/action.h"
#include "world/classes.h"

// People: the soldiers' and the player's spawn, target query, think and the troop input.
struct CharacterClassFns {
    ObjSpawnFn organicSpawn;
    ObjSpawnFn playerSpawn;
    ObjQueryFn getTarget;
    ThinkFn thinkTuned;
    ThinkFn think;
    ThinkFn playerThink;
    InputCommandFn troopCommand;
    InputFrameFn troopFrame;
    InputViewFn getView;
};

// The gunship, the AI vehicles, the empty input and matrices functions and the gunship's weapons'
// action functions.
struct AiClassFns {
    ObjEventFn gunshipEvent;
    ObjSpawnFn gunshipSpawn;
    ObjQueryFn gunshipQuery;
    ThinkFn gunshipMove;
    DrawFn gunshipDraw;
    DrawPrepFn gunshipModelControls;
    MatricesFn gunshipMatrix;
    DrawFn aiGunshipDraw;
    DrawPrepFn aiGunshipModelControls;
    InputCommandFn pilotCommand;
    InputViewFn eyePoint;
    ObjEventFn heloEvent;
    ObjEventFn groundEvent;
    ObjEventFn boatEvent;
    ObjEventFn planeEvent;
    ObjSpawnFn heloInit;
    ObjSpawnFn groundInit;
    ObjSpawnFn boatInit;
    ObjSpawnFn planeInit;
    ObjQueryFn vehicleTarget;
    ThinkFn heloMove;
    ThinkFn groundMove;
    ThinkFn boatMove;
    ThinkFn cbbtMove;
    ThinkFn cjbtMove;
    ThinkFn planeMove;
    ThinkFn trainMove;
    DrawFn heloDraw;
    DrawPrepFn heloDrawPrep;
    DrawFn groundDraw;
    DrawPrepFn groundDrawPrep;
    DrawFn planeDraw;
    DrawPrepFn planeDrawPrep;
    InputCommandFn nullCommand;
    InputFrameFn nullFrame;
    MatricesFn nullMatrices;
    ActionFn nullAction;
    ActionFn gunshipFire;
    ActionFn gunshipFireFlare;
};

// Ordnance: the emplaced guns, grenades, charges, mines, missiles and flares, with their save
// fix-ups; the power-ups' fix-up; the weapons' and the power-ups' action functions.
struct WeaponClassFns {
    ObjEventFn gunEvent;
    ObjSpawnFn gunSpawn;
    ThinkFn gunThink;
    DrawFn gunDraw;
    DrawPrepFn gunPose;
    ObjSpawnFn grenadeSpawn;
    ThinkFn grenadeThink;
    ThinkFn rockThink;
    ObjEventFn satchelEvent;
    ObjSpawnFn satchelSpawn;
    ThinkFn satchelThink;
    ObjEventFn claymoreEvent;
    ObjSpawnFn claymoreSpawn;
    ThinkFn claymoreThink;
    ObjEventFn landmineEvent;
    ObjSpawnFn landmineSpawn;
    ObjNetStateFn minefieldState;
    DrawFn landmineDraw;
    ObjEventFn missileEvent;
    ObjSpawnFn missileSpawn;
    ObjSpawnFn stingerSpawn;
    ObjSpawnFn artillerySpawn;
    ObjNetStateFn missileState;
    ObjSpawnFn airFlareSpawn;
    ObjSpawnFn groundFlareSpawn;
    ThinkFn rocketMove;
    ThinkFn stingerMove;
    ThinkFn hellfireMove;
    ThinkFn artilleryMove;
    ThinkFn flareMove;
    ThinkFn groundFlareMove;
    DrawPrepFn tracerDrawPrep;
    DiskFixupFn powerupFixup;
    DiskFixupFn landmineFixup;
    DiskFixupFn explosiveFixup;
    ActionFn stdIdle;
    ActionFn stdEmptyIdle;
    ActionFn stdFire;
    ActionFn stdRecoil;
    ActionFn stdReload;
    ActionFn stdEmpty;
    ActionFn stdSwitchTo;
    ActionFn stdSwitchFrom;
    ActionFn stdSwitchRank;
    ActionFn powerupPickup;
    ActionFn powerupRespawn;
};

struct AmmoDef;
struct AmmoEffect;
struct SndTrigSet;
struct WeaponDef;

// The readers of the weapon and ammunition definitions that the world's objects use (the
// definitions stay the weapons folder's); weapons_RegisterClasses fills it with the ordnance.
struct WeaponDefReaders {
    AmmoDef* (*ammoGet)(int32_t index);
    int32_t (*ammoFindByName)(const char* name);
    const AmmoEffect* (*ammoImpactEffect)(const AmmoDef* def, int32_t tag);
    SndTrigSet* (*ammoDirtSound)(int32_t index);
    WeaponDef* (*weaponGet)(int32_t index);
    int32_t (*weaponIndexByName)(const char* name);
};

// The registered records and the tables built from them and the world's own functions, in the
// tables' search order. The tables are built on first use and again at each registration.
struct ClassState {
    CharacterClassFns character = {};
    AiClassFns ai = {};
    WeaponClassFns weapons = {};
    WeaponDefReaders readers = {};
    bool built = false;
    std::array<ObjectClass, 32> objectClasses = {};
    std::array<ObjectClass, 13> vehicleClasses = {};
    std::array<DiskClass, 9> diskClasses = {};
    std::array<ThinkClass, 15> moveClasses = {};
    std::array<ThinkClass, 23> thinkClasses = {};
    std::array<VisualClass, 6> vehicleVisuals = {};
    std::array<VisualClass, 13> visuals = {};
    std::array<InputClass, 1> vehicleInputs = {};
    std::array<InputClass, 2> personInputs = {};
    std::array<ActionFuncEntry, kActionFuncCount> actionFuncs = {};
};

extern ClassState class_State;

void class_RegisterCharacter(const CharacterClassFns& fns);
void class_RegisterAi(const AiClassFns& fns);
void class_RegisterWeapons(const WeaponClassFns& fns);
void class_RegisterWeaponReaders(const WeaponDefReaders& readers);
// Forgets the registered records: the rows they fill are empty until the folders register again.
void class_ResetRegistry();
// The registration call whose record is still incomplete (its first in the order character, AI,
// weapons), as "ai_RegisterClasses"; null when every row has its functions.
const char* class_MissingRegistration();
