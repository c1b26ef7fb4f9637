// Server messages 61 (mark an object) and 59 (clear the marks) in any order and with any payload,
// HUD save chunks of any shape, and damage reports, each followed by a HUD tick and a threat ring
// drawn on the null device. Input: records of a kind byte, a length byte and the payload.
#include <cstdint>
#include <cstring>

#include "character/player.h"
#include "hud/hud.h"
#include "hud/hud_marks.h"
#include "hud/hud_state.h"
#include "hud/incoming.h"
#include "null_device.h"
#include "world/dcb.h"
#include "world/local_person.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] { return dcb_AllocArrays() != 0; }();
    if (!ready) return 0;
    const bool drawn = fuzz_NullDevice();
    hud_ResetState();
    dcb_ClearAll();
    DCB* self = &dcb_Arrays.people[0];
    self->def_index = 1;
    dcb_Arrays.peopleCount = 1;
    localperson_State.object = self;
    int32_t tick = 1;
    size_t at = 0;
    while (at + 2 <= size) {
        const uint8_t kind = data[at], length = data[at + 1];
        at += 2;
        const size_t n = length < size - at ? length : size - at;
        const uint8_t* payload = data + at;
        at += n;
        switch (kind % 5) {
        case 0: hud_OnMarkerMessage(payload, int32_t(n)); break;
        case 1: hud_OnClearMarkersMessage(payload, int32_t(n)); break;
        case 2: hud_LoadStateBytes(payload, n > 0 ? payload[0] : 0, int32_t(n)); break;
        case 3: {
            int32_t pos[3] = {};
            std::memcpy(pos, payload, n < sizeof pos ? n : sizeof pos);
            hud_AddDamageIndicator(nullptr, pos, n > 0 ? payload[0] : 0);
            break;
        }
        default:
            if (n > 0) dcb_Arrays.people[payload[0] % 4].def_index = 1;
            hud_NoteIncomingMissile(&dcb_Arrays.people[n % 4], dcb_Arrays.people[n % 4].pos);
            break;
        }
        tick += 1 + (length & 31);
        hud_TickDamageMarkers(tick);
        if (drawn) hud_DrawThreatRing(32, 24, 20);
    }
    localperson_State.object = nullptr;
    return 0;
}
