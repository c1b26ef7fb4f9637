// Round event record (message 0x41, little-endian):
//   0  i16  the shooter's people index (not used by the receiver)
//   2  u16  round id
//   4  u8   event code
//   5  ...  payload of the codec of the round's body, at most 123 bytes
#include "weapons/ord_net.h"

#include <cstdio>
#include <cstring>

#include "engine/bytes.h"
#include "engine/util.h"
#include "net/local_player.h"
#include "weapons/ammodef.h"
#include "weapons/objnet_cursor.h"
#include "weapons/round.h"
#include "weapons/round_event.h"
#include "world/dcb.h"
#include "world/itemdef.h"

namespace {

int32_t refuse(const char* why, uint32_t id, uint32_t code) {
    char line[128];
    std::snprintf(line, sizeof line, "round event dropped: %s (round %u, code %u)", why, id, code);
    util_ErrLog(line);
    return -1;
}

}  // namespace

int32_t ord_ApplyRoundEvent(const uint8_t* record, int32_t length) {
    if (!record || length < kRoundEventHead) return refuse("shorter than its head", 0, 0);
    const uint32_t id = get_u16le(record + 2), code = record[4];
    if (length > kRoundEventCapacity) return refuse("longer than a round event", id, code);
    if (!client_HasLocalPlayer || ammodef_Count() <= 0) return -1;
    Round* r = round_FindById(static_cast<int32_t>(id));
    if (!r || r->remainingAge <= 0) return -1;
    const ObjNetStateFn codec = r->obj.def ? r->obj.def->netstate : nullptr;
    if (!codec) return -1;
    // The codec's context is writable: it reads a copy of the payload.
    uint8_t payload[kRoundEventCapacity];
    const int32_t n = length - kRoundEventHead;
    std::memcpy(payload, record + kRoundEventHead, static_cast<size_t>(n));
    ObjNetContext c = objnet_Context(&r->obj, OBJNET_APPLY_CLIENT, static_cast<int32_t>(code), payload, n);
    if (codec(&c) < 0) return refuse("code or payload refused", id, code);
    return 0;
}
