/*
 * Exercises the datagram layer at three levels: framing as plain byte transforms, the socket calls
 * over a scripted backend, and real UDP sockets on loopback. Framing tests encode a generated
 * payload, look at the header bytes, then decode it and compare. The socket functions take no
 * handle, so the open socket, remote port, compressor and backend are shared state that each
 * socket test sets up and puts back. A backend is installed before the socket is opened and
 * replaced after it is closed.
 */
#include "net/socket.h"

#include "engine/bytes.h"
#include "engine/util.h"
#include "fake_udp.h"
#include "platform/udp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

const uint32_t kLocalhost = 0x0100007F;

// Each byte is i * mul + add, cut to 8 bits: with the defaults, index 37 gives 262, stored as 6.
// Varying `add` gives payloads of equal length different contents, which the ordering tests rely
// on.
std::vector<uint8_t> pattern(int n, uint8_t mul = 7, uint8_t add = 3) {
    std::vector<uint8_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<uint8_t>(i * mul + add);
    return v;
}

// Leaves room for the 4-byte header and no more, so it suits payloads that take the short form.
// One that falls back to the 12-byte header would not fit and would fail the size check here.
std::vector<uint8_t> encodeShort(const std::vector<uint8_t>& p) {
    std::vector<uint8_t> out(p.size() + 4);
    EXPECT_EQ(socket_EncodeShort(p.data(), static_cast<int>(p.size()), out.data(), static_cast<int>(out.size())),
              static_cast<int>(out.size()));
    return out;
}

// Returns the decoder's result code, with `out` trimmed to the length it reported. That length
// must be written on failure too: if it stayed at -1, the cast would make a huge size and resize
// would throw.
int decode(const std::vector<uint8_t>& d, std::vector<uint8_t>& out, int capacity, int* compressed = nullptr) {
    out.assign(static_cast<size_t>(capacity), 0);
    int n = -1, c = -1;
    int rc = socket_Decode(d.data(), static_cast<int>(d.size()), out.data(), capacity, &n, &c);
    out.resize(static_cast<size_t>(n));
    if (compressed) *compressed = c;
    return rc;
}

// 31 bytes is the longest payload below the 32 needed for the bit exchange, so the header holds
// the plain CRC.
TEST(DatagramFraming, ShortPayloadTravelsUnchangedBehindItsCrc) {
    auto p = pattern(31);
    auto d = encodeShort(p);
    EXPECT_EQ(get_u32le(d.data()), util_Crc32(p.data(), 31));
    EXPECT_EQ(std::vector<uint8_t>(d.begin() + 4, d.end()), p);
    std::vector<uint8_t> out;
    ASSERT_EQ(decode(d, out, 64), 0);
    EXPECT_EQ(out, p);
}

// From 32 bytes on, the header holds the low bits of the first 32 payload bytes, and those bytes
// carry the CRC in their place, byte i holding bit i. Sizes 32 and 33 sit on the boundary.
TEST(DatagramFraming, LongPayloadsExchangeTheirLowBitsWithTheCrc) {
    for (int n : {32, 33, 200, 1400}) {
        auto p = pattern(n);
        auto d = encodeShort(p);
        const uint32_t crc = util_Crc32(p.data(), n);
        uint32_t lowBits = 0, carried = 0;
        for (int i = 0; i < 32; ++i) {
            // The default pattern is odd at even indexes, so this collects 0x55555555 for each of
            // the sizes.
            lowBits |= static_cast<uint32_t>(p[static_cast<size_t>(i)] & 1) << i;
            carried |= static_cast<uint32_t>(d[static_cast<size_t>(4 + i)] & 1) << i;
        }
        EXPECT_EQ(get_u32le(d.data()), lowBits) << n;
        EXPECT_EQ(carried, crc) << n;
        // Offset 36 is the 4-byte header plus the 32 altered bytes; what follows must be
        // untouched. At n = 32 nothing follows and the comparison covers zero bytes.
        EXPECT_EQ(std::memcmp(d.data() + 36, p.data() + 32, static_cast<size_t>(n - 32)), 0);
        std::vector<uint8_t> out;
        ASSERT_EQ(decode(d, out, n), 0) << n;
        EXPECT_EQ(out, p) << n;
    }
}

// Even bytes give an exchanged header word of 0, which is also how the long form begins. The
// datagram still differs from a long one: byte 9 is payload byte 5, value 10 with its low bit
// replaced, so 10 or 11 and not the long header's 12.
TEST(DatagramFraming, EvenPayloadWithZeroFirstWordReadsThroughTheShortRetry) {
    auto p = pattern(40, 2, 0);  // the first 32 bytes are all even
    auto d = encodeShort(p);
    ASSERT_EQ(get_u32le(d.data()), 0u);
    std::vector<uint8_t> out;
    int compressed = -1;
    ASSERT_EQ(decode(d, out, 64, &compressed), 0);
    EXPECT_EQ(out, p);
    EXPECT_EQ(compressed, 0);
}

// A zero CRC in a short header would look like the start of a long one, so the encoder switches
// form by itself. The result is 12 + 4 = 16 bytes, which is why the buffer is larger than the
// short form needs.
TEST(DatagramFraming, ShortPayloadWithZeroCrcTravelsInTheLongForm) {
    const std::vector<uint8_t> p = {0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(util_Crc32(p.data(), 4), 0u);
    std::vector<uint8_t> d(16);
    ASSERT_EQ(socket_EncodeShort(p.data(), 4, d.data(), 16), 16);
    EXPECT_EQ(get_u32le(d.data()), 0u);
    EXPECT_EQ(d[9], 12);
    std::vector<uint8_t> out;
    ASSERT_EQ(decode(d, out, 4), 0);
    EXPECT_EQ(out, p);
}

TEST(DatagramFraming, LongFormCarriesTheCompressedFlag) {
    for (int flag : {0, 1}) {
        auto p = pattern(50);
        // 62 is the 12-byte long header plus 50 payload bytes, an exact fit.
        std::vector<uint8_t> d(62);
        ASSERT_EQ(socket_EncodeLong(p.data(), 50, flag, d.data(), 62), 62);
        EXPECT_EQ(get_u32le(d.data()), 0u);
        EXPECT_EQ(d[8], flag);
        EXPECT_EQ(d[9], 12);
        EXPECT_EQ(get_u16le(d.data() + 10), 0);
        std::vector<uint8_t> out;
        int compressed = -1;
        ASSERT_EQ(decode(d, out, 50, &compressed), 0);
        EXPECT_EQ(out, p);
        EXPECT_EQ(compressed, flag);
    }
}

TEST(DatagramFraming, MalformedDatagramsAreRefused) {
    auto good = encodeShort(pattern(20));
    auto longGood = std::vector<uint8_t>(60);
    auto p = pattern(48);
    socket_EncodeLong(p.data(), 48, 0, longGood.data(), 60);
    auto badCrc = good;
    // Byte 10 is payload byte 6, behind the 4-byte header. At 20 bytes the payload is too short
    // for the bit exchange, so the header is still the original CRC and no longer matches.
    badCrc[10] ^= 0x40;
    auto badHeaderLength = longGood;
    badHeaderLength[9] = 11;
    // Cuts each valid datagram right after its header; a header with no payload behind it is
    // refused in both forms.
    auto headerOnly = std::vector<uint8_t>(good.begin(), good.begin() + 4);
    auto longHeaderOnly = std::vector<uint8_t>(longGood.begin(), longGood.begin() + 12);
    struct Case {
        const char* name;
        std::vector<uint8_t> datagram;
        int capacity;
        int expected;
    } cases[] = {
        {"empty", {}, 64, UDP_EFAULT},
        {"shorter than a header", {1, 2, 3}, 64, UDP_EFAULT},
        {"header only", headerOnly, 64, UDP_EFAULT},
        {"long header only", longHeaderOnly, 64, UDP_EFAULT},
        {"flipped bit", badCrc, 64, UDP_EFAULT},
        {"long header length not 12", badHeaderLength, 64, UDP_EFAULT},
        {"payload over capacity", good, 19, UDP_EMSGSIZE},
        {"long payload over capacity", longGood, 47, UDP_EMSGSIZE},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        EXPECT_EQ(decode(c.datagram, out, c.capacity), c.expected) << c.name;
        // A refusal must report length 0, whatever its error code, so that a caller cannot take
        // stale bytes for a payload.
        EXPECT_TRUE(out.empty()) << c.name;
    }
    std::vector<uint8_t> out;
    // The same datagram that was refused at capacity 19 decodes at exactly 20, which pins the
    // limit as inclusive.
    EXPECT_EQ(decode(good, out, 20), 0);
}

// The limit is header plus payload: 13 + 4 = 17 misses a 16-byte buffer by one, 12 + 4 fills it,
// and 5 + 12 = 17 misses again in the long form. An empty payload is refused although its header
// would fit.
TEST(DatagramFraming, EncodeRefusesWhatDoesNotFit) {
    uint8_t buf[16];
    auto p = pattern(13);
    EXPECT_EQ(socket_EncodeShort(p.data(), 13, buf, 16), -1);
    EXPECT_EQ(socket_EncodeShort(p.data(), 12, buf, 16), 16);
    EXPECT_EQ(socket_EncodeLong(p.data(), 5, 0, buf, 16), -1);
    EXPECT_EQ(socket_EncodeShort(p.data(), 0, buf, 16), -1);
}

TEST(DatagramSocket, ResolveRefusesBroadcastAndParsesDottedAddresses) {
    EXPECT_EQ(socket_Resolve("255.255.255.255", 1), 0xFFFFFFFFu);
    EXPECT_EQ(socket_Resolve("127.0.0.1", 0), kLocalhost);
    // Octets 10, 1, 2, 3 go from the lowest byte up, giving 0x0302010A. Unknown names, an octet
    // above 255 and a null name give 0.
    EXPECT_EQ(socket_Resolve("10.1.2.3", 0), 0x0302010Au);
    EXPECT_EQ(socket_Resolve("no.such.host", 0), 0u);
    EXPECT_EQ(socket_Resolve("1.2.3.256", 0), 0u);
    EXPECT_EQ(socket_Resolve(nullptr, 1), 0u);
}

// Every socket test below runs over the scripted backend.
class FakeSocket : public ::testing::Test {
protected:
    void SetUp() override {
        FakeUdp::get().reset();
        socket_SetBackend(FakeUdp::backend());
    }
    // The socket is closed while the fake is still installed, so the close goes to the backend
    // that opened it. Clearing the compressor keeps one test's choice from reaching the next.
    void TearDown() override {
        socket_Close();
        socket_SetBuiltinCompressor(nullptr);
        socket_SetBackend(nullptr);
    }
};

// One refused bind moves 3874 to 3874 + 4096 = 7970. Sixteen tries cover the whole cycle: the last
// is 65314, and another step would wrap 16 bits back to 3874.
TEST_F(FakeSocket, HostPortSearchStepsBy4096AndStopsAfter16Ports) {
    FakeUdp& f = FakeUdp::get();
    f.busyPorts = 1;
    uint16_t port = 3874;
    ASSERT_EQ(socket_Init(SOCKET_MODE_HOST, &port, 3874), 0);
    EXPECT_EQ(port, 7970);
    socket_Close();

    f.reset();
    f.allBusy = true;
    port = 3874;
    EXPECT_EQ(socket_Open(SOCKET_MODE_HOST, &port), 1);
    ASSERT_EQ(f.bindAttempts.size(), 16u);
    EXPECT_EQ(f.bindAttempts[1], 7970);
    EXPECT_EQ(f.bindAttempts[15], static_cast<uint16_t>(3874 + 15 * 4096));
}

// Three refused binds plus the one that succeeds make 4 attempts. With every bind refused the
// search gives up after 32 and returns 1 instead of looping.
TEST_F(FakeSocket, ClientPortsAreRandomInTheUpperHalfWithBoundedRetries) {
    FakeUdp& f = FakeUdp::get();
    f.busyPorts = 3;
    uint16_t port = 0;
    ASSERT_EQ(socket_Open(SOCKET_MODE_CLIENT, &port), 0);
    EXPECT_GE(port, 32768);
    EXPECT_EQ(f.bindAttempts.size(), 4u);
    socket_Close();
    f.reset();
    f.allBusy = true;
    port = 0;
    EXPECT_EQ(socket_Open(SOCKET_MODE_CLIENT, &port), 1);
    EXPECT_EQ(f.bindAttempts.size(), 32u);
}

// Compresses to a scripted number of bits; expands by copying the bytes back out of a record.
uint32_t g_bits;
// Copies at most 8 bytes whatever size it claims, since the send test compares only datagram
// lengths. The result is a count of bits, not bytes.
uint32_t scriptedCompress(const void* src, int length, void* dst, int) {
    std::memcpy(dst, src, static_cast<size_t>(length < 8 ? length : 8));
    return g_bits;
}
// Plain copying means a long-form record flagged as compressed can simply hold the expected
// output. It returns -1 when the data exceeds the capacity.
int copyExpand(const void* src, int length, void* dst, int capacity) {
    if (length > capacity) return -1;
    std::memcpy(dst, src, static_cast<size_t>(length));
    return length;
}
const SocketCompressor kScripted = {nullptr, scriptedCompress, copyExpand};

TEST_F(FakeSocket, CompressedSendPicksTheSmallerForm) {
    uint16_t port = 3874;
    ASSERT_EQ(socket_Init(SOCKET_MODE_HOST, &port, 3874), 0);
    auto p = pattern(100);
    EXPECT_EQ(socket_SendCompressed(p.data(), 100, kLocalhost), SOCKET_NO_COMPRESSOR);
    EXPECT_EQ(socket_LoadCompressor(nullptr), SOCKET_NO_PLUGIN_FILE);
    socket_SetBuiltinCompressor(&kScripted);
    ASSERT_EQ(socket_LoadCompressor(nullptr), 0);
    // Bits round up to whole bytes: 9 bits take 2, so 12 + 2 = 14. 480 bits are 60 bytes, and 72
    // beats the plain 104; 760 bits are 95 bytes, and 107 does not, so the plain form goes out. A
    // result of 0 bits also falls back to plain.
    struct Case {
        uint32_t bits;
        size_t datagram;  // 12 + compressed bytes when sent compressed, else 4 + 100
    } cases[] = {{480, 72}, {760, 104}, {1, 13}, {8, 13}, {9, 14}, {0, 104}};
    FakeUdp& f = FakeUdp::get();
    for (const Case& c : cases) {
        f.sent.clear();
        g_bits = c.bits;
        ASSERT_EQ(socket_SendCompressed(p.data(), 100, kLocalhost), 0);
        ASSERT_EQ(f.sent.size(), 1u);
        EXPECT_EQ(f.sent[0].bytes.size(), c.datagram) << c.bits;
        EXPECT_EQ(f.sent[0].port, 3874);
    }
}

// Each call consumes one datagram and reports its error, so a bad one never blocks those behind
// it. An empty queue is not an error: it returns 0 with length 0, unlike a zero-length datagram,
// which gives UDP_EFAULT.
TEST_F(FakeSocket, ReceiveDropsBadDatagramsAndTakesTheNext) {
    uint16_t port = 3874;
    ASSERT_EQ(socket_Init(SOCKET_MODE_HOST, &port, 3874), 0);
    FakeUdp& f = FakeUdp::get();
    auto p = pattern(40);
    std::vector<uint8_t> compressed(52);
    socket_EncodeLong(p.data(), 40, 1, compressed.data(), 52);
    f.push({}, kLocalhost, 5000);               // zero-length datagram
    f.push({9, 9, 9, 9, 9}, kLocalhost, 5000);  // bad checksum
    f.push(compressed, kLocalhost, 5000);       // compressed, no compressor
    f.push(encodeShort(p), kLocalhost, 5001);
    uint8_t dst[64];
    // The outputs start nonzero so the check after the refusals can show that they were cleared.
    uint32_t addr = 1;
    uint16_t from = 1;
    int len = 1;
    EXPECT_EQ(socket_Receive(dst, 64, &addr, &from, &len), UDP_EFAULT);
    EXPECT_EQ(socket_Receive(dst, 64, &addr, &from, &len), UDP_EFAULT);
    EXPECT_EQ(socket_Receive(dst, 64, &addr, &from, &len), SOCKET_NO_COMPRESSOR);
    EXPECT_EQ(addr | from | static_cast<uint32_t>(len), 0u);
    ASSERT_EQ(socket_Receive(dst, 64, &addr, &from, &len), 0);
    EXPECT_EQ(len, 40);
    EXPECT_EQ(addr, kLocalhost);
    EXPECT_EQ(from, 5001);
    EXPECT_EQ(std::memcmp(dst, p.data(), 40), 0);
    EXPECT_EQ(socket_Receive(dst, 64, &addr, &from, &len), 0);
    EXPECT_EQ(len, 0);

    // With a compressor the expanded data is bounded by the destination.
    socket_SetBuiltinCompressor(&kScripted);
    ASSERT_EQ(socket_LoadCompressor(nullptr), 0);
    f.push(compressed, kLocalhost, 5000);
    f.push(compressed, kLocalhost, 5000);
    ASSERT_EQ(socket_Receive(dst, 64, &addr, &from, &len), 0);
    EXPECT_EQ(len, 40);
    // The record expands to 40 bytes, one more than this destination holds.
    EXPECT_EQ(socket_Receive(dst, 39, &addr, &from, &len), UDP_EMSGSIZE);
}

TEST_F(FakeSocket, QueuedSendsGoOutInOrderWhenTheBatchFillsAndOnFlush) {
    uint16_t port = 3874;
    ASSERT_EQ(socket_Init(SOCKET_MODE_HOST, &port, 3874), 0);
    FakeUdp& f = FakeUdp::get();
    struct Step {
        int length;   // payload bytes queued
        size_t sent;  // datagrams out after the call
    };
    // Two 60000-byte frames fill most of the batch's bytes; the third sends them first. With it
    // and 15 small ones the batch's slots are full; the next small one sends those 16 first.
    std::vector<Step> steps = {{60000, 0}, {60000, 0}, {60000, 2}};
    for (int i = 0; i < 16; ++i) steps.push_back({10 + i, 2});
    // The sixteenth small frame finds the slots full: the 2 large frames already sent plus one
    // full batch are out, while this frame itself waits for the flush.
    steps.back().sent = 2 + kSocketBatch;
    std::vector<std::vector<uint8_t>> payloads;
    for (const Step& st : steps) {
        // The index is used as `add`, so each payload starts with a different byte and a swapped
        // pair would show.
        payloads.push_back(pattern(st.length, 5, static_cast<uint8_t>(payloads.size())));
        ASSERT_EQ(socket_QueueShortTo(payloads.back().data(), st.length, kLocalhost, 6000), 0);
        EXPECT_EQ(f.sent.size(), st.sent) << payloads.size();
    }
    // With header sizes 4 and 12 this is 65545 bytes, making a short datagram of 65549, one over
    // 65536 + 12. The refusal must leave the queue intact, as the counts after the flush confirm.
    const std::vector<uint8_t> tooBig(65536 + kSocketLongHeader - kSocketShortHeader + 1);
    EXPECT_EQ(socket_QueueShortTo(tooBig.data(), static_cast<int>(tooBig.size()), kLocalhost, 6000), UDP_EMSGSIZE);
    EXPECT_EQ(socket_Flush(), 0);
    EXPECT_EQ(socket_Flush(), 0);  // nothing left
    ASSERT_EQ(f.sent.size(), payloads.size());
    for (size_t i = 0; i < payloads.size(); ++i) {
        std::vector<uint8_t> out;
        ASSERT_EQ(decode(f.sent[i].bytes, out, 65536), 0) << i;
        EXPECT_EQ(out, payloads[i]) << i;
        EXPECT_EQ(f.sent[i].port, 6000);
    }
    // An immediate send takes anything queued before it along.
    socket_QueueShortTo(payloads[3].data(), 10, kLocalhost, 6001);
    // The frame queued for port 6001 must leave before this one for 6002, so both are out without
    // a flush.
    EXPECT_EQ(socket_SendShortTo(payloads[4].data(), 11, kLocalhost, 6002), 0);
    ASSERT_EQ(f.sent.size(), payloads.size() + 2);
    EXPECT_EQ(f.sent[payloads.size()].port, 6001);
}

TEST(DatagramSocketLoopback, BatchesKeepOrderSendersAndBadDatagramsApart) {
    socket_SetBackend(plat_UdpPosix());
    uint16_t port = 0;
    // Port 0 lets the call choose, and the bound port comes back in `port`. The test then sends to
    // that port, so the socket receives its own datagrams.
    ASSERT_EQ(socket_Init(SOCKET_MODE_CLIENT, &port, 0), 0);
    const UdpBackend* b = plat_UdpPosix();
    UdpSocket* other = nullptr;
    ASSERT_EQ(b->open(&other), UDP_OK);
    ASSERT_EQ(b->bind(other, 0), UDP_OK);
    const uint16_t otherPort = b->localPort(other);
    // 40 good datagrams of growing size, with a zero-length one and a garbled one from another
    // socket among them.
    for (int i = 0; i < 40; ++i) {
        auto p = pattern(1 + 5 * i, 3, static_cast<uint8_t>(i));
        ASSERT_EQ(socket_QueueShortTo(p.data(), static_cast<int>(p.size()), kLocalhost, port), 0);
        if (i == 20) {
            // Flushing here puts datagrams 0 to 20 on the wire before the two bad ones, so exactly
            // 21 good ones must have been read when a bad one turns up.
            ASSERT_EQ(socket_Flush(), 0);
            ASSERT_EQ(b->sendTo(other, "", 0, kLocalhost, port), UDP_OK);
            ASSERT_EQ(b->sendTo(other, "\x01\x02\x03\x04\x05\x06", 6, kLocalhost, port), UDP_OK);
        }
    }
    ASSERT_EQ(socket_Flush(), 0);
    uint8_t dst[256];
    int good = 0, bad = 0;
    // 42 is the 40 good datagrams plus 2 bad ones. A call that finds nothing returns 0 with length
    // 0 and counts as neither, so the try limit is what ends the loop if a datagram is lost.
    for (int tries = 0; tries < 100000 && good + bad < 42; ++tries) {
        uint32_t addr = 0;
        uint16_t from = 0;
        int len = 0;
        const int rc = socket_Receive(dst, sizeof dst, &addr, &from, &len);
        if (rc != 0) {
            EXPECT_EQ(rc, UDP_EFAULT);
            // A refused receive clears its address outputs, so the sender of a bad datagram has to
            // be asked for separately.
            socket_LastSender(&addr, &from);
            EXPECT_EQ(from, otherPort);
            EXPECT_EQ(good, 21);  // they arrive where they were sent
            ++bad;
        } else if (len > 0) {
            EXPECT_EQ(from, port);
            // The expected bytes are rebuilt from the number of good datagrams so far, which
            // checks order and content together. The largest is 1 + 5 * 39 = 196 bytes, within
            // `dst`.
            EXPECT_EQ(std::vector<uint8_t>(dst, dst + len), pattern(1 + 5 * good, 3, static_cast<uint8_t>(good)));
            ++good;
        }
    }
    EXPECT_EQ(good, 40);
    EXPECT_EQ(bad, 2);
    // `other` was opened directly on the backend, so socket_Close does not cover it.
    b->close(other);
    EXPECT_EQ(socket_Close(), 0);
    socket_SetBackend(nullptr);
}

TEST(DatagramSocketLoopback, SendAndReceiveOn127001) {
    socket_SetBackend(plat_UdpPosix());
    uint16_t port = 0;  // any free port
    ASSERT_EQ(socket_Init(SOCKET_MODE_CLIENT, &port, 0), 0);
    // The send calls below take no port, so the remote port is set to the socket's own and the
    // datagram comes back to it.
    socket_SetRemotePort(port);
    const uint16_t sendPort = port;
    auto p = pattern(200);
    ASSERT_EQ(socket_SendShort(p.data(), 200, kLocalhost), 0);
    EXPECT_EQ(socket_SendShort(p.data(), 0, kLocalhost), 0);  // nothing sent
    uint8_t dst[256];
    uint32_t addr = 0;
    uint16_t from = 0;
    int len = 0;
    // Repeats while nothing has arrived, up to 200 calls; the length check after the loop fails if
    // the datagram never came.
    for (int i = 0; i < 200 && len == 0; ++i) {
        ASSERT_EQ(socket_Receive(dst, 256, &addr, &from, &len), 0);
    }
    EXPECT_EQ(len, 200);
    EXPECT_EQ(addr, kLocalhost);
    EXPECT_EQ(from, sendPort);
    EXPECT_EQ(std::memcmp(dst, p.data(), 200), 0);
    // 70000 bytes is more than one UDP datagram over IPv4 can carry, so the send must report the
    // size error.
    std::vector<uint8_t> big(70000);
    EXPECT_EQ(socket_SendShort(big.data(), 70000, kLocalhost), UDP_EMSGSIZE);
    EXPECT_EQ(socket_Close(), 0);
    socket_SetBackend(nullptr);
}

}  // namespace
