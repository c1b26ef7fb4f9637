/*
 * Gathers the gunship, AI vehicle and do-nothing functions into one set of pointers and hands it
 * to class_RegisterAi in a single call, so the class tables get them all together.
 */
#include "ai/ai_classes.h"

#include "ai/ai.h"
#include "ai/gunship.h"
#include "ai/gunship_weapons.h"
#include "world/class_register.h"

void ai_RegisterClasses() {
    // Designated initializers must follow the order in which the struct declares its fields, or
    // this does not compile. A field left out still compiles and takes its default, which is null
    // for a plain pointer. The four null fields name one overloaded function: each field's pointer
    // type picks the overload, so changing a field's signature needs a matching wpn_std_null.
    class_RegisterAi({
        .gunshipEvent = gunship_Event,
        .gunshipSpawn = gunship_Spawn,
        .gunshipQuery = gunship_Query,
        .gunshipMove = gunship_Move,
        .gunshipDraw = gunship_Draw,
        .gunshipModelControls = gunship_SetModelControls,
        .gunshipMatrix = gunship_RenderMatrix,
        .aiGunshipDraw = aigunship_Draw,
        .aiGunshipModelControls = aigunship_SetModelControls,
        .pilotCommand = gunship_PilotCommand,
        .eyePoint = gunship_EyePoint,
        .heloEvent = aiveh_HeloThink,
        .groundEvent = aiveh_GroundThink,
        .boatEvent = aiveh_BoatThink,
        .planeEvent = aiveh_PlaneThink,
        .heloInit = aiveh_HeloInit,
        .groundInit = aiveh_GroundInit,
        .boatInit = aiveh_BoatInit,
        .planeInit = aiveh_PlaneInit,
        .vehicleTarget = aiveh_GetTarget,
        .heloMove = aiveh_HeloMove,
        .groundMove = aiveh_GroundMove,
        .boatMove = aiveh_BoatMove,
        .cbbtMove = aiveh_CbbtMove,
        .cjbtMove = aiveh_CjbtMove,
        .planeMove = aiveh_PlaneMove,
        .trainMove = aiveh_TrainMove,
        .heloDraw = aiveh_HeloDraw,
        .heloDrawPrep = aiveh_HeloDrawPrep,
        .groundDraw = aiveh_GroundDraw,
        .groundDrawPrep = aiveh_GroundDrawPrep,
        .planeDraw = aiveh_PlaneDraw,
        .planeDrawPrep = aiveh_PlaneDrawPrep,
        .nullCommand = wpn_std_null,
        .nullFrame = wpn_std_null,
        .nullMatrices = wpn_std_null,
        .nullAction = wpn_std_null,
        .gunshipFire = tvrk_fire,
        .gunshipFireFlare = tvrk_fireflare,
    });
}
