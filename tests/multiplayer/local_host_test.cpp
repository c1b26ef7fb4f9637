// The host's own client and its server in one process, talking through the loopback queues as a
// single-player mission does: what the client asks is answered by the server, not by the client.
#include "character/player.h"
#include "client/client.h"
#include "client/client_send.h"
#include "client/mp_controls.h"
#include "net/msg.h"
#include "net/net.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "server/mpnet.h"
#include "server/server.h"
#include "server/server_player.h"
#include "world/dcb.h"
#include "world/local_person.h"

#include <gtest/gtest.h>

namespace {

unsigned g_localHostNow = 1000;
unsigned localHostClock() { return g_localHostNow += 50; }

class LocalHost : public ::testing::Test {
protected:
    void SetUp() override {
        net_Reset();
        netmode_Reset();
        server_SetNetworked(0);
        server_SetHost(1);
        msg_SetClock(localHostClock);
        mpnet_InstallNetHooks();
        server_Reset();
        server_Start();
        client_Start();
        client_ClearOutgoing();
        ASSERT_EQ(1, dcb_AllocArrays());
        dcb_ClearAll();
        me = dcb_PersonFromIndex(1);
        me->def_index = 1;
        me->hit_points = 100;
        dcb_Arrays.peopleCount = 1;
        localperson_State.object = me;
        player_State.modeWords[0] = player_State.modeWords[1] = 0;
        ServerPlayer* own = server_GetPlayer(0);
        ASSERT_NE(nullptr, own);
        own->person = me;
        server_SetPlayerState(own, SPS_IN_GAME);
    }
    void TearDown() override {
        localperson_State.object = nullptr;
        player_State.modeWords[0] = player_State.modeWords[1] = 0;
        dcb_FreeArrays();
        client_Stop();
        client_Reset();
        server_Stop();
        server_Reset();
        net_SetGameHooks(nullptr);
        msg_SetClock(nullptr);
        netmode_Reset();
    }
    // One round trip over the loopback queues: the server reads and answers, the client reads.
    static void exchange() {
        client_SendPending();
        server_ReceiveAll();
        server_SendPending(server_GetPlayer(0));
        client_ReceiveAll();
    }
    DCB* me = nullptr;
};

// A stance request changes the local view only when the server's person-state relay comes back.
TEST_F(LocalHost, TheServerAnswersTheStanceRequest) {
    const struct {
        int16_t stance;
        int32_t crouched, prone;
    } cases[] = {{170, 1, 0}, {171, 0, 1}, {173, 0, 0}};
    for (const auto& c : cases) {
        const int32_t before[2] = {player_State.modeWords[0], player_State.modeWords[1]};
        uint8_t b[2];
        put_u16le(b, uint16_t(c.stance));
        client_Send(0x1d, b, 2, 1, 80);
        EXPECT_EQ(before[0], player_State.modeWords[0]) << "no answer before the server's: " << c.stance;
        EXPECT_EQ(before[1], player_State.modeWords[1]) << c.stance;
        exchange();
        EXPECT_EQ(c.crouched, player_State.modeWords[0]) << c.stance;
        EXPECT_EQ(c.prone, player_State.modeWords[1]) << c.stance;
    }
}

}  // namespace
