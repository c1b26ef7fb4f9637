// The server frame: one call per game frame (62 a second) on a host or in single play. It takes the
// clients' packets, drives every server timer and gives each player record its send tick. All
// timers count server frames; a "second" is one pass of the 62-frame block.
#include "server/server_frame.h"

#include "server/outgoing.h"
#include "server/server.h"
#include "server/server_capture.h"
#include "server/server_checks.h"
#include "server/server_controls.h"
#include "server/server_handlers.h"
#include "server/server_listing.h"
#include "server/server_log.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "server/server_units.h"
#include "server/server_win.h"
#include "wire/mpwire.h"

#include "character/player.h"
#include "engine/containers.h"
#include "engine/mem.h"
#include "engine/mission_clock.h"
#include "net/msg.h"
#include "net/netmode.h"
#include "world/dcb.h"
#include "world/game_type.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/services.h"

SrvframeState srvframe_State = {};

namespace {

// Flag bits every person and item loses every 744 frames.
constexpr uint32_t kSfrClearedFlags = 0x4000u | 0x8000000u;

int32_t sfr_Hook(int32_t (*fn)()) { return fn ? fn() : 0; }

// True on the first of every `period` frames; the counter wraps within the period.
bool sfr_Every(int32_t* counter, int32_t period) {
    const bool now = *counter <= 0 || *counter >= period;
    *counter = now ? 1 : *counter + 1;
    return now;
}

void sfr_ClearMarks() {
    for (DCB* array : {dcb_Arrays.people, dcb_Arrays.items}) {
        const int32_t count = array == dcb_Arrays.people ? dcb_Arrays.peopleCount : dcb_Arrays.itemCount;
        for (int32_t i = 0; array && i < count; ++i) array[i].flags &= ~kSfrClearedFlags;
    }
}

void sfr_Listing() {
    SrvframeState& s = srvframe_State;
    if (--s.listingCountdown > 0) return;
    s.listingCountdown = kSrvframeListingFrames;
    server_PostListing(0);
    s.listingKeyIndex = (s.listingKeyIndex + 1) % 6;
    const uint32_t key = ((msg_Now() + server_Random()) & 0xFFFFFFu) + 0x1000000u;
    server_State.pcidKeys[s.listingKeyIndex] = static_cast<int32_t>(key);
    if (s.listingKeyCount < 6) ++s.listingKeyCount;
}

void sfr_PostGame() {
    SrvframeState& s = srvframe_State;
    const int32_t over = srvwin_State.gameOver;
    if (over && !s.wasGameOver) s.postGame = kSrvframePostGameFrames;
    s.wasGameOver = over;
    if (!server_IsNetworked() || !over || s.postGame <= 0) return;
    if (--s.postGame > 0) return;
    s.exitCode = sfr_Hook(s.hooks.missionCycle) && !s.stopCycle ? 4 : 3;
    missionclock_SetExitCode(s.exitCode);
}

// The start delay counts down in seconds on a networked host; at its end the waiting players play.
void sfr_StartDelay() {
    ServerState& s = server_State;
    if (!server_IsNetworked()) {
        s.startDelay = s.secondTimer = 0;
        return;
    }
    if (s.startDelay > 0) {
        --s.startDelay;
        if (s.startDelay == 0 && server_IsHost()) {
            server_StatusTimes()->SetKind(3, msg_Now());
            for (ServerPlayer* p = s.table ? s.table->inUse.first : nullptr; p; p = p->next)
                if (p->statusTimes.kind == 2) p->statusTimes.SetKind(3, msg_Now());
        }
    }
    if (s.secondTimer > 0) --s.secondTimer;
}

bool sfr_Living(const ServerPlayer* p) {
    if (!p->inUse || p->state != SPS_IN_GAME || !p->person) return false;
    return !(p->person->flags & DCB_HELD) || (p->firstEntry && p->entryFrame);
}

void sfr_PlayerSecond(ServerPlayer* p) {
    ServerPlayerFrame* f = srvframe_Slot(p);
    if (!f) return;
    if (!p->robot) {
        msg_LatchCounters(&p->connection.counters);
        msg_ResetCounters(&p->connection.counters);
    }
    ++p->secondsSinceLastPacket;
    f->respawnDelay = f->respawnDelay > 0 ? f->respawnDelay - 1 : 0;
    f->spawnLock = f->spawnLock > 0 ? f->spawnLock - 1 : 0;
    p->woundCountdown = p->woundCountdown > 0 ? p->woundCountdown - 1 : 0;
    if (p->cueCooldown > 0) --p->cueCooldown;
    else if (p->cueCooldown < 0) p->cueCooldown = 0;
    if (p->state == SPS_IN_GAME && p->person)
        f->deadSeconds = (p->person->flags & DCB_DESTROYED) ? f->deadSeconds + 1 : 0;
}

// Dead too long on a networked host: punted with reason 7 and kicked.
void sfr_DeadTooLong(ServerPlayer* p) {
    const ServerPlayerFrame* f = srvframe_Slot(p);
    if (!f || !server_IsHost() || !server_IsNetworked() || p->hostOwn || p->robot || p->punted) return;
    if (f->deadSeconds <= kSrvframeDeadPuntSeconds) return;
    server_LogPunt(p, "DEAD", p->name);
    server_PuntPlayer(p->slot, 7, 0, 0);
    server_KickPlayer(p->slot);
}

// Link probes: the admission sent each admitted player its probe; one that is still unmeasured a
// block later is pending and gets the probe again at the next block, a fresh measurement (the
// hold-off keeps the mission's first second free of them).
void sfr_LinkProbes() {
    SrvframeState& s = srvframe_State;
    ServerPlayerTable* t = server_State.table;
    if (!server_IsNetworked() || s.probeHoldOff != 0 || !t) return;
    for (ServerPlayer* p = t->inUse.first; p; p = p->next) {
        ServerPlayerFrame* f = p->state == SPS_ADMITTED ? srvframe_Slot(p) : nullptr;
        if (!f) continue;
        if (!f->probePending) {
            f->probePending = 1;
            continue;
        }
        f->probePending = 0;
        server_ResetLinkProbe(p);
        uint8_t b[WIRE_PROBE_SIZE];
        const int n = server_PackProbe(b, sizeof b, msg_Now(), s.probeGeneration, 256, WIRE_PROBE_SIZE);
        server_SendTo(p, WIRE_PROBE, -1, b, n);
        p->probe.bytesSent += WIRE_PROBE_SIZE;
        p->probe.probesSent += 1;
    }
}

void sfr_SecondBlock() {
    SrvframeState& s = srvframe_State;
    ++s.secondBlocks;
    sfr_LinkProbes();
    world_CountGroupMembers();
    sfr_StartDelay();
    server_RefreshFlagState();
    server_TickUnitInvitations();
    const bool host = server_IsHost();
    if (host && server_State.settings.gameType == GAMETYPE_COOP) {
        const uint8_t left = static_cast<uint8_t>(server_FireMissions < 0 ? 0 : server_FireMissions);
        server_SetRecipients(SRF_IN_GAME | SRF_NOT_HOST);
        server_Broadcast(WIRE_SPARE_BYTE, 0, 0, &left, 1);
    }
    server_ProcessCaptures();
    ServerPlayerTable* t = server_State.table;
    s.livingPlayers = 0;
    for (ServerPlayer* p = t ? t->inUse.first : nullptr; p; p = p->next)
        if (sfr_Living(p)) ++s.livingPlayers;
    server_PlayersInPlay = s.livingPlayers;
    for (ServerPlayer* p = t ? t->inUse.first : nullptr; p; p = p->next) sfr_PlayerSecond(p);
    for (ServerPlayer* p = t ? t->inUse.first : nullptr; p;) {
        ServerPlayer* next = p->next;
        sfr_DeadTooLong(p);
        p = next;
    }
    server_NetLoadStats();
    server_CheckCarryAndKills();
}

// Steps 13 to 15: the networked host's periodic messages.
void sfr_NetworkedMessages() {
    SrvframeState& s = srvframe_State;
    ServerPlayerTable* t = server_State.table;
    if (--s.reportCountdown <= 0) {
        s.reportCountdown = kSrvframeReportFrames;
        for (ServerPlayer* p = t ? t->inUse.first : nullptr; p; p = p->next) {
            if (p->state != SPS_IN_GAME || !(p->playFlags & 1) || !p->stats.words[kServerStatsWords - 1]) continue;
            uint8_t b[kServerSendBufferSize];
            const int n = server_PackStats(b, sizeof b, p);
            if (n > 0) server_SendTo(p, WIRE_PLAYER_STATS, -1, b, n);
            p->stats.words[kServerStatsWords - 1] = 0;
        }
    }
    if (!srvwin_State.gameOver) {
        if (--s.timeEchoCountdown <= 0) {
            s.timeEchoCountdown = kSrvframeSecondFrames;
            uint8_t b[5];
            const uint32_t now = msg_Now();
            for (int k = 0; k < 4; ++k) b[k] = static_cast<uint8_t>(now >> (8 * k));
            b[4] = 1;
            server_SetRecipients(SRF_IN_GAME);
            server_Broadcast(WIRE_PING_ECHO, 1, -1, b, 5);
        }
        if (--s.state58Countdown <= 0) {
            s.state58Countdown = kSrvframeReportFrames;
            uint8_t b[kServerSendBufferSize];
            const int n = server_PackPingList(b, sizeof b);
            server_SetRecipients(SRF_IN_GAME);
            server_Broadcast(WIRE_PINGS, 1, -1, b, n);
        }
    }
    const int32_t type = server_State.settings.gameType;
    const bool teamGame =
        type <= GAMETYPE_TEAM_KING_OF_THE_HILL || (type >= GAMETYPE_ATTACK_AND_DEFEND && type <= GAMETYPE_FLAGBALL);
    if (--s.deadListCountdown > 0) return;
    s.deadListCountdown = kSrvframeSecondFrames;
    if (!teamGame) return;
    for (ServerPlayer* p = t ? t->inUse.first : nullptr; p; p = p->next) {
        const DCB* o = p->person;
        if (!o || o->hit_points > 0 || !(o->flags & DCB_DESTROYED) || (o->flags & 0x18000u)) continue;
        uint8_t b[kServerSendBufferSize];
        const int n = server_PackPlayerInfo(b, sizeof b, p, 8);
        server_SetRecipients(SRF_IN_GAME | SRF_TEAM);
        server_SendBuffer()->team = p->team;
        server_Broadcast(WIRE_PLAYER_INFO, 1, -1, b, n);
    }
}

}  // namespace

void srvframe_SetGamePort(int32_t port) { srvframe_State.gamePort = port; }

void srvframe_Reset() {
    const ServerFrameHooks hooks = srvframe_State.hooks;
    util_RankedListFree(&srvframe_State.ranked);
    srvframe_State = SrvframeState{};
    srvframe_State.hooks = hooks;
}

ServerPlayerFrame* srvframe_Slot(const ServerPlayer* p) {
    if (!p || p->slot < 0 || p->slot >= kServerMaxPlayers) return nullptr;
    ServerPlayerFrame* f = &srvframe_State.slots[p->slot];
    if (f->networkId != p->networkId || f->joinTick != p->joinTick) {
        *f = ServerPlayerFrame{};
        f->networkId = p->networkId;
        f->joinTick = p->joinTick;
        f->lastState = SPS_FREE;
    }
    if (f->lastState != p->state) {
        if (p->state == SPS_SETUP_REQUESTED) f->setupStep = kSetupFirstStep;
        if (p->state == SPS_LOADED) f->loadStep = f->loadCursor = 0;
        f->lastState = p->state;
    }
    f->level = p->hostOwn ? 3 : f->level;
    return f;
}

void server_ResetFrameTimers() {
    SrvframeState& s = srvframe_State;
    s.flagClear = s.robotCountdown = s.eventCounter = s.periodicCounter = s.noiseCounter = 0;
    s.listingCountdown = 0;
    s.secondCountdown = 0;
    s.checkKeyCountdown = kSrvframeReportFrames;
    s.probeHoldOff = kSrvframeSecondFrames;
    s.postGame = 0;
    s.wasGameOver = 0;
}

void server_SetMissionState(int32_t state) { server_State.gameOn = state; }

// Single play answers its own loaded report here whether or not its client holds a loopback link:
// the server's handler of that report only admits players who asked for the set-up, which the
// host's own player never does outside a networked game, so the person would stay held (unseen by
// every scan and untouched by rounds) for the whole mission.
void server_NoteOwnMissionLoaded() {
    if (server_IsHost() && !server_IsNetworked()) srvframe_State.ownLoaded = 1;
}

// The answer to single play's own loaded report: the local person has been placed and now stands
// free, so every later neighbour gathering takes it in.
static void sfr_AnswerOwnLoaded() {
    if (!srvframe_State.ownLoaded) return;
    srvframe_State.ownLoaded = 0;
    if (DCB* me = localperson_State.object) me->flags &= ~uint32_t(DCB_HELD);
}

void server_Frame() {
    SrvframeState& s = srvframe_State;
    if (s.probeHoldOff > 0 && --s.probeHoldOff == 0) ++s.probeGeneration;
    if (--s.flagClear <= 0) {
        sfr_ClearMarks();
        s.flagClear = kSrvframeFlagClearFrames;
    }
    if (s.robotCountdown > 0) --s.robotCountdown;
    if (s.robotCountdown == 0) {
        server_TickRobots();
        s.robotCountdown = kSrvframeRobotFrames;
    }
    if (server_IsNetworked() && !server_IsHost()) return;
    server_CheckPositions();
    if (--s.checkKeyCountdown <= 0) {
        s.checkKeyCountdown = kSrvframeReportFrames;
        server_SendCheckKeys();
    }
    server_ReceiveAll();
    sfr_AnswerOwnLoaded();
    server_TickFireMissions();
    server_CheckDrowning();
    // The event, periodic and noise counters count from the mission's start (their reset).
    const bool events = sfr_Every(&s.eventCounter, kSrvframeEventFrames);
    const bool periodic = sfr_Every(&s.periodicCounter, kSrvframePeriodicFrames);
    const bool noise = sfr_Every(&s.noiseCounter, kSrvframeNoiseFrames);
    if (server_State.startDelay == 0 && events && !sfr_Hook(s.hooks.cinematic) && s.hooks.evaluateEvents)
        s.hooks.evaluateEvents();
    if (periodic) server_SendScoreTable();
    world_AgeNoiseAreas();
    if (noise) world_ClearNoiseList();
    sfr_Listing();
    for (ServerPlayer* p = server_State.table ? server_State.table->inUse.first : nullptr; p; p = p->next)
        if (p->state == SPS_IN_GAME)
            if (ServerPlayerFrame* f = srvframe_Slot(p)) ++f->framesInGame;
    sfr_PostGame();
    if (s.secondCountdown > 0) --s.secondCountdown;
    if (s.secondCountdown == 0) {
        s.secondCountdown = kSrvframeSecondFrames;
        sfr_SecondBlock();
    }
    if (server_State.gameOn || srvwin_State.gameOver) server_WinSecond();
    if (server_IsNetworked()) sfr_NetworkedMessages();
    server_PaceSends();
    ++server_State.frameCount;
}
