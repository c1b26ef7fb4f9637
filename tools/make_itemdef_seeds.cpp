// Writes the seed corpus of the item definition and hit-point fuzz targets:
// make_itemdef_seeds <fuzz/corpus folder>.
#include <cstdio>
#include <string>
#include <vector>

#include "itemdef_writer.h"
#include "textbank_writer.h"

// Renders item definitions and hit points to text, copies the text into byte vectors and writes
// three seeds. Two come from the shared samples, one of them with an extra row, and the third is a
// single definition made here to reach values the door and husk keys seldom take. Exit code 2
// means a wrong argument count, 1 a failed write.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_itemdef_seeds <corpus folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::string defs = fixtures::itemDefText(fixtures::sampleItemDefs());
    // Values are strings, so one key can carry several fields, as "1 0 1" does, and numbers can be
    // extreme: 40 doors, rates of zero, an angle of two full turns.
    const std::string doors = fixtures::itemDefText({{"gate",
                                                      {{"id", "102400"},
                                                       {"num_doors", "40"},
                                                       {"first_door", "0"},
                                                       {"door_dir", "1 0 1"},
                                                       {"open_rate", "0"},
                                                       {"max_angle", "720"},
                                                       {"sqb_rate", "0"},
                                                       {"husk_swap_at_sec", "2"},
                                                       {"husk_swap_at", "50"},
                                                       {"foliagedebris", "palmdeb"},
                                                       {"addeweap", "gun1 104500"},
                                                       {"deathfx", "a b 25"}}}});
    // The row is joined on directly, so the sample text must end with a line break for it to stand
    // alone.
    const std::string hits = fixtures::hitPointText(fixtures::sampleHitPoints()) + "1000002,7,8,9,10\r\n";
    const bool ok =
        fixtures::writeBytes(dir + "/itemdef_file/sample", std::vector<uint8_t>(defs.begin(), defs.end())) &&
        fixtures::writeBytes(dir + "/itemdef_file/doors", std::vector<uint8_t>(doors.begin(), doors.end())) &&
        fixtures::writeBytes(dir + "/hitpoint_file/sample", std::vector<uint8_t>(hits.begin(), hits.end()));
    if (!ok) std::fprintf(stderr, "make_itemdef_seeds: cannot write %s\n", fixtures::writeFailure().c_str());
    return ok ? 0 : 1;
}
