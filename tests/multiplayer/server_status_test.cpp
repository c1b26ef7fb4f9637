// The dedicated server's status display: its slot columns, the line forms, the redraw pace and the
// clock.
#include "server_fixture.h"

#include "multiplayer/server_status.h"
#include "multiplayer/server_win.h"

namespace {

class StatusTest : public MpServer {
protected:
    void SetUp() override {
        MpServer::SetUp();
        srvstat_Reset();
        srvwin_Reset();
    }
    void TearDown() override {
        srvstat_Reset();
        srvwin_Reset();
        MpServer::TearDown();
    }
    std::vector<StatusLine> lines() {
        std::vector<StatusLine> out(kStatusMaxLines);
        out.resize(size_t(server_StatusLines(out.data(), kStatusMaxLines)));
        return out;
    }
};

TEST_F(StatusTest, EighteenRecordsMakeTwoColumns) {
    server_Stop();
    server_Reset();
    server_State.settings.maxPlayers = 17;
    server_Start();
    ASSERT_EQ(18, server_Table()->count);
    const auto all = lines();
    ASSERT_GE(all.size(), 18u);
    EXPECT_EQ(10, all[0].x);
    EXPECT_EQ(48, all[0].y);
    EXPECT_EQ(10, all[16].x);
    EXPECT_EQ(48 + 28 * 16, all[16].y);
    EXPECT_EQ(250, all[17].x);  // slot 18: the empty line of the second column
    EXPECT_EQ(48, all[17].y);
    EXPECT_STREQ("", all[17].text);
    EXPECT_EQ(0, std::strncmp(all[0].text, "#01 ", 4));
}

TEST_F(StatusTest, PlayerLinesShowSilenceAndPing) {
    struct Case {
        int32_t silent;
        uint32_t ping;
        const char* tail;
    } cases[] = {{5, 0, ":bob (5)"}, {1, 0, ":bob"}, {0, 120, ":bob [120!ms]"}};
    ServerPlayer* p = add(5, "bob");
    server_SetPlayerState(p, SPS_IN_GAME);
    for (const Case& c : cases) {
        p->secondsSinceLastPacket = c.silent;
        p->lastPing = c.ping;
        const std::string text = lines()[size_t(p->slot) - 1].text;
        EXPECT_EQ(text.size() - std::strlen(c.tail), text.rfind(c.tail)) << text;
    }
}

TEST_F(StatusTest, RedrawPaceAndClock) {
    EXPECT_TRUE(server_StatusDue(5000));
    EXPECT_FALSE(server_StatusDue(5100));
    EXPECT_TRUE(server_StatusDue(5250));
    char clock[32];
    server_StatusClock(clock, sizeof clock, 223200);
    EXPECT_STREQ("1:00:00", clock);
    srvwin_State.limits.timeLimited = 1;
    srvwin_State.limits.timeRemaining = 223200 + 3720 + 62;
    bool shown = false;
    for (const StatusLine& l : lines()) shown = shown || (std::string(l.text) == "1:01:01" && l.x == 1000);
    EXPECT_TRUE(shown);
    server_State.settings.connectionType = 1;
    server_State.gameClosed = 1;
    const std::string header = lines()[size_t(server_Table()->count)].text;
    EXPECT_EQ(header.size() - 10, header.rfind(" (LOCKED!)"));
}

}  // namespace
