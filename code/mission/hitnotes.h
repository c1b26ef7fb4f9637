// The hit recorders of the mission events: the host's hit code reports the shooter's and the
// victim's group and mission id for every round that hits. Groups 0-63 and characters 0-127;
// anything else is ignored. The tables are event_State's (mission/event.h).
#pragma once

#include <cstdint>

void event_NoteGroupHitGroup(int32_t shooterGroup, int32_t targetGroup);
void event_NoteSsnHitGroup(int32_t shooterId, int32_t targetGroup);
void event_NoteGroupHitSsn(int32_t shooterGroup, int32_t targetId);
void event_NoteSsnHitSsn(int32_t shooterId, int32_t targetId);
// 1 when the pair was noted since the last clear.
int32_t event_GroupHitGroup(int32_t shooterGroup, int32_t targetGroup);
int32_t event_IdHitId(int32_t shooterId, int32_t targetId);
// Clears the four hit tables.
void event_ClearHitNotes();
