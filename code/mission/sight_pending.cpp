/*
 * The four sighting hooks accept their two numbers and return without touching any state.
 */
#include "mission/sight_pending.h"
// Nothing records sightings yet.
void event_NoteGroupSawGroup(int32_t, int32_t) {}
void event_NoteSsnSawGroup(int32_t, int32_t) {}
void event_NoteGroupSawSsn(int32_t, int32_t) {}
void event_NoteSsnSawSsn(int32_t, int32_t) {}
