#include "multiplayer/wreck_net.h"

#include "world/destroy.h"

// Until these messages exist nothing is broadcast; the local part still happens.
void server_SendDebris(DCB* source, const int32_t pos[3]) {
    if (!pos) return;
    PosRecord at{pos[0], pos[1], pos[2], 0, 0, 0};
    dcb_SprayDebris(source, &at, 8);
}
void server_BreakObjectPart(DCB* source, const PosRecord* at, int32_t count) { dcb_SprayDebris(source, at, count); }
void server_SendObjectDestroyed(DCB*, int32_t) {}
void server_ObjectDestroyedBy(DCB*, DCB*) {}
