// rec_make <out> <mission> @<tick> <command> [p1 p2 p3] [@<tick> <command> [p1 p2 p3]] ...
// Writes a recording for the mission: each entry starts with its tick marked by '@', then the
// command number (0x80000000 added for the alternate bit, any base strtoul reads) and up to three
// parameters (missing ones are 0).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rec_writer.h"
#include "write_bytes.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: rec_make <out> <mission> @<tick> <command> [p1 p2 p3] ...\n");
    return 2;
}

bool parseNumber(const char* text, long long low, long long high, long long* out) {
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 0);
    if (!text[0] || *end || errno || v < low || v > high) return false;
    *out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return usage();
    fixtures::Recording r;
    r.missionFile = argv[2];
    if (r.missionFile.size() > 35) {
        std::fprintf(stderr, "rec_make: mission name %s is longer than 35 characters\n", argv[2]);
        return 2;
    }
    for (int i = 3; i < argc;) {
        long long tick = 0, command = 0;
        if (argv[i][0] != '@' || !parseNumber(argv[i] + 1, 0, 0x7FFFFFFF, &tick)) return usage();
        if (i + 1 >= argc || !parseNumber(argv[i + 1], 0, 0xFFFFFFFFll, &command)) return usage();
        fixtures::RecCommand c{uint32_t(command), int32_t(tick)};
        int32_t* params[3] = {&c.param1, &c.param2, &c.param3};
        i += 2;
        for (int p = 0; p < 3 && i < argc && argv[i][0] != '@'; ++p, ++i) {
            long long v = 0;
            if (!parseNumber(argv[i], -0x80000000ll, 0x7FFFFFFF, &v)) return usage();
            *params[p] = int32_t(v);
        }
        if (i < argc && argv[i][0] != '@') return usage();
        r.commands.push_back(c);
    }
    if (!fixtures::writeRecording(argv[1], r)) {
        std::fprintf(stderr, "rec_make: cannot write %s\n", fixtures::writeFailure().c_str());
        return 1;
    }
    return 0;
}
