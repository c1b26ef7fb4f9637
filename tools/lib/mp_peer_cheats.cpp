// The peer's cheats: position reports and model answers a modified client might send, for the
// server's checks to catch.
#include "engine/bytes.h"
#include "mp_peer.h"
#include "net/msg.h"

namespace fixtures {

namespace {

struct PeerCheat {
    const char* kind;
    int32_t dx, dz;   // raw 16.16 units moved by the report
    uint32_t frames;  // frames the report claims
};
constexpr PeerCheat kPeerCheats[] = {
    {"walk", 6554, 0, 1},         {"speed", 0x10000, 0, 1}, {"climb", 0, 0x8000, 1}, {"teleport", 0x28000, 0, 1},
    {"inflate", 0x280000, 0, 60}, {"rewind", 0, 0, 0},      {"hover", 0, 0, 1},      {"fly", 0, 0x80000, 1},
};

const PeerCheat* peerCheat(const std::string& kind) {
    for (const PeerCheat& c : kPeerCheats)
        if (kind == c.kind) return &c;
    return nullptr;
}

}  // namespace

bool mppeer_IsCheat(const std::string& verb) { return peerCheat(verb) != nullptr; }

bool MpPeer::sendCheat(const std::string& kind) {
    const PeerCheat* c = peerCheat(kind);
    if (!c) return false;
    cheatPos_[0] += c->dx;
    cheatPos_[2] += c->dz;
    const uint32_t frame = c->frames ? cheatFrame_ + c->frames : cheatFrame_ - 5;
    if (c->frames) cheatFrame_ = frame;
    uint8_t b[16];
    put_u32le(b, frame);
    for (int i = 0; i < 3; ++i) put_u32le(b + 4 + 4 * i, static_cast<uint32_t>(cheatPos_[i]));
    msg_Queue(end_.connection(), 0x3e, MSGF_DEFAULT, MSG_LIFETIME_RELIABLE, b, sizeof b);
    end_.sendPending();
    return true;
}

bool MpPeer::sendDash() {
    if (personIndex_ < 0) return false;
    constexpr int32_t kStep = 0xC000;   // the most a state report may move a person in one frame
    constexpr uint8_t kWalking = 0x08;  // the motion byte: person flag bit 19, the walking speed
    constexpr int kEventHead = 5;       // {s16 person; u16 definition id; u8 code}
    const int32_t step = (dashes_++ / 120) % 2 ? -kStep : kStep;
    cheatPos_[0] += step;
    cheatPos_[1] += step;
    uint8_t b[kEventHead + 27] = {};
    put_u16le(b, static_cast<uint16_t>(personIndex_));
    b[4] = 10;
    uint8_t* s = b + kEventHead;
    put_u32le(s, ++cheatFrame_);
    for (int i = 0; i < 3; ++i) put_u32le(s + 4 + 4 * i, static_cast<uint32_t>(cheatPos_[i]));
    s[22] = kWalking;  // after the heading, pitch and vertical speed words
    msg_Queue(end_.connection(), 0x0a, MSGF_DEFAULT, MSG_LIFETIME_RELIABLE, b, sizeof b);
    end_.sendPending();
    return true;
}

void MpPeer::sendStaleModels(uint32_t first) {
    uint8_t b[4 + 4 * 50] = {};
    put_u32le(b, first);
    msg_Queue(end_.connection(), 0x40, MSGF_DEFAULT, MSG_LIFETIME_RELIABLE, b, sizeof b);
    end_.sendPending();
}

}  // namespace fixtures
