// One program holds every fuzz target, so the sanitizer build links the game once for all of them
// rather than once for each. The build compiles each target's file with its entry points renamed
// to brannochFuzzRun_<target> and brannochFuzzInit_<target>, and links "fuzz_<target>" to this
// program: the name it is started by picks the target, or BRANNOCH_FUZZ_TARGET when that name
// names none.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "program/game_commands.h"
#include "program/main.h"

#define FUZZ_TARGET(name)                                                    \
    extern "C" int brannochFuzzRun_##name(const uint8_t* data, size_t size); \
    extern "C" [[gnu::weak]] int brannochFuzzInit_##name(int* argc, char*** argv);
#include "fuzz_target_list.inc"
#undef FUZZ_TARGET

namespace {

struct FuzzTarget {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
    int (*init)(int* argc, char*** argv);  // null for a target with nothing to set up
};

const FuzzTarget kFuzzTargets[] = {
#define FUZZ_TARGET(name) {#name, brannochFuzzRun_##name, brannochFuzzInit_##name},
#include "fuzz_target_list.inc"
#undef FUZZ_TARGET
};

const FuzzTarget* findFuzzTarget(const char* name) {
    if (!name) return nullptr;
    for (const FuzzTarget& t : kFuzzTargets)
        if (std::strcmp(t.name, name) == 0) return &t;
    return nullptr;
}

// The target this process runs, chosen once at start.
const FuzzTarget*& chosenFuzzTarget() {
    static const FuzzTarget* chosen = nullptr;
    return chosen;
}

}  // namespace

// The address checker's quarantine of freed blocks: 16 MB instead of 256. It still holds more than
// a whole run of any target frees (the fuzzer's copy of the input, the tables a load sized from
// it), so a block freed during a run stays there, and a use of it is still caught, until well after
// the run ends. With the full quarantine every run's input copy and tables land in memory last
// touched 256 MB of frees ago, faulted in and out of the caches afresh: for a mission load, about a
// third of each run's time.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const char* self = (argc && *argc > 0) ? (*argv)[0] : "";
    const char* base = std::strrchr(self, '/');
    base = base ? base + 1 : self;
    const char* name = std::strncmp(base, "fuzz_", 5) == 0 ? base + 5 : nullptr;
    const FuzzTarget* t = findFuzzTarget(name);
    if (!t) t = findFuzzTarget(std::getenv("BRANNOCH_FUZZ_TARGET"));
    if (!t) {
        std::fprintf(stderr, "no fuzz target is named by \"%s\" or BRANNOCH_FUZZ_TARGET; the targets:\n", base);
        for (const FuzzTarget& each : kFuzzTargets) std::fprintf(stderr, "  %s\n", each.name);
        std::exit(2);
    }
    program_InstallGameCommands();  // the commands and characters reach the game as in the program
    chosenFuzzTarget() = t;
    main_RegisterClasses();  // the item classes and models bind the game's functions
    return t->init ? t->init(argc, argv) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return chosenFuzzTarget()->run(data, size); }
