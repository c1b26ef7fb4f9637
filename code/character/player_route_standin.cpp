// Stand-in until the route list exists: no route is kept, so every target is refused and the list
// reads empty.
#include "character/player_route.h"

int32_t player_SetRouteTarget(DCB*) { return 0; }

DCB* const* player_RouteEntries(int32_t* count) {
    if (count) *count = 0;
    return nullptr;
}
