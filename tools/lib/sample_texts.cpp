// The rest of the sample game texts (see sample_texts.h).
#include "sample_texts.h"

#include <strings.h>

namespace fixtures {

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// Texts by section. A text the code formats names its arguments as the code passes them.
const std::vector<std::pair<std::string, Keys>>& moreGameTexts() {
    static const std::vector<std::pair<std::string, Keys>> texts = {
        {"client",
         {{"MS", "ms"},
          {"STRCLI02", "Unknown"},
          {"STRCLI04", "Connecting..."},
          {"STRCLI07", "Flag carried by"},
          {"STRCLI08", "Flag at base"},
          {"STRCLI09", "Waiting for players"},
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
          {"STRSRV23", "Kicked"},
          {"STRSRV24", "Wrong version"},
          {"STRSRV25", "Wrong password"},
          {"STRSRV26", "Game locked"},
          {"STRSRV28", "Mission changing"},
          {"STRSRV29", "Restarting"},
          {"STRSRV30", "Time limit reached"},
          {"STRSRV31", "Score limit reached"},
          {"STRSRV32", "Server shutting down"},
          {"STRSRV33", "Timed out"},
          {"STRSRV35", "Vote passed"},
          {"STRSRV_MEDREQ", "Medic requested"}}},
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
          {"VIRAVIV_RESPAWN", "Press fire to respawn"},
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
        {"Larkspan", {{"STRLARK10", "-"}, {"STRLARK11", "Open"}, {"STRLARK12", "Full"}}},
        {"hud", {{"Hud_Malfunction", "Health"}}},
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
    return texts;
}

// Appends each key to the first section of its name (later sections of a name are never read),
// or to a new section; a key the section already holds keeps its text.
void addTexts(std::vector<TextBankSection>& bank, const std::vector<std::pair<std::string, Keys>>& more) {
    for (const auto& [name, keys] : more) {
        TextBankSection* section = nullptr;
        for (TextBankSection& s : bank)
            if (strcasecmp(s.name.c_str(), name.c_str()) == 0) {
                section = &s;
                break;
            }
        if (!section) {
            bank.push_back({name, {}});
            section = &bank.back();
        }
        for (const auto& key : keys) {
            bool held = false;
            for (const auto& k : section->keys) held = held || strcasecmp(k.first.c_str(), key.first.c_str()) == 0;
            if (!held) section->keys.push_back(key);
        }
    }
}

}  // namespace

void sample_AddGameTexts(std::vector<TextBankSection>& game) { addTexts(game, moreGameTexts()); }

void sample_AddKeyHelpTexts(std::vector<TextBankSection>& keyHelp) {
    addTexts(keyHelp, {{"Keys",
                        {{"LEFT", "Left Mouse"},
                         {"RIGHT", "Right Mouse"},
                         {"MIDDLE", "Middle Mouse"},
                         {"MWHLUP", "Wheel Up"},
                         {"MWHLDN", "Wheel Down"},
                         {"JOYBUTTON", "Button %d"},
                         {"Shift-", "Shift-"}}}});
}

}  // namespace fixtures
