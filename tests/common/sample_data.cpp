/*
 * Finds or builds the sample data once per process, copies it into test folders and edits the
 * settings file there. sampleData keeps its path in a static, so the lookup or the build happens
 * on the first call, and later calls, copySampleData's among them, get the same answer, even the
 * empty path of a failure. usePlainSettings builds on the rest: it copies the data, runs the
 * program once to get a settings file, changes three keys with setSetting and keeps the text for
 * later calls.
 */
#include "sample_data.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "program_run.h"
#include "scratch.h"

namespace testutil {
namespace {

namespace fs = std::filesystem;

// The folder this process made for itself, removed at exit by the process that made it (a death
// test's child leaves through exit() too and must not remove its parent's folder).
struct OwnSampleFolder {
    std::string path;
    pid_t owner = 0;
    ~OwnSampleFolder() {
        if (path.empty() || owner != ::getpid()) return;
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The ctest fixture renames the folder into place once the builder has finished, so a folder that
// is there holds the whole pack.
bool sampleFolderThere(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::path(path) / "resource.pff", ec);
}

std::string makeOwnSampleFolder(OwnSampleFolder& own) {
    std::string tmpl = (fs::temp_directory_path() / "brannoch-sample-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) {
        std::fprintf(stderr, "sample data: cannot make a temporary folder\n");
        return {};
    }
    // Recorded before the builder runs, so that a folder left half filled by a failed build is
    // still removed at exit.
    own.path = buf.data();
    own.owner = ::getpid();
    const std::string command = buildDir() + "/tools/make_sample_data '" + own.path + "' > /dev/null";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "sample data: \"%s\" failed\n", command.c_str());
        return {};
    }
    return own.path;
}

std::string findSampleFolder(OwnSampleFolder& own) {
    const char* shared = std::getenv("BRANNOCH_SAMPLE_DATA");
    // An unset or empty variable goes straight to a folder of our own without a message; only a
    // path that lacks the pack is reported.
    if (shared && *shared) {
        if (sampleFolderThere(shared)) return shared;
        std::fprintf(stderr, "sample data: BRANNOCH_SAMPLE_DATA=%s is not a whole sample folder; making one\n", shared);
    }
    return makeOwnSampleFolder(own);
}

}  // namespace

const std::string& sampleData() {
    // Static because its destructor removes the folder: a local would delete the data as soon as
    // the first call returned.
    static OwnSampleFolder own;
    static const std::string path = findSampleFolder(own);
    return path;
}

bool copySampleData(const std::string& dest) {
    const std::string& from = sampleData();
    if (from.empty()) return false;
    std::error_code ec;
    fs::create_directories(dest, ec);
    // Skipped when the folder could not be made, so the message below gives that first error.
    if (!ec) fs::copy(from, dest, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) {
        std::fprintf(stderr, "sample data: cannot copy %s to %s: %s\n", from.c_str(), dest.c_str(),
                     ec.message().c_str());
        return false;
    }
    return true;
}

bool setSetting(const std::string& folder, const std::string& key, const std::string& value) {
    const std::string path = folder + "/kqv.cfg";
    std::string text = readText(path);
    // The key at the start of a line, followed by blanks or its '='.
    size_t at = 0;
    // A rejected hit moves the search on by one character. Looking for "game_res" in "old_game_res
    // = 1\ngame_res = 2", the hit at 4 follows '_' and is passed over; the one at 17 follows a
    // line end and is taken.
    for (;; ++at) {
        at = text.find(key, at);
        if (at == std::string::npos) return false;
        const bool lineStart = at == 0 || text[at - 1] == '\n';
        const char next = at + key.size() < text.size() ? text[at + key.size()] : '\n';
        if (lineStart && (next == ' ' || next == '\t' || next == '=')) break;
    }
    // Stopping before '\r' or '\n' keeps the line's own ending; a last line without one is
    // replaced up to the end of the text.
    const size_t end = text.find_first_of("\r\n", at);
    text.replace(at, (end == std::string::npos ? text.size() : end) - at, key + " = " + value);
    return writeFile(path, text);
}

bool usePlainSettings(const std::string& folder) {
    // Runs once per process. An empty result is kept too, so after a failed first start later
    // calls return false without trying again.
    static const std::string settings = [] {
        static ScratchDir first(false);
        if (!copySampleData(first.path()) || !writeFile(first.file("quit.txt"), "screen Startup\nquit\n"))
            return std::string();
        if (runProgram(first.path(), "/script quit.txt").status != 0) return std::string();
        const std::string& at = first.path();
        if (!setSetting(at, "windowed", "1") || !setSetting(at, "game_res", "4") ||
            !setSetting(at, "antialias_mode", "0"))
            return std::string();
        return readText(first.file("kqv.cfg"));
    }();
    return !settings.empty() && writeFile(folder + "/kqv.cfg", settings);
}

}  // namespace testutil
