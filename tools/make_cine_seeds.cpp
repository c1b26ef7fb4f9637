// Writes the seed corpus of the cinematic script fuzz target: make_cine_seeds <corpus folder>.
// The sample intro and ending, every block kind with hostile values, and a file cut off mid-block.
#include <cstdio>
#include <string>
#include <vector>

#include "cine_writer.h"
#include "write_bytes.h"

namespace {

// Stores the characters as they are, without a closing zero, and hands back the result of
// writeBytes so that calls can be chained with &&.
bool cineSeed(const std::string& path, const std::string& text) {
    return fixtures::writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

// Returns 2 for a wrong argument count, 1 if a seed could not be written and 0 otherwise. The
// seeds go straight into the given folder, which must exist.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_cine_seeds <corpus folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    // This script is assembled by hand, where intro and ending come from ready samples.
    fixtures::CineScript hostile;
    hostile.header = {{"EDITOR_FLAGS", {"Use_System_Events", "Show_Ticks"}}, {"PRIMARYCAMERA_INDEX", {"CAMERA9"}}};
    // The numbers sit at the edges of what a reader can hold. MOVECAMERA starts at the lowest
    // 32-bit value and lasts for the highest. TELETYPE starts at 2147483600, just 47 below the
    // 32-bit maximum, so adding 48 ticks or more would overflow. Other blocks use zero or negative
    // durations, and camera names with numbers such as 9 and -1.
    hostile.blocks = {
        {"MOVECAMERA",
         {{"TICKS_START", {"-2147483648"}},
          {"TICKS_DURATION", {"2147483647"}},
          {"CINDEX", {"CAMERA3"}},
          {"CBEGIN", {"1e300", "-1e300", "nan", "99999999999", "-7", "0"}},
          {"CEND_COM", {"2", "1", "1e20", "0", "0", "3", "1", "2147483647", "-2147483648", "5", "0", "0", "0"}},
          {"CURVE_TYPE", {"3"}}}},
        {"EDITFADE", {{"TICKS_DURATION", {"0"}}, {"CINDEX_BEGIN", {"CAMERA3"}}, {"CINDEX_END", {"CAMERA-1"}}}},
        {"IMAGEFADE", {{"TICKS_DURATION", {"-5"}}, {"PAUSETICKS", {"2147483647"}}, {"FILENAME", {"../../etc"}}}},
        {"TELETYPE", {{"TTID", {"x"}}, {"TICKS_START", {"2147483600"}}, {"FONTINDEX", {"5"}}}},
        {"TEXTFADE", {{"FADEIN_TICKS", {"0"}}, {"FADEOUT_TICKS", {"-3"}}, {"TEXT_DIMENSION", {"99999", "-1"}}}},
        {"LETTERBOX", {{"FADETYPE", {"FADESTAY"}}, {"TICKS_DURATION", {"0"}}}},
    };
    std::string cut = fixtures::cineScriptText(fixtures::sampleIntroScript());
    // Halves the text by bytes, rounding down, whatever stands there: 1001 bytes would leave 500.
    // The cut point therefore moves whenever the sample intro changes length.
    cut.resize(cut.size() / 2);
    // The intro text is built afresh here because cut has already lost its second half. A failure
    // ends the chain, so the message below names the file that failed.
    const bool ok = cineSeed(dir + "/intro", fixtures::cineScriptText(fixtures::sampleIntroScript())) &&
                    cineSeed(dir + "/ending", fixtures::cineScriptText(fixtures::sampleEndScript())) &&
                    cineSeed(dir + "/hostile", fixtures::cineScriptText(hostile)) && cineSeed(dir + "/cut", cut);
    if (!ok) std::fprintf(stderr, "make_cine_seeds: cannot write %s\n", fixtures::writeFailure().c_str());
    return ok ? 0 : 1;
}
