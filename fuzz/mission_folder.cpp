// The single-player mission table over a folder of hostile missions: the input is split at zero-byte
// runs of four into a ".bms" header and blocks, its text bank and "MisList.txt"; the table is built
// from the working folder and the host table scanned.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/mtable.h"
#include "frontend/profile.h"

namespace {

void fuzzWrite(const char* name, const uint8_t* data, size_t size) {
    if (FILE* f = std::fopen(name, "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

// The next part of the input, up to a run of four zero bytes.
size_t fuzzPart(const uint8_t* data, size_t size, size_t at, size_t* next) {
    for (size_t i = at; i + 4 <= size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 0 && data[i + 3] == 0 && i - at >= 616) {
            *next = i + 4;
            return i - at;
        }
    }
    *next = size;
    return size - at;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // The folder of the run is a private one, entered for each input and left again, so that the
    // corpus paths given relative to the starting folder stay valid.
    static char home[4096] = {};
    static char dir[] = "/tmp/mission_folder_XXXXXX";
    if (!home[0] && (!getcwd(home, sizeof home) || !mkdtemp(dir))) return 0;
    if (chdir(dir) != 0) return 0;
    size_t next = 0;
    const size_t a = fuzzPart(data, size, 0, &next);
    fuzzWrite("fuzz.bms", data, a);
    size_t after = next;
    const size_t b = after < size ? fuzzPart(data, size, after, &next) : 0;
    fuzzWrite("fuzz.bin", data + after, b);
    fuzzWrite("MisList.txt", data + next, size - next);
    profile_State.current = &profile_State.pilots[0];
    spmenu_LoadMisList(kSpExcludeMask);
    spmenu_AllCampaignsDone();
    spmenu_ScanMissions(0xFFFFFFFFu);
    mtable_Reset();
    if (chdir(home) != 0) std::abort();
    return 0;
}
