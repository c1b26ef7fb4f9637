// The datagrams of the UDP peer-session backend: their types, bounds, reader and writers. The
// byte layouts are described at the top of peerlink_wire.cpp. Only the backend's own files
// (peerlink_*.cpp) include this.
#pragma once

#include "net/peerlink.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace peerlink {

constexpr uint16_t kPeerMagic = 0x7E55;
constexpr uint8_t kVersion = 1;
enum : uint8_t {
    T_ENUM_REQUEST = 1,
    T_ENUM_ANSWER,
    T_JOIN_REQUEST,
    T_JOIN_ANSWER,
    T_DATA,
    T_ACK,
    T_KEEPALIVE,
    T_PLAYER,
    T_REMOVED,
    T_NAME,
    T_LEAVE,
    T_LAST = T_LEAVE
};
constexpr int kHead = 4;
constexpr int kLinkHead = kHead + 8;  // the head, the link id and the sequence
constexpr int kEnumSize = 128;
constexpr int kDataHead = 24;
constexpr uint32_t kMaxMessage = 32768;
constexpr uint32_t kMaxName = 4096;
constexpr uint32_t kMaxUserData = 4096;
constexpr int kMaxDatagram = kDataHead + static_cast<int>(kMaxMessage);

// One datagram read with every length checked; pointers point into the bytes read.
struct Datagram {
    uint8_t type = 0;
    uint32_t link = 0, seq = 0;
    const uint8_t* id16 = nullptr;  // application id (enumeration request) or instance id (join)
    const uint8_t* password = nullptr;
    PeerSessionDesc desc{};
    uint32_t nonce = 0, result = 0, player = 0, from = 0, to = 0, flags = 0, proof = 0;
    const uint8_t* name = nullptr;
    uint32_t nameLength = 0;
    const uint8_t* data = nullptr;
    uint32_t dataLength = 0;
};

// Reads a whole datagram; false when it is malformed in any way (then `d` holds nothing useful).
bool readDatagram(const uint8_t* bytes, int length, Datagram& d);

// ---- Datagrams to strangers ----
std::vector<uint8_t> enumRequest(const uint8_t applicationId[16]);
// The session's description as an answer; its password stays behind.
std::vector<uint8_t> enumAnswer(const PeerSessionDesc& desc, uint32_t currentPlayers);
std::vector<uint8_t> joinRequest(uint32_t nonce, const uint8_t instanceId[16], const char password[64], uint32_t proof);
std::vector<uint8_t> joinAnswer(uint32_t nonce, uint32_t result, uint32_t linkId);

// ---- Datagrams on a link: the link head, then a body made by one of the calls after it ----
std::vector<uint8_t> linkDatagram(uint8_t type, uint32_t linkId, uint32_t seq, const std::vector<uint8_t>& body);
std::vector<uint8_t> dataBody(uint32_t from, uint32_t to, const void* data, uint32_t n);
std::vector<uint8_t> playerBody(uint32_t nonce, uint32_t id, uint32_t flags, const std::string& name,
                                const std::vector<uint8_t>& data);
// The body of a removed player (one word).
std::vector<uint8_t> wordBody(uint32_t v);
std::vector<uint8_t> nameBody(uint32_t id, const std::string& name);

// A system message for a local player's inbox (the record described in net/peerlink.h).
std::vector<uint8_t> systemMessage(uint32_t type, uint32_t player, const std::vector<uint8_t>& data);

}  // namespace peerlink
