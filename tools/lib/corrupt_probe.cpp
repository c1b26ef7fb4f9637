/*
 * Runs a program on a folder in a forked child under a time limit and sorts its end into one
 * outcome. sweep_RunProbe prepares the command and the folder watches before the fork, polls for
 * the end, kills what is left of the process group, and only then reads the events and the log.
 * The child reports back through its wait status and the log file that receives its output. The
 * outcome is decided in order: hang, sanitizer report, signal, exit status.
 */
#include "corrupt_probe.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fixtures {

namespace {

// Written by the child when it cannot start the program and looked for by the parent at the start
// of the log, so both must use this one text.
constexpr char kSweepExecFailed[] = "corrupt_sweep: cannot start ";
// Only the first 1 MiB of a log is read; later output plays no part in the outcome or the message.
constexpr size_t kSweepLogRead = size_t(1) << 20;

// The monotonic clock keeps deadlines right when the system time is changed during a run.
long long sweepNowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// The search goes on behind the inserted folder, so a folder whose own name contains "{dir}" is
// not expanded again and the loop ends.
std::string sweepExpand(const std::string& word, const std::string& dir) {
    std::string out = word;
    for (size_t at = out.find("{dir}"); at != std::string::npos; at = out.find("{dir}", at + dir.size()))
        out.replace(at, 5, dir);
    return out;
}

// The forked child: between fork and exec it makes only async-signal-safe calls (the parent may
// hold an allocator's or a checker's lock at the fork), so everything it needs is built before.
struct SweepChildPlan {
    std::vector<std::string> words;
    // Points into the strings of `words` and ends with a null pointer for execv, so `words` must
    // not change once this is filled.
    std::vector<char*> args;
    std::string failed;  // "corrupt_sweep: cannot start <program>: "
};

[[noreturn]] void sweepChild(const SweepChildPlan& plan, const char* dir, const char* logPath) {
    // Makes the child leader of its own process group, so that the parent's kill(-pid) also
    // reaches programs it starts.
    setpgid(0, 0);
    // Opened before the chdir, so a relative log path still refers to the parent's folder. O_TRUNC
    // drops the output of an earlier run.
    const int fd = open(logPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
    }
    const int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    // execv returns only on failure, so a failed chdir and a failed start both go on below with
    // errno telling why. No PATH search is made, and a relative program path counts from `dir`.
    if (chdir(dir) == 0) execv(plan.args[0], plan.args.data());
    const char* why = strerrordesc_np(errno);
    if (!why) why = "unknown error";
    (void)!write(2, plan.failed.data(), plan.failed.size());
    (void)!write(2, why, std::strlen(why));
    (void)!write(2, "\n", 1);
    // _exit skips exit handlers and stdio flushing, which would otherwise act on the state copied
    // from the parent.
    _exit(127);
}

// Waits for the child until `deadline`; true with its status once it has ended.
bool sweepWaitUntil(pid_t pid, long long deadline, int* status) {
    // Polls every 5 ms and asks for the child before looking at the clock, so a child that has
    // already ended counts as ended even when the deadline has passed.
    for (;;) {
        const pid_t r = waitpid(pid, status, WNOHANG);
        if (r == pid) return true;
        if (r < 0) {
            *status = 0;
            return true;
        }
        if (sweepNowMs() >= deadline) return false;
        usleep(5000);
    }
}

std::string sweepReadLog(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    text.resize(kSweepLogRead);
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(in.gcount()));
    return text;
}

std::string sweepLineAt(const std::string& text, size_t at) {
    // Takes the line around `at`: for "one\ntwo\n" and 5 the newline before is at 3 and the one
    // after at 7, giving "two". Long lines are cut to 160 characters.
    const size_t begin = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
    const size_t end = text.find('\n', at);
    std::string line = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    if (line.size() > 160) line.resize(160);
    return line;
}

std::string sweepLastLine(const std::string& text) {
    size_t end = text.find_last_not_of("\r\n \t");
    if (end == std::string::npos) return "";
    return sweepLineAt(text, end);
}

// The output's last line that says something went wrong, else its last line.
std::string sweepTellingLine(const std::string& text) {
    // Lowering the case keeps the length, so a position found in the copy is valid in `text` too.
    std::string lower = text;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    size_t best = std::string::npos;
    // The match furthest down the log wins, whichever word it is. The trailing blanks keep "bad "
    // from matching "badge" and "not " from matching "note".
    for (const char* word : {"error", "cannot", "unable", "fail", "bad ", "invalid", "too ", "not "}) {
        const size_t at = lower.rfind(word);
        if (at != std::string::npos && (best == std::string::npos || at > best)) best = at;
    }
    return best == std::string::npos ? sweepLastLine(text) : sweepLineAt(text, best);
}

// The files a child opens in a folder tree, told by inotify: a watch on each folder, read once the
// child has ended (the kernel queues the events meanwhile).
class SweepWatch {
public:
    // An inotify watch covers one folder and not those below it, hence one for each. An empty root
    // leaves fd_ at -1 and watches nothing.
    explicit SweepWatch(const std::string& root) {
        if (root.empty()) return;
        // Non-blocking, so that collect stops at an empty queue instead of waiting; close-on-exec,
        // so that the started program does not inherit the descriptor.
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0) return;
        std::error_code ec;
        addFolder(root, "");
        for (const auto& e : std::filesystem::recursive_directory_iterator(root, ec))
            if (e.is_directory())
                addFolder(e.path().string(), std::filesystem::relative(e.path(), root).generic_string() + "/");
    }
    ~SweepWatch() {
        if (fd_ >= 0) close(fd_);
    }
    SweepWatch(const SweepWatch&) = delete;
    SweepWatch& operator=(const SweepWatch&) = delete;

    // Adds paths relative to the root, sorted and without duplicates. A "*" means the list cannot
    // be relied on as complete: inotify was not available or its queue overflowed.
    void collect(std::vector<std::string>* opened) {
        if (fd_ < 0) {
            opened->push_back("*");
            return;
        }
        alignas(inotify_event) char buf[65536];
        for (;;) {
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
                if (ev->mask & IN_Q_OVERFLOW) opened->push_back("*");
                if (ev->len > 0 && !(ev->mask & IN_ISDIR)) {
                    for (const auto& w : watches_)
                        if (w.first == ev->wd) opened->push_back(w.second + ev->name);
                }
                // Events vary in length: `len` counts the name with its padding and must be added
                // to reach the next one.
                at += ssize_t(sizeof(inotify_event) + ev->len);
            }
        }
        std::sort(opened->begin(), opened->end());
        opened->erase(std::unique(opened->begin(), opened->end()), opened->end());
    }

private:
    void addFolder(const std::string& path, const std::string& prefix) {
        const int wd = inotify_add_watch(fd_, path.c_str(), IN_OPEN);
        if (wd >= 0) watches_.emplace_back(wd, prefix);
    }
    int fd_ = -1;
    std::vector<std::pair<int, std::string>> watches_;
};

}  // namespace

const char* sweep_OutcomeName(int outcome) {
    // Indexed by the outcome's value, so the order here must follow the enum.
    static const char* const kNames[] = {"ok",    "ran",       "refused", "unread",     "silent",
                                         "crash", "sanitizer", "hang",    "not started"};
    return outcome >= 0 && outcome <= SWEEP_NOT_STARTED ? kNames[outcome] : "?";
}

SweepResult sweep_RunProbe(const SweepProbe& probe, const std::string& dir, const std::string& logPath,
                           std::vector<std::string>* opened) {
    SweepResult result;
    if (probe.argv.empty()) return result;
    // The watches must exist before the fork, or files opened early by the program would be
    // missed.
    SweepWatch watch(opened ? dir : std::string());
    SweepChildPlan plan;
    for (const std::string& w : probe.argv) plan.words.push_back(sweepExpand(w, dir));
    // A separate loop, because adding to `words` may move its strings and leave earlier pointers
    // dangling.
    for (std::string& w : plan.words) plan.args.push_back(w.data());
    plan.args.push_back(nullptr);
    plan.failed = kSweepExecFailed + plan.words[0] + ": ";
    // Output still buffered in this process would otherwise be written a second time by the child
    // (a checker's own exit in the child may flush it into the program's log).
    std::fflush(nullptr);
    const long long start = sweepNowMs();
    const pid_t pid = fork();
    if (pid < 0) {
        result.message = "fork failed";
        return result;
    }
    if (pid == 0) sweepChild(plan, dir.c_str(), logPath.c_str());
    // Done in the parent as well as the child, so the group exists before any signal is sent,
    // whichever of them runs first. If the child has already called exec this fails without harm.
    setpgid(pid, pid);

    // A program that runs until told to stop gets SIGTERM at its run time; one that has not ended by
    // its time-out has hung, whether SIGTERM then ends it or SIGKILL must.
    int status = 0;
    bool ended = false, terminated = false, hung = false;
    // With a runMs of 2000 and a graceMs of 500, SIGTERM goes out at 2 s and SIGKILL at about 2.5
    // s. A program that ends earlier by itself skips both and is judged by its status.
    if (probe.runMs > 0 && !(ended = sweepWaitUntil(pid, start + probe.runMs, &status))) {
        kill(-pid, SIGTERM);
        terminated = true;
        ended = sweepWaitUntil(pid, sweepNowMs() + probe.graceMs, &status);
        hung = !ended;
    }
    if (!ended && !terminated) {
        // Reached only without a run time; the time-out counts from the start.
        ended = sweepWaitUntil(pid, start + probe.timeoutMs, &status);
        hung = !ended;
        if (hung) {
            kill(-pid, SIGTERM);
            ended = sweepWaitUntil(pid, sweepNowMs() + probe.graceMs, &status);
        }
    }
    if (!ended) {
        kill(-pid, SIGKILL);
        // SIGKILL cannot be caught, so this wait may block; it also collects the child so that no
        // zombie stays.
        waitpid(pid, &status, 0);
    }
    kill(-pid, SIGKILL);  // whatever the program left running in its group
    if (opened) watch.collect(opened);

    const std::string log = sweepReadLog(logPath);
    const size_t report = [&log] {
        for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                 "runtime error:", "ERROR: UndefinedBehaviorSanitizer", "WARNING: ThreadSanitizer"}) {
            const size_t at = log.find(mark);
            if (at != std::string::npos) return at;
        }
        return std::string::npos;
    }();
    // The hang comes first because the status of a program killed here would read as a crash. The
    // report comes before the status because a sanitizer may let the program go on and exit with
    // 0.
    if (hung) {
        result.outcome = SWEEP_HANG;
        result.message = (terminated ? std::string("no end after SIGTERM")
                                     : "no end within " + std::to_string(probe.timeoutMs) + " ms") +
                         "; last said: " + sweepLastLine(log);
    } else if (report != std::string::npos) {
        result.outcome = SWEEP_SANITIZER;
        result.message = sweepLineAt(log, report);
    } else if (WIFSIGNALED(status)) {
        result.status = WTERMSIG(status);
        // Death by SIGTERM or SIGINT after the request is the expected end; another signal, such
        // as SIGSEGV during shutdown, is still a crash.
        const bool asked = terminated && (result.status == SIGTERM || result.status == SIGINT);
        result.outcome = asked ? SWEEP_RAN : SWEEP_CRASH;
        result.message =
            asked ? "" : std::string("signal ") + strsignal(result.status) + "; last said: " + sweepLastLine(log);
    } else {
        result.status = WEXITSTATUS(status);
        if (result.status == 0) {
            result.outcome = terminated ? SWEEP_RAN : SWEEP_OK;
        } else if (result.status == 127 && log.rfind(kSweepExecFailed, 0) == 0) {
            // A program may exit with 127 itself, so the log must also begin with the child's own
            // failure text.
            result.outcome = SWEEP_NOT_STARTED;
            result.message = sweepLastLine(log);
        } else {
            result.message = sweepTellingLine(log);
            // The message is empty only when the log holds nothing but blanks and line ends, so
            // "silent" means a non-zero exit without a word of output.
            result.outcome = result.message.empty() ? SWEEP_SILENT : SWEEP_REFUSED;
        }
    }
    return result;
}

}  // namespace fixtures
