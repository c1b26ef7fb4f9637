/*
 * Sends the state of one flag item per call, round-robin over the item array, with the cursor in
 * srvframe_State keeping the place between calls.
 */
#include "server/objstate.h"
#include "server/server_frame.h"

#include "net/netmode.h"
#include "world/dcb.h"
#include "world/itemdef.h"

namespace {

bool sfl_IsFlag(const DCB* o) {
    const int32_t id = o && o->def ? o->def->id : 0;
    return id == 4091 || id == 4093 || id == 4095;
}

}  // namespace

void server_RefreshFlagState() {
    if (!server_IsHost() || !server_IsNetworked() || !dcb_Arrays.items || dcb_Arrays.itemCount <= 0) return;
    const int32_t count = dcb_Arrays.itemCount;
    int32_t& cursor = srvframe_State.flagCursor;
    for (int32_t step = 1; step <= count; ++step) {
        // The search starts just past the cursor and ends on it, so a lone flag is sent again on
        // each call: with 5 items and cursor 3 the order is 4, 0, 1, 2, 3.
        const int32_t slot = static_cast<int32_t>((int64_t(cursor < 0 ? 0 : cursor) + step) % count);
        DCB* item = &dcb_Arrays.items[slot];
        if (item->def_index == 0 || !sfl_IsFlag(item)) continue;
        cursor = slot;
        server_SendFlagState(item);
        return;
    }
}
