// The auto-restart file's reader: the input is taken as "autores.bin" bytes; a file it accepts must
// have set up a dedicated host with a mission cycle inside the table.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "frontend/cfg.h"
#include "frontend/mpmenu.h"
#include "frontend/mtable.h"
#include "net/netmode.h"
#include "server/server_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An even-length input shorter than the file stands for the file's start (the rest zero), so the
    // checks past the header are reached without a 241,795-byte input; an odd length keeps its own
    // length and meets the size check.
    static std::vector<uint8_t> bytes(kAutoResSize);
    const bool whole = size == kAutoResSize;
    if (!whole) {
        std::fill(bytes.begin(), bytes.end(), 0);
        for (size_t i = 0; i < size && i < kAutoResSize; ++i) bytes[i] = data[i];
    }
    srvlog_Reset();
    netmode_Reset();
    const int32_t r = mpmenu_ApplyAutoRestart(whole ? data : bytes.data(), whole || size % 2 ? size : kAutoResSize);
    if (r == 1) {
        if (!server_IsNetworked() || !server_IsHost()) std::abort();
        if (srvlog_State.cycleCount < 1 || srvlog_State.cycleCount > mtable_State.count) std::abort();
        if (cfg_Settings.player_index < 0 || cfg_Settings.player_index > 4) std::abort();
    }
    mtable_Reset();
    return 0;
}
