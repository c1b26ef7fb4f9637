// What the mission conditions learn from the AI and what the mission script tells every AI person:
// who saw or targeted whom, the forced action, the night flag and the per-action face
// expressions. (The forced action and the expression table stay as their writers set them until
// the mission script runs.)
#pragma once

#include <cstdint>

#include "world/night.h"
#include "world/person_script.h"

// The eight kinds of note, in the order the target scan records them.
enum NoteKind : int32_t {
    NOTE_GROUP_SAW_GROUP,
    NOTE_SSN_SAW_GROUP,
    NOTE_GROUP_SAW_SSN,
    NOTE_SSN_SAW_SSN,
    NOTE_GROUP_TARGETED_GROUP,
    NOTE_SSN_TARGETED_GROUP,
    NOTE_GROUP_TARGETED_SSN,
    NOTE_SSN_TARGETED_SSN,
    NOTE_KINDS
};
// Record that group (0-63) or character (0-127) a saw / targeted group or character b; anything
// outside those ranges is ignored. The tables are event_State's (mission/event.h).
void event_NoteGroupSawGroup(int32_t a, int32_t b);
void event_NoteSsnSawGroup(int32_t a, int32_t b);
void event_NoteGroupSawSsn(int32_t a, int32_t b);
void event_NoteSsnSawSsn(int32_t a, int32_t b);
void event_NoteGroupTargetedGroup(int32_t a, int32_t b);
void event_NoteSsnTargetedGroup(int32_t a, int32_t b);
void event_NoteGroupTargetedSsn(int32_t a, int32_t b);
void event_NoteSsnTargetedSsn(int32_t a, int32_t b);
// 1 when that note was recorded since the last clear (0 for arguments out of range).
int32_t event_HasNote(int32_t kind, int32_t a, int32_t b);
// Clears every note (mission start).
void event_ClearNotes();

// The world's recorder (world/event_notes.h): one fact about the doer's group and mission id and
// the other's (or, for a waypoint, the path and the point) into every table it belongs to.
void event_RecordNote(int32_t fact, int32_t group, int32_t id, int32_t otherGroup, int32_t otherId);
