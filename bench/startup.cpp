// The program's start-up on the sample data, timed from outside as a player sees it: `brannoch /w`
// started headless in the bench's own copy of the sample data, wall time until the main menu is
// entered (the moment the main menu opens its music, "MENUMUS.SBF", told by inotify); goal under 2 s.
//  - BM_StartupToMainMenu/0: a first start (a fresh copy: the display test runs, both intro movies
//    of 0.3 s each play, the settings and pilots are written);
//  - BM_StartupToMainMenu/1: a later start (the copy as a first start left it: the short intro
//    movie still plays);
//  - BM_IdleMainMenu: the program's CPU (all its threads, from /proc) over 2 s at the idle main
//    menu, in percent of one core (goal: under 2%);
//  - BM_MenuToFirstMissionFrame: from the main menu's start click into the sample mission to its
//    first frame (goal under 2 s), and the program's peak RSS (goal under 256 MB).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "scratch.h"
#include "smoke.h"

namespace {

namespace fs = std::filesystem;

double suWallMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

std::string suBuildDir() { return fs::canonical("/proc/self/exe").parent_path().parent_path().string(); }

// The sample data as made, once per bench process.
const std::string& suSample() {
    static const std::string dir = [] {
        const std::string d = bench::scratchPath("startup_sample");
        return std::system((suBuildDir() + "/tools/make_sample_data " + d + " > /dev/null").c_str()) == 0
                   ? d
                   : std::string();
    }();
    return dir;
}

// The program running in `dir`, stopped (SIGTERM, then waited for) when it goes.
struct SuProgram {
    pid_t pid = -1;
    explicit SuProgram(const std::string& dir) {
        const std::string exe = suBuildDir() + "/brannoch";
        pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(127);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            execl(exe.c_str(), exe.c_str(), "/w", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~SuProgram() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10000);
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    SuProgram(const SuProgram&) = delete;
    SuProgram& operator=(const SuProgram&) = delete;
};

// Starts the program in `dir` and waits (at most 30 s) until it opens the main menu's music; the
// milliseconds it took, or -1. `keep` receives the running program.
double suStartToMenu(const std::string& dir, std::unique_ptr<SuProgram>* keep = nullptr) {
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0 || inotify_add_watch(fd, dir.c_str(), IN_OPEN) < 0) return -1;
    const double t0 = suWallMs();
    auto program = std::make_unique<SuProgram>(dir);
    double took = -1;
    alignas(inotify_event) char buf[16384];
    while (took < 0 && suWallMs() - t0 < 30000) {
        const ssize_t n = read(fd, buf, sizeof buf);
        for (ssize_t at = 0; at < n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
            if (ev->len && strcasecmp(ev->name, "MENUMUS.SBF") == 0 && took < 0) took = suWallMs() - t0;
            at += ssize_t(sizeof(inotify_event) + ev->len);
        }
        if (n <= 0) usleep(1000);
    }
    close(fd);
    if (keep) *keep = std::move(program);
    return took;
}

double suMedian(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void BM_StartupToMainMenu(benchmark::State& state) {
    if (suSample().empty()) {
        state.SkipWithError("no sample data");
        return;
    }
    const bool later = state.range(0) != 0;
    const std::string dir = bench::scratchPath(later ? "startup_later" : "startup_first");
    std::error_code ec;
    if (later) {  // the data as a first start leaves it
        fs::remove_all(dir, ec);
        fs::copy(suSample(), dir, fs::copy_options::recursive, ec);
        suStartToMenu(dir);
    }
    std::vector<double> times;
    for (auto _ : state) {
        if (!later) {
            fs::remove_all(dir, ec);
            fs::copy(suSample(), dir, fs::copy_options::recursive, ec);
        }
        const double ms = suStartToMenu(dir);
        if (ms < 0) {
            state.SkipWithError("the program did not reach the main menu");
            return;
        }
        times.push_back(ms);
    }
    fs::remove_all(dir, ec);
    state.counters["menu_min"] = *std::min_element(times.begin(), times.end());
    state.counters["menu_med"] = suMedian(times);
}
// A first start, and a later one (not in the test command's pass, where one start shows it works).
void suStarts(benchmark::internal::Benchmark* b) {
    b->Arg(0);
    if (!bench::smokePass()) b->Arg(1);
}
BENCHMARK(BM_StartupToMainMenu)->Apply(suStarts)->Iterations(1)->UseRealTime();

// Clock ticks of CPU the process and its threads have used (utime + stime of /proc/PID/stat).
long long suCpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::vector<std::string> fields;
    std::string word;
    for (size_t i = close + 2; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ') {
            fields.push_back(word);
            word.clear();
        } else {
            word += text[i];
        }
    }
    // After the name: state is field 3, utime 14 and stime 15 (1-based over the whole line).
    return fields.size() > 13 ? std::atoll(fields[11].c_str()) + std::atoll(fields[12].c_str()) : -1;
}

void BM_IdleMainMenu(benchmark::State& state) {
    if (suSample().empty()) {
        state.SkipWithError("no sample data");
        return;
    }
    const std::string dir = bench::scratchPath("startup_idle");
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::copy(suSample(), dir, fs::copy_options::recursive, ec);
    std::vector<double> percents;
    for (auto _ : state) {
        std::unique_ptr<SuProgram> program;
        if (suStartToMenu(dir, &program) < 0) {
            state.SkipWithError("the program did not reach the main menu");
            return;
        }
        usleep(500000);  // the screen's first updates and the music's start
        const long long c0 = suCpuTicks(program->pid);
        const double t0 = suWallMs();
        usleep(unsigned(bench::fullOr(2000000, 200000)));  // 0.2 s in the test command's pass
        const long long c1 = suCpuTicks(program->pid);
        const double wall = suWallMs() - t0;
        percents.push_back(100.0 * double(c1 - c0) * 1000.0 / double(sysconf(_SC_CLK_TCK)) / wall);
    }
    fs::remove_all(dir, ec);
    state.counters["cpu_pct_min"] = *std::min_element(percents.begin(), percents.end());
    state.counters["cpu_pct_med"] = suMedian(percents);
}
BENCHMARK(BM_IdleMainMenu)->Iterations(1)->UseRealTime();

// The menu clicks into the sample mission, as the golden runs make them: the single-player
// screen, the first mission, its start; the loading picture's key is answered at once. The
// program prints each step's end, so the time from the start click (step 9) to the first pass of
// "Game Loop" (step 10) is the menu to the first mission frame as the player sees it.
constexpr const char* kSuMissionScript =
    "screen Startup\nframes 5\nclick 310 160\nscreen SinglePlayer\nframes 5\nclick 80 125\nframes 5\n"
    "answer\nclick 420 455\nstate Game Loop\nframes 1\nquit\n";

// One run from the main menu into the sample mission: the milliseconds from the start click to
// the first mission frame (-1 when the program did not get there) and the program's peak RSS in MB.
struct SuMissionRun {
    double ms = -1;
    double peakMb = 0;
};

SuMissionRun suMenuToMission(const std::string& dir) {
    SuMissionRun run;
    int out[2];
    if (pipe(out) != 0) return run;
    const std::string exe = suBuildDir() + "/brannoch";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        dup2(out[1], 1);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 2);
        close(out[0]);
        execl(exe.c_str(), exe.c_str(), "/w", "/script", "mission.txt", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return run;
    }
    std::FILE* in = fdopen(out[0], "r");
    char line[512];
    double clicked = -1;
    while (in && std::fgets(line, sizeof line, in)) {
        if (std::strncmp(line, "script line 9 done", 18) == 0) clicked = suWallMs();
        if (std::strncmp(line, "script line 10 done", 19) == 0 && clicked >= 0) run.ms = suWallMs() - clicked;
    }
    if (in) std::fclose(in);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid) run.peakMb = double(usage.ru_maxrss) / 1024.0;
    return run;
}

// Main menu to the first frame of the sample mission (goal under 2 s), and the program's peak
// memory over the run, which the mission's is (goal under 256 MB).
void BM_MenuToFirstMissionFrame(benchmark::State& state) {
    if (suSample().empty()) {
        state.SkipWithError("no sample data");
        return;
    }
    const std::string dir = bench::scratchPath("startup_mission");
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::copy(suSample(), dir, fs::copy_options::recursive, ec);
    std::ofstream(dir + "/mission.txt") << kSuMissionScript;
    std::vector<double> times, peaks;
    for (auto _ : state) {
        const SuMissionRun run = suMenuToMission(dir);
        if (run.ms < 0) {
            state.SkipWithError("the program did not reach the mission's first frame");
            return;
        }
        times.push_back(run.ms);
        peaks.push_back(run.peakMb);
    }
    fs::remove_all(dir, ec);
    state.counters["mission_min"] = *std::min_element(times.begin(), times.end());
    state.counters["mission_med"] = suMedian(times);
    state.counters["peak_rss_mb"] = *std::max_element(peaks.begin(), peaks.end());
}
BENCHMARK(BM_MenuToFirstMissionFrame)->Iterations(bench::fullOr(5, 1))->UseRealTime();

}  // namespace
