/*
 * Plays the client side of a game connection: packets come in through receive(), end_ passes their
 * messages to the static handlers, and frame() sends what those have queued. A handler that
 * answers sets countdown_ to 0, so that the next frame() carries the reply. Entering the game is a
 * chain of stages kept in entering_. The garbage, resend, jump and bad-length steps build raw
 * packets and hand them straight to send_, past end_. The rest reads peer scripts and starts a
 * host.
 */
#include "mp_peer.h"

#include "client_messages.h"

#include "client/client.h"
#include "engine/bytes.h"
#include "net/net.h"
#include "net/netmode.h"
#include "server/mpnet.h"
#include "server/server.h"
#include "server/server_player.h"
#include "wire/mpwire_client.h"

#include <cstring>
#include <random>
#include <sstream>

namespace fixtures {

namespace {

// The set-up stream's last message and the object download's closing tick (server to client).
constexpr int kPeerSetupDone = 0x0c;
constexpr int kPeerSyncTick = 0x15;
// The own-information request and its answer: {u8 count; count x {u8 slot; u16 person}}.
constexpr int kPeerOwnInfoRequest = 0x23;
constexpr int kPeerOwnInfo = 0x49;
// A person's death: {u16 person; u16 its death animation}.
constexpr int kPeerDeath = 0x0e;

}  // namespace

// The handlers a peer knows; other messages are walked (and acknowledged) but not handled.
const MsgHandler* MpPeer::table() {
    static const MsgHandler kTable[] = {
        {WIRE_PROBE, "probe", onProbe},
        {WIRE_ADMISSION, "admission", onAdmission},
        {WIRE_INTERVALS, "intervals", onIntervals},
        {kPeerSetupDone, "setup done", onSetupDone},
        {kPeerSyncTick, "sync tick", onSyncTick},
        {WIRE_GAME_STATE, "game state", onGameState},
        {WIRE_REMOVAL_NOTICE, "removal", onRemoval},
        {kPeerOwnInfo, "own info", onOwnInfo},
        {kPeerDeath, "death", onDeath},
        {0, nullptr, nullptr},
    };
    return kTable;
}

// end_ is given this as the handlers' self and a lambda that holds this, so the object must stay
// at one address, and a copy would point back at the first peer. A packet whose first word is 0,
// as in sendResendStorm, must not replace the kept one.
MpPeer::MpPeer(SendFn send)
    : send_(std::move(send)), end_(table(), this, [this](const uint8_t* p, int n) {
          // Packets that carry messages are kept for the repeat while the join is unanswered.
          if (n > MSG_PACKET_HEAD && get_u32le(p) != 0) lastPacket_.assign(p, p + n);
          return send_(p, n);
      }) {}

void MpPeer::join(const WireJoin& request) {
    uint8_t b[256];
    const int n = wire_WriteJoin(b, sizeof b, request);
    msg_Queue(end_.connection(), WIRE_C_JOIN, MSGF_DEFAULT, MSG_LIFETIME_RELIABLE, b, n);
    end_.sendPending();
}

void MpPeer::receive(const uint8_t* packet, int length) {
    end_.receivePacket(packet, length, MSGP_NETWORK | MSGP_FRESH);
}

// Call once a frame, after that frame's packets. countdown_ starts at 0, so the first call sends;
// with interval_ 3 it then sends on every third call, and an interval of 0 or less counts as 1.
void MpPeer::frame() {
    end_.endReceivePass();
    // The server asks for a lost packet only after ten silent seconds: until the join is answered,
    // the last packet with messages goes again every second (the server drops a duplicate).
    if (admission_ == 0 && !lastPacket_.empty() && ++sinceRepeat_ >= kRepeatFrames) {
        sinceRepeat_ = 0;
        // Goes to send_ directly, so the repeat has the same bytes and the same sequence number as
        // before.
        send_(lastPacket_.data(), static_cast<int>(lastPacket_.size()));
    }
    if (--countdown_ <= 0) {
        countdown_ = interval_ > 0 ? interval_ : 1;
        end_.sendPending();
    }
}

void MpPeer::onProbe(void* self, const uint8_t* payload, int length) {
    auto* peer = static_cast<MpPeer*>(self);
    WireProbe probe{};
    if (wire_ReadProbe(payload, length, &probe) != 0) return;
    ++peer->probes_;
    peer->probeLength_ = length;
    // The echo: the first two words back, the rounds answered, filler to the asked length.
    const int size = probe.value > 512 ? 512 : static_cast<int>(probe.value);
    uint8_t echo[512];
    // The answer is kept between 12 and 512 bytes: an asked length of 5 gives 12, 100 gives 100,
    // and 600 gives 512, the size of the buffer. rounds_ is raised after its value is taken, so
    // the first echo says 0.
    const int n = wire_WriteProbe(echo, sizeof echo, WireProbe{probe.tick, probe.counter, uint32_t(peer->rounds_++)},
                                  size < 12 ? 12 : size, nullptr, nullptr);
    msg_Queue(peer->end_.connection(), WIRE_C_PROBE_ECHO, MSGF_DEFAULT, MSG_LIFETIME_RELIABLE, echo, n);
    peer->countdown_ = 0;
}

void MpPeer::onAdmission(void* self, const uint8_t* payload, int length) {
    auto* peer = static_cast<MpPeer*>(self);
    WireAdmission a{};
    if (wire_ReadAdmission(payload, length, &a) != 0) return;
    // Any reason but 0 stops the repeats in frame(); slot_ is stored only with reason 1 and is
    // what onOwnInfo later looks for.
    peer->admission_ = a.reason;
    peer->admissionLength_ = length;
    if (a.reason == 1) peer->slot_ = a.slot;
}

void MpPeer::onIntervals(void* self, const uint8_t* payload, int length) {
    auto* peer = static_cast<MpPeer*>(self);
    int16_t interval = 1, second = 1;
    if (wire_ReadIntervals(payload, length, &interval, &second) != 0) return;
    peer->interval_ = interval;
    // Ends the wait counted with the old interval, so the new one takes effect at the next
    // frame().
    peer->countdown_ = 0;
}

// Starts the chain onSetupDone, onSyncTick, onGameState. Each of them acts only while entering_
// holds the stage just before its own, so an early or repeated message is ignored and gets no
// second answer. Unlike those handlers, this sends at once.
void MpPeer::enter(uint32_t heightCheck) {
    heightCheck_ = heightCheck;
    entering_ = 1;
    msg_Queue(end_.connection(), WIRE_C_SETUP_REQUEST, MSGF_DEFAULT, MSG_LIFETIME_RELIABLE, nullptr, 0);
    end_.sendPending();
}

void MpPeer::onSetupDone(void* self, const uint8_t*, int) {
    auto* peer = static_cast<MpPeer*>(self);
    if (peer->entering_ != 1) return;
    peer->entering_ = 2;
    msg_Queue(peer->end_.connection(), WIRE_C_LOADED_WAITING, MSGF_DEFAULT, MSG_LIFETIME_RELIABLE, nullptr, 0);
    peer->countdown_ = 0;
}

void MpPeer::onSyncTick(void* self, const uint8_t*, int) {
    auto* peer = static_cast<MpPeer*>(self);
    if (peer->entering_ != 2) return;
    peer->entering_ = 3;
    WireMissionLoaded m{};
    m.checks[0] = peer->heightCheck_;
    uint8_t b[64];
    const int n = wire_WriteMissionLoaded(b, sizeof b, m);
    msg_Queue(peer->end_.connection(), WIRE_C_MISSION_LOADED, MSGF_DEFAULT, MSG_LIFETIME_RELIABLE, b, n);
    peer->countdown_ = 0;
}

void MpPeer::onGameState(void* self, const uint8_t*, int) {
    auto* peer = static_cast<MpPeer*>(self);
    if (peer->entering_ != 3) return;
    peer->entering_ = 4;
    // Which person is ours: the roster of slots and people.
    msg_Queue(peer->end_.connection(), kPeerOwnInfoRequest, MSGF_DEFAULT, MSG_LIFETIME_RELIABLE, nullptr, 0);
    peer->countdown_ = 0;
}

void MpPeer::onDeath(void* self, const uint8_t* payload, int length) {
    auto* peer = static_cast<MpPeer*>(self);
    // personIndex_ is -1 until onOwnInfo finds the slot. Without the test for that, a person of
    // 0xFFFF, which reads as -1, would be taken for the peer's own.
    if (payload && length >= 2 && peer->personIndex_ >= 0 &&
        static_cast<int16_t>(get_u16le(payload)) == peer->personIndex_)
        peer->personDied_ = true;
}

void MpPeer::onOwnInfo(void* self, const uint8_t* payload, int length) {
    auto* peer = static_cast<MpPeer*>(self);
    if (!payload || length < 1) return;
    const int count = payload[0];
    // The count byte is not enough: an entry must also lie whole within the payload. With count 3
    // and length 8 the first two entries need 4 and 7 bytes and are read, while the third needs 10
    // and is not. If a slot appears twice, the later entry counts.
    for (int i = 0; i < count && 1 + 3 * i + 3 <= length; ++i)
        if (payload[1 + 3 * i] == peer->slot_)
            peer->personIndex_ = static_cast<int16_t>(get_u16le(payload + 2 + 3 * i));
}

void MpPeer::onRemoval(void* self, const uint8_t* payload, int length) {
    auto* peer = static_cast<MpPeer*>(self);
    // An empty notice gives 0, which still differs from the -1 that means none came.
    peer->removal_ = length >= 1 && payload ? payload[0] : 0;
}

void MpPeer::sendGarbage(int count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> b(9000);
    for (int i = 0; i < count; ++i) {
        // Gives 0 to 8999, so a packet may be empty. The same seed repeats the same packets.
        const int n = static_cast<int>(rng() % b.size());
        for (int k = 0; k < n; ++k) b[size_t(k)] = static_cast<uint8_t>(rng());
        send_(b.data(), n);
    }
}

void MpPeer::sendResendStorm(int count) {
    uint8_t req[MSG_RESEND_REQUEST_MAX];
    put_u32le(req, 0);
    put_u32le(req + 4, end_.connection()->lastInOrder);
    for (int k = 0; k < MSG_RESEND_ENTRIES; ++k) put_u32le(req + 8 + 4 * k, static_cast<uint32_t>(k + 1));
    for (int i = 0; i < count; ++i) send_(req, sizeof req);
}

void MpPeer::sendSequenceJumps(int count) {
    uint8_t p[16];
    for (int i = 0; i < count; ++i) {
        // The first 16 packets run from 0xFFFFFFF0 to 0xFFFFFFFF, the next 16 wrap round to 0 and
        // go up to 15, then the cycle starts again.
        put_u32le(p, 0xFFFFFFF0u + static_cast<uint32_t>(i % 32));
        put_u32le(p + 4, 0xFFFFFFF0u);
        p[8] = MSGH_LEN8 | MSGH_RELIABLE;
        p[9] = WIRE_C_SETUP_REQUEST;
        p[10] = 0;
        send_(p, 11);
    }
}

void MpPeer::sendBadLengths(int count) {
    uint8_t p[16] = {};
    for (int i = 0; i < count; ++i) {
        // Numbered just after the last packet sent, so that the sequence itself looks regular. The
        // connection's own count does not move.
        put_u32le(p, end_.connection()->lastSequenceSent + 1 + static_cast<uint32_t>(i));
        put_u32le(p + 4, end_.connection()->lastInOrder);
        p[8] = MSGH_LEN16;
        p[9] = WIRE_C_JOIN;
        // Claims 65535 bytes where only 4 of the packet's 16 are left after this word.
        put_u16le(p + 10, 0xFFFF);
        send_(p, sizeof p);
    }
}

void MpPeer::sendChat(int count) {
    for (int i = 0; i < count; ++i) {
        uint8_t b[64];
        const std::string text = "chat: line " + std::to_string(i);
        const int n = wire_WriteText(b, sizeof b, 0, text.c_str());
        msg_Queue(end_.connection(), 0x0b, MSGF_DEFAULT, MSG_LIFETIME_RELIABLE, b, n);
    }
    end_.sendPending();
}

void MpPeer::sendPings(int count) {
    for (int i = 0; i < count; ++i) {
        const int32_t values[kWireClientValues] = {static_cast<int32_t>(msg_Now()), 0};
        uint8_t b[16];
        const int n = wire_WriteClient(b, sizeof b, 0x2c, values, nullptr);
        msg_Queue(end_.connection(), 0x2c, MSGF_DEFAULT, MSG_LIFETIME_RELIABLE, b, n);
    }
    end_.sendPending();
}

void MpPeer::sendClientMessages() {
    for (const ClientMessage& m : clientMessages(CMS_ALL, 0, 1)) {
        // Longer payloads are cut to 1000 bytes.
        const int n = m.payload.size() > 1000 ? 1000 : static_cast<int>(m.payload.size());
        if (msg_Queue(end_.connection(), m.type, MSGF_DEFAULT, MSG_LIFETIME_RELIABLE, m.payload.data(), n) != 0)
            end_.sendPending();
    }
    end_.sendPending();
}

bool mppeer_ParseScript(const std::string& text, std::vector<MpPeerStep>* steps, int* badLine) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        MpPeerStep step{};
        if (!(words >> step.verb)) continue;
        const bool needsValue = step.verb != "leave";
        // A missing number empties the verb, so that the test below rejects the line. Steps read
        // before a bad line stay in *steps, and the line number counts blank and comment lines
        // too.
        if (needsValue && !(words >> step.value)) step.verb.clear();
        if (step.verb != "stay" && step.verb != "garbage" && step.verb != "resend" && step.verb != "jump" &&
            step.verb != "badlen" && step.verb != "leave" && step.verb != "chat" && step.verb != "ping" &&
            step.verb != "hostile" && !mppeer_IsCheat(step.verb) && step.verb != "models" && step.verb != "enter" &&
            step.verb != "badmap" && step.verb != "dash") {
            if (badLine) *badLine = number;
            return false;
        }
        steps->push_back(step);
    }
    return true;
}

void mppeer_StartHost(const NetApiDriver* driver, int32_t maxPlayers) {
    net_RegisterDriver(NET_DRIVER_SOCKETS, driver);
    net_SelectDriver(NET_DRIVER_SOCKETS);
    server_SetNetworked(1);
    server_SetHost(1);
    localplayer_State.hasLocalPlayer = 0;
    mpnet_InstallNetHooks();
    server_Reset();
    // Set between the reset and the start, so that the reset cannot replace it and the start sees
    // it.
    server_State.settings.maxPlayers = maxPlayers;
    server_Start();
}

}  // namespace fixtures
