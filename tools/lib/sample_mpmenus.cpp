/*
 * Builds the sample data's multiplayer screens as lists of menu blocks, the texts they show, a
 * team mission, and the loose files that go with them. A block is a kind, a name and an ordered
 * list of text pairs, and blocks refer to one another by those names: a control names its window,
 * a screen its windows, a scroll list its arrows and rows. The small helpers fill in the pairs
 * most controls share, so the builders spell out just what differs. mpMenuBlocks() and
 * mpMenuTexts() return data for the caller to join to other lists, while sample_AddMpMenus() is
 * the function here that writes to disk. Renaming a block means changing each string that mentions
 * it, since the C++ compiler checks none of them.
 */
#include "sample_mpmenus.h"

#include "bms_writer.h"
#include "page_writer.h"
#include "write_bytes.h"

namespace fixtures {

namespace {

using MpPairs = std::vector<std::pair<std::string, std::string>>;

// The shared pairs come first and `extra` follows in the order given. Nothing is merged or
// replaced: an `extra` holding "X" or "IMAGE" would leave two pairs with that key. Controls that
// need another picture, or no font, therefore write their pairs out in full instead of calling
// this.
MpPairs mpAt(const char* wnd, int x, int y, MpPairs extra) {
    MpPairs p = {
        {"WND", wnd}, {"IMAGE", "button"}, {"FONT", "menufont"}, {"X", std::to_string(x)}, {"Y", std::to_string(y)}};
    p.insert(p.end(), extra.begin(), extra.end());
    return p;
}

// Three levels of `z` are in use: 1 for a screen's main window, 2 for windows laid over it, such
// as "MP_LAN" or the option tabs, and 3 for the two score windows. Control positions are chosen to
// fit inside the width and height given here: "bMPUp" has X 430 in the 460 wide "MP_LAN".
MenuFileBlock mpWindow(const char* name, int x, int y, int w, int h, int z) {
    return {"WND",
            name,
            {{"IMAGE", "wndback"},
             {"X", std::to_string(x)},
             {"Y", std::to_string(y)},
             {"WIDTH", std::to_string(w)},
             {"HEIGHT", std::to_string(h)},
             {"ZORDER", std::to_string(z)}}};
}

// The width is fixed at 300 and no STRING is given. A text with a string or a width of its own,
// such as "tHostNameLbl" or "mpgamename", has to be written out as a block.
MenuFileBlock mpText(const char* name, const char* wnd, int x, int y) {
    return {"TEXT",
            name,
            {{"WND", wnd}, {"FONT", "menufont"}, {"X", std::to_string(x)}, {"Y", std::to_string(y)}, {"WIDTH", "300"}}};
}

// Appends `rows` buttons named `prefix` plus a number from 0, each 32 below the one before. PARAM1
// carries the row number, which is how one callback can tell the rows apart; PARAM2 is the same
// for the whole list. With y 10 and ten rows the last button is number 9 at y 10 + 32 * 9 = 298. A
// count of zero adds nothing.
void mpRows(std::vector<MenuFileBlock>& b, const char* wnd, const char* prefix, const char* callback,
            const char* param2, int x, int y, int rows) {
    for (int k = 0; k < rows; ++k)
        b.push_back(
            {"BUTTON", prefix + std::to_string(k),
             mpAt(wnd, x, y + 32 * k, {{"CALLBACK", callback}, {"PARAM1", std::to_string(k)}, {"PARAM2", param2}})});
}

}  // namespace

// Works on the mission returned by sampleMission(), so whatever is not reset below, the placed
// objects among it, stays as it is there. The flags are assigned rather than or-ed: bits that
// sampleMission() set do not survive, and the word ends up as 0x30000000.
BmsMission sampleTeamMission() {
    BmsMission m = sampleMission();
    m.name = "sample_tdm";
    // Listed by the host screen under team deathmatch and capture the flag (the mission bits of
    // those game types), hidden from the single-player lists.
    m.flags = 0x20000000u | 0x10000000u;
    // A team game ends by its limits: none of the single-player mission's events.
    m.events = m.triggers = m.actions = 0;
    // The record lists are emptied together with the three numbers above. Resetting one side alone
    // would leave the mission announcing records it does not have, or holding records it does not
    // announce.
    m.eventRecords.clear();
    m.conditionRecords.clear();
    m.actionRecords.clear();
    return m;
}

// The blocks come screen by screen, each group closing with its SCREEN block: "Multiplayer",
// "HostGame", "PreGame", then "Larkspan". The first button is the way in: it sits in "startwnd", a
// window this list does not create, so the list has to be joined to blocks that do.
std::vector<MenuFileBlock> mpMenuBlocks() {
    std::vector<MenuFileBlock> b = {
        {"BUTTON", "btnMulti",
         mpAt("startwnd", 200, 115,
              {{"STRING", "STARTUP_MULTI"}, {"CALLBACK", "change_screen"}, {"PARAM1", "Multiplayer"}})},
        mpWindow("mpwnd", 20, 20, 760, 560, 1),
        mpWindow("MP_LAN", 40, 60, 460, 380, 2),
        mpText("TXTMP_PlayerName", "mpwnd", 20, 20),
        mpText("TXTMP_Status", "mpwnd", 20, 470),
        {"BUTTON", "bMPType",
         mpAt("mpwnd", 500, 60,
              {{"STRING", "MP_CONNECTION"}, {"CALLBACK", "connecttype"}, {"PARAM1", "bMPSearch"}, {"PARAM2", "1"}})},
        {"BUTTON", "bMPSearch",
         mpAt("mpwnd", 500, 100,
              {{"STRING", "MP_SEARCH"}, {"CALLBACK", "searchgames"}, {"PARAM1", "bMPSearch"}, {"PARAM2", "PreGame"}})},
        {"BUTTON", "bMPJoin", mpAt("mpwnd", 500, 140, {{"STRING", "MP_JOIN"}, {"CALLBACK", "mp_joingame"}})},
        {"BUTTON", "bMPHost",
         mpAt("mpwnd", 500, 180, {{"STRING", "MP_HOST"}, {"CALLBACK", "change_screen"}, {"PARAM1", "HostGame"}})},
        {"BUTTON", "bMPTeam",
         mpAt("mpwnd", 500, 220, {{"STRING", "MP_TEAM"}, {"CALLBACK", "select_team"}, {"PARAM2", "1"}})},
        {"BUTTON", "bMPBack", mpAt("mpwnd", 500, 500, {{"STRING", "GEN_BACK"}, {"CALLBACK", "menus_Backmp"}})},
        {"BUTTON",
         "bMPUp",
         {{"WND", "MP_LAN"}, {"IMAGE", "arrowup"}, {"X", "430"}, {"Y", "10"}, {"CALLBACK", "ScrollListUp"}}},
        {"BUTTON",
         "bMPDn",
         {{"WND", "MP_LAN"}, {"IMAGE", "arrowdn"}, {"X", "430"}, {"Y", "340"}, {"CALLBACK", "ScrollListDown"}}},
        {"SCROLL",
         "sbMPGames",
         {{"UP_BTN", "bMPUp"},
          {"DN_BTN", "bMPDn"},
          {"ITEMS", "10"},
          {"COLOR1", "white"},
          {"COLOR2", "grey"},
          {"CALLBACK", "mpgame_scroll"},
          {"BUTTON", "bMPGame"}}},
    };
    // The count and the prefix repeat what "sbMPGames" says in its ITEMS and BUTTON pairs, ten
    // rows called "bMPGame". Change them together, or the scroll list and the buttons it scrolls
    // no longer agree. The rows end at y 298, above the down arrow at 340.
    mpRows(b, "MP_LAN", "bMPGame", "joingame_slct", "bMPSearch", 10, 10, 10);
    // WND appears twice here, and seven times in "HostGame". The pairs must stay a list that
    // allows repeated keys: in a map one window would displace the other.
    b.push_back({"SCREEN",
                 "Multiplayer",
                 {{"WND", "mpwnd"},
                  {"WND", "MP_LAN"},
                  {"CURSOR", "CURSOR_1"},
                  {"SCROLL", "sbMPGames"},
                  {"INIT_CALLBACK", "initmp"},
                  {"UNINIT_CALLBACK", "uninitmp"},
                  {"UNINIT_DATA", "bMPSearch"},
                  {"PUMP", "pumpmpgamesearch"},
                  {"PUMP_RATE", "0.5"}}});
    // The host screen: the game type and its missions on the left, the option tabs on the right.
    for (MenuFileBlock w :
         {mpWindow("hostwnd", 20, 20, 760, 560, 1), mpWindow("MP_HGAME", 400, 70, 360, 400, 2),
          mpWindow("MP_HTEAM", 400, 70, 360, 400, 2), mpWindow("MP_HWEAP", 400, 70, 360, 400, 2),
          mpWindow("MP_HLARK", 400, 70, 360, 400, 2), mpWindow("MP_HGAME_SCORE", 400, 480, 360, 40, 3),
          mpWindow("MP_HGAME_KOTHTIME", 400, 480, 360, 40, 3)})
        b.push_back(w);
    // Character 5 is the first one after "tHost": 'S' in "tHostStatus" gives y 520, 'R' in
    // "tHostRecommended" gives 490. Another name with an S in that place would land on top of the
    // status line.
    for (const char* t : {"tHostStatus", "tHostRecommended"})
        b.push_back(mpText(t, "hostwnd", 20, t[5] == 'S' ? 520 : 490));
    // The game-type button names the type (the list of their names by number) and steps it up; the
    // arrow beside it steps it down.
    b.push_back({"LIST",
                 "lGameType",
                 {{"TYPE", "TEXT"},
                  {"DEATHMATCH_MP", "0"},
                  {"TEAM_DEATHMATCH_MP", "1"},
                  {"UNKNOWN_GAME_TYPE_MP", "2"},
                  {"TEAM_KING_OF_THE_HILL_MP", "3"},
                  {"KING_OF_THE_HILL_MP", "4"},
                  {"SEARCH_AND_DESTROY_MP", "5"},
                  {"ATTACK_AND_DEFEND_MP", "6"},
                  {"CAPTURE_THE_FLAG_MP", "7"},
                  {"FLAGBALL_MP", "8"}}});
    // Written without mpAt, which would add the wide button picture and a font to a plain arrow.
    // PARAM1 is the name prefix of the mission rows made further down, since a new game type means
    // another list of missions.
    b.push_back({"BUTTON",
                 "bHostTypeDn",
                 {{"WND", "hostwnd"},
                  {"IMAGE", "arrowdn"},
                  {"X", "20"},
                  {"Y", "19"},
                  {"CALLBACK", "hostslcttype_dn"},
                  {"PARAM1", "bHost_Mis"}}});
    b.push_back(
        {"BUTTON", "bHostTypeUp",
         mpAt("hostwnd", 50, 14, {{"STRING", "lGameType"}, {"CALLBACK", "hostslcttype_up"}, {"PARAM1", "bHost_Mis"}})});
    // The game tab: each stepper's label on its button and its number beside it; the score limit
    // between its two arrows, its unit after them; the switches as boxes.
    const struct {
        const char* name;
        // A key of mpMenuTexts(), not the words shown.
        const char* label;
        const char* callback;
        const char* param1;
        // Rows stand 40 apart. The gap between 90 and 290 is taken by the score limit at about 135
        // and the three switches at 175, 215 and 255, so a new stepper needs a place outside that
        // range.
        int y;
        // Name of the TEXT block to make for the stepper's number; an empty name means it gets
        // none.
        const char* text;
    } steppers[] = {
        {"bHostPlayers", "HO_PLAYERS", "hostgame_inc_players", "1", 10, "tHostPlayers"},
        {"bHostTime", "HO_TIME", "hostgame_inc_time", "5", 50, "tHostTime"},
        {"bHostTimeout", "HO_RESPAWN", "hostgame_respawn", "10", 90, "tHostTimeout"},
        {"bHostReplay", "HO_REPLAY", "set_replay", "1", 290, ""},
    };
    // The number goes in the column at x 225 and 8 lower than its button, to sit level with the
    // label: "bHostTime" at y 50 has "tHostTime" at y 58.
    for (const auto& s : steppers) {
        b.push_back({"BUTTON", s.name,
                     mpAt("MP_HGAME", 10, s.y, {{"STRING", s.label}, {"CALLBACK", s.callback}, {"PARAM1", s.param1}})});
        if (s.text[0]) b.push_back(mpText(s.text, "MP_HGAME", 225, s.y + 8));
    }
    // A button block without picture or callback serves as the label of the score row.
    b.push_back({"BUTTON",
                 "bHost_MaxScore",
                 {{"WND", "MP_HGAME"},
                  {"STRING", "HO_SCORE_LIMIT"},
                  {"FONT", "menufont"},
                  {"X", "15"},
                  {"Y", "138"},
                  {"FLAGS", "LEFT"}}});
    // Both score arrows use the same callback, and the sign in PARAM1 alone decides the direction:
    // -1 here, 1 on "bMPScoreR".
    b.push_back({"BUTTON",
                 "bMPScoreL",
                 {{"WND", "MP_HGAME"},
                  {"IMAGE", "arrowdn"},
                  {"X", "120"},
                  {"Y", "135"},
                  {"CALLBACK", "hostgame_inc_score"},
                  {"PARAM1", "-1"}}});
    b.push_back(mpText("tHostScore", "MP_HGAME", 150, 138));
    b.push_back({"BUTTON",
                 "bMPScoreR",
                 {{"WND", "MP_HGAME"},
                  {"IMAGE", "arrowup"},
                  {"X", "195"},
                  {"Y", "135"},
                  {"CALLBACK", "hostgame_inc_score"},
                  {"PARAM1", "1"}}});
    b.push_back(mpText("TXTHOPT_VARIABLE", "MP_HGAME", 225, 138));
    // Columns are name, text key, callback and Y. Y is kept as text because it goes into the block
    // unconverted.
    const char* const switches[][4] = {{"bHostFF", "HO_FF", "hostgame_inc_ff", "175"},
                                       {"bHostTracers", "HO_TRACERS", "hostgame_tracers", "215"},
                                       {"bHostDedicated", "HO_DEDICATED", "hostsrvplay", "255"}};
    for (const auto& w : switches)
        b.push_back({"BUTTON",
                     w[0],
                     {{"WND", "MP_HGAME"},
                      {"IMAGE", "checkbox"},
                      {"STRING", w[1]},
                      {"FONT", "menufont"},
                      {"X", "10"},
                      {"Y", w[3]},
                      {"FLAGS", "RIGHT+CHECKBOX"},
                      {"CALLBACK", w[2]}}});
    b.push_back(
        {"BUTTON", "bHostLives",
         mpAt("MP_HTEAM", 10, 10, {{"STRING", "HO_LIVES"}, {"CALLBACK", "hostgame_inc_lives"}, {"PARAM1", "1"}})});
    b.push_back(mpText("tHostLives", "MP_HTEAM", 225, 18));
    // The number for this button is "tHostFF" on the team tab. The similarly named "bHostFF" is
    // something else, the friendly-fire switch on the game tab.
    b.push_back(
        {"BUTTON", "bHostFFKills",
         mpAt("MP_HTEAM", 10, 50, {{"STRING", "HO_FFKILLS"}, {"CALLBACK", "hostgame_ff_kills"}, {"PARAM1", "1"}})});
    b.push_back(mpText("tHostFF", "MP_HTEAM", 225, 58));
    b.push_back(
        {"BUTTON", "bHostSpeed",
         mpAt("MP_HLARK", 10, 10, {{"STRING", "HO_SPEED"}, {"CALLBACK", "hostgame_internet_speed"}, {"PARAM1", "1"}})});
    // This button belongs to "hostwnd" and not to a tab. The four tab windows share one place and
    // size, so a button inside one of them would be out of reach while another is shown.
    b.push_back(
        {"BUTTON", "bHostTabUp",
         mpAt("hostwnd", 400, 14, {{"STRING", "HO_TAB"}, {"CALLBACK", "hostgame_OptionTab"}, {"PARAM1", "1"}})});
    // Makes "bHost_Mis0" to "bHost_Mis9", from y 60 to 60 + 32 * 9 = 348, which leaves room for
    // the start button at 400. The prefix is also the PARAM1 of both game-type buttons and the
    // INIT_DATA of the "HostGame" screen, so all four must be spelled alike.
    mpRows(b, "hostwnd", "bHost_Mis", "hostgame_SelMisson", "", 20, 60, 10);
    b.push_back(
        {"BUTTON",
         "bHostWUp",
         {{"WND", "MP_HWEAP"}, {"IMAGE", "arrowup"}, {"X", "330"}, {"Y", "10"}, {"CALLBACK", "hostgame_WeapUp"}}});
    b.push_back(
        {"BUTTON",
         "bHostWDn",
         {{"WND", "MP_HWEAP"}, {"IMAGE", "arrowdn"}, {"X", "330"}, {"Y", "300"}, {"CALLBACK", "hostgame_WeapDn"}}});
    // ITEMS must match the eight rows made by the loop below. BUTTON holds "WeapRow", the part
    // that the button names "bWeapRow0" and the text names "tWeapRow0" have in common.
    b.push_back({"SCROLL",
                 "sbHostWeap",
                 {{"UP_BTN", "bHostWUp"},
                  {"DN_BTN", "bHostWDn"},
                  {"ITEMS", "8"},
                  {"COLOR1", "white"},
                  {"COLOR2", "grey"},
                  {"CALLBACK", "hostgame_weap_scroll"},
                  {"BUTTON", "WeapRow"}}});
    // Rows are 36 apart, so the last starts at 10 + 36 * 7 = 262. A ninth would start at 298 and
    // run into the down arrow at 300 and the "bWeapAll" button at 320.
    for (int k = 0; k < 8; ++k) {
        b.push_back(
            {"BUTTON", "bWeapRow" + std::to_string(k),
             mpAt("MP_HWEAP", 10, 10 + 36 * k, {{"CALLBACK", "hostgame_weapavail"}, {"PARAM1", std::to_string(k)}})});
        // The joined name is a temporary that lives until the end of this statement, so the
        // pointer from c_str() is still valid while mpText reads it. Keeping that pointer in a
        // variable for later use would leave it dangling.
        b.push_back(mpText(("tWeapRow" + std::to_string(k)).c_str(), "MP_HWEAP", 60, 14 + 36 * k));
    }
    // Shares the callback of the single rows; PARAM1 is the word "ALL" where a row passes its
    // number, so the callback has to tell the two apart.
    b.push_back(
        {"BUTTON", "bWeapAll",
         mpAt("MP_HWEAP", 10, 320,
              {{"STRING", "HO_ALL"}, {"CALLBACK", "hostgame_weapavail"}, {"PARAM1", "ALL"}, {"PARAM2", "ALWAYS"}})});
    // PARAM1 is the name of the "PreGame" screen below, which both hosting here and searching on
    // the "Multiplayer" screen refer to.
    b.push_back(
        {"BUTTON", "bHostStart",
         mpAt("hostwnd", 20, 400, {{"STRING", "MP_START"}, {"CALLBACK", "starthosting"}, {"PARAM1", "PreGame"}})});
    b.push_back(
        {"BUTTON", "bHostBack", mpAt("hostwnd", 20, 440, {{"STRING", "GEN_BACK"}, {"CALLBACK", "menus_Backmp"}})});
    // The game's name, as the joiners' lists show it: a text field bound to "game_name".
    b.push_back({"TEXT",
                 "tHostNameLbl",
                 {{"WND", "hostwnd"}, {"STRING", "HO_GAMENAME"}, {"FONT", "menufont"}, {"X", "400"}, {"Y", "520"}}});
    b.push_back({"TEXT",
                 "mpgamename",
                 {{"WND", "hostwnd"}, {"FONT", "menufont"}, {"X", "525"}, {"Y", "520"}, {"WIDTH", "190"}}});
    // STRING names the TEXT block above instead of a text key, which ties the entry button to the
    // text it edits. The text starts at 525, 520, just inside the button at 520, 512, so move the
    // two together.
    b.push_back({"BUTTON", "bHostGameName",
                 mpAt("hostwnd", 520, 512,
                      {{"STRING", "mpgamename"}, {"FLAGS", "LEFT+TEXT_ENTRY"}, {"CALLBACK", "textentry"}})});
    // The option tabs and the game type's score windows are the screen's windows too: leaving the
    // screen hides whichever is shown.
    b.push_back({"SCREEN",
                 "HostGame",
                 {{"WND", "hostwnd"},
                  {"WND", "MP_HGAME"},
                  {"WND", "MP_HTEAM"},
                  {"WND", "MP_HWEAP"},
                  {"WND", "MP_HLARK"},
                  {"WND", "MP_HGAME_SCORE"},
                  {"WND", "MP_HGAME_KOTHTIME"},
                  {"CURSOR", "CURSOR_1"},
                  {"SCROLL", "sbHostWeap"},
                  {"INIT_CALLBACK", "inithostgame"},
                  {"INIT_DATA", "bHost_Mis"}}});
    // The pre-game screen: what hosting or joining is doing, the input windows a refusal asks for,
    // accept (try again) and back.
    b.push_back(mpWindow("pgwnd", 100, 150, 600, 300, 1));
    // The three input windows share one place and lie one level above "pgwnd", so they are meant
    // to be shown one at a time.
    for (const char* w : {"wPREGAMEPASSWORD", "wPREGAMETEAMPREF", "wPRETEAMPASSWORD"})
        b.push_back(mpWindow(w, 120, 260, 560, 100, 2));
    b.push_back(mpText("tGameStatusLbl", "pgwnd", 20, 20));
    b.push_back(mpText("tGameStatus", "pgwnd", 20, 60));
    b.push_back({"BUTTON", "bPreAccept", mpAt("pgwnd", 20, 240, {{"STRING", "MP_START"}, {"CALLBACK", "preAccept"}})});
    b.push_back({"BUTTON", "bPreBack", mpAt("pgwnd", 300, 240, {{"STRING", "GEN_BACK"}, {"CALLBACK", "menus_Back"}})});
    b.push_back({"SCREEN",
                 "PreGame",
                 {{"WND", "pgwnd"},
                  {"CURSOR", "CURSOR_1"},
                  {"INIT_CALLBACK", "initPreGame"},
                  {"PUMP", "pumpPreGame"},
                  {"PUMP_RATE", "0.05"}}});
    // The lobby screen.
    b.push_back(mpWindow("lkwnd", 0, 0, 800, 600, 1));
    // A button block with the BROWSER flag, where PARAM1 and PARAM2 hold the width and height.
    // From 20, 20 it reaches 20 + 760 = 780 across and 20 + 520 = 540 down, leaving a margin in
    // the 800 x 600 window and room for the title and back button at y 550.
    b.push_back(
        {"BUTTON",
         "LKBrowser",
         {{"WND", "lkwnd"}, {"X", "20"}, {"Y", "20"}, {"PARAM1", "760"}, {"PARAM2", "520"}, {"FLAGS", "BROWSER"}}});
    b.push_back(mpText("tLKTitle", "lkwnd", 20, 550));
    b.push_back({"BUTTON", "bLKBack", mpAt("lkwnd", 560, 550, {{"STRING", "GEN_BACK"}, {"CALLBACK", "menus_Back"}})});
    b.push_back({"SCREEN",
                 "Larkspan",
                 {{"WND", "lkwnd"},
                  {"CURSOR", "CURSOR_1"},
                  {"INIT_CALLBACK", "initibrowse"},
                  {"INIT_DATA", "PreGame"},
                  {"UNINIT_CALLBACK", "uninitibrowse"}}});
    return b;
}

// Keys on the left are what the blocks' STRING pairs and the entries of "lGameType" name, so a key
// renamed here must be renamed there too. Some, such as the MP_STATUS and MP_HO ones, occur in no
// block. "GEN_BACK" is used by the blocks but is not among these pairs, so the bank they are added
// to has to supply it. "HG_RECOMMENDED_MAXPLAYERS" holds a %d and needs one number formatted into
// it.
std::vector<std::pair<std::string, std::string>> mpMenuTexts() {
    return {{"STARTUP_MULTI", "{hot}Multiplayer"},
            {"MP_CONNECTION", "Connection"},
            {"MP_SEARCH", "{hot}Search"},
            {"MP_JOIN", "{hot}Join"},
            {"MP_HOST", "{hot}Host"},
            {"HO_GAMENAME", "Game name"},
            {"MP_TEAM", "Team"},
            {"MP_START", "Start"},
            {"HO_TAB", "Options"},
            {"HO_ALL", "All"},
            {"MP_STATUS_SEARCHING", "Searching"},
            {"MP_STATUS_NOTHING", "No search running."},
            {"MP_STATUS_LARK", "Games are listed in the lobby."},
            {"MP_HO_SELECT_GAME", "Select a mission."},
            {"MP_HO_NO_ERROR", "Ready."},
            {"MP_HO_ERROR_UNK", "Hosting failed."},
            {"MP_HO_ERROR_3", "The game cannot be hosted."},
            {"HG_RECOMMENDED_MAXPLAYERS", "Recommended: %d"},
            {"HO_SCORE_DM", "Kills"},
            {"HO_SCORE_LIMIT", "Score limit"},
            {"HO_PLAYERS", "Max players"},
            {"HO_TIME", "Time limit"},
            {"HO_RESPAWN", "Respawn wait"},
            {"HO_REPLAY", "Replay"},
            {"HO_FF", "Friendly fire"},
            {"HO_TRACERS", "Tracers"},
            {"HO_DEDICATED", "Dedicated host"},
            {"HO_LIVES", "Team lives"},
            {"HO_FFKILLS", "Team kills allowed"},
            {"HO_SPEED", "Connection speed"},
            {"HO_SCORE_KOTH", "Minutes"},
            {"HO_SCORE_FLAG", "Captures"},
            {"HO_SCORE_NA", "-"},
            {"INFINITE", "Infinite"},
            {"DEATHMATCH_MP", "Deathmatch"},
            {"TEAM_DEATHMATCH_MP", "Team deathmatch"},
            {"UNKNOWN_GAME_TYPE_MP", "Co-operative"},
            {"TEAM_KING_OF_THE_HILL_MP", "Team king of the hill"},
            {"KING_OF_THE_HILL_MP", "King of the hill"},
            {"SEARCH_AND_DESTROY_MP", "Search and destroy"},
            {"ATTACK_AND_DEFEND_MP", "Attack and defend"},
            {"CAPTURE_THE_FLAG_MP", "Capture the flag"},
            {"FLAGBALL_MP", "Flagball"},
            {"FLAGMATCH_MP", "Flagmatch"},
            {"HOSTING_GAME_TITLE", "Hosting a game"},
            {"JOINING_GAME_TITLE", "Joining a game"}};
}

// Everything is built in memory first and the four files are written in the last statement, so
// nothing touches the folder before all the contents are ready. The blocks of mpMenuBlocks() are
// not written here.
bool sample_AddMpMenus(const std::string& folder) {
    // The slash is added whatever `folder` holds, so an empty name would point at the root
    // directory and not at the current one.
    const std::string d = folder + "/";
    PageSpec start;
    start.title = "Lobby";
    start.metas = {{"GOODCRC", "startup.htm"}, {"BADCRC", "startup.htm"}};
    start.heading = "Brannoch lobby";
    start.text = "Games on this machine &amp; the local network.";
    start.picture = "button.tga";
    start.links = {{"join.htm", "Join the game on 127.0.0.1"}, {"http://example.invalid/", "Elsewhere (not followed)"}};
    // "join.htm": the address 127.0.0.1 and port 17479 written with the lobby key letters.
    PageSpec join;
    // The title is data for the program, not words for a reader: two pairs, NK and CK, joined by
    // an ampersand. Editing it changes where the join link leads.
    join.title = "NK=dhihagdchrcqgmj&CK=lf";
    join.heading = "Joining";
    // These blocks go into "kqvovrly.mnu", a file of their own. That keeps their "Startup" screen
    // apart from the one of the same name in the main menu file.
    std::vector<MenuFileBlock> overlay = {
        mpWindow("wdwnd", 100, 60, 600, 480, 1),         mpText("TXTWD_PRIMARY", "wdwnd", 220, 20),
        mpText("TXTWD_SECONDARY", "wdwnd", 220, 60),     mpText("TXTWD_ACCESSORY", "wdwnd", 220, 100),
        mpText("LABEL_ACCESSORIES", "wdwnd", 20, 100),   mpText("LABEL_GRENADE", "wdwnd", 20, 140),
        mpText("LABEL_CHARACTERTYPE", "wdwnd", 20, 300),
    };
    // Columns are name, callback and PARAM1. The accessory has a button for each direction, with
    // one callback and opposite signs. The loop places the entries 20 apart from y 20 in this
    // order, ending at 80; longer tables must stay above the grenade rows, which begin at 180.
    const char* const steps[][3] = {{"PRIMARY_WEP_UP", "wd_primary_wep_change", "1"},
                                    {"SECONDARY_WEP_UP", "wd_secondary_wep_change", "1"},
                                    {"ACCESSORIES_WEP_UP", "wd_accessory_wep_change", "1"},
                                    {"ACCESSORIES_WEP_DN", "wd_accessory_wep_change", "-1"}};
    int y = 20;
    for (const auto& s : steps) {
        overlay.push_back({"BUTTON",
                           s[0],
                           {{"WND", "wdwnd"},
                            {"IMAGE", "arrowup"},
                            {"X", "180"},
                            {"Y", std::to_string(y)},
                            {"CALLBACK", s[1]},
                            {"PARAM1", s[2]}}});
        y += 20;
    }
    // The order ties each callback to a row number: the first entry serves the blocks with
    // GRENADE1 in their names, the third those with GRENADE3.
    const char* grenades[3] = {"wd_frag_grenade", "wd_flashbang_grenade", "wd_smoke_grenade"};
    for (int g = 0; g < 3; ++g) {
        // Names count from 1 while the array counts from 0. For g = 0 the row is
        // "TXTWD_GRENADE1LABEL", "TXTWD_GRENADE1COUNT", "GRENADE1_UP" and "GRENADE1_DN" at y 180;
        // for g = 2 it is number 3 at 180 + 36 * 2 = 252, still above the character type at 300.
        const std::string n = std::to_string(g + 1);
        overlay.push_back(mpText(("TXTWD_GRENADE" + n + "LABEL").c_str(), "wdwnd", 20, 180 + 36 * g));
        overlay.push_back(mpText(("TXTWD_GRENADE" + n + "COUNT").c_str(), "wdwnd", 260, 180 + 36 * g));
        overlay.push_back({"BUTTON",
                           "GRENADE" + n + "_UP",
                           {{"WND", "wdwnd"},
                            {"IMAGE", "arrowup"},
                            {"X", "300"},
                            {"Y", std::to_string(180 + 36 * g)},
                            {"CALLBACK", grenades[g]},
                            {"PARAM1", "1"}}});
        // Same callback as the up arrow, with PARAM1 -1 to step the count the other way.
        overlay.push_back({"BUTTON",
                           "GRENADE" + n + "_DN",
                           {{"WND", "wdwnd"},
                            {"IMAGE", "arrowdn"},
                            {"X", "330"},
                            {"Y", std::to_string(180 + 36 * g)},
                            {"CALLBACK", grenades[g]},
                            {"PARAM1", "-1"}}});
    }
    overlay.push_back({"BUTTON", "CHARACTERTYPE", mpAt("wdwnd", 220, 300, {{"CALLBACK", "wd_charactertypechange"}})});
    overlay.push_back(
        {"BUTTON", "bWDAccept", mpAt("wdwnd", 20, 420, {{"STRING", "MP_START"}, {"CALLBACK", "wd_accept"}})});
    overlay.push_back(
        {"BUTTON", "bWDCancel", mpAt("wdwnd", 300, 420, {{"STRING", "GEN_BACK"}, {"CALLBACK", "wd_cancel"}})});
    overlay.push_back(
        {"SCREEN", "Startup", {{"WND", "wdwnd"}, {"CURSOR", "CURSOR_1"}, {"RENDER_CALLBACK", "render_wep"}}});
    // Each write runs only if the one before it succeeded, and the result is true when all four
    // did. Nothing is undone on failure: if "join.htm" cannot be written, "startup.htm" stays in
    // the folder and the menu and mission files are not attempted.
    return writePage(d + "startup.htm", start) && writePage(d + "join.htm", join) &&
           writeMenuFile(d + "kqvovrly.mnu", overlay) && writeBytes(d + "sample_tdm.bms", bmsFile(sampleTeamMission()));
}

}  // namespace fixtures
