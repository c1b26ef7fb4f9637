// Key-help pages from any command table and any key-help bank: the pages are built, stepped 40
// times both ways and drawn (help page and legend) on the null device. Input: a byte n, then n
// command records of 16 bytes (index, category, order, key, mouse, modifier key, flags, names),
// then the key-help bank file.
#include <cstdint>
#include <cstring>

#include "character/cmd.h"
#include "character/cmdact.h"
#include "engine/mem.h"
#include "engine/text.h"
#include "hud/keyhelp.h"
#include "input_file.h"
#include "null_device.h"
#include "textbank_writer.h"

namespace {

int16_t keyhelpFuzz16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz_NullDevice();
    std::memset(cmd_State.table, 0, sizeof cmd_State.table);
    size_t at = 1;
    for (int32_t n = 0; n < data[0] && at + 16 <= size; ++n, at += 16) {
        const uint8_t* r = data + at;
        CommandDef& c = cmd_State.table[(r[0] | r[1] << 8) % kCommandSlots];
        c.number = 1;
        c.category = r[2];
        c.textId = uint32_t(r[3]) * 997u;
        c.key = keyhelpFuzz16(r + 4);
        c.mouse = keyhelpFuzz16(r + 6);
        c.modKey = keyhelpFuzz16(r + 8);
        c.flags = uint32_t(r[10]) << 7;
        std::memset(c.display, r[11] | 1, sizeof c.display);  // names without an end
        std::memset(c.name, r[12] | 1, sizeof c.name);
    }
    // A game bank must be loaded for the key-help bank to be searched.
    static const std::vector<uint8_t> game = fixtures::buildTextBank({{"Hud", {{"hud_map_legend", "Legend"}}}});
    const FuzzMemoryFile gameFile("game.bin", game.data(), game.size());
    const FuzzMemoryFile file("keyhelp.bin", data + at, size - at);
    text_Reset();
    text_State.gameBank = text_LoadBank(gameFile.name(), 4096);
    text_State.keyHelpBank = text_LoadBank(file.name(), 4097);
    keyhelp_BuildPages();
    for (int32_t step = 0; step < 40; ++step) {
        keyhelp_StepPage(step < 20 ? 1 : 0);
        if (keyhelp_State.page < 0 || keyhelp_State.page >= (keyhelp_State.pageCount ? keyhelp_State.pageCount : 1))
            __builtin_trap();
    }
    cmdact_State.helpPage = 1;
    keyhelp_Draw();
    cmdact_State.mapHelpPage = 1;
    keyhelp_Draw();
    cmdact_State.helpPage = cmdact_State.mapHelpPage = 0;
    mem_Free(text_State.gameBank);
    mem_Free(text_State.keyHelpBank);
    text_Reset();
    keyhelp_Reset();
    return 0;
}
