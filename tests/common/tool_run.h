// Runs one of the project's tools as a child process on a thread of its own and keeps what it
// prints, so a test can start several (a server and its clients) side by side and read them when
// they end. The record waits for its thread when it goes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <sys/wait.h>

#include "scratch.h"

namespace testutil {

class ToolRun {
public:
    ToolRun() = default;
    ToolRun(const ToolRun&) = delete;
    ToolRun& operator=(const ToolRun&) = delete;
    ~ToolRun() { wait(); }

    // Starts `tool` (a name under the build's tools folder) with `args`; its stderr joins stdout.
    void start(const std::string& tool, const std::string& args) {
        thread_ = std::thread([this, tool, args] {
            std::FILE* p = popen((buildDir() + "/tools/" + tool + " " + args + " 2>&1").c_str(), "r");
            if (!p) return;
            char line[256];
            while (std::fgets(line, sizeof line, p)) {
                {
                    std::lock_guard<std::mutex> hold(outputLock_);
                    output += line;
                }
                ++lines_;
            }
            const int status = pclose(p);
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        });
    }
    // True once the process printed its first line (a server's port, a peer's join result) within
    // `ms`, so a loaded machine's slow start-up is not taken for a refusal.
    bool waitFirstLine(int ms) const {
        for (int waited = 0; lines_.load() == 0 && waited < ms; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return lines_.load() > 0;
    }
    // True once the output holds `text` (the process still running), false when `ms` ran out or the
    // process ended without printing it: a test waits for the moment a line stands for.
    bool waitForText(const std::string& text, int ms) {
        for (int waited = 0;; waited += 10) {
            const bool ended = exitCode_.load() != -1;  // read first: its last lines are in by then
            {
                std::lock_guard<std::mutex> hold(outputLock_);
                if (output.find(text) != std::string::npos) return true;
            }
            if (ended || waited >= ms) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    void wait() {
        if (thread_.joinable()) thread_.join();
    }
    // The number printed after the first `key` in the output; -1 when the key never appears.
    int value(const char* key) const {
        const size_t at = output.find(key);
        return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + std::strlen(key));
    }

    // The process's exit code once it ended (-1 when it was killed or never ran).
    int exitCode() const { return exitCode_.load(); }

    std::string output;  // read only after wait()

private:
    std::thread thread_;
    std::mutex outputLock_;
    std::atomic<int> lines_{0};
    std::atomic<int> exitCode_{-1};
};

}  // namespace testutil
