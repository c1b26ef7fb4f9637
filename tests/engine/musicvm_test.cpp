/*
 * Runs small byte-code programs in the script interpreter and checks them through the variables
 * they write, the slice result and the script position. A program is assembled, put in a script
 * image, loaded and begun; after that each call of the slice function runs it up to its next
 * stopping point. The loaded script and its running instance are global to the interpreter, so a
 * test that loads a new image replaces what the one before left. Later tests cover bound natives,
 * broken code, refused images and the save record.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "engine/bytes.h"
#include "music_fixture.h"
#include "scratch.h"

using namespace musictest;
using fixtures::ScriptCode;

namespace {

// Code that stores the top of the stack in variable 0 and ends the slice.
ScriptCode& storeAndEnd(ScriptCode& c) { return c.op(8).u8(0).op(58); }

// File offset of the first instruction for a block with one state and no pointers. Blocks with
// larger tables start later, by 4 bytes for each extra state.
int32_t codeBase() { return static_cast<int32_t>(fixtures::scriptCodeBase(block(ScriptCode{}))); }

// Pushes a, then b, and applies the operation as a op b, which matters for subtraction, division,
// shifts and order comparisons: 3 and 5 under op 17 give -2.
TEST(MusicScriptOps, BinaryOperationsTakeTheCellBelowTheTopFirst) {
    struct Case {
        uint8_t op;
        int32_t a, b, want;
    };
    // Arithmetic wraps at 32 bits: 0x10000 * 0x10001 keeps only 0x10000. Division truncates toward
    // zero, so -7 / 2 is -3 with remainder -1, and a zero divisor gives 0 instead of a trap. Truth
    // is -1 and falsehood 0. Shift counts outside 0..31 are defined too: a left shift by 32 gives
    // 0, and a right shift gives the sign fill, -1 for -8 and 0 for 8.
    const Case cases[] = {
        {16, 7, -9, -2},
        {16, INT32_MAX, 1, INT32_MIN},
        {17, 3, 5, -2},
        {18, 0x10000, 0x10001, 0x10000},
        {19, -7, 2, -3},
        {19, 5, 0, 0},
        {19, INT32_MIN, -1, INT32_MIN},
        {20, -7, 2, -1},
        {20, 5, 0, 0},
        {20, INT32_MIN, -1, 0},
        {21, 2, 1, -1},
        {21, 2, 0, 0},
        {22, 0, 0, 0},
        {22, 0, -5, -1},
        {23, 0xC, 0xA, 0x8},
        {24, 0xC, 0xA, 0xE},
        {25, 0xC, 0xA, 0x6},
        {28, 1, 4, 16},
        {28, 1, 32, 0},
        {29, -8, 1, -4},
        {29, -8, 40, -1},
        {29, 8, -1, 0},
        {32, 4, 4, -1},
        {33, 4, 4, 0},
        {34, 3, 3, -1},
        {34, 2, 3, 0},
        {35, 2, 3, -1},
        {36, 3, 3, 0},
        {37, -1, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << int(c.op) << " a " << c.a << " b " << c.b);
        ScriptCode code;
        code.push(c.a).push(c.b).op(c.op);
        // Every case loads its own script, so variable 0 cannot carry over the result of the case
        // before.
        ASSERT_TRUE(begin(storeAndEnd(code)));
        EXPECT_EQ(MUSIC_SLICE_DONE, music_RunSlice());
        EXPECT_EQ(c.want, var(0));
    }
}

TEST(MusicScriptOps, UnaryOperationsAndPushes) {
    struct Case {
        uint8_t op;
        int32_t v, want;
    };
    // Op 26 negates and wraps INT32_MIN to itself, op 27 flips the bits, and op 30 is the logical
    // not, which turns 0 into -1 and other values such as 7 into 0.
    const Case cases[] = {{26, 5, -5}, {26, INT32_MIN, INT32_MIN}, {27, 0, -1}, {30, 0, -1}, {30, 7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << int(c.op) << " v " << c.v);
        ScriptCode code;
        code.push(c.v).op(c.op);
        ASSERT_TRUE(begin(storeAndEnd(code)));
        music_RunSlice();
        EXPECT_EQ(c.want, var(0));
    }
    ScriptCode byte;
    // Sign extension would make this -56.
    byte.op(1).u8(200);  // zero-extended
    ASSERT_TRUE(begin(storeAndEnd(byte)));
    music_RunSlice();
    EXPECT_EQ(200, var(0));
}

// Variables, locals, their addresses, block copies, byte counters, pointers and parameters.
TEST(MusicScriptOps, VariablesLocalsAndCopiesStayInTheDataBlock) {
    ScriptCode c;
    c.push(0);                                       // held, so the slice runs to the end
    // Operands of the variable and local instructions are byte offsets, so variable n is at 4 * n.
    c.push(11).op(8).u8(4);                          // var 1 = 11
    c.push(22).op(9).u8(0);                          // local 0 = 22
    c.push(33).op(9).u8(4);                          // local 1 = 33
    c.op(3).u8(4).op(8).u8(8);                       // var 2 = var 1
    c.op(4).u8(4).op(8).u8(12);                      // var 3 = local 1
    // Op 6 pushes an address made from a two-byte offset, low byte first. Op 10 pops it and copies
    // into the variables, with the target offset and the length in bytes as operands.
    c.op(6).u8(0).u8(0).op(10).u8(16).u8(8);         // vars 4, 5 = locals 0, 1
    c.op(5).u8(4).u8(0).op(8).u8(24);                // var 6 = address of var 1
    c.op(6).u8(8).u8(0).op(8).u8(28);                // var 7 = address of local 2
    c.op(7).u8(1).op(8).u8(32);                      // var 8 = pointer 1
    // Only the lowest byte changes, without a carry into the next: 255 in variable 11 becomes 0,
    // and 0x100 in variable 12 becomes 0x1FF.
    c.op(40).u8(44).op(41).u8(48);                   // var 11 byte += 1, var 12 byte -= 1
    // The locals start at zero, so these bytes become 1 and, wrapping down, 255.
    c.op(42).u8(12).op(43).u8(16);                   // local 3 byte += 1, local 4 byte -= 1
    c.op(4).u8(12).op(8).u8(52);                     // var 13 = local 3
    c.op(4).u8(16).op(8).u8(56);                     // var 14 = local 4
    // Op 11 is the same copy with the locals as target: offset 20 and 8 bytes cover locals 5 and
    // 6.
    c.op(5).u8(16).u8(0).op(11).u8(20).u8(8);        // locals 5, 6 = vars 4, 5
    c.op(4).u8(24).op(8).u8(60);                     // var 15 = local 6
    // Op 56 pops three values and stores them in the order they were pushed, from the block's
    // paramOffset on.
    c.push(1).push(2).push(3).op(56).u8(3);          // parameters at local 32: 1, 2, 3
    // Offsets 32 and 40 hold the first and third parameter, so the result is 1 - 3 = -2.
    c.op(4).u8(32).op(4).u8(40).op(17).op(8).u8(0);  // var 0 = param 0 - param 2
    c.op(15).op(58);
    fixtures::ScriptBlockSpec b = block(c);
    b.pointers = {4, 8};
    b.paramOffset = 32;
    ASSERT_TRUE(load(fixtures::scriptFile({{b}, {}})));
    music_BeginScript("kqvmusic");
    // Set between begin and the first slice, because the instance that holds the variables must
    // exist and the byte counters must not have run yet.
    music_SetScriptVar(11, 255);
    music_SetScriptVar(12, 0x100);
    ASSERT_EQ(MUSIC_SLICE_DONE, music_RunSlice());
    const int32_t want[16] = {-2,
                              11,
                              11,
                              33,
                              22,
                              33,
                              music_MakeAddress(MUSIC_REGION_VARS, 4),
                              music_MakeAddress(MUSIC_REGION_LOCALS, 8),
                              0,
                              0,
                              0,
                              0,
                              0x1FF,
                              1,
                              255,
                              33};
    for (int i = 0; i < 16; ++i) {
        // Variable 8 holds an address in the script image, so only its region tag is checked,
        // below.
        if (i == 8) continue;
        EXPECT_EQ(want[i], var(i)) << "var " << i;
    }
    EXPECT_EQ(MUSIC_REGION_SCRIPT, uint32_t(var(8)) >> MUSIC_ADDRESS_TAG_SHIFT);
}

// One address space: a constant of the script reached through the pointer table (7) is copied
// into the variables (10) and the locals (11); the instance (12) and variable (5) addresses copy
// too. Copies leaving their region and writes into the script image are refused.
TEST(MusicScriptOps, CopiesReachEveryAddressRegion) {
    ScriptCode c;
    c.push(0);                                // held, so the slice runs to the end
    c.op(7).u8(0).op(10).u8(8).u8(4);         // var 2 = the constant
    c.op(7).u8(0).op(11).u8(4).u8(4);         // local 1 = the constant
    c.op(6).u8(4).u8(0).op(10).u8(12).u8(4);  // var 3 = local 1
    c.push(77).op(8).u8(0);                   // var 0 = 77
    // Op 12 pushes the address of the whole instance, which begins with the variables; its first
    // word is therefore the 77 just stored.
    c.op(12).op(10).u8(16).u8(4);             // var 4 = the instance's first word (var 0)
    c.op(7).u8(1).op(10).u8(20).u8(8);        // vars 5, 6 = both constant words
    c.op(15).op(58);
    // Data placed after the final op 58, so it is never reached as code.
    c.label("const").u32(0xC0FFEE42).u32(0x01020304);
    fixtures::ScriptBlockSpec b = block(c);
    // The constant's file offset depends on the code base, which in turn depends on the number of
    // pointers. Two placeholders fix the size first, and the real offsets are filled in after
    // that.
    b.pointers = {0, 0};  // the table's size moves the code base
    const uint32_t constant = fixtures::scriptCodeBase(b) + uint32_t(c.at("const"));
    b.pointers = {constant, constant};
    ASSERT_TRUE(load(fixtures::scriptFile({{b}, {}})));
    music_BeginScript("kqvmusic");
    ASSERT_EQ(MUSIC_SLICE_DONE, music_RunSlice());
    const int32_t* v2 = music_ScriptVarAddress(2);
    ASSERT_NE(nullptr, v2);
    EXPECT_EQ(int32_t(0xC0FFEE42), get_i32le(v2));
    EXPECT_EQ(int32_t(0xC0FFEE42), var(3));
    EXPECT_EQ(77, var(4));
    EXPECT_EQ(int32_t(0xC0FFEE42), var(5));
    EXPECT_EQ(0x01020304, var(6));
    const uint8_t* local1 = music_ScriptData(music_MakeAddress(MUSIC_REGION_LOCALS, 4), 4);
    ASSERT_NE(nullptr, local1);
    EXPECT_EQ(int32_t(0xC0FFEE42), get_i32le(local1));
    // The host sees the same regions: the image reads but never writes, each range stays inside.
    const int32_t image = music_MakeAddress(MUSIC_REGION_SCRIPT, 0);
    EXPECT_EQ(nullptr, music_ScriptData(image, 4));
    ASSERT_NE(nullptr, music_ScriptConstData(image, 4));
    EXPECT_EQ(0, std::memcmp(music_ScriptConstData(image, 4), "SCR0", 4));
    // The variables are 64 bytes long, and 60 + 8 = 68 runs past them.
    EXPECT_EQ(nullptr, music_ScriptData(music_MakeAddress(MUSIC_REGION_VARS, 60), 8));
    // The same range is allowed through the instance region, which spans variables and locals, 128
    // bytes in all; 124 + 8 = 132 is again too far.
    EXPECT_NE(nullptr, music_ScriptData(music_MakeAddress(MUSIC_REGION_INSTANCE, 60), 8));
    EXPECT_EQ(nullptr, music_ScriptData(music_MakeAddress(MUSIC_REGION_INSTANCE, 124), 8));
    // Address 0 carries no region tag, so it is refused like any plain number.
    EXPECT_EQ(nullptr, music_ScriptData(0, 4));

    struct Refused {
        const char* what;
        ScriptCode code;
    };
    std::vector<Refused> refused;
    // The source is 8 bytes from offset 60. The bytes after the variables exist, as the locals,
    // but a copy may not leave the region its address names.
    refused.push_back({"variable copy running into the locals", ScriptCode().op(5).u8(60).u8(0).op(10).u8(0).u8(8)});
    // Here the source is fine and the target is too short: only 4 bytes are left after offset 60.
    refused.push_back({"copy into the variables past their end", ScriptCode().op(12).op(10).u8(60).u8(8)});
    refused.push_back({"untagged address", ScriptCode().push(4).op(10).u8(0).u8(4)});
    refused.push_back({"unknown region", ScriptCode().push(music_MakeAddress(7, 0)).op(10).u8(0).u8(4)});
    refused.push_back({"image copy past its end",
                       ScriptCode().push(music_MakeAddress(MUSIC_REGION_SCRIPT, 0x0FFFFFFC)).op(11).u8(0).u8(8)});
    for (const Refused& k : refused) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(begin(k.code));
        EXPECT_EQ(MUSIC_SLICE_FAULT, music_RunSlice());
    }
}

TEST(MusicScriptFlow, JumpsCallsAndReturns) {
    ScriptCode c;
    // Op 49 jumps when the popped value is zero and op 50 when it is not; op 48 jumps without a
    // test.
    c.push(0).jump(49, "l1").push(99).op(8).u8(0);
    c.label("l1").push(1).jump(50, "l2").push(98).op(8).u8(0);
    // This op 50 pops 0 and must not jump. The call then runs the subroutine, and storing 5 in
    // variable 1 proves that it came back to the instruction after the call.
    c.label("l2").push(0).jump(50, "bad").call("sub").push(5).op(8).u8(4).jump(48, "end");
    // A wrong jump here falls into the subroutine and its return finds an empty call stack, so the
    // slice would end the script and variable 1 would stay 0.
    c.label("bad").push(97).op(8).u8(0);
    c.label("sub").push(7).op(8).u8(0).op(57);
    c.label("end").op(58);
    ASSERT_TRUE(begin(c));
    EXPECT_EQ(MUSIC_SLICE_DONE, music_RunSlice());
    EXPECT_EQ(7, var(0));
    EXPECT_EQ(5, var(1));

    ScriptCode ret;
    ret.op(57);  // a return with an empty call stack ends the script
    ASSERT_TRUE(begin(ret));
    EXPECT_EQ(MUSIC_SLICE_ENDED, music_RunSlice());
    EXPECT_EQ(0, music_ScriptRunning());
    // An ended script stays ended: further slices only report it again.
    EXPECT_EQ(MUSIC_SLICE_ENDED, music_RunSlice());
}

TEST(MusicScriptFlow, TableRunsTheSelectedEntryOnly) {
    struct Case {
        int32_t v, var0, var1;
    };
    // Entry 0 counts var 0 up, entry 1 is empty, entry 2 jumps away; v = n runs nothing.
    const Case cases[] = {{0, 1, 1}, {1, 0, 1}, {2, 0, 2}, {3, 0, 1}, {-1, 0, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.v);
        ScriptCode c;
        // The operands are the count 3, the entry size 5 and the length of the whole table, 20: 5
        // bytes of head and 3 entries of 5. After an entry, or with no match, the script goes on
        // behind that length.
        c.push(k.v).op(53).u8(3).u8(0).u8(5).u8(20);
        // Entries must all be 5 bytes long, so the 2-byte counter instruction is padded with three
        // op 0, which do nothing.
        c.op(40).u8(0).u8(0).u8(0).u8(0);
        c.u8(0).u8(0).u8(0).u8(0).u8(0);
        // A jump is one opcode byte and a 4-byte target, so it fills its entry exactly. Leaving
        // the table this way skips the common code, and variable 1 becomes 2 instead of 1.
        c.jump(48, "away");
        c.push(1).op(8).u8(4).op(58);
        c.label("away").push(2).op(8).u8(4).op(58);
        ASSERT_TRUE(begin(c));
        EXPECT_EQ(MUSIC_SLICE_DONE, music_RunSlice());
        EXPECT_EQ(k.var0, var(0));
        EXPECT_EQ(k.var1, var(1));
    }
}

TEST(MusicScriptSlice, StopsAfter32InstructionsAtAnEmptyStack) {
    ScriptCode straight;
    for (int i = 0; i < 40; ++i) straight.op(0);
    ASSERT_TRUE(begin(straight));
    music_RunSlice();
    // Each op 0 is one byte, so 32 instructions move the position by 32 even though 40 are there.
    EXPECT_EQ(codeBase() + 32, music_ScriptPosition());

    // 40 instructions with a value held: the slice runs on to the instruction that empties it.
    ScriptCode held;
    held.push(1);
    for (int i = 0; i < 39; ++i) held.op(0);
    // Op 15 is the 41st instruction. The stack is empty after it and the count is already past 32,
    // so the slice stops there and the next op 0 is not run.
    held.op(15).label("after").op(0).op(58);
    ASSERT_TRUE(begin(held));
    music_RunSlice();
    EXPECT_EQ(codeBase() + held.at("after"), music_ScriptPosition());

    // A loop that never empties its stack is cut at the slice limit.
    ScriptCode loop;
    loop.push(1).label("loop").jump(48, "loop");
    ASSERT_TRUE(begin(loop));
    // Being cut at the limit is a normal end of the slice, not a fault, and the instance can go on
    // from the jump.
    EXPECT_EQ(MUSIC_SLICE_DONE, music_RunSlice());
    EXPECT_EQ(codeBase() + loop.at("loop"), music_ScriptPosition());
}

TEST(MusicScriptSlice, EventsRunTheEventEntryAndReturnToThePosition) {
    for (bool withEntry : {true, false}) {
        SCOPED_TRACE(withEntry);
        ScriptCode c;
        // The first op 58 parks the script in front of push(3); the event interrupts it there.
        c.op(58).push(3).op(8).u8(4).op(58);
        // The event pushes its number and then a 0, so the handler pops the 0 into variable 2
        // before it can store the number in variable 0.
        c.label("event").op(8).u8(8).op(8).u8(0).op(57);
        fixtures::ScriptBlockSpec b = block(c);
        if (withEntry) b.eventLabel = "event";
        ASSERT_TRUE(load(fixtures::scriptFile({{b}, {}})));
        music_BeginScript("kqvmusic");
        music_RunSlice();
        // Event numbers go from 1 to 255. The ones outside are turned away without ending the
        // instance, since event 5 still runs.
        EXPECT_EQ(MUSIC_SLICE_ENDED, music_RaiseEvent(0));
        EXPECT_EQ(MUSIC_SLICE_ENDED, music_RaiseEvent(256));
        EXPECT_EQ(MUSIC_SLICE_DONE, music_RaiseEvent(5));
        EXPECT_EQ(withEntry ? 5 : 0, var(0));
        // After the handler returns, or at once when there is none, the same slice goes on with
        // the interrupted code, which stores 3.
        EXPECT_EQ(3, var(1));
    }
}

TEST(MusicScriptSlice, StatesAroundAZeroEntry) {
    ScriptCode c;
    // Op 59 switches the state and ends the slice, so the new state's code first runs in the next
    // one; that is why variable 0 is still 0 after the first slice.
    c.label("s0").op(59).u8(2);
    c.label("s2").push(9).op(8).u8(0).op(63);
    c.label("bad").op(59).u8(1);
    fixtures::ScriptBlockSpec b = block(c);
    // The empty label makes state 1 a zero entry. It keeps its number, so s2 is still state 2, and
    // it does no harm until something enters it.
    b.states = {"s0", "", "s2", "bad"};
    ASSERT_TRUE(load(fixtures::scriptFile({{b}, {}})));
    music_BeginScript("kqvmusic");
    EXPECT_EQ(0, music_ScriptState());
    music_RunSlice();
    EXPECT_EQ(2, music_ScriptState());
    EXPECT_EQ(0, var(0));
    music_RunSlice();
    EXPECT_EQ(9, var(0));
    // Op 63 led back to state 0, and the position is at that state's first instruction again.
    EXPECT_EQ(0, music_ScriptState());
    EXPECT_EQ(codeBase() + c.at("s0") + 4 * 3, music_ScriptPosition());  // four states, not one

    b.startState = 3;  // enters the zero state: the script's fault
    ASSERT_TRUE(load(fixtures::scriptFile({{b}, {}})));
    music_BeginScript("kqvmusic");
    EXPECT_EQ(MUSIC_SLICE_FAULT, music_RunSlice());
    EXPECT_EQ(0, music_ScriptRunning());
}

// Argument 0 is the top of the stack and argument 1 the value below it, so 10 and 3 pushed in that
// order give 10 - 3 = 7.
int32_t nativeSub(const int32_t* top, int depth) { return music_Arg(top, depth, 1) - music_Arg(top, depth, 0); }
// Returns how many values were on the stack at the call, which shows what earlier instructions
// left there.
int32_t nativeDepth(const int32_t*, int depth) { return depth; }

TEST(MusicScriptNatives, ImportsBindByExactNameAndMissingOnesGiveZero) {
    static const MusicNative natives[] = {{"Sub2", nativeSub}, {"Depth", nativeDepth}};
    music_RegisterNatives(natives, 2);
    ScriptCode c;
    // Op 8 takes the result away and op 15 clears the whole stack, both arguments at once; the
    // depth of 0 two lines on relies on it.
    c.push(10).push(3).op(64).u8(0).op(8).u8(0).op(15);  // 10 - 3, arguments left below
    c.op(64).u8(1).op(8).u8(4);                          // "sub2" is not "Sub2"
    c.op(64).u8(2).op(8).u8(8);                          // empty stack
    c.push(1).push(2).op(64).u8(2).op(8).u8(12).op(15);
    // Only three imports exist. A call to number 9 gives 0, as an unbound import does, and the
    // script goes on.
    c.op(64).u8(9).op(8).u8(16).op(58);  // no such import
    ASSERT_TRUE(begin(c, {"Sub2", "sub2", "Depth"}));
    EXPECT_EQ(MUSIC_SLICE_DONE, music_RunSlice());
    EXPECT_EQ(7, var(0));
    EXPECT_EQ(0, var(1));
    EXPECT_EQ(0, var(2));
    EXPECT_EQ(2, var(3));
    EXPECT_EQ(0, var(4));
    // The native table is shared by the whole program, so it is taken off before other tests run.
    music_RegisterNatives(nullptr, 0);
}

// Broken byte code ends the instance with a fault and never touches memory outside the script.
TEST(MusicScriptFaults, BrokenCodeEndsTheInstance) {
    struct Case {
        const char* what;
        ScriptCode code;
    };
    std::vector<Case> cases;
    cases.push_back({"unknown opcode", ScriptCode().op(65)});
    cases.push_back({"pop from an empty stack", ScriptCode().op(8).u8(0)});
    cases.push_back({"jump outside the file", ScriptCode().op(48).u32(0x7FFFFFFF)});
    cases.push_back({"variable outside the data", ScriptCode().push(1).op(9).u8(254)});
    // The number 100 has no region tag, so it is not a usable source address.
    cases.push_back({"copy past the data", ScriptCode().push(100).op(10).u8(0).u8(64)});
    cases.push_back({"copy from a negative address", ScriptCode().push(-4).op(10).u8(0).u8(4)});
    cases.push_back({"pointer it does not have", ScriptCode().op(7).u8(0)});
    // The value held on the stack keeps the slice from stopping after 32 instructions, so the
    // calls pile up until the call stack is full.
    cases.push_back({"endless recursion", ScriptCode().push(1).label("l").call("l")});
    cases.push_back({"value stack overflow", ScriptCode().label("l").push(1).jump(48, "l")});
    // The table has one entry of one byte, and that entry is itself a table instruction, which is
    // not allowed inside a table.
    cases.push_back({"nested table", ScriptCode().push(0).op(53).u8(1).u8(0).u8(1).u8(6).op(53)});
    cases.push_back({"runs off the end", ScriptCode().op(0).op(0)});
    cases.push_back({"parameters from an empty stack", ScriptCode().op(56).u8(2)});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(begin(k.code));
        EXPECT_EQ(MUSIC_SLICE_FAULT, music_RunSlice());
        EXPECT_EQ(0, music_ScriptRunning());
        // The fault is reported once; after that the instance counts as ended.
        EXPECT_EQ(MUSIC_SLICE_ENDED, music_RunSlice());
    }
}

TEST(MusicScriptLoad, BlockSelectionByName) {
    fixtures::ScriptBlockSpec other = block(ScriptCode().op(58), "other");
    // The blocks differ in variable size, 8, 64 and 12 bytes, so the size tells which one was
    // begun.
    other.varBytes = 8;
    fixtures::ScriptBlockSpec named = block(ScriptCode().op(58), "kqvmusic");
    fixtures::ScriptBlockSpec longName = block(ScriptCode().op(58), "x");
    longName.varBytes = 12;
    fixtures::Bytes image = fixtures::scriptFile({{other, named, longName}, {}});
    // The third block's name fills all 16 bytes: it is cut to 15.
    const uint32_t third = get_u32le(image.data() + get_u32le(image.data() + 12) + 8);
    std::memset(image.data() + third + 8, 'A', 16);
    ASSERT_TRUE(load(image));
    const struct {
        const char* name;
        int32_t varBytes;
    } cases[] = {{"kqvmusic", 64}, {"nothing", 8}, {"AAAAAAAAAAAAAAA", 12}, {nullptr, 8}};
    // A name that matches no block, or a null name, selects the first one, hence 8 bytes.
    for (const auto& k : cases) {
        music_BeginScript(k.name);
        EXPECT_EQ(k.varBytes, music_ScriptVarBytes()) << (k.name ? k.name : "null");
    }
    music_FreeScript();
    // Without a loaded script, beginning one has no effect.
    music_BeginScript("kqvmusic");
    EXPECT_EQ(0, music_ScriptRunning());
}

TEST(MusicScriptLoad, MalformedFilesAreRefused) {
    const fixtures::Bytes good = oneBlock(ScriptCode().op(58), {"GEcho"});
    // The unchanged image has to load, so that each refusal below can only come from its single
    // changed field.
    ASSERT_TRUE(load(good));
    // The block follows the 28-byte header and the table's one 4-byte entry, so blockAt - 4 is the
    // entry that holds the block's offset.
    const uint32_t blockAt = 32;
    const uint32_t names = get_u32le(good.data() + 20);
    struct Case {
        const char* what;
        uint32_t at;
        uint32_t value;
        size_t width;
    };
    // Import names are stored with a length byte in front and a terminator behind. 0x80 is
    // negative as a signed byte, and with length 3 instead of 5 the byte after the name is a
    // letter, not the terminator.
    const Case cases[] = {
        {"magic", 0, 'X', 1},
        {"block table outside", 12, 0xFFFFFFF0u, 4},
        {"block count", 8, 1000000, 4},
        {"block inside the header", blockAt - 4, 10, 4},
        {"negative variable area", blockAt + 24, uint32_t(-4), 4},
        {"huge local area", blockAt + 28, 0x7FFFFFFF, 4},
        {"code base outside", blockAt + 32, 0xFFFFFF, 4},
        {"state count", blockAt + 40, 0x40000000, 4},
        {"state entry outside", blockAt + 72, 0x7FFFFFFF, 4},
        {"event entry outside", blockAt + 64, 0x7FFFFFFF, 4},
        {"negative import length", names, 0x80, 1},
        {"import name unterminated", names, 3, 1},
        {"import names outside", 20, 0xFFFFFF, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        fixtures::Bytes bad = good;
        if (k.width == 1) bad[k.at] = static_cast<uint8_t>(k.value);
        else put_u32le(bad.data() + k.at, k.value);
        EXPECT_EQ(nullptr, load(bad));
    }
    // The cuts leave nothing at all, part of the header, and part of the block that starts at byte
    // 32.
    for (size_t cut : {size_t(0), size_t(20), size_t(60)})
        EXPECT_EQ(nullptr, load(fixtures::Bytes(good.begin(), good.begin() + cut)));
}

TEST(MusicScriptLoad, FromTheFileLayer) {
    testutil::ScratchDir dir;
    const fixtures::Bytes image = oneBlock(ScriptCode().op(58));
    ASSERT_TRUE(testutil::writeFile(dir.file("MENUMUS.BIN"), image.data(), image.size()));
    EXPECT_NE(nullptr, music_LoadScript("MENUMUS.BIN"));
    EXPECT_EQ(nullptr, music_LoadScript("missing.bin"));
    // A null name is answered like a missing file.
    EXPECT_EQ(nullptr, music_LoadScript(nullptr));
}

TEST(MusicScriptSave, RecordLayoutAndRestore) {
    ScriptCode c;
    c.push(4).op(8).u8(0).op(58).label("next").op(58);
    ASSERT_TRUE(begin(c));
    uint8_t rec[MUSIC_SAVE_BYTES];
    music_RunSlice();
    ASSERT_EQ(1, music_SaveScriptState(rec));
    // The record starts with its own size, 144, and the variable count, 16. The variables follow
    // from byte 8, the script position is at 136 and the state at 140.
    EXPECT_EQ(144, get_i32le(rec));
    EXPECT_EQ(16, get_i32le(rec + 4));
    EXPECT_EQ(4, get_i32le(rec + 8));
    EXPECT_EQ(codeBase() + c.at("next"), get_i32le(rec + 136));
    EXPECT_EQ(0, get_i32le(rec + 140));

    // More variables than the instance has: only its own 16 are copied.
    put_i32le(rec + 4, 40);
    put_i32le(rec + 8, 99);
    // The slot of a 17th variable. The instance's locals follow its 16 variables directly, so
    // copying one word too many would put 77 in local 0, which is checked to be 0 below.
    put_i32le(rec + 8 + 4 * 16, 77);
    put_i32le(rec + 136, codeBase());
    put_i32le(rec + 140, 5);
    uint8_t wrongSize[MUSIC_SAVE_BYTES];
    std::memcpy(wrongSize, rec, sizeof rec);
    // A record with the wrong size is refused before anything is copied, so variable 0 keeps its
    // 4.
    put_i32le(wrongSize, 143);
    EXPECT_EQ(0, music_RestoreScriptState(wrongSize));
    EXPECT_EQ(4, var(0));
    ASSERT_EQ(1, music_RestoreScriptState(rec));
    EXPECT_EQ(99, var(0));
    EXPECT_EQ(0, get_i32le(music_ScriptData(music_MakeAddress(MUSIC_REGION_LOCALS, 0), 4)));
    EXPECT_EQ(5, music_ScriptState());
    EXPECT_EQ(codeBase(), music_ScriptPosition());

    music_EndScript();
    // Saving and restoring both need a running instance.
    EXPECT_EQ(0, music_SaveScriptState(rec));
    EXPECT_EQ(0, music_RestoreScriptState(rec));
}

}  // namespace
