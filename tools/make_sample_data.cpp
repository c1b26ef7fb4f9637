// Writes the small data set the program needs to start into the folder named on the command line:
// "earlyerr.txt" (the messages shown before the text banks exist) and the pack file "resource.pff"
// holding the start-up text banks "gameerr.bin", "gametext.bin" and "keyhelp.bin" and the menu
// music "MENUMUS.SBF" with its script "MENUMUS.BIN", the ammunition definitions "ammo.def"
// (scrambled), and the item definitions "items.def"
// (scrambled) with "hparmdta.csv", the AI vehicle parameter files "smp_heli.aip" and "smp_jeep.aip", and the
// particle definitions "ptl_sample.ptl", "ptl_extra.ptu" (scrambled) and "ptl_extra.ptg", the HUD definitions
// "hudpos.def" and "hudfx.def" (scrambled) (their textures loose in "tga/") (with a pack file mounted, game data
// is read from the packs only; the music is also left loose beside it). Beside the sample mission "sample.bms" it
// writes the gunship's loose flight settings "t4ctrl.cfg" and the sample flight's controls
// "sample_air.pilot" (their air mission "sample_air.bms", flown by the tools, lies in the pack only, off
// the new-game screen's list of loose missions), and the squad mission "sample_squad.bms" (the player leading four
// wingmen) with its navigation graph "sample_squad.ain". The sample mission's cinematics lie loose beside it: the intro
// "sample.cin", the ending "sample.end", their font "couri20b.fnt" and the epilogue pictures "amr_Epil.tga"
// and "amr_Epl2.tga". The pack also holds the mission scripts "game.wac" and "sample.wac"
// with the speech "radio1.wav"; "syntax.wac" and "builtins.wac" lie loose. The pack also holds the squad-order menu's corner "wingpos.def".
// The mission's screens lie loose too: the loading pictures (the sample mission's own "sample.pcx" makes its
// start wait for a key), the reload picture, the key wait's arrow, the mission fonts and the panel style "stdbox".
// The pack also holds the multiplayer mission "mp_village.bms" (team games and capture the flag) and the
// gunship campaign mission "gunship.bms" with its loadout, the arming point's menu and the gunship's weapons,
// and the sample mission by night "sample_night.bms" (its environment "samplent.env" lies loose).
// The campaign's village missions "village.bms" and "village_n.bms" and their text banks lie in the
// pack too; their 2 km map, environments, navigation graphs, cinematics, scripts and dialogs lie loose.
// The golden runs lie loose as well: the menu script "golden.txt" and the recordings "kqvrc900.rcf" (a
// won game) and "kqvrc901.rcf" (a lost one), and the village's "golden_v.txt", "kqvrc902.rcf" (a
// lost game) and "kqvrc903.rcf" (a won one), and the gunship's "golden_g.txt", "kqvrc904.rcf" (a
// lost game) and "kqvrc905.rcf" (a won one). The player profiles "kqvplr.sav" hold two pilots with the program's default settings.
// Every loose game data file is copied into the pack as well, so the program runs on the sample without
// "/D"; the player's files, the recordings, the movies and the loose missions stay loose only.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "bms_writer.h"
#include "cfg_writer.h"
#include "charattr_writer.h"
#include "cine_writer.h"
#include "fixed_field.h"
#include "frontend/cfg.h"
#include "golden_run.h"
#include "hud_writer.h"
#include "music_writer.h"
#include "neticon_writer.h"
#include "overlay_shot.h"
#include "pff_writer.h"
#include "program/game_commands.h"
#include "ptl_sample.h"
#include "render_textures.h"
#include "sample_ai.h"
#include "sample_air.h"
#include "sample_anims.h"
#include "sample_buildings.h"
#include "sample_dialogs.h"
#include "sample_faces.h"
#include "sample_gunship.h"
#include "sample_items.h"
#include "sample_menus.h"
#include "sample_models.h"
#include "sample_movement.h"
#include "sample_mp_mission.h"
#include "sample_night.h"
#include "sample_optics.h"
#include "sample_ord.h"
#include "sample_pilots.h"
#include "sample_placed.h"
#include "sample_player.h"
#include "sample_rec.h"
#include "sample_scars.h"
#include "sample_scenery.h"
#include "sample_screens.h"
#include "sample_sky.h"
#include "sample_squad.h"
#include "sample_vehicles.h"
#include "sample_village.h"
#include "sample_water.h"
#include "sample_weapons.h"
#include "sample_wrecks.h"
#include "terrain_writer.h"
#include "textbank_writer.h"
#include "wac_writer.h"
#include "wav_writer.h"
#include "wingpos_writer.h"

static const char kEarlyErrors[] =
    "This processor lacks the MMX instruction set; the game may run slowly.\r\n"
    "Unused.\r\n"
    "There is not enough memory to create the game's main heap.\r\n"
    "No game data pack file could be opened. Check that the game data is installed.\r\n"
    "The error text bank GAMEERR.BIN is missing.\r\n";

namespace {

// Writes the whole data set into `dir`; false when a file cannot be written or read back, with the
// file and the reason in `problem`. A writer that refuses an entry (a name too long for its field)
// throws fixtures::FieldTooLong.
// The settings file in the working folder: the defaults with the detail the terrain and the
// downwash run at in the sample, and 640x480 and 800x600 allowed.
bool writeSampleSettings(const std::filesystem::path& dir) {
    cfg_Settings.player_index = 0;
    cfg_SetDefaults();
    cfg_Settings.detail.terrain_detail = 2;
    cfg_Settings.detail.foliage = 1;
    cfg_Settings.detail.rotorwash = 1;
    cfg_Settings.resolution_bits = 0x6;
    return fixtures::writeSettings((dir / "kqv.cfg").string(), fixtures::settingsText(cfg_Settings));
}

// The mission scripts: the common one and the sample mission's own with the speech it plays go into
// the pack as game data; two that use every rule of the language and every built-in stay loose, for
// reading with wac_dump.
bool addScripts(const std::filesystem::path& dir, std::vector<fixtures::PffWriterEntry>& entries) {
    const auto bytes = [](const std::string& t) { return std::vector<uint8_t>(t.begin(), t.end()); };
    entries.push_back({"game.wac", bytes(fixtures::wacGameScript()), false});
    entries.push_back({"sample.wac", bytes(fixtures::wacSampleScript()), false});
    entries.push_back({"radio1.wav", fixtures::wavPcm16(std::vector<int16_t>(11025, 800), 1, 22050), false});
    return fixtures::writeBytes((dir / "syntax.wac").string(), bytes(fixtures::wacSyntaxScript())) &&
           fixtures::writeBytes((dir / "builtins.wac").string(), bytes(fixtures::wacBuiltinsScript()));
}

// The squad-order menu's corner.
std::vector<uint8_t> wingposBytes() {
    const std::string text = fixtures::wingposText(fixtures::sampleWingpos());
    return std::vector<uint8_t>(text.begin(), text.end());
}

// True for a loose file that stays out of the pack: the player's own files and the run's inputs
// (settings, key sets, recordings, saves, the golden menu script), the messages shown before any pack
// is open, the tools' scripts, the movies (played from the disk only) and the missions (loose missions
// are listed from the folder; a pack copy would list them twice).
bool staysLooseOnly(const std::string& name) {
    static const char* const kNames[] = {"earlyerr.txt", "kqv.cfg",    "golden.txt",  "golden_v.txt",
                                         "golden_g.txt", "syntax.wac", "builtins.wac"};
    static const char* const kExtensions[] = {".key", ".rcf", ".sav", ".bmx", ".bik", ".bms", ".pff"};
    for (const char* n : kNames)
        if (strcasecmp(name.c_str(), n) == 0) return true;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    for (const char* e : kExtensions)
        if (strcasecmp(name.c_str() + dot, e) == 0) return true;
    return false;
}

// With a pack mounted and no "/D" the program reads game data from the packs only, so every game
// data file written loose into the folder goes into the pack too (a name the pack already holds keeps
// its pack copy). A file of a sub-folder is stored as the program asks for it, "tga\smoke.tga". The
// loose copies stay for "/D" runs and for the tools that read the folder.
bool addLooseGameData(const std::filesystem::path& dir, std::vector<fixtures::PffWriterEntry>& entries) {
    std::vector<std::pair<std::string, std::filesystem::path>> files;  // pack name, path
    std::error_code ec;
    for (const auto& f : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = f.path().filename().string();
        if (f.is_regular_file()) {
            files.emplace_back(name, f.path());
        } else if (f.is_directory()) {
            for (const auto& g : std::filesystem::directory_iterator(f.path(), ec))
                if (g.is_regular_file()) files.emplace_back(name + "\\" + g.path().filename().string(), g.path());
        }
    }
    if (ec) return false;
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        const std::string& name = file.first;
        if (staysLooseOnly(name)) continue;
        const bool packed = std::any_of(entries.begin(), entries.end(), [&](const fixtures::PffWriterEntry& e) {
            return strcasecmp(e.name.c_str(), name.c_str()) == 0;
        });
        if (packed) continue;
        std::ifstream in(file.second, std::ios::binary);
        entries.push_back({name, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), false});
        if (!in.is_open() || in.bad()) return false;
    }
    return true;
}

bool writeSampleData(const std::filesystem::path& dir, std::string* problem) {
    std::error_code ec;
    const std::string text(kEarlyErrors);
    bool ok = fixtures::writeBytes((dir / "earlyerr.txt").string(), std::vector<uint8_t>(text.begin(), text.end())) &&
              fixtures::writeStartupTextBanks(dir.string()) && writeSampleSettings(dir);
    // The banks move from loose files into the pack.
    std::vector<fixtures::PffWriterEntry> entries;
    for (const char* name : {"gameerr.bin", "gametext.bin", "keyhelp.bin"}) {
        std::ifstream in(dir / name, std::ios::binary);
        entries.push_back({name, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), false});
        if (ok && (!in.good() || entries.back().data.empty())) {
            *problem = (dir / name).string() + ": cannot be read back";
            return false;
        }
        std::filesystem::remove(dir / name, ec);
    }
    entries.push_back({"MENUMUS.SBF", fixtures::menuMusicBank(), false});
    fixtures::sample_AddItemDefs(entries);
    fixtures::sample_AddWeaponDefs(entries);
    entries.push_back({"MENUMUS.BIN", fixtures::menuMusicScript(), false});
    fixtures::sample_AddModels(entries);
    fixtures::sample_AddOrdnanceModels(entries);
    fixtures::sample_AddBuildings(entries);
    fixtures::sample_AddScarData(entries);
    fixtures::sample_AddMovementModels(entries);
    fixtures::sample_AddWreckModels(entries);
    fixtures::sample_AddVehicleModels(entries);
    fixtures::sample_AddVehicleParams(entries);
    fixtures::sample_AddSceneryModels(entries);
    fixtures::sample_AddPlacedModels(entries);
    fixtures::sample_AddAiModels(entries);
    fixtures::sample_AddAnimations(entries);
    fixtures::sample_AddPlayerAnimations(entries);
    fixtures::sample_AddRenderTextures(&entries);
    fixtures::sample_AddFaceRigs(entries);
    fixtures::sample_AddParticleEntries(entries);
    fixtures::sample_AddSky(entries);
    fixtures::sample_AddOptics(entries);
    fixtures::sample_AddCharAttr(entries);
    fixtures::sample_AddWater(entries);
    for (auto& [name, bytes] : fixtures::sampleHudDefs()) entries.push_back({name, std::move(bytes), false});
    entries.push_back({"wingpos.def", wingposBytes(), false});
    entries.push_back({"neticon1.tga", fixtures::netIconPicture(), false});
    fixtures::sample_AddCampaignMissions(entries);
    fixtures::sample_AddMpMission(entries);
    fixtures::sample_AddGunshipMission(entries);
    fixtures::sample_AddNightMission(entries);
    fixtures::sample_AddVillageEntries(entries);
    ok = ok && addScripts(dir, entries) &&
         fixtures::writeBytes((dir / "MENUMUS.SBF").string(), fixtures::menuMusicBank()) &&
         fixtures::writeBytes((dir / "MENUMUS.BIN").string(), fixtures::menuMusicScript()) &&
         fixtures::sample_AddTerrain(dir.string()) && fixtures::sample_AddParticleTextures(dir.string()) &&
         fixtures::sample_AddMission(dir.string()) && fixtures::sample_AddAirMission(dir.string(), entries) &&
         fixtures::sample_AddSquadMission(dir.string()) && fixtures::sample_AddNightEnvironment(dir.string()) &&
         fixtures::sample_AddNavGraph(dir.string()) && fixtures::sample_AddRecording(dir.string()) &&
         fixtures::sample_AddGoldenRuns(dir.string()) && fixtures::sample_AddMenus(dir.string()) &&
         fixtures::sample_AddKeyFiles(dir.string()) && fixtures::sample_AddPilots(dir.string()) &&
         fixtures::overlayShot_AddMissionTexts(dir.string()) && fixtures::sample_AddCinematics(dir.string()) &&
         fixtures::sample_AddDialogs(dir.string()) && fixtures::sample_AddMissionScreens(dir.string()) &&
         fixtures::sample_AddVillage(dir.string()) && addLooseGameData(dir, entries) &&
         fixtures::pff_WriteFile((dir / "resource.pff").string(), entries);
    if (!ok) *problem = fixtures::writeFailure();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    program_InstallGameCommands();  // the commands and characters reach the game as in the program
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_data <folder>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "make_sample_data: cannot create %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    try {
        std::string problem;
        if (!writeSampleData(dir, &problem)) {
            std::fprintf(stderr, "make_sample_data: cannot write %s\n", problem.c_str());
            return 1;
        }
    } catch (const fixtures::FieldTooLong& e) {
        std::fprintf(stderr, "make_sample_data: %s\n", e.what());
        return 1;
    }
    return 0;
}
