/*
 * Packs one state of a client's object into an event record on the stack and queues it for the
 * host.
 */
#include "client/client_objstate.h"

#include <cstring>

#include "client/mp_controls.h"
#include "engine/bytes.h"
#include "net/netmode.h"
#include "server/objnet_event.h"
#include "world/dcb.h"
#include "world/itemdef.h"

int32_t client_SendObjectState(DCB* object, int32_t kind, const uint8_t* payload, int32_t length) {
    uint8_t record[kObjectEventCapacity];
    // The length is bounded before the head is written, so the copy below fits in the record.
    if (!server_IsClient() || length < 0 || (length > 0 && !payload) ||
        length > kObjectEventCapacity - kObjectEventHead ||
        objnet_WriteEventHead(object, record, sizeof record, kind) < 0)
        return 0;
    if (length > 0) std::memcpy(record + kObjectEventHead, payload, static_cast<size_t>(length));
    const bool running = kind == 10;
    // client_Send answers 0 for success; callers get 1.
    return client_Send(kClientEventType, record, kObjectEventHead + length, running ? 4 : 1, running ? 0 : -1) == 0 ? 1
                                                                                                                    : 0;
}
