// What the mission conditions learn from the AI and what the mission script tells every AI person:
// who saw or targeted whom, the forced action, the night flag and the per-action face
// expressions. (The forced action and the expression table stay as their writers set them until
// the mission script runs.)
#pragma once

#include <cstdint>

#include "world/night.h"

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

// The action every AI person takes while it is not 0 (the script's "forceanim").
extern int32_t wac_ForceAnim;
// Per-action face expressions, indexed by action id.
extern uint8_t wac_FaceExpressions[256];
