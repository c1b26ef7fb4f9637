// Writes the seed corpora of the options and menu-scene fuzz targets: make_options_seeds <corpus
// folder>. "options_buttons" gets menu files whose buttons and sliders name the options callbacks
// (with plain and hostile PARAM texts), "menu3d_script" scene scripts, one argument a line.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "menu_writer.h"
#include "write_bytes.h"

namespace {

using fixtures::MenuFileBlock;

// Makes one button of window W. The parity of y picks the column: odd values go to X 300, even
// ones to X 0. Both PARAM texts are passed through unchanged, so a caller can put in text that
// isn't a valid number.
MenuFileBlock seedOptButton(const std::string& name, const std::string& cb, int y, const std::string& p1,
                            const std::string& p2) {
    // The order of these pairs matters: seedOptionsMenu overwrites X by its index, 2.
    return {"BUTTON",
            name,
            {{"WND", "W"},
             {"CALLBACK", cb},
             {"X", y % 2 ? "300" : "0"},
             {"Y", std::to_string(y)},
             {"WIDTH", "20"},
             {"HEIGHT", "20"},
             {"PARAM1", p1},
             {"PARAM2", p2}}};
}

// Builds a whole menu in which every callback button carries the same two PARAM texts, so one call
// gives a plain file and another a hostile one with the same layout.
std::string seedOptionsMenu(const std::string& p1, const std::string& p2) {
    std::vector<MenuFileBlock> b = {{"WND", "W", {{"X", "0"}, {"Y", "0"}}},
                                    {"TEXT", "lbl", {{"WND", "W"}, {"X", "100"}, {"Y", "0"}}}};
    const char* callbacks[] = {"CB_Resolution",   "CB_FSAntiAlias",    "CB_BitDepth",    "CB_Gamma",
                               "CB_WaterQuality", "CB_TextureQuality", "flight_control", "target_device",
                               "mix_fantail",     "difficulty",        "play_bink_now",  "view_set",
                               "flightctrl_set",  "playintro"};
    int y = 0;
    // y grows before each button is made, so the first sits at 25 and the fourteenth at 350. As 25
    // is odd, the buttons alternate between the right and left columns. The "b" prefix keeps these
    // names apart from the slider's "up" and "dn".
    for (const char* cb : callbacks) b.push_back(seedOptButton(std::string("b") + cb, cb, y += 25, p1, p2));
    // The slider's end buttons keep fixed steps of -1 and 1, whatever texts the caller passes for
    // the others.
    b.push_back(seedOptButton("dn", "MSense_dn", 500, "-1", ""));
    b.push_back(seedOptButton("up", "MSense_up", 500, "1", ""));
    // Both end buttons have the even y 500 and so start at X 0; this moves "up" to 300 so that
    // they don't overlap. The blocks are found by counting back from the end, so this must happen
    // before anything else is appended.
    b[b.size() - 1].pairs[2].second = "300";
    b[b.size() - 2].pairs[2].second = "0";
    // The bar refers to its two buttons by block name, and the screen below refers to the bar in
    // the same way; renaming one block means changing its references too.
    b.push_back({"SCROLL", "bar", {{"UP_BTN", "up"}, {"DN_BTN", "dn"}, {"ITEMS", "1"}, {"CALLBACK", "MSense_slider"}}});
    b.push_back({"SCREEN", "S", {{"WND", "W"}, {"SCROLL", "bar"}}});
    return fixtures::buildMenuFile(b);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_options_seeds <corpus folder>\n");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    std::error_code ec;
    for (const char* d : {"options_buttons", "menu3d_script"}) std::filesystem::create_directories(root / d, ec);
    // Copies exactly the characters of the string, without a terminating zero.
    auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    // One argument a line, with no newline after the last. The MOUSE_IN line runs backwards, from
    // 1 to 0 with a negative DELTA, and has a RATE of 0.
    const std::string scene =
        "LIGHT=RED=255;GREEN=200;BLUE=160;X=0;Y=0;Z=-4;ATTENUATION=8\n"
        "CTRLREG=SLOT=DOOR_00;TYPE=1;START=0;END=1;DELTA=0.05;INITIAL=0;RATE=30;LOOP=1\n"
        "LBUTTON_CTRLREG=SLOT=DOOR_01;TYPE=1;START=0;END=1;DELTA=0.1;RATE=20\n"
        "MOUSE_IN_CTRLREG=SLOT=DOOR_02;TYPE=1;START=1;END=0;DELTA=-0.1;RATE=0;LOOP=0\n"
        "CAMERA=X=0;Y=1;Z=-5;TX=0;TY=0;TZ=0;FOV=60";
    // The chain stops at the first failed write. For the hostile menu, -2147483648 is the lowest
    // 32-bit integer and 99999999999 is beyond the 32-bit range. The framed script has lower-case
    // keys, an OTHER line and a last line of semicolons alone.
    const bool ok =
        fixtures::writeBytes((root / "options_buttons" / "plain").string(), bytes(seedOptionsMenu("1", "201"))) &&
        fixtures::writeBytes((root / "options_buttons" / "hostile").string(),
                             bytes(seedOptionsMenu("-2147483648", "99999999999"))) &&
        fixtures::writeBytes((root / "menu3d_script" / "scene").string(), bytes(scene)) &&
        fixtures::writeBytes((root / "menu3d_script" / "framed").string(),
                             bytes("ctrlreg=slot=door_00;type=1;start=0;end=2;delta=1;rate=0\nOTHER=1\n;;;"));
    if (!ok) {
        std::fprintf(stderr, "make_options_seeds: cannot write the seeds\n");
        return 1;
    }
    return 0;
}
