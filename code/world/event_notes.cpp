// The facts the mission's conditions read, passed to the mission's recorder (see event_notes.h).
#include "world/event_notes.h"

namespace {
NoteRecorder g_recorder = nullptr;
}  // namespace

void note_SetRecorder(NoteRecorder recorder) { g_recorder = recorder; }
int32_t note_HasRecorder() { return g_recorder ? 1 : 0; }

void note_Between(NoteFact fact, int32_t group, int32_t id, int32_t otherGroup, int32_t otherId) {
    if (g_recorder) g_recorder(fact, group, id, otherGroup, otherId);
}

void note_AtWaypoint(int32_t group, int32_t id, int32_t path, int32_t point) {
    if (g_recorder) g_recorder(NOTE_AT_WAYPOINT, group, id, path, point);
}
