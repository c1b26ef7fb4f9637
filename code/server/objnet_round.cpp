/*
 * Builds the host's record for a round: the shooter's index, the round id and the event code,
 * followed by the payload from the codec of the round's body. The length is reported only once
 * that codec has succeeded and its payload fits.
 */
#include "server/objnet_round.h"

#include "engine/bytes.h"
#include "net/netmode.h"
#include "server/objnet.h"
#include "weapons/round.h"
#include "world/dcb.h"
#include "world/itemdef.h"

int32_t objnet_BuildRoundEvent(Round* round, uint8_t* record, int32_t capacity, int32_t code, int32_t* length) {
    if (!server_IsHost() || !round || !record || capacity < kRoundEventHead) return -1;
    const ObjNetStateFn codec = round->obj.def ? round->obj.def->netstate : nullptr;
    if (!codec) return -1;
    const DCB* shooter = round->shooter;
    const bool person =
        shooter && dcb_Arrays.people && shooter >= dcb_Arrays.people && shooter < dcb_Arrays.people + DCB_PEOPLE;
    // The range test above makes this subtraction valid: the fourth person is sent as 3, and a
    // missing shooter or one outside the people as -1.
    put_i16le(record, static_cast<int16_t>(person ? shooter - dcb_Arrays.people : -1));
    put_u16le(record + 2, round->id);
    record[4] = static_cast<uint8_t>(code);
    ObjNetContext c =
        objnet_Context(&round->obj, OBJNET_BUILD_SERVER, code, record + kRoundEventHead, capacity - kRoundEventHead);
    if (codec(&c) < 0 || c.overrun) return -1;
    if (length) *length = kRoundEventHead + objnet_Used(&c);
    return 0;
}
