// The mission script compiler: code words, argument cells, the pool and string space, and every
// error text, from small scripts compiled with fixed resource lookups.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/file.h"
#include "mission/mission.h"
#include "mission/mission_env.h"
#include "mission/wac_compile.h"
#include "wac_writer.h"

namespace {

// FX_BANG can only match here as BANG, so the compiler cuts the FX_ prefix off before the lookup.
// An answer of 0 means not found and leads to the errors Unknown effect and Unknown FX_.
int32_t fixedEffect(const char* name) {
    return std::strcmp(name, "EFFSMOKE") == 0 || std::strcmp(name, "BANG") == 0 || std::strcmp(name, "SMOKE") == 0 ? 7
                                                                                                                   : 0;
}
// Not found is -1 here, while the effect, sound set and ammo lookups use 0. FACE_SMILE is looked
// up as SMILE.
int32_t fixedFace(const char* name) { return std::strcmp(name, "SMILE") == 0 ? 3 : -1; }
// SS_ALARM and SALARM both arrive as ALARM. The value needs 17 bits, so the pool check below also
// shows that constants are not cut to 16 bits.
int32_t fixedSoundSet(const char* name) { return std::strcmp(name, "ALARM") == 0 ? 0x10002 : 0; }
// The ANIM_ prefix stays on the name that is looked up, while FACE_, SS_ and AMMO_ are cut off.
int32_t fixedAnim(const char* name) { return std::strcmp(name, "ANIM_WAVE") == 0 ? 42 : -1; }
int32_t fixedAmmo(const char* name) { return std::strcmp(name, "FRAG") == 0 ? 9 : 0; }
// This count limits the M variables: with 4, M2 is accepted, while M4 and M9 in the tests below
// fall back to the zero cell.
int32_t fixedMusic() { return 4; }

// The entries are matched to the fields by position. Several lookups share one signature, so a
// swapped pair would still compile and only give wrong values.
constexpr WacResolver kFixedResolver = {fixedEffect, fixedFace, fixedSoundSet, fixedAnim, fixedAmmo, fixedMusic};

// The words and the error are copies, so two results can be compared in one test. The pool and the
// strings are not copied: tests read them from wacc_State before the next compile resets it.
struct Compiled {
    std::vector<uint32_t> words;  // through the end word
    std::string error;
    int rc = 0;
};

// Compiles the scripts one after the other into a buffer of the real size, as a load does.
Compiled compileScripts(const std::vector<std::pair<std::string, std::string>>& scripts,
                        int32_t limit = WAC_CODE_LIMIT) {
    static std::vector<uint32_t> buffer(WAC_BUFFER_WORDS);
    // The reset comes before the compile and not after it, which leaves the pool, the string space
    // and their counts readable once the function has returned.
    wacc_Reset();
    wacc_SetResolver(kFixedResolver);
    std::fill(buffer.begin(), buffer.end(), 0u);
    wacc_State.code = buffer.data();
    Compiled out;
    int32_t pos = 0;
    // The same pos goes through all scripts, so each one continues where the last one stopped. The
    // return codes are joined with OR, so one failing script is enough to make rc nonzero.
    for (const auto& [name, text] : scripts)
        out.rc |= wac_Compile(name.c_str(), &pos, limit, text.data(), static_cast<int32_t>(text.size()));
    // The compiler does not write the end word itself. It goes behind the last code word, so with
    // a full buffer it lands at index limit, one past the words the compiler may use.
    buffer[static_cast<size_t>(pos++)] = WAC_END_WORD;
    out.words.assign(buffer.begin(), buffer.begin() + pos);
    out.error = wacc_State.error;
    wacc_State.code = nullptr;
    return out;
}

Compiled compileOne(const std::string& text) { return compileScripts({{"x.wac", text}}); }

// The kind sits in the top byte and the index below it: kind 2 (V) with index 255 gives
// 0x020000FF.
uint32_t arg(WacArgKind kind, uint32_t index) { return kind << 24 | index; }

TEST(WacCompile, IfBlockGivesItsWords) {
    const Compiled c = compileOne("IF eq V1 3 THEN inc V2 ENDIF");
    // Word 1 is eq: two arguments in bits 16 to 23 and condition 16 in the low bits. Word 5 is
    // inc, where bit 15 marks an action and 0x15 is its number. THEN holds 7, the index of the
    // word after the block, which here is the end word. ENDIF itself writes no word.
    EXPECT_EQ(c.words, (std::vector<uint32_t>{0x49000000, 0x00020010, 0x02000001, 0x01000001, 0x54000007, 0x00018015,
                                              0x02000002, 0x78787878}));
    // Cell 0 is taken by the constant 0 from the start, so the 3 goes to cell 1 and the count
    // becomes 2.
    EXPECT_EQ(wacc_State.pool[1], 3);
    EXPECT_EQ(wacc_State.poolCount, 2);
    EXPECT_EQ(c.error, "");
    EXPECT_EQ(c.rc, 0);
}

TEST(WacCompile, JoinsAndNot) {
    const Compiled c = compileOne("IF true 1 AND NOT false 0 THEN ENDIF");
    ASSERT_GE(c.words.size(), 6u);
    EXPECT_EQ(c.words[1], 0x0001000Eu);
    // A join has no word of its own. It is kept in the top byte of the condition after it: 0x41
    // for AND, 0x4F for OR, 0x58 for XOR, with 0x80 added for NOT, so AND NOT gives 0xC1.
    EXPECT_EQ(c.words[3], 0xC101000Fu);
    EXPECT_EQ(c.words[4], arg(WAC_ARG_CONST, 0));  // 0 is pool cell 0
    EXPECT_EQ(compileOne("IF true 1 OR true 1 XOR NOT true 1 THEN ENDIF").words[3] >> 24, 0x4Fu);
    EXPECT_EQ(compileOne("IF true 1 OR true 1 XOR NOT true 1 THEN ENDIF").words[5] >> 24, 0xD8u);
}

TEST(WacCompile, ElseNestingAndPlainCalls) {
    const Compiled c = compileOne("flash\nIF true 1 THEN IF false 1 THEN flash ELSE farflash ENDIF ELSE quake 5 ENDIF");
    // Each THEN continues after its ELSE when false; each ELSE jumps past its ENDIF.
    const std::vector<uint32_t> fixed = {0x0000800F, 0x49000000, 0x0001000E, 0x01000001, 0x5400000D, 0x49000001,
                                         0x0001000F, 0x01000001, 0x5400000B, 0x0000800F, 0x4500000C, 0x00008010,
                                         0x4500000F, 0x00018011, 0x01000002, 0x78787878};
    // The outer THEN at word 4 goes to 13, the quake call, just behind the outer ELSE at word 12.
    // The inner THEN at word 8 goes to 11 and the inner ELSE at word 10 to 12, so a finished inner
    // block runs into the outer ELSE, which jumps to the end word at 15.
    EXPECT_EQ(c.words, fixed);
    EXPECT_EQ(c.error, "");
}

TEST(WacCompile, ArgumentForms) {
    // Less plain forms here: M9 lies beyond the four music variables and becomes the zero cell,
    // 12abc is read as 12, and a lone minus sign is read as 0.
    const Compiled c = compileOne(
        "set result V255 set G7 M2 set M9 -5 set 12abc - set EFFSMOKE FX_BANG set FACE_SMILE SS_ALARM "
        "set SALARM ANIM_WAVE set AMMO_FRAG \"Hello, world\" set ticks rnd");
    const std::vector<uint32_t> want = {0x00028012,  arg(WAC_ARG_NAMED, 0), arg(WAC_ARG_V, 255),
                                        0x00028012,  arg(WAC_ARG_G, 7),     arg(WAC_ARG_MUSIC, 2),
                                        0x00028012,  arg(WAC_ARG_ZERO, 0),  arg(WAC_ARG_CONST, 1),
                                        0x00028012,  arg(WAC_ARG_CONST, 2), arg(WAC_ARG_CONST, 0),
                                        0x00028012,  arg(WAC_ARG_CONST, 3), arg(WAC_ARG_CONST, 3),
                                        0x00028012,  arg(WAC_ARG_CONST, 4), arg(WAC_ARG_CONST, 5),
                                        0x00028012,  arg(WAC_ARG_CONST, 5), arg(WAC_ARG_CONST, 6),
                                        0x00028012,  arg(WAC_ARG_CONST, 7), arg(WAC_ARG_TEXT, 0),
                                        0x00028012,  arg(WAC_ARG_NAMED, 1), arg(WAC_ARG_NAMED, 45),
                                        WAC_END_WORD};
    EXPECT_EQ(c.words, want);
    EXPECT_EQ(c.error, "");
    const std::vector<int32_t> pool(wacc_State.pool, wacc_State.pool + wacc_State.poolCount);
    // Values stand in the order of their first use. The 7 of EFFSMOKE and FX_BANG and the 0x10002
    // of SS_ALARM and SALARM are each stored once and shared.
    EXPECT_EQ(pool, (std::vector<int32_t>{0, -5, 12, 7, 3, 0x10002, 42, 9}));
    EXPECT_STREQ(wacc_State.strings, "Hello, world");
    // Twelve characters and the closing zero byte.
    EXPECT_EQ(wacc_State.stringUsed, 13);
}

TEST(WacCompile, ReaderRules) {
    // Case, tags of four characters, comments of both forms, separators and line ends.
    EXPECT_EQ(compileOne("if true 1 then endif").words, compileOne("IF TRUE 1 THEN ENDIF").words);
    EXPECT_EQ(compileOne("If True(1) Then EndIf").words, compileOne("IF TRUE 1 THEN ENDIF").words);
    // THEN, ELSE and ENDIF are recognised by their first four characters, so longer words with the
    // same start count as them. IF and NOT are shorter and must match whole, as the next two
    // checks show.
    EXPECT_EQ(compileOne("IF true 1 THENCE flash ELSEWHERE farflash ENDIFFY").words,
              compileOne("IF true 1 THEN flash ELSE farflash ENDIF").words);
    EXPECT_EQ(compileOne("IFS").error, "x.wac (1) Unknown 'IFS'");
    EXPECT_EQ(compileOne("NOTE").error, "x.wac (1) Unknown 'NOTE'");
    // A semicolon or a single slash opens a comment, and either a carriage return or a line feed
    // closes it.
    EXPECT_EQ(compileOne("; IF\r/ ENDIF\nflash // x").words, (std::vector<uint32_t>{0x0000800F, WAC_END_WORD}));
    EXPECT_EQ(compileOne("\r\n\r\n\nbogus").error, "x.wac (4) Unknown 'BOGUS'");
    EXPECT_EQ(compileOne("\n\rbogus").error, "x.wac (3) Unknown 'BOGUS'");
    // A word is cut at 64 characters, a quoted text at 63; a control byte ends a text.
    compileOne("text \"" + std::string(70, 'a') + "\" text \"ab\x01\"");
    EXPECT_EQ(std::strlen(wacc_State.strings), 63u);
    // The first text takes 63 characters and its zero byte, so the second one starts at offset 64.
    EXPECT_STREQ(wacc_State.strings + 64, "ab");
    EXPECT_EQ(compileOne(std::string(70, 'q')).error, "x.wac (1) Unknown '" + std::string(64, 'Q') + "'");
    EXPECT_EQ(compileOne("set V1 4294967295").words[2], arg(WAC_ARG_CONST, 1));
    // 4294967295 does not fit a signed 32-bit cell and wraps to -1.
    EXPECT_EQ(wacc_State.pool[1], -1);
}

TEST(WacCompile, SharedIfNumbering) {
    const Compiled c =
        compileScripts({{"game.wac", "IF true 1 THEN ENDIF IF true 1 THEN ENDIF"}, {"m.wac", "IF true 1 THEN ENDIF"}});
    // The first script fills words 0 to 7 with IF 0 and IF 1. The second starts at word 8 with IF
    // 2, and its THEN at word 11 points to 12: numbers and jump targets count over the whole
    // buffer, not per script.
    EXPECT_EQ(c.words[8], 0x49000002u);
    EXPECT_EQ(c.words[11], 0x5400000Cu);
}

struct ErrorCase {
    const char* script;
    const char* error;
};

TEST(WacCompile, ErrorTexts) {
    const ErrorCase cases[] = {
        {"IF eq V1 THEN inc V2 ENDIF", "x.wac (1) eq is missing parameter"},
        {"IF true 1 AND AND true 1 THEN ENDIF", "x.wac (1) Unexpected AND"},
        {"IF NOT OR true 1 THEN ENDIF", "x.wac (1) Unexpected OR"},
        {"IF true 1 AND XOR true 1 THEN ENDIF", "x.wac (1) Unexpected XOR"},
        {"IF NOT NOT true 1 THEN ENDIF", "x.wac (1) Unexpected NOT"},
        {"IF IF true 1 THEN ENDIF", "x.wac (1) Unexpected IF"},
        {"flash THEN", "x.wac (1) THEN without IF"},
        {"IF true 1 NOT THEN", "x.wac (1) THEN without IF"},
        {"IF true 1 ELSE", "x.wac (1) ELSE before THEN"},
        {"flash\nELSE", "x.wac (2) ELSE without IF"},
        {"ENDIF", "x.wac (1) Unexpected ENDIF"},
        {"\nIF true 1 THEN\n IF true 1 THEN ENDIF\n", "x.wac (2) Missing ENDIF"},
        {"frobnicate", "x.wac (1) Unknown 'FROBNICATE'"},
        {"set V1 V256", "x.wac (1) Variable number out of range"},
        {"set V1 EFFNOPE", "x.wac (1) Unknown effect"},
        {"set V1 FX_NOPE", "x.wac (1) Unknown FX_"},
        {"set V1 FACE_NOPE", "x.wac (1) Unknown face expression"},
        {"set V1 SS_NOPE", "x.wac (1) Unknown Soundset"},
        {"set V1 ANIM_NOPE", "x.wac (1) Unknown anim_???"},
        {"set V1 AMMO_NOPE", "x.wac (1) Unknown ammo_???"},
    };
    for (const ErrorCase& e : cases) EXPECT_EQ(compileOne(e.script).error, e.error) << e.script;
}

TEST(WacCompile, MissingParameterFillsZeroAndThenCloses) {
    // THEN ends the argument list of eq too early. The missing cell is filled with 0 so that the
    // call keeps its two arguments, and the THEN is still taken as a THEN, with its target at word
    // 7.
    const Compiled c = compileOne("IF eq V1 THEN inc V2 ENDIF");
    EXPECT_EQ(c.words, (std::vector<uint32_t>{0x49000000, 0x00020010, 0x02000001, 0x00000000, 0x54000007, 0x00018015,
                                              0x02000002, 0x78787878}));
    // Missing at the end of the text too.
    EXPECT_EQ(compileOne("set V3").words, (std::vector<uint32_t>{0x00028012, 0x02000003, 0, WAC_END_WORD}));
}

TEST(WacCompile, FailedLookupsAndRangeUseFallbacks) {
    // V256 is pulled back to V255 and the failed effect lookup gives the constant 0 in cell 0, so
    // the call stays whole in spite of the errors.
    EXPECT_EQ(compileOne("set V256 EFFNOPE").words,
              (std::vector<uint32_t>{0x00028012, 0x020000FF, 0x01000000, WAC_END_WORD}));
    EXPECT_EQ(compileOne("set G99999999999 0").words[1], 0x030000FFu);
    EXPECT_EQ(compileOne("set V1 M4").words[2], 0u);  // beyond the music script's variables
}

TEST(WacCompile, KeepsOnlyTheFirstErrorWithFileAndLine) {
    const Compiled c = compileScripts({{"game.wac", "flash\n\nENDIF ENDIF"}, {"m.wac", "bogus"}});
    EXPECT_EQ(c.error, "game.wac (3) Unexpected ENDIF");
}

TEST(WacCompile, ConstantPoolLimit) {
    std::string text;
    // The 510 different even numbers and the 0 already in cell 0 make 511 entries, which is all
    // the pool takes.
    for (int i = 1; i <= 510; ++i) text += "set V1 " + std::to_string(i * 2) + "\n";
    EXPECT_EQ(compileOne(text).error, "");
    EXPECT_EQ(wacc_State.poolCount, 511);
    const Compiled c = compileOne(text + "set V1 2\nset V1 7777");
    EXPECT_EQ(c.error, "x.wac (512) Out of num space");
    EXPECT_EQ(c.words[c.words.size() - 5], arg(WAC_ARG_CONST, 1));  // an existing value is still shared
    EXPECT_EQ(c.words[c.words.size() - 2], arg(WAC_ARG_ZERO, 0));
    EXPECT_EQ(wacc_State.pool[510], 1020);
}

TEST(WacCompile, StringSpaceLimit) {
    const std::string text60(60, 't');
    std::string text;
    for (int i = 0; i < 67; ++i) text += "text \"" + text60 + "\"\n";  // 67 x 61 = 4087 bytes
    EXPECT_EQ(compileOne(text).error, "");
    // 4087 bytes and 8 more make 4095, which still fits. One character more would make 4096 and is
    // refused.
    EXPECT_EQ(compileOne(text + "text \"1234567\"").error, "");  // 4095
    const Compiled c = compileOne(text + "text \"12345678\"");   // would reach 4096
    EXPECT_EQ(c.error, "x.wac (68) Out of string space");
    EXPECT_EQ(c.words[c.words.size() - 2], arg(WAC_ARG_ZERO, 0));
}

TEST(WacCompile, IfSpaceLimits) {
    std::string text;
    // An IF without conditions takes only two words. With a condition each block would take four,
    // and 1024 of them would need 4096 words, more than the code limit of 4084.
    for (int i = 0; i < 1024; ++i) text += "IF THEN ENDIF\n";
    EXPECT_EQ(compileOne(text).error, "");
    // The 1025th IF and its whole block compile to nothing, nested IFs included.
    const Compiled c = compileOne(text + "IF true 1 THEN IF true 1 THEN flash ENDIF ENDIF farflash");
    EXPECT_EQ(c.error, "x.wac (1025) Out of IF space");
    // Two words for each of the 1024 blocks, then farflash and the end word. That farflash is
    // there shows that the skipping stops at the ENDIF of the refused block and not at the nested
    // one.
    EXPECT_EQ(c.words.size(), 1024u * 2 + 2);
    EXPECT_EQ(c.words[c.words.size() - 2], 0x00008010u);
    // A 51st open block.
    std::string deep;
    for (int i = 0; i < 51; ++i) deep += "IF true 1 THEN\n";
    deep += "flash\n";
    for (int i = 0; i < 51; ++i) deep += "ENDIF\n";
    const Compiled d = compileOne(deep);
    EXPECT_EQ(d.error, "x.wac (51) Out of IF space");
    // Fifty blocks of IF, true, its argument and THEN make 200 words, and flash is lost with the
    // refused block. All fifty THEN words point to the end, the innermost one at index 199
    // included.
    EXPECT_EQ(d.words.size(), 50u * 4 + 1);
    EXPECT_EQ(d.words[4 * 49 + 3], 0x54000000u + 200);
}

TEST(WacCompile, OverBuffersizeTakesNoPartialCallAndEndsOpenBlocks) {
    std::string text = "IF true 1 THEN\n";
    for (int i = 0; i < 2100; ++i) text += "inc V1\n";
    const Compiled c = compileOne(text + "ENDIF");
    EXPECT_EQ(c.rc, 1);
    EXPECT_EQ(c.error, "x.wac (2042) Over Buffersize");
    // IF, true, 1, THEN, then 2040 whole two-word calls: 4084 words and the end word.
    ASSERT_EQ(c.words.size(), static_cast<size_t>(WAC_CODE_LIMIT) + 1);
    // The block is still open when the space runs out. Its THEN must get a target all the same,
    // and it gets the index of the end word.
    EXPECT_EQ(c.words[3], 0x54000000u + WAC_CODE_LIMIT);
    EXPECT_EQ(c.words[WAC_CODE_LIMIT - 2], 0x00018015u);
    // A three-argument call at the limit is left out whole.
    const Compiled s = compileScripts({{"x.wac", "flash flash sun 1 2 3"}}, 5);
    EXPECT_EQ(s.words, (std::vector<uint32_t>{0x0000800F, 0x0000800F, WAC_END_WORD}));
    EXPECT_EQ(s.error, "x.wac (1) Over Buffersize");
}

TEST(WacCompile, EveryBuiltInNameAndCount) {
    for (int32_t i = 0; i < WAC_CONDITION_COUNT; ++i) {
        // The name stands alone, so its arguments may be missing, but the call word is written
        // with the full count from the table. Its low bits must equal the table index, because the
        // interpreter finds the built-in by that number.
        const Compiled c = compileOne(wac_Conditions[i].name);
        EXPECT_EQ(c.words[0], static_cast<uint32_t>(wac_Conditions[i].argCount) << 16 | static_cast<uint32_t>(i));
    }
    for (int32_t i = 0; i < WAC_ACTION_COUNT; ++i) {
        const Compiled c = compileOne(wac_Actions[i].name);
        EXPECT_EQ(c.words[0],
                  static_cast<uint32_t>(wac_Actions[i].argCount) << 16 | 0x8000u | static_cast<uint32_t>(i));
    }
    // The # belongs to the name: this is action 46 with two arguments.
    EXPECT_EQ(compileOne("REPORT#").words[0], 0x0002802Eu);
}

TEST(WacCompile, SampleScriptsCompileCleanly) {
    const Compiled c = compileScripts({{"game.wac", fixtures::wacGameScript()},
                                       {"syntax.wac", fixtures::wacSyntaxScript()},
                                       {"builtins.wac", fixtures::wacBuiltinsScript()}});
    EXPECT_EQ(c.error, "");
    // Every built-in appears once in the last script: 38 conditions in IF blocks, then 83 actions.
    int32_t calls = 0, i = 0;
    // The first two scripts hold IF 0 to IF 4, so IF 5 opens the last script.
    for (; c.words[static_cast<size_t>(i)] != 0x49000000u + 5; ++i) {}
    for (; c.words[static_cast<size_t>(i)] != WAC_END_WORD;) {
        const uint32_t w = c.words[static_cast<size_t>(i)];
        if ((w >> 24) == 0x49 || (w >> 24) == 0x54) {
            ++i;
            continue;
        }
        // The mask drops the action bit. After the 38 conditions the numbering starts again, so
        // call 38 must be action 0.
        EXPECT_EQ(w & 0x7FFFu,
                  static_cast<uint32_t>(calls < WAC_CONDITION_COUNT ? calls : calls - WAC_CONDITION_COUNT));
        ++calls;
        // Arguments are stepped over by the count in the call word: 0x00028012 moves on by three
        // words.
        i += 1 + static_cast<int32_t>(w >> 16 & 0xFF);
    }
    EXPECT_EQ(calls, WAC_CONDITION_COUNT + WAC_ACTION_COUNT);
}

TEST(WacCompile, LoadCompilesBothScriptsFromFiles) {
    const std::string game = "IF true 1 THEN inc V1 ENDIF";
    const std::string mine = "IF eq V1 3 THEN inc V2 ENDIF";
    ASSERT_TRUE(file_SetMemoryFile("game.wac", game.data(), static_cast<int32_t>(game.size())));
    // The name has to be that of the mission file below with its ending changed from bms to wac.
    ASSERT_TRUE(file_SetMemoryFile("wactest.wac", mine.data(), static_cast<int32_t>(mine.size())));
    // The mission's own script is named after the mission file.
    std::snprintf(mission_State.missionFile, sizeof mission_State.missionFile, "%s", "wactest.bms");
    wacc_Reset();
    wacc_SetResolver(kFixedResolver);
    wac_Load();
    ASSERT_NE(wacc_State.code, nullptr);
    // The first script gives 6 words, the second 7, and the end word makes 14. The second script
    // therefore starts at word 6, with IF number 1.
    EXPECT_EQ(wacc_State.codeWords, 14);
    EXPECT_EQ(wacc_State.code[6], 0x49000001u);
    EXPECT_EQ(wacc_State.code[13], WAC_END_WORD);
    EXPECT_EQ(wacc_State.error[0], 0);
    wac_Unload();
    EXPECT_EQ(wacc_State.code, nullptr);
    // Both files are withdrawn and the mission name is emptied, so the next load finds no script
    // and later tests do not see these.
    file_SetMemoryFile("game.wac", nullptr, 0);
    file_SetMemoryFile("wactest.wac", nullptr, 0);
    mission_State.missionFile[0] = 0;
    // Without any script the code is the end word alone.
    wac_Load();
    EXPECT_EQ(wacc_State.codeWords, 1);
    wac_Unload();
    wacc_Reset();
}

}  // namespace
