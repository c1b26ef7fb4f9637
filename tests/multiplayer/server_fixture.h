// A dedicated server over an in-memory network driver: packets the server sends are kept by player,
// packets handed to inject() come back from the driver's receive in order.
#pragma once

#include "client/client.h"
#include "engine/math.h"
#include "mp_peer.h"
#include "net/msg.h"
#include "net/msg_link.h"
#include "net/net.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "server/mpnet.h"
#include "server/outgoing.h"
#include "server/server.h"
#include "server/server_checks.h"
#include "server/server_fire.h"
#include "server/server_kill.h"
#include "server/server_listing.h"
#include "server/server_log.h"
#include "server/server_player.h"
#include "server/server_punt.h"
#include "server/server_send.h"
#include "server/server_spawn.h"
#include "server/server_status.h"
#include "server/server_units.h"
#include "wire/mpwire.h"
#include "world/dcb.h"
#include "world/events.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The state behind the fake driver. Outgoing packets pile up in sent under the receiver's id until
// drain() reads and clears them, while inbox feeds the driver's receive from the front.
struct MpFakeNet {
    std::map<uint32_t, std::vector<std::vector<uint8_t>>> sent;
    std::deque<std::pair<uint32_t, std::vector<uint8_t>>> inbox;
    // Keeps the last received packet alive, because receive hands out a pointer into it; the next
    // receive replaces it.
    std::vector<uint8_t> current;
    std::map<uint32_t, std::string> names;
    // The message layer's clock reads this value, which stands still unless a test moves it.
    unsigned now = 1000;
};
// A static inside an inline function gives the whole program one instance, shared by every source
// file that includes this header.
inline MpFakeNet& mpFake() {
    static MpFakeNet f;
    return f;
}

inline unsigned mpFakeClock() { return mpFake().now; }

// The lambdas capture nothing, so they convert to the plain function pointers of the driver table
// and reach their state through mpFake(). Entries not set here stay null.
inline const NetApiDriver* mpFakeDriver() {
    static NetApiDriver d = [] {
        NetApiDriver x{};
        x.initialise = [] { return 0; };
        x.receive = [](int* length, uint32_t* sender) -> const uint8_t* {
            MpFakeNet& f = mpFake();
            // Null tells the caller that no packet is waiting.
            if (f.inbox.empty()) return nullptr;
            *sender = f.inbox.front().first;
            // Copied before pop_front(), which destroys the queued packet.
            f.current = f.inbox.front().second;
            f.inbox.pop_front();
            *length = static_cast<int>(f.current.size());
            return f.current.data();
        };
        x.sendToPlayer = [](uint32_t player, const void* p, int n) {
            auto* b = static_cast<const uint8_t*>(p);
            mpFake().sent[player].emplace_back(b, b + n);
            return 0;
        };
        // The pointer leads into the names map and holds until that name is changed or the map is
        // replaced; an unknown id gives null.
        x.playerName = [](uint32_t player) -> const char* {
            auto it = mpFake().names.find(player);
            return it == mpFake().names.end() ? nullptr : it->second.c_str();
        };
        return x;
    }();
    return &d;
}

class MpServer : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake is replaced before the host starts, so no packets or names are left over from
        // an earlier test.
        mpFake() = MpFakeNet{};
        msg_SetClock(mpFakeClock);
        fixtures::mppeer_StartHost(mpFakeDriver(), 8);
        events_Clear();
    }
    void TearDown() override {
        server_State.logLineCount = 0;  // nothing goes to "_svrlog.txt"
        // The server stops while its driver is still registered; the driver is taken away further
        // down.
        server_Stop();
        server_Reset();
        // The policing, fire, kill and spawn modules keep per-slot records across missions: each test
        // starts them afresh.
        srvchk_Reset();
        srvfire_Reset();
        srvkill_Reset();
        srvspawn_Reset();
        srvlist_Reset();
        srvlog_Reset();
        srvpunt_Reset();
        srvstat_Reset();
        srvunit_Reset();
        net_RegisterDriver(NET_DRIVER_SOCKETS, nullptr);
        net_Reset();
        netmode_Reset();
        localplayer_State.hasLocalPlayer = 1;
        // Takes the fake clock out again, so that later tests do not run on a frozen time.
        msg_SetClock(nullptr);
    }

    // A network player with this id and name, as the player-added callback makes it.
    ServerPlayer* add(uint32_t id, const char* name, const char* teamPassword = "") {
        // The callback below is passed no name, so the driver must be able to supply it by then.
        mpFake().names[id] = name;
        WirePlayerBlock block{};
        str_Copy(block.teamPassword, sizeof block.teamPassword, teamPassword);
        block.charClass = 5;
        uint8_t raw[WIRE_PLAYER_BLOCK];
        // The block takes the real path: packed to wire form, stored by the message layer and read
        // back, so the callback gets the bytes in the layer's own form.
        wire_WritePlayerBlock(raw, sizeof raw, block);
        msg_SetPlayerData(raw, 0, nullptr);
        int n = 0;
        const uint8_t* data = msg_PlayerData(&n);
        PlayerAddedCB(id, data, n);
        return server_FindPlayerByNetId(id);
    }

    // A packet {sequence, ack} holding one framed message.
    static std::vector<uint8_t> packet(uint32_t seq, uint32_t ack, int type, const uint8_t* payload, int length,
                                       uint32_t flags = MSGF_RELIABLE) {
        // Sized for the largest header and then cut to what was written. A 3-byte header with a
        // 10-byte payload makes n 13, so the packet ends 13 bytes after its head.
        std::vector<uint8_t> p(MSG_PACKET_HEAD + MSG_MAX_HEADER + length);
        put_u32le(p.data(), seq);
        put_u32le(p.data() + 4, ack);
        const int n = msg_PackHeader(p.data() + MSG_PACKET_HEAD, flags, type, payload, length);
        p.resize(MSG_PACKET_HEAD + n);
        return p;
    }

    // The buffer is larger than needed and shrinks to the length the writer returns.
    static std::vector<uint8_t> joinPayload(const WireJoin& j) {
        std::vector<uint8_t> b(256);
        b.resize(wire_WriteJoin(b.data(), static_cast<int>(b.size()), j));
        return b;
    }

    // The messages of every packet sent to a player since the last call: {type, payload}.
    std::vector<std::pair<int, std::vector<uint8_t>>> drain(uint32_t id) {
        std::vector<std::pair<int, std::vector<uint8_t>>> out;
        for (auto& pkt : mpFake().sent[id]) {
            // Packets too short for the 8-byte head, or with sequence 0, are skipped as holding no
            // messages.
            if (pkt.size() < 8 || get_u32le(pkt.data()) == 0) continue;
            size_t pos = 8;
            // Walks the messages packed one behind the other. A message at 8 with a one-byte
            // length of 3 has its flags at 8, type at 9, length at 10 and payload at 11 to 13, so
            // the next starts at 14.
            while (pos + 2 <= pkt.size()) {
                const uint8_t flags = pkt[pos], type = pkt[pos + 1];
                pos += 2;
                size_t len = 0;
                // With neither length flag the message has no payload and len stays 0.
                if (flags & MSGH_LEN8) len = pkt[pos++];
                else if (flags & MSGH_LEN16) len = get_u16le(&pkt[pos]), pos += 2;
                out.push_back({type, std::vector<uint8_t>(pkt.begin() + long(pos), pkt.begin() + long(pos + len))});
                pos += len;
            }
        }
        // Cleared so that the next call returns just what was sent after this one.
        mpFake().sent[id].clear();
        return out;
    }

    // Runs the frames back to back without moving the fake clock, so tests of the frame timers
    // count frames, not time.
    void frames(int n) {
        for (int i = 0; i < n; ++i) server_Frame();
    }
};
