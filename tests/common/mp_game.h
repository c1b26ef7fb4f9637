// A networked game on this machine between processes of the project's own, for the tests that play
// one over UDP: a scratch folder (the working folder while the test runs) holding a copy of the
// sample data and the test's own files, a loopback port that was free a moment ago, one server (the
// headless `mp_node server` or the program itself as a dedicated host) and `mp_node` clients and
// peers started one after the other, each with its output kept for the test to read once it ended.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "free_port.h"
#include "rec_writer.h"
#include "sample_data.h"
#include "scratch.h"
#include "tool_run.h"

namespace testutil {

// The program itself as a child process, with variables of its own in its environment and its
// output (and errors) in a file. The test ends it with a signal; a run the test left running is
// killed when the record goes.
class ProgramRun {
public:
    ProgramRun() = default;
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    ~ProgramRun() {
        if (pid_ > 0) stop(SIGKILL);
    }

    // `args` starts with the program's path. False when no process could be made.
    bool start(const std::vector<std::string>& args, const std::string& logFile,
               const std::vector<std::pair<std::string, std::string>>& env) {
        log_ = logFile;
        status_ = 0;
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ != 0) return true;
        for (const auto& variable : env) setenv(variable.first.c_str(), variable.second.c_str(), 1);
        std::FILE* out = std::freopen(logFile.c_str(), "w", stdout);
        if (!out || dup2(fileno(stdout), 2) < 0) _exit(126);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // Sends the signal and waits for the end: the exit code, -1 when the signal ended it.
    int stop(int signal) {
        if (pid_ > 0) kill(pid_, signal);
        return wait();
    }
    int wait() {
        if (pid_ > 0 && waitpid(pid_, &status_, 0) < 0) status_ = -1;
        pid_ = -1;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    // Whether the process still runs (one that ended is reaped here; `wait` then gives its code).
    bool running() {
        if (pid_ <= 0) return false;
        const pid_t ended = waitpid(pid_, &status_, WNOHANG);
        if (ended == 0) return true;
        if (ended < 0) status_ = -1;
        pid_ = -1;
        return false;
    }
    std::string output() const { return readText(log_); }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    std::string log_;
};

class MpGame {
    ScratchDir dir_;  // first made, last gone: the processes below end before it is removed

public:
    MpGame() : port_(freeUdpPort()) { copied_ = copySampleData(dir_.path()); }
    MpGame(const MpGame&) = delete;
    MpGame& operator=(const MpGame&) = delete;
    // The clients and peers end before the server, whose end would end their sessions.
    ~MpGame() { waitAll(); }

    // The sample data was copied and a port found.
    bool ready() const { return copied_ && port_ != 0; }
    const std::string& folder() const { return dir_.path(); }
    std::string file(const std::string& name) const { return dir_.file(name); }
    uint16_t port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

    bool writeRecording(const std::string& name, const fixtures::Recording& r) const {
        return fixtures::writeRecording(file(name), r);
    }

    // `mp_node server <folder> <mission> --port <port> <args>`: true once it printed its port, which
    // it does when the mission is loaded (a loaded machine may take its time).
    bool startServer(const std::string& mission, const std::string& args) {
        server.start("mp_node", "server " + folder() + " " + mission + " --port " + std::to_string(port_) + " " + args);
        return server.waitFirstLine(20000);
    }

    // The program as a dedicated host ("/autorestart" with the test's "autores.bin" on this game's
    // port), headless, its output in "host.log": true once `readyFile` appeared, which the test's
    // environment makes the host write when its mission runs; false once the host ended without it.
    // A slow start (a sanitizer build on a loaded machine) is waited for: the test's own time limit
    // is the bound.
    // `extra` are further command-line words after "/autorestart".
    bool startHost(const std::vector<std::pair<std::string, std::string>>& env, const std::string& readyFile,
                   const std::vector<std::string>& extra = {}) {
        std::vector<std::pair<std::string, std::string>> all = {{"SDL_VIDEODRIVER", "offscreen"},
                                                                {"SDL_AUDIODRIVER", "dummy"},
                                                                {"LSAN_OPTIONS", "detect_leaks=0"},
                                                                {"ASAN_OPTIONS", "detect_leaks=0"}};
        all.insert(all.end(), env.begin(), env.end());
        std::vector<std::string> args = {buildDir() + "/brannoch", "/autorestart"};
        args.insert(args.end(), extra.begin(), extra.end());
        if (!host.start(args, file("host.log"), all)) return false;
        while (!fileExists(readyFile) && host.running()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return fileExists(readyFile);
    }

    // `mp_node client <folder> <address> <args>` and `mp_node peer <address> <args>`. Each waits for
    // the new process's first line (its admission, or its join's answer) before the next starts, so
    // they join in the order started.
    ToolRun& startClient(const std::string& args) { return join("client " + folder() + " " + address() + " " + args); }
    ToolRun& startPeer(const std::string& args) { return join("peer " + address() + " " + args); }
    // `count` clients, the i-th with the arguments `argsOf(i)`.
    template <typename ArgsOf>
    void startClients(int count, ArgsOf argsOf) {
        for (int i = 0; i < count; ++i) startClient(argsOf(i));
    }

    // Waits for every client and peer to end, then for the mp_node server.
    void waitAll() {
        for (std::unique_ptr<ToolRun>& c : clients) c->wait();
        server.wait();
    }

    // The lines of `out` that start with `prefix`, in order.
    static std::vector<std::string> lines(const std::string& out, const std::string& prefix) {
        std::vector<std::string> found;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }

    ToolRun server;                                 // mp_node server
    ProgramRun host;                                // the program as a dedicated host
    std::vector<std::unique_ptr<ToolRun>> clients;  // clients and peers, in start order

private:
    ToolRun& join(const std::string& args) {
        clients.push_back(std::make_unique<ToolRun>());
        ToolRun& run = *clients.back();
        run.start("mp_node", args);
        run.waitFirstLine(5000);
        return run;
    }

    uint16_t port_ = 0;
    bool copied_ = false;
};

}  // namespace testutil
