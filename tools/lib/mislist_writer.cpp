/*
 * Turns mission lists, credits scripts and mission text banks into the bytes of the front end's
 * data files, and fills a sample data set with them. The three builders only return text or bytes.
 * sample_AddCampaignMissions appends its results to the caller's pack entries, while
 * sample_AddFrontEndData writes loose files into a folder and adds short generated movies. Mission
 * file names tie the list to the .bms entries, so a rename has to be made in both.
 */
#include "mislist_writer.h"

#include <cstdio>

#include "bms_writer.h"
#include "movie_writer.h"
#include "sample_menus.h"
#include "textbank_writer.h"
#include "write_bytes.h"

namespace fixtures {

std::string misListText(const std::vector<MisListBlock>& blocks) {
    std::string out = "// campaign and instant-action missions\r\n";
    for (const MisListBlock& b : blocks) {
        out += "BEGIN MISSION\r\n";
        out += "  FILENAME " + b.fileName + "\r\n";
        out += "  CAMPAIGN " + std::to_string(b.campaign) + "\r\n";
        out += "  MISSION " + std::to_string(b.mission) + "\r\n";
        // Without flags the whole line is left out, rather than a bare FLAGS word with nothing
        // after it.
        if (!b.flags.empty()) {
            out += "  FLAGS";
            for (const std::string& f : b.flags) out += " " + f;
            out += "\r\n";
        }
        if (!b.param.empty()) out += "  PARAM1 " + b.param + "\r\n";
        out += "END\r\n";
    }
    return out;
}

std::string creditsText(const CreditsScript& s) {
    std::string out;
    if (s.env) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "[ENV]\r\nSCROLL_RATE = %.3f\r\nCENTER_X = %d\r\nTOP_Y = %d\r\nBOTTOM_Y = %d\r\n"
                      "VERTICAL_SPACE = %d\r\n",
                      static_cast<double>(s.scrollRate), s.centerX, s.topY, s.bottomY, s.spacing);
        out += line;
    }
    out += "[TEXT]\r\n";
    for (const CreditsLine& l : s.lines) {
        // The text goes out as given: the caller has already put '_' for blanks and '@' for
        // commas, because a comma here starts the font.
        out += "TEXT = " + l.text;
        if (!l.font.empty()) out += ", " + l.font;
        out += "\r\n";
    }
    return out;
}

std::vector<uint8_t> missionTextBank(const std::string& title, const std::string& briefing,
                                     const std::vector<TextBankSection>& more) {
    TextBankSection info{"Info", {}};
    if (!title.empty()) info.keys.push_back({"TITLE", title});
    if (!briefing.empty()) info.keys.push_back({"BRIEFING", briefing});
    // With neither text given, a NOTE key keeps the Info section from being empty.
    if (info.keys.empty()) info.keys.push_back({"NOTE", "-"});
    std::vector<TextBankSection> sections = {info};
    sections.insert(sections.end(), more.begin(), more.end());
    return buildTextBank(sections);
}

void sample_AddCampaignMissions(std::vector<PffWriterEntry>& entries) {
    BmsMission first = sampleMission();
    entries.push_back({"sample.bms", bmsFile(first), false});
    BmsMission second = sampleMission();
    second.name = "Second strike";
    entries.push_back({"camp12.bms", bmsFile(second), false});
    BmsMission instant = sampleMission();
    instant.name = "Quick action";
    entries.push_back({"ia1.bms", bmsFile(instant), false});
    entries.push_back({"camp12.bin", missionTextBank("Second Strike", "Push on to the second ridge."), false});
    entries.push_back({"ia1.bin", missionTextBank("Quick Action", "The sample ground for a quick fight."), false});
    // The list also names missions that this function does not add, such as gunship.bms and
    // village.bms; their files have to come from elsewhere.
    const std::string list = misListText({{"sample.bms", 1, 1, {}, ""},
                                          {"camp12.bms", 1, 2, {"FINAL_MIS"}, ""},
                                          {"ia1.bms", 0, 0, {"INSTANT_ACTION"}, ""},
                                          {"gunship.bms", 2, 1, {}, ""},
                                          {"sample_night.bms", 0, 0, {"INSTANT_ACTION"}, ""},
                                          {"village.bms", 3, 1, {}, ""},
                                          {"village_n.bms", 3, 2, {}, ""}});
    entries.push_back({"MisList.txt", std::vector<uint8_t>(list.begin(), list.end()), false});
}

bool sample_AddFrontEndData(const std::string& folder) {
    const std::string d = folder + "/";
    CreditsScript credits;
    credits.scrollRate = 2.0f;
    credits.lines = {{"BRANNOCH", "titlefont"},          {"<CR>", ""},
                     {"Made_with_care", "menufont"},     {"<CR>", ""},
                     {"Design@_code@_data", "menufont"}, {"Thank_you_for_playing", "menufont"}};
    const std::string script = creditsText(credits);
    // Six frames at 20 a second (0.3 s): long enough to show the movie path at work, short enough
    // that the intro adds little to the start. Each frame is a step brighter than the one before.
    const auto movie = [](uint32_t colour) {
        std::vector<uint32_t> colours;
        // Adding 0x101010 lifts each of the three colour bytes by 16. From 0x203040 the sixth
        // frame is 0x708090; a starting byte above 0xAF would carry into its neighbour by then.
        for (uint32_t i = 0; i < 6; ++i) colours.push_back(colour + i * 0x101010u);
        return makeMovie(64, 48, 20, solidFrames(64, 48, colours));
    };
    // The chain stops at the first failed write, so on false the earlier files may already be on
    // disk.
    return writeBytes(d + "nlist.kda", std::vector<uint8_t>(script.begin(), script.end())) &&
           writeBytes(d + "prolog.BIK", movie(0x203040u)) && writeBytes(d + "kqamri.BIK", movie(0x406080u)) &&
           writeBytes(d + "kqamro.BIK", movie(0x608040u));
}

}  // namespace fixtures
