// The rest of the sample game texts (see sample_texts.h).
#include "sample_texts.h"

#include <strings.h>

#include <cstdio>
#include <string>

namespace fixtures {

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// Texts by section. A text the code formats names its arguments as the code passes them.
const std::vector<std::pair<std::string, Keys>>& moreGameTexts() {
    // Built on the first call and kept from then on. The list names both "hud" and "Hud", which is
    // harmless because addTexts compares section names without regard to case: the keys of both
    // end up in one section of the bank. The same key may stand under two sections, as "MS" does,
    // since keys are only compared within a section.
    static const std::vector<std::pair<std::string, Keys>> texts = {
        {"client",
         {{"MS", "ms"},
          {"STRCLI02", "Unknown"},
          {"STRCLI04", "Score"},
          {"STRCLI07", "Flag carried by"},
          {"STRCLI08", "Flag at base"},
          {"STRCLI09", "Kills"},
          {"STRCLI11", "$A has joined the game."},
          {"STRCLI12", "$A has joined the Blue Team."},
          {"STRCLI13", "$A has joined the Red Team."},
          {"STRCLI14", "$A has joined the Green Team."},
          {"STRCLI15", "$A has joined the Gold Team."},
          {"STRCLI16", "$A has left the game."},
          {"STRCLI17", "Green Team"},
          {"STRCLI18", "Gold Team"},
          {"STRCLI20", "Your team holds the zone"},
          {"STRCLI21", "The enemy holds the zone"}}},
        {"Server",
         {{"MS", "ms"},
          {"STRSRV01", "Empty slot"},
          {"STRSRV02", "Hosting"},
          {"STRSRV03", "Dedicated host"},
          {"STRSRV04", "Games"},
          {"STRSRV05", "Blue wins"},
          {"STRSRV06", "Red wins"},
          {"STRSRV07", "Draws"},
          {"STRSRV08", "Players"},
          {"STRSRV09", "Port"},
          {"STRSRV10", "Frames/s"},
          {"STRSRV11", "Joined"},
          {"STRSRV12", "Sent"},
          {"STRSRV13", "Received"},
          {"STRSRV17", "Busy"},
          {"STRSRV18", "Banned"},
          {"STRSRV19", "Server"},
          {"STRSRV20", "Game full"},
          {"STRSRV23", "Team statistics"},
          {"STRSRV24", "Start delay"},
          {"STRSRV25", "Players in"},
          {"STRSRV26", "Game locked"},
          {"STRSRV28", "Mission changing"},
          {"STRSRV29", "Restarting"},
          {"STRSRV30", "Time limit reached"},
          {"STRSRV31", "Score limit reached"},
          {"STRSRV32", "Server shutting down"},
          {"STRSRV33", "Timed out"},
          {"STRSRV35", "Vote passed"},
          {"STRSRV_MEDREQ", "Medic requested"}}},
        {"farp",
         {{"fp_Opt1", "Restore loadout"},
          {"fp_Opt2", "Hydra rockets"},
          {"fp_Opt3", "Stinger missiles"},
          {"fp_Opt4", "Hellfire missiles"},
          {"fp_Opt5", "External stores"},
          {"fp_Opt6", "Preset A"},
          {"fp_Opt7", "Preset B"},
          {"Fp_instruct", "Up and down choose, left and right change, Enter sets"},
          {"fp_accept", "Accept"}}},
        {"Misc",
         {{"STRMISC26", "Unlimited ammunition is on."},
          {"STRMISC34", "Squad: hold position, hold fire."},
          {"STRMISC35", "Squad: hold position, fire at will."},
          {"STRMISC36", "Squad: hold position, covering."},
          {"STRMISC37", "Squad: on me."},
          {"STRMISC_BERZERK", "The game has run too long and ends."},
          {"STRMISC_FRIENDLYTAGS_BRIEF", "Friendly tags: brief"},
          {"STRMISC_FRIENDLYTAGS_FULL", "Friendly tags: full"},
          {"STRMISC_FRIENDLYTAGS_OFF", "Friendly tags: off"},
          {"STRMISC_INFAMMO", "Unlimited ammunition"},
          {"STRMISC_LASTGAME_OFF", "This is no longer the last game."},
          {"STRMISC_LASTGAME_ON", "This is the last game."},
          {"STRMISC_LOCKGAME_OFF", "The game is open."},
          {"STRMISC_LOCKGAME_ON", "The game is locked."},
          {"STRMISC_MOUSESCALE", "Mouse speed $A"},
          {"STRMISC_NEWOBJECTIVE", "New objective"},
          {"STRMISC_SCOPESCALE", "Scope speed $A"},
          {"STRMISC_TALK", "Say:"},
          {"STRMISC_TALKBLUE", "Say to Blue:"},
          {"STRMISC_TALKRED", "Say to Red:"},
          {"STRMISC_TALKTEAM", "Say to team:"},
          {"STRMISC_VERBOSE_OFF", "Messages: brief"},
          {"STRMISC_VERBOSE_ON", "Messages: full"}}},
        {"Overlays",
         {{"CHANGE_SCREEN", "Tab: next page"},
          {"METERS", "meters"},
          {"MPSCREENKEYS", "Press A for advanced stats, S to save them to a file"},
          {"STROVR_CQB", "Close quarters"},
          {"STROVR_GUNNER", "Gunner"},
          {"STROVR_MEDIC", "Medic"},
          {"STROVR_VUDAVO", "Sniper"},
          {"STROVR_NO_FILE", "The game could not be saved: no file."},
          {"STROVR_NO_MIS", "The game could not be saved: no mission."},
          {"STROVR_NO_SAVES_LEFT", "No saves left."},
          {"STROVR_NO_WRITE", "The game could not be saved: the file cannot be written."},
          {"STROVR_UNKNOWN", "Unknown"},
          {"VIRAVIV19", "Radio"},
          {"VIRAVIV20", "Ammunition"},
          {"VIRAVIV21", "Medical kit"},
          {"VIRAVIV22", "Armor"},
          {"VIRAVIV23", "Weapons cache"},
          {"VIRAVIV24", "Supply crate"},
          {"VIRAVIV25", "Armory"},
          {"VIRAVIV60", "Grenades"},
          {"VIRAVIV61", "Green Team Wins"},
          {"VIRAVIV62", "Gold Team Wins"},
          {"VIRAVIV67", "Mounted gun"},
          {"VIRAVIV68", "Vehicle"},
          {"VIRAVIV69", "Blue base"},
          {"VIRAVIV70", "Red base"},
          {"VIRAVIV71", "Objective to defend"},
          {"VIRAVIV72", "Objective to take"},
          {"VIRAVIV_BLUETEAM", "Blue Team"},
          {"VIRAVIV_REDTEAM", "Red Team"},
          {"VIRAVIV_CALLMEDIC", "Press %s to call a medic"},
          {"VIRAVIV_CALLMEDIC_NOKEY", "Bind a key to call a medic"},
          {"VIRAVIV_ENDGAME", "End of the Game"},
          {"VIRAVIV_ENDGAMECOND_XP", "Points: %d"},
          {"VIRAVIV_ENDGAMECOND_ENEMYKILLS", "Kills: %d"},
          {"VIRAVIV_ENDGAMECOND_ZONETIME", "Zone time: %d"},
          {"VIRAVIV_ENDGAMECOND_BLUETGTS", "Blue targets: %d"},
          {"VIRAVIV_ENDGAMECOND_REDTGTS", "Red targets: %d"},
          {"VIRAVIV_ENDGAMECOND_FLAGS", "Flags: %d"},
          {"VIRAVIV_ENDGAMECOND_BLUEFLAGS", "Blue flags: %d"},
          {"VIRAVIV_ENDGAMECOND_REDFLAGS", "Red flags: %d"},
          {"VIRAVIV_ENDGAMECOND_TIMELIMIT", "Time limit: %d"},
          {"VIRAVIV_ENDGAMECOND_TITLEWIN", "To win"},
          {"VIRAVIV_FLAGCARRIER", "Flag carrier:"},
          {"VIRAVIV_KILLLIST", "Kill List"},
          {"VIRAVIV_LOADGAME", "Game loaded"},
          {"VIRAVIV_LOADGAMEFAIL", "The saved game could not be loaded."},
          {"VIRAVIV_MAXPLAYERSALLOWED", "Max players:"},
          {"VIRAVIV_MEDICTIMER", "Medic"},
          {"VIRAVIV_MISSIONNAME", "Mission:"},
          {"VIRAVIV_MISSIONOVER", "Mission Over"},
          {"VIRAVIV_NUMPLAYERS", "Players:"},
          {"VIRAVIV_PENALTYTIMER", "Penalty"},
          {"VIRAVIV_PSPRESPAWN", "Respawn point"},
          {"VIRAVIV_RESPAWN", "Press Space to respawn"},
          {"VIRAVIV_RESPAWNBLUE", "Blue respawn"},
          {"VIRAVIV_RESPAWNRED", "Red respawn"},
          {"VIRAVIV_RULEPENALTIES", "Penalties:"},
          {"VIRAVIV_RULEPOINTS", "Points:"},
          {"VIRAVIV_RULES_AD", "Attack the enemy's targets or defend your own."},
          {"VIRAVIV_RULES_CTF", "Bring the enemy's flag to your base."},
          {"VIRAVIV_RULES_DM", "Every player for himself: the most kills wins."},
          {"VIRAVIV_RULES_FB", "Carry the ball into the enemy's base."},
          {"VIRAVIV_RULES_KOTH", "Hold the zone longest."},
          {"VIRAVIV_RULES_PSPGAMES", "Take respawn points to bring your team back nearer the fight."},
          {"VIRAVIV_RULES_SD", "Destroy the enemy's targets."},
          {"VIRAVIV_RULES_TDM", "The team with the most kills wins."},
          {"VIRAVIV_RULES_TKOTH", "The team that holds the zone longest wins."},
          {"VIRAVIV_SAVEGAME", "Game saved (%d left)"},
          {"VIRAVIV_SAVEGAMEFAIL", "The game was not saved."},
          {"VIRAVIV_SAVEGAME_FNF", "The saved game was not found."},
          {"VIRAVIV_SERVERNAME", "Server:"},
          {"VIRAVIV_SLOT", "Quick save"},
          {"VIRAVIV_TAKINGOVERBLD", "Taking over building"},
          {"VIRAVIV_TAKINGOVERBLDPSP", "Taking over building respawn point"},
          {"VIRAVIV_TAKINGOVEROBJ", "Taking over objective"},
          {"VIRAVIV_TAKINGOVERPSP", "Taking over respawn point"},
          {"VIRAVIV_TAKINGOVERVEH", "Taking over vehicle"},
          {"VIRAVIV_TAKINGOVERVEHPSP", "Taking over vehicle respawn point"},
          {"VIRAVIV_UPTIME", "Uptime:"}}},
        {"LoadingText",
         {{"LT_Continue", "Press any key to continue"},
          {"LT_SERVERMSG", "Message from the game server"},
          {"LT_ARMORY", "$AArmory:$B change your weapons at an armory.\r\n"},
          {"LT_EWEAPS", "$AMounted guns:$B any player may man them.\r\n"},
          {"LT_MAPLEGEND", "$AMap:$B press M for the command map.\r\n"},
          {"LT_MEDICS", "$AMedics:$B call one when you are down.\r\n"},
          {"LT_PSPS", "$ARespawn points:$B take them to respawn nearer the fight.\r\n"},
          {"LT_PRIMARY_AD", "$AObjective:$B attack or defend the targets.\r\n"},
          {"LT_PRIMARY_COOP", "$AObjective:$B complete the mission together.\r\n"},
          {"LT_PRIMARY_CTF", "$AObjective:$B capture the enemy's flag.\r\n"},
          {"LT_PRIMARY_DM", "$AObjective:$B the most kills wins.\r\n"},
          {"LT_PRIMARY_FB", "$AObjective:$B carry the ball to the enemy's base.\r\n"},
          {"LT_PRIMARY_KOTH", "$AObjective:$B hold the zone.\r\n"},
          {"LT_PRIMARY_SD", "$AObjective:$B destroy the enemy's targets.\r\n"},
          {"LT_PRIMARY_TDM", "$AObjective:$B your team's kills win.\r\n"},
          {"LT_PRIMARY_TKOTH", "$AObjective:$B your team holds the zone.\r\n"}}},
        // The notices of kills, flags, medics and respawn points (the message's code picks the key;
        // $A and $B are the two people it names, or a count: in a kill notice $A is the killer
        // and $B the one killed).
        {"Canned Msg",
         {{"STRCND01", "$A took his own life."},
          {"STRCND02", "$A killed himself."},
          {"STRCND03", "$A is no more."},
          {"STRCND04", "$A killed $B."},
          {"STRCND05", "$A took down $B."},
          {"STRCND06", "$B fell to $A."},
          {"STRCND07", "$A killed team mate $B."},
          {"STRCND08", "$B took a head shot from $A."},
          {"STRCND09", "$A cut down $B."},
          {"STRCND10", "$B was struck down by $A."},
          {"STRCND11", "$A finished $B with a blade."},
          {"STRCND12", "$A has gone berserk."},
          {"STRCND13", "$A has captured the flag for the Red Team."},
          {"STRCND14", "$A has captured the flag for the Blue Team."},
          {"STRCND15", "$A of the Red Team has picked up the flag."},
          {"STRCND16", "$A of the Blue Team has picked up the flag."},
          {"STRCND17", "$A of the Red Team has dropped the flag."},
          {"STRCND18", "$A of the Blue Team has dropped the flag."},
          {"STRCND19", "$A was killed."},
          {"STRCND21", "$A died."},
          {"STRCND22", "$A killed the flag carrier $B."},
          {"STRCND25", "$A has captured the flag for the Green Team."},
          {"STRCND26", "$A has captured the flag for the Gold Team."},
          {"STRCND27", "$A has the ball."},
          {"STRCND28", "$A was left behind."},
          {"STRCND29", "$A drowned."},
          {"STRCND31", "$A has the zone."},
          {"STRCND32", "$A has lost the zone."},
          {"STRCND33", "$A destroyed a Blue target."},
          {"STRCND34", "$A destroyed a Red target."},
          {"STRCND35", "The zone is free."},
          {"STRCND36", "$B was shot again by $A."},
          {"STRCND37", "$A put down $B."},
          {"STRCND38", "$A made sure of $B."},
          {"STRCND39", "The Blue flag has returned to its base."},
          {"STRCND40", "The Red flag has returned to its base."},
          {"STRCND41", "The ball has returned to the middle."},
          {"STRCND42", "$B revived $A."},
          {"STRCND43", "$B could not revive $A."},
          {"STRCND44", "A respawn point was lost."},
          {"STRCND45", "$B healed $A."},
          {"STRCND48", "$A fell to his death."},
          {"STRCND_PSP_BLUEWARNING", "Blue is taking a respawn point."},
          {"STRCND_PSP_REDWARNING", "Red is taking a respawn point."},
          {"STRCND_PSP_BLUETAKEN", "Blue has taken a respawn point."},
          {"STRCND_PSP_REDTAKEN", "Red has taken a respawn point."},
          {"STRCND_SSKB1", "$A has made a kill without dying."},
          {"STRCND_SSKBX", "$A has made $B kills without dying."},
          {"STRCND_YRSSKB1", "You have made a kill without dying."},
          {"STRCND_YRSSKBX", "You have made $A kills without dying."}}},
        {"Larkspan", {{"STRLARK10", "-"}, {"STRLARK11", "Open"}, {"STRLARK12", "Full"}}},
        {"hud", {{"Hud_Malfunction", "Health"}, {"hud_mission", "Mission"}}},
        {"WepDes",
         {{"WPN_RIFLE_A", "Assault rifle"},
          {"WPN_RIFLE_B", "Battle rifle"},
          {"WPN_MARKSMAN", "Marksman rifle"},
          {"WPN_SHOTGUN", "Shotgun"},
          {"WPN_PISTOL", "Pistol"},
          {"WPN_LAUNCHER", "Rocket launcher"},
          {"WPN_MEDPACK", "Medical pack"},
          {"WPN_GRENADEFB", "Flashbang"},
          {"WPN_GRENADEHE", "Frag grenade"},
          {"WPN_GRENADESM", "Smoke grenade"},
          {"WPN_KNIFE", "Knife"},
          {"WPN_SATCHEL", "Satchel charge"},
          {"WPN_MG", "Machine gun"},
          {"WPN_CAR15AUTO", "Carbine (auto)"},
          {"WPN_CAR15", "Carbine"},
          {"WPN_M21", "Sniper rifle"},
          {"WPN_M60", "Light machine gun"},
          {"WPN_RemmingtonSG", "Pump shotgun"},
          {"WPN_colt45", ".45 pistol"},
          {"WPN_M9Beretta", "9mm pistol"},
          {"WPN_AT4", "Anti-tank rocket"},
          {"WPN_SATCHEL_CHARGE", "Satchel charge"},
          {"WPN_SATCHEL_DETONATOR", "Detonator"}}},
        {"Hud", {{"hud_map_legend", "Map Legend"}}},
        {"item", {{"text_default", "Nothing"}}},
        {"TeamOrders",
         {{"L_NONE", "None"},
          {"L_HPHF", "Hold, hold fire"},
          {"L_HPCM", "Hold, cover me"},
          {"L_HP", "Hold position"},
          {"S_NONE", "-"},
          {"S_HPHF", "HF"},
          {"S_HPCM", "CM"},
          {"S_HP", "HP"}}},
    };
    // The list is static, so the reference stays good after the return, and callers read it
    // without a copy.
    return texts;
}

// The column titles of the end-of-game pages, one pair per statistics field 1..30: the standard
// page's title and the advanced page's narrow one (broken in two lines after its first word).
std::vector<std::pair<std::string, Keys>> statFieldTitles() {
    // Entry 0 is a filler so that the index is the field number itself: titles[21] is "Shots/Kill"
    // and belongs to VIRAVIV_STATFIELD21. A title put in the middle would move all the later ones
    // to other fields. The array has a fixed size of 31, so leaving one out would put a null
    // pointer at the end, from which no std::string can be built.
    static const char* const titles[31] = {"",
                                           "Suicides",
                                           "Team Kills",
                                           "Kills",
                                           "Deaths",
                                           "Zone Time",
                                           "Flags Taken",
                                           "Flags Saved",
                                           "Targets",
                                           "Shots",
                                           "Medic Saves",
                                           "Revives",
                                           "Point Tries",
                                           "Points Taken",
                                           "Carrier Kills",
                                           "Double Kills",
                                           "Head Shots",
                                           "Knife Kills",
                                           "Zone Kills",
                                           "Points",
                                           "Item Points",
                                           "Shots/Kill",
                                           "Killed in Zone",
                                           "Defence Kills",
                                           "Killed Defending",
                                           "Attack Kills",
                                           "Killed Attacking",
                                           "Sniper Skill",
                                           "Flag Zone Kills",
                                           "Killed at Flag",
                                           "Sniper Kills"};
    Keys keys;
    // Each pass adds two keys, the full title first and then its narrow form, so the section gets
    // 60 keys from the 30 titles.
    for (int kind = 1; kind <= 30; ++kind) {
        // The longest key made here, VIRAVIV_STATFIELDSMALL with two digits, takes 24 characters
        // and the closing zero, so 40 bytes leave room. A longer prefix would be cut short by
        // snprintf without an error, and the cut keys could then coincide.
        char key[40];
        // The number is padded to two digits, so field 7 gives VIRAVIV_STATFIELD07 and not
        // VIRAVIV_STATFIELD7.
        std::snprintf(key, sizeof key, "VIRAVIV_STATFIELD%02d", kind);
        keys.push_back({key, titles[kind]});
        std::string small = titles[kind];
        // Finds the first space or slash, whichever comes earlier. Titles of a single word, such
        // as "Suicides", have neither and go in unbroken, with the same text as the full title.
        const size_t cut = small.find_first_of(" /");
        // A space gives way to the line break, while a slash stays at the end of the first line:
        // "Team Kills" becomes "Team", break, "Kills", and "Shots/Kill" becomes "Shots/", break,
        // "Kill". Only the first gap is broken, so "Killed in Zone" reads "Killed", break, "in
        // Zone" and has two lines rather than three.
        if (cut != std::string::npos && small[cut] == ' ') small.replace(cut, 1, "\r\n");
        else if (cut != std::string::npos) small.insert(cut + 1, "\r\n");
        // The buffer can be used again because the first key was already copied into a std::string
        // when it was added to the list.
        std::snprintf(key, sizeof key, "VIRAVIV_STATFIELDSMALL%02d", kind);
        keys.push_back({key, small});
    }
    // The section has the same name as one in moreGameTexts, so addTexts joins these keys to it
    // and does not open a second "Overlays".
    return {{"Overlays", keys}};
}

// Appends each key to the first section of its name (later sections of a name are never read),
// or to a new section; a key the section already holds keeps its text.
void addTexts(std::vector<TextBankSection>& bank, const std::vector<std::pair<std::string, Keys>>& more) {
    // Each group is handled on its own: find or create its section, then add the keys that are not
    // there yet. Groups are taken in order, so where two of them give the same key for one
    // section, the earlier text stays. Calling this again with the same list adds nothing new.
    for (const auto& [name, keys] : more) {
        // Looked up afresh for each group. A pointer kept from an earlier group could dangle,
        // because adding a section to the bank may move its sections to new storage.
        TextBankSection* section = nullptr;
        for (TextBankSection& s : bank)
            if (strcasecmp(s.name.c_str(), name.c_str()) == 0) {
                section = &s;
                // Stopping at the first match matters when the bank holds two sections of one
                // name: without the break the last one would be chosen, and the keys would land
                // where they are not read.
                break;
            }
        if (!section) {
            // The new section starts empty and is filled by the loop below, so new and existing
            // sections take the same path. A group without keys would still leave an empty section
            // behind.
            bank.push_back({name, {}});
            // The address is taken after the push, since the push itself may move the sections.
            section = &bank.back();
        }
        // The search runs over the section as it grows, so it also sees keys added a moment ago: a
        // key listed twice in one group goes in once, with its first text.
        for (const auto& key : keys) {
            bool held = false;
            // Case is ignored, so a bank that already has "HUD_MISSION" keeps its text and
            // "hud_mission" is not added beside it. Once a match is found, the remaining names are
            // no longer compared. The cost grows with the product of the two lists' lengths, which
            // is of no weight for a few hundred keys.
            for (const auto& k : section->keys) held = held || strcasecmp(k.first.c_str(), key.first.c_str()) == 0;
            if (!held) section->keys.push_back(key);
        }
    }
}

}  // namespace

// Call this after the bank has been given the texts that should win: what is in it already is left
// alone, and these lists only fill the gaps. Run the other way round, a plain append of those
// texts would leave the same key in a section twice.
void sample_AddGameTexts(std::vector<TextBankSection>& game) {
    // This goes first, so if both lists ever held the same "Overlays" key, the text from
    // moreGameTexts would stand and not the column title.
    addTexts(game, moreGameTexts());
    addTexts(game, statFieldTitles());
}

namespace {

// The default command table's descriptions, by command name: the built-in display text without
// its "!" marker, its words apart ("!StrafeLeft" reads "Strafe Left").
#define CMD_RECORD(e, n, flags, category, textId, key, mouse, joy, modKey, modMouse, modJoy, display, name) \
    {display, name},
// The included table may use both macros, so both need a definition before the include. A record
// turns into one row made of its display text and its name, with the other arguments dropped, and
// a number entry turns into nothing. If the record in the table gains or loses an argument, the
// parameter list above has to follow.
#define CMD_NUMBER(e, n)
// In each row, [0] is the display text and [1] the command name. That is the reverse of the
// parameter order of sampleCommandDescription, so its caller swaps them. The array takes its
// length from the table, and a command added there gets a help text with no change here.
const char* const kSampleCommandTexts[][2] = {
#include "character/cmd_table.inc"  // links nothing: the default table's texts
};
#undef CMD_RECORD
#undef CMD_NUMBER

// Looks the command up in a short list of fixed texts first, and only if it is not there derives
// the description from the display text. The derived text is made by dropping a leading marker,
// putting a space where a small letter meets a capital and turning underscores into spaces. The
// display text is not changed.
std::string sampleCommandDescription(const char* name, const char* display) {
    // The few built-in texts that read badly as they stand.
    const char* const plain[][2] = {{"pause2", "Pause Game"},           {"command", "Command Prompt"},
                                    {"ToSpecial", "To Special Weapon"}, {"FrmSpecial", "From Special Weapon"},
                                    {"wingman1", "Squad Menu Line 1"},  {"wingman2", "Squad Menu Line 2"},
                                    {"wingman3", "Squad Menu Line 3"},  {"wingman4", "Squad Menu Line 4"},
                                    {"wingman5", "Squad Menu Line 5"},  {"wingman6", "Squad Menu Line 6"},
                                    {"wingman7", "Squad Menu Line 7"},  {"wingman8", "Squad Menu Line 8"}};
    // The name must match to the letter here, case included, unlike the keys in addTexts. A name
    // that differs only in case falls through to the derived text.
    for (const auto& p : plain)
        if (std::string(name) == p[0]) return p[1];
    std::string out;
    // Either marker, "!" or "|", is skipped, but just one character of it. An empty display text
    // is fine: its first character is the closing zero, so nothing is skipped, the loop does not
    // run and the description is empty.
    const char* t = display[0] == '!' || display[0] == '|' ? display + 1 : display;
    for (size_t i = 0; t[i]; ++i) {
        const char c = t[i];
        const bool upper = c >= 'A' && c <= 'Z';
        // At the first character a space stands in for the missing neighbour, so a text that
        // starts with a capital gets no space in front. It also avoids reading before the start of
        // the text.
        const char before = i ? t[i - 1] : ' ';
        // Only a small letter followed by a capital opens a gap. "StrafeLeft" becomes "Strafe
        // Left", but a run of capitals stays together and so does a digit after a letter:
        // "MapHUD2" would read "Map HUD2". The ranges cover plain English letters, and other bytes
        // pass through as they are.
        if (upper && before >= 'a' && before <= 'z') out += ' ';
        // The neighbour test reads the source text and not the output, so "Next_Page" gives a
        // single space: the capital follows an underscore there, which is no small letter.
        out += c == '_' ? ' ' : c;
    }
    return out;
}

}  // namespace

// Builds two lists, one of key names and one of command descriptions with page titles, and hands
// both to addTexts in one go. Texts already in the bank are kept, so a caller can put its own
// wording in first and let this fill in the rest.
void sample_AddKeyHelpTexts(std::vector<TextBankSection>& keyHelp) {
    // Every key a binding can name: the named keys, the number pad's digits and the F keys. The
    // arrow keys read "Left" and "Right" (the remap screen's mouse page names its buttons with the
    // same keys).
    Keys keys = {{"LEFT", "Left"},
                 {"RIGHT", "Right"},
                 {"UP", "Up"},
                 {"DOWN", "Down"},
                 {"MIDDLE", "Middle"},
                 {"LBUTTON", "Left Mouse"},
                 {"RBUTTON", "Right Mouse"},
                 {"MBUTTON", "Middle Mouse"},
                 {"MWHLUP", "Wheel Up"},
                 {"MWHLDN", "Wheel Down"},
                 {"JOYBUTTON", "Button %d"},
                 {"Shift-", "Shift-"},
                 {"CANCEL", "Cancel"},
                 {"BACK", "Backspace"},
                 {"TAB", "Tab"},
                 {"CLEAR", "Clear"},
                 {"RETURN", "Enter"},
                 {"SHIFT", "Shift"},
                 {"CONTROL", "Ctrl"},
                 {"MENU", "Alt"},
                 {"PAUSE", "Pause"},
                 {"CAPITAL", "Caps Lock"},
                 {"PRIOR", "Page Up"},
                 {"NEXT", "Page Down"},
                 {"END", "End"},
                 {"HOME", "Home"},
                 {"SELECT", "Select"},
                 {"PRINT", "Print Screen"},
                 {"EXECUTE", "Execute"},
                 {"SNAPSHOT", "Print Screen"},
                 {"INSERT", "Insert"},
                 {"DELETE", "Delete"},
                 {"HELP", "Help"},
                 {"LWIN", "Left Windows"},
                 {"RWIN", "Right Windows"},
                 {"APPS", "Menu key"},
                 {"MULTIPLY", "Numpad *"},
                 {"ADD", "Numpad +"},
                 {"SEPARATOR", "Separator"},
                 {"SUBTRACT", "Numpad -"},
                 {"DECIMAL", "Numpad ."},
                 {"DIVIDE", "Numpad /"},
                 {"NUMLOCK", "Num Lock"},
                 {"SCROLL", "Scroll Lock"},
                 {"LSHIFT", "Left Shift"},
                 {"RSHIFT", "Right Shift"},
                 {"LCONTROL", "Left Ctrl"},
                 {"RCONTROL", "Right Ctrl"},
                 {"LMENU", "Left Alt"},
                 {"RMENU", "Right Alt"},
                 {";", ";"},
                 {"=", "="},
                 {",", ","},
                 {"-", "-"},
                 {".", "."},
                 {"/", "/"},
                 {"`", "`"},
                 {"\\", "\\"},
                 {"'", "'"}};
    // The key has no space and the shown text does: "NUMPAD7" reads "Numpad 7". The number pad's
    // other keys, such as "ADD" and "DECIMAL", have names of their own and are in the list above.
    for (int i = 0; i <= 9; ++i) keys.push_back({"NUMPAD" + std::to_string(i), "Numpad " + std::to_string(i)});
    // Counts from 1 to 24, the range of function keys that Windows has key codes for. Key and text
    // are the same here, but the entry is still needed for the name to be found in the bank.
    for (int i = 1; i <= 24; ++i) keys.push_back({"F" + std::to_string(i), "F" + std::to_string(i)});
    // Kept apart from the key names because it goes into another section. In a shared one, a
    // command whose name equals a key's name, case aside, would lose its description to the key.
    Keys commands;
    // Rows with an empty name are passed over, since they would add an entry under an empty key.
    // The name serves as the key, and the description comes from the name and the display text
    // together.
    for (const auto& c : kSampleCommandTexts)
        if (c[1][0]) commands.push_back({c[1], sampleCommandDescription(c[1], c[0])});
    // Help page titles the default table's categories use.
    commands.push_back({"SERVER", "Server"});
    commands.push_back({"QUORVEX", "Quorvex"});
    // These titles share the section with the commands and come after them. Should the table hold
    // a command of the same name, case aside, addTexts would keep the command's description and
    // drop the title.
    commands.push_back({"FARP", "FARP Menu"});
    commands.push_back({"CHEAT", "Cheat"});
    commands.push_back({"UNKNOWN", "Other"});
    commands.push_back({"NodeEditor", "Node Editor"});
    commands.push_back({"teammatemenu", "Squad Menu"});
    // The group names decide where a text ends up: key names go to "Keys", commands and page
    // titles to "Text". The lists are copied into the temporary argument, and addTexts copies what
    // it adds into the bank, so nothing there refers back to these local lists.
    addTexts(keyHelp, {{"Keys", keys}, {"Text", commands}});
}

}  // namespace fixtures
