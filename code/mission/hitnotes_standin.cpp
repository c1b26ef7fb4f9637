/*
 * Keeps four bit tables of who hit whom, one row per shooter and one bit per target. The recorders
 * set bits and the two queries test them. A bit stays set until event_ClearHitNotes zeroes all
 * four tables together.
 */
#include "mission/hitnotes.h"

#include <cstring>

namespace {
uint8_t g_groupGroup[kHitNoteGroups][kHitNoteGroups / 8];
uint8_t g_idGroup[kHitNoteIds][kHitNoteGroups / 8];
uint8_t g_groupId[kHitNoteGroups][kHitNoteIds / 8];
uint8_t g_idId[kHitNoteIds][kHitNoteIds / 8];

// Rejects negatives as well, so the shifts and masks below stay inside a row.
bool in(int32_t v, int32_t n) { return v >= 0 && v < n; }
}  // namespace

void event_NoteGroupHitGroup(int32_t a, int32_t b) {
    // Target 13 sets bit 5 (13 & 7) of byte 1 (13 >> 3); noting a pair again changes nothing.
    if (in(a, kHitNoteGroups) && in(b, kHitNoteGroups)) g_groupGroup[a][b >> 3] |= uint8_t(1u << (b & 7));
}
void event_NoteIdHitGroup(int32_t a, int32_t b) {
    if (in(a, kHitNoteIds) && in(b, kHitNoteGroups)) g_idGroup[a][b >> 3] |= uint8_t(1u << (b & 7));
}
void event_NoteGroupHitId(int32_t a, int32_t b) {
    if (in(a, kHitNoteGroups) && in(b, kHitNoteIds)) g_groupId[a][b >> 3] |= uint8_t(1u << (b & 7));
}
void event_NoteIdHitId(int32_t a, int32_t b) {
    if (in(a, kHitNoteIds) && in(b, kHitNoteIds)) g_idId[a][b >> 3] |= uint8_t(1u << (b & 7));
}
int32_t event_GroupHitGroup(int32_t a, int32_t b) {
    // The range tests short-circuit first, so an out-of-range number answers 0 without touching
    // the table.
    return in(a, kHitNoteGroups) && in(b, kHitNoteGroups) && (g_groupGroup[a][b >> 3] & (1u << (b & 7))) ? 1 : 0;
}
int32_t event_IdHitId(int32_t a, int32_t b) {
    return in(a, kHitNoteIds) && in(b, kHitNoteIds) && (g_idId[a][b >> 3] & (1u << (b & 7))) ? 1 : 0;
}
void event_ClearHitNotes() {
    std::memset(g_groupGroup, 0, sizeof g_groupGroup);
    std::memset(g_idGroup, 0, sizeof g_idGroup);
    std::memset(g_groupId, 0, sizeof g_groupId);
    std::memset(g_idId, 0, sizeof g_idId);
}
