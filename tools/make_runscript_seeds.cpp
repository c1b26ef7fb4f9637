// Writes the scripted-run reader's fuzz seeds: the golden runs' menu script, a script with every
// step and CR LF line ends, and one refused at its second line. Usage: make_runscript_seeds <folder>
#include <cstdio>
#include <string>
#include <vector>

#include "golden_run.h"
#include "write_bytes.h"

namespace {

bool runscriptSeed(const std::string& path, const std::string& text) {
    return fixtures::writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_runscript_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = runscriptSeed(folder + "/golden.txt", fixtures::goldenMenuScript());
    ok = runscriptSeed(folder + "/every_step.txt",
                       "# every step\r\nscreen Startup\r\nclick 0x10 8191\r\nkey 27\r\nanswer\r\n"
                       "state Game Loop\r\nmissionover\r\nframes 100000\r\nquit\r\n") &&
         ok;
    ok = runscriptSeed(folder + "/refused.txt", "screen Startup\nclick 10\n") && ok;
    return ok ? 0 : 1;
}
