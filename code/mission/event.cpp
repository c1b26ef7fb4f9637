#include "mission/event.h"

#include "platform/bytes.h"
#include "world/dcb.h"

int32_t event_Counts[3] = {};
int32_t mission_paused = 0;
int32_t mission_frozen = 0;
int32_t epilog_Running = 0;
int32_t mission_ScoreCounters[12] = {};

int event_Load(const uint8_t* file, size_t size, size_t* offset) {
    if (!file || !offset || *offset > size || size - *offset < 12) return 0;
    const uint8_t* p = file + *offset;
    const int64_t events = get_i32le(p), triggers = get_i32le(p + 4), actions = get_i32le(p + 8);
    if (events < 0 || triggers < 0 || actions < 0) return 0;
    const int64_t length = 12 + 24 * events + 32 * triggers + 32 * actions;
    if (static_cast<uint64_t>(length) > size - *offset) return 0;
    event_Counts[0] = static_cast<int32_t>(events);
    event_Counts[1] = static_cast<int32_t>(triggers);
    event_Counts[2] = static_cast<int32_t>(actions);
    *offset += static_cast<size_t>(length);
    return 1;
}

void event_Free() { event_Counts[0] = event_Counts[1] = event_Counts[2] = 0; }

void epilog_Run() {}

void event_MarkerEffectEnded(ParticleSystem* effect, void* value) {
    auto* marker = static_cast<DCB*>(value);
    if (marker && marker->effect == effect) marker->effect = nullptr;
}
