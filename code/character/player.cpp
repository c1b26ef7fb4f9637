/*
 * Holds the one player_State record and the operations that reset, restore and change it. The
 * aim-point and HUD answers come from the organic code and reach the engine as function pointers
 * through player_InstallUtilHooks. Stance changes go through player_SetModeWords, directly or from
 * pending requests, while a restore writes words and requests straight into the record, so a saved
 * request still takes effect at the next player_ApplyModeRequests.
 */
#include "character/player.h"

#include <cstring>

#include "character/local_player.h"
#include "character/organic_player.h"
#include "character/organic_points.h"
#include "character/player_signals.h"
#include "engine/math.h"
#include "engine/mathf.h"
#include "engine/util.h"
#include "weapons/wpnplayer.h"
#include "world/dcb.h"
#include "world/local_person.h"

namespace {

// The engine's aim-point forwarder: the character's aim point as a plain vector.
const FixVec* aimPointHook(DCB* object, int32_t offsetA, int32_t offsetB, int32_t distance) {
    // One point shared by all calls: the next call overwrites it, so a caller must copy what it
    // wants to keep.
    static FixVec point;
    const PosRecord* p = organic_GetAimPoint(object, distance, offsetA, offsetB);
    point = {p->x, p->y, p->z};
    return &point;
}

}  // namespace

void player_GetEyePose(DCB* object, PosRecord* eye) { player_GetEyePose(eye, object, nullptr); }

int32_t player_FillHudObjectInfo(HudStatus* info, DCB* object) {
    if (!info || !object) return 0;
    organic_FillHudStatus(info, object);
    return 1;
}

uint32_t player_GetSignals() { return player_State.signals; }
void player_SetSignals(uint32_t signals) { player_State.signals = signals; }

void player_InstallUtilHooks() {
    const UtilPlayerHooks hooks{aimPointHook, player_FillHudObjectInfo};
    util_SetPlayerHooks(&hooks);
}

PlayerState player_State;

void player_Reset() {
    player_State = PlayerState{};
    wpnplayer_Reset();
    localperson_Reset();
}

void player_SetModeWords(int32_t crouched, int32_t prone) {
    player_State.modeWords[0] = crouched;
    player_State.modeWords[1] = prone;
}

// Each pending request is cleared as it is taken, so it acts once. With several pending the
// highest index wins: 0 and 2 together set 0, 1 and then 0, 0.
void player_ApplyModeRequests() {
    static constexpr int32_t kModes[3][2] = {{0, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 3; ++i) {
        if (!player_State.modeRequests[i]) continue;
        player_State.modeRequests[i] = 0;
        player_SetModeWords(kModes[i][0], kModes[i][1]);
    }
}

void player_StopShake() { player_State.local.shake = 0; }

// Pointers are copied as they stand, so the caller must already have turned them into live objects
// of this session.
void player_RestoreSaved(const PlayerSavedValues& saved) {
    PlayerState& p = player_State;
    LocalPlayer& l = p.local;
    p.inputMode = saved.inputMode;
    std::memcpy(p.modeWords, saved.modeWords, sizeof p.modeWords);
    std::memcpy(p.modeRequests, saved.modeRequests, sizeof p.modeRequests);
    l.currentIndex = saved.currentIndex;
    l.savedSlot = saved.savedSlot;
    l.scopedSlot = saved.scopedSlot;
    p.viewMode = saved.viewMode;
    l.scopingTarget = saved.scopingTarget;
    l.atHip = saved.atHip;
    l.raiseState = saved.raiseState;
    l.attached = saved.attached;
    l.lastSteppedMarker = saved.lastSteppedMarker;
    l.markerCount = saved.markerCount;
    l.gunshipOption = saved.gunshipOption;
    l.rangeDistance = saved.rangeDistance;
    // Copies the whole array whatever markerCount says, so unused entries of the source need
    // defined values too.
    std::memcpy(l.markers, saved.markers, sizeof l.markers);
}
