// What the mission's conditions learn from the world, its people, vehicles and weapons: who saw,
// targeted or hit whom and who reached which waypoint of a path. Each fact names the one who did it
// by its group and mission id; the tables that keep the facts are the mission's events', above the
// world, so the facts go to the one recorder the program installs at start-up (start-up refuses
// to go on without it).
#pragma once

#include <cstdint>

enum NoteFact : int32_t {
    NOTE_SAW,          // the doer saw the other (group, mission id)
    NOTE_TARGETED,     // the doer took the other as its target
    NOTE_HIT,          // the doer's round hit the other
    NOTE_AT_WAYPOINT,  // the doer reached waypoint `point` of path `path`
};

// The fact with the doer's group and mission id and, for the first three, the other's group and
// mission id; for NOTE_AT_WAYPOINT the path and the point.
using NoteRecorder = void (*)(int32_t fact, int32_t group, int32_t id, int32_t otherGroup, int32_t otherId);

// The mission's recorder: the program installs it with the other class-table functions.
void note_SetRecorder(NoteRecorder recorder);
// 1 when a recorder is installed.
int32_t note_HasRecorder();

// Pass one fact on (nothing without a recorder).
void note_Between(NoteFact fact, int32_t group, int32_t id, int32_t otherGroup, int32_t otherId);
void note_AtWaypoint(int32_t group, int32_t id, int32_t path, int32_t point);
