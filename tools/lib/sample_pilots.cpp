/*
 * Describes the pilot screen and the key remapping screen as menu blocks with their texts, and
 * writes the sample's pilot save and key files. The blocks form one flat list in which everything
 * is joined by name: controls name their window, buttons name text keys, and screens name a window
 * and the stem of their numbered rows. The pilot save takes its names and macros from the same
 * text lists as the menu. Both file writers load and arrange the command table first, and only
 * then collect the default bindings.
 */
#include "sample_pilots.h"

#include "character/cmd.h"
#include "pilot_writer.h"
#include "write_bytes.h"

namespace fixtures {

namespace {

using MenuPairs = std::vector<std::pair<std::string, std::string>>;

MenuFileBlock pilotButton(const std::string& name, MenuPairs pairs) { return {"BUTTON", name, std::move(pairs)}; }

// With an empty str the block gets no STRING key at all. The statistics' values and the key rows
// are made this way, as they have no fixed text.
MenuFileBlock pilotText(const std::string& wnd, const std::string& name, int x, int y, const std::string& str = "") {
    MenuPairs p = {{"WND", wnd}, {"FONT", "menufont"}, {"X", std::to_string(x)}, {"Y", std::to_string(y)}};
    if (!str.empty()) p.push_back({"STRING", str});
    return {"TEXT", name, p};
}

// Makes five rows, 40 apart, as many as samplePilots has pilots. Each name field lies 5 right of
// and 8 below its button's corner: for n = 2 the button is at y 140 and the text at 148. The
// button names that field in both STRING and PARAM2, so a renamed field must change in all three
// places. The number at the end of the button's name is also its PARAM1.
void pilotRows(std::vector<MenuFileBlock>& b) {
    for (int n = 0; n < 5; ++n) {
        const std::string field = "tPilotName" + std::to_string(n);
        b.push_back({"TEXT",
                     field,
                     {{"WND", "pilotwnd"},
                      {"FONT", "menufont"},
                      {"X", "45"},
                      {"Y", std::to_string(68 + 40 * n)},
                      {"WIDTH", "150"}}});
        b.push_back(pilotButton("bPilot" + std::to_string(n), {{"WND", "pilotwnd"},
                                                               {"IMAGE", "button"},
                                                               {"STRING", field},
                                                               {"FONT", "menufont"},
                                                               {"X", "40"},
                                                               {"Y", std::to_string(60 + 40 * n)},
                                                               {"FLAGS", "LEFT+TEXT_ENTRY"},
                                                               {"GROUP", "2"},
                                                               {"CALLBACK", "change_player"},
                                                               {"PARAM1", std::to_string(n)},
                                                               {"PARAM2", field}}));
    }
}

void pilotOptions(std::vector<MenuFileBlock>& b) {
    // Face and class step through their choices (a labelled button each); the two switches are
    // boxes with their labels beside them.
    auto option = [&](const char* name, const char* image, const char* str, const char* callback, int y,
                      const char* flags) {
        MenuPairs p = {{"WND", "pilotwnd"}, {"IMAGE", image},         {"STRING", str},       {"FONT", "menufont"},
                       {"X", "300"},        {"Y", std::to_string(y)}, {"CALLBACK", callback}};
        // An empty flags string leaves the FLAGS key out instead of writing an empty one.
        if (flags[0]) p.push_back({"FLAGS", flags});
        b.push_back(pilotButton(name, p));
    };
    option("bFace", "button", "PILOT_FACE", "changeface", 60, "");
    // Only the face button needs this parameter, so it is added to the block just pushed. It must
    // stay directly after the bFace line, or another button would get it.
    b.back().pairs.push_back({"PARAM1", "1"});
    option("bClass", "button", "PILOT_CLASS", "changecharacter", 100, "");
    option("bAutoReload", "checkbox", "PILOT_AUTORELOAD", "autoreload", 140, "RIGHT+CHECKBOX");
    option("bAutoCry", "checkbox", "PILOT_AUTOCRY", "autocry", 180, "RIGHT+CHECKBOX");
    // All three buttons name Startup in PARAM1. Accept and cancel share one callback and are told
    // apart only by PARAM2, 0 for accept and 1 for cancel.
    auto action = [&](const char* name, const char* str, const char* callback, int x, int y, const char* param2) {
        b.push_back(pilotButton(name, {{"WND", "pilotwnd"},
                                       {"IMAGE", "button"},
                                       {"STRING", str},
                                       {"FONT", "menufont"},
                                       {"X", std::to_string(x)},
                                       {"Y", std::to_string(y)},
                                       {"CALLBACK", callback},
                                       {"PARAM1", "Startup"},
                                       {"PARAM2", param2}}));
    };
    action("bDeletePilot", "PILOT_DELETE", "delete_player", 40, 300, "");
    action("bBACPMP_Accept", "PILOT_ACCEPT", "pchange_screen", 170, 390, "0");
    action("bPilotCancel", "PILOT_CANCEL", "pchange_screen", 385, 390, "1");
    // The key bindings' screen.
    b.push_back(pilotButton("bPilotKeys", {{"WND", "pilotwnd"},
                                           {"IMAGE", "button"},
                                           {"STRING", "PILOT_KEYS"},
                                           {"FONT", "menufont"},
                                           {"X", "40"},
                                           {"Y", "340"},
                                           {"CALLBACK", "change_screen"},
                                           {"PARAM1", "KeyRemap"}}));
    // The statistics: a heading over each column (the campaign's and the networked games'), and
    // each field with its label to its left. The campaign column fills its first six fields only.
    b.push_back(pilotText("pilotwnd", "tPilotsStatHead", 252, 205, "PILOT_STATS_CAMPAIGN"));
    b.push_back(pilotText("pilotwnd", "tPilotsStatHeadmp", 420, 205, "PILOT_STATS_MP"));
    // Counts from 1 because the headings take the place of row 0 at y 205: row 1 is at 219, row 6
    // at 289 and row 11 at 359. The number also picks the text key, so a higher count needs
    // further PILOT_STAT entries in pilotMenuTexts.
    for (int i = 1; i <= kPilotStatLabelsMp; ++i) {
        const std::string n = std::to_string(i);
        const int y = 205 + 14 * i;
        // Both columns are filled in one pass so that their rows share a y. The loop ends at the
        // networked count, so the campaign count must not be the larger one, or its last rows
        // would be left out.
        if (i <= kPilotStatLabelsSp) {
            b.push_back(pilotText("pilotwnd", "tPilotsStatLabel" + n, 252, y, "PILOT_STAT_" + n));
            b.push_back(pilotText("pilotwnd", "tPilotsStat" + n, 380, y));
        }
        // The block names end in a small "mp", but the text keys end in a capital "MP".
        b.push_back(pilotText("pilotwnd", "tPilotsStatLabel" + n + "mp", 420, y, "PILOT_STAT_" + n + "MP"));
        b.push_back(pilotText("pilotwnd", "tPilotsStat" + n + "mp", 527, y));
    }
}

// Adds the key remapping screen: three page buttons, eight rows with a scroll bar, the prompt, the
// buttons for defaults, accept and back, and last the screen that binds them. The stem "bKeyRow"
// is how the page buttons, the arrows and the screen refer to the rows, so it must be the same in
// all of them.
void remapBlocks(std::vector<MenuFileBlock>& b) {
    b.push_back(
        {"WND",
         "keywnd",
         {{"IMAGE", "wndback"}, {"X", "50"}, {"Y", "50"}, {"WIDTH", "700"}, {"HEIGHT", "500"}, {"ZORDER", "1"}}});
    // Each pair is the name shared by a page's button and its text block, then the text's key. The
    // position in the table is the page number passed in PARAM1.
    const char* pages[3][2] = {
        {"bPageKeys", "REMAP_Keyboard"}, {"bPageMouse", "REMAP_Mouse"}, {"bPageJoy", "REMAP_Joystick"}};
    // The buttons stand at x 20, 240 and 460. They have no STRING of their own; the text block
    // with the same name, 20 further right and 8 lower, carries the label.
    for (int i = 0; i < 3; ++i) {
        b.push_back(pilotButton(pages[i][0], {{"WND", "keywnd"},
                                              {"IMAGE", "button"},
                                              {"X", std::to_string(20 + 220 * i)},
                                              {"Y", "20"},
                                              {"GROUP", "3"},
                                              {"CALLBACK", "select_control"},
                                              {"PARAM1", std::to_string(i)},
                                              {"PARAM2", "bKeyRow"}}));
        b.push_back(pilotText("keywnd", pages[i][0], 40 + 220 * i, 28, pages[i][1]));
    }
    // A row is a text at the left and a button at x 420, again under one name. Rows are 36 apart,
    // so the last button is at y 332 and its text at 340. The count of eight must match ITEMS in
    // the scroll block below.
    for (int i = 0; i < 8; ++i) {
        const std::string row = "bKeyRow" + std::to_string(i);
        b.push_back(pilotText("keywnd", row, 30, 88 + 36 * i));
        b.push_back(pilotButton(row, {{"WND", "keywnd"},
                                      {"IMAGE", "button"},
                                      {"FONT", "menufont"},
                                      {"X", "420"},
                                      {"Y", std::to_string(80 + 36 * i)},
                                      {"FLAGS", "LEFT"},
                                      {"GROUP", "4"},
                                      {"CALLBACK", "Input_remap"}}));
    }
    b.push_back(pilotButton("keyUp", {{"WND", "keywnd"},
                                      {"IMAGE", "arrowup"},
                                      {"X", "640"},
                                      {"Y", "80"},
                                      {"CALLBACK", "Key_listUP"},
                                      {"PARAM1", "bKeyRow"}}));
    b.push_back(pilotButton("keyDn", {{"WND", "keywnd"},
                                      {"IMAGE", "arrowdn"},
                                      {"X", "640"},
                                      {"Y", "350"},
                                      {"CALLBACK", "Key_listDOWN"},
                                      {"PARAM1", "bKeyRow"}}));
    // The scroll block has no window or position of its own. It names the two arrow buttons above,
    // and the screen names it in turn, so these names must change together.
    b.push_back({"SCROLL",
                 "keyBar",
                 {{"UP_BTN", "keyUp"},
                  {"DN_BTN", "keyDn"},
                  {"ITEMS", "8"},
                  {"COLOR1", "white"},
                  {"COLOR2", "grey"},
                  {"CALLBACK", "keylist_scroll"}}});
    b.push_back(pilotText("keywnd", "tCapturePrompt", 30, 400, "REMAP_PROMPT"));
    b.push_back(pilotButton("bKeyDefaults", {{"WND", "keywnd"},
                                             {"IMAGE", "button"},
                                             {"STRING", "REMAP_DEFAULTS"},
                                             {"FONT", "menufont"},
                                             {"X", "20"},
                                             {"Y", "440"},
                                             {"CALLBACK", "Key_default"},
                                             {"PARAM2", "default.key"}}));
    // Differs from the defaults button in the file it passes: userdef.key, which
    // sample_AddKeyFiles writes under this name.
    b.push_back(pilotButton("bKeyUser", {{"WND", "keywnd"},
                                         {"IMAGE", "button"},
                                         {"STRING", "REMAP_USER"},
                                         {"FONT", "menufont"},
                                         {"X", "240"},
                                         {"Y", "440"},
                                         {"CALLBACK", "Key_default"},
                                         {"PARAM2", "userdef.key"}}));
    // Accept keeps the new bindings with the pilot, Back (and Escape) reads the pilot again; both
    // go back to the screen before this one (the pilot screen).
    b.push_back(pilotButton("bKeyAccept", {{"WND", "keywnd"},
                                           {"IMAGE", "button"},
                                           {"STRING", "GEN_ACCEPT"},
                                           {"FONT", "menufont"},
                                           {"X", "460"},
                                           {"Y", "400"},
                                           {"CALLBACK", "menus_accept"},
                                           {"PARAM1", "KeyRemap"}}));
    b.push_back(pilotButton("bKeyBack", {{"WND", "keywnd"},
                                         {"IMAGE", "button"},
                                         {"STRING", "GEN_BACK"},
                                         {"FONT", "menufont"},
                                         {"X", "460"},
                                         {"Y", "440"},
                                         {"CALLBACK", "menus_Back"},
                                         {"PARAM1", "KeyRemap"}}));
    // Uses the same callback and parameter as the Back button, so that the key and the button do
    // the same; change them together.
    b.push_back({"ESCAPECB", "keyEsc", {{"WND", "keywnd"}, {"CALLBACK", "menus_Back"}, {"PARAM1", "KeyRemap"}}});
    // The name KeyRemap is what the pilot screen's bPilotKeys button passes to change_screen, and
    // what accept, back and escape pass as their parameter.
    b.push_back({"SCREEN",
                 "KeyRemap",
                 {{"WND", "keywnd"},
                  {"CURSOR", "CURSOR_1"},
                  {"INIT_CALLBACK", "initkeyremap"},
                  {"INIT_DATA", "bKeyRow"},
                  {"PUMP", "pumpctrlremap"},
                  {"PUMP_RATE", "0.05"},
                  {"SCROLL", "keyBar"}}});
}

}  // namespace

// Puts together both screens, each as its window, then its controls, then the SCREEN block. Each
// window has equal margins on an 800 by 600 layout: this one leaves 100 at the sides and 75 above
// and below, the key window 50 all round.
std::vector<MenuFileBlock> pilotMenuBlocks() {
    std::vector<MenuFileBlock> b;
    b.push_back(
        {"WND",
         "pilotwnd",
         {{"IMAGE", "wndback"}, {"X", "100"}, {"Y", "75"}, {"WIDTH", "600"}, {"HEIGHT", "450"}, {"ZORDER", "1"}}});
    pilotRows(b);
    pilotOptions(b);
    // INIT_DATA is the stem of the row buttons bPilot0 to bPilot4 from pilotRows.
    b.push_back({"SCREEN",
                 "PilotSetup",
                 {{"WND", "pilotwnd"},
                  {"CURSOR", "CURSOR_1"},
                  {"INIT_CALLBACK", "initChangePlayer"},
                  {"INIT_DATA", "bPilot"}}});
    remapBlocks(b);
    return b;
}

// Besides labelling the menus, CS_DEFAULTNAME and CS_NONAME are looked up by samplePilots, so a
// change to either also changes the names in the pilot save.
std::vector<std::pair<std::string, std::string>> pilotMenuTexts() {
    return {{"CS_DEFAULTNAME", "Recruit"},
            {"CS_NONAME", "Empty"},
            {"PILOT_FACE", "Face"},
            {"PILOT_CLASS", "Class"},
            {"PILOT_AUTORELOAD", "Auto reload"},
            {"PILOT_AUTOCRY", "Auto cry"},
            {"PILOT_DELETE", "Delete"},
            {"PILOT_ACCEPT", "{hot}Accept"},
            {"PILOT_CANCEL", "Cancel"},
            {"TIME_DAYS", "d"},
            {"TIME_HOURS", "h"},
            {"TIME_MINUTES", "m"},
            {"TIME_SECONDS", "s"},
            {"REMAP_Keyboard", "Keyboard"},
            {"REMAP_Mouse", "Mouse"},
            {"REMAP_Joystick", "Joystick"},
            {"REMAP_PROMPT", "Press a key, Escape cancels"},
            {"REMAP_DEFAULTS", "Defaults"},
            {"REMAP_USER", "User keys"},
            {"PILOT_KEYS", "{hot}Keys"},
            {"PILOT_STATS_CAMPAIGN", "Campaign"},
            {"PILOT_STATS_MP", "Multiplayer"},
            // The campaign column: missions won, then kills by the player and his side.
            {"PILOT_STAT_1", "Missions won"},
            {"PILOT_STAT_2", "Objective kills"},
            {"PILOT_STAT_3", "Troops killed"},
            {"PILOT_STAT_4", "Others killed"},
            {"PILOT_STAT_5", "Friendly kills"},
            {"PILOT_STAT_6", "Civilian kills"},
            // The networked games' column.
            {"PILOT_STAT_1MP", "Enemy kills"},
            {"PILOT_STAT_2MP", "Deaths"},
            {"PILOT_STAT_3MP", "Time in zone"},
            {"PILOT_STAT_4MP", "Flags taken"},
            {"PILOT_STAT_5MP", "Flags saved"},
            {"PILOT_STAT_6MP", "Targets razed"},
            {"PILOT_STAT_7MP", "Shots fired"},
            {"PILOT_STAT_8MP", "Medic saves"},
            {"PILOT_STAT_9MP", "Revives"},
            {"PILOT_STAT_10MP", "Site attempts"},
            {"PILOT_STAT_11MP", "Sites taken"}};
}

// The order matters: samplePilots drops the keys and keeps the texts in this order. The array's
// size is fixed at ten, so removing a text without changing the size and the loop would leave a
// null pointer, from which no string can be made.
std::vector<std::pair<std::string, std::string>> pilotMacroTexts() {
    std::vector<std::pair<std::string, std::string>> m;
    const char* texts[10] = {"Cover me",  "Moving",           "Hold position", "Enemy spotted", "Need a medic",
                             "Reloading", "Fire in the hole", "Clear",         "Follow me",     "Affirmative"};
    for (int i = 0; i < 10; ++i) m.push_back({"MACRO_" + std::to_string(i), texts[i]});
    return m;
}

// Fills one base pilot, copies it five times and then changes the copies, so anything meant for
// all of them must be set before the copy. It does not load the command table itself;
// sample_AddPilots does that before calling it.
std::vector<PilotFixture> samplePilots() {
    // Returns a copy, since the list it searches is a temporary that ends with the loop. An
    // unknown key gives an empty string.
    const auto text = [](const char* key) {
        for (const auto& [k, v] : pilotMenuTexts())
            if (k == key) return v;
        return std::string();
    };
    PilotFixture base;
    for (const auto& macro : pilotMacroTexts()) base.macros.push_back(macro.second);
    // Single play starts with the rifle in hand (the start selects the launcher's category first,
    // so the sample's pilots carry none of its weapons) and the sidearm.
    base.loadout0 = {"WPN_CAR15AUTO", "WPN_colt45"};
    // Lists are numbered from 1 but stored from 0: list 4 goes to loadoutsMp[3].
    for (int list = 1; list <= 4; ++list) base.loadoutsMp[list - 1] = defaultLoadout(list);
    base.bindings = sampleDefaultBindings();
    std::vector<PilotFixture> pilots(5, base);
    pilots[0].name = text("CS_DEFAULTNAME");
    // This reference points into the vector, so no pilot may be added while it is in use. The
    // medic replaces the single play loadout but keeps the base's networked loadouts, macros and
    // bindings.
    PilotFixture& medic = pilots[1];
    medic.name = "Medic";
    medic.characterClass = 6;
    medic.face = 1;
    medic.difficulty = 1;
    medic.autoCry = 1;
    medic.loadout0 = {"WPN_RIFLE_A", "WPN_PISTOL", "WPN_GRENADESM", "WPN_MEDPACK", "WPN_KNIFE"};
    // The last three places differ from the base only in their name, the text for a place without
    // a pilot.
    for (size_t i = 2; i < pilots.size(); ++i) pilots[i].name = text("CS_NONAME");
    return pilots;
}

bool sample_AddPilots(const std::string& folder) {
    cmd_LoadDefaultTable();
    cmd_ArrangeTable();
    return writeBytes(folder + "/kqvplr.sav", pilotFileBytes(samplePilots(), 1));
}

// Writes the default bindings as def_keys.bin and a user key file that differs from them in two
// bindings, so that loading it has a visible effect.
bool sample_AddKeyFiles(const std::string& folder) {
    cmd_LoadDefaultTable();
    cmd_ArrangeTable();
    const std::vector<BindingFixture> defaults = sampleDefaultBindings();
    std::vector<KeyLineFixture> moved;
    // The first two bindings with a key swap their keys.
    std::vector<size_t> keyed;
    // Bindings with a zero key are passed over, and the search stops at the second hit. With keys
    // 0, 17, 0, 30 it keeps the positions 1 and 3.
    for (size_t i = 0; i < defaults.size() && keyed.size() < 2; ++i)
        if (defaults[i].key) keyed.push_back(i);
    if (keyed.size() == 2) {
        // The swap works on copies, because defaults is still written unchanged below. In the
        // example, position 1 gets key 30 and position 3 gets key 17; each line keeps its own
        // position. With fewer than two keyed bindings, moved stays empty.
        BindingFixture a = defaults[keyed[0]], b = defaults[keyed[1]];
        std::swap(a.key, b.key);
        moved = {keyLineOf(int32_t(keyed[0]), a), keyLineOf(int32_t(keyed[1]), b)};
    }
    const std::string user = keyFileText(moved);
    // If the first file fails, the second is not written; the result is true only when both
    // succeed.
    return writeBytes(folder + "/def_keys.bin", defKeysBytes(defaults)) &&
           writeBytes(folder + "/userdef.key", std::vector<uint8_t>(user.begin(), user.end()));
}

}  // namespace fixtures
