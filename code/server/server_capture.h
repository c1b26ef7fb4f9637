// Object capture: objects whose item definition has the change-team flag change sides when the
// players of one team take them. A person touching such an object files a claim; once a second
// the claims become captures: an uncontested claim by a side that does not own the object first
// makes it neutral and, after the capture time, gives it to the claiming side. Every step is told
// to the in-game players (0x4d the side, 0x50 the progress, notices 41-44 for spawn points).
#pragma once

#include <cstdint>

struct DCB;

struct CaptureClaim {
    DCB* object;
    int32_t side;
    DCB* person;
};

struct CaptureRun {
    DCB* object;
    int32_t side;
    int32_t done;    // seconds
    int32_t needed;  // seconds
    DCB* person;
};

// Growable arrays; an array that cannot grow leaves the new entry out (the next touch files it).
struct CaptureState {
    int32_t claimGrowth = 64;
    int32_t claimCapacity = 0;
    CaptureClaim* claims = nullptr;
    int32_t claimCount = 0;
    int32_t captureGrowth = 8;
    int32_t captureCapacity = 0;
    CaptureRun* captures = nullptr;
    int32_t captureCount = 0;
    // The capture time in seconds (0: an uncontested touch turns the object over at once). The
    // host screen's value once it exists.
    int32_t captureSeconds = 10;
};
extern CaptureState capture_State;

// Host only: files a claim of `side` on the object; one per (object, side), the first claimant
// stays. Nothing in game types 0, 4 and 9.
void server_ClaimObject(DCB* object, int32_t side, DCB* person);
// Turns the claims into captures and advances the running captures (once a second).
void server_ProcessCaptures();
// Gives the object a side: a player's person moves its player to that team; 0x4d to the in-game
// players on a networked game; the object joins the list the id query answers.
void server_SetObjectSide(DCB* object, int32_t side, DCB* person);
// The claimant's score event: a takeover (8) when the object has a side, else an attempt (7).
void server_ScoreCapture(DCB* object, DCB* person);
// Spawn points only: notice 41/42 (being taken by side 1/2) and 43/44 (taken).
void server_SendCaptureStarted(DCB* object, int32_t side, DCB* person);
void server_SendCaptureDone(DCB* object, DCB* person);
// Empties both arrays and frees them (server start, mission start, program end).
void server_ResetCaptures();
