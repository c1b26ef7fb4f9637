// corrupt_sweep <data folder> [--cases N] [--seed S] [--case K] [--jobs J] [--probes a,b,...] [--keep DIR]
//               [--run-ms T] [--time-scale K] [--build DIR] [--list]
// corrupt_sweep --make-sample [same options]
// Loads the data folder corrupted in N seeded ways through the program and the tools, one
// corruption a case. The targets are every file of the folder and every entry of its pack files
// (an entry is corrupted in its plain bytes and the pack written again around it). A case copies
// the folder into a scratch folder, corrupts one target (a truncation, flipped bytes, a huge count
// or an empty file; tools/lib/corrupt_cases.h) and runs each probe on the copy in a child process:
//   program   the program (`brannoch /w`) for --run-ms milliseconds (2500: past its start-up into the main
//             menu), then SIGTERM
//   frontend  the front end headless from "MainMenu" into the sample mission through the menus, a
//             few frames of "Game Loop" and back
//   mission   `mission_run` on "sample.bms" for 62 frames
//   world     `world_run` on "sample.bms" for 62 ticks
//   village   `mission_run` on the campaign's "village.bms" from the packs for 62 frames
// A probe passes when its program ends with a clear message (a non-zero status and a line saying
// why) or loads and runs safely; a crash (a signal), a sanitizer report, a hang or a silent failure
// fails the case. Every probe first runs on an unchanged copy and must pass there; the files it opens
// there are noted, and a probe that never opens a case's file is not run for it ("unread"). One line a case
// is printed in case order, then the counts; the status is 1 when a case failed, 2 on bad usage.
// --case K runs case K alone; --keep DIR keeps the copy and the probes' logs of every failed case
// in DIR/case_K; --list prints the cases without running them; --make-sample builds the sample
// data with make_sample_data first; --build names the build folder (else the one this tool is in);
// --time-scale K multiplies every time-out (30 s a probe, 15 s to end once stopped) for slow builds.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corrupt_cases.h"
#include "corrupt_probe.h"
#include "engine/pff.h"
#include "pff_writer.h"
#include "tool_folder.h"

namespace fs = std::filesystem;

namespace {

// A pack entry as the table names it.
struct SweepPackEntry {
    std::string name;
    uint32_t flags = 0, offset = 0, length = 0;
};

// What a case corrupts: a file of the folder, or an entry of a pack file (entry not empty).
struct SweepTarget {
    std::string file;
    std::string entry;
};

struct SweepCase {
    uint32_t index = 0;
    SweepTarget target;
    std::string what;
    std::vector<fixtures::SweepResult> results;
    bool failed = false;
};

// The targets, the probes and, for each probe, the files it opened on the unchanged data (sorted).
struct SweepPlan {
    std::vector<SweepTarget> targets;
    std::vector<fixtures::SweepProbe> probes;
    std::vector<std::vector<std::string>> opened;
};

struct SweepOptions {
    std::string data, build, keep;
    uint32_t cases = 200, only = UINT32_MAX;
    uint64_t seed = 1;
    int jobs = 1;
    int runMs = 2500;   // how long the program runs before it is told to stop
    int timeScale = 1;  // the time-outs and graces multiplied (sanitizer builds run several times slower)
    bool list = false, make = false;
    std::vector<std::string> probes{"program", "frontend", "mission", "world", "village"};
};

std::vector<uint8_t> sweepRead(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool sweepWrite(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

uint32_t sweepU32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The entries of a pack file's bytes, every extent checked; empty when it does not read as a pack.
std::vector<SweepPackEntry> sweepPackEntries(const std::vector<uint8_t>& b, uint32_t* recordLength) {
    std::vector<SweepPackEntry> out;
    if (b.size() < 20) return out;
    const uint64_t size = b.size(), header = sweepU32(b, 0), count = sweepU32(b, 8), rec = sweepU32(b, 12),
                   table = sweepU32(b, 16);
    if (header < 20 || header > size || rec < 17 || rec > 4096 || table > size || count * rec > size - table)
        return out;
    for (uint64_t i = 0; i < count; ++i) {
        const size_t at = size_t(table + i * rec);
        SweepPackEntry e;
        e.flags = sweepU32(b, at);
        e.offset = sweepU32(b, at + 4);
        e.length = sweepU32(b, at + 8);
        if (uint64_t(e.offset) + e.length > size) return {};
        const char* name = reinterpret_cast<const char*>(&b[at + 16]);
        e.name.assign(name, strnlen(name, std::min<size_t>(20, size_t(rec - 16))));
        if (e.name.empty() || e.name.size() > 19) return {};
        out.push_back(e);
    }
    *recordLength = uint32_t(rec);
    return out;
}

// Every file of the folder (relative paths, sorted) and every entry of its ".pff" files.
std::vector<SweepTarget> sweepTargets(const fs::path& root) {
    std::vector<SweepTarget> out;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        out.push_back({fs::relative(e.path(), root).generic_string(), ""});
    }
    std::sort(out.begin(), out.end(), [](const SweepTarget& a, const SweepTarget& b) { return a.file < b.file; });
    std::vector<SweepTarget> entries;
    for (const SweepTarget& t : out) {
        std::string ext = fs::path(t.file).extension().string();
        for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (ext != ".pff") continue;
        uint32_t rec = 0;
        for (const SweepPackEntry& e : sweepPackEntries(sweepRead(root / t.file), &rec))
            entries.push_back({t.file, e.name});
    }
    out.insert(out.end(), entries.begin(), entries.end());
    return out;
}

// Corrupts a pack entry: its plain bytes are corrupted and the pack is written again around them.
std::string sweepCorruptEntry(const fs::path& pack, const std::string& entry, int kind, fixtures::SweepRng& rng) {
    const std::vector<uint8_t> bytes = sweepRead(pack);
    uint32_t rec = 36;
    std::vector<fixtures::PffWriterEntry> out;
    std::string what = "(entry missing)";
    for (const SweepPackEntry& e : sweepPackEntries(bytes, &rec)) {
        fixtures::PffWriterEntry w;
        w.name = e.name;
        w.scrambled = (e.flags & 1) != 0;
        w.data.assign(bytes.begin() + e.offset, bytes.begin() + e.offset + e.length);
        if (w.scrambled) pff_Unscramble(w.data.data(), w.data.size());
        if (e.name == entry) what = fixtures::sweep_Corrupt(w.data, kind, rng);
        out.push_back(std::move(w));
    }
    fixtures::pff_WriteFile(pack.string(), out, rec);
    return what;
}

std::string sweepExtension(const SweepTarget& t) {
    std::string ext = fs::path(t.entry.empty() ? t.file : t.entry).extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// A target of an extension drawn first, alike for every extension, so the few files of a rare
// kind are corrupted as often as the many pictures.
SweepTarget sweepPick(const std::vector<SweepTarget>& targets, fixtures::SweepRng& rng) {
    std::vector<std::string> kinds;
    for (const SweepTarget& t : targets) kinds.push_back(sweepExtension(t));
    std::vector<std::string> distinct = kinds;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    const std::string& kind = distinct[rng.below(distinct.size())];
    std::vector<size_t> of;
    for (size_t i = 0; i < targets.size(); ++i)
        if (kinds[i] == kind) of.push_back(i);
    return targets[of[rng.below(of.size())]];
}

// The case's target and corruption, applied to the copy in `dir` (or only described when dir is empty).
std::string sweepApply(const SweepOptions& opt, const std::vector<SweepTarget>& targets, SweepCase& c,
                       const fs::path& dir) {
    fixtures::SweepRng rng{fixtures::sweep_CaseSeed(opt.seed, c.index)};
    c.target = sweepPick(targets, rng);
    const int kind = fixtures::sweep_PickKind(rng);
    const fs::path base = dir.empty() ? fs::path(opt.data) : dir;
    if (!c.target.entry.empty()) {
        if (dir.empty()) return fixtures::sweep_KindName(kind);
        return sweepCorruptEntry(base / c.target.file, c.target.entry, kind, rng);
    }
    std::vector<uint8_t> bytes = sweepRead(base / c.target.file);
    const std::string what = fixtures::sweep_Corrupt(bytes, kind, rng);
    if (!dir.empty()) sweepWrite(dir / c.target.file, bytes);
    return what;
}

std::vector<fixtures::SweepProbe> sweepProbes(const SweepOptions& opt) {
    const std::string tools = opt.build + "/tools/";
    std::vector<fixtures::SweepProbe> all;
    all.push_back({"program", {opt.build + "/brannoch", "/w"}, opt.runMs, opt.runMs + 20000});
    all.push_back(
        {"frontend",
         {tools + "menu_shot", "{dir}", "--frontend", "--null", "--step", "click 310 160", "--step", "click 80 125",
          "--step", "click 420 455", "--step", "frames 30", "--step", "end 1", "--step", "frames 2"},
         0,
         30000});
    all.push_back({"mission", {tools + "mission_run", "{dir}", "sample.bms", "--frames", "62"}, 0, 30000});
    all.push_back({"world", {tools + "world_run", "{dir}", "sample.bms", "62"}, 0, 30000});
    all.push_back({"village", {tools + "mission_run", "{dir}", "village.bms", "--pack", "--frames", "62"}, 0, 30000});
    for (fixtures::SweepProbe& p : all) {
        p.timeoutMs *= opt.timeScale;
        p.graceMs *= opt.timeScale;
    }
    std::vector<fixtures::SweepProbe> out;
    for (const fixtures::SweepProbe& p : all)
        if (std::find(opt.probes.begin(), opt.probes.end(), p.name) != opt.probes.end()) out.push_back(p);
    return out;
}

bool sweepCopy(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::remove_all(to, ec);
    fs::create_directories(to, ec);
    fs::copy(from, to, fs::copy_options::recursive, ec);
    return !ec;
}

// Whether a probe reads the target: it opened the target's file when it ran on the unchanged data.
bool sweepReads(const std::vector<std::string>& opened, const SweepTarget& t) {
    return std::binary_search(opened.begin(), opened.end(), std::string("*")) ||
           std::binary_search(opened.begin(), opened.end(), t.file);
}

// Runs one case in its own copy under `scratch` (made again for each probe: what one program writes
// is not another's input); keeps the copy and the logs in --keep when it failed.
void sweepRun(const SweepOptions& opt, const SweepPlan& plan, const fs::path& scratch, SweepCase& c) {
    const fs::path dir = scratch / ("case_" + std::to_string(c.index));
    const fs::path logs = scratch / ("logs_" + std::to_string(c.index));
    std::error_code ec;
    fs::create_directories(logs, ec);
    c.what = sweepApply(opt, plan.targets, c, {});
    for (size_t i = 0; i < plan.probes.size(); ++i) {
        const fixtures::SweepProbe& p = plan.probes[i];
        if (!sweepReads(plan.opened[i], c.target)) {
            c.results.push_back({fixtures::SWEEP_UNREAD, 0, ""});
            continue;
        }
        SweepCase made = {c.index, {}, {}, {}, false};
        if (!sweepCopy(opt.data, dir)) {
            c.results.push_back({fixtures::SWEEP_NOT_STARTED, 0, "the data could not be copied"});
            c.failed = true;
            break;
        }
        c.what = sweepApply(opt, plan.targets, made, dir);
        c.results.push_back(
            fixtures::sweep_RunProbe(p, fs::absolute(dir).string(), (logs / (p.name + ".log")).string()));
        c.failed = c.failed || fixtures::sweep_OutcomeFails(c.results.back().outcome);
        if (c.failed && !opt.keep.empty()) {
            const fs::path keep = fs::path(opt.keep) / ("case_" + std::to_string(c.index));
            fs::create_directories(keep, ec);
            fs::copy(dir, keep / ("data_" + p.name), fs::copy_options::recursive, ec);
            fs::copy(logs, keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        }
    }
    fs::remove_all(dir, ec);
    fs::remove_all(logs, ec);
}

void sweepPrint(const std::vector<fixtures::SweepProbe>& probes, const SweepCase& c) {
    std::printf("case %u %s%s%s %s:", c.index, c.target.file.c_str(), c.target.entry.empty() ? "" : ":",
                c.target.entry.c_str(), c.what.c_str());
    for (size_t i = 0; i < c.results.size(); ++i) {
        const fixtures::SweepResult& r = c.results[i];
        std::printf(" %s %s", probes[i].name.c_str(), fixtures::sweep_OutcomeName(r.outcome));
        if (!r.message.empty()) std::printf(" (%s)", r.message.c_str());
        std::printf(i + 1 < c.results.size() ? ";" : "");
    }
    std::printf("%s\n", c.failed ? " FAILED" : "");
    std::fflush(stdout);
}

// The data as a first start leaves it (the program's settings, pilots and display test written, the
// intro seen): every probe runs once, in order, on one copy and must pass there, or the sweep would
// measure nothing; the files each opens are noted (a first start opens all that a later one does).
// That folder is what each case copies and corrupts, and its files are the targets.
bool sweepSettle(SweepOptions* opt, SweepPlan* plan, const fs::path& scratch) {
    const fs::path settled = scratch / "settled";
    if (!sweepCopy(opt->data, settled)) {
        std::fprintf(stderr, "corrupt_sweep: cannot copy %s\n", opt->data.c_str());
        return false;
    }
    for (const fixtures::SweepProbe& p : plan->probes) {
        std::vector<std::string> opened;
        const fixtures::SweepResult r =
            fixtures::sweep_RunProbe(p, settled.string(), (scratch / "unchanged.log").string(), &opened);
        if (r.outcome != fixtures::SWEEP_OK && r.outcome != fixtures::SWEEP_RAN) {
            std::printf("probe %s does not pass on the unchanged data: %s (%s)\n", p.name.c_str(),
                        fixtures::sweep_OutcomeName(r.outcome), r.message.c_str());
            return false;
        }
        plan->opened.push_back(opened);
    }
    plan->targets = sweepTargets(settled);
    // A file the first start made (written through a temporary name) is read by a later start: every
    // probe counts as reading it.
    for (const SweepTarget& t : plan->targets)
        if (t.entry.empty() && !fs::exists(fs::path(opt->data) / t.file))
            for (std::vector<std::string>& opened : plan->opened) opened.push_back(t.file);
    for (std::vector<std::string>& opened : plan->opened) {
        std::sort(opened.begin(), opened.end());
        opened.erase(std::unique(opened.begin(), opened.end()), opened.end());
    }
    std::printf("data %s: %zu targets, %zu probes, seed %" PRIu64 "\n", opt->data.c_str(), plan->targets.size(),
                plan->probes.size(), opt->seed);
    for (size_t i = 0; i < plan->probes.size(); ++i)
        std::printf("probe %s opens %zu files\n", plan->probes[i].name.c_str(), plan->opened[i].size());
    opt->data = settled.string();
    return true;
}

bool sweepParse(int argc, char** argv, SweepOptions* opt) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        long n = 0;
        if (a == "--cases" && more && fixtures::parseCount(argv[i + 1], 1, 100000, &n)) {
            opt->cases = uint32_t(n), ++i;
        } else if (a == "--case" && more && fixtures::parseCount(argv[i + 1], 0, 99999, &n)) {
            opt->only = uint32_t(n), ++i;
        } else if (a == "--seed" && more && fixtures::parseCount(argv[i + 1], 0, 2147483647L, &n)) {
            opt->seed = uint64_t(n), ++i;
        } else if (a == "--jobs" && more && fixtures::parseCount(argv[i + 1], 1, 64, &n)) {
            opt->jobs = int(n), ++i;
        } else if (a == "--run-ms" && more && fixtures::parseCount(argv[i + 1], 100, 600000, &n)) {
            opt->runMs = int(n), ++i;
        } else if (a == "--time-scale" && more && fixtures::parseCount(argv[i + 1], 1, 20, &n)) {
            opt->timeScale = int(n), ++i;
        } else if (a == "--keep" && more) {
            opt->keep = fs::absolute(argv[++i]).string();
        } else if (a == "--build" && more) {
            opt->build = fs::absolute(argv[++i]).string();
        } else if (a == "--probes" && more) {
            opt->probes.clear();
            const std::string list = argv[++i];
            for (size_t at = 0; at <= list.size();) {
                const size_t comma = std::min(list.find(',', at), list.size());
                opt->probes.push_back(list.substr(at, comma - at));
                at = comma + 1;
            }
        } else if (a == "--list") {
            opt->list = true;
        } else if (a == "--make-sample") {
            opt->make = true;
        } else if (a.rfind("--", 0) != 0 && opt->data.empty()) {
            opt->data = fs::absolute(a).string();
        } else {
            std::fprintf(stderr, "corrupt_sweep: bad option %s\n", a.c_str());
            return false;
        }
    }
    if (opt->data.empty() && !opt->make) {
        std::fprintf(stderr,
                     "usage: corrupt_sweep <data folder> | --make-sample [--cases N] [--seed S] [--case K] [--jobs J] "
                     "[--probes program,frontend,mission,world] [--keep DIR] [--run-ms T] [--time-scale K] [--build "
                     "DIR] [--list]\n");
        return false;
    }
    if (opt->build.empty()) opt->build = fs::canonical("/proc/self/exe").parent_path().parent_path().string();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    SweepOptions opt;
    if (!sweepParse(argc, argv, &opt)) return 2;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    std::string made = (fs::temp_directory_path() / "corrupt_sweep_XXXXXX").string();
    if (!mkdtemp(made.data())) {
        std::fprintf(stderr, "corrupt_sweep: cannot make a scratch folder\n");
        return 2;
    }
    const fs::path scratch = made;
    struct Cleanup {
        fs::path path;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } cleanup{scratch};
    if (opt.make) {
        if (opt.data.empty()) opt.data = (scratch / "sample").string();
        const std::string cmd = opt.build + "/tools/make_sample_data " + opt.data + " > /dev/null";
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "corrupt_sweep: make_sample_data failed\n");
            return 2;
        }
    }
    if (!fs::is_directory(opt.data)) {
        std::fprintf(stderr, "corrupt_sweep: %s is not a folder\n", opt.data.c_str());
        return 2;
    }
    SweepPlan plan;
    plan.probes = sweepProbes(opt);
    if (!sweepSettle(&opt, &plan, scratch)) return 2;
    if (plan.targets.empty() || plan.probes.empty()) {
        std::fprintf(stderr, "corrupt_sweep: nothing to corrupt or no probe to run\n");
        return 2;
    }
    std::vector<SweepCase> cases;
    for (uint32_t i = 0; i < opt.cases; ++i)
        if (opt.only == UINT32_MAX || opt.only == i) cases.push_back({i, {}, {}, {}, false});
    if (opt.only != UINT32_MAX && cases.empty()) cases.push_back({opt.only, {}, {}, {}, false});
    if (opt.list) {
        for (SweepCase& c : cases) {
            c.what = sweepApply(opt, plan.targets, c, {});
            std::printf("case %u %s%s%s %s\n", c.index, c.target.file.c_str(), c.target.entry.empty() ? "" : ":",
                        c.target.entry.c_str(), c.what.c_str());
        }
        return 0;
    }

    std::atomic<size_t> next{0};
    std::mutex printing;
    size_t printed = 0;
    std::vector<bool> done(cases.size(), false);
    const auto worker = [&] {
        for (size_t i = next++; i < cases.size(); i = next++) {
            sweepRun(opt, plan, scratch, cases[i]);
            std::lock_guard<std::mutex> lock(printing);
            done[i] = true;
            while (printed < cases.size() && done[printed]) sweepPrint(plan.probes, cases[printed++]);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < opt.jobs; ++t) threads.emplace_back(worker);
    for (std::thread& t : threads) t.join();

    int counts[fixtures::SWEEP_NOT_STARTED + 1] = {};
    size_t failed = 0;
    for (const SweepCase& c : cases) {
        failed += c.failed;
        for (const fixtures::SweepResult& r : c.results) ++counts[r.outcome];
    }
    std::printf("cases %zu failed %zu; probe runs:", cases.size(), failed);
    for (int o = 0; o <= fixtures::SWEEP_NOT_STARTED; ++o)
        if (counts[o]) std::printf(" %s %d", fixtures::sweep_OutcomeName(o), counts[o]);
    std::printf("\n");
    return failed ? 1 : 0;
}
