// A scripted game peer: the client's side of joining a server (join request, probe echo,
// admission, send intervals) over the game packet rules, through any way of carrying packets
// (the socket driver, or an in-memory driver in tests). Hostile steps send what a broken or
// hostile client might: forged sequence numbers, bad lengths, resend storms, floods.
#pragma once

#include "packet_end.h"
#include "wire/mpwire.h"

struct NetApiDriver;

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fixtures {

class MpPeer {
public:
    using SendFn = std::function<int(const uint8_t* packet, int length)>;

    explicit MpPeer(SendFn send);
    MpPeer(const MpPeer&) = delete;
    MpPeer& operator=(const MpPeer&) = delete;

    // Queues the join request (reliable) and sends it.
    void join(const WireJoin& request);
    // One packet from the server.
    void receive(const uint8_t* packet, int length);
    // One client frame: the end of the receive pass, and the send step when the interval is due.
    void frame();

    // What the server said: 0 until the admission message, then its reason.
    int32_t admission() const { return admission_; }
    int32_t admissionLength() const { return admissionLength_; }
    int32_t probes() const { return probes_; }
    int32_t probeLength() const { return probeLength_; }
    int16_t interval() const { return interval_; }
    PacketEnd& end() { return end_; }

    // Hostile steps: each sends `count` packets straight through the send function.
    // Random bytes of random lengths (0 to 9000).
    void sendGarbage(int count, uint32_t seed);
    // Resend requests of 32 entries asking for everything up to the server's next sequence.
    void sendResendStorm(int count);
    // Packets far ahead of the expected sequence (0xFFFFFFF0 and around it).
    void sendSequenceJumps(int count);
    // Messages whose length runs past the end of the packet.
    void sendBadLengths(int count);
    // Game messages to the server: `count` texts; `count` pings; every sample client message
    // (tools/lib/client_messages.h: valid, cut short, out of range, naming person 1 as another's).
    void sendChat(int count);
    void sendPings(int count);
    void sendClientMessages();
    // Cheats a modified client might try, one position report (0x3e {u32 frame; x; y; z}) a call,
    // the claimed frame counting up by one: "walk" 0.1 unit (within every limit), "speed" 1.0
    // unit, "climb" 0.5 unit up, "teleport" 2.5 units at once, "inflate" a claimed 60 frames with
    // 40 units (honest over 60 frames, far too much for the one frame that passed), "rewind" a frame below the highest sent,
    // "hover" the same place again (held in the air, the server sees a flight that never comes down),
    // "fly" 8 units up (within the loose limits of a fresh history only). False for another kind.
    bool sendCheat(const std::string& kind);
    // A model checksum answer (0x40) from `first` with 50 checksums of 0: stale models.
    void sendStaleModels(uint32_t first);
    // A speed cheat through the person's state (0x0a, code 10) instead of position reports: the
    // person walks (motion bits set) 0.75 unit a frame along both ground axes from the last
    // reported position, as far as the server lets a state report move it, turning back every
    // 120 reports so that it stays near its start. False while the
    // server has not named the peer's person (the answer to the own-information request that
    // entering the game sends).
    bool sendDash();
    // The peer's person as the server numbers it in object events, -1 while unknown.
    int32_t personIndex() const { return personIndex_; }
    // The server told the players of the peer's person's death (0x0e).
    bool personDied() const { return personDied_; }

    // Enters the game the way the program's client does once it is admitted: asks for the mission
    // set-up (0x07), says it waits for the objects when the set-up is done (0x08) and reports the
    // mission loaded (0x09, with `heightCheck` and 0 as the terrain checks) when the objects are
    // synchronised. The server needs a running mission (and a person for the player) to answer.
    void enter(uint32_t heightCheck = 0);
    // 0 before `enter`, 1 set-up asked, 2 objects asked, 3 loaded reported, 4 in the game (0x0a).
    int32_t entering() const { return entering_; }
    // The reason of the server's removal notice (0x2a), -1 while none came.
    int32_t removal() const { return removal_; }

private:
    static void onProbe(void* self, const uint8_t* payload, int length);
    static void onAdmission(void* self, const uint8_t* payload, int length);
    static void onIntervals(void* self, const uint8_t* payload, int length);
    static void onSetupDone(void* self, const uint8_t* payload, int length);
    static void onSyncTick(void* self, const uint8_t* payload, int length);
    static void onGameState(void* self, const uint8_t* payload, int length);
    static void onRemoval(void* self, const uint8_t* payload, int length);
    static void onOwnInfo(void* self, const uint8_t* payload, int length);
    static void onDeath(void* self, const uint8_t* payload, int length);
    static const MsgHandler* table();

    SendFn send_;
    PacketEnd end_;
    int32_t admission_ = 0;
    int32_t admissionLength_ = 0;
    int32_t probes_ = 0;
    int32_t probeLength_ = 0;
    int32_t rounds_ = 0;
    int16_t interval_ = 1;
    int16_t countdown_ = 0;
    static constexpr int kRepeatFrames = 62;
    std::vector<uint8_t> lastPacket_;
    int32_t cheatPos_[3] = {};
    uint32_t cheatFrame_ = 100;
    int sinceRepeat_ = 0;
    int32_t entering_ = 0;
    int32_t removal_ = -1;
    uint32_t heightCheck_ = 0;
    int32_t slot_ = -1;
    int32_t personIndex_ = -1;
    bool personDied_ = false;
    int32_t dashes_ = 0;
};

// A peer script: one step a line, "#" starts a comment.
//   stay <seconds>      keep the link alive
//   garbage <n>         n datagrams of random bytes
//   resend <n>          n resend-request storms
//   jump <n>            n packets with forged far sequences
//   badlen <n>          n packets with message lengths past their end
//   chat <n>            n text messages
//   ping <n>            n pings
//   hostile <n>         every sample client message, n times
//   leave               leave at once
//   enter <seconds>     enter the game (see MpPeer::enter), waiting at most that long for it
//   badmap <seconds>    the same, reporting a height map that is not the server's
//   walk|speed|climb|hover|fly <n>  n position reports, one a frame (see MpPeer::sendCheat)
//   teleport|inflate|rewind <n>  the cheat's report n times, one a frame
//   models <first>      a stale model checksum answer from model `first`
//   dash <n>            n person-state reports, one a frame (see MpPeer::sendDash), or until the
//                       person dies
struct MpPeerStep {
    std::string verb;
    double value;
};
// Whether a script verb is one of the position cheats of MpPeer::sendCheat.
bool mppeer_IsCheat(const std::string& verb);
// The steps of a script text; false (with the line number in *badLine) for an unknown step.
bool mppeer_ParseScript(const std::string& text, std::vector<MpPeerStep>* steps, int* badLine);

// Starts this process as a dedicated networked host over the given packet carrier (registered as
// the socket driver and selected): no local player, the network hooks installed, the server reset
// and started with room for `maxPlayers`.
void mppeer_StartHost(const NetApiDriver* driver, int32_t maxPlayers);

}  // namespace fixtures
