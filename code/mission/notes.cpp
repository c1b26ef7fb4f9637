#include "mission/notes.h"

#include <cstring>

#include "world/mission_load.h"
#include "world/world_state.h"

int32_t wac_ForceAnim = 0;
uint8_t wac_FaceExpressions[256] = {};

namespace {

// One bit per (a, b): kNoteSubjects words of kNoteSubjects bits for each kind.
uint32_t g_notes[NOTE_KINDS][kNoteSubjects][kNoteSubjects / 32];

bool isNoteSubject(int32_t v) { return v >= 0 && v < kNoteSubjects; }

void note(int32_t kind, int32_t a, int32_t b) {
    if (isNoteSubject(a) && isNoteSubject(b)) g_notes[kind][a][b >> 5] |= 1u << (b & 31);
}

}  // namespace

void event_NoteGroupSawGroup(int32_t a, int32_t b) { note(NOTE_GROUP_SAW_GROUP, a, b); }
void event_NoteSsnSawGroup(int32_t a, int32_t b) { note(NOTE_SSN_SAW_GROUP, a, b); }
void event_NoteGroupSawSsn(int32_t a, int32_t b) { note(NOTE_GROUP_SAW_SSN, a, b); }
void event_NoteSsnSawSsn(int32_t a, int32_t b) { note(NOTE_SSN_SAW_SSN, a, b); }
void event_NoteGroupTargetedGroup(int32_t a, int32_t b) { note(NOTE_GROUP_TARGETED_GROUP, a, b); }
void event_NoteSsnTargetedGroup(int32_t a, int32_t b) { note(NOTE_SSN_TARGETED_GROUP, a, b); }
void event_NoteGroupTargetedSsn(int32_t a, int32_t b) { note(NOTE_GROUP_TARGETED_SSN, a, b); }
void event_NoteSsnTargetedSsn(int32_t a, int32_t b) { note(NOTE_SSN_TARGETED_SSN, a, b); }

int32_t event_HasNote(int32_t kind, int32_t a, int32_t b) {
    if (kind < 0 || kind >= NOTE_KINDS || !isNoteSubject(a) || !isNoteSubject(b)) return 0;
    return (g_notes[kind][a][b >> 5] >> (b & 31)) & 1;
}

void event_ClearNotes() { std::memset(g_notes, 0, sizeof g_notes); }

bool mission_IsNight() { return (world_State.missionHeader.flags & 0x100000u) != 0; }
