// Player ids out of the service's "PUBPCID" text, and the status-report scrambler.
#include "net/pcid.h"

#include "engine/bytes.h"
#include "online_service.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// The tests compare decoded ids and checksums with fixed expected values, and check each scrambler
// by undoing it and asking for the original bytes. Ids for the verify test are issued on the spot
// by svc_IssuePubPcid, so issuing and verifying must agree on the format. The tests share no state
// and can run in any order.
TEST(Pcid, DecodeNibbles) {
    struct Case {
        const char* letters;
        int32_t capacity;
        // The number of bytes written, or -1 when the text is refused.
        int32_t result;
        std::vector<uint8_t> bytes;
    };
    // Letters A to P stand for 0 to 15, low nibble first: "BA" is 1 + 0 * 16 = 0x01 and "AB" is
    // 0x10. Refused are letters past P, lower case, an odd count, and "ABAB", whose two bytes
    // exceed a capacity of 1.
    const Case cases[] = {
        {"BA", 4, 1, {0x01}}, {"AB", 4, 1, {0x10}}, {"PPAA", 4, 2, {0xFF, 0x00}},
        {"", 4, 0, {}},       {"AQ", 4, -1, {}},    {"ab", 4, -1, {}},
        {"ABC", 4, -1, {}},   {"ABAB", 1, -1, {}},  {"A\x01", 4, -1, {}},
    };
    for (const Case& k : cases) {
        uint8_t out[4] = {};
        ASSERT_EQ(k.result, pcid_DecodeNibbles(k.letters, out, k.capacity)) << k.letters;
        for (size_t i = 0; i < k.bytes.size(); ++i) EXPECT_EQ(k.bytes[i], out[i]) << k.letters;
    }
    uint8_t out[4];
    EXPECT_EQ(-1, pcid_DecodeNibbles(nullptr, out, 4));
}

TEST(Pcid, VerifyFindsTheKeyWhoseCheckWordMatches) {
    // The good cases below match the second, third and first key in turn, so a search that stopped
    // early would fail.
    const int32_t keys[] = {12345, 777, -42};
    struct Case {
        std::string pubpcid;
        int32_t result;
        const char* pcid;
    };
    std::string tampered = svc_IssuePubPcid("ABCD1234", 777);
    // Swaps in another valid letter, so the text still decodes and only the check can refuse it.
    tampered[0] = tampered[0] == 'A' ? 'B' : 'A';
    const Case cases[] = {
        {svc_IssuePubPcid("ABCD1234", 777), 0, "ABCD1234"},
        {svc_IssuePubPcid("NEG", -42), 0, "NEG"},
        {svc_IssuePubPcid("0123456789ABCDEFXYZ", 12345), 0, "0123456789ABCDE"},  // 15 at most
        {svc_IssuePubPcid("ABCD1234", 778), -1, ""},                             // no listing key
        {tampered, -1, ""},
        {"ABQ", -1, ""},
        {"AAAAAAAA", -1, ""},  // only a check word
        {std::string(200, 'A'), -1, ""},
    };
    for (const Case& k : cases) {
        // Filled beforehand to prove that a refusal clears the buffer to "".
        char pcid[32] = "junk";
        EXPECT_EQ(k.result, pcid_Verify(k.pubpcid.c_str(), keys, 3, pcid, sizeof pcid)) << k.pubpcid;
        EXPECT_STREQ(k.pcid, pcid) << k.pubpcid;
    }
    // Room for three characters and the terminator: a longer id is cut, yet still verifies.
    char small[4];
    EXPECT_EQ(0, pcid_Verify(svc_IssuePubPcid("ABCD1234", 777).c_str(), keys, 3, small, sizeof small));
    EXPECT_STREQ("ABC", small);
}

TEST(Pcid, UnscrambleUndoesTheServiceForEveryKeyForm) {
    for (const char* key : std::vector<const char*>{"0", "1", "2147483647", "-7", "", nullptr}) {
        std::vector<uint8_t> original(37);
        // 29 is odd, so the 37 values all differ even after wrapping at 256, and a moved byte
        // would show.
        for (size_t i = 0; i < original.size(); ++i) original[i] = static_cast<uint8_t>(i * 29 + 3);
        std::vector<uint8_t> bytes = original;
        pcid_Scramble(bytes.data(), static_cast<int32_t>(bytes.size()), key);
        // Without this check a scrambler that did nothing would pass the round trip.
        EXPECT_NE(original, bytes);
        pcid_Unscramble(bytes.data(), static_cast<int32_t>(bytes.size()), key);
        EXPECT_EQ(original, bytes);
    }
}

TEST(ReportScrambler, ScramblesInPlaceAndTheMonitorRestoresIt) {
    const std::string report = "STATUS server=\"Test\" players=3 mission=m01";
    for (size_t len : {size_t{1}, size_t{7}, report.size()}) {
        for (const char* key : std::vector<const char*>{kReportKeyDefault, "ABCDEFG", nullptr}) {
            std::vector<uint8_t> bytes(report.begin(), report.begin() + static_cast<long>(len));
            uint8_t* end = msg_ScrambleReport(bytes.data(), static_cast<int32_t>(len), key);
            EXPECT_EQ(bytes.data() + len, end);
            // A single byte is not required to change, only to come back.
            if (len > 1) {
                EXPECT_NE(report.substr(0, len), std::string(bytes.begin(), bytes.end()));
            }
            msg_UnscrambleReport(bytes.data(), static_cast<int32_t>(len), key);
            EXPECT_EQ(report.substr(0, len), std::string(bytes.begin(), bytes.end()));
        }
    }
    // Different keys give different bytes.
    std::vector<uint8_t> a(report.begin(), report.end()), b = a;
    // The keys differ in their seventh and last letter only, so that letter must count too.
    msg_ScrambleReport(a.data(), static_cast<int32_t>(a.size()), "ABCDEFG");
    msg_ScrambleReport(b.data(), static_cast<int32_t>(b.size()), "ABCDEFH");
    EXPECT_NE(a, b);
    EXPECT_EQ(nullptr, msg_ScrambleReport(nullptr, 4, "K"));
}

TEST(Pcid, Crc32IsMpeg2) {
    const char* check = "123456789";
    // The published check value of CRC-32/MPEG-2 for these nine digits.
    EXPECT_EQ(0x0376E6E7u, pcid_Crc32(reinterpret_cast<const uint8_t*>(check), 9));
    // No input gives 0, not the 0xFFFFFFFF this CRC starts from.
    EXPECT_EQ(0u, pcid_Crc32(reinterpret_cast<const uint8_t*>(check), 0));
}
