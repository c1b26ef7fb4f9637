// Writes the seed corpus of the dialog-file fuzz target: make_dialog_seeds <corpus folder>.
#include <cstdio>
#include <string>
#include <vector>

#include "dlg_writer.h"
#include "write_bytes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_dialog_seeds <corpus folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    using fixtures::DlgSpec;
    // Two dialogs, the first with two entries and the second with one, so a reader meets lists of
    // different lengths.
    const std::vector<DlgSpec> two = {
        {"dlg001", {{"radio_a", "sub_1", 200, 0, {1, 2, 3}}, {"radio_b", "sub_2", 0, 5, {0, 0, 0}}}},
        {"dlg002", {{"radio_c", "sub_3", 255, 10, {4, 5, 6}}}},
    };
    std::vector<DlgSpec> many;
    // Names repeat because of i % 10: i = 2 and i = 12 both give "dlg002", with texts "t_2" and
    // "t_12". Of the 18 dialogs, the last eight share a name with an earlier one.
    for (int i = 0; i < 18; ++i) many.push_back({"dlg00" + std::to_string(i % 10), {{"s", "t_" + std::to_string(i)}}});
    // The three files also differ in dlgFile's second argument: left to its default, 0 and 3. The
    // last has no dialogs at all.
    bool ok = fixtures::writeBytes(dir + "/two", fixtures::dlgFile(two)) &&
              fixtures::writeBytes(dir + "/many", fixtures::dlgFile(many, 0)) &&
              fixtures::writeBytes(dir + "/empty", fixtures::dlgFile({}, 3));
    if (!ok) std::fprintf(stderr, "make_dialog_seeds: cannot write %s\n", fixtures::writeFailure().c_str());
    return ok ? 0 : 1;
}
