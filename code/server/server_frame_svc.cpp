// The small server services the frame and the mission flow call: robots, drowning, fire-mission
// strikes, the score table, the session opening and the connection flush of mission start and end.
#include "server/server_frame.h"

#include "server/host_link.h"
#include "server/outgoing.h"
#include "server/server.h"
#include "server/server_controls.h"
#include "server/server_handlers.h"
#include "server/server_kill.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "server/server_spawn.h"
#include "server/server_win.h"
#include "wire/mpwire.h"
#include "wire/mpwire_client.h"

#include "engine/math.h"
#include "engine/mission_clock.h"
#include "engine/sys.h"
#include "engine/text.h"
#include "net/msg.h"
#include "net/net.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "world/class_util.h"
#include "world/classes.h"
#include "world/dcb.h"
#include "world/destroy.h"
#include "world/services.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr const char* kSsvDrownSound = "SND_DROWN";
constexpr const char* kSsvIncomingSound = "SND_INCOMING";
// The steps are 192 frames apart and the last falls 192 frames before kSrvframeDrownFrames (2880),
// so all three warnings sound before the person drowns.
constexpr int32_t kSsvDrownSoundFrames[3] = {2304, 2496, 2688};
constexpr int32_t kSsvGaspMinimum = 60;
constexpr int32_t kSsvGaspLong = 1152;
constexpr int32_t kSsvRobotRange = 499;
// 499 * 65536 is 32702464, so the strict comparison in ssv_TickRobot still accepts a distance of
// exactly 499.0.
constexpr int32_t kSsvRobotRangeFix = 32702465;  // 499.0 in 16.16, less a little
constexpr int32_t kSsvRespawnFloor = 15;
constexpr int32_t kSsvStrikeDebris = 200;
constexpr int32_t kSsvStrikeSpread = 0x3333;  // 0.2

int64_t ssv_Abs(int64_t v) { return v < 0 ? -v : v; }

// 2D distance between two people in 16.16, each axis saturated.
int32_t ssv_Distance2D(const DCB* a, const DCB* b) {
    // The difference is taken in 64 bits because two int32 coordinates can lie further apart than
    // int32 holds; the cap 0x1fffffff is just under 8192 units.
    const auto axis = [](int32_t u, int32_t v) {
        const int64_t d = ssv_Abs(int64_t(u) - v);
        return static_cast<int32_t>(d > 0x1fffffff ? 0x1fffffff : d);
    };
    return math_FastDistance(axis(a->pos[0], b->pos[0]), axis(a->pos[1], b->pos[1]), 0);
}

bool ssv_Alive(const DCB* o) { return o && !(o->flags & DCB_DESTROYED); }

// The strike's ground point: the smoothed terrain 0.1 above, never below the water plus 0.25.
void ssv_StrikePoint(const ServerFireMission& m, int32_t point[3]) {
    point[0] = m.x;
    point[1] = m.y;
    const int64_t ground = int64_t(trn_GetHeightSmooth(m.x, m.y)) + 0x1999;
    const int64_t water = int64_t(env_State.waterHeight) + 0x4000;
    const int64_t z = ground < water ? water : ground;
    point[2] = static_cast<int32_t>(z > INT32_MAX ? INT32_MAX : z);
}

// One robot's step, in order of precedence: a parked robot is removed, a dead one waits for its
// respawn, and a living one gets a new yaw and order. Removal may unlink the record, so nothing
// may touch p afterwards.
void ssv_TickRobot(ServerPlayer* p) {
    DCB* o = p->person;
    ServerPlayerFrame* f = srvframe_Slot(p);
    if (!o || !f) return;
    if (p->parked[1]) return server_RemovePlayer(p);
    if (!ssv_Alive(o)) {
        // The longer of the floor and the setting counts, and it must be exceeded: with a setting
        // of 5 the robot comes back once deadSeconds reads 16.
        if (f->deadSeconds > std::max(kSsvRespawnFloor, srvkill_State.respawnDelaySetting))
            server_RespawnPlayer(p, nullptr);
        return;
    }
    int32_t anim = 44;
    const int32_t mode = srvframe_State.robotMode;
    if (mode == 1) {
        // Odd and even slots turn in opposite directions, by a little under 1/64 of a full turn
        // per call.
        o->yaw = math_AngleAdd(o->yaw, (p->slot & 1) ? -0x3ffe000 : 0x3ffe000);
    } else if (mode == 2 || mode == 3) {
        ServerPlayer* enemy = server_FindNearestEnemy(p);
        const int32_t d = enemy ? ssv_Distance2D(o, enemy->person) : 0;
        // Mode 2 compares whole units and so reaches to just under 500.0, while mode 3 compares
        // the full 16.16 distance and stops at 499.0.
        const bool near = enemy && (mode == 2 ? (d >> 16) <= kSsvRobotRange : d < kSsvRobotRangeFix);
        if (near) {
            o->yaw =
                class_Bearing(int64_t(enemy->person->pos[0]) - o->pos[0], int64_t(enemy->person->pos[1]) - o->pos[1]);
        } else {
            o->yaw = math_AngleAdd(o->yaw, -0x5ffe000);
        }
        // Order 36 needs both mode 3 and an enemy in range; a robot still turning in search of one
        // gets order 1 in either mode.
        anim = (mode == 3 && near) ? 36 : 1;
    }
    o->orders = anim;
    o->goal_id = 0;
}

}  // namespace

void server_TickRobots() {
    ServerPlayerTable* t = server_State.table;
    if (!t || server_State.startDelay > 0 || srvwin_State.gameOver) return;
    for (ServerPlayer* p = t->inUse.first; p;) {
        // ssv_TickRobot can remove the player from this list, so the successor is read before the
        // call.
        ServerPlayer* next = p->next;
        if (p->robot && p->state == SPS_IN_GAME && p->person) ssv_TickRobot(p);
        p = next;
    }
}

// Robots are passed over as targets, so robots of opposite sides never pick each other. Distances
// are compared in whole units, and on a tie the earlier record in the list stays. Returns null
// when nobody qualifies; otherwise the result has a live person.
ServerPlayer* server_FindNearestEnemy(ServerPlayer* player) {
    ServerPlayerTable* t = server_State.table;
    if (!t || !player || !player->person) return nullptr;
    ServerPlayer* best = nullptr;
    int32_t bestDistance = 0;
    for (ServerPlayer* p = t->inUse.first; p; p = p->next) {
        if (p == player || p->state != SPS_IN_GAME || !p->person || p->robot || !ssv_Alive(p->person)) continue;
        if (p->person->side == player->person->side) continue;
        const int32_t d = ssv_Distance2D(player->person, p->person) >> 16;
        if (!best || d < bestDistance) best = p, bestDistance = d;
    }
    return best;
}

// Counts the frames each living player in the game spends under water, in the player's frame slot.
// At 62 frames a second the limit of 2880 is about 46 seconds. A water height of 0 turns the whole
// check off.
void server_CheckDrowning() {
    ServerPlayerTable* t = server_State.table;
    const ServerFrameHooks& h = srvframe_State.hooks;
    if (!t || env_State.waterHeight == 0 || server_State.startDelay > 0 || mission_paused) return;
    for (ServerPlayer* p = t->inUse.first; p; p = p->next) {
        DCB* o = p->person;
        ServerPlayerFrame* f = srvframe_Slot(p);
        if (!f || p->state != SPS_IN_GAME || !ssv_Alive(o)) continue;
        if (o->person_ext && (o->person_ext->option_bytes[0] == '!' || o->person_ext->option_bytes[1] == '!')) continue;
        if (!world_IsUnderwater(o->pos[2])) {
            // The count is read before it is cleared: a dive of more than 60 frames ends in a
            // gasp, and one of more than 1152 in the long one.
            if (f->underwater > kSsvGaspMinimum && client_HasLocalPlayer && h.gaspSpeech)
                h.gaspSpeech(f->underwater > kSsvGaspLong ? 1 : 0);
            f->underwater = 0;
            continue;
        }
        ++f->underwater;
        if (f->underwater > kSrvframeDrownFrames) {
            // The attacker is cleared first, so that the event handler run below does not find an
            // earlier one still recorded for this death.
            o->last_attacker = nullptr;
            o->goal_ref = dcb_GetWeaponAnim(o, 5, 0, 1);
            o->hit_points = -1;
            if (o->event) o->event(o, OBJ_EVENT_DECIDE, 0);
            continue;
        }
        // The count rises by one per call, so testing for equality plays each warning once in a
        // dive.
        for (int32_t at : kSsvDrownSoundFrames)
            if (f->underwater == at && server_IsHost()) server_SendSoundEvent(kSsvDrownSound, o->pos);
    }
}

// Runs every granted fire mission down to its strike. While a marked point is active, all running
// missions drift towards it, whoever marked it; both countdowns are set by the message handlers.
void server_TickFireMissions() {
    const bool host = server_IsHost() || !server_IsNetworked();
    SrvmsgState& s = srvmsg_State;
    for (ServerFireMission& m : s.fireMissions) {
        if (m.countdown <= 0) continue;
        --m.countdown;
        if (s.markedCountdown > 0) {
            const int64_t dx = int64_t(s.markedPoint[0]) - m.x, dy = int64_t(s.markedPoint[1]) - m.y;
            const int64_t ax = ssv_Abs(dx), ay = ssv_Abs(dy);
            // The length is estimated as the longer axis plus half the shorter, which makes the
            // step at most 1.0 unit. With dx 3.0 and dy 4.0, d is 5.5 and the strike moves about
            // 0.55 and 0.73.
            const int64_t d = ax > ay ? ax + ay / 2 : ay + ax / 2;
            if (d != 0) {
                m.x = static_cast<int32_t>(m.x + dx * 65536 / d);
                m.y = static_cast<int32_t>(m.y + dy * 65536 / d);
            }
        }
        int32_t point[3];
        if (m.countdown == kSrvframeStrikeSoundAt && host && client_HasLocalPlayer) {
            ssv_StrikePoint(m, point);
            server_SendSoundEvent(kSsvIncomingSound, point);
        }
        if (m.countdown == 0 && host) {
            ssv_StrikePoint(m, point);
            const PosRecord at{point[0], point[1], point[2], kSsvStrikeSpread, 0, 0};
            uint8_t b[64];
            // The mission keeps a 0-based person index, while the object lookup and the message
            // count people from 1.
            const int n = server_PackPartBroken(b, sizeof b, 2, kSsvStrikeDebris, m.person + 1, &at);
            server_SetRecipients(0);
            server_Broadcast(WIRE_PART_BROKEN, 1, -1, b, n);
            dcb_SprayDebris(dcb_PersonFromIndex(m.person + 1), &at, kSsvStrikeDebris);
            ++srvframe_State.strikes;
        }
    }
    // Lowered after the loop, so every mission of this frame sees the same mark.
    if (s.markedCountdown > 0) --s.markedCountdown;
}

int32_t server_OpenSession(int32_t kind, const void*, const char*, const char* connection) {
    const int32_t port = srvframe_State.gamePort > 0 ? srvframe_State.gamePort : kSrvframeDefaultPort;
    // The old session is closed before the kind is looked at, so a failed open also leaves no
    // session behind.
    net_Close();
    if (kind == 1 || kind == 2 || kind == 4) {
        // Choosing the driver starts the network front afresh; the server's player callbacks (set
        // when the server started) and the pump stay, or no player is ever added.
        const NetApiState kept = net_State;
        if (net_SelectDriver(NET_DRIVER_SOCKETS) != 0) return 0;
        net_SetPumpCallback(kept.idle);
        net_SetPlayerHooks(kept.playerAdded, kept.playerRemoved);
        net_SetPorts(port, port);
        net_SetOption(1);  // the host's socket: it answers enumerations and joins
        if (net_Open(connection ? connection : "") != 0) return 0;
        srvframe_State.sessionNumber = server_State.gameServerBaffleKey;
        return 1;
    }
    if (kind == 3 || kind == 5 || kind == 6) {
        if (net_SelectDriver(NET_DRIVER_DIRECTPLAY) != 0) return 0;
        return kind == 3 ? (net_EnumSessions() >= 0 ? 1 : 0) : 0;
    }
    return 0;
}

void server_FlushConnections() {
    ServerPlayerTable* t = server_State.table;
    if (!t || !server_IsHost() || !server_IsNetworked()) return;
    // Receiving comes first so that answers the handlers queue for these packets still leave in
    // the same flush.
    server_ReceiveAll();
    for (ServerPlayer* p = t->inUse.first; p; p = p->next) server_SendPending(p);
    pump_messages();
}

// A robot has no client to report its mission loaded, so the server makes the report itself, with
// its own mission file, through the same call server_OnMissionLoaded uses.
void server_ReadyRobots() {
    ServerPlayerTable* t = server_State.table;
    for (ServerPlayer* p = t ? t->inUse.first : nullptr; p; p = p->next)
        if (p->robot) server_ClientReady(p, server_State.missionFile, 0, 0, 0);
}

// The captures and limits are cleared only after server_MissionOver has run, so that call still
// finds the final values.
void server_EndMissionNow() {
    server_MissionOver(0);
    srvwin_State.flagCaptures = 0;
    srvwin_State.limits.flagsCaptured[0] = srvwin_State.limits.flagsCaptured[1] = 0;
    srvwin_State.limits.objectivesDone[0] = srvwin_State.limits.objectivesDone[1] = 0;
}

int32_t server_ScreenShown = 0;
int32_t server_DisplaySwitch = 0;
int32_t server_FireMissions = 0;
int32_t server_NetDelay = 0;

void server_SetFireMissionCount(int32_t count) { server_FireMissions = count; }

// Accepts 0 to 100 on a networked host and tells the clients the value as four little-endian
// bytes. The text shows it in milliseconds: a delay of 10 at an interval of 2 frames gives 10 * 2
// * 1000 / 62 = 322.
void server_SetNetDelay(int32_t delay) {
    if (!server_IsHost() || !server_IsNetworked() || delay < 0 || delay > 100) return;
    server_NetDelay = delay;
    uint8_t b[4];
    for (int k = 0; k < 4; ++k) b[k] = static_cast<uint8_t>(static_cast<uint32_t>(delay) >> (8 * k));
    server_SetRecipients(0);
    server_Broadcast(WIRE_NET_DELAY, 1, -1, b, 4);
    int second = 1;
    const int interval = net_GetConnectionRate(server_State.settings.connectionSpeed, &second);
    char line[64];
    str_Format(line, sizeof line, "Delay set to %ldms", static_cast<long>(int64_t(delay) * interval * 1000 / 62));
    uint8_t text[96];
    server_SetRecipients(0);
    server_Broadcast(WIRE_TEXT, 1, -1, text, wire_WriteText(text, sizeof text, 0, line));
}
