/*
 * Turns a game file name into a host path by walking its components and swapping each for the
 * spelling found on disk. path_Resolve carries two paths along: the result, and an absolute folder
 * that keys the cached listings. matchEntry searches those listings and has readListing fill or
 * refresh them. The first component without a match ends the lookups, so the rest is copied as
 * written.
 */
#include "engine/path.h"

#include <cctype>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

struct Listing {
    std::unordered_set<std::string> exact;
    std::unordered_map<std::string, std::string> folded;  // lower-case name -> a name on disk
};

std::string g_assetRoot;
std::unordered_map<std::string, Listing> g_listings;  // keyed by absolute folder path

std::string lower(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

const Listing& readListing(const std::string& folder) {
    Listing& l = g_listings[folder];
    l = Listing{};
    std::error_code ec;
    // A folder that cannot be opened leaves the listing empty, so nothing in it matches.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        auto [slot, added] = l.folded.emplace(lower(name), name);
        // The smaller name in byte order wins whatever order the folder is read in: of "Map.pcx"
        // and "MAP.PCX", "MAP.PCX".
        if (!added && name < slot->second) slot->second = name;  // same name in two cases: a fixed choice
        l.exact.insert(std::move(name));
    }
    return l;
}

// The name on disk for one component of folder, or empty when the folder has no such entry.
std::string matchEntry(const std::string& folder, const std::string& component) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto it = g_listings.find(folder);
        const Listing& l = (attempt == 0 && it != g_listings.end()) ? it->second : readListing(folder);
        if (l.exact.count(component)) return component;
        auto f = l.folded.find(lower(component));
        if (f != l.folded.end()) return f->second;
        // The iterator dates from before readListing added the folder, so end here means this pass
        // read the disk.
        if (it == g_listings.end()) break;  // just read: no second look
    }
    return {};
}

// Splits the game name into its starting folder and its components.
std::string startFolder(std::string& rest) {
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        rest.erase(0, 2);
        while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
        return g_assetRoot;
    }
    if (!rest.empty() && rest[0] == '/') return "/";
    return {};
}

}  // namespace

void path_SetAssetRoot(const char* root) { g_assetRoot = root ? root : ""; }

void path_ForgetCache() { g_listings.clear(); }

std::string path_Resolve(const char* name) {
    if (!name || !*name) return {};
    std::string rest = name;
    for (char& c : rest)
        if (c == '\\') c = '/';
    std::string out = startFolder(rest);
    std::error_code ec;
    std::string folder = fs::absolute(out.empty() ? fs::path(".") : fs::path(out), ec).lexically_normal().string();
    bool matching = !ec;
    size_t pos = 0;
    // A trailing slash leaves pos equal to the size, giving one empty component that is skipped;
    // pos then passes the size and the loop ends.
    while (pos <= rest.size()) {
        size_t slash = rest.find('/', pos);
        if (slash == std::string::npos) slash = rest.size();
        std::string component = rest.substr(pos, slash - pos);
        pos = slash + 1;
        if (component.empty()) continue;
        std::string onDisk = (matching && component != "." && component != "..") ? matchEntry(folder, component) : "";
        if (onDisk.empty()) {
            onDisk = component;
            // Dot components are not looked up but still move the folder; an unmatched name has no
            // known folder to list below it.
            matching = matching && (component == "." || component == "..");
        }
        if (!out.empty() && out.back() != '/') out += '/';
        out += onDisk;
        if (matching) folder = (fs::path(folder) / onDisk).lexically_normal().string();
    }
    return out;
}
