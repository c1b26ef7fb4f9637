// One load of a data folder by a program in a child process, judged: the corruption sweep's probe.
// A probe ends well when the program ends with a clear message or loads safely; it fails on a crash
// (a fatal signal), a sanitizer report or a hang (no end within its time).
#pragma once

#include <string>
#include <vector>

namespace fixtures {

enum SweepOutcome : int {
    SWEEP_OK = 0,          // ended with status 0
    SWEEP_RAN = 1,         // still running at its run time, then ended on SIGTERM: loaded and played safely
    SWEEP_REFUSED = 2,     // ended with a non-zero status and said why (its output is not empty)
    SWEEP_UNREAD = 3,      // not run: the program never opens the corrupted file
    SWEEP_SILENT = 4,      // ended with a non-zero status and said nothing: a failure
    SWEEP_CRASH = 5,       // ended by a signal it was not sent: a failure
    SWEEP_SANITIZER = 6,   // printed a sanitizer report: a failure
    SWEEP_HANG = 7,        // did not end within its time (or after SIGTERM): killed, a failure
    SWEEP_NOT_STARTED = 8  // the program could not be started: a failure of the sweep itself
};

const char* sweep_OutcomeName(int outcome);
inline bool sweep_OutcomeFails(int outcome) { return outcome >= SWEEP_SILENT; }

struct SweepProbe {
    std::string name;               // "program", "frontend", ...
    std::vector<std::string> argv;  // the command; "{dir}" in a word is replaced by the data folder
    int runMs = 0;                  // > 0: a program that runs until told to stop gets SIGTERM after this
    int timeoutMs = 20000;          // the longest it may take
    // The time it has to end once sent SIGTERM: a start-up step (the display test, an intro movie)
    // finishes before the program looks at the stop request, which takes seconds on a loaded machine.
    int graceMs = 15000;
};

struct SweepResult {
    int outcome = SWEEP_NOT_STARTED;
    int status = 0;       // the exit status, or the signal that ended it
    std::string message;  // the output's first line that says what went wrong (or its last line)
};

// Runs `probe` with `dir` as its working folder and its output captured in `logPath`, in its own
// process group (all of which is killed on a hang). With `opened`, the files of `dir` and its
// sub-folders that the run opened are added to it (relative paths; "*" when they were too many
// to tell).
SweepResult sweep_RunProbe(const SweepProbe& probe, const std::string& dir, const std::string& logPath,
                           std::vector<std::string>* opened = nullptr);

}  // namespace fixtures
