// The worker of a UDP peer session and its socket: a thread per session object that takes the
// waiting datagrams to the session state and runs a round of resends, keep-alives and time-outs
// every millisecond, with the session locked. A detached session (tests and fuzzing) has no
// thread and no socket: its datagrams come through Feed, its rounds through Service and its time
// from its own clock.
#include "net/peerlink_local.h"

#include "platform/crash.h"
#include "platform/platform.h"

#include <new>
#include <system_error>

namespace peerlink {

namespace {

constexpr int kResendBurst = 32;  // oldest unacknowledged datagrams resent per link per round
constexpr int kPumpMax = 4096;    // datagrams read per worker round
constexpr uint32_t kBroadcast = 0xFFFFFFFFu;

void pump(PeerSession* s) {
    if (!s->sock) return;
    static thread_local std::vector<uint8_t> buffer(kMaxDatagram + 1);
    for (int i = 0; i < kPumpMax; ++i) {
        int n = 0;
        uint32_t address = 0;
        uint16_t port = 0;
        const int rc =
            s->udp->receiveFrom(s->sock, buffer.data(), static_cast<int>(buffer.size()), &n, &address, &port);
        if (rc == UDP_EWOULDBLOCK) return;
        if (rc != UDP_OK) {
            if (rc == UDP_EMSGSIZE) bad(address, port, "too large");
            continue;
        }
        onDatagram(s, buffer.data(), n, address, port);
    }
}

// Resends, keep-alives and time-outs of one link; false when the peer has gone silent.
// Only the oldest few are resent each round: the peer takes nothing past the first gap anyway.
bool serviceLink(PeerSession* s, Link& link) {
    const unsigned t = now(s);
    if (link.overflow || t - link.heardAt >= s->cfg.timeoutMs) return false;
    int resent = 0;
    for (Pending& p : link.unacked) {
        if (resent == kResendBurst) break;
        if (t - p.sentAt >= s->cfg.resendMs) {
            p.sentAt = t;
            sendTo(s, link.address, link.port, p.bytes);
            ++resent;
        }
    }
    if (t - link.sentAt >= s->cfg.keepAliveMs) sendOnLink(s, link, T_KEEPALIVE, {}, false);
    return true;
}

void workerLoop(PeerSession* s) {
    plat_CrashThreadStart();
    while (!s->stop.load()) {
        {
            std::lock_guard<std::mutex> hold(s->lock);
            pump(s);
            peerlink::service(s);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

unsigned now(const PeerSession* s) { return s->clock ? s->clock() : plat_Milliseconds(); }

void sendTo(PeerSession* s, uint32_t address, uint16_t port, const std::vector<uint8_t>& bytes) {
    const int n = static_cast<int>(bytes.size());
    if (s->detached) {
        if (s->sink) s->sink(s->sinkContext, address, port, bytes.data(), n);
        return;
    }
    if (!s->sock) return;
    if (s->cfg.drop && s->cfg.drop(s->udp->localPort(s->sock), port, bytes.data(), n, s->cfg.dropContext)) return;
    s->udp->sendTo(s->sock, bytes.data(), n, address, port);
}

void service(PeerSession* s) {
    if (s->role == Role::Hosting) {
        std::vector<uint32_t> silent;
        for (Link& m : s->members)
            if (!serviceLink(s, m)) silent.push_back(m.id);
        for (uint32_t id : silent) hostDropMember(s, id);
    } else if (s->role == Role::Joined && !serviceLink(s, s->host)) {
        loseSession(s);
    }
    if (s->enumerating && now(s) - s->enumSentAt >= 1000) sendEnumRequests(s);
    if (s->join == Join::Waiting && now(s) - s->joinStartedAt >= s->cfg.waitMs) {
        s->join = Join::Done;  // no answer in time
        s->joinResult = PEER_FAILED;
    }
    if (s->join == Join::Waiting && now(s) - s->joinSentAt >= s->cfg.resendMs) sendJoinRequest(s);
}

bool startWorker(PeerSession* s) {
    try {
        s->worker = std::thread(workerLoop, s);
    } catch (const std::system_error&) {  // no thread to be had
        return false;
    }
    return true;
}

void stopWorker(PeerSession* s) {
    s->stop = true;
    if (s->worker.joinable()) s->worker.join();
}

void closeSocket(PeerSession* s) {
    if (s->sock) s->udp->close(s->sock);
    s->sock = nullptr;
}

bool openSocket(PeerSession* s, uint16_t port) {
    if (s->detached) return true;
    closeSocket(s);
    if (s->udp->open(&s->sock) != UDP_OK) return false;
    if (s->udp->bind(s->sock, port) == UDP_OK) {
        s->udp->setBroadcast(s->sock);
        return true;
    }
    closeSocket(s);
    return false;
}

uint32_t targetAddress(PeerSession* s) {
    if (!s->hostText[0]) return kBroadcast;
    uint32_t address = 0;
    return plat_UdpParseDotted(s->hostText, &address) ? address : s->udp->lookupHost(s->hostText);
}

}  // namespace peerlink

PeerSession* peer_UdpDetached(const PeerUdpSettings& settings, PeerUdpSink sink, void* context, unsigned (*clock)()) {
    PeerSession* s = new (std::nothrow) PeerSession;
    if (!s) return nullptr;
    s->cfg = settings;
    s->detached = true;
    s->sink = sink;
    s->sinkContext = context;
    s->clock = clock;
    return s;
}

void peer_UdpFeed(PeerSession* s, const uint8_t* bytes, int length, uint32_t address, uint16_t port) {
    if (!s) return;
    std::lock_guard<std::mutex> hold(s->lock);
    peerlink::onDatagram(s, bytes, length, address, port);
}

void peer_UdpService(PeerSession* s) {
    if (!s) return;
    std::lock_guard<std::mutex> hold(s->lock);
    peerlink::service(s);
}
