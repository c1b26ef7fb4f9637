/*
 * Copies nine countdowns and counters of srvframe_State into a flat word array and back; saving
 * and loading both reach the fields through one pointer list, so the two directions agree on which
 * word belongs to which timer.
 */
#include "server/server_frame_save.h"

#include "server/server_frame.h"

namespace {

// The timers server_ResetFrameTimers starts afresh, in the saved order.
int32_t* sfsTimer(SrvframeState& s, int32_t i) {
    // A timer's position here is its index in the saved words, so reordering the list would
    // restore old saves into the wrong timers.
    int32_t* timers[kServerFrameTimerWords] = {&s.flagClear,       &s.robotCountdown,    &s.eventCounter,
                                               &s.periodicCounter, &s.noiseCounter,      &s.listingCountdown,
                                               &s.secondCountdown, &s.checkKeyCountdown, &s.probeHoldOff};
    return timers[i];
}

}  // namespace

void server_SaveFrameTimers(int32_t* words) {
    if (!words) return;
    for (int32_t i = 0; i < kServerFrameTimerWords; ++i) words[i] = *sfsTimer(srvframe_State, i);
}

void server_LoadFrameTimers(const int32_t* words) {
    if (!words) return;
    for (int32_t i = 0; i < kServerFrameTimerWords; ++i) *sfsTimer(srvframe_State, i) = words[i];
}
