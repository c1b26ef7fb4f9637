/*
 * Checks the little-endian helpers, the bounded reader and the bounded string helpers on small
 * buffers, mostly at the point where data or room runs out.
 */
#include "engine/bytes.h"

#include <gtest/gtest.h>

TEST(Bytes, LittleEndianRoundTrip) {
    uint8_t buf[12] = {};
    put_u16le(buf, 0xBEEF);
    put_u32le(buf + 2, 0x12345678u);
    put_f32le(buf + 6, -1.5f);
    const uint8_t expect[] = {0xEF, 0xBE, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(0, std::memcmp(buf, expect, sizeof expect));
    EXPECT_EQ(0xBEEF, get_u16le(buf));
    EXPECT_EQ(0x12345678u, get_u32le(buf + 2));
    EXPECT_EQ(-1.5f, get_f32le(buf + 6));
    // The same two bytes read as signed: 0xBEEF is 48879, and 48879 - 65536 = -16657.
    EXPECT_EQ(-16657, get_i16le(buf));
}

TEST(Bytes, ReaderFailsOnShortBufferAndStaysFailed) {
    const uint8_t data[] = {1, 0, 2, 0, 0};
    ByteReader r(data, sizeof data);
    EXPECT_EQ(1, r.u16());
    EXPECT_EQ(0u, r.u32());  // only 3 bytes left
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(0, r.u8());
    // The failed read also gives up the three bytes it could not use.
    EXPECT_EQ(0u, r.remaining());
}

TEST(Bytes, ReaderTextIsTerminatedAndBounded) {
    const char data[] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
    ByteReader r(data, sizeof data);
    char out[4];
    EXPECT_TRUE(r.text(out, sizeof out, 8));
    EXPECT_STREQ("ABC", out);
    // The first call consumed the whole eight-byte field although three characters fitted, so
    // nothing is left to read.
    EXPECT_FALSE(r.text(out, sizeof out, 1));
    EXPECT_STREQ("", out);
}

TEST(Bytes, BoundedStringHelpers) {
    char buf[8];
    EXPECT_EQ(7u, str_Copy(buf, sizeof buf, "overlong text"));
    EXPECT_STREQ("overlon", buf);
    str_Copy(buf, sizeof buf, "ab");
    EXPECT_EQ(7u, str_Append(buf, sizeof buf, "cdefghij"));
    EXPECT_STREQ("abcdefg", buf);
    EXPECT_EQ(7u, str_Format(buf, sizeof buf, "%d-%s", 12345, "xyz"));
    EXPECT_STREQ("12345-x", buf);
}
