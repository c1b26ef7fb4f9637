// The client values the HUD reads: option word, ping, game clock, game type and side flags.
#include "client/client.h"
#include "client/client_text.h"
#include "client/hud_client.h"
#include "client/hud_takeover.h"
#include "client/session_info.h"
#include "engine/mission_clock.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "server/game_info.h"
#include "server/score.h"

namespace {

constexpr int32_t kClhudAttackDefend = 6;

}  // namespace

uint32_t client_GameOptionWord() {
    if (server_IsClient() && session_State.sessionComplete)
        return get_u32le(session_State.record + SESSION_OFF_OPTIONS);
    return server_GameInfo.mpattrib;
}

int32_t client_GetPing() { return client_State.lastRoundTrip > 0 ? client_State.lastRoundTrip : 0; }

int32_t client_GetGameClock() {
    // The record's elapsed time plus the time since it was filled or unpacked.
    const GameInfo& g = server_GameInfo;
    if (!g.valid) return -1;
    const int32_t ms = score_GameInfoElapsed(&g);
    if (ms < 0) return -1;
    return static_cast<int32_t>(int64_t(ms) * kMissionTicksPerSecond / 1000);
}

int32_t client_GetGameType() { return server_IsClient() ? client_State.gameType : server_GameInfo.gameType; }

uint32_t client_GetSideFlags() {
    const ClitextState& s = clitext_State;
    if (client_GetGameType() != kClhudAttackDefend || s.teamCount < 2) return 0;
    return (s.teams[1].d != 0 ? 1u : 0u) | (s.teams[2].d != 0 ? 2u : 0u);
}
