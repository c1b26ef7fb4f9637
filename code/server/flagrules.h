// The host's game events of the flag and capture-zone rules, and the hosted-game values the
// movement and target code read. Each event is remembered in server_LastFlagEvent; a team's touch
// of a capturable object files a claim (server_ClaimObject).
#pragma once

#include <cstdint>

#include "world/game_type.h"

struct DCB;

enum : int32_t {
    FLAGEVENT_NONE = 0,
    FLAGEVENT_TEAM_TOUCH,
    FLAGEVENT_RETURNED,
    FLAGEVENT_TAKEN,
    FLAGEVENT_CAPTURED,
};
struct FlagEvent {
    int32_t kind;
    DCB* person;
    DCB* object;  // the flag, or the capture-zone key object
    int32_t side;
    int32_t at[3];  // a returned flag's place before the return
};
extern FlagEvent server_LastFlagEvent;

// Host game value: steps left before a game starts (0 once it runs). Players in play: server.h.
extern int32_t server_StartCountdown;

void server_NoteTeamTouch(DCB* key, int32_t side, DCB* person);
void server_FlagReturned(DCB* person, DCB* flag, int32_t x, int32_t y, int32_t z);
void server_FlagTaken(DCB* person, DCB* flag);
void server_FlagCaptured(DCB* person, DCB* flag);
