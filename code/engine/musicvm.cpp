// Music script machine.
//
// Script file (little-endian; offsets count from the file start):
//   0  "SCR0"            4 not used          8 block count        12 offset of the block table
//   16 import count      20 offset of names  24 offset of the import slots (not read: the
//                                               bound natives are kept beside the image)
//   block table: block count x 4-byte block offsets
//   import names: per import a signed length byte (distance to the next entry, at least 2) and
//   the NUL-terminated native name within that distance
// Block (offsets count from the block's start):
//   0  not used (8)      8 name (16, NUL-terminated)   24 variable bytes   28 local bytes
//   32 code base         36 state table     40 state count      44 start state
//   48 pointer table     52 pointer count   56 not used (offset) 60 parameter area in the locals
//   64 event entry (0 = none)               68 not used (offset)
//   state table: 4-byte entry offsets, 0 = no such state; pointer table: 4-byte offsets
//
// Positions are file offsets held beside the image; every fetch checks that the position lies
// between the block's start and the end of the file. The data block holds the variables and,
// right after them, the locals.
//
// Script addresses (what instructions 5, 6, 7 and 12 push and what 10, 11 and the natives take)
// are one 32-bit space: a region tag in bits 28..30 and a byte offset into that region in bits
// 0..27. Every access is checked against its own region; the script image is read-only.
//   1 variables   2 locals   3 the instance (its whole data block)   4 the script image
#include "engine/musicvm.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/mem.h"

namespace {

constexpr uint32_t kFileHead = 28;
constexpr uint32_t kBlockHead = 72;
constexpr int32_t kMaxAreaBytes = 65536;
constexpr int kSliceSteps = 32;
constexpr uint8_t kOpTable = 53;
// Images whose file offsets do not fit an address offset are refused at load.
constexpr uint32_t kMaxImageBytes = MUSIC_ADDRESS_OFFSET_MASK + 1;

}  // namespace

// Built once by `parseBlock` and not changed afterwards. The instance and the machine point
// straight at it, so the script's block list must not be resized while an instance exists.
struct MusicBlock {
    uint32_t start = 0;
    char name[16] = {};
    int32_t varSize = 0;
    int32_t localSize = 0;
    uint32_t codeBase = 0;
    std::vector<uint32_t> states;  // positions, 0 = no such state
    // Not checked at load; `music_BeginScript` and `enterState` test it against the state table
    // before using it.
    int32_t startState = 0;
    std::vector<uint32_t> pointers;  // block offsets
    // Counts from the start of the locals and is checked word by word when parameters are stored.
    uint32_t paramOffset = 0;
    uint32_t eventEntry = 0;  // position, 0 = none
};

struct MusicScript {
    uint8_t* image = nullptr;
    uint32_t size = 0;
    std::vector<MusicBlock> blocks;
    // Indexed by the slot byte of instruction 64. An import with no matching native stays here as
    // null, so later slots keep their numbers.
    std::vector<MusicNativeFn> imports;
};

namespace {

// What survives between slices: the data block, the position, the state number and an event
// waiting for delivery. The value and call stacks are not part of it.
struct MusicInstance {
    const MusicBlock* block = nullptr;
    uint8_t* data = nullptr;  // "Script Data Block"
    uint32_t dataSize = 0;
    uint32_t position = 0;
    int32_t state = 0;
    uint8_t event = 0;
    // Set when the script finishes or faults. The data block stays, so variables can still be read
    // and saved, but no further slice runs.
    bool ended = false;
};

struct VmState {
    const MusicNative* natives = nullptr;
    int nativeCount = 0;
    MusicScript* script = nullptr;
    MusicInstance inst;
    // True only while `inst` has both a block and an allocated data block, so code that has tested
    // it may use either without a null check.
    bool haveInstance = false;
};
VmState g_vm;

// ---- Loading ----

// base + offset as a position inside the image, or 0.
uint32_t fixUp(const MusicScript& s, uint32_t base, uint32_t offset) {
    const uint64_t p = uint64_t(base) + offset;
    return p < s.size ? static_cast<uint32_t>(p) : 0;
}

bool tableFits(const MusicScript& s, uint32_t at, uint32_t count) {
    return at != 0 && uint64_t(at) + uint64_t(count) * 4 <= s.size;
}

bool areaSizeOk(int32_t bytes) { return bytes >= 0 && bytes <= kMaxAreaBytes; }

// Reads `count` fixed-up offsets at `table`; zero entries stay zero when `keepZero`.
bool readScriptTable(const MusicScript& s, uint32_t block, uint32_t table, uint32_t count, bool keepZero,
                     std::vector<uint32_t>& out) {
    if (count == 0) return true;
    if (!tableFits(s, table, count)) return false;
    // Sized only after the table is known to fit in the file, so a false count can't ask for a
    // huge allocation. The new entries are 0, which is what a kept zero entry relies on.
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t off = get_u32le(s.image + table + 4 * i);
        if (off == 0 && keepZero) continue;
        if ((out[i] = fixUp(s, block, off)) == 0) return false;
    }
    return true;
}

// Checks the whole 72-byte head before reading any of it, then turns its offsets into file
// positions. An event offset of 0 means no handler, but a nonzero one that leaves the file refuses
// the block.
bool parseBlock(const MusicScript& s, uint32_t start, MusicBlock& b) {
    if (start < kFileHead || uint64_t(start) + kBlockHead > s.size) return false;
    const uint8_t* h = s.image + start;
    b.start = start;
    // Copies 15 of the 16 bytes, so the zeroed last byte always ends the name.
    std::memcpy(b.name, h + 8, sizeof b.name - 1);
    b.varSize = get_i32le(h + 24);
    b.localSize = get_i32le(h + 28);
    b.codeBase = fixUp(s, start, get_u32le(h + 32));
    b.startState = get_i32le(h + 44);
    b.paramOffset = get_u32le(h + 60);
    const uint32_t event = get_u32le(h + 64);
    b.eventEntry = event ? fixUp(s, start, event) : 0;
    const uint32_t stateTable = fixUp(s, start, get_u32le(h + 36));
    const uint32_t pointerTable = fixUp(s, start, get_u32le(h + 48));
    std::vector<uint32_t> pointers;
    if (!areaSizeOk(b.varSize) || !areaSizeOk(b.localSize) || b.codeBase == 0 || (event && !b.eventEntry) ||
        !readScriptTable(s, start, stateTable, get_u32le(h + 40), true, b.states) ||
        !readScriptTable(s, start, pointerTable, get_u32le(h + 52), false, pointers))
        return false;
    // The table reader gives file positions, and these are turned back into block offsets;
    // instruction 7 adds the block start again.
    for (uint32_t p : pointers) b.pointers.push_back(p - start);
    return true;
}

// An unknown name gives null and does not stop the load; `callNative` pushes 0 for such an import.
MusicNativeFn findNative(const char* name) {
    for (int i = 0; i < g_vm.nativeCount; ++i)
        if (std::strncmp(g_vm.natives[i].name, name, sizeof g_vm.natives[i].name) == 0) return g_vm.natives[i].fn;
    return nullptr;
}

bool bindImports(MusicScript& s, uint32_t count, uint32_t names) {
    uint32_t at = names;
    for (uint32_t i = 0; i < count; ++i) {
        if (at < kFileHead || at >= s.size) return false;
        // The length counts its own byte, the name and its NUL, so "GSV" needs at least 5. Read as
        // signed, 128 and above turn negative and are refused. Since it is at least 2, each step
        // moves forward and a large count runs into the end of the file.
        const int length = static_cast<int8_t>(s.image[at]);
        if (length < 2 || uint64_t(at) + uint32_t(length) > s.size) return false;
        const char* name = reinterpret_cast<const char*>(s.image + at + 1);
        // The NUL must lie within the entry, or the name comparison could run on past it.
        if (!std::memchr(name, 0, uint32_t(length) - 1)) return false;
        s.imports.push_back(findNative(name));
        at += uint32_t(length);
    }
    return true;
}

bool parseScript(MusicScript& s) {
    if (s.size < kFileHead || std::memcmp(s.image, "SCR0", 4) != 0) return false;
    const uint32_t blockCount = get_u32le(s.image + 8);
    const uint32_t blockTable = get_u32le(s.image + 12);
    if (blockCount && !tableFits(s, blockTable, blockCount)) return false;
    s.blocks.resize(blockCount);
    for (uint32_t i = 0; i < blockCount; ++i)
        if (!parseBlock(s, get_u32le(s.image + blockTable + 4 * i), s.blocks[i])) return false;
    return bindImports(s, get_u32le(s.image + 16), get_u32le(s.image + 20));
}

void freeInstance() {
    // `haveInstance` says whether there is a data block to free; clearing the instance afterwards
    // makes a second call harmless.
    if (g_vm.haveInstance) mem_Free(g_vm.inst.data);
    g_vm.inst = MusicInstance{};
    g_vm.haveInstance = false;
}

// ---- The machine ----

enum class Flow { Next, EndSlice, EndScript };

// Script arithmetic wraps at 32 bits. Going through unsigned avoids signed overflow, which is
// undefined in C++: 2147483647 + 1 gives -2147483648.
int32_t wrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(uint32_t(a) + uint32_t(b)); }
int32_t wrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(uint32_t(a) - uint32_t(b)); }
int32_t wrapMul(int32_t a, int32_t b) { return static_cast<int32_t>(uint32_t(a) * uint32_t(b)); }
// Division and remainder by 0 give 0; the most negative value divided by -1 wraps to itself.
int32_t safeDiv(int32_t a, int32_t b) { return b == 0 ? 0 : (b == -1 ? wrapSub(0, a) : a / b); }
// A remainder by -1 is 0 for every value. It is handled apart because the most negative value % -1
// overflows.
int32_t safeRem(int32_t a, int32_t b) { return (b == 0 || b == -1) ? 0 : a % b; }
// Shift counts outside 0..31 shift every bit out.
int32_t shiftLeft(int32_t a, int32_t b) { return uint32_t(b) < 32 ? static_cast<int32_t>(uint32_t(a) << b) : 0; }
// The sign fills from the left, so a large count leaves -1 for negative values and 0 for the rest.
// Negative counts turn into large unsigned ones and end up here too.
int32_t shiftRight(int32_t a, int32_t b) { return uint32_t(b) < 32 ? a >> b : (a < 0 ? -1 : 0); }
// True is all bits set, so the bitwise instructions also work on truth values: ~-1 is 0.
int32_t truth(bool v) { return v ? -1 : 0; }

// The bytes [address, address + n) of one region, null when the tag names no region, the range
// leaves it, or a write is asked of the read-only script image.
const uint8_t* resolveAddress(const MusicScript& s, const MusicInstance& in, int32_t address, uint32_t n, bool write) {
    // With bit 31 set the tag becomes 8 or more and matches no region. With 16 variable bytes and
    // 8 local bytes, offset 4 in the locals is the same word as offset 20 in the instance, while 4
    // bytes at offset 16 in the variables are refused.
    const uint32_t a = static_cast<uint32_t>(address);
    const uint32_t offset = a & MUSIC_ADDRESS_OFFSET_MASK;
    const uint32_t vars = uint32_t(in.block->varSize);
    const uint8_t* base = nullptr;
    uint32_t size = 0;
    switch (a >> MUSIC_ADDRESS_TAG_SHIFT) {
    case MUSIC_REGION_VARS: base = in.data, size = vars; break;
    case MUSIC_REGION_LOCALS: base = in.data + vars, size = in.dataSize - vars; break;
    case MUSIC_REGION_INSTANCE: base = in.data, size = in.dataSize; break;
    case MUSIC_REGION_SCRIPT:
        if (write) return nullptr;
        base = s.image, size = s.size;
        break;
    default: return nullptr;
    }
    return uint64_t(offset) + n <= size ? base + offset : nullptr;
}

// Runs one slice. Operands are fetched through `fetchable`, data is reached through
// `resolveAddress`, and stack use is bounded by `push` and `pop`. Any breach goes to `fail`, after
// which the slice stops and the script ends. Both stacks belong to this object, so values and
// return positions do not outlive the slice.
class Machine {
public:
    Machine(MusicScript& s, MusicInstance& in) : s_(s), in_(in), b_(*in.block) {}

    MusicSliceResult run();

private:
    // Only the first fault is printed, with the file offset of its instruction. It returns false
    // so that callers can pair it with their own result in one return statement.
    bool fail(const char* what) {
        if (!fault_) std::fprintf(stderr, "MUSIC: script %s at offset %u\n", what, unsigned(opStart_));
        fault_ = true;
        return false;
    }
    bool fetchable(uint32_t n) {
        // The lower limit is the block's start and the upper one the end of the image. Jumps don't
        // check their targets, so a bad one is caught here on the next fetch.
        return pos_ >= b_.start && uint64_t(pos_) + n <= s_.size ? true : fail("runs outside its block");
    }
    uint8_t u8() { return fetchable(1) ? s_.image[pos_++] : 0; }
    uint16_t u16() {
        if (!fetchable(2)) return 0;
        pos_ += 2;
        return get_u16le(s_.image + pos_ - 2);
    }
    uint32_t u32() {
        if (!fetchable(4)) return 0;
        pos_ += 4;
        return get_u32le(s_.image + pos_ - 4);
    }
    void push(int32_t v) {
        if (sp_ == MUSIC_STACK_CELLS) {
            fail("overflows its value stack");
            return;
        }
        vals_[sp_++] = v;
    }
    int32_t pop() {
        // Gives 0 after reporting the fault, so the instruction can run to its end; `run` then
        // discards the slice.
        if (sp_ == 0) return fail("pops an empty value stack"), 0;
        return vals_[--sp_];
    }
    void binary(int32_t (*f)(int32_t, int32_t)) {
        // The right operand was pushed last and comes off first: pushing 7 and then 3 makes
        // instruction 17 give 4.
        const int32_t b = pop();
        const int32_t a = pop();
        push(f(a, b));
    }
    void unary(int32_t (*f)(int32_t)) { push(f(pop())); }
    void goTo(uint32_t position) {
        pos_ = position;
        // Tells `table` that the entry changed the position itself, so it must not be set back to
        // the end of the table.
        moved_ = true;
    }
    void jumpIf(bool take, uint32_t t) {
        // Jump targets count from the code base, while the call instruction 52 counts from the
        // block's start.
        if (take) goTo(b_.codeBase + t);
    }
    // Writable bytes [offset, offset + n) of a region, null (and a fault) when not all inside it.
    uint8_t* area(MusicRegion region, uint32_t offset, uint32_t n) {
        const uint8_t* p = resolveAddress(s_, in_, music_MakeAddress(region, offset), n, true);
        if (!p) return fail("addresses outside its data"), nullptr;
        return const_cast<uint8_t*>(p);
    }
    void pushWord(MusicRegion region, uint32_t offset) {
        if (const uint8_t* p = area(region, offset, 4)) push(get_i32le(p));
    }
    void popWord(MusicRegion region, uint32_t offset) {
        const int32_t v = pop();
        if (uint8_t* p = area(region, offset, 4)) put_i32le(p, v);
    }
    // Changes one byte without carrying into the next: adding 1 to the word 0x1FF leaves 0x100.
    void addByte(MusicRegion region, uint32_t offset, int delta) {
        if (uint8_t* p = area(region, offset, 1)) *p = static_cast<uint8_t>(*p + delta);
    }
    void copyWords(MusicRegion region, uint32_t dest, uint32_t bytes);
    void popParameters(uint32_t count);
    Flow enterState(int32_t state);
    Flow callNative(uint8_t slot);
    Flow table();
    Flow exec(uint8_t op);

    MusicScript& s_;
    MusicInstance& in_;
    const MusicBlock& b_;
    uint32_t pos_ = 0;
    // File offset of the instruction's opcode; faults report it and the table instruction measures
    // its length from it.
    uint32_t opStart_ = 0;
    bool fault_ = false;
    bool moved_ = false;
    int sp_ = 0;
    int csp_ = 0;
    int32_t vals_[MUSIC_STACK_CELLS];
    uint32_t calls_[MUSIC_STACK_CELLS];
};

// Copies `bytes` (whole words, the last first) from a popped script address to offset `dest` of
// a writable region; the source may lie in any region, the whole copy inside it.
void Machine::copyWords(MusicRegion region, uint32_t dest, uint32_t bytes) {
    const int32_t src = pop();
    // Bytes beyond whole words are dropped, so 10 copies 8, and 3 copies nothing though the
    // address is still popped and checked.
    const uint32_t n = bytes / 4 * 4;
    const uint8_t* from = resolveAddress(s_, in_, src, n, false);
    uint8_t* to = from ? area(region, dest, n) : nullptr;
    if (!from) fail("copies from outside its regions");
    if (!from || !to) return;
    // Going from the last word down keeps the source words intact when the destination overlaps
    // them from above.
    for (uint32_t w = n / 4; w-- > 0;) std::memmove(to + 4 * w, from + 4 * w, 4);
}

// Pops `count` cells into the parameter area, the first pushed at its start.
void Machine::popParameters(uint32_t count) {
    // With a count of 2, the top cell goes to the area's offset 4 and the one below it to offset
    // 0. The loop stops at the first fault.
    for (uint32_t i = count; i-- > 0 && !fault_;) popWord(MUSIC_REGION_LOCALS, b_.paramOffset + 4 * i);
}

Flow Machine::enterState(int32_t state) {
    if (state < 0 || uint32_t(state) >= b_.states.size() || b_.states[uint32_t(state)] == 0)
        return fail("enters a state it does not have"), Flow::EndSlice;
    // The state number is a record for saving and queries; execution follows the position. The
    // slice ends here, so the new state starts on the next one with an empty value stack.
    in_.state = state;
    goTo(b_.states[uint32_t(state)]);
    return Flow::EndSlice;
}

Flow Machine::callNative(uint8_t slot) {
    const MusicNativeFn fn = slot < s_.imports.size() ? s_.imports[slot] : nullptr;
    // The native gets a pointer to the top cell and the depth. Its arguments stay on the stack
    // with the result pushed above them, so the script has to drop them, for example with
    // instruction 15. On an empty stack the array start is passed with depth 0.
    push(fn ? fn(sp_ ? &vals_[sp_ - 1] : vals_, sp_) : 0);
    return Flow::Next;
}

// Instruction 53: runs the one instruction of the entry the popped value selects.
Flow Machine::table() {
    const uint32_t count = u8();
    u8();
    const uint32_t size = u8();
    const uint32_t length = u8();
    // The length byte counts from the opcode, and the entries start 5 bytes after it. With 3
    // entries of 5 bytes and length 20, the value 2 runs the entry at offset 15 and continues at
    // offset 20.
    const uint32_t after = opStart_ + length;
    // Taken as unsigned, so a negative value is past the count and selects no entry, like any
    // other value that is too large.
    const uint32_t v = static_cast<uint32_t>(pop());
    Flow flow = Flow::Next;
    moved_ = false;
    if (v < count && !fault_) {
        pos_ += v * size;
        const uint8_t op = u8();
        if (op == kOpTable) return fail("nests a table instruction"), Flow::EndSlice;
        if (op != 0 && !fault_) flow = exec(op);
    }
    // Without a jump, execution goes on after the whole table, not at the next entry. This holds
    // for an entry that ends the slice as well.
    if (!moved_) pos_ = after;
    return flow;
}

Flow Machine::exec(uint8_t op) {
    switch (op) {
    case 0:
    case 13:
    case 14:
    case 31:
    case 38:
    case 39:
    case 44:
    case 45:
    case 46:
    case 47:
    case 54:
    case 55:
    // These opcodes have no operands and no effect, but each one still counts as a step of the
    // slice.
    case 60: break;
    case 1: push(u8()); break;
    case 2: push(static_cast<int32_t>(u32())); break;
    case 3: pushWord(MUSIC_REGION_VARS, u8()); break;
    case 4: pushWord(MUSIC_REGION_LOCALS, u8()); break;
    case 5:
        push(music_MakeAddress(MUSIC_REGION_VARS, u8()));
        // The operand takes two bytes and only the first is the offset; the second must still be
        // read to reach the next opcode.
        u8();
        break;
    case 6:
        push(music_MakeAddress(MUSIC_REGION_LOCALS, u8()));
        u8();
        break;
    case 7: {
        const uint8_t i = u8();
        if (i >= b_.pointers.size()) return fail("reads a pointer it does not have"), Flow::EndSlice;
        push(music_MakeAddress(MUSIC_REGION_SCRIPT, b_.start + b_.pointers[i]));
        break;
    }
    case 8: popWord(MUSIC_REGION_VARS, u8()); break;
    case 9: popWord(MUSIC_REGION_LOCALS, u8()); break;
    case 10:
    case 11: {
        const uint8_t off = u8();
        const uint8_t size = u8();
        copyWords(op == 10 ? MUSIC_REGION_VARS : MUSIC_REGION_LOCALS, off, size);
        break;
    }
    case 12: push(music_MakeAddress(MUSIC_REGION_INSTANCE, 0)); break;
    case 15: sp_ = 0; break;
    case 16: binary(wrapAdd); break;
    case 17: binary(wrapSub); break;
    case 18: binary(wrapMul); break;
    case 19: binary(safeDiv); break;
    case 20: binary(safeRem); break;
    // Both operands were evaluated and popped before the test, so there is no short circuit.
    case 21: binary([](int32_t a, int32_t b) { return truth(a && b); }); break;
    case 22: binary([](int32_t a, int32_t b) { return truth(a || b); }); break;
    case 23: binary([](int32_t a, int32_t b) { return a & b; }); break;
    case 24: binary([](int32_t a, int32_t b) { return a | b; }); break;
    case 25: binary([](int32_t a, int32_t b) { return a ^ b; }); break;
    case 26: unary([](int32_t a) { return wrapSub(0, a); }); break;
    case 27: unary([](int32_t a) { return ~a; }); break;
    case 28: binary(shiftLeft); break;
    case 29: binary(shiftRight); break;
    case 30: unary([](int32_t a) { return truth(a == 0); }); break;
    case 32: binary([](int32_t a, int32_t b) { return truth(a == b); }); break;
    case 33: binary([](int32_t a, int32_t b) { return truth(a != b); }); break;
    case 34: binary([](int32_t a, int32_t b) { return truth(a >= b); }); break;
    case 35: binary([](int32_t a, int32_t b) { return truth(a <= b); }); break;
    case 36: binary([](int32_t a, int32_t b) { return truth(a > b); }); break;
    case 37: binary([](int32_t a, int32_t b) { return truth(a < b); }); break;
    case 40: addByte(MUSIC_REGION_VARS, u8(), 1); break;
    case 41: addByte(MUSIC_REGION_VARS, u8(), -1); break;
    case 42: addByte(MUSIC_REGION_LOCALS, u8(), 1); break;
    case 43: addByte(MUSIC_REGION_LOCALS, u8(), -1); break;
    case 48: goTo(b_.codeBase + u32()); break;
    case 49: {
        const uint32_t t = u32();
        jumpIf(pop() == 0, t);
        break;
    }
    case 50: {
        const uint32_t t = u32();
        jumpIf(pop() != 0, t);
        break;
    }
    case 51:
        u8();
        push(0);
        break;
    case 52: {
        const uint32_t t = u32();
        if (csp_ == MUSIC_STACK_CELLS) return fail("overflows its call stack"), Flow::EndSlice;
        // The position is already past the operand, so the matching return continues with the
        // following instruction.
        calls_[csp_++] = pos_;
        goTo(b_.start + t);
        break;
    }
    case kOpTable: return table();
    case 56: popParameters(u8()); break;
    case 57:
        // A return with no call pending in this slice ends the script.
        if (csp_ == 0) return Flow::EndScript;
        goTo(calls_[--csp_]);
        break;
    case 58: return Flow::EndSlice;
    case 59: return enterState(u8());
    // Selecting a segment gives the player bytes to stream, so the slice ends and the script next
    // runs when they are used up or an event is raised.
    case 61: music_PlaySegment(u16()); return Flow::EndSlice;
    case 62: music_PlaySegment(u8()); return Flow::EndSlice;
    case 63: return enterState(b_.startState);
    case 64: return callNative(u8());
    default: return fail("holds an unknown instruction"), Flow::EndSlice;
    }
    return Flow::Next;
}

MusicSliceResult Machine::run() {
    pos_ = in_.position;
    if (in_.event) {
        const uint8_t event = in_.event;
        // Cleared before the handler starts, so an event is delivered once; a block with no
        // handler drops it.
        in_.event = 0;
        if (b_.eventEntry) {
            // Set up as a call, so the handler's return resumes the interrupted position. The
            // handler finds the event number and a 0 on the stack; instruction 56 with count 2
            // stores the event at the start of the parameter area and the 0 in the next word.
            calls_[csp_++] = pos_;
            push(event);
            push(0);
            pos_ = b_.eventEntry;
        }
    }
    int counted = 0;
    // The hard limit stops a script that loops with values left on its stack, which the softer
    // limit below would never end.
    for (int steps = 0; steps < MUSIC_SLICE_LIMIT; ++steps) {
        opStart_ = pos_;
        const uint8_t op = u8();
        const Flow flow = fault_ ? Flow::EndSlice : exec(op);
        if (fault_) break;
        if (flow == Flow::EndScript) {
            in_.ended = true;
            return MUSIC_SLICE_ENDED;
        }
        // After 32 steps the slice ends at the first instruction that leaves the value stack
        // empty, because the stack is not kept and pending values would be lost.
        if (flow == Flow::EndSlice || (++counted >= kSliceSteps && sp_ == 0)) break;
    }
    if (fault_) {
        in_.ended = true;
        return MUSIC_SLICE_FAULT;
    }
    // Reached only without a fault or a script end, so the stored position is where the next slice
    // continues.
    in_.position = pos_;
    return MUSIC_SLICE_DONE;
}

// Leaves out ended instances, which still hold their data until they are freed.
MusicInstance* runningInstance() { return g_vm.haveInstance && !g_vm.inst.ended ? &g_vm.inst : nullptr; }

}  // namespace

// The table is kept by pointer and searched only while a script loads; a later change does not
// rebind a script already loaded.
void music_RegisterNatives(const MusicNative* table, int count) {
    g_vm.natives = table;
    g_vm.nativeCount = table ? count : 0;
}

// Takes ownership of the image: it is freed here on failure, or later by `music_FreeScript`. The
// previous script is gone even when the new one is refused.
MusicScript* music_LoadScriptImage(void* image, int32_t size) {
    music_FreeScript();
    if (!image) return nullptr;
    MusicScript* s = new (std::nothrow) MusicScript;
    if (!s || size < 0) {
        delete s;
        mem_Free(image);
        return nullptr;
    }
    s->image = static_cast<uint8_t*>(image);
    s->size = static_cast<uint32_t>(size);
    if (s->size > kMaxImageBytes || !parseScript(*s)) {
        std::fprintf(stderr, "MUSIC: not a valid music script\n");
        mem_Free(image);
        delete s;
        return nullptr;
    }
    return g_vm.script = s;
}

MusicScript* music_LoadScript(const char* path) {
    music_FreeScript();
    if (!path || !file_Exists(path)) return nullptr;
    const int32_t size = file_FileSizeEx(path);
    void* image = size >= 0 ? file_LoadFileEx(path) : nullptr;
    return image ? music_LoadScriptImage(image, size) : nullptr;
}

void music_FreeScript() {
    // The instance goes first because it points into the script's blocks.
    freeInstance();
    if (!g_vm.script) return;
    mem_Free(g_vm.script->image);
    delete g_vm.script;
    g_vm.script = nullptr;
}

// A null or unknown name falls back to the first block. If the data block can't be allocated, no
// instance is left and `music_ScriptRunning` gives 0.
void music_BeginScript(const char* blockName) {
    freeInstance();
    if (!g_vm.script || g_vm.script->blocks.empty()) return;
    const MusicBlock* block = &g_vm.script->blocks[0];
    for (const MusicBlock& b : g_vm.script->blocks)
        if (blockName && std::strcmp(b.name, blockName) == 0) {
            block = &b;
            break;
        }
    MusicInstance& in = g_vm.inst;
    in.block = block;
    in.dataSize = uint32_t(block->varSize) + uint32_t(block->localSize);
    // Asks for at least 4 bytes, so a block without variables or locals still gets an allocation
    // and null keeps meaning failure.
    in.data = static_cast<uint8_t*>(mem_AllocNamed(in.dataSize ? in.dataSize : 4, 0, 0, "Script Data Block"));
    if (!in.data) return;
    std::memset(in.data, 0, in.dataSize);
    g_vm.haveInstance = true;
    in.state = block->startState;
    const bool haveStart = in.state >= 0 && uint32_t(in.state) < block->states.size();
    // Position 0 lies before every block, so a missing start state makes the first slice fault on
    // its first fetch and end the script.
    in.position = haveStart ? block->states[uint32_t(in.state)] : 0;
}

void music_EndScript() { freeInstance(); }

int music_ScriptRunning() { return runningInstance() ? 1 : 0; }

MusicSliceResult music_RunSlice() {
    MusicInstance* in = runningInstance();
    if (!in) return MUSIC_SLICE_ENDED;
    Machine m(*g_vm.script, *in);
    return m.run();
}

// The slice runs before this returns, so the handler may already have selected a new segment for
// the player. Event 0 is refused because it marks that no event is waiting.
MusicSliceResult music_RaiseEvent(int event) {
    MusicInstance* in = runningInstance();
    if (!in || event < 1 || event > 255) return MUSIC_SLICE_ENDED;
    in->event = static_cast<uint8_t>(event);
    return music_RunSlice();
}

// The pointer leads into the instance's data block and is good only until that is freed. The whole
// word must fit: with 10 variable bytes, variable 1 ends at 8 and is given, while variable 2 would
// end at 12 and gives null.
int32_t* music_ScriptVarAddress(int n) {
    if (!g_vm.haveInstance || n < 0 || int64_t(n) * 4 + 4 > g_vm.inst.block->varSize) return nullptr;
    return reinterpret_cast<int32_t*>(g_vm.inst.data + 4 * n);
}

void music_SetScriptVar(int n, int32_t value) {
    if (int32_t* p = music_ScriptVarAddress(n)) put_i32le(p, value);
}

int32_t music_ScriptVarBytes() { return g_vm.haveInstance ? g_vm.inst.block->varSize : 0; }

uint8_t* music_ScriptData(int32_t address, int32_t bytes) {
    if (!g_vm.haveInstance || bytes < 0) return nullptr;
    // Asks for write access, so addresses in the script image give null here;
    // `music_ScriptConstData` accepts them for reading.
    return const_cast<uint8_t*>(resolveAddress(*g_vm.script, g_vm.inst, address, uint32_t(bytes), true));
}

const uint8_t* music_ScriptConstData(int32_t address, int32_t bytes) {
    if (!g_vm.haveInstance || bytes < 0) return nullptr;
    return resolveAddress(*g_vm.script, g_vm.inst, address, uint32_t(bytes), false);
}

int32_t music_ScriptState() { return g_vm.haveInstance ? g_vm.inst.state : -1; }

int32_t music_ScriptPosition() {
    // Relative to the block's start, which is the form the save record stores.
    return g_vm.haveInstance ? static_cast<int32_t>(g_vm.inst.position - g_vm.inst.block->start) : -1;
}

// Saves whole variable words up to the limit, then position and state; locals are not included.
// Without an instance the record is all zeros, and `music_RestoreScriptState` refuses it because
// its size word is not 144.
int music_SaveScriptState(uint8_t record[MUSIC_SAVE_BYTES]) {
    std::memset(record, 0, MUSIC_SAVE_BYTES);
    if (!g_vm.haveInstance) return 0;
    const int n = std::min(g_vm.inst.block->varSize / 4, int32_t(MUSIC_SAVE_VARS));
    put_i32le(record, MUSIC_SAVE_BYTES);
    put_i32le(record + 4, n);
    std::memcpy(record + 8, g_vm.inst.data, size_t(n) * 4);
    put_i32le(record + 136, music_ScriptPosition());
    put_i32le(record + 140, g_vm.inst.state);
    return 1;
}

int music_RestoreScriptState(const uint8_t record[MUSIC_SAVE_BYTES]) {
    if (!runningInstance() || get_i32le(record) != MUSIC_SAVE_BYTES) return 0;
    // The count is limited to what this block and the record can hold, so neither side of the copy
    // is overrun.
    const int32_t n =
        std::clamp(get_i32le(record + 4), 0, std::min(g_vm.inst.block->varSize / 4, int32_t(MUSIC_SAVE_VARS)));
    std::memcpy(g_vm.inst.data, record + 8, size_t(n) * 4);
    // Not checked here; the next slice tests the position on its first fetch and faults if it is
    // outside the allowed range.
    g_vm.inst.position = g_vm.inst.block->start + get_u32le(record + 136);
    g_vm.inst.state = get_i32le(record + 140);
    return 1;
}
