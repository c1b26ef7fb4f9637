// The program's exchanges with the online game service, against the fakeservice tool on
// 127.0.0.1: the gateway query, a listing record and a status report sent as raw datagrams
// through the socket driver, and the "PUBPCID" the service issues under the posted listing key.
#include "net/inet.h"
#include "net/net.h"
#include "net/netsvc.h"
#include "net/pcid.h"

#include "engine/bytes.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs fakeservice and reads its output line by line.
class Service {
public:
    explicit Service(const char* pcid) {
        const std::string command = testutil::buildDir() + "/tools/fakeservice 15 " + pcid;
        pipe_ = popen(command.c_str(), "r");
    }
    ~Service() {
        if (pipe_) pclose(pipe_);
    }
    // The next line without its line end; "" at the end of the output.
    std::string line() {
        char text[1024];
        if (!pipe_ || !std::fgets(text, sizeof text, pipe_)) return "";
        text[std::strcspn(text, "\n")] = '\0';
        return text;
    }
    // Every line up to "done" (or the end of the output).
    std::vector<std::string> rest() {
        std::vector<std::string> lines;
        for (std::string l = line(); !l.empty() && l != "done"; l = line()) lines.push_back(l);
        return lines;
    }

private:
    std::FILE* pipe_ = nullptr;
};

// The text after `prefix` of the first line that starts with it, or "".
std::string after(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& l : lines)
        if (l.compare(0, prefix.size(), prefix) == 0) return l.substr(prefix.size());
    return "";
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

int sendRaw(const std::string& text, uint32_t address, uint16_t port) {
    return net_SendRaw(text.data(), static_cast<int>(text.size()), address, port);
}

int ignoreLog(const char*) { return 0; }

}  // namespace

TEST(OnlineService, GatewayListingStatusReportAndPlayerId) {
    testutil::ScratchDir dir;
    const GatewaySettings saved = netsvc_State.gateway;
    Service service("PCID-4242");
    const std::string first = service.line();
    ASSERT_EQ(0u, first.rfind("gateway ", 0)) << first;
    int (*const savedLog)(const char*) = netsvc_State.log;
    netsvc_State.log = ignoreLog;
    str_Copy(netsvc_State.gateway.host, sizeof netsvc_State.gateway.host, "127.0.0.1");
    netsvc_State.gateway.port = static_cast<uint16_t>(std::stoi(first.substr(8)));

    // The gateway names the listing server, the labels and the monitor.
    ASSERT_EQ(0, netsvc_QueryGateway(0));
    const GatewayResults r = netsvc_State.results;
    EXPECT_EQ(0x0100007Fu, r.postAddress);
    EXPECT_NE(0, r.postPort);
    EXPECT_STREQ("open-games", r.label);
    EXPECT_STREQ("locked-games", r.pvt);
    EXPECT_STREQ("fake-monitor", r.monitorLabel);
    EXPECT_EQ(0x0100007Fu, r.monitorAddress);
    EXPECT_NE(0, r.monitorPort);

    // Listing and status report go out as raw datagrams of the socket driver.
    net_RegisterDriver(NET_DRIVER_SOCKETS, inet_Driver());
    ASSERT_EQ(0, net_SelectDriver(NET_DRIVER_SOCKETS));
    net_SetPorts(3874, 0);
    net_SetOption(0);
    ASSERT_EQ(0, net_Open("127.0.0.1"));
    const std::string listing = std::string(r.label) + " ServerName = Base+One Players = 3 PCIDKey = 16777300";
    EXPECT_EQ(0, sendRaw(listing, r.postAddress, r.postPort));
    std::string report = "METPROTOCOL 1\r\nBLOCK \"SERVER\"\r\n\tLABEL \"" + std::string(r.monitorLabel) +
                         "\"\r\n\tMAXPLAYERS 8\r\nENDBLOCK\r\n";
    msg_ScrambleReport(reinterpret_cast<uint8_t*>(report.data()), static_cast<int32_t>(report.size()),
                       kReportKeyDefault);
    EXPECT_EQ(0, sendRaw(report, r.monitorAddress, r.monitorPort));
    EXPECT_EQ(0, sendRaw(std::string(r.label) + " Port = -1 DELETE", r.postAddress, r.postPort));

    const std::vector<std::string> lines = service.rest();
    net_Shutdown();
    netsvc_State.gateway = saved;
    netsvc_State.log = savedLog;
    EXPECT_TRUE(has(lines, "request " + std::string(saved.gameId)));
    EXPECT_TRUE(has(lines, "listing " + listing));
    EXPECT_TRUE(has(lines, "report METPROTOCOL 1"));
    EXPECT_TRUE(has(lines, "report \tLABEL \"fake-monitor\""));
    EXPECT_TRUE(has(lines, "report ENDBLOCK"));
    EXPECT_TRUE(has(lines, "deletes 1"));

    // The id the service hands a client checks out under the posted key only.
    const std::string pubpcid = after(lines, "pubpcid ");
    ASSERT_FALSE(pubpcid.empty());
    const int32_t posted[] = {5, 16777300};
    const int32_t other[] = {16777301};
    char pcid[16];
    EXPECT_EQ(0, pcid_Verify(pubpcid.c_str(), posted, 2, pcid, sizeof pcid));
    EXPECT_STREQ("PCID-4242", pcid);
    EXPECT_EQ(-1, pcid_Verify(pubpcid.c_str(), other, 1, pcid, sizeof pcid));
}
