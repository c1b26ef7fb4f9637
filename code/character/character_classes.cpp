/*
 * Fills one record with the functions that spawn, think and steer people and hands it to the
 * world's class register, which reaches them through that record.
 */
#include "character/character_classes.h"

#include "character/organic.h"
#include "character/player.h"
#include "world/class_register.h"

void character_RegisterClasses() {
    class_RegisterCharacter({
        .organicSpawn = organic_Spawn,
        .playerSpawn = organic_PlayerSpawn,
        .getTarget = organic_GetTarget,
        .thinkTuned = organic_ThinkTuned,
        .think = organic_Think,
        .playerThink = organic_PlayerThink,
        .troopCommand = player_TroopCommand,
        .troopFrame = player_TroopFrame,
        .getView = player_GetView,
    });
}
