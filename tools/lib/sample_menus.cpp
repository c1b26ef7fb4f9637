/*
 * Builds the sample front end (menu description, text bank, fonts, pictures and click sounds) and
 * writes it as loose files into one folder. sample_AddMenus drives the work: it gathers the texts,
 * draws or synthesizes each asset in memory, then writes everything in one chain that stops at the
 * first failure. menuSampleBlocks supplies the menu description, joining its own blocks to those
 * of the main road, pilot, multiplayer and options builders. The parts are tied together only by
 * strings: blocks refer to other blocks, text keys, callbacks and files by name, so a rename has
 * to be made at both ends.
 */
#include "sample_menus.h"
#include "sample_options.h"

#include "font_writer.h"
#include "frontend/menu.h"
#include "image8_writer.h"
#include "image_fixtures.h"
#include "sample_mpmenus.h"
#include "sample_pilots.h"
#include "sndtrig_writer.h"
#include "textbank_writer.h"
#include "wav_writer.h"
#include "write_bytes.h"

namespace fixtures {

namespace {

// Fill colours as 0xAARRGGBB, one for each cell of a button picture. The TGA strips use them
// directly and the PCX pictures turn them into palette entries 0 to 3, so a change here shows in
// both.
const uint32_t kMenuCellColours[4] = {0xFF30406Au, 0xFF4A64A0u, 0xFF8090D0u, 0xFF404040u};

// The height is that of one cell; the finished picture is height * cells tall, so 200 by 30 with 4
// cells gives a TGA of 200 by 120. The same product has to reach makeTgaArgb, because the strip
// holds exactly that many pixels.
std::vector<uint8_t> menuSampleTga(int width, int height, int cells) {
    return makeTgaArgb(width, height * cells, menuButtonStrip(width, height, cells));
}

// Draws the 64 by 48 window background: a one-pixel light frame around a bluish fill that
// brightens downwards.
std::vector<uint8_t> menuWindowTga() {
    std::vector<uint32_t> px(64 * 48);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool edge = x == 0 || y == 0 || x == 63 || y == 47;
            // Inside the frame the shade runs from 25 to 70 and blue reaches at most 100, so each
            // channel fits its 8 bits and the shifted parts cannot run into one another. Row 10
            // gives shade 34 and blue 64, which is 0xFF222240. A taller picture would need this
            // range checked again.
            const uint32_t shade = static_cast<uint32_t>(24 + y);
            px[static_cast<size_t>(y * 64 + x)] =
                edge ? 0xFFA0A0C0u : 0xFF000000u | shade << 16 | shade << 8 | (shade + 30);
        }
    }
    return makeTgaArgb(64, 48, px);
}

// Two one-sound sets, "click" and "hover". The member numbers 0 and 1 match the order of the
// sounds list, so reordering that list means renumbering the members. The set names are the ones
// the SOUND block of the menu file refers to, and the wave names must match the files
// sample_AddMenus writes.
std::vector<uint8_t> menuSoundBank() {
    SndTrigBankSpec bank;
    bank.sounds = {{"click", 0, "menuclk.wav", {}}, {"hover", 1, "menuhov.wav", {}}};
    SndTrigLayerSpec click;
    click.members = {SndTrigMemberSpec{0}};
    SndTrigLayerSpec hover;
    hover.members = {SndTrigMemberSpec{1}};
    bank.sets = {{"click", 0x10000, 0, 0, 0, {click}}, {"hover", 0x10000, 0, 0, 0, {hover}}};
    return sndtrigBank(bank);
}

// Makes a square wave that swings between -6000 and 6000. Here period is the length of half a
// cycle in samples, and it must not be zero: with 20, samples 0 to 19 are low and 20 to 39 are
// high, which at 22050 samples a second is about 551 Hz.
std::vector<int16_t> menuTone(int samples, int period) {
    std::vector<int16_t> s(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) s[static_cast<size_t>(i)] = static_cast<int16_t>((i / period) % 2 ? 6000 : -6000);
    return s;
}

}  // namespace

// Stacks the cells from top to bottom in one ARGB picture. Beyond four cells the fill colours
// repeat, because the cell number is taken modulo 4.
std::vector<uint32_t> menuButtonStrip(int width, int height, int cells) {
    std::vector<uint32_t> px(static_cast<size_t>(width * height * cells));
    for (int c = 0; c < cells; ++c) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The edge test uses the position within the cell, not within the whole strip, so
                // each cell gets a complete frame of its own.
                const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
                // Earlier cells take up c * height rows. For 200 by 30 cells, the pixel at x 10, y
                // 5 of cell 2 is on row 65, at index 65 * 200 + 10 = 13010.
                px[static_cast<size_t>((c * height + y) * width + x)] = edge ? 0xFFE0E0E0u : kMenuCellColours[c % 4];
            }
        }
    }
    return px;
}

// The paletted counterpart of menuButtonStrip, fixed at four cells. The third cell also carries a
// filled square as its tick, so that a checkbox can show a mark.
std::vector<uint8_t> menuButtonPcx(int width, int height) {
    // A full palette of 256 colours at three bytes each. The pixels use only indices 0 to 4; the
    // other entries stay black.
    std::vector<uint8_t> palette(768, 0);
    for (int i = 0; i < 4; ++i) {
        // The cast keeps only the low byte, which drops the alpha and any higher channel:
        // 0xFF30406A shifted right by 16 is 0xFF30, stored as red 0x30.
        palette[static_cast<size_t>(i * 3)] = static_cast<uint8_t>(kMenuCellColours[i] >> 16);
        palette[static_cast<size_t>(i * 3 + 1)] = static_cast<uint8_t>(kMenuCellColours[i] >> 8);
        palette[static_cast<size_t>(i * 3 + 2)] = static_cast<uint8_t>(kMenuCellColours[i]);
    }
    // Entry 4 is the light grey that menuButtonStrip uses for its frames; here it serves both the
    // frame and the tick.
    palette[4 * 3] = palette[4 * 3 + 1] = palette[4 * 3 + 2] = 0xE0;
    std::vector<uint8_t> px(static_cast<size_t>(width * height * 4));
    for (int c = 0; c < 4; ++c) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
                // The tick leaves five pixels free on each side. A 20 by 20 cell gets a 10 by 10
                // square from 5 to 14 both ways; a cell 10 pixels or less in width or height gets
                // none.
                const bool tick = c == 2 && x > 4 && x < width - 5 && y > 4 && y < height - 5;
                px[static_cast<size_t>((c * height + y) * width + x)] = static_cast<uint8_t>(edge || tick ? 4 : c);
            }
        }
    }
    // Runs never cross a scan line: readers decode line by line.
    PcxLayout layout;
    // PCX limits name the last pixel, not the size, so four cells of 20 by 20 give 19 and 79.
    layout.xmax = width - 1;
    layout.ymax = height * 4 - 1;
    // Lines are stored without padding. PCX expects an even number of bytes per line, so keep the
    // width even.
    layout.bytesPerLine = width;
    layout.palette = palette;
    for (int row = 0; row < height * 4; ++row) {
        const auto first = px.begin() + static_cast<std::ptrdiff_t>(row * width);
        const std::vector<uint8_t> runs = encodePcxRuns(std::vector<uint8_t>(first, first + width));
        layout.data.insert(layout.data.end(), runs.begin(), runs.end());
    }
    return makePcx(layout);
}

// Draws a solid wedge with its tip in the top left corner, where CURSOR_1 has its hot spot of 0,0.
// Pixels outside the wedge stay 0, which is alpha zero, so they depend on the transparent image
// flag in the menu file.
std::vector<uint8_t> menuCursorTga(int size, uint32_t colour) {
    std::vector<uint32_t> px(static_cast<size_t>(size * size), 0);
    for (int y = 0; y < size; ++y) {
        // Both divisions round down, so the slanted edge has small steps: row 2 is 2 pixels wide,
        // row 4 is 4, and row 15 is 11 (7 + 3, plus the pixel at x 0).
        for (int x = 0; x <= y / 2 + y / 4 && x < size; ++x) px[static_cast<size_t>(y * size + x)] = colour;
    }
    return makeTgaArgb(size, size, px);
}

// The main road of the front end: the credits button and post-game window of "Startup", the
// new-game screen "SinglePlayer" (chooser, campaign and instant-action rows, briefing, start,
// loadout and load-game buttons) and the credits screen.
std::vector<MenuFileBlock> menuMainRoadBlocks() {
    using P = std::vector<std::pair<std::string, std::string>>;
    // Starts a block with the keys the text buttons share and puts the extra pairs after them.
    // Nothing checks for repeats, so a key given again in extra appears twice in the block.
    auto at = [](const char* wnd, int x, int y, P extra) {
        P p = {{"WND", wnd},
               {"IMAGE", "button"},
               {"FONT", "menufont"},
               {"X", std::to_string(x)},
               {"Y", std::to_string(y)}};
        p.insert(p.end(), extra.begin(), extra.end());
        return p;
    };
    // The first two buttons sit in "startwnd", which menuSampleBlocks defines, so this list does
    // not stand alone. They continue that window's column of 30-pixel buttons spaced 35 apart:
    // 185, 220, then Quit at 255.
    std::vector<MenuFileBlock> b = {
        {"BUTTON", "btnPilot",
         at("startwnd", 200, 185,
            {{"STRING", "STARTUP_PILOT"}, {"CALLBACK", "change_screen"}, {"PARAM1", "PilotSetup"}})},
        {"BUTTON", "btnCredits",
         at("startwnd", 200, 220,
            {{"STRING", "STARTUP_CREDITS"}, {"CALLBACK", "change_screen"}, {"PARAM1", "Credits"}})},
        {"WND",
         "wPOSTGAME",
         {{"IMAGE", "wndback"}, {"X", "200"}, {"Y", "480"}, {"WIDTH", "400"}, {"HEIGHT", "60"}, {"ZORDER", "2"}}},
        {"TEXT", "tPostMsg", {{"WND", "wPOSTGAME"}, {"FONT", "menufont"}, {"X", "10"}, {"Y", "10"}, {"WIDTH", "380"}}},
        {"WND",
         "spwnd",
         {{"IMAGE", "wndback"}, {"X", "50"}, {"Y", "50"}, {"WIDTH", "700"}, {"HEIGHT", "500"}, {"ZORDER", "1"}}},
        {"BUTTON", "bCAMP_Chooser", at("spwnd", 20, 20, {{"CALLBACK", "SetCampaign_chooser"}, {"PARAM1", "1"}})},
        // The briefing wraps within its box; the arrows beside it scroll it by lines.
        {"TEXT",
         "tSP_MisBrief",
         {{"WND", "spwnd"},
          {"FONT", "menufont"},
          {"X", "360"},
          {"Y", "70"},
          {"WIDTH", "280"},
          {"HEIGHT", "300"},
          {"ALIGNMENT", "MULTI"}}},
        {"BUTTON",
         "bBriefUp",
         {{"WND", "spwnd"},
          {"IMAGE", "arrowup"},
          {"X", "660"},
          {"Y", "70"},
          {"CALLBACK", "briefing_adjust"},
          {"PARAM1", "-1"},
          {"PARAM2", "tSP_MisBrief"}}},
        {"BUTTON",
         "bBriefDn",
         {{"WND", "spwnd"},
          {"IMAGE", "arrowdn"},
          {"X", "660"},
          {"Y", "350"},
          {"CALLBACK", "briefing_adjust"},
          {"PARAM1", "1"},
          {"PARAM2", "tSP_MisBrief"}}},
        {"SCROLL",
         "sbBrief",
         {{"UP_BTN", "bBriefUp"},
          {"DN_BTN", "bBriefDn"},
          {"ITEMS", "1"},
          {"COLOR1", "white"},
          {"COLOR2", "grey"},
          {"CALLBACK", "briefing_scroll"},
          {"BUTTON", "tSP_MisBrief"}}},
        {"BUTTON", "bStart",
         at("spwnd", 360, 400, {{"STRING", "SP_START"}, {"CALLBACK", "newgame_Start"}, {"PARAM2", "SinglePlayer"}})},
        {"BUTTON", "bLoadout", at("spwnd", 360, 450, {{"STRING", "SP_LOADOUT"}, {"CALLBACK", "newgame_PreStartJump"}})},
        {"BUTTON", "bLoadGame", at("spwnd", 20, 400, {{"STRING", "SP_LOADGAME"}, {"CALLBACK", "newgame_LoadGame"}})},
        {"BUTTON", "bSPBack", at("spwnd", 20, 450, {{"STRING", "GEN_BACK"}, {"CALLBACK", "menus_BackNR"}})},
    };
    // Three rows for each list, matching the ITEMS count of their scroll bars. The names are a
    // prefix plus the row number, and the scroll blocks and the screen's INIT_DATA give only the
    // prefix, so it must stay the same in all of them.
    for (int k = 0; k < 3; ++k) {
        b.push_back({"BUTTON", "bCamp" + std::to_string(k),
                     at("spwnd", 20, 70 + 40 * k,
                        {{"CALLBACK", "SetMission_camp"},
                         {"IN_HOVER_CALLBACK", "MissionHoverIn_camp"},
                         {"PARAM1", std::to_string(k)},
                         {"PARAM2", "tSP_MisBrief"}})});
        // Rows at Y 250, 290 and 330, clear of the campaign rows at 70, 110 and 150.
        b.push_back({"BUTTON", "bIA" + std::to_string(k),
                     at("spwnd", 20, 250 + 40 * k,
                        {{"CALLBACK", "SetMission_ia"},
                         {"IN_HOVER_CALLBACK", "MissionHoverIn_ia"},
                         {"PARAM1", std::to_string(k)},
                         {"PARAM2", "tSP_MisBrief"}})});
    }
    // The two lists scroll: arrows beside the rows and a bar between them.
    const char* lists[][3] = {{"camp", "bCamp", "70"}, {"ia", "bIA", "250"}};
    // The kind is the suffix of the block names and callbacks alike: "camp" yields bMisUp_camp,
    // misScrollUp_camp and sbMis_camp. A further kind would also need its bar listed in the
    // "SinglePlayer" screen below.
    for (const auto& l : lists) {
        const std::string kind = l[0], up = "bMisUp_" + kind, down = "bMisDn_" + kind;
        const int top = std::stoi(l[2]);
        b.push_back({"BUTTON",
                     up,
                     {{"WND", "spwnd"},
                      {"IMAGE", "arrowup"},
                      {"X", "230"},
                      {"Y", std::to_string(top)},
                      {"CALLBACK", "misScrollUp_" + kind},
                      {"PARAM1", l[1]}}});
        // The offset of 90 lines up the bottoms: the third row starts at top + 80 and is 30 tall,
        // and the arrow is 20 tall, so both end at top + 110. X 230 leaves a gap of 10 beside rows
        // that run from 20 to 220.
        b.push_back({"BUTTON",
                     down,
                     {{"WND", "spwnd"},
                      {"IMAGE", "arrowdn"},
                      {"X", "230"},
                      {"Y", std::to_string(top + 90)},
                      {"CALLBACK", "misScrollDown_" + kind},
                      {"PARAM1", l[1]}}});
        // UP_BTN and DN_BTN name the two arrows just added, while BUTTON holds the prefix of the
        // rows to scroll, not the name of a single button.
        b.push_back({"SCROLL",
                     "sbMis_" + kind,
                     {{"UP_BTN", up},
                      {"DN_BTN", down},
                      {"ITEMS", "3"},
                      {"COLOR1", "white"},
                      {"COLOR2", "grey"},
                      {"CALLBACK", "misScroll_" + kind},
                      {"BUTTON", l[1]}}});
    }
    // The SCROLL key occurs three times, once for each bar. That is why the pairs are kept in a
    // vector and not a map, which would lose repeats and order.
    b.push_back({"SCREEN",
                 "SinglePlayer",
                 {{"WND", "spwnd"},
                  {"CURSOR", "CURSOR_1"},
                  {"SCROLL", "sbBrief"},
                  {"SCROLL", "sbMis_camp"},
                  {"SCROLL", "sbMis_ia"},
                  {"INIT_CALLBACK", "initSP"},
                  {"INIT_DATA", "bCamp,bIA"},
                  {"UNINIT_CALLBACK", "uninitnewgame"}}});
    // The load-game screen of the chosen mission: its title, a button for each of its nine slots
    // (labelled with the saved game's play time once the slot holds one), load and back.
    b.push_back(
        {"WND",
         "lgwnd",
         {{"IMAGE", "wndback"}, {"X", "50"}, {"Y", "50"}, {"WIDTH", "700"}, {"HEIGHT", "500"}, {"ZORDER", "1"}}});
    b.push_back({"TEXT",
                 "tSP_LoadGameBanner",
                 {{"WND", "lgwnd"}, {"FONT", "menufont"}, {"X", "20"}, {"Y", "25"}, {"WIDTH", "660"}}});
    // The slots' pictures: the screen points each at its slot's picture file.
    for (int k = 1; k <= 9; ++k)
        b.push_back({"IMAGE", "LoadSlot_" + std::to_string(k), {{"FILE", "mnurelod.pcx"}, {"FLAGS", "STANDARD"}}});
    // Button names count from 0 but PARAM1 counts from 1, in step with the pictures: bLoadSlot0
    // passes 1 and goes with LoadSlot_1. The ninth button starts at Y 380 and ends at 410, above
    // the load and back buttons at 450.
    for (int k = 0; k < 9; ++k)
        b.push_back({"BUTTON", "bLoadSlot" + std::to_string(k),
                     at("lgwnd", 20, 60 + 40 * k, {{"CALLBACK", "SetLoadGame"}, {"PARAM1", std::to_string(k + 1)}})});
    b.push_back({"BUTTON", "bBASP_Accept",
                 at("lgwnd", 470, 450, {{"STRING", "SP_LOADSLOT"}, {"CALLBACK", "loadgame_Start"}, {"PARAM1", "1"}})});
    b.push_back({"BUTTON", "bLGBack", at("lgwnd", 20, 450, {{"STRING", "GEN_BACK"}, {"CALLBACK", "menus_Back"}})});
    // INIT_DATA is the shared prefix of the nine slot buttons, so it has to follow any change to
    // their names.
    b.push_back({"SCREEN",
                 "LoadGame_SP",
                 {{"WND", "lgwnd"},
                  {"CURSOR", "CURSOR_1"},
                  {"INIT_CALLBACK", "initLoadGameSP"},
                  {"INIT_DATA", "bLoadSlot"},
                  {"UNINIT_CALLBACK", "exitLoadGameSP"}}});
    // The windows are laid out on a page of 800 by 600. This one fills it, while "spwnd" and
    // "lgwnd" leave a margin of 50 on each side. It has no picture of its own; the screen has a
    // render callback.
    b.push_back({"WND", "credwnd", {{"X", "0"}, {"Y", "0"}, {"WIDTH", "800"}, {"HEIGHT", "600"}, {"ZORDER", "1"}}});
    b.push_back(
        {"BUTTON", "bB_BackCred", at("credwnd", 300, 550, {{"STRING", "GEN_BACK"}, {"CALLBACK", "credits_back"}})});
    b.push_back({"SCREEN",
                 "Credits",
                 {{"WND", "credwnd"},
                  {"CURSOR", "CURSOR_1"},
                  {"INIT_CALLBACK", "credits_init"},
                  {"RENDER_CALLBACK", "credits_render"}}});
    return b;
}

// Assembles the whole menu file: shared resources first, then the "Startup" window and screen,
// then the blocks of the other builders. A pointer goes through several names, for example file
// "hand.tga", image "handpic", sprite "handspr", cursor "HAND_CURSOR". Blocks of different kinds
// may share a name, as the image and the sprite "cursor1" do.
std::vector<MenuFileBlock> menuSampleBlocks() {
    using P = std::vector<std::pair<std::string, std::string>>;
    // Unlike the helper in menuMainRoadBlocks this adds no keys, so each button must list its
    // window, picture and position itself.
    auto button = [](const char* name, P pairs) { return MenuFileBlock{"BUTTON", name, std::move(pairs)}; };
    // Some links are easy to miss. The two difficulty buttons share GROUP 1, which the screen also
    // names along with its default, "radEasy". The STRING of "btnName" is the name of the TEXT
    // block before it. FLAGS values are joined with + in some blocks and | in others, so a reader
    // of this file has to accept both.
    std::vector<MenuFileBlock> b = {
        {"STRING_RESOURCE", "", {{"FILE", "game.bin"}}},
        {"SOUND",
         "",
         {{"FILE", "menusnd.sbf"}, {"SBUTTONDOWN", "click"}, {"SBUTTONHOVERIN", "hover"}, {"SNEWSCREEN", "click"}}},
        {"RGB", "white", {{"RED", "255"}, {"GREEN", "255"}, {"BLUE", "255"}}},
        {"RGB", "grey", {{"RED", "160"}, {"GREEN", "160"}, {"BLUE", "170"}}},
        {"RGB", "yellow", {{"RED", "255"}, {"GREEN", "220"}, {"BLUE", "64"}}},
        {"RGB", "dark", {{"RED", "80"}, {"GREEN", "80"}, {"BLUE", "80"}}},
        {"FONT", "menufont", {{"FILE", "menufont.fnt"}, {"NORM_FG", "grey"}, {"LIT_FG", "yellow"}, {"DIS_FG", "dark"}}},
        {"FONT",
         "titlefont",
         {{"FILE", "titlefnt.fnt"}, {"NORM_FG", "white"}, {"LIT_FG", "yellow"}, {"DIS_FG", "dark"}}},
        {"IMAGE", "wndback", {{"FILE", "window.tga"}, {"FLAGS", "STANDARD"}}},
        {"IMAGE", "button", {{"FILE", "button.tga"}, {"CELLS", "4"}, {"FLAGS", "STANDARD_TRANSPARENT"}}},
        {"IMAGE", "checkbox", {{"FILE", "checkbox.pcx"}, {"CELLS", "4"}, {"FLAGS", "STANDARD"}}},
        {"IMAGE", "arrowup", {{"FILE", "arrowup.tga"}, {"CELLS", "4"}, {"FLAGS", "STANDARD"}}},
        {"IMAGE", "arrowdn", {{"FILE", "arrowdn.tga"}, {"CELLS", "4"}, {"FLAGS", "STANDARD"}}},
        {"IMAGE", "cursor1", {{"FILE", "cursor1.tga"}, {"FLAGS", "STANDARD_TRANSPARENT"}}},
        {"IMAGE", "handpic", {{"FILE", "hand.tga"}, {"FLAGS", "STANDARD_TRANSPARENT"}}},
        {"IMAGE", "waitpic", {{"FILE", "hourglas.tga"}, {"FLAGS", "STANDARD_TRANSPARENT"}}},
        {"IMAGE", "ibarpic", {{"FILE", "ibar.tga"}, {"FLAGS", "STANDARD_TRANSPARENT"}}},
        {"SPRITE", "cursor1", {{"WND", "NULL"}, {"IMAGE", "cursor1"}, {"RATE", "1"}}},
        {"SPRITE", "handspr", {{"WND", "NULL"}, {"IMAGE", "handpic"}}},
        {"SPRITE", "waitspr", {{"WND", "NULL"}, {"IMAGE", "waitpic"}}},
        {"SPRITE", "ibarspr", {{"WND", "NULL"}, {"IMAGE", "ibarpic"}}},
        {"CURSOR", "CURSOR_1", {{"SPRITE", "cursor1"}, {"X", "0"}, {"Y", "0"}}},
        {"CURSOR", "HAND_CURSOR", {{"SPRITE", "handspr"}, {"X", "4"}, {"Y", "0"}}},
        {"CURSOR", "HOURGLASS_CURSOR", {{"SPRITE", "waitspr"}, {"X", "8"}, {"Y", "8"}}},
        {"CURSOR", "IBAR_CURSOR", {{"SPRITE", "ibarspr"}, {"X", "8"}, {"Y", "8"}}},
        {"LIST", "difflist", {{"TYPE", "TEXT"}, {"STARTUP_EASY", "0"}, {"STARTUP_HARD", "1"}}},
        {"WND",
         "startwnd",
         {{"IMAGE", "wndback"}, {"X", "100"}, {"Y", "75"}, {"WIDTH", "600"}, {"HEIGHT", "450"}, {"ZORDER", "1"}}},
        {"TEXT",
         "title",
         {{"WND", "startwnd"},
          {"STRING", "STARTUP_TITLE"},
          {"FONT", "titlefont"},
          {"X", "300"},
          {"Y", "20"},
          {"ALIGNMENT", "CENTER"}}},
        button("btnPlay", {{"WND", "startwnd"},
                           {"IMAGE", "button"},
                           {"STRING", "STARTUP_PLAY"},
                           {"FONT", "menufont"},
                           {"X", "200"},
                           {"Y", "80"},
                           {"CALLBACK", "change_screen"},
                           {"PARAM1", "SinglePlayer"}}),
        button("btnQuit", {{"WND", "startwnd"},
                           {"IMAGE", "button"},
                           {"STRING", "STARTUP_QUIT"},
                           {"FONT", "menufont"},
                           {"X", "200"},
                           {"Y", "255"},
                           {"CALLBACK", "menus_exit"}}),
        button("chkSubs", {{"WND", "startwnd"},
                           {"IMAGE", "checkbox"},
                           {"STRING", "STARTUP_SUBTITLES"},
                           {"FONT", "menufont"},
                           {"X", "200"},
                           {"Y", "300"},
                           {"FLAGS", "RIGHT+CHECKBOX"},
                           {"CALLBACK", "mouseonoff"}}),
        button("radEasy", {{"WND", "startwnd"},
                           {"IMAGE", "checkbox"},
                           {"STRING", "STARTUP_EASY"},
                           {"FONT", "menufont"},
                           {"X", "330"},
                           {"Y", "300"},
                           {"FLAGS", "RIGHT|CHECKBOX"},
                           {"GROUP", "1"},
                           {"CALLBACK", "difficulty"}}),
        button("radHard", {{"WND", "startwnd"},
                           {"IMAGE", "checkbox"},
                           {"STRING", "STARTUP_HARD"},
                           {"FONT", "menufont"},
                           {"X", "440"},
                           {"Y", "300"},
                           {"FLAGS", "RIGHT|CHECKBOX"},
                           {"GROUP", "1"},
                           {"CALLBACK", "difficulty"}}),
        {"TEXT",
         "NameField",
         {{"WND", "startwnd"}, {"FONT", "menufont"}, {"X", "205"}, {"Y", "343"}, {"WIDTH", "190"}}},
        button("btnName", {{"WND", "startwnd"},
                           {"IMAGE", "button"},
                           {"STRING", "NameField"},
                           {"FONT", "menufont"},
                           {"X", "200"},
                           {"Y", "335"},
                           {"FLAGS", "LEFT+TEXT_ENTRY"},
                           {"CALLBACK", "textentry"}}),
        button("volDn",
               {{"WND", "startwnd"}, {"IMAGE", "arrowdn"}, {"X", "200"}, {"Y", "385"}, {"CALLBACK", "Main_Voldn"}}),
        button("volUp",
               {{"WND", "startwnd"}, {"IMAGE", "arrowup"}, {"X", "380"}, {"Y", "385"}, {"CALLBACK", "Main_Volup"}}),
        {"SCROLL",
         "volBar",
         {{"UP_BTN", "volUp"},
          {"DN_BTN", "volDn"},
          {"ITEMS", "1"},
          {"COLOR1", "white"},
          {"COLOR2", "grey"},
          {"CALLBACK", "MainVol_slider"}}},
        {"ESCAPECB", "startEsc", {{"WND", "startwnd"}, {"CALLBACK", "menus_exit"}}},
        {"SCREEN",
         "Startup",
         {{"WND", "startwnd"},
          {"WND", "wMenuModel"},
          {"CURSOR", "CURSOR_1"},
          {"GROUP", "1"},
          {"GROUP_DEFAULT_BUTTON", "radEasy"},
          {"SCROLL", "volBar"}}},
    };
    // Each result is kept in a named vector because begin and end must come from the same object;
    // calling the builder once for each would pair iterators of two different temporaries.
    const std::vector<MenuFileBlock> pilots = pilotMenuBlocks();
    b.insert(b.end(), pilots.begin(), pilots.end());
    const std::vector<MenuFileBlock> road = menuMainRoadBlocks();
    b.insert(b.end(), road.begin(), road.end());
    const std::vector<MenuFileBlock> mp = mpMenuBlocks();
    b.insert(b.end(), mp.begin(), mp.end());
    const std::vector<MenuFileBlock> options = menuOptionsBlocks();
    b.insert(b.end(), options.begin(), options.end());
    return b;
}

// Returns true only if every write succeeds. After a failure the later files are not attempted and
// those already written stay in the folder.
bool sample_AddMenus(const std::string& folder) {
    const std::string d = folder + "/";
    // "Menu" must stay first, since the loops below add to sections[0]. The {hot} mark moves off
    // the first letter where two labels of one window would share it: Play and P{hot}ilot, Loadout
    // and Load {hot}game. The texts with percent signs are printf formats: %% prints one sign, and
    // the slot label takes four integers, so 3, 1, 5, 9 give "3 - Played 1:05:09".
    std::vector<TextBankSection> sections = {
        {"Menu",
         {{"STARTUP_TITLE", "Brannoch"},
          {"STARTUP_PLAY", "{hot}Play"},
          {"STARTUP_QUIT", "{hot}Quit"},
          {"STARTUP_SUBTITLES", "{hot}Subtitles"},
          {"STARTUP_EASY", "{hot}Easy"},
          {"STARTUP_HARD", "{hot}Hard"},
          {"STARTUP_VOLUME", "Volume 100%%"},
          {"STARTUP_CREDITS", "{hot}Credits"},
          {"SP_START", "{hot}Start"},
          {"SP_LOADOUT", "{hot}Loadout"},
          {"SP_LOADGAME", "Load {hot}game"},
          {"GEN_BACK", "{hot}Back"},
          {"GEN_ACCEPT", "{hot}Accept"},
          {"STARTUP_OPTIONS", "{hot}Options"},
          {"OPT_SOUND", "{hot}Sound"},
          {"OPT_MOUSE", "{hot}Mouse"},
          {"OPT_VIDEO", "{hot}Video"},
          {"OPT_CONTROLS", "{hot}Controls"},
          {"OPT_GAME", "{hot}Game"},
          {"SELECT_MISSION", "Select a mission."},
          {"NO_BRIEFING", "No briefing."},
          {"CAMPAIGN_NAME01", "Campaign one"},
          {"CAMPAIGN_NAME02", "Campaign two"},
          {"CAMPAIGN_NAME03", "Campaign three"},
          {"STARTUP_PILOT", "P{hot}ilot"},
          {"SP_LOADSLOT", "{hot}Load"},
          {"LOADSLOT_LABEL", "%d - Played %d:%02d:%02d"}}},
        {"MP Errors", {{"MPERR_NOHOST", "The host does not answer."}}},
        {"Generic Error Strings", {{"ERR_GENERIC", "Something went wrong."}}},
        {"Generic Strings", {{"GEN_OK", "OK"}, {"GEN_CANCEL", "Cancel"}}},
        {"Vidtest", {{"VID_TITLE", "Video test"}}},
    };
    // The other builders' labels join the same section as the ones above. Keys are appended
    // without a check, so each has to be unique across all these lists.
    for (const auto& entry : pilotMenuTexts()) sections[0].keys.push_back(entry);
    for (const auto& entry : mpMenuTexts()) sections[0].keys.push_back(entry);
    for (const auto& entry : optionMenuTexts()) sections[0].keys.push_back(entry);
    sections.push_back({"Macros", pilotMacroTexts()});
    // The model arrives as a pack entry, but its name and data are written here as a loose file.
    // Only the first entry is used, and there must be one, because model[0] is read without a
    // check.
    std::vector<PffWriterEntry> model;
    sample_AddMenuModel(model);
    // File names here must match the FILE values in the blocks, and the strips' four cells must
    // match CELLS. The click lasts 0.1 seconds (2205 samples at 22050 a second) and the hover half
    // that at twice the pitch. The last two calls take the plain folder, without the added slash.
    return writeTextBank(d + "game.bin", sections) && writeBytes(d + model[0].name, model[0].data) &&
           writeBytes(d + "menufont.fnt", makeFont(letterFont(8, 12))) &&
           writeBytes(d + "titlefnt.fnt", makeFont(letterFont(16, 24))) &&
           writeBytes(d + "window.tga", menuWindowTga()) && writeBytes(d + "button.tga", menuSampleTga(200, 30, 4)) &&
           writeBytes(d + "checkbox.pcx", menuButtonPcx(20, 20)) &&
           writeBytes(d + "arrowup.tga", menuSampleTga(20, 20, 4)) &&
           writeBytes(d + "arrowdn.tga", menuSampleTga(20, 20, 4)) &&
           writeBytes(d + "cursor1.tga", menuCursorTga(16, 0xFFFFFFFFu)) &&
           writeBytes(d + "hand.tga", menuCursorTga(16, 0xFFFFD040u)) &&
           writeBytes(d + "hourglas.tga", menuCursorTga(16, 0xFF40D0FFu)) &&
           writeBytes(d + "ibar.tga", menuCursorTga(16, 0xFFD0D0D0u)) &&
           writeBytes(d + "menusnd.sbf", menuSoundBank()) &&
           writeBytes(d + "menuclk.wav", wavPcm16(menuTone(2205, 20), 1, 22050)) &&
           writeBytes(d + "menuhov.wav", wavPcm16(menuTone(1102, 10), 1, 22050)) &&
           writeMenuFile(d + "kqvmenus.mnu", menuSampleBlocks()) && sample_AddFrontEndData(folder) &&
           sample_AddMpMenus(folder);
}

}  // namespace fixtures
