// Message framing, handler index and dispatch, including truncated and malformed packets.
#include "net/msg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Call {
    char who;  // 'h' table handler, 'd' default handler
    std::vector<uint8_t> payload;
};
std::vector<Call> g_calls;

// The context must be the address of g_calls, which dispatch passes in, so each recorded call also
// checks that the context arrives unchanged. The payload is copied because the checks run after
// the dispatch has returned.
void record(char who, void* ctx, const uint8_t* p, int n) {
    EXPECT_EQ(&g_calls, ctx);
    g_calls.push_back({who, std::vector<uint8_t>(p, p + n)});
}
void onType5(void* ctx, const uint8_t* p, int n) { record('h', ctx, p, n); }
void onType9(void* ctx, const uint8_t* p, int n) { record('h', ctx, p, n); }
void onDefault(void* ctx, const uint8_t* p, int n) { record('d', ctx, p, n); }

const MsgHandler kTable[] = {{5, "", onType5}, {9, "", onType9}, {0, nullptr, nullptr}};

// Owns a handler index for kTable: the constructor builds it, and the destructor releases it by
// building from a null table. Pass it by reference, as dispatch does; a copy would release the
// same index again.
struct Walk {
    const MsgHandler** index = nullptr;
    int length = 0;
    Walk() { EXPECT_EQ(0, msg_BuildHandlerIndex(&index, &length, kTable)); }
    ~Walk() { msg_BuildHandlerIndex(&index, &length, nullptr); }
};

std::vector<uint8_t> frame(uint32_t sendFlags, int type, std::vector<uint8_t> payload) {
    std::vector<uint8_t> out(MSG_MAX_HEADER + payload.size());
    // Reserves room for the longest header, then cuts to the count msg_PackHeader returns, so the
    // frame for an empty payload is just 2 bytes.
    out.resize(static_cast<size_t>(
        msg_PackHeader(out.data(), sendFlags, type, payload.data(), static_cast<int>(payload.size()))));
    return out;
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Dispatches with the call log as context; the handlers record what they got.
int dispatch(Walk& w, MsgConnection* c, const std::vector<uint8_t>& bytes, int pass, MsgHandlerFn def) {
    g_calls.clear();
    return msg_Dispatch(c, w.index, w.length, def, &g_calls, bytes.data(), static_cast<int>(bytes.size()), pass);
}

}  // namespace

TEST(MsgFraming, HeaderFormByLength) {
    struct Case {
        int length;
        int written;
        uint8_t flags;
    };
    // After the flags and type bytes comes a length field of 0, 1 or 2 bytes. A length of 255
    // still fits in one, giving 2 + 1 + 255 = 258 bytes; 256 needs two, giving 2 + 2 + 256 = 260.
    const Case cases[] = {{0, 2, 0x00}, {1, 4, 0x80}, {255, 258, 0x80}, {256, 260, 0x40}, {640, 644, 0x40}};
    std::vector<uint8_t> payload(640, 0x5A), out(700);
    for (const Case& k : cases) {
        EXPECT_EQ(k.written, msg_PackHeader(out.data(), 1, 42, payload.data(), k.length)) << k.length;
        EXPECT_EQ(k.flags, out[0]);
        EXPECT_EQ(42, out[1]);
        // The two-byte length is little-endian: 640 is sent as 0x80, 0x02. With neither length
        // flag there is no field, and the length is 0.
        int field = k.flags == 0x80 ? out[2] : k.flags == 0x40 ? (out[2] | (out[3] << 8)) : 0;
        EXPECT_EQ(k.length, field);
    }
    // A missing payload counts as length 0.
    EXPECT_EQ(2, msg_PackHeader(out.data(), 2, 7, nullptr, 30));
    // Send flag 2 appears as 0x10 in the flags byte. Flag 1, used in the cases above, adds no bit
    // there.
    EXPECT_EQ(0x10, out[0]);
}

// A queued node packed into a bundle frames exactly as msg_PackHeader does, for short payloads
// (copied as a block) and long ones, with each flag, and leaves the bytes before it alone.
TEST(MsgDispatch, PackedNodeFramesAsTheHeaderWriter) {
    MsgNode node{};
    // Multiplying by 7 gives neighbouring bytes different values and repeats only after 256, so a
    // copy shifted by a few bytes would not pass.
    for (int i = 0; i < MSG_MAX_PAYLOAD; ++i) node.payload[i] = static_cast<uint8_t>(i * 7 + 1);
    const struct {
        int length;
        uint32_t sendFlags;
    } cases[] = {{0, 0},
                 {1, MSGF_RELIABLE},
                 {4, MSGF_OUT_OF_ORDER},
                 {16, MSGF_RELIABLE | MSGF_OUT_OF_ORDER},
                 {17, 0},
                 {255, MSGF_RELIABLE},
                 {256, 0},
                 {MSG_MAX_PAYLOAD, MSGF_OUT_OF_ORDER}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.length);
        node.length = static_cast<uint16_t>(k.length);
        node.sendFlags = k.sendFlags;
        node.type = 0x3C;
        // The node is packed one byte into got, so that got[0] shows a write before the start.
        // MSG_PACK_SLACK gives the block copy room past the end of the frame; what it leaves there
        // is not compared.
        std::vector<uint8_t> want(MSG_MAX_HEADER + MSG_MAX_PAYLOAD, 0xEE), got(want.size() + MSG_PACK_SLACK + 1, 0xEE);
        const int n = msg_PackHeader(want.data(), k.sendFlags, node.type, node.payload, k.length);
        ASSERT_EQ(n, msg_PackNode(got.data() + 1, &node));
        EXPECT_EQ(0xEE, got[0]);
        EXPECT_EQ(std::vector<uint8_t>(want.begin(), want.begin() + n),
                  std::vector<uint8_t>(got.begin() + 1, got.begin() + 1 + n));
    }
}

TEST(MsgDispatch, HandlersAndDefaultByType) {
    Walk w;
    // The highest type in kTable is 9, and the index needs a slot for type 0 as well, hence 10.
    EXPECT_EQ(10, w.length);
    auto bytes = concat({frame(1, 5, {1, 2}), frame(1, 7, {3}), frame(1, 200, {}), frame(1, 9, {4, 5, 6})});
    auto c = std::make_unique<MsgConnection>();
    msg_InitConnection(c.get());
    EXPECT_EQ(0, dispatch(w, c.get(), bytes, MSGP_NETWORK | MSGP_FRESH, onDefault));
    ASSERT_EQ(4u, g_calls.size());
    EXPECT_EQ('h', g_calls[0].who);
    EXPECT_EQ((std::vector<uint8_t>{1, 2}), g_calls[0].payload);
    EXPECT_EQ('d', g_calls[1].who);  // no entry for 7
    EXPECT_EQ('d', g_calls[2].who);  // 200 is past the index
    EXPECT_EQ('h', g_calls[3].who);
    EXPECT_EQ(3u, g_calls[3].payload.size());
    // The frames above were sent with flag 1 alone, without the reliable bit 2, so no
    // acknowledgement is owed.
    EXPECT_EQ(0, c->ackOwed);
    // Without a default handler unknown types are skipped.
    EXPECT_EQ(0, dispatch(w, c.get(), bytes, 0, nullptr));
    // dispatch clears the log first, so these are the messages of types 5 and 9 from this second
    // walk.
    EXPECT_EQ(2u, g_calls.size());
}

TEST(MsgDispatch, PassFlagsChooseOutOfOrderMessagesAndReliableSetsAckOwed) {
    Walk w;
    // A reliable message, an out-of-order one, a plain one.
    auto bytes = concat({frame(3, 5, {1}), frame(4, 9, {2}), frame(1, 5, {3})});
    struct Case {
        int pass;
        std::vector<uint8_t> handled;  // first payload byte of each handled message
    };
    // MSGP_EARLY takes just the out-of-order message and MSGP_EARLY_DONE leaves out just that one,
    // so the two passes together handle each message once. With neither flag, one pass handles all
    // three in the order they were packed.
    const Case cases[] = {
        {MSGP_NETWORK | MSGP_FRESH, {1, 2, 3}},
        {MSGP_NETWORK | MSGP_FRESH | MSGP_EARLY, {2}},
        {MSGP_NETWORK | MSGP_FRESH | MSGP_EARLY_DONE, {1, 3}},
        {MSGP_FROM_STORE | MSGP_EARLY_DONE, {1, 3}},
    };
    for (const Case& k : cases) {
        // A new connection per case, so that the ackOwed checked below was set by this pass and
        // not by an earlier one.
        auto c = std::make_unique<MsgConnection>();
        msg_InitConnection(c.get());
        dispatch(w, c.get(), bytes, k.pass, nullptr);
        std::vector<uint8_t> got;
        for (auto& call : g_calls) got.push_back(call.payload[0]);
        EXPECT_EQ(k.handled, got) << k.pass;
        EXPECT_EQ(1, c->ackOwed) << "the reliable message is walked in every pass";
    }
}

TEST(MsgDispatch, TruncatedOrMalformedTailIsNotHandled) {
    Walk w;
    auto good = frame(1, 5, {7, 7});
    struct Case {
        const char* what;
        std::vector<uint8_t> tail;
        int rc;
    };
    // The flags byte decides how many length bytes must follow. {0x80, 5, 4, 1, 2, 3} announces 4
    // payload bytes but holds 3, and {0x40, 5, 0xFF, 0xFF, 1} announces 65535 with one left. Both
    // must be refused before a handler sees them.
    const Case cases[] = {
        {"lone flags byte", {0x00}, -1},
        {"one-byte length cut off", {0x80, 5}, -1},
        {"two-byte length cut off", {0x40, 5, 0x10}, -1},
        {"payload shorter than its length", {0x80, 5, 4, 1, 2, 3}, -1},
        {"two-byte length past the end", {0x40, 5, 0xFF, 0xFF, 1}, -1},
        {"both length flags: no payload", {0xC0, 5}, 0},
    };
    for (const Case& k : cases) {
        auto bytes = concat({good, k.tail});
        EXPECT_EQ(k.rc, dispatch(w, nullptr, bytes, 0, onDefault)) << k.what;
        // The whole message in front is handled before the walk reaches the tail, so even a result
        // of -1 leaves one recorded call. A caller cannot take -1 to mean that nothing was
        // handled.
        size_t want = k.rc == 0 ? 2 : 1;
        ASSERT_EQ(want, g_calls.size()) << k.what;
        EXPECT_EQ((std::vector<uint8_t>{7, 7}), g_calls[0].payload);
        if (want == 2) {
            EXPECT_TRUE(g_calls[1].payload.empty());
        }
    }
}

TEST(MsgHandlerIndex, BuildReuseAndFree) {
    const MsgHandler first[] = {{3, "", onType5}, {3, "", onType9}, {1, "", onType5}, {0, nullptr, nullptr}};
    const MsgHandler same[] = {{3, "", onType5}, {0, nullptr, nullptr}};
    const MsgHandler longer[] = {{40, "", onType9}, {0, nullptr, nullptr}};
    // A null second field ends a table, so this one has no entries although its type and handler
    // are set.
    const MsgHandler empty[] = {{7, nullptr, onType5}};
    const MsgHandler** index = nullptr;
    int length = 0;

    ASSERT_EQ(0, msg_BuildHandlerIndex(&index, &length, first));
    EXPECT_EQ(4, length);
    // The index points into the caller's table and copies nothing, so a table must outlive the
    // index built from it.
    EXPECT_EQ(&first[1], index[3]);  // a later entry of the same type wins
    EXPECT_EQ(&first[2], index[1]);
    EXPECT_EQ(nullptr, index[0]);

    const MsgHandler** reused = index;
    ASSERT_EQ(0, msg_BuildHandlerIndex(&index, &length, same));
    // The new table needs 4 slots, as many as there already are, so the array is kept and its
    // slots are filled afresh.
    EXPECT_EQ(reused, index);
    EXPECT_EQ(4, length);
    EXPECT_EQ(nullptr, index[1]);  // no stale entry of the old table
    EXPECT_EQ(&same[0], index[3]);
    ASSERT_EQ(0, msg_BuildHandlerIndex(&index, &length, longer));
    // Type 40 needs 41 slots, more than the array has. Entries of the table before must not be
    // carried over when it grows, which the check of slot 3 shows.
    EXPECT_EQ(41, length);
    EXPECT_EQ(nullptr, index[3]);
    EXPECT_EQ(&longer[0], index[40]);

    ASSERT_EQ(0, msg_BuildHandlerIndex(&index, &length, empty));
    EXPECT_EQ(nullptr, index);
    EXPECT_EQ(0, length);
    // The index is already null after the empty table, so this also shows that releasing it a
    // second time succeeds.
    ASSERT_EQ(0, msg_BuildHandlerIndex(&index, &length, nullptr));
    EXPECT_EQ(nullptr, index);
}
