/*
 * Makes a list of damaged copies of one good saved game, each with a label saying what is wrong.
 * Most copies differ from the good file in a single 32-bit word; the last two are shortened
 * instead. Places inside a section are found by reading the section's offset from the good file's
 * directory and adding a fixed distance, so those distances must follow the saved layout. Cases
 * that need certain contents are left out when the good file lacks them.
 */
#include "save_mutator.h"

namespace fixtures {
namespace {

// Also the smallest file accepted. It takes in every directory word used here, the furthest being
// entry 36's word 0 at byte 792.
constexpr size_t kSaveMutHeader = 1064;
constexpr size_t kSaveMutDir = 216;

// Reads little-endian. Past the end it gives 0, the same as a stored zero, so a condition that
// wants a 1 simply fails there.
uint32_t saveMutGet(const std::vector<uint8_t>& b, size_t at) {
    return at + 4 > b.size()
               ? 0
               : uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// A word that does not fit whole is not written at all, so a variant's offset must lie inside the
// file or its bytes stay equal to the good ones.
void saveMutPut(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (at + 4 > b.size()) return;
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Word 0 of an entry is the section's offset, word 1 its element count and word 2 its size. Entry
// 27's size is at 216 + 432 + 8 = 656.
size_t saveMutEntry(int entry, int word) { return kSaveMutDir + 16 * size_t(entry) + 4 * size_t(word); }

}  // namespace

std::vector<SaveMutation> saveHostileMutations(const std::vector<uint8_t>& good) {
    std::vector<SaveMutation> out;
    if (good.size() < kSaveMutHeader) return out;
    // Each call starts from a fresh copy of the good file, so damage never adds up and a refusal
    // can be traced to one word.
    auto word = [&](const char* what, size_t at, uint32_t value) {
        SaveMutation m{what, good};
        saveMutPut(m.bytes, at, value);
        out.push_back(m);
    };
    const uint32_t item = saveMutGet(good, saveMutEntry(1, 0));
    const uint32_t doors = saveMutGet(good, saveMutEntry(24, 0));
    const uint32_t stats = saveMutGet(good, saveMutEntry(26, 0));
    word("header size word above 1064", 0, 1065);
    word("foreign magic", 4, 0x43313037);
    // Flipping one bit gives a different value whatever the file holds, which a fixed number would
    // not.
    word("another build of the mission", 56, saveMutGet(good, 56) ^ 1);
    word("section offset past the end", saveMutEntry(2, 0), 0xFFFFFFF0u);
    // Times an element size of 16 this count is exactly 2^32, which is 0 in 32 bits.
    word("element count overflowing 32 bits", saveMutEntry(1, 1), 0x10000000u);
    word("script block one byte short", saveMutEntry(27, 2), 6299);
    word("events the mission does not have", saveMutEntry(19, 1), 1);
    word("snapshot naming a person's slot in the items", item + 32, 1);
    word("snapshot naming a slot outside the block", item + 32, 0x7FFFFFFF);
    word("link outside the object block", item + 184, 100000);
    word("think code out of range", item + 1452, 7);
    word("door state out of range", doors, 0x04040404);
    const uint32_t counts = saveMutGet(good, saveMutEntry(5, 0));
    word("weapon count naming another ammunition class", counts + 12, 5);
    word("negative rounds in a shared clip", counts + 16, 0x80000000u);
    word("weapon slot clip below -1", counts + 360 + 8, 0xFFFFFFFEu);
    word("no saves allowed", stats, 0);
    word("events' evaluation quarter out of range", stats + 112, 4);
    word("host timer out of range", stats + 76, 0x7FFFFFFFu);
    word("world tick count below zero", stats + 64, 0xFFFFFFFFu);
    const uint32_t record = saveMutGet(good, saveMutEntry(3, 0));
    word("player record naming another player object", record, 7);
    word("player weapon slot past the block", record + 64, 250);
    word("player marker outside the object block", record + 124 + 4, 0x7FFFFFFFu);
    // The route's flags (word 3424 on): the last listed entry's done bit, past any saved list.
    word("player route word neither kept nor absent", record + 3424, 2);
    // Byte 92 is word 23 counted from 3428, and the value sets its top bit alone.
    word("player route flag past its listed markers", record + 3428 + 92, 0x80000000u);
    // The record's gunship part (word 3200 on): kept only for a player who flies the gunship.
    if (saveMutGet(good, record + 3200) == 0)
        word("player record keeping a gunship the player does not fly", record + 3200, 1);
    const uint32_t block = saveMutGet(good, saveMutEntry(35, 0));
    word("weapon slot naming an unknown weapon", block + 48, 77777);
    word("weapon slot's state out of range", block + 36, 9);
    word("weapon slot's heat above its maximum", block + 80, 0x00150000u);
    word("light switch neither on nor off", saveMutGet(good, saveMutEntry(36, 0)), 5);
    if (saveMutGet(good, saveMutEntry(30, 1)) == 1) {
        const uint32_t nav = saveMutGet(good, saveMutEntry(30, 0));
        word("navigation block for a graph of another size", nav + 1024, saveMutGet(good, nav + 1024) + 1);
        // Only the size in the directory grows; the block's own bytes stay as they were.
        word("navigation block one byte longer than its contents", saveMutEntry(30, 2),
             saveMutGet(good, saveMutEntry(30, 2)) + 1);
    }
    word("more saves left than allowed", stats, 0x0503);
    // The first person snapshot, when the file holds one with its extension.
    const uint32_t person = saveMutGet(good, saveMutEntry(2, 0));
    // With a count of 0 there is no snapshot at the offset, so the count is tested before the
    // extension word.
    if (saveMutGet(good, saveMutEntry(2, 1)) > 0 && saveMutGet(good, person + 1288) == 1) {
        word("person's extension word out of range", person + 1288, 2);
        word("person's target outside the object block", person + 476, 0x80000000u);
        word("person's navigation node out of range", person + 488, 0x7FFF);
        word("person's focus outside the object block", person + 1296, 100000);
        word("second function word out of range", person + 1456, 1);
    }
    SaveMutation cut{"cut inside the header", good};
    cut.bytes.resize(1000);
    out.push_back(cut);
    // The shorter copy is already in the list, so the variable can be filled anew from the whole
    // file.
    cut = {"last byte missing", good};
    cut.bytes.pop_back();
    out.push_back(cut);
    return out;
}

}  // namespace fixtures
