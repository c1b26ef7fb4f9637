// AI, vehicles and seats as the object world uses them: the AI state blocks of vehicles, the AI's
// references to objects, the teams, the seats, and the rows the object class tables bind for the
// AI vehicles (ai/aiveh*.cpp) and the gunship.
#pragma once

#include <cstdint>

#include "ai/aiveh.h"
#include "ai/brain.h"

struct DCB;
struct AIBrain;
struct FixMatrix;
struct PosRecord;
struct RenderModel;

// The AI state block of an AI vehicle (ai/aiveh.h); owned by its object, released by dcb_Delete.
// Releases a vehicle block (after dcb_Delete has zeroed it).
void ai_ReleaseVehicleBlock(AIVehicleBlock* block);

// Every person and item drops its AI references to the object.
void ai_ForgetObject(const DCB* object);
// Adds a brain to the AI team of that id (ai_GetTeam, then AITeam::AddMember).
void ai_AddToTeam(int32_t teamId, AIBrain* brain);

// A person leaves its seat (kind 0 vehicle, 1 mounted gun, 2 emplaced gun): asking the host first,
// or at once (ai/seat.h).
void seat_RequestLeave(DCB* person, DCB* seat, int32_t kind);
void seat_DoLeave(DCB* person, DCB* seat, int32_t kind);
// A person asks to take a seat (kind 2 an emplaced gun, at the given use point).
void seat_RequestEnter(DCB* person, DCB* seat, int32_t kind, int32_t point);

// The shared function that returns 0, in each slot type it is bound to.
int32_t wpn_std_null(DCB* object, int32_t command, int32_t param1, int32_t param2, int32_t param3);
void wpn_std_null(DCB* object);
FixMatrix* wpn_std_null(void* renderData, DCB* object, int32_t zero);
int32_t wpn_std_null(struct ActionDef* action, struct InventorySlot* slot, DCB* object);

// Vehicle class rows.
int32_t aiveh_HeloThink(DCB* object, int32_t event, int32_t param);
int32_t aiveh_GroundThink(DCB* object, int32_t event, int32_t param);
int32_t aiveh_BoatThink(DCB* object, int32_t event, int32_t param);
int32_t aiveh_PlaneThink(DCB* object, int32_t event, int32_t param);
void aiveh_HeloInit(DCB* object);
void aiveh_GroundInit(DCB* object);
void aiveh_BoatInit(DCB* object);
void aiveh_PlaneInit(DCB* object);
int32_t aiveh_GetTarget(DCB* object, int32_t unused, int32_t* pose, DCB** target);
void aiveh_HeloMove(DCB* object);
void aiveh_GroundMove(DCB* object);
void aiveh_BoatMove(DCB* object);
void aiveh_CbbtMove(DCB* object);
void aiveh_CjbtMove(DCB* object);
void aiveh_PlaneMove(DCB* object);
void aiveh_TrainMove(DCB* object);
void aiveh_HeloDraw(RenderModel* level, void* rendererArg, DCB* object, int32_t lod);
void aiveh_HeloDrawPrep(DCB* object);
void aiveh_GroundDraw(RenderModel* level, void* rendererArg, DCB* object, int32_t lod);
void aiveh_GroundDrawPrep(DCB* object);
void aiveh_PlaneDraw(RenderModel* level, void* rendererArg, DCB* object, int32_t lod);
void aiveh_PlaneDrawPrep(DCB* object);

// The gunship rows (the player's gunship: ai/gunship.h).
#include "ai/gunship.h"
int32_t gunship_PilotCommand(DCB* object, int32_t command, int32_t param1, int32_t param2, int32_t param3);
// Enables the arming-point pad item type.
void farp_EnableTypes();

// The AI teams of a mission: reset before a load, destroyed when the world is cleared.
void ai_ResetTeams();
void ai_FreeTeams();
// Lets the danger marks of the navigation graph's links age (once every world step).
void ainav_AgeLinkDanger();
