// The point the local player looks at: his eye pose carried `distance` along its forward axis (the
// character's own aim-point rule, so orders land where the crosshair points), stopped at water and
// terrain.
#include "character/organic_points.h"
#include "character/player.h"
#include "character/player_view.h"
#include "world/dcb.h"
#include "world/local_person.h"

int32_t player_GetViewPoint(int32_t distance, int32_t out[3]) {
    DCB* p = localperson_State.object;
    if (!p || !out) return 0;
    const PosRecord* at = organic_GetAimPoint(p, distance, 0, 0);
    if (!at) return 0;
    out[0] = at->x, out[1] = at->y, out[2] = at->z;
    return 1;
}
