// The client's life, its per-frame update, the receive side of the packet rules and the net-lag
// icon. The packet rules themselves are net/msg_link.h, shared with the server: the client's "end"
// says how its packets leave (nothing while the connection is lost) and that sent nodes whose
// lifetime ran out stay queued until acknowledged, so a server's resend request still finds them.
#include "client/client.h"

#include "character/cmd.h"
#include "character/player.h"
#include "client/client_cmdwords.h"
#include "client/client_counters.h"
#include "client/client_end.h"
#include "client/client_handlers.h"
#include "client/client_objects.h"
#include "client/client_roster.h"
#include "client/client_send.h"
#include "client/client_session.h"
#include "client/client_text.h"
#include "client/client_words.h"
#include "client/mp_controls.h"
#include "client/playerlink.h"
#include "client/playernet.h"
#include "engine/bytes.h"
#include "engine/containers.h"
#include "engine/util.h"
#include "gfx/display.h"
#include "gfx/draw2d.h"
#include "gfx/image.h"
#include "gfx/imagefile.h"
#include "net/inet.h"
#include "net/net.h"
#include "net/netmode.h"
#include "weapons/round.h"
#include "wire/mpwire.h"
#include "world/dcb.h"
#include "world/local_person.h"

#include <cstring>
#include <ctime>
#include <new>

// client_Start assigns a fresh state over this one, so whatever it owns has to be freed or carried
// across first.
ClientState client_State{};

namespace {

// Frames between two clock reports, pings, and the icon's times.
constexpr uint32_t kClientClockReportFrames = 29760;
constexpr int32_t kClientPingFrames = 62;
constexpr int32_t kClientIconFrames = 155;
constexpr uint32_t kClientIconGraceMs = 10000;
constexpr uint32_t kClientClockCheckMs = 10000;
// More than 10 s on the msg_Now clock should show at least 10 whole seconds on the wall clock; 9
// leaves one second of slack.
constexpr uint32_t kClientClockCheckMinSeconds = 9;
constexpr int32_t kClientExitClock = 6;
// The setup wait sends every 100 ms, the object wait at most every 50 ms.
constexpr uint32_t kClientSetupSendMs = 100;
constexpr uint32_t kClientSyncPollMs = 50;
constexpr uint32_t kClientRecordSendMs = 50;
constexpr const char* kClientNetIconFile = "neticon1.tga";
constexpr uint32_t kClientIconBlend = 0x300651;  // texture colour times the icon colour, blended by its alpha, no depth

// Every hook is optional: each call through this table tests its pointer first.
ClientMissionHooks g_clientHooks{};
// Filled by position, so the order must match the members of HostClientLink. The lambdas capture
// nothing and therefore convert to plain function pointers.
constexpr HostClientLink kClientHostLink = {
    client_SetExitCode,
    client_ResetCommandWords,
    client_NetCounters,
    [] { return static_cast<const uint32_t*>(client_State.player.reference); },
    [] { return client_State.clockFrame; },
    client_LocalPlayerId,
    client_Send,
};
// Built by client_Start from the handler table and built again without one by client_Stop;
// ClientEnd::dispatch looks messages up in it.
const MsgHandler** g_clientIndex = nullptr;
int g_clientIndexLength = 0;

// The client's end of the packet rules for its receive pass.
struct ClientEnd : ClientLinkEnd {
    void dispatch(const uint8_t* messages, int length, int flags) {
        msg_Dispatch(conn, g_clientIndex, g_clientIndexLength, client_OnIgnored, nullptr, messages, length, flags);
    }
    // An accepted packet restarts the send timer as well as the receive timer.
    void accepted(int, bool) { client_State.lastReceiveTick = client_State.lastSendTick = msg_Now(); }
};

void client_Pump() {
    if (g_clientHooks.pump) g_clientHooks.pump();
}

bool client_Escape() { return g_clientHooks.escapePressed && g_clientHooks.escapePressed(); }

// Only raises a flag; client_Wait reads it on its next pass and gives up with CLIENT_WAIT_LOST.
void client_OnLost(const void*, int) { client_State.connectionLost = 1; }

void client_OnNotice(int) {
    if (g_clientHooks.chat) g_clientHooks.chat("The server connection reports a problem.", 0);
}

uint32_t client_WallSeconds() {
    if (g_clientHooks.wallSeconds) return g_clientHooks.wallSeconds();
    return static_cast<uint32_t>(std::time(nullptr));
}

void client_LightIcon(int32_t bit) {
    NetIconState* icon = &client_State.icon;
    // The signed difference stays right when the millisecond counter wraps: with the deadline at 5
    // and the time at 0xFFFFFFF0 it is -21, still within the grace time.
    if (static_cast<int32_t>(msg_Now() - icon->graceDeadline) < 0) return;
    // Troubles add up while the icon is lit; client_NetIconTick clears them together when the
    // countdown runs out.
    icon->trouble |= bit;
    icon->countdown = kClientIconFrames;
}

// The icon's rectangle: top-left at (width x 10 / 640, height x 20 / 480), width / 25 by
// height x 16 / 600 pixels; the cell is a quarter of the picture's height.
void client_DrawIconCell(NetIconState* icon, int32_t cell) {
    const MainDisplay& d = main_Display();
    const int32_t x = d.width * 10 / 640, y = d.height * 20 / 480;
    // At 640 x 480 this is the rectangle 10, 20, 35, 32: integer division gives 25 by 12 pixels.
    const int32_t rect[4] = {x, y, x + d.width / 25, y + d.height * 16 / 600};
    // The icon's fading alpha replaces the top byte of the colour, whatever the colour held there.
    ghw_ImageDrawCell(icon->image, rect, (uint32_t(icon->alpha) << 24) | (icon->colour & 0xFFFFFFu), cell);
}

bool client_PersonAlive(const DCB* person) { return person && person->def_index && person->hit_points > 0; }

// One of the two mission-start waits: `done` tells when its answer arrived; `pollMs` paces the
// receive and send steps (0: receive every pass). A wait without answer gives up after two minutes
// as if the connection were lost, so a server that stops answering cannot hold the client forever.
int32_t client_Wait(bool (*done)(), uint32_t sendMs, uint32_t pollMs) {
    const uint32_t start = msg_Now();
    // Setting lastPoll back by pollMs makes the first pass receive at once, while the first send
    // of an unpolled wait comes only after sendMs.
    uint32_t lastSend = start, lastPoll = start - pollMs;
    while (!done()) {
        const uint32_t now = msg_Now();
        if (g_clientHooks.showLoading) g_clientHooks.showLoading(client_State.loadStage);
        client_Pump();
        if (client_Escape()) return CLIENT_WAIT_ESCAPE;
        // With pollMs 0 this is true on every pass, and sending is then paced by sendMs below.
        // With a pollMs the sends go out here and sendMs is not used.
        if (now - lastPoll >= pollMs) {
            lastPoll = now;
            client_ReceiveAll();
            if (pollMs) client_SendPending();
        }
        if (!pollMs && now - lastSend >= sendMs) {
            lastSend = now;
            client_SendPending();
        }
        // Tested again right after receiving, so an answer that has arrived counts even if the
        // same pass also brought the mission's end or the loss of the connection.
        if (done()) break;
        if (client_State.missionOver) return CLIENT_WAIT_MISSION_OVER;
        if (client_State.connectionLost) return CLIENT_WAIT_LOST;
        if (now - start >= kClientWaitGiveUpMs) {
            util_ErrLog("Client: the server did not answer the mission start within 120 s");
            return CLIENT_WAIT_LOST;
        }
        net_Service();
    }
    return CLIENT_WAIT_DONE;
}

}  // namespace

// The table is copied, so the caller's own may go away; null removes all hooks.
void client_SetMissionHooks(const ClientMissionHooks* hooks) { g_clientHooks = hooks ? *hooks : ClientMissionHooks{}; }

int32_t client_LoadPendingSave() {
    if (!g_clientHooks.loadPendingSave) return -1;
    // Whatever failure value the hook gives becomes -1, the same answer as having no hook.
    return g_clientHooks.loadPendingSave() == 0 ? 0 : -1;
}

void client_NoteMissionOver(int32_t winner) {
    if (g_clientHooks.missionOver) g_clientHooks.missionOver(winner);
}

const HostClientLink& client_HostLink() { return kClientHostLink; }

void client_SetExitCode(int32_t code) {
    client_State.exitCode = code;
    if (g_clientHooks.setExitCode) g_clientHooks.setExitCode(code);
}

// Leaves through the command queue instead of stopping the client here, so a caller in the middle
// of its frame can finish it.
void client_QueueLeave() {
    ++client_State.leaveRequests;
    cmd_Queue(CMD_EXIT, 0, 0, 0, 0);
}

// Leaves the client stopped and without a connection, which client_Stop frees; client_Start must
// run before packets are received again. The icon gets a new grace time.
void client_Reset() {
    client_Stop();
    MsgConnection* keep = client_State.connection;
    client_State = ClientState{};
    client_State.connection = keep;
    client_State.icon.graceDeadline = msg_Now() + kClientIconGraceMs;
}

void client_Start() {
    // Stored packets are freed before the state is overwritten below, which would lose the
    // pointers to them.
    msg_FreePendingLists(&client_State.pending);
    msg_InitPendingLists(&client_State.pending);
    msg_BuildHandlerIndex(&g_clientIndex, &g_clientIndexLength, client_HandlerTable());
    MsgConnection* c = client_State.connection;
    // An existing connection is used again. If the allocation fails the pointer stays null, and
    // the receive methods then do nothing.
    if (!c) c = new (std::nothrow) MsgConnection;
    client_State = ClientState{};
    client_State.connection = c;
    client_State.lastSendTick = client_State.lastReceiveTick = msg_Now();
    // Holds back the pings and the in-game messages of client_Frame until this is cleared.
    client_State.notInGame = 1;
    client_State.sendInterval = 1;
    client_State.pingCountdown = kClientPingFrames;
    client_State.icon.graceDeadline = msg_Now() + kClientIconGraceMs;
    msg_ClearLoopback(&msg_State.loopbackToClient);
    if (c) msg_InitConnection(c);
    client_ResetCommandWords();
    clisess_Reset();
    client_slot = -1;
    round_SetLocalPlayerNumber(0);
    round_SetSessionOptions(0);
}

void client_Stop() {
    // Rebuilt without a table, so no handler stays registered once the lists below are freed.
    msg_BuildHandlerIndex(&g_clientIndex, &g_clientIndexLength, nullptr);
    client_RosterFree();
    clitext_ClearLists();
    msg_FreePendingLists(&client_State.pending);
    delete client_State.connection;
    // The null pointer is what makes client_ReceiveAll and client_ReceivePacket return early after
    // a stop; it also lets client_Stop run twice without a double delete.
    client_State.connection = nullptr;
    round_SetLocalPlayerNumber(0);
    round_SetSessionOptions(0);
}

void client_ResetLists() {
    client_ClearRecordList();
    clitext_ClearLists();
}

void client_ResetMission() {
    // Must be cleared before the next mission start: client_Wait would otherwise end with
    // CLIENT_WAIT_MISSION_OVER on its first pass without an answer.
    client_State.missionOver = 0;
    client_State.exitCode = 0;
    // Single play's client plays from the mission's start: no server admits it first, and the
    // host's relays (the voice cues) reach it as they reach a joined player in the game.
    if (!server_IsNetworked()) client_State.notInGame = 0;
    clitext_ResetMission();
    clisess_State.gameOver = 0;
}

void client_PrepareRoster(int32_t playerCount) {
    if (!server_IsNetworked() || !server_IsHost()) return;
    // Clamped to 0..kClientSlots: a negative count becomes 0, a too large one kClientSlots.
    client_State.rosterSize = playerCount < 0 ? 0 : playerCount > kClientSlots ? kClientSlots : playerCount;
    client_RosterReset();
}

// Kinds 3 to 6 go through client_OpenTransport, 1 and 2 through the socket driver; any other kind
// fails. The old connection is closed first, so a return of 0 leaves none open.
int32_t client_Connect(int32_t kind, int32_t setting1, int32_t setting2, const char* address, int32_t gamePort) {
    net_Close();
    if (kind >= 3 && kind <= 6) {
        if (!client_OpenTransport(kind, setting1, setting2, address, gamePort)) return 0;
        net_SetHostHooks(client_OnLost, client_OnNotice);
        // Cleared only once the new transport is open; a flag left from an earlier connection
        // would end the next wait at once.
        client_State.connectionLost = 0;
        return 1;
    }
    if (kind != 1 && kind != 2) return 0;
    // The driver has to be registered before it can be selected.
    net_RegisterDriver(NET_DRIVER_SOCKETS, inet_Driver());
    if (net_SelectDriver(NET_DRIVER_SOCKETS) != 0) return 0;
    // Online listing and statistics reporting need the service's three strings, which the settings
    // do not carry: reporting stays off in both kinds.
    const int32_t port = gamePort != 0 ? gamePort : kClientDefaultPort;
    net_SetPorts(port, 0);
    net_SetOption(0);
    if (net_Open(address ? address : "") != 0) return 0;
    net_SetHostHooks(client_OnLost, client_OnNotice);
    client_State.connectionLost = 0;
    return 1;
}

void client_Join(uint32_t sessionKey, const char* code, const char* name, uint32_t profileFlag) {
    JoinRequest& j = client_State.join;
    // Assigns the whole request, so no text of an earlier join is left; any non-zero profileFlag
    // is sent as 1.
    j = JoinRequest{{0, 1, 1, 0, 59, 5}, sessionKey, {}, profileFlag ? 1u : 0u, {}};
    util_StrCopy(j.code, code ? code : "", sizeof j.code);
    util_StrCopy(j.text, name ? name : "", sizeof j.text);
    // 0 means no answer yet. Cleared before the request leaves, or client_WaitAdmission would
    // return the answer to an earlier join.
    client_State.admissionCode = 0;
    client_Pump();
    client_State.lastReceiveTick = client_State.lastSendTick = msg_Now();
    client_State.probeAnswerTick = 0;
    client_SendJoinRequest();
    client_SendPending();
    client_Pump();
}

// One step, not a blocking wait: the caller repeats it until the result is not 0. An answer that
// arrives during the call is returned by that same call.
int32_t client_WaitAdmission() {
    if (client_State.admissionCode != 0) return client_State.admissionCode;
    client_Pump();
    client_ReceiveAll();
    client_SendPending();
    ++client_State.probeRounds;
    return client_State.admissionCode;
}

int32_t client_RequestSetup() {
    client_Pump();
    client_Send(WIRE_C_SETUP_REQUEST, nullptr, 0, 1, -1);
    client_SendPending();
    client_Pump();
    // Cleared so that an earlier setup does not end the wait; the answer is picked up by the
    // receive pass inside client_Wait.
    client_State.setupDone = 0;
    return client_Wait([] { return client_State.setupDone != 0; }, kClientSetupSendMs, 0);
}

int32_t client_RequestSync() {
    client_State.framesWithoutPackets = 0;
    // Out of the game again while the objects load, so client_Frame sends no pings or people lists
    // meanwhile.
    client_State.notInGame = 1;
    client_Pump();
    client_Send(WIRE_C_LOADED_WAITING, nullptr, 0, 1, -1);
    client_SendPending();
    client_Pump();
    // A non-zero syncTick is the sign that the answer came, so the old one has to go before the
    // wait.
    client_State.syncTick = 0;
    client_State.loadStage = 0;
    return client_Wait([] { return client_State.syncTick != 0; }, 0, kClientSyncPollMs);
}

// Queues no request itself: the caller does that first, and the wait sends what is pending every
// 50 ms while receiving on every pass.
int32_t client_WaitRecord(bool (*done)()) { return client_Wait(done, kClientRecordSendMs, 0); }

// Sends the queued messages now, without waiting for the send countdown of client_Frame.
void client_FlushSend() {
    if (!server_IsClient()) return;
    client_Pump();
    client_SendPending();
    client_Pump();
}

// Call once per frame, since nearly all its timers count calls. It receives first and sends last,
// so answers queued by the handlers can leave in the same frame. On frames that skip sending it
// returns the countdown's previous value, otherwise the result of client_SendPending.
int32_t client_Frame() {
    ClientState& s = client_State;
    // 0 means the mission clock has not been started; it is then neither advanced nor reported.
    if (s.clockFrame != 0) {
        ++s.clockFrame;
        // With the mark at 0 the first report goes out at frame 29761, and the next one 29761
        // frames later.
        if (s.clockFrame - s.clockMark > kClientClockReportFrames) {
            uint8_t b[4];
            const int n = client_PackClockFrame(b, sizeof b, s.clockFrame);
            client_Send(WIRE_C_CLIENT_TIME, b, n, 1, -1);
            s.clockMark = s.clockFrame;
        }
    }
    ++s.frameCount;
    client_NetIconTick(&s.icon);
    // Raised before receiving, so a frame that accepts a packet ends at 0.
    ++s.framesWithoutPackets;
    if (client_ReceiveAll() > 0) s.framesWithoutPackets = 0;
    if (s.player.respawnCountdown > 0) --s.player.respawnCountdown;
    if (s.frameCount % 63 == 0) client_CountDownTimers();
    if (s.frameCount % 63 == 0 && s.connection) {
        // Latched before the reset, so the counts of the past 63 frames can still be read.
        msg_LatchCounters(&s.connection->counters);
        msg_ResetCounters(&s.connection->counters);
    }
    // Paces everything below. With sendInterval 3, the two frames after a send return here with 3
    // and 2, and the third goes on: one send every three frames.
    if (s.sendCountdown != 0) {
        const int16_t previous = s.sendCountdown--;
        if (previous != 1) return previous;
    }
    s.sendCountdown = s.sendInterval;
    const bool inGame = server_IsClient() && !s.notInGame && !s.missionOver;
    DCB* person = localperson_State.object;
    if (inGame && client_GetStartDelay() == 0) {
        uint8_t b[kClientScratch];
        // The buffer is filled while the arguments are evaluated, so it is complete before
        // client_Send reads it.
        client_Send(WIRE_C_BYTE_LIST, b, client_PackNearestPeople(b, sizeof b), 0, 0);
        if (client_PersonAlive(person)) {
            const int n = client_PackObjectEvent(b, sizeof b, person, 10);
            // A result of 0 or less means there is nothing to send.
            if (n > 0) client_Send(WIRE_C_OBJECT_EVENT, b, n, 4, 0);
        }
        const uint32_t now = msg_Now();
        if (!s.clockCheckStarted || now - s.clockCheckTick > kClientClockCheckMs) {
            const uint32_t wall = client_WallSeconds();
            // The first pass only sets the marks. Later, if msg_Now advanced 10016 ms while the
            // wall clock moved 8 s, 8 is below 9 and the client leaves with the clock exit code.
            if (s.clockCheckStarted && wall - s.clockCheckWall < kClientClockCheckMinSeconds) {
                util_ErrLog("Client: the game clock ran faster than the wall clock");
                client_QueueLeave();
                client_SetExitCode(kClientExitClock);
            }
            s.clockCheckStarted = 1;
            s.clockCheckTick = now;
            s.clockCheckWall = wall;
        }
    }
    if (inGame) {
        // This point is reached once per sendInterval frames, so that many are taken off. With an
        // interval of 4 the count goes from 62 to -2 in 16 sends, a ping every 64 frames.
        s.pingCountdown -= s.sendInterval;
        if (s.pingCountdown < 1) {
            uint8_t b[5];
            const int n = client_PackPing(b, sizeof b, msg_Now(), 1);
            client_Send(WIRE_C_PING, b, n, 0, 0);
            s.pingCountdown = kClientPingFrames;
        }
    }
    // Runs outside the game too, so queued requests and clock reports still leave.
    return client_SendPending();
}

// ---- Receive side ----------------------------------------------------------------------------

int32_t client_ReceivePacket(const uint8_t* packet, int32_t length, int32_t flags) {
    // The minimum length guarantees that the packet head can be read below.
    if (!client_State.connection || !packet || length < MSG_PACKET_HEAD || length > MSG_PACKET_MAX) return 0;
    const bool loopback = flags & MSGP_LOOPBACK;
    // client_ReceiveAll sets MSGP_FRESH, and packets replayed from the store do not pass through
    // here, so their bytes count once.
    if (flags & MSGP_FRESH) client_State.receivedBytes += length;
    ClientEnd e;
    // A first word of 0 lights the icon. If such a packet is only a head, it carries no messages
    // and ends here; a longer one goes on to the packet rules.
    if (!loopback && get_u32le(packet) == 0) {
        client_LightIcon(CLIENT_ICON_RESEND_ASKED);
        if (length == MSG_PACKET_HEAD) return 0;
    }
    const int32_t storedBefore = client_State.pending.count;
    const int32_t rc = msg_LinkReceivePacket(e, packet, length, flags);
    // A grown store means the packet was put aside because an earlier one is still missing.
    if (client_State.pending.count > storedBefore) client_LightIcon(CLIENT_ICON_GAP);
    return rc;
}

StoredPacket* client_NextPendingPacket(PendingStore* store, uint32_t sequence) {
    // Serves only the client's own store; any other gets null.
    if (!client_State.connection || store != &client_State.pending) return nullptr;
    ClientEnd e;
    return msg_LinkNextPending(e, sequence);
}

int32_t client_ReceiveAll() {
    if (!client_State.connection) return 0;
    client_State.gap = 0;
    // Shared by all calls, so a message handler must not call client_ReceiveAll: it would
    // overwrite the packet being read.
    static uint8_t buffer[MSG_PACKET_MAX];
    int32_t accepted = 0;
    for (;;) {
        int length = 0, source = 0;
        uint32_t sender = 0;
        const int rc = msg_ClientReceive(buffer, sizeof buffer, &length, &sender, &source);
        // -2 ends the loop; any other non-zero result skips that one packet and goes on with the
        // next.
        if (rc == -2) break;
        if (rc != 0) continue;
        // Only the server's own link speaks to a client: anything else is counted and dropped.
        if (source == NET_SOURCE_NETWORK && sender != net_State.hostPlayerId) {
            net_NoteUnknownClientPacket();
            continue;
        }
        accepted += client_ReceivePacket(buffer, length, source | MSGP_FRESH);
    }
    ClientEnd e;
    MsgConnection* c = client_State.connection;
    // Replays stored packets that have become next in order. With 7 as the last in order and 8 and
    // 9 stored, it takes 8, then 9, then finds no 10 and stops.
    while (StoredPacket* p = client_NextPendingPacket(&client_State.pending, c->lastInOrder + 1)) {
        accepted += msg_LinkReceivePacket(e, p->data, p->length, MSGP_FROM_STORE | 0x20);
        // Dropped only after the packet rules are done with its data.
        msg_DropPending(&p);
    }
    if (client_State.gap) {
        // Asks only if packets are still stored after the replay; a gap closed within this pass
        // needs no request.
        if (client_State.pending.count > 0) client_SendResendRequest(1);
    } else if (!server_IsHost() && static_cast<int32_t>(msg_Now() - c->receiveDeadline) > 0) {
        client_SendResendRequest(2);
        // Moved on after asking, so a silent server gets one request per timeout and not one per
        // frame.
        c->receiveDeadline = msg_Now() + MSG_RECEIVE_TIMEOUT_MS;
    }
    return accepted;
}

// ---- Net-lag icon ----------------------------------------------------------------------------

void client_LoadNetIcon(NetIconState* icon, uint32_t colour) {
    if (!icon || !server_IsNetworked()) return;
    // Releases the image of an earlier load, which would otherwise be lost when a new one is
    // stored.
    client_FreeNetIcon(icon);
    icon->colour = colour;
    ImageRec picture{};
    if (image_ReadTGA(&picture, kClientNetIconFile) != 0 || !picture.pixels || picture.width <= 0 ||
        picture.height < 4) {
        image_Free(&picture);
        util_ErrLog("Client: \"neticon1.tga\" could not be read; no net-lag icon");
        return;
    }
    GImage* image = ghw_ImageCreate("ClientNetIcon");
    // The picture holds four cells one above the other: 64 rows give cells of 16. The height check
    // above keeps a cell at one row or more.
    const int32_t cell = picture.height / 4;
    if (image &&
        ghw_ImageSetCells(image, picture.pixels, picture.width, picture.height, cell, kClientIconBlend, 0) == 0) {
        icon->image = image;
        icon->loaded = 1;
        icon->cellWidth = picture.width;
        icon->cellHeight = cell;
    } else if (image) {
        // An image whose cells could not be set is not stored in the icon, so it has to be freed
        // here.
        ghw_ImageFree(image);
    }
    image_Free(&picture);
}

void client_FreeNetIcon(NetIconState* icon) {
    if (!icon) return;
    if (icon->image) ghw_ImageFree(icon->image);
    // Cleared so that a second call does not free the image again.
    icon->image = nullptr;
    icon->loaded = 0;
}

// Counts in calls, one per client_Frame. From 155 the alpha climbs by 64 to 255 in four ticks.
// Below 32 it falls by 10 a tick, from 255 to 0 in 26 ticks, so it is dark before the countdown
// ends and the troubles are cleared.
void client_NetIconTick(NetIconState* icon) {
    if (!icon) return;
    if (icon->countdown > 0) {
        --icon->countdown;
        if (icon->countdown == 0) {
            icon->trouble = 0;
            icon->alpha = 0;
        } else if (icon->countdown < 32) {
            icon->alpha = icon->alpha <= 10 ? 0 : icon->alpha - 10;
        } else {
            icon->alpha = icon->alpha + 64 > 255 ? 255 : icon->alpha + 64;
        }
    }
    // Counts from 10 down past 0, so the phase changes every 11 ticks, whether or not the icon is
    // lit.
    if (--icon->blinkCounter < 0) {
        icon->blinkCounter = 10;
        icon->blinkPhase ^= 1;
    }
}

int32_t client_NetIconCell(const NetIconState* icon) {
    if (!icon || icon->alpha <= 0) return -1;
    // Until the countdown falls below 62 the trouble's cell alternates with cell 0; after that
    // cell 0 stays while the icon fades. The mask keeps the result within the picture's four
    // cells.
    return icon->countdown >= 62 && icon->blinkPhase == 0 ? (icon->trouble & 3) : 0;
}

void client_DrawNetIcon(NetIconState* icon) {
    if (!icon || !server_IsNetworked() || client_State.notInGame || !icon->loaded) return;
    const int32_t cell = client_NetIconCell(icon);
    if (cell < 0 || !icon->image) return;
    client_DrawIconCell(icon, cell);
}

void client_DrawConnectionIcon() { client_DrawNetIcon(&client_State.icon); }

// ---- HUD values ------------------------------------------------------------------------------

namespace {

const DCB* client_HostPerson() { return localperson_State.object; }

}  // namespace

int32_t client_GetHealth() {
    // Without a client role the value comes straight from the local person, 0 if there is none; a
    // client reads the copy in client_State.player.
    if (!server_IsClient()) return client_HostPerson() ? client_HostPerson()->hit_points : 0;
    return client_State.player.hitPoints;
}

int32_t client_GetSecondMeter() {
    if (!server_IsClient()) return client_HostPerson() ? client_HostPerson()->meter2 : 0;
    return client_State.player.secondMeter;
}

int32_t client_GetGaugeValue() { return server_IsClient() ? client_State.player.gauge : 0; }
int32_t client_GetPspRespawnTime() { return server_IsClient() ? client_State.player.spawnTime : 0; }
int32_t client_GetPenaltyTime() { return server_IsClient() ? client_State.player.penaltyTime : 0; }
int32_t client_GetMedicTime() { return server_IsClient() ? client_State.player.medicTime : 0; }
// Takes a frame as 16 ms and drops the fraction: 62 frames give 0, 63 give 1.
int32_t client_GetSilentSeconds() { return client_State.framesWithoutPackets * 16 / 1000; }

// Reading starts the count again, so two readers would each get only part of the bytes; null just
// discards it.
void client_TakeReceivedBytes(int32_t* out) {
    if (out) *out = client_State.receivedBytes;
    client_State.receivedBytes = 0;
}
