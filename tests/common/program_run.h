// Runs the built program headless (offscreen video, no sound device) in a folder with plain-word
// arguments, as a player would start it there, and keeps what it printed and how it ended. The
// checkers' leak reports are off: the program ends through its own shutdown, which the tests of
// the libraries check.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sample_data.h"
#include "scratch.h"

namespace testutil {

struct ProgramRun {
    int status = -1;     // the exit code; -1 when the program was killed or did not start
    std::string output;  // standard output and error together
};

inline ProgramRun runProgram(const std::string& folder, const std::string& args) {
    const std::string command = "cd '" + folder + "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
                                "ASAN_OPTIONS=detect_leaks=0 LSAN_OPTIONS=detect_leaks=0 timeout 300 '" + buildDir() +
                                "/brannoch' " + args + " 2>&1";
    ProgramRun run;
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return run;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) run.output.append(buffer, n);
    const int status = pclose(p);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// One drawn thing of a report: "KIND NAME DETAIL VALUE", a person's with "HEIGHT" after it, a
// text's "text OWNER TEXT" (the whole text in `detail`).
struct DrawnThing {
    std::string kind, name, detail;
    int value = 0;
    int height = 0;  // a person's on the screen, in pixels
};

// The `report` steps of a run's printout by the script line of each step.
inline std::map<int, std::vector<DrawnThing>> drawnReports(const std::string& output) {
    std::map<int, std::vector<DrawnThing>> reports;
    std::istringstream in(output);
    std::string line;
    int current = -1;
    while (std::getline(in, line)) {
        int at = 0;
        if (std::sscanf(line.c_str(), "report line %d", &at) == 1) {
            current = at;
            reports[current];
        } else if (current >= 0 && line.rfind("drew: ", 0) == 0) {
            std::istringstream words(line.substr(6));
            DrawnThing t;
            words >> t.kind >> t.name;
            if (t.kind == "text") {
                // A drawn text: the rest of the line, as drawn.
                std::getline(words, t.detail);
                if (!t.detail.empty() && t.detail[0] == ' ') t.detail.erase(0, 1);
                reports[current].push_back(t);
                continue;
            }
            words >> t.detail >> t.value;
            if (t.kind == "person") words >> t.height;
            reports[current].push_back(t);
        }
    }
    return reports;
}

}  // namespace testutil
