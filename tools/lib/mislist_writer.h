// Writers of the front end's data files: the campaign list "MisList.txt", the credits script
// "nlist.kda" and a mission's text bank ("Info" TITLE and BRIEFING). Used by the tests, the fuzz
// seeds and the sample data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "textbank_writer.h"

namespace fixtures {

struct MisListBlock {
    std::string fileName;
    int32_t campaign = 0;
    int32_t mission = 0;
    std::vector<std::string> flags;  // FLAGS words ("CHECKPOINT", "PLAY_BINK", ...)
    std::string param;               // PARAM1; empty leaves the line out
};
// "MisList.txt": one "BEGIN MISSION" ... "END" block per entry.
std::string misListText(const std::vector<MisListBlock>& blocks);

struct CreditsLine {
    std::string text;  // blanks written as '_', commas as '@'; "<CR>" an empty line; "~WND" a window
    std::string font;
};
struct CreditsScript {
    bool env = true;  // write the "ENV" label
    float scrollRate = 1.0f;
    int32_t centerX = 400, topY = 100, bottomY = 600, spacing = 20;
    std::vector<CreditsLine> lines;
};
// "nlist.kda" in the text form of configuration label files.
std::string creditsText(const CreditsScript& script);

// A mission's text bank with section "Info" (TITLE and BRIEFING; an empty text leaves its key out)
// followed by the `more` sections.
std::vector<uint8_t> missionTextBank(const std::string& title, const std::string& briefing,
                                     const std::vector<TextBankSection>& more = {});

}  // namespace fixtures
