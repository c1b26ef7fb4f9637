// The mission events' record of who hit whom: groups 0-63 and mission ids 0-127 as bit tables
// that the event conditions read. (Stand-in until the mission events exist: the tables are kept,
// nothing reads them but tests; values outside the ranges are ignored.)
#pragma once

#include <cstdint>

constexpr int32_t kHitNoteGroups = 64;
constexpr int32_t kHitNoteIds = 128;

void event_NoteGroupHitGroup(int32_t shooterGroup, int32_t targetGroup);
void event_NoteIdHitGroup(int32_t shooterId, int32_t targetGroup);
void event_NoteGroupHitId(int32_t shooterGroup, int32_t targetId);
void event_NoteIdHitId(int32_t shooterId, int32_t targetId);
// 1 when the pair was noted since the last clear.
int32_t event_GroupHitGroup(int32_t shooterGroup, int32_t targetGroup);
int32_t event_IdHitId(int32_t shooterId, int32_t targetId);
void event_ClearHitNotes();
