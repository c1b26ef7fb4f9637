// Writer of cinematic scripts for tests, fuzz seeds and the sample data, made from the file format
// (keyword lines ending in CR LF, one BEGIN ... END block per event), not from the game's own
// block writer. Also the sample mission's intro and ending scripts and the pictures they show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// One line of a script: a keyword and its values, written separated by blanks.
struct CineLine {
    std::string keyword;
    std::vector<std::string> values;
};
struct CineBlock {
    std::string kind;  // IMAGEFADE, LETTERBOX, MOVECAMERA, EDITFADE, TELETYPE, TEXTFADE, CHAPTERMARKER, ...
    std::vector<CineLine> lines;
};
struct CineScript {
    std::vector<CineLine> header;  // BACKUP_DIR, EDITOR_FLAGS, PRIMARYCAMERA_INDEX
    std::vector<CineBlock> blocks;
};

// The script text: header lines, then "BEGIN kind", its lines tab-indented, "END" and a blank line.
std::string cineScriptText(const CineScript& script);

// The sample mission's intro "sample.cin": the system events, every block kind, camera links to the
// mission's objects and every curve, a four-line TELETYPE.
CineScript sampleIntroScript();
// The sample mission's ending "sample.end": a short camera move and a text before the epilogue.
CineScript sampleEndScript();
// The "CineText" texts the sample scripts name.
std::vector<std::pair<std::string, std::string>> sampleCineTexts();
// The epilogue pictures "amr_Epil.tga" (victory: a sunrise with a green tick) and "amr_Epl2.tga"
// (defeat: a red dusk with a grey cross), 128 x 96.
std::vector<uint8_t> sampleEpilogPicture(bool victory);
// Writes "sample.cin", "sample.end", "couri20b.fnt", "amr_Epil.tga" and "amr_Epl2.tga" into the folder.
bool sample_AddCinematics(const std::string& folder);

}  // namespace fixtures
