// The state one player-driven update passes between its frame (organic_player.cpp) and its body
// motion (organic_player_body.cpp).
#pragma once

#include <cstdint>

#include "world/bone.h"

struct DCB;
struct PersonExt;

struct PlayerUpdate {
    DCB* p;
    PersonExt* x;
    uint32_t counter;  // the game step counter
    int32_t dir;       // direction code 0..7
    bool moving, crouch, prone, riding, local;
    AnimMotion motion;
    uint32_t events;
};

// Facing and seat slide (step 7), platform carry (11), lean, rolls and elevator link (15),
// swimming and ladder actions (17), then body box, events, movement, jump, water and the host's
// air-step count (18).
void organic_PlayerFacing(PlayerUpdate& u);
void organic_PlayerCarry(PlayerUpdate& u);
void organic_PlayerLean(PlayerUpdate& u);
void organic_PlayerSwimClimb(PlayerUpdate& u);
void organic_PlayerMove(PlayerUpdate& u);
