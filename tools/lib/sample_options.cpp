/*
 * Builds the options part of the sample menus as a flat list of blocks: the main menu's button and
 * model picture, the options list, and its five pages for sound, mouse, video, controls and game.
 * Small helpers append the blocks of one control each, and a page is made by adding its window,
 * then its controls, then the footer, and last the screen that shows the window. Blocks find each
 * other by name alone, so a control's name also decides the names of its label, arrows and bar and
 * the key of its text. optionMenuTexts supplies those texts under the same keys, and
 * sample_AddMenuModel supplies the model that the picture draws.
 */
#include "sample_options.h"

#include <string>
#include <utility>

#include "model_writer.h"

namespace fixtures {

namespace {

using OptPairs = std::vector<std::pair<std::string, std::string>>;

// The shared pairs come first and extra follows in the order given. A list of pairs is used rather
// than a map because a block may repeat a key, as the model's INIT_DATA and a screen's SCROLL do.
OptPairs optAt(const char* wnd, const char* image, int x, int y, OptPairs extra) {
    OptPairs p = {
        {"WND", wnd}, {"IMAGE", image}, {"FONT", "menufont"}, {"X", std::to_string(x)}, {"Y", std::to_string(y)}};
    p.insert(p.end(), extra.begin(), extra.end());
    return p;
}

// The options windows share this frame and ZORDER 1; the model picture's window has 2.
MenuFileBlock optWindow(const char* name) {
    return {"WND",
            name,
            {{"IMAGE", "wndback"}, {"X", "50"}, {"Y", "50"}, {"WIDTH", "700"}, {"HEIGHT", "500"}, {"ZORDER", "1"}}};
}

// The text-bank key of a control's label.
std::string optLabelKey(const std::string& name) {
    // Only a to z are raised; digits, underscores and capitals stay, so "rScheme1" gives
    // "OPT_L_RSCHEME1". Names that differ only in case would share one key and so one text.
    std::string key = "OPT_L_";
    for (char c : name) key += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return key;
}

// A control's label: the TEXT "t" + name with its text from the "Menu" section.
void optLabel(std::vector<MenuFileBlock>& b, const char* wnd, const std::string& name, int x, int y) {
    // The "t" in front must match what optButton writes into PARAM2, or the button would name a
    // label that does not exist.
    b.push_back({"TEXT",
                 "t" + name,
                 {{"WND", wnd},
                  {"FONT", "menufont"},
                  {"STRING", optLabelKey(name)},
                  {"X", std::to_string(x)},
                  {"Y", std::to_string(y)}}});
}

// A labelled button: the label is the TEXT named by PARAM2, disabled with the button. A label of
// its own (labelX >= 0) is written at labelX; a button without one names `labelOf`'s label.
void optButton(std::vector<MenuFileBlock>& b, const char* wnd, const std::string& name, const char* image,
               const char* callback, int x, int y, const std::string& param1 = "", int labelX = -1,
               const std::string& labelOf = "") {
    OptPairs extra = {{"CALLBACK", callback}};
    // An empty param1 leaves the pair out altogether instead of writing an empty value.
    if (!param1.empty()) extra.push_back({"PARAM1", param1});
    // image is a plain char pointer, so it is compared through std::string to test the text and
    // not the address.
    if (image == std::string("checkbox")) extra.push_back({"FLAGS", "RIGHT+CHECKBOX"});
    // The default labelX of -1 means no label of its own. If labelOf is empty as well, the button
    // gets no PARAM2 at all.
    if (labelX >= 0) {
        extra.push_back({"PARAM2", "t" + name});
        optLabel(b, wnd, name, labelX, y);
    } else if (!labelOf.empty()) {
        extra.push_back({"PARAM2", "t" + labelOf});
    }
    b.push_back({"BUTTON", name, optAt(wnd, image, x, y, extra)});
}

// A check box with its label to its right.
void optCheck(std::vector<MenuFileBlock>& b, const char* wnd, const std::string& name, const char* callback, int x,
              int y, const std::string& param1 = "") {
    // The label starts 30 to the right of the box: a box at x = 200 has its label at 230.
    optButton(b, wnd, name, "checkbox", callback, x, y, param1, x + 30);
}

// A slider: its label at the left, two arrows (both naming the label), the bar between them and
// its number in the text named like the thumb.
void optSlider(std::vector<MenuFileBlock>& b, OptPairs& screen, const char* wnd, const std::string& name,
               const char* slider, const char* up, const char* down, int y) {
    // The parts take their names from the slider's: "sMain" gives the label "tsMain", the arrows
    // "sMainDn" and "sMainUp", the number "sMainVal" and the bar "sMainBar". The bar refers to the
    // arrows and the number by these names, so a change to one suffix has to be made in both
    // places.
    optLabel(b, wnd, name, 20, y);
    // The arrows pass -1 and 1 as PARAM1, so that one callback can serve both directions, as
    // CB_Gamma does on the video page.
    optButton(b, wnd, name + "Dn", "arrowdn", down, 200, y, "-1", -1, name);
    optButton(b, wnd, name + "Up", "arrowup", up, 420, y, "1", -1, name);
    b.push_back({"TEXT",
                 name + "Val",
                 {{"WND", wnd}, {"FONT", "menufont"}, {"X", "470"}, {"Y", std::to_string(y)}, {"WIDTH", "60"}}});
    b.push_back({"SCROLL",
                 name + "Bar",
                 {{"UP_BTN", name + "Up"},
                  {"DN_BTN", name + "Dn"},
                  {"BUTTON", name + "Val"},
                  {"ITEMS", "1"},
                  {"COLOR1", "white"},
                  {"COLOR2", "grey"},
                  {"CALLBACK", slider}}});
    // The screen has to list the bar too. The pair is only collected here, so the caller must pass
    // the list to optScreen after its last slider.
    screen.push_back({"SCROLL", name + "Bar"});
}

// Accept keeps the changes, back reads the files again; both name the page, so that going back
// leaves it for the screen before it (the options list), and Escape does what back does.
void optFooter(std::vector<MenuFileBlock>& b, const char* wnd, const char* page) {
    // wnd is a char pointer, which cannot be joined to a literal with +, hence the string.
    const std::string w = wnd;
    b.push_back(
        {"BUTTON", w + "Accept",
         optAt(wnd, "button", 20, 450, {{"STRING", "GEN_ACCEPT"}, {"CALLBACK", "menus_accept"}, {"PARAM1", page}})});
    b.push_back(
        {"BUTTON", w + "Back",
         optAt(wnd, "button", 360, 450, {{"STRING", "GEN_BACK"}, {"CALLBACK", "menus_Back"}, {"PARAM1", page}})});
    b.push_back({"ESCAPECB", w + "Esc", {{"WND", wnd}, {"CALLBACK", "menus_Back"}, {"PARAM1", page}}});
}

// extra carries what only some screens need: the SCROLL pairs gathered by optSlider, or an
// INIT_CALLBACK.
MenuFileBlock optScreen(const char* name, const char* wnd, OptPairs extra = {}) {
    OptPairs p = {{"WND", wnd}, {"CURSOR", "CURSOR_1"}};
    p.insert(p.end(), extra.begin(), extra.end());
    return {"SCREEN", name, p};
}

}  // namespace

// The order within a page matters in one respect: its screen block is built after its sliders,
// because they fill the list of bars that the screen takes.
std::vector<MenuFileBlock> menuOptionsBlocks() {
    std::vector<MenuFileBlock> b;
    // The button sits in "startwnd", which these blocks name but do not define, so they belong in
    // a menu file that has that window.
    b.push_back({"BUTTON", "btnOptions",
                 optAt("startwnd", "button", 200, 150,
                       {{"STRING", "STARTUP_OPTIONS"}, {"CALLBACK", "change_screen"}, {"PARAM1", "Options"}})});
    // The main menu's model picture: its lid turns while the mouse is over it, so an idle menu stays still.
    b.push_back(
        {"IMAGE",
         "imgMenuModel",
         {{"FILE", "menuhinge.3di"},
          {"INITCB", "init_3di"},
          {"RENDERCB", "render_3di"},
          {"UNINITCB", "uninit_3di"},
          {"INIT_DATA", "LIGHT=RED=255;GREEN=220;BLUE=180;X=-3;Y=2;Z=-4;ATTENUATION=16"},
          {"INIT_DATA", "LIGHT=RED=80;GREEN=120;BLUE=255;X=3;Y=-1;Z=-3"},
          {"INIT_DATA", "MOUSE_IN_CTRLREG=SLOT=DOOR_00;TYPE=1;START=0;END=1;DELTA=0.25;INITIAL=0;RATE=33;LOOP=1"},
          {"INIT_DATA", "LBUTTON_CTRLREG=SLOT=DOOR_01;TYPE=1;START=0;END=1;DELTA=0.125;RATE=33"},
          {"INIT_DATA", "CAMERA=X=0;Y=1;Z=-4;TX=0;TY=0;TZ=0;FOV=60"}}});
    // The window shows the model by naming the image block above, so "imgMenuModel" must be
    // spelled alike in both.
    b.push_back({"WND",
                 "wMenuModel",
                 {{"IMAGE", "imgMenuModel"},
                  {"X", "560"},
                  {"Y", "160"},
                  {"WIDTH", "120"},
                  {"HEIGHT", "120"},
                  {"ZORDER", "2"}}});

    b.push_back(optWindow("wOptions"));
    // The first column is both the screen that the button opens and, after a "b", the button's
    // name: "bOptSound" opens "OptSound". It must match the names given to optScreen further down.
    // The second column is the text key of the button's caption.
    const char* pages[][2] = {{"OptSound", "OPT_SOUND"},
                              {"OptMouse", "OPT_MOUSE"},
                              {"OptVideo", "OPT_VIDEO"},
                              {"OptControls", "OPT_CONTROLS"},
                              {"OptGame", "OPT_GAME"}};
    // Five buttons 50 apart take y = 30 to 230, well above the back button at 450.
    int y = 30;
    for (const auto& page : pages) {
        b.push_back({"BUTTON", std::string("b") + page[0],
                     optAt("wOptions", "button", 250, y,
                           {{"STRING", page[1]}, {"CALLBACK", "change_screen"}, {"PARAM1", page[0]}})});
        y += 50;
    }
    // The list itself changes no setting, so it has a single way back instead of the accept and
    // back pair of optFooter.
    b.push_back({"BUTTON", "bOptionsBack",
                 optAt("wOptions", "button", 250, 450,
                       {{"STRING", "GEN_BACK"}, {"CALLBACK", "menus_BackNR"}, {"PARAM1", "Startup"}})});
    b.push_back(optScreen("Options", "wOptions"));

    // Sound: five sliders and the output switch.
    b.push_back(optWindow("wOptSound"));
    // Collects one SCROLL pair for each of the five sliders and goes to optScreen at the end of
    // the page.
    OptPairs sound;
    // The callback names are plain strings that the compiler cannot check, and their spelling
    // varies: "Main_Volup" has an underscore where "FxVolup" has none. Keep them exactly as they
    // are.
    optSlider(b, sound, "wOptSound", "sMain", "MainVol_slider", "Main_Volup", "Main_Voldn", 30);
    optSlider(b, sound, "wOptSound", "sFx", "FxVol_slider", "FxVolup", "FxVoldn", 80);
    optSlider(b, sound, "wOptSound", "sMus", "MusVol_slider", "MusVolup", "MusVoldn", 130);
    optSlider(b, sound, "wOptSound", "sDial", "DialVol_slider", "DialVolup", "DialVoldn", 180);
    optSlider(b, sound, "wOptSound", "sRotor", "RotorVol_slider", "RotorVolup", "RotorVoldn", 230);
    optCheck(b, "wOptSound", "cSurround", "wdmsound", 200, 290);
    optFooter(b, "wOptSound", "OptSound");
    b.push_back(optScreen("OptSound", "wOptSound", sound));

    // Mouse: the two sensitivities and the switches.
    b.push_back(optWindow("wOptMouse"));
    OptPairs mouse;
    optSlider(b, mouse, "wOptMouse", "sMSense", "MSense_slider", "MSense_up", "MSense_dn", 30);
    optSlider(b, mouse, "wOptMouse", "sScope", "SMSense_slider", "SMSense_up", "SMSense_dn", 80);
    optCheck(b, "wOptMouse", "cFlipMouse", "flipmouse", 200, 140);
    optCheck(b, "wOptMouse", "cMouseOn", "mouseonoff", 200, 180);
    optFooter(b, "wOptMouse", "OptMouse");
    b.push_back(optScreen("OptMouse", "wOptMouse", mouse));

    // Video: resolution, anti-aliasing, depth, gamma and the detail steppers.
    b.push_back(optWindow("wOptVideo"));
    OptPairs video;
    // The first column names the control and so its label and text key; the second is the callback
    // shared by both of its arrows.
    const char* steppers[][2] = {
        {"vRes", "CB_Resolution"},        {"vAA", "CB_FSAntiAlias"},       {"vDepth", "CB_BitDepth"},
        {"vTerrain", "CB_TerrainDetail"}, {"vObject", "CB_ObjectDetail"},  {"vTexture", "CB_TextureQuality"},
        {"vWater", "CB_WaterQuality"},    {"vShadow", "CB_ShadowQuality"}, {"vParticle", "CB_ParticleDensity"}};
    y = 20;
    for (const auto& s : steppers) {
        optLabel(b, "wOptVideo", s[0], 20, y);
        // Both arrows name the one label written above, so a stepper has a single "t" text that
        // goes with either button.
        optButton(b, "wOptVideo", std::string(s[0]) + "Dn", "arrowdn", s[1], 200, y, "-1", -1, s[0]);
        optButton(b, "wOptVideo", std::string(s[0]) + "Up", "arrowup", s[1], 260, y, "1", -1, s[0]);
        y += 40;
    }
    // After nine steppers 40 apart, y is 20 + 9 * 40 = 380, which puts gamma below them and above
    // the footer at 450. One more stepper would move it to 420; a second would push it to 460,
    // into the footer's row.
    optSlider(b, video, "wOptVideo", "sGamma", "Gamma_slider", "CB_Gamma", "CB_Gamma", y);
    optFooter(b, "wOptVideo", "OptVideo");
    b.push_back(optScreen("OptVideo", "wOptVideo", video));

    // Controls.
    b.push_back(optWindow("wOptControls"));
    // The three boxes share one callback and are told apart by PARAM1, 1 to 3. They stand at y =
    // 55, 90 and 125; the view boxes below follow at 215 to 285 and the targeting boxes at 355 and
    // 390.
    for (int k = 1; k <= 3; ++k)
        optCheck(b, "wOptControls", "rScheme" + std::to_string(k), "flight_control", 20, 20 + 35 * k,
                 std::to_string(k));
    // Each entry serves as the callback and, after a "c", as the control's name, so "hat_switch"
    // becomes "chat_switch" and its text key "OPT_L_CHAT_SWITCH". A new entry needs a row in
    // optionMenuTexts under the name with the "c".
    const char* toggles[] = {"joystickonoff", "flipjoystick",   "throttleonoff",     "reverse_throttle",
                             "rudderonoff",   "reverse_rudder", "joyforcefeedback",  "mix_fantail",
                             "hat_switch",    "target_device",  "target_friendlies", "slip_control",
                             "limit_cyclic",  "rotor_damage",   "altlckonoff",       "altaslagl"};
    // Sixteen boxes 26 apart run from y = 20 to 410. One more would fit at 436, but the next would
    // reach 462, past the top of the footer.
    y = 20;
    for (const char* t : toggles) {
        optCheck(b, "wOptControls", std::string("c") + t, t, 360, y, "1");
        y += 26;
    }
    for (int k = 1; k <= 3; ++k)
        optCheck(b, "wOptControls", "rView" + std::to_string(k), "view_set", 20, 180 + 35 * k, std::to_string(k));
    for (int k = 1; k <= 2; ++k)
        optCheck(b, "wOptControls", "rTarget" + std::to_string(k), "targeting_set", 20, 320 + 35 * k,
                 std::to_string(k));
    optFooter(b, "wOptControls", "OptControls");
    // This page has no sliders, so its extra pairs hold just the callback that runs for the
    // screen's start.
    b.push_back(optScreen("OptControls", "wOptControls", {{"INIT_CALLBACK", "init_controls"}}));

    // Game: difficulty, the movie switches and the movie buttons (the second opens with campaign 2).
    b.push_back(optWindow("wOptGame"));
    // Built like a video stepper: one label, and two arrows that share a callback and differ in
    // PARAM1.
    optLabel(b, "wOptGame", "gDiff", 20, 30);
    optButton(b, "wOptGame", "gDiffDn", "arrowdn", "difficulty", 200, 30, "-1", -1, "gDiff");
    optButton(b, "wOptGame", "gDiffUp", "arrowup", "difficulty", 260, 30, "1", -1, "gDiff");
    optCheck(b, "wOptGame", "cIntro", "playintro", 200, 80);
    optCheck(b, "wOptGame", "cCredits", "playcredits", 200, 120);
    // The movie buttons carry their caption in STRING and have no separate label, so they are
    // written with optAt directly. That also leaves PARAM2 free for a number, where optButton
    // would put a label's name.
    b.push_back(
        {"BUTTON", "bCreditsNow",
         optAt("wOptGame", "button", 200, 170, {{"STRING", "STARTUP_CREDITS"}, {"CALLBACK", "playcreditsnow"}})});
    b.push_back({"BUTTON", "bMovieIntro",
                 optAt("wOptGame", "button", 200, 220,
                       {{"STRING", "OPT_MOVIE_INTRO"},
                        {"CALLBACK", "play_bink_now"},
                        {"PARAM1", "kqamri.BIK"},
                        {"PARAM2", "0"}})});
    b.push_back({"BUTTON", "bMovieOutro",
                 optAt("wOptGame", "button", 200, 270,
                       {{"STRING", "OPT_MOVIE_OUTRO"},
                        {"CALLBACK", "play_bink_now"},
                        {"PARAM1", "kqamro.BIK"},
                        {"PARAM2", "201"}})});
    optFooter(b, "wOptGame", "OptGame");
    b.push_back(optScreen("OptGame", "wOptGame"));
    return b;
}

// The rows are keyed by control name and pass through the same optLabelKey as the labels, so
// "sMain" is stored as "OPT_L_SMAIN", the key its label asks for. A control renamed in
// menuOptionsBlocks must be renamed here as well, or its label finds no text under the new key.
std::vector<std::pair<std::string, std::string>> optionMenuTexts() {
    const char* const labels[][2] = {
        {"sMain", "Main volume"},
        {"sFx", "Effects volume"},
        {"sMus", "Music volume"},
        {"sDial", "Speech volume"},
        {"sRotor", "Rotor volume"},
        {"cSurround", "Six-channel sound"},
        {"sMSense", "Mouse sensitivity"},
        {"sScope", "Scope sensitivity"},
        {"cFlipMouse", "Invert the mouse"},
        {"cMouseOn", "Use the mouse"},
        {"vRes", "Resolution"},
        {"vAA", "Anti-aliasing"},
        {"vDepth", "Colour depth"},
        {"vTerrain", "Terrain detail"},
        {"vObject", "Object detail"},
        {"vTexture", "Texture quality"},
        {"vWater", "Water quality"},
        {"vShadow", "Shadow quality"},
        {"vParticle", "Particle density"},
        {"sGamma", "Gamma"},
        {"rScheme1", "Fly with the mouse"},
        {"rScheme2", "Fly with the joystick"},
        {"rScheme3", "Fly with both"},
        {"cjoystickonoff", "Use the joystick"},
        {"cflipjoystick", "Invert the joystick"},
        {"cthrottleonoff", "Throttle axis"},
        {"creverse_throttle", "Reverse the throttle"},
        {"crudderonoff", "Rudder axis"},
        {"creverse_rudder", "Reverse the rudder"},
        {"cjoyforcefeedback", "Force feedback"},
        {"cmix_fantail", "Mix the tail rotor"},
        {"chat_switch", "Hat switch flies"},
        {"ctarget_device", "Target with the mouse"},
        {"ctarget_friendlies", "Target friendly units"},
        {"cslip_control", "Slip control"},
        {"climit_cyclic", "Limit the cyclic"},
        {"crotor_damage", "Rotor damage"},
        {"caltlckonoff", "Altitude lock"},
        {"caltaslagl", "Altitude above ground"},
        {"rView1", "Gunship view 1"},
        {"rView2", "Gunship view 2"},
        {"rView3", "Gunship view 3"},
        {"rTarget1", "Targeting mode 1"},
        {"rTarget2", "Targeting mode 2"},
        {"gDiff", "Difficulty"},
        {"cIntro", "Play the opening movie"},
        {"cCredits", "Play the credits"},
    };
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& l : labels) texts.push_back({optLabelKey(l[0]), l[1]});
    // These two are captions named directly by STRING, so their keys are written out and do not go
    // through optLabelKey.
    texts.push_back({"OPT_MOVIE_INTRO", "Opening movie"});
    texts.push_back({"OPT_MOVIE_OUTRO", "Closing movie"});
    return texts;
}

void sample_AddMenuModel(std::vector<PffWriterEntry>& entries) {
    // Only the model is added; the texture it names, "SAMPLEBOX.TGA", has to reach the pack by
    // another entry.
    entries.push_back({"MENUHINGE.3DI", mdl_Write(mdl_SampleHingedBox("SAMPLEBOX.TGA")), false});
}

}  // namespace fixtures
