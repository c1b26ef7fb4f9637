// Where a bench writes its files: a folder of this process's own in the system temporary folder,
// made on first use and removed with everything in it when the program ends, so a bench leaves
// nothing behind and two benches running at once never share a file.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

inline const std::filesystem::path& scratchDir() {
    struct Folder {
        std::filesystem::path path;
        Folder() {
            std::string name = (std::filesystem::temp_directory_path() / "brannoch_bench_XXXXXX").string();
            if (::mkdtemp(name.data())) path = name;
        }
        ~Folder() {
            std::error_code ec;
            if (!path.empty()) std::filesystem::remove_all(path, ec);
        }
    };
    // Made on the first call, so it outlives every static that calls this while it is being built.
    static const Folder folder;
    return folder.path;
}

// A path for `name` in the scratch folder.
inline std::string scratchPath(const std::string& name) { return (scratchDir() / name).string(); }

}  // namespace bench
