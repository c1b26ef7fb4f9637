// Writes the small seed corpus of the key-help pages fuzz target: make_keyhelp_seeds <corpus
// folder>. A seed is a count byte, that many 16-byte command records and a key-help bank.
#include <cstdio>
#include <string>
#include <vector>

#include "textbank_writer.h"

namespace {

// One record: table index, category, order, key, mouse, modifier key, flags >> 7, name bytes.
void keyhelpSeedRecord(std::vector<uint8_t>& out, int index, int category, int order, int key, int mouse, int mod,
                       int flags) {
    const uint8_t r[16] = {uint8_t(index),
                           uint8_t(index >> 8),
                           uint8_t(category),
                           uint8_t(order),
                           uint8_t(key),
                           uint8_t(key >> 8),
                           uint8_t(mouse),
                           uint8_t(mouse >> 8),
                           uint8_t(mod),
                           uint8_t(mod >> 8),
                           uint8_t(flags),
                           'D',
                           'k',
                           0,
                           0,
                           0};
    out.insert(out.end(), r, r + 16);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_keyhelp_seeds <corpus folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::vector<uint8_t> bank = fixtures::buildTextBank(fixtures::keyHelpSections());

    // Thirty weapons commands (two pages), two movement commands, a marked Ctrl+Alt binding with a
    // mouse button, and one command of the unlisted category 11.
    std::vector<uint8_t> pages = {34};
    for (int i = 0; i < 30; ++i) keyhelpSeedRecord(pages, i, 2, i + 1, 0x41 + i % 26, 0, 0, 0);
    keyhelpSeedRecord(pages, 40, 1, 0, 0x26, 0, 0, 0);
    keyhelpSeedRecord(pages, 41, 1, 5, 0, 2, 0x10, 0);
    keyhelpSeedRecord(pages, 42, 10, 1, 0x41, 1, 0, 0x7);  // flags 0x380: Alt, Ctrl, marked
    keyhelpSeedRecord(pages, 43, 11, 1, 0x42, 0, 0, 0);
    pages.insert(pages.end(), bank.begin(), bank.end());

    // Many categories: more pages than the table holds, and no bank.
    std::vector<uint8_t> many = {48};
    for (int i = 0; i < 48; ++i) keyhelpSeedRecord(many, 100 + i, 20 + i, 1, 0xDB, 1024, 0, 0);

    const bool ok = fixtures::writeBytes(dir + "/pages", pages) && fixtures::writeBytes(dir + "/many_categories", many);
    if (!ok) std::fprintf(stderr, "make_keyhelp_seeds: cannot write %s\n", fixtures::writeFailure().c_str());
    return ok ? 0 : 1;
}
