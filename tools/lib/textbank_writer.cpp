/*
 * Serialises sections of key and text pairs into a binary text bank, and holds the sample texts
 * that go into the start-up banks. A bank stores the texts first and the section names and keys
 * behind them; the two halves are tied together by order alone, so both are written by walking the
 * sections in the same sequence. The start-up writer gathers literal tables and the lists of other
 * sample sources into three banks. A separate helper scrambles a text so that the engine's own
 * descrambler restores it.
 */
#include "textbank_writer.h"

#include "cmap_texts.h"
#include "itemdef_writer.h"
#include "sample_texts.h"
#include "wingpos_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/bytes.h"
#include "engine/scramble.h"
#include "engine/util.h"

namespace fixtures {

// The terminating zero is what separates entries, so a string with a zero byte inside would read
// as two.
static void appendText(std::vector<uint8_t>& out, const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

// Example with one section A holding key K and text Hi: the header takes bytes 0..15, the text
// record 16..31, the text 32..34. The section table starts at 35 with its count, the section
// record is at 39, the name at 47 and the key at 49. Without sections the result is 20 bytes: the
// header and a count of 0.
std::vector<uint8_t> buildTextBank(const std::vector<TextBankSection>& sections) {
    std::vector<uint8_t> texts;
    std::vector<uint32_t> textOffsets;
    // Collects the texts before anything is written, as the records in front of them need their
    // offsets. These count from the start of the text block: Key and Space get 0 and 4. Equal
    // texts are stored again rather than shared.
    for (const auto& section : sections)
        for (const auto& [key, text] : section.keys) {
            textOffsets.push_back(static_cast<uint32_t>(texts.size()));
            appendText(texts, text);
        }

    std::vector<uint8_t> out;
    append_u32le(out, 0);
    append_u32le(out, 0);  // section table offset, set below
    append_u32le(out, 0);
    append_u32le(out, static_cast<uint32_t>(textOffsets.size()));
    // A text record is 16 bytes: the offset and 12 zero bytes.
    for (uint32_t offset : textOffsets) {
        append_u32le(out, offset);
        out.resize(out.size() + 12);
    }
    out.insert(out.end(), texts.begin(), texts.end());

    // The table starts right behind the last text, without padding, so its offset can be odd. It
    // is known only now, which is why the header slot was left at 0.
    const size_t table = out.size();
    put_u32le(out.data() + 4, static_cast<uint32_t>(table));
    append_u32le(out, static_cast<uint32_t>(sections.size()));
    const size_t records = out.size();
    // Space for the section records is reserved first, because the key offsets depend on the names
    // and keys that are appended after them.
    out.resize(records + 8 * sections.size());
    // The names stand together in section order, ahead of the first key, and no offset to them is
    // stored.
    for (const auto& section : sections) appendText(out, section.name);
    for (size_t s = 0; s < sections.size(); ++s) {
        // The key offset counts from the first section record, 4 bytes into the table, not from
        // the start of the file. In the example above it is 49 - 39 = 10. It must be taken before
        // the keys are appended, and out.data() is fetched again for each write because the
        // appends can move the buffer.
        put_u32le(out.data() + records + 8 * s, static_cast<uint32_t>(out.size() - (table + 4)));
        put_u32le(out.data() + records + 8 * s + 4, static_cast<uint32_t>(sections[s].keys.size()));
        // Keys go out in the same order as their texts did, so the nth key over all sections
        // belongs to the nth text record. Sorting or skipping entries in just one of the two loops
        // would pair keys with the wrong texts.
        for (const auto& entry : sections[s].keys) appendText(out, entry.first);
    }
    return out;
}

bool writeTextBank(const std::string& path, const std::vector<TextBankSection>& sections) {
    return writeBytes(path, buildTextBank(sections));
}

// Returns a fresh list on each call, so a caller can add to it without changing later results.
// HELPTITLE and PAGE contain printf conversions, whose number, type and order must survive a
// change of wording.
std::vector<TextBankSection> keyHelpSections() {
    return {
        {"Keys",
         {{"KEY", "Key"},
          {"SPACE", "Space"},
          {"ENTER", "Enter"},
          {"ESCAPE", "Esc"},
          {"Ctrl-", "Ctrl-"},
          {"Alt-", "Alt-"},
          {"OR", " or "},
          {"LBUTTON", "Left Mouse"},
          {"RBUTTON", "Right Mouse"}}},
        {"Text",
         {{"MOVEMENT", "Movement"},
          {"WEAPONS", "Weapons"},
          {"CAMERA", "Camera"},
          {"MAP", "Map"},
          {"COMMUNICATIONS", "Communications"},
          {"SYSTEM", "System"},
          {"HELPTITLE", "Help - %s"},
          {"PAGE", "Page %i of %i"},
          {"CHANGE_SCREEN", "PgUp and PgDn to change pages"},
          {"view1st", "First person view"},
          {"escape", "Menu"}}},
    };
}

// Writes gameerr.bin, gametext.bin and keyhelp.bin into the folder, in that order. It returns
// false at the first one that fails; the later ones are then not written, and the earlier ones
// stay.
bool writeStartupTextBanks(const std::string& folder) {
    const std::vector<TextBankSection> errors = {
        {"MP Errors",
         {{"PING_TOO_LOW", "Your connection is too fast for this server."},
          {"PING_TOO_HIGH", "Your connection is too slow for this server."},
          {"BBONLY", "This server only accepts broadband players."},
          {"CVOLDVERSION", "The server runs a newer version of the game."},
          {"CVNEWVERSION", "The server runs an older version of the game."},
          {"CVTIMEOUT", "The server did not answer in time."},
          {"CVBADKEY", "The server refused the game key."},
          {"CVBADBUILD", "The server runs another build of the game."},
          {"CVBADSPASS", "Wrong team password."},
          {"CVBANNED", "You are banned from this server."},
          {"CVCLOSED", "The game is closed to new players."},
          {"CVSTATSERVER", "The statistics server refused the join."},
          {"CVUSERONLINE", "This player is already in a game."},
          {"CVNOLOGIN", "Log in to the lobby first."},
          {"CVLOGINMISMATCH", "The login does not match the player."},
          {"CVNOCHARACTER", "The player has no character."},
          {"CVBADRANK", "Your rank does not fit this server."},
          {"CVSTATCLIENTERR", "The server's address or port is wrong."},
          {"CVSTATSYASNO", "The statistics server is not answering."},
          {"CVBADLOAD", "The mission could not be loaded."},
          {"CVBADLOGINCREDENTIALS", "Wrong login name or password."},
          {"CVBBONLY", "This server only accepts broadband players."},
          {"WRONGMOD", "The server runs another modification."},
          {"CVUNKNOWN", "The game could not be started."},
          {"CVUNKNOWNJOIN", "Joining was given up."},
          {"CVUNABLETOCREATE", "The player could not be created."},
          {"CVNEEDPW", "This game needs a password."},
          {"CVSERVERFULL", "The game is full."},
          {"CVINCORRECTPW", "Wrong password."},
          {"CVLKTIMEOUT", "No game was found in time."}}},
        {"Generic Strings",
         {{"PRE_STARTINGSESSION", "Starting the game..."},
          {"PRE_JOININGSESSION", "Joining the game..."},
          {"PRE_VERIFYING", "Waiting for the server's answer..."},
          {"PRE_CONNECTED", "Connected."},
          {"START_MENU", "Press Start to try again."}}},
        {"Generic Error Strings",
         {{"STRE_NOINITPRO", "The network could not be started."},
          {"STRE_CANTHOST", "The game cannot be hosted."},
          {"STRE_NOCREATEHOST", "The host's player could not be created."},
          {"STRE_SYSTEM", "A system error stopped the game."}}},
    };
    // Not const, unlike the error sections, since more sections are added below. Several texts are
    // printf patterns: VIRAVIV_SLOTINFO, for one, takes an integer, a string and three more
    // integers, the last two padded to two digits.
    std::vector<TextBankSection> game = {
        {"Vidtest",
         {{"INIT3DHWDEVICELIST", "Graphics Device"},
          {"GHWINIT_ERR", "No usable 3D graphics device was found."},
          {"GHWINIT_ERR_D3DVERSION", "The 3D graphics driver is too old."}}},
        {"Team Names",
         {{"TEAM000", "None"}, {"TEAM001", "Blue"}, {"TEAM002", "Red"}, {"TEAM003", "Green"}, {"TEAM004", "Gold"}}},
        {"TimeOfDay", {{"DAWN", "Dawn"}, {"DAY", "Day"}, {"DUSK", "Dusk"}, {"NIGHT", "Night"}, {"UNKNOWN", "Unknown"}}},
        {"Misc", {{"STRMISC_ENTERCMD", "Command:"}}},
        {"Overlays",
         {{"VIRAVIV_WNDTITLE_LOADOUT", "Loadout"},
          {"VIRAVIV_ARMORY_NOKEY", "Bind a key to the loadout menu to change weapons here."},
          {"VIRAVIV_ARMORY_INFO", "Press %s to change weapons."},
          {"VIRAVIV_DIST", "%dm"},
          {"VIRAVIV_DIST1KM", ">1km"},
          {"VIRAVIV_GAMETYPE", "Game: "},
          {"VIRAVIV50", "Time"},
          {"MS", "ms"},
          {"VIRAVIV5", "Quit? Y/N, R=retry"},
          {"VIRAVIV6", "Connection lost"},
          {"VIRAVIV7", "Paused"},
          {"VIRAVIV2", "Mission Failed"},
          {"VIRAVIV_QUITCLIENT", "Leave game? Y/N"},
          {"VIRAVIV_QUITSERVER", "End game? Y/N"},
          {"VIRAVIV_SLOTTITLE_LOAD", "Load a saved game"},
          {"VIRAVIV_SLOTINFO", "%i. %s  %i:%02i:%02i"},
          {"VIRAVIV_MISSIONOBJECTIVES", "Objectives"},
          {"VIRAVIV_EMOTES", "Emotes"},
          {"VIRAVIV43", "Recent messages"},
          {"VIRAVIV53", "Zone"},
          {"VIRAVIV54", "Waiting for the server"},
          {"VIRAVIV59", "Game starts in"},
          {"VIRAVIV63", "Choose your weapons"},
          {"VIRAVIV91", "Return to the battle"},
          {"VIRAVIV28", "Co-operative"},
          {"VIRAVIV29", "Deathmatch"},
          {"VIRAVIV30", "King of the Hill"},
          {"VIRAVIV31", "Capture the Flag"},
          {"VIRAVIV48", "Team King of the Hill"},
          {"VIRAVIV56", "Search and Destroy"},
          {"VIRAVIV57", "Attack and Defend"},
          {"VIRAVIV58", "Flagball"},
          {"VIRAVIV64", "Team Deathmatch"},
          {"VIRAVIV32", "Blue Team Wins"},
          {"VIRAVIV33", "Red Team Wins"},
          {"VIRAVIV34", "Draw"},
          {"VIRAVIV36", "Name"},
          {"TOPPLAYERS", "Top Players"},
          {"TOPPLAYERS_XXXTOXXX", "Top Players (%d-%d)"},
          {"TOPBLUE", "Blue Team"},
          {"TOPRED", "Red Team"},
          {"PAGE", "Page %i of %i"}}},
        {"Score", {{"SCORE_TITLE", "Score"}}},
        {"Epilog",
         {{"STREPILOG_OBJECTIVEBONUS", "Objectives"},
          {"STREPILOG_ENEMYUNITS", "Enemy units"},
          {"STREPILOG_TEAMUNITS", "Team units lost"},
          {"STREPILOG_FRIENDLYUNITS", "Friendly units lost"},
          {"STREPILOG_SAVEGAME_BONUS", "Saves left"},
          {"STREPILOG_KEYINFO", "Press Enter to return to the menus, or R to play the mission again."},
          {"STREPILOG_KEYINFO2", "Or press the number of a saved game (1 to 9) to load it."}}},
        {"Emotes",
         {{"EMO1", "Yes"},
          {"EMO2", "No"},
          {"EMO3", "Follow me"},
          {"EMO4", "Cover me"},
          {"EMO5", "Need a medic"},
          {"EMO6", "Enemy spotted"},
          {"EMO7", "Hold position"},
          {"EMO8", "Thanks"},
          {"EMO9", "Go go go"}}},
        {"client",
         {{"strcli01", "None"}, {"strcli05", "Blue Team"}, {"strcli06", "Red Team"}, {"strcli19", "Neutral"}}},
    };
    game.push_back({"Item Names", sampleItemNames()});
    // The wing menu and read-out texts share the one hud section, wing menu first. Duplicates are
    // not filtered, so a key present in both lists would be stored twice.
    std::vector<std::pair<std::string, std::string>> hud = sampleWingMenuTexts();
    for (const auto& t : sampleHudTexts()) hud.push_back(t);
    game.push_back({"hud", hud});
    game.push_back({"WPNames",
                    {{"STRWPNAME001", "Range"},
                     {"STRWPNAMEARMORY", "Armory"},
                     {"STRWPNAMEFLAG", "Flag"},
                     // The route to the sample missions' crossing.
                     {"STRWPNAME011", "Open ground"},
                     {"STRWPNAME012", "Crossing"}}});
    game.push_back({"WepDes", {{"WPN_RIFLE_A", "Assault rifle"}, {"WPN_RIFLE_B", "Battle rifle"}}});
    // These bring their own section names and are added as they are, without merging into a
    // section of the same name.
    for (const TextBankSection& section : cmapTextSections()) game.push_back(section);
    // Called once the sections above are in place, so it is handed the full list, just before the
    // banks are written.
    sample_AddGameTexts(game);
    std::vector<TextBankSection> keyHelp = keyHelpSections();
    sample_AddKeyHelpTexts(keyHelp);
    return writeTextBank(folder + "/gameerr.bin", errors) && writeTextBank(folder + "/gametext.bin", game) &&
           writeTextBank(folder + "/keyhelp.bin", keyHelp);
}

// The HUD's read-out texts (the range and clock labels live in "Overlays").
std::vector<std::pair<std::string, std::string>> sampleHudTexts() {
    // These entries end up in the hud section of gametext.bin. The zero and magnification patterns
    // each take one integer, so a range of 300 reads Zero 300m.
    return {{"hud_mission", "Mission"},          {"hud_scope_zero", "Zero %dm"}, {"hud_scope_zero_auto", "Zero auto"},
            {"hud_scope_zero_none", "Zero off"}, {"hud_scope_mag", "x%d"},       {"mto", "To"}};
}

// util_Descramble reverses the body and then XORs it with the key stream; scrambling is the XOR
// first and the reversal after: reverse, descramble (reverse back and XOR), reverse.
std::vector<uint8_t> scrambleText(const std::string& text, uint32_t seed) {
    // Traced on abc with key bytes k0, k1, k2: the first reversal gives cba, the descrambler turns
    // it back and yields a^k0, b^k1, c^k2, and the last reversal stores c^k2, b^k1, a^k0.
    // Descrambling that reverses it again and cancels the key, which leaves abc.
    std::vector<uint8_t> body(text.begin(), text.end());
    std::reverse(body.begin(), body.end());
    util_Descramble(body.data(), static_cast<int32_t>(body.size()), seed);
    std::reverse(body.begin(), body.end());
    // The four mark bytes stand in front unscrambled, so the result is 4 bytes longer than the
    // text. The seed is not stored; a reader has to use the same one.
    std::vector<uint8_t> out(kScrambleMark, kScrambleMark + 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace fixtures
