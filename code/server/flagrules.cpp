/*
 * Remembers just the latest flag event: each call replaces the whole record, so a reader has to
 * look before the next event arrives. A team touch also files a claim, after its record is stored.
 */
#include "server/flagrules.h"

#include "server/server_capture.h"

FlagEvent server_LastFlagEvent = {};
int32_t server_StartCountdown = 0;

void server_NoteTeamTouch(DCB* key, int32_t side, DCB* person) {
    server_LastFlagEvent = FlagEvent{FLAGEVENT_TEAM_TOUCH, person, key, side, {0, 0, 0}};
    server_ClaimObject(key, side, person);
}

void server_FlagReturned(DCB* person, DCB* flag, int32_t x, int32_t y, int32_t z) {
    server_LastFlagEvent = FlagEvent{FLAGEVENT_RETURNED, person, flag, 0, {x, y, z}};
}

void server_FlagTaken(DCB* person, DCB* flag) {
    server_LastFlagEvent = FlagEvent{FLAGEVENT_TAKEN, person, flag, 0, {0, 0, 0}};
}
// server_FlagCaptured: server/server_win.cpp.
