/*
 * Parses label files, where [LABEL] heads are followed by NAME = value lines, and checks the
 * records, the memory that holds them and the getters. Most tests open the shared text kLabels
 * through LabelFixture, which sets up the two heaps and closes the file afterwards. The getters
 * work on state kept in the file record: finding a label selects it, FindValue moves to a matching
 * element, and GetValue reads further values of that element. The compiled form must give the same
 * records, compared as text by dump(), and damaged compiled files must be refused.
 */
#include "engine/cfglabel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cfglabel_writer.h"
#include "engine/bytes.h"
#include "engine/mem.h"
#include "scratch.h"
#include "textbank_writer.h"

namespace {

// The counts, byte sums and offsets in the tests below are worked out from this text, so a changed
// line can change them too. CHARACTER1 ends up with NAME and two RECOIL elements, CHARACTER2 with
// MIXED, BIG, STOP and AFTER; STOP holds just a comma and so has no values.
const char kLabels[] =
    "; characters\r\n"
    "TOP = 1\r\n"
    "[CHARACTER1] trailing words\r\n"
    "NAME = Rifleman\r\n"
    "RECOIL = 1, 2.5, abc ; the third is text\r\n"
    "\tRECOIL\t= 7\r\n"
    "not an element\r\n"
    "=5\r\n"
    "[lower]\r\n"
    "HIDDEN = 1\r\n"
    "[CHARACTER2]\r\n"
    "MIXED = -.5 7. +-1 1e5 -12\r\n"
    "BIG = 3000000000, 1.5e3\r\n"
    "STOP = ,\r\n"
    "AFTER = 9\r\n";

struct LabelFixture : ::testing::Test {
    testutil::ScratchDir dir;
    CfgLabelFile file{};
    // The file image comes from "TEMPMEM" and the tables from "SYSMEM".
    void SetUp() override {
        // A heap that has a region is already set up, so a later test in the same process does not
        // initialise it again.
        ASSERT_TRUE(mem_State.tempHeap.region || mem_InitTemp() == 0);
        ASSERT_TRUE(mem_State.sysHeap.region || mem_InitSys() == 0);
    }
    // Also runs when a test never opened the file; closing a zeroed record succeeds, as the last
    // test checks.
    void TearDown() override { cfglabel_Close(&file); }
    void open(const std::string& text) {
        testutil::writeFile("labels.def", text);
        ASSERT_EQ(1, cfglabel_Open("labels.def", &file));
    }
};

// A number is at most one sign, digits and at most one point, with no exponent. A second sign or
// point makes it text, and so does a sign or point without a digit. Leading blanks are skipped,
// inner ones are not.
TEST(CfgLabelClassify, Tokens) {
    const struct {
        const char* token;
        int32_t type;
    } cases[] = {
        {"12", kCfgInteger}, {"-12", kCfgInteger}, {"+3", kCfgInteger},   {"-.5", kCfgFloat},  {"7.", kCfgFloat},
        {"2.5", kCfgFloat},  {"+-1", kCfgText},    {"1e5", kCfgText},     {"1.2.3", kCfgText}, {"abc", kCfgText},
        {"-", kCfgText},     {".", kCfgText},      {"  42", kCfgInteger}, {"4 2", kCfgText},
    };
    for (const auto& c : cases) EXPECT_EQ(c.type, cfglabel_ClassifyValue(c.token)) << c.token;
}

TEST_F(LabelFixture, LabelsAreUpperCaseRunsFoundInAnyCase) {
    open(kLabels);
    // The text starts a heap allocation, so its block header lies kMemHeaderSize bytes before it
    // and tells the heap and the name.
    const MemBlock* image =
        reinterpret_cast<const MemBlock*>(reinterpret_cast<const uint8_t*>(file.text) - kMemHeaderSize);
    EXPECT_EQ(&mem_State.tempHeap, image->heap);
    EXPECT_STREQ("labels.def", image->name);
    EXPECT_EQ(2, file.labelCount);
    EXPECT_STREQ("character1", file.labels[0].name);
    EXPECT_EQ(1, cfglabel_FindLabel("Character1", &file));
    EXPECT_EQ(&file.labels[0], file.current);
    EXPECT_EQ(0, cfglabel_FindLabel("lower", &file));
    // A failed search clears the current label instead of keeping the one found before.
    EXPECT_EQ(nullptr, file.current);
    // Elements outside labels, malformed lines and the lower-case block belong to nobody.
    EXPECT_EQ(3, file.labels[0].elementCount);
    EXPECT_EQ(4, file.labels[1].elementCount);
    // Beyond the seven elements there is one closing record per label, the nameless one that
    // dump() looks for.
    EXPECT_EQ(3 + 1 + 4 + 1, file.elementRecords);
}

// The heap block that holds a table.
const MemBlock* blockOf(const void* data) {
    // The pointer must be the start of an allocation; one into the middle of a table would take
    // table data for a header.
    return reinterpret_cast<const MemBlock*>(static_cast<const uint8_t*>(data) - kMemHeaderSize);
}

TEST_F(LabelFixture, TablesAndStringBuffersAreNamedSysmemBlocksSizedExactly) {
    open(kLabels);
    const struct {
        const void* table;
        const char* name;
    } tables[] = {
        {file.labels, "config labels"},         {file.labelNames, "label strings"}, {file.elements, "element structs"},
        {file.elementNames, "element strings"}, {file.values, "data structs"},      {file.textValues, "data strings"},
    };
    for (const auto& t : tables) {
        ASSERT_NE(nullptr, t.table) << t.name;
        EXPECT_EQ(&mem_State.sysHeap, blockOf(t.table)->heap) << t.name;
        EXPECT_STREQ(t.name, blockOf(t.table)->name);
    }
    // "character1", "character2"; NAME, RECOIL twice, MIXED, BIG, STOP, AFTER; the text values
    // Rifleman, abc, +-1, 1e5 and 1.5e3: each with its terminator.
    EXPECT_EQ(11 + 11, file.labelNameBytes);
    // RECOIL counts twice because its name is stored for both elements, not shared.
    EXPECT_EQ(5 + 7 + 7 + 6 + 4 + 5 + 6, file.elementNameBytes);
    EXPECT_EQ(9 + 4 + 4 + 4 + 6, file.textValueBytes);
    // Building filled every record and every byte.
    EXPECT_EQ(file.labelNames + file.labelNameBytes, file.labelNameFill);
    // A fill pointer must stop exactly one past its block: short of that the size was counted too
    // large, beyond it the build wrote outside.
    EXPECT_EQ(file.elementNames + file.elementNameBytes, file.elementNameFill);
    EXPECT_EQ(file.textValues + file.textValueBytes, file.textValueFill);
    EXPECT_EQ(file.elements + file.elementRecords, file.elementFill);
    EXPECT_EQ(file.values + file.valueCount, file.valueFill);
    EXPECT_EQ(1, file.parsed);

    // The compiled form keeps its names and texts in the file image.
    ASSERT_TRUE(fixtures::writeCompiledLabels("labels.def", "labels.cbn", 7));
    CfgLabelFile compiled{};
    ASSERT_EQ(1, cfglabel_Open("labels.cbn", &compiled));
    EXPECT_STREQ("config labels", blockOf(compiled.labels)->name);
    EXPECT_STREQ("config elements", blockOf(compiled.elements)->name);
    EXPECT_STREQ("config elements", blockOf(compiled.values)->name);
    // With no string buffers of its own, this form leaves these pointers null even after a
    // successful open.
    EXPECT_EQ(nullptr, compiled.labelNames);
    EXPECT_EQ(nullptr, compiled.textValues);
    EXPECT_EQ(compiled.values + compiled.valueCount, compiled.valueFill);
    cfglabel_Close(&compiled);
}

TEST_F(LabelFixture, ElementValuesAndOutputRules) {
    open(kLabels);
    ASSERT_EQ(1, cfglabel_FindLabel("CHARACTER1", &file));
    char text[64];
    int32_t integer = -1;
    ASSERT_EQ(1, cfglabel_GetElement("name", text, sizeof text, &integer, &file));
    EXPECT_STREQ("Rifleman", text);
    // The integer comes from the first value, and text counts as 0; the -1 set before shows that
    // it was written.
    EXPECT_EQ(0, integer);
    ASSERT_EQ(1, cfglabel_GetElement("RECOIL", text, sizeof text, &integer, &file));
    // Values are joined with a comma and a blank, and floats are printed with six decimals.
    EXPECT_STREQ("1, 2.500000, abc", text);
    EXPECT_EQ(1, integer);

    // FindValue reads one position; GetValue reads further positions of the same element.
    ASSERT_EQ(1, cfglabel_FindLabel("CHARACTER1", &file));
    int32_t i = -1;
    float f = -1;
    ASSERT_EQ(1, cfglabel_FindValue("RECOIL", text, sizeof text, &i, kCfgInteger, 1, &file));
    EXPECT_EQ(1, i);
    EXPECT_STREQ("1", text);
    ASSERT_EQ(1, cfglabel_GetValue("RECOIL", text, sizeof text, &f, kCfgFloat, 2, &file));
    EXPECT_EQ(2.5f, f);
    EXPECT_STREQ("2.500000", text);
    // A size of 3 leaves room for two characters and the terminator; it cuts the text but not the
    // number.
    ASSERT_EQ(1, cfglabel_GetValue("RECOIL", text, 3, &i, kCfgInteger, 2, &file));
    EXPECT_EQ(2, i);  // a float asked as an integer is truncated
    EXPECT_STREQ("2.", text);
    ASSERT_EQ(1, cfglabel_GetValue("RECOIL", text, sizeof text, &f, kCfgFloat, 3, &file));
    EXPECT_EQ(0.0f, f);
    EXPECT_STREQ("abc", text);
    // Positions count from 1 and this RECOIL has three values, so the fourth fails.
    EXPECT_EQ(0, cfglabel_GetValue("RECOIL", text, sizeof text, &i, kCfgInteger, 4, &file));
    // GetValue stays on the element that FindValue reached, which is RECOIL, so NAME fails
    // although the label has it.
    EXPECT_EQ(0, cfglabel_GetValue("NAME", text, sizeof text, &i, kCfgInteger, 1, &file));

    // The second RECOIL element comes next; an integer asked as a float converts.
    ASSERT_EQ(1, cfglabel_FindValue("RECOIL", nullptr, 0, &f, kCfgFloat, 1, &file));
    EXPECT_EQ(7.0f, f);
    // Both RECOIL elements are used up, and the search does not start over.
    EXPECT_EQ(0, cfglabel_FindValue("RECOIL", text, sizeof text, &i, kCfgInteger, 1, &file));
}

TEST_F(LabelFixture, ShortElementIsPassedAndEmptyElementStopsTheSearch) {
    open(kLabels);
    ASSERT_EQ(1, cfglabel_FindLabel("CHARACTER2", &file));
    char text[64] = "untouched";
    int32_t i = -1;
    // MIXED has five values, so position 9 finds no match. The failure sets the number to 0 but
    // leaves the text buffer as it was.
    EXPECT_EQ(0, cfglabel_FindValue("MIXED", text, sizeof text, &i, kCfgInteger, 9, &file));
    EXPECT_EQ(0, i);
    EXPECT_STREQ("untouched", text);
    // BIG is still found, so the failed search did not use up the elements after MIXED.
    ASSERT_EQ(1, cfglabel_FindValue("BIG", text, sizeof text, &i, kCfgInteger, 1, &file));
    EXPECT_EQ(INT32_MAX, i);  // out-of-range integers saturate
    ASSERT_EQ(1, cfglabel_GetValue("BIG", text, sizeof text, &i, kCfgInteger, 2, &file));
    EXPECT_EQ(0, i);  // "1.5e3" is text, which gives no number
    EXPECT_STREQ("1.5e3", text);
    // STOP has no values: a search for a later element ends there.
    EXPECT_EQ(0, cfglabel_FindValue("AFTER", text, sizeof text, &i, kCfgInteger, 1, &file));
    EXPECT_EQ(0, cfglabel_FindValue("MIXED", text, sizeof text, &i, kCfgInteger, 0, &file));
}

TEST_F(LabelFixture, MixedTokensClassify) {
    open(kLabels);
    ASSERT_EQ(1, cfglabel_FindLabel("character2", &file));
    const CfgElement& mixed = file.current->elements[0];
    // Blanks separate values as commas do.
    ASSERT_EQ(5, mixed.valueCount);
    const int32_t types[] = {kCfgFloat, kCfgFloat, kCfgString, kCfgString, kCfgInteger};
    for (int v = 0; v < 5; ++v) EXPECT_EQ(types[v], mixed.values[v].type) << v;
    EXPECT_STREQ("+-1", mixed.values[2].text);
    EXPECT_EQ(-12, mixed.values[4].bits);
    EXPECT_STREQ("character2", mixed.values[0].labelName);
    EXPECT_STREQ("MIXED", mixed.values[0].elementName);
}

// Every label, element and value of two parsed files, as text.
std::string dump(const CfgLabelFile& f) {
    std::string out;
    for (int32_t l = 0; l < f.labelCount; ++l) {
        const CfgLabel& label = f.labels[l];
        out += "[" + std::string(label.name) + "]\n";
        for (int32_t e = 0; e < label.elementCount; ++e) {
            const CfgElement& element = label.elements[e];
            out += std::string(element.name) + " =";
            for (int32_t v = 0; v < element.valueCount; ++v) {
                const CfgValue& value = element.values[v];
                // A number is written as its raw bits, so two floats match only when they are the
                // same bit for bit.
                out += " " + std::to_string(value.type) + ":" +
                       (value.type == kCfgString ? value.text : std::to_string(value.bits));
            }
            out += "\n";
        }
        // Reads one record past the last element, which is there because a closing record follows
        // a label's elements. A label without elements is left out.
        if (label.elementCount) out += label.elements[label.elementCount].name ? "open\n" : "closed\n";
    }
    return out;
}

TEST_F(LabelFixture, CompiledAndTextFormsGiveTheSameRecords) {
    open(kLabels);
    ASSERT_TRUE(fixtures::writeCompiledLabels("labels.def", "labels.cbn", 0xC0FFEE11u));
    CfgLabelFile compiled{};
    // No key is passed to the open call, so the file itself has to supply it.
    ASSERT_EQ(1, cfglabel_Open("labels.cbn", &compiled));
    EXPECT_EQ(1, compiled.compiled);
    EXPECT_EQ(0, file.compiled);
    EXPECT_EQ(dump(file), dump(compiled));

    // And the getters answer alike.
    char a[64], b[64];
    int32_t ia, ib;
    // The two records keep separate current labels, so the label is selected in both.
    cfglabel_FindLabel("CHARACTER1", &file);
    cfglabel_FindLabel("CHARACTER1", &compiled);
    EXPECT_EQ(1, cfglabel_GetElement("RECOIL", a, sizeof a, &ia, &file));
    EXPECT_EQ(1, cfglabel_GetElement("RECOIL", b, sizeof b, &ib, &compiled));
    EXPECT_STREQ(a, b);
    EXPECT_EQ(ia, ib);
    cfglabel_Close(&compiled);
}

TEST_F(LabelFixture, LineFeedLineEndsParseLikeCarriageReturnLineFeed) {
    std::string lf = kLabels;
    // Erasing one character at the match drops the carriage return and keeps the line feed; the
    // loop ends when no pair is left.
    for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
    open(kLabels);
    // Taken as a string before the close, because the records do not outlive it.
    const std::string withCrLf = dump(file);
    cfglabel_Close(&file);
    open(lf);
    EXPECT_EQ(withCrLf, dump(file));
}

TEST_F(LabelFixture, MalformedCompiledFilesAreRefused) {
    open(kLabels);
    const std::vector<uint8_t> good = fixtures::compileLabels(file, 0);  // key 0: the body reads plainly
    const uint32_t table = get_u32le(good.data() + 4);
    // Byte 4 holds the string table's offset, byte 8 its size, byte 12 the number of strings and
    // byte 20 the label count. Label records of two words, a name and an element count, start at
    // 24, so 24 and 28 belong to the first label.
    const struct {
        const char* what;
        size_t at;  // word to overwrite, or SIZE_MAX to cut the file
        uint32_t value;
    } cases[] = {
        {"header only", SIZE_MAX, 20},
        {"string table past the end", 4, 0x7FFFFFF0},
        {"string table inside the header", 4, 8},
        {"string table size past the end", 8, 0x7FFFFFF0},
        {"more strings than the table holds", 12, 0x00FFFFFF},
        {"label count past the records", 20, 0x10000000},
        {"element count past the records", 28, 0x10000000},
        {"label name beyond the strings", 24, 999},
        {"label without a name", 24, 0},
        {"file cut inside the strings", SIZE_MAX, table + 3},
    };
    for (const auto& c : cases) {
        // A fresh copy keeps the damage of one case out of the next.
        std::vector<uint8_t> bad = good;
        if (c.at == SIZE_MAX) bad.resize(c.value);
        else put_u32le(bad.data() + c.at, c.value);
        fixtures::writeBytes("bad.cbn", bad);
        CfgLabelFile f{};
        EXPECT_EQ(0, cfglabel_Open("bad.cbn", &f)) << c.what;
        EXPECT_EQ(nullptr, f.labels) << c.what;
    }

    // A value of an unknown type, and a string value beyond the table.
    const size_t firstValue = 24 + 8 * 2 + 8 * (3 + 1 + 4 + 1);
    for (uint32_t type : {3u, 4u}) {
        std::vector<uint8_t> bad = good;
        put_u32le(bad.data() + firstValue, 5000);
        put_u32le(bad.data() + firstValue + 4, type);
        fixtures::writeBytes("bad.cbn", bad);
        CfgLabelFile f{};
        EXPECT_EQ(0, cfglabel_Open("bad.cbn", &f)) << type;
    }
}

TEST_F(LabelFixture, DefaultRecordAndClose) {
    // Writes the file without open(), so the fixture's record stays empty and the default record
    // is the one in use.
    testutil::writeFile("labels.def", kLabels);
    ASSERT_EQ(1, cfglabel_OpenDefault("labels.def"));
    char text[32];
    int32_t i;
    // This form selects the label itself, so no search has to come before it.
    EXPECT_EQ(1, cfglabel_GetLabelElementDefault("character1", "NAME", text, sizeof text, &i));
    EXPECT_STREQ("Rifleman", text);
    EXPECT_EQ(1, cfglabel_GetLabelValueDefault("CHARACTER2", "MIXED", nullptr, 0, &i, kCfgInteger, 5));
    EXPECT_EQ(-12, i);
    EXPECT_EQ(1, cfglabel_FindLabelDefault("CHARACTER1"));
    EXPECT_EQ(1, cfglabel_FindValueDefault("RECOIL", nullptr, 0, &i, kCfgInteger, 1));
    // The number pointer may be null when the text alone is wanted.
    EXPECT_EQ(1, cfglabel_GetValueDefault("RECOIL", text, sizeof text, nullptr, kCfgInteger, 3));
    EXPECT_STREQ("abc", text);
    EXPECT_EQ(0, cfglabel_GetLabelValueDefault("NOPE", "MIXED", nullptr, 0, &i, kCfgInteger, 1));
    EXPECT_EQ(1, cfglabel_CloseDefault());
    // After the close a search fails instead of reading the old records.
    EXPECT_EQ(0, cfglabel_FindLabelDefault("CHARACTER1"));

    EXPECT_EQ(0, cfglabel_Close(nullptr));
    CfgLabelFile empty{};
    EXPECT_EQ(1, cfglabel_Close(&empty));
    EXPECT_EQ(0, cfglabel_Open("missing.def", &empty));
}

}  // namespace
