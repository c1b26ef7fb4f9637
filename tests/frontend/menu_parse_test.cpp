/*
 * Runs menu text through menu_ParseFile and checks its return value, the blocks it delivers and
 * the lines it traces. parseText sets the trace hook, parses with parseCollect as the callback,
 * clears the hook and returns everything in a ParseRun. The trace passes through one global list,
 * so each run has to empty it before parsing. One test stops the parse from its callback, and
 * another feeds in text built by the menu writer, well formed and malformed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/menu_parse.h"
#include "menu_writer.h"

namespace {

// The hook receives a line and no user pointer, so the trace has to be gathered in a global.
std::vector<std::string> g_parseTrace;
void parseTraceHook(const char* line) { g_parseTrace.emplace_back(line); }

// A delivered block, copied out of the buffer: "TYPE|name|k=v,k=v" (name "-" when absent, value "~").
std::string parseDescribe(const MenuBlock* b) {
    // Absent and empty values stay distinct: a null value of X prints as "X=~", an empty one as
    // "X=".
    std::string s = std::string(b->type) + "|" + (b->name ? b->name : "-") + "|";
    for (uint32_t i = 0; i < b->count; ++i) {
        if (i) s += ",";
        s += std::string(b->pairs[i].key) + "=" + (b->pairs[i].value ? b->pairs[i].value : "~");
    }
    return s;
}

struct ParseRun {
    // The tests expect 0 or 1, so -1 cannot pass for a parser's answer.
    int result = -1;
    std::vector<std::string> blocks;
    std::vector<std::string> trace;
};

// Returning 1 keeps the parse going; a callback that returns 0 ends it, as parseHaltSecond does.
int parseCollect(const MenuBlock* block, void* user) {
    static_cast<ParseRun*>(user)->blocks.push_back(parseDescribe(block));
    return 1;
}

// Blocks become strings inside the callback and the trace is copied at the end, so the result
// outlives both `text` and the next run's clearing of the global.
ParseRun parseText(std::string text) {
    ParseRun run;
    g_parseTrace.clear();
    menu_SetTraceHook(parseTraceHook);
    run.result = menu_ParseFile(text.data(), text.size(), parseCollect, &run);
    menu_SetTraceHook(nullptr);
    run.trace = g_parseTrace;
    return run;
}

struct ParseCase {
    const char* text;
    int result;
    std::vector<std::string> blocks;
    const char* lastTrace;  // the last trace line, or the line before "Ending MN2 Parse\n"
};

// The cases fix some surprising rules. "WND{" names the block after its type, while "WND {" leaves
// it unnamed. "X=10" is accepted but "X = 10" fails. Of several values the first is kept. "//"
// starts a comment even inside quotes, so a closing quote behind it is lost and the string runs on
// until a later newline fails it. Blocks completed before an error stay delivered.
TEST(MenuParse, CasesDeliverBlocksOrFailWithTheirLine) {
    const ParseCase cases[] = {
        {"", 1, {}, "Starting MN2 Parse\n"},
        {"BUTTON b1 { X 10; Y 20; }", 1, {"BUTTON|b1|X=10,Y=20"}, "Starting MN2 Parse\n"},
        {"WND{A 1;}", 1, {"WND|WND|A=1"}, "Starting MN2 Parse\n"},
        {"WND {A 1;}", 1, {"WND|-|A=1"}, "Starting MN2 Parse\n"},
        {"T n { V \"a b;c\"; }", 1, {"T|n|V=a b;c"}, "Starting MN2 Parse\n"},
        {"T \"x y\" { V 1; }", 1, {"T|x y|V=1"}, "Starting MN2 Parse\n"},
        {"T n { V a b; }", 1, {"T|n|V=a"}, "Starting MN2 Parse\n"},
        {"T n { X=10; }", 1, {"T|n|X=10"}, "Starting MN2 Parse\n"},
        {"T n { X\n 7 8;\n}", 1, {"T|n|X=7"}, "Starting MN2 Parse\n"},
        {"T n { X\n\n}", 1, {"T|n|X=~"}, "Starting MN2 Parse\n"},
        {"T n { X 1; // c }\n Y 2; }", 1, {"T|n|X=1,Y=2"}, "Starting MN2 Parse\n"},
        {"T n { X = 10; }", 0, {}, "Expected ';' got '=' at line 1\n"},
        {"A { X 1; }\nT n {\n X 1 }", 0, {"A|-|X=1"}, "Expected ';' got '}' at line 3\n"},
        {"T n { \"X\" 1; }", 0, {}, "Illegal quote at line 1\n"},
        {"T n { V \"a // b\"\n c; }\n", 0, {}, "Unexpected new line in quoted string at line 3\n"},
        {"T n { V \"a // b\n c\"; }", 1, {"T|n|V=a "}, "Starting MN2 Parse\n"},
        {"T n { V 1;", 1, {}, "Unexpected end of file at line 1\n"},
        {"T n x { }", 0, {}, "Expected '{' got ' ' at line 1\n"},
        {"T n ; { }", 0, {}, "Expected '{' got ';' at line 1\n"},
        {"T n { ;; }", 0, {}, "Illegal character ';' at line 1\n"},
        {"T n { _x 1; }", 0, {}, "Illegal character '_' at line 1\n"},
        {"}", 0, {}, "Illegal character '}' at line 1\n"},
        {"{ }", 0, {}, "Illegal character '{' at line 1\n"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        const ParseRun run = parseText(c.text);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.blocks, c.blocks);
        // Stops here on an empty trace, since front() and back() need at least one line.
        ASSERT_FALSE(run.trace.empty());
        EXPECT_EQ(run.trace.front(), "Starting MN2 Parse\n");
        // Success closes with the "Ending" line, so the telling line is the one before it. A block
        // left open at the end of the text still returns 1: that line then reports the unexpected
        // end, and the block is not delivered.
        if (c.result == 1) {
            EXPECT_EQ(run.trace.back(), "Ending MN2 Parse\n");
            EXPECT_EQ(run.trace.size() >= 2 ? run.trace[run.trace.size() - 2] : "", c.lastTrace);
        } else {
            EXPECT_EQ(run.trace.back(), c.lastTrace);
        }
    }
}

// The count goes 1, 2: 1 < 2 continues and 2 < 2 halts, so block C never arrives and `seen` stays
// 2.
int parseHaltSecond(const MenuBlock*, void* user) { return ++*static_cast<int*>(user) < 2; }

TEST(MenuParse, ClientHaltsAndEarlierBlocksStay) {
    std::string text = "A { X 1; }\nB { Y 2; }\nC { Z 3; }";
    int seen = 0;
    g_parseTrace.clear();
    menu_SetTraceHook(parseTraceHook);
    EXPECT_EQ(menu_ParseFile(text.data(), text.size(), parseHaltSecond, &seen), 0);
    menu_SetTraceHook(nullptr);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(g_parseTrace.back(), "Client halted parsing at line 2\n");
}

TEST(MenuParse, WriterOutputRoundTripsAndHostileFormsFailSafely) {
    const std::vector<fixtures::MenuFileBlock> blocks = {
        {"BUTTON", "b 1", {{"X", "10"}, {"STRING", "two words"}, {"CALLBACK", ""}}},
        {"WND", "", {{"IMAGE", "a;b"}}},
    };
    // The writer puts a VERSION block ahead of the two given. An empty name comes back as absent
    // ("-"), but an empty value comes back empty.
    const ParseRun good = parseText(fixtures::buildMenuFile(blocks));
    EXPECT_EQ(good.result, 1);
    EXPECT_EQ(good.blocks, (std::vector<std::string>{"VERSION|-|VERSION=1",
                                                     "BUTTON|b 1|X=10,STRING=two words,CALLBACK=", "WND|-|IMAGE=a;b"}));

    struct {
        fixtures::MenuHostile form;
        int result;
        const char* last;
    } hostile[] = {
        {fixtures::MenuHostile::TooManyPairs, 0, "Too many pairs at line 274\n"},
        {fixtures::MenuHostile::OpenAtEnd, 1, "Ending MN2 Parse\n"},
        {fixtures::MenuHostile::SpacedEquals, 0, "Expected ';' got '=' at line 18\n"},
        {fixtures::MenuHostile::BraceForKey, 0, "Illegal character ';' at line 18\n"},
    };
    for (const auto& h : hostile) {
        const ParseRun run = parseText(fixtures::buildMenuFile(blocks, 1, h.form));
        EXPECT_EQ(run.result, h.result);
        // VERSION, BUTTON and WND arrive in every form, and the malformed block never does, even
        // where the result is 1.
        EXPECT_EQ(run.blocks.size(), 3u);
        EXPECT_EQ(run.trace.back(), h.last);
    }
}

}  // namespace
