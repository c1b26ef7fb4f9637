#include "mission/waypoint_pending.h"

// Nothing reads arrivals until the mission conditions exist.
void event_NoteGroupAtWaypoint(int32_t, int32_t, int32_t) {}
void event_NoteSsnAtWaypoint(int32_t, int32_t, int32_t) {}
