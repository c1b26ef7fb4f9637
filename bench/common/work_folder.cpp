// Every bench works in its scratch folder (bench/scratch.h): the program's logs ("ghw.txt" and the
// rest) and marker files land there, never in the folder the bench was started from, and go with
// the folder when the bench ends.
#include "../scratch.h"

#include <unistd.h>

namespace {

struct EnterScratchFolder {
    EnterScratchFolder() {
        const std::filesystem::path& folder = bench::scratchDir();
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
            // Left in the starting folder: the bench still runs, and the leftover check reports it.
        }
    }
} enterScratchFolder;

}  // namespace
