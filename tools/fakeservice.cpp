// A fake of the online game service on 127.0.0.1 for the tests: its gateway, the server that
// takes game listings and the status monitor, each on a UDP port the system chooses.
//
//   fakeservice <seconds> <pcid>
//
// Prints, one line each:
//   "gateway <port>"     once its sockets are bound;
//   "request <game id>"  for each gateway request it answers (with VAR lines naming the listing
//                        server and the monitor on 127.0.0.1, labels "open-games",
//                        "locked-games" and "fake-monitor");
//   "listing <record>"   for each listing record, followed once by "pubpcid <letters>": the
//                        <pcid> as the service would hand it to a client under the record's
//                        PCIDKey;
//   "report <line>"      for each line of each status report, unscrambled;
//   "deletes <n>"        the DELETE listings that arrived (a host sends its DELETE four times:
//                        after the first the service listens a further 300 ms for the others);
//   "done"               when <seconds> have passed, or 300 ms after the first DELETE listing.
#include "net/pcid.h"
#include "online_service.h"
#include "platform/udp.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const UdpBackend* udp() { return plat_UdpPosix(); }

struct Endpoint {
    UdpSocket* sock = nullptr;
    uint16_t port = 0;
    bool open() {
        if (udp()->open(&sock) != UDP_OK || udp()->bind(sock, 0) != UDP_OK) return false;
        port = udp()->localPort(sock);
        return port != 0;
    }
    ~Endpoint() {
        if (sock) udp()->close(sock);
    }
};

struct Datagram {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(65536);
    int length = 0;
    uint32_t from = 0;
    uint16_t fromPort = 0;
    bool take(Endpoint& e) {
        return udp()->receiveFrom(e.sock, bytes.data(), static_cast<int>(bytes.size()), &length, &from, &fromPort) ==
               UDP_OK;
    }
};

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string gatewayReply(const Endpoint& post, const Endpoint& monitor) {
    return "// fake gateway\r\n"
           "VAR POSTIPADDRESS 127.0.0.1\r\n"
           "VAR POSTIPPORT " +
           std::to_string(post.port) +
           "\r\n"
           "VAR CUS open-games\r\n"
           "VAR PVT locked-games\r\n"
           "VAR METIPADDRESS 127.0.0.1\r\n"
           "VAR METIPPORT " +
           std::to_string(monitor.port) +
           "\r\n"
           "VAR METLABEL fake-monitor\r\n";
}

void answerGateway(Endpoint& gateway, const std::string& reply) {
    Datagram d;
    std::vector<uint8_t> answer(65536);
    while (d.take(gateway)) {
        std::string gameId;
        const int n =
            svc_AnswerGateway(d.bytes.data(), d.length, reply, answer.data(), static_cast<int>(answer.size()), &gameId);
        if (n < 0) continue;
        udp()->sendTo(gateway.sock, answer.data(), n, d.from, d.fromPort);
        say("request " + gameId);
    }
}

// Returns the DELETE records that arrived.
int readListings(Endpoint& post, const std::string& pcid, bool* issued) {
    Datagram d;
    int deleted = 0;
    std::string record;
    while (d.take(post)) {
        if (!svc_ReadRaw(d.bytes.data(), d.length, &record)) continue;
        say("listing " + record);
        const std::string key = svc_ListingField(record, "PCIDKey");
        if (!*issued && !key.empty()) {
            say("pubpcid " + svc_IssuePubPcid(pcid, std::strtol(key.c_str(), nullptr, 10)));
            *issued = true;
        }
        if (record.find(" Port = -1 DELETE") != std::string::npos) ++deleted;
    }
    return deleted;
}

void readReports(Endpoint& monitor) {
    Datagram d;
    std::string text;
    while (d.take(monitor)) {
        if (!svc_ReadReport(d.bytes.data(), d.length, kReportKeyDefault, &text)) continue;
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            say("report " + text.substr(start, end - start));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: fakeservice <seconds> <pcid>\n", stderr);
        return 2;
    }
    const double seconds = std::strtod(argv[1], nullptr);
    if (!(seconds > 0 && seconds < 600)) {
        std::fprintf(stderr, "fakeservice: %s: the run must last more than 0 and less than 600 seconds\n", argv[1]);
        return 2;
    }
    Endpoint gateway, post, monitor;
    if (!gateway.open() || !post.open() || !monitor.open()) {
        std::fprintf(stderr, "fakeservice: cannot open and bind a UDP socket on this machine\n");
        return 1;
    }
    const std::string reply = gatewayReply(post, monitor);
    say("gateway " + std::to_string(gateway.port));
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    bool issued = false;
    int deletes = 0;
    while (Clock::now() < end) {
        answerGateway(gateway, reply);
        // Listings before reports: a report sent before the DELETE record is already waiting
        // when the DELETE is read, so it is not lost when the loop ends.
        const int fresh = readListings(post, argv[2], &issued);
        const auto grace = Clock::now() + std::chrono::milliseconds(300);
        if (fresh > 0 && deletes == 0 && grace < end) end = grace;
        deletes += fresh;
        readReports(monitor);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    say("deletes " + std::to_string(deletes));
    say("done");
    return 0;
}
