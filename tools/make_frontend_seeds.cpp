// Writes the seed corpora of the front end's file fuzz targets: make_frontend_seeds <corpus folder>.
// "mislist_file" gets campaign lists, "credits_file" credits scripts, "mission_folder" a mission
// header with its blocks, its text bank and a campaign list joined by runs of four zero bytes.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bms_writer.h"
#include "mislist_writer.h"
#include "write_bytes.h"

namespace {

// Every seed is built in memory before the first write, so a run ends with four files written or
// with exit code 1. Text seeds go from a fixture struct to a string and then through seedBytes,
// which copies the characters without a terminating zero. The mission seed is grown in one vector
// by appends, and their order is the layout of the file.
std::vector<uint8_t> seedBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<fixtures::MisListBlock> seedCampaign() {
    return {{"c1m1.bms", 1, 1, {}, ""},
            {"c1m2.bms", 1, 2, {"CHECKPOINT", "PLAY_BINK"}, "c1m2.BIK"},
            {"c2m1.bms", 2, 1, {"FINAL_CAMP", "ALWAYS_AVAILABLE"}, ""},
            {"ia.bms", 0, 0, {"INSTANT_ACTION"}, ""}};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_frontend_seeds <corpus folder>\n");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    // This overload reports into ec instead of throwing, and a folder that already exists is no
    // error. The exit code depends on the writes alone.
    std::error_code ec;
    for (const char* d : {"mislist_file", "credits_file", "mission_folder"})
        std::filesystem::create_directories(root / d, ec);
    fixtures::CreditsScript credits;
    credits.lines = {{"THE_TEAM", "F1"}, {"<CR>", ""}, {"Smith@_J.", "F2"}, {"~wLOGO", ""}, {"100%", "F1"}};
    // Copied once the lines are in, so both scripts hold the same five lines and differ only in
    // env.
    fixtures::CreditsScript bare = credits;
    bare.env = false;
    fixtures::BmsMission m;
    m.name = "Seed mission";
    m.flags = 2;
    // The zeros are data: five bytes here, six in info2.
    m.info1 = {'M', '1', '6', 0, 0};
    m.info2 = {'M', '1', '6', 0, 3, 0};
    std::vector<uint8_t> folder = fixtures::bmsFile(m);
    const std::vector<uint8_t> zeros(4, 0);
    const std::vector<uint8_t> bank = fixtures::missionTextBank("Seed title", "Seed briefing.");
    // Three parts need two separators: mission, zeros, bank, zeros, list. Nothing follows the
    // list.
    folder.insert(folder.end(), zeros.begin(), zeros.end());
    folder.insert(folder.end(), bank.begin(), bank.end());
    folder.insert(folder.end(), zeros.begin(), zeros.end());
    const std::string list = fixtures::misListText({{"fuzz.bms", 1, 1, {"FINAL_MIS"}, ""}});
    folder.insert(folder.end(), list.begin(), list.end());
    const bool ok =
        fixtures::writeBytes((root / "mislist_file" / "campaign").string(),
                             seedBytes(fixtures::misListText(seedCampaign()))) &&
        fixtures::writeBytes((root / "credits_file" / "script").string(), seedBytes(fixtures::creditsText(credits))) &&
        fixtures::writeBytes((root / "credits_file" / "no_env").string(), seedBytes(fixtures::creditsText(bare))) &&
        fixtures::writeBytes((root / "mission_folder" / "mission").string(), folder);
    if (!ok) {
        std::fprintf(stderr, "make_frontend_seeds: cannot write the seeds\n");
        return 1;
    }
    return 0;
}
