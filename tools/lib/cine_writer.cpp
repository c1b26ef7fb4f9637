/*
 * Turns in-memory scripts of keyword lines and blocks into CR LF text, and builds the sample
 * mission's intro and ending with it. The script builders only fill structs; cineScriptText alone
 * decides the layout of the file. sample_AddCinematics renders both scripts, a font and two
 * pictures drawn by formula, and writes them into one folder. The words on screen come separately
 * from sampleCineTexts, so a TTID used in a script must match a name there.
 */
#include "cine_writer.h"

#include "font_writer.h"
#include "gfx/font.h"  // the sample font is a font file of the graphics layer
#include "image_fixtures.h"
#include "write_bytes.h"

namespace fixtures {

namespace {

// Values go out as they stand, with no quoting or escaping, so a value that needs quotes must
// carry them itself, as the FILENAME of the intro does.
void cineWriteLine(const CineLine& line, const char* indent, std::string* out) {
    *out += indent;
    *out += line.keyword;
    for (const std::string& v : line.values) *out += " " + v;
    *out += "\r\n";
}

CineLine cl(const std::string& keyword, std::vector<std::string> values) { return {keyword, std::move(values)}; }

// The two tick lines come first and `more` follows in its own order. A start of 300 and a duration
// of 40 give "TICKS_START 300" and "TICKS_DURATION 40", a block that spans ticks 300 to 340.
CineBlock cineBlock(const std::string& kind, int start, int duration, std::vector<CineLine> more) {
    CineBlock b{kind, {cl("TICKS_START", {std::to_string(start)}), cl("TICKS_DURATION", {std::to_string(duration)})}};
    for (CineLine& l : more) b.lines.push_back(std::move(l));
    return b;
}

}  // namespace

std::string cineScriptText(const CineScript& script) {
    std::string out = "// cinematic script\r\n";
    for (const CineLine& line : script.header) cineWriteLine(line, "", &out);
    out += "\r\n";
    for (const CineBlock& block : script.blocks) {
        out += "BEGIN " + block.kind + "\r\n";
        for (const CineLine& line : block.lines) cineWriteLine(line, "\t", &out);
        out += "END\r\n\r\n";
    }
    return out;
}

CineScript sampleIntroScript() {
    CineScript s;
    s.header = {cl("BACKUP_DIR", {"cinbak"}), cl("EDITOR_FLAGS", {"Show_Ticks", "Use_System_Events"}),
                cl("PRIMARYCAMERA_INDEX", {"CAMERA1"})};
    // Camera 1 sweeps over the start (ease in and out), then follows the patrol's leader with a
    // look-at link; camera 2 shakes over the bridge; the cross-fade goes from 1 to 2 and back. The
    // cameras stay above the sample map's plain (20 units high).
    s.blocks.push_back(cineBlock("MOVECAMERA", 0, 240,
                                 {cl("CINDEX", {"CAMERA1"}), cl("CBEGIN", {"-40.0", "-40.0", "30.0", "45", "-10", "0"}),
                                  cl("CEND", {"20.0", "-10.0", "27.5", "90", "-5", "0"}), cl("FOV", {"4587520"}),
                                  cl("CURVE_TYPE", {"3"}), cl("CURVE_PARAM", {"0.5"})}));
    // Starts at tick 240, just where the first move ends (0 + 240), and its CBEGIN repeats that
    // move's CEND. Change one and the other must follow, or camera 1 jumps.
    s.blocks.push_back(
        cineBlock("MOVECAMERA", 240, 180,
                  {cl("CINDEX", {"CAMERA1"}), cl("CBEGIN", {"20.0", "-10.0", "27.5", "90", "-5", "0"}),
                   cl("CEND", {"30.0", "0.0", "25.0", "120", "0", "0"}), cl("CURVE_TYPE", {"1"}),
                   cl("CBEGIN_COM", {"1", "50", "-6.0", "-6.0", "3.0", "2", "50", "0", "0", "0", "0", "0", "0"}),
                   cl("CEND_COM", {"2", "50", "8.0", "0.0", "2.5", "1", "50", "10", "-5", "0", "0", "0", "0"})}));
    // Runs from tick 200 to 460, so camera 2 is moving during both cross-fades, 300 to 340 and 420
    // to 450.
    s.blocks.push_back(
        cineBlock("MOVECAMERA", 200, 260,
                  {cl("CINDEX", {"CAMERA2"}), cl("CBEGIN", {"0.0", "0.0", "28.0", "180", "-15", "0"}),
                   cl("CEND", {"0.0", "10.0", "28.0", "200", "-15", "0"}), cl("CURVE_TYPE", {"2"}),
                   cl("CEND_COM", {"0", "0", "0", "0", "0", "3", "0", "2", "2", "1", "200", "-15", "0"})}));
    s.blocks.push_back(
        cineBlock("EDITFADE", 300, 40, {cl("CINDEX_BEGIN", {"CAMERA1"}), cl("CINDEX_END", {"CAMERA2"})}));
    s.blocks.push_back(
        cineBlock("EDITFADE", 420, 30, {cl("CINDEX_BEGIN", {"CAMERA2"}), cl("CINDEX_END", {"CAMERA1"})}));
    s.blocks.push_back(cineBlock(
        "IMAGEFADE", 440, 40,
        {cl("FADETYPE", {"FADEIN"}), cl("FADESOURCE", {"RGB"}), cl("RGB", {"0", "0", "0"}), cl("PAUSETICKS", {"10"})}));
    // Blocks need not be sorted by start tick: this one starts at 100 but follows one at 440, and
    // the writer keeps the order given.
    s.blocks.push_back(cineBlock("IMAGEFADE", 100, 60,
                                 {cl("FADETYPE", {"FADEOUT"}), cl("FADESOURCE", {"IMAGE"}),
                                  cl("FILENAME", {"\"amr_Epil.tga\""}), cl("PAUSETICKS", {"0"})}));
    s.blocks.push_back(cineBlock("LETTERBOX", 460, 20, {cl("FADETYPE", {"FADEOUT"})}));
    s.blocks.push_back(cineBlock("TELETYPE", 120, 0,
                                 {cl("TTID", {"INTRO_TYPE"}), cl("TEXT_POINT", {"64", "96"}), cl("FONTINDEX", {"0"})}));
    s.blocks.push_back(cineBlock("TEXTFADE", 160, 200,
                                 {cl("FLAGS", {"RENDER_LAST"}), cl("TTID", {"INTRO_TITLE"}),
                                  // Mid-screen, clear of the typed lines above and the place
                                  // caption at the foot.
                                  cl("TEXT_POINT", {"0", "340"}), cl("TEXT_DIMENSION", {"1024", "80"}),
                                  cl("FONTINDEX", {"-2"}), cl("FADEIN_TICKS", {"30"}), cl("FADEOUT_TICKS", {"30"})}));
    s.blocks.push_back(cineBlock("CHAPTERMARKER", 300, 0, {}));
    return s;
}

CineScript sampleEndScript() {
    CineScript s;
    s.header = {cl("PRIMARYCAMERA_INDEX", {"CAMERA1"})};
    s.blocks.push_back(cineBlock("MOVECAMERA", 48, 200,
                                 {cl("CINDEX", {"CAMERA1"}), cl("CBEGIN", {"10.0", "10.0", "30.0", "0", "-20", "0"}),
                                  cl("CEND", {"-10.0", "10.0", "35.0", "60", "-30", "0"}), cl("CURVE_TYPE", {"3"})}));
    // The text spans ticks 20 to 180, so it appears 28 ticks before the camera move begins at 48
    // and is gone before that move ends at 248.
    s.blocks.push_back(
        cineBlock("TEXTFADE", 20, 160,
                  {cl("TTID", {"END_TITLE"}), cl("TEXT_POINT", {"0", "100"}), cl("TEXT_DIMENSION", {"1024", "80"}),
                   cl("FONTINDEX", {"-2"}), cl("FADEIN_TICKS", {"20"}), cl("FADEOUT_TICKS", {"20"})}));
    return s;
}

std::vector<std::pair<std::string, std::string>> sampleCineTexts() {
    return {{"LOCALE", "River crossing\nNorth of the village\n0600 hours"},
            {"INTRO_TYPE", "Bravo team\nHold the bridge\nWatch the road\nThis line stays unseen"},
            {"INTRO_TITLE", "Sample Mission"},
            {"END_TITLE", "The bridge holds"}};
}

std::vector<uint8_t> sampleEpilogPicture(bool victory) {
    // Victory: a sky-blue to gold sunrise with a broad green tick; defeat: a dark red dusk with a
    // grey cross. The two can be told apart at a glance, in colour and in shape.
    constexpr int w = 128, h = 96;
    std::vector<uint32_t> pixels(size_t(w) * h);
    // Tells whether a pixel lies within `half` of a segment, without a square root. `along` is the
    // dot product and rejects pixels beyond either end; `across` is the distance times the
    // segment's length, so both sides are compared squared. For the stroke (34,50) to (56,72),
    // length2 is 968 and the limit 25 * 968 = 24200: pixel (45,68) gives across -154, squared
    // 23716, and is inside; (45,69) gives -176, squared 30976, and is outside.
    const auto nearLine = [](int x, int y, int x0, int y0, int x1, int y1, int half) {
        const int dx = x1 - x0, dy = y1 - y0;
        const int along = (x - x0) * dx + (y - y0) * dy, length2 = dx * dx + dy * dy;
        if (along < 0 || along > length2) return false;
        const int across = (x - x0) * dy - (y - y0) * dx;
        return int64_t(across) * across <= int64_t(half) * half * length2;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t r, g, b;
            if (victory) {
                // Integer gradients over the rows: from the top to row 95 red goes from 80 to 238,
                // green from 140 to 219 and blue from 230 to 42. Each channel must stay within 0
                // to 255, because the packing below does not mask it and an excess would spill
                // into the next channel.
                r = uint32_t(80 + 160 * y / h), g = uint32_t(140 + 80 * y / h), b = uint32_t(230 - 190 * y / h);
                if (nearLine(x, y, 34, 50, 56, 72, 5) || nearLine(x, y, 56, 72, 96, 26, 5)) r = 40, g = 200, b = 60;
            } else {
                r = uint32_t(110 - 80 * y / h), g = uint32_t(20 + 10 * y / h), b = uint32_t(30 + 20 * y / h);
                // Two crossing diagonals make the cross; setting all three channels alike gives
                // the grey.
                if (nearLine(x, y, 38, 22, 90, 74, 5) || nearLine(x, y, 90, 22, 38, 74, 5)) r = g = b = 170;
            }
            // One opaque pixel per word, alpha in the top byte, stored row by row with y = 0
            // first.
            pixels[size_t(y) * w + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    return makeTgaArgb(w, h, pixels);
}

// The writes are chained with &&, so the first that fails stops the rest and returns false; files
// written before it stay in the folder.
bool sample_AddCinematics(const std::string& folder) {
    const std::string intro = cineScriptText(sampleIntroScript()), ending = cineScriptText(sampleEndScript());
    const std::string d = folder + "/";
    return writeBytes(d + "sample.cin", std::vector<uint8_t>(intro.begin(), intro.end())) &&
           writeBytes(d + "sample.end", std::vector<uint8_t>(ending.begin(), ending.end())) &&
           writeBytes(d + "couri20b.fnt", makeFont(letterFont(10, 16))) &&
           writeBytes(d + "amr_Epil.tga", sampleEpilogPicture(true)) &&
           writeBytes(d + "amr_Epl2.tga", sampleEpilogPicture(false));
}

}  // namespace fixtures
