// Hosting and joining through the menus between two processes: menu_shot hosts a team game on the
// sample data's host screen while its peer process takes the second pilot on the pilot screen,
// searches the local network from the multiplayer screen, joins the listed game and plays (each
// player under his own pilot's name, and no screen shows a missing text); each copy plays a
// recording through the game's own command path, so its player walks and turns the name tags on;
// both players enter the game, each copy sees the other walk and draws his name tag, and both print
// the same players; then each turns to face the other and fires until the host's server kills a
// player, whom the joined copy sees dead, and with a kill limit of 1 that kill ends the game on both
// copies with the same end-of-game table, its columns titled from the text bank.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "free_port.h"
#include "rec_writer.h"
#include "sample_data.h"
#include "scratch.h"

namespace {

struct MenuPeerRun {
    int status = -1;
    std::string host, peer;  // each process's lines
};

// Runs the host with its steps in `folder` and the peer with its own in `peerFolder`; splits the
// output by process.
MenuPeerRun menuPeerRun(const std::string& folder, const std::string& peerFolder,
                        const std::vector<std::string>& hostSteps, const std::vector<std::string>& peerSteps) {
    std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + testutil::buildDir() +
                          "/tools/menu_shot " + folder + " --frontend --null --peer-folder " + peerFolder;
    for (const std::string& s : hostSteps) command += " --step '" + s + "'";
    std::string joined;
    for (const std::string& s : peerSteps) joined += s + ";";
    command += " --peer '" + joined + "' 2>&1";
    MenuPeerRun run;
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return run;
    char line[1024];
    while (std::fgets(line, sizeof line, p)) {
        const std::string l = line;
        if (l.rfind("peer| ", 0) == 0) run.peer += l.substr(6);
        else run.host += l;
    }
    run.status = pclose(p);
    return run;
}

// The lines of the score table ("score ..."), in order.
std::string menuPeerScores(const std::string& text) {
    std::string out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (l.rfind("  score ", 0) == 0) out += l + "\n";
    return out;
}

// The player positions printed by each "people" step: slot -> one "x y z" per step.
std::map<int, std::vector<std::string>> menuPeerPositions(const std::string& text) {
    std::map<int, std::vector<std::string>> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        int slot = 0, x = 0, y = 0, z = 0;
        if (std::sscanf(l.c_str(), "  person slot %d pos %d %d %d", &slot, &x, &y, &z) == 4)
            out[slot].push_back(std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
    }
    return out;
}

// Each player's hit points as the last "people" step showed them: slot -> hit points.
std::map<int, int> menuPeerHealth(const std::string& text) {
    std::map<int, int> last;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        int slot = 0, x = 0, y = 0, z = 0, hp = 0;
        if (std::sscanf(l.c_str(), "  person slot %d pos %d %d %d hp %d", &slot, &x, &y, &z, &hp) == 5) last[slot] = hp;
    }
    return last;
}

// The slots whose person the last "people" step showed killed (hit points 0 or below).
std::vector<int> menuPeerKilled(const std::string& text) {
    std::vector<int> killed;
    for (const auto& [slot, hp] : menuPeerHealth(text))
        if (hp <= 0) killed.push_back(slot);
    return killed;
}

// The side of each player as the score lines list it: slot -> side.
std::map<int, int> menuPeerSides(const std::string& scores) {
    std::map<int, int> out;
    std::istringstream in(scores);
    for (std::string l; std::getline(in, l);) {
        int slot = 0, side = 0;
        if (std::sscanf(l.c_str(), "  score player slot %d side %d", &slot, &side) == 2) out[slot] = side;
    }
    return out;
}

// Each player's side and the texture its person is drawn with, from the last "people" step: slot ->
// "side texture".
std::map<int, std::string> menuPeerLooks(const std::string& text) {
    std::map<int, std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        int slot = 0, side = 0;
        char look[32] = {};
        if (std::sscanf(l.c_str(), "  person slot %d pos %*d %*d %*d hp %*d side %d look %31s", &slot, &side, look) ==
            3)
            out[slot] = std::to_string(side) + " " + look;
    }
    return out;
}

// The rows of the end-of-game table in the score lines.
int menuPeerRows(const std::string& scores) {
    int rows = 0;
    for (size_t at = scores.find("  score row "); at != std::string::npos; at = scores.find("  score row ", at + 1))
        ++rows;
    return rows;
}

// The frames a copy's "report" steps printed, in order: each the "drew: ..." lines of one frame.
std::vector<std::vector<std::string>> menuPeerReports(const std::string& text) {
    std::vector<std::vector<std::string>> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (l.rfind("  report frame ", 0) == 0) out.emplace_back();
        else if (l.rfind("  drew: ", 0) == 0 && !out.empty()) out.back().push_back(l.substr(8));
    }
    return out;
}

// The lines of one report of a kind and name ("overlay killlist", "person player"...), as their
// detail and value.
std::vector<std::string> menuPeerDrawn(const std::vector<std::string>& report, const std::string& kindAndName) {
    std::vector<std::string> out;
    for (const std::string& l : report)
        if (l.rfind(kindAndName + " ", 0) == 0) out.push_back(l.substr(kindAndName.size() + 1));
    return out;
}

// The end-of-game pages of a report: the title, team scores and rows in the order drawn.
std::vector<std::string> menuPeerEndPages(const std::vector<std::string>& report) {
    std::vector<std::string> out;
    for (const std::string& l : report)
        if (l.rfind("overlay end", 0) == 0) out.push_back(l);
    return out;
}

// The kill list's lines cut to their position, slot and name (the class and the ping that follow
// are this copy's own: its own side's classes, the pings it measured).
std::vector<std::string> menuPeerKillRows(const std::vector<std::string>& report) {
    std::vector<std::string> out;
    for (const std::string& l : menuPeerDrawn(report, "overlay killlist")) {
        char position[8] = {}, slot[8] = {}, name[40] = {};
        if (std::sscanf(l.c_str(), "%7s %7s %39s", position, slot, name) == 3 && slot[0] == '#')
            out.push_back(std::string(position) + " " + slot + " " + name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The model each player's person is drawn with while alive, as the first "people" step printed it:
// slot -> model.
std::map<int, std::string> menuPeerModels(const std::string& text) {
    std::map<int, std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        int slot = 0;
        char model[40] = {};
        const size_t at = l.find(" draws ");
        if (at != std::string::npos && std::sscanf(l.c_str(), "  person slot %d", &slot) == 1 &&
            std::sscanf(l.c_str() + at, " draws %39s", model) == 1)
            out.emplace(slot, model);
    }
    return out;
}

// One side's play through the game's command path: the player turns the name tags on (with the
// show-enemies switch, so that the other side's player is tagged too), steps ahead from its spawn
// point toward the other's down the village street (4 ticks in every 64, so that the two never
// walk into each other) and fires in bursts once under way.
fixtures::Recording menuPeerRecording(const std::string& name) {
    fixtures::Recording r;
    r.playerName = name;
    r.missionFile = "MP_VILLAGE.BMS";
    for (int32_t t = 1; t <= 1200; ++t) {
        if (t == 20) {
            r.commands.push_back({40, t});   // friendly tags: names
            r.commands.push_back({130, t});  // show enemies
        }
        if (t % 64 < 4) r.commands.push_back({152, t, 0, 12 * t});  // forward, now and then
        if (t >= 30 && t % 6 == 0) r.commands.push_back({149, t});  // fire
    }
    return r;
}

TEST(MenuPeer, HostAndJoinThroughTheMenus) {
    testutil::ScratchDir dir;
    // Each copy runs in a folder of its own, as two players' machines do: its own settings and
    // pilots.
    const std::string folder = dir.path() + "/s", peerFolder = dir.path() + "/p";
    // A port of its own, so that runs side by side do not meet.
    const uint16_t port = testutil::freeUdpPort();
    ASSERT_NE(0, port);
    for (const std::string& f : {folder, peerFolder}) {
        ASSERT_TRUE(testutil::copySampleData(f));
        ASSERT_TRUE(testutil::setSetting(f, "mp_gameport", std::to_string(port)));
        // A low kill limit, so that a game with kills ends by it.
        ASSERT_TRUE(testutil::setSetting(f, "max_kills", "1"));
    }
    ASSERT_TRUE(fixtures::writeRecording(folder + "/host.rcf", menuPeerRecording("Host")));
    ASSERT_TRUE(fixtures::writeRecording(peerFolder + "/join.rcf", menuPeerRecording("Join")));

    // Main menu -> multiplayer -> local network -> host -> team deathmatch -> the first team mission (the village) ->
    // start; play, list the players while the peer plays too, and stay until the peer has listed them.
    // In the game each copy reports a frame with the other player in view, then, once the score
    // list the server sends every five seconds holds both players, one with the score list; turns
    // the overlay mode on to the kill list and reports again, and once the end-of-game pages have
    // come up (a few seconds after the table) reports them.
    const std::vector<std::string> host = {"play host.rcf", "click 310 205", "click 530 90", "click 530 210",
                                           "click 100 45",  "click 50 90",   "click 50 430", "until Game Loop 20",
                                           "ingame 30 2",   "people",        "wait 4",       "people",
                                           "report",        "scored 30 2",   "report",       "overlay",
                                           "report",        "overlay",       "hunt 20",      "people",
                                           "over 15",       "people",        "scores",       "pages 20",
                                           "report",        "wait 4"};
    // Main menu -> the pilot screen: the second pilot (Enter ends the edit of its name), accept (so
    // that the two players play under pilots of their own) -> multiplayer -> local network -> search until
    // the game is listed -> choose it -> join -> play -> list the players.
    const std::vector<std::string> peer = {
        "play join.rcf", "click 310 275", "click 145 185", "key Enter",   "click 345 470", "click 310 205",
        "click 530 90",  "click 530 130", "listed 20",     "click 60 80", "click 530 170", "until Game Loop 20",
        "ingame 30",     "people",        "wait 4",        "people",      "report",        "scored 30 2",
        "report",        "overlay",       "report",        "overlay",     "hunt 20",       "people",
        "over 15",       "scores",        "pages 20",      "report"};
    const MenuPeerRun run = menuPeerRun(folder, peerFolder, host, peer);
    ASSERT_EQ(0, run.status) << run.host << run.peer;
    // Every screen both copies passed showed its texts: none stands for a missing one.
    EXPECT_EQ(std::string::npos, run.host.find("??")) << run.host;
    EXPECT_EQ(std::string::npos, run.peer.find("??")) << run.peer;
    // The two players play under their own pilots' names, as both copies list them.
    for (const std::string* lines : {&run.host, &run.peer}) {
        std::map<int, std::string> names;
        std::istringstream in(*lines);
        for (std::string l; std::getline(in, l);) {
            int slot = 0;
            char name[32] = {};
            if (std::sscanf(l.c_str(), "  score roster slot %d name \"%31[^\"]\"", &slot, name) == 2)
                names[slot] = name;
        }
        ASSERT_EQ(2u, names.size()) << *lines;
        EXPECT_EQ("Recruit", names.at(0)) << *lines;
        EXPECT_EQ("Medic", names.at(1)) << *lines;
    }
    EXPECT_NE(std::string::npos, run.host.find("  reached Game Loop")) << run.host;
    EXPECT_NE(std::string::npos, run.peer.find("  reached Game Loop")) << run.peer;
    EXPECT_NE(std::string::npos, run.host.find("  reached in game")) << run.host;
    EXPECT_NE(std::string::npos, run.peer.find("  reached in game")) << run.peer;
    EXPECT_NE(std::string::npos, run.peer.find("listed 1")) << run.peer;
    // The joined copy learns the mission and the game type from the host.
    EXPECT_NE(std::string::npos, run.host.find("entered Game Loop, mission \"MP_VILLAGE.BMS\" type 1")) << run.host;
    EXPECT_NE(std::string::npos, run.peer.find("entered Game Loop, mission \"MP_VILLAGE.BMS\" type 1")) << run.peer;
    const std::string hostScores = menuPeerScores(run.host), peerScores = menuPeerScores(run.peer);
    EXPECT_NE(std::string::npos, hostScores.find("score players 2")) << run.host << run.peer;
    EXPECT_EQ(hostScores, peerScores) << run.host << run.peer;
    // Both players entered the game: the host's server holds its own player and the joined one in
    // the game, and each copy's client took the game state that lets it play.
    EXPECT_NE(std::string::npos, run.host.find("  server slot 0 state 8 host")) << run.host;
    EXPECT_NE(std::string::npos, run.host.find("  server slot 1 state 8")) << run.host;
    for (const std::string* lines : {&run.host, &run.peer})
        EXPECT_NE(std::string::npos, lines->find(" in game 1 start delay 0 refused ")) << *lines;
    // Facing each other and firing, one player's rounds kill the other on the host, whose server
    // decides every hit; the joined copy sees that player dead too.
    EXPECT_NE(std::string::npos, run.host.find("  reached a kill")) << run.host;
    // A round already in flight when the first kill ends the game can still kill the killer: one
    // player dead, or both. The joined copy sees a death the host's server decided.
    const std::vector<int> hostKilled = menuPeerKilled(run.host), peerKilled = menuPeerKilled(run.peer);
    ASSERT_TRUE(hostKilled.size() == 1 || hostKilled.size() == 2) << run.host;
    ASSERT_FALSE(peerKilled.empty()) << run.peer;
    for (int slot : peerKilled)
        EXPECT_NE(hostKilled.end(), std::find(hostKilled.begin(), hostKilled.end(), slot)) << run.host << run.peer;
    if (hostKilled.size() == 1) {
        EXPECT_EQ(hostKilled, peerKilled) << run.host << run.peer;
    }
    // With a kill limit of 1 that kill ends the game on both copies: both players move to the
    // statistics, and both copies show the same end-of-game table, won by the killer's team.
    for (const std::string* lines : {&run.host, &run.peer})
        EXPECT_NE(std::string::npos, lines->find("  reached game over")) << *lines;
    EXPECT_NE(std::string::npos, run.host.find("  server slot 0 state 9 host")) << run.host;
    EXPECT_NE(std::string::npos, run.host.find("  server slot 1 state 9")) << run.host;
    const std::map<int, int> sides = menuPeerSides(hostScores);
    ASSERT_EQ(2u, sides.size()) << hostScores;
    ASSERT_NE(sides.at(0), sides.at(1)) << hostScores;
    if (hostKilled.size() == 1) {
        // The one kill is credited to the other player, whose side wins.
        const int killed = hostKilled[0], killer = 1 - killed;
        const std::string credited = "  server slot " + std::to_string(killer) + " state 9" +
                                     (killer == 0 ? " host" : "") + " team " + std::to_string(sides.at(killer)) +
                                     " kills 1 deaths 0\n";
        EXPECT_NE(std::string::npos, run.host.find(credited)) << credited << run.host;
        EXPECT_NE(std::string::npos,
                  hostScores.find("score game over winner " + std::to_string(sides.at(killer)) + " "))
            << hostScores;
    } else {
        EXPECT_NE(std::string::npos, hostScores.find("score game over winner ")) << hostScores;
    }
    EXPECT_EQ(2, menuPeerRows(hostScores)) << hostScores;
    // Each copy holds both players, and sees both walk between the two looks: its own player under
    // its recording and the other copy's through the network.
    for (const std::string* lines : {&run.host, &run.peer}) {
        const std::map<int, std::vector<std::string>> moves = menuPeerPositions(*lines);
        EXPECT_EQ(2u, moves.size()) << *lines;
        for (int slot : {0, 1}) {
            const auto it = moves.find(slot);
            ASSERT_NE(moves.end(), it) << *lines;
            ASSERT_LE(2u, it->second.size()) << *lines;
            EXPECT_NE(it->second[0], it->second[1]) << "slot " << slot << "\n" << *lines;
        }
    }
    // The two players stand on the two sides, and each copy draws its own side in the first team's
    // uniform and the other side in the second team's.
    const struct {
        const std::string* lines;
        int own;
    } copies[] = {{&run.host, 0}, {&run.peer, 1}};
    for (const auto& c : copies) {
        const std::map<int, std::string> looks = menuPeerLooks(*c.lines);
        ASSERT_EQ(2u, looks.size()) << *c.lines;
        const int other = 1 - c.own;
        EXPECT_EQ("SOLD01.TGA", looks.at(c.own).substr(looks.at(c.own).find(' ') + 1)) << *c.lines;
        EXPECT_EQ("SOLD02.TGA", looks.at(other).substr(looks.at(other).find(' ') + 1)) << *c.lines;
        EXPECT_NE(looks.at(0).substr(0, looks.at(0).find(' ')), looks.at(1).substr(0, looks.at(1).find(' ')))
            << *c.lines;
    }
    // What each copy drew: in the game, the other player's person in its own model with every
    // texture loaded (the copy's own person is seen through its eyes, not drawn), with the score
    // list beside it; the kill list after the overlay-mode command; at the end, the end-of-game pages.
    const std::vector<std::vector<std::string>> hostReports = menuPeerReports(run.host),
                                                peerReports = menuPeerReports(run.peer);
    ASSERT_EQ(4u, hostReports.size()) << run.host;
    ASSERT_EQ(4u, peerReports.size()) << run.peer;
    const struct {
        const std::string* lines;
        const std::vector<std::vector<std::string>>* reports;
        int own;
    } drawn[] = {{&run.host, &hostReports, 0}, {&run.peer, &peerReports, 1}};
    for (const auto& c : drawn) {
        const std::map<int, std::string> models = menuPeerModels(*c.lines);
        ASSERT_EQ(1u, models.count(1 - c.own)) << *c.lines;
        const std::vector<std::string> people = menuPeerDrawn((*c.reports)[0], "person player");
        const std::string other = models.at(1 - c.own) + " 0 ";  // its model, every texture loaded
        EXPECT_NE(people.end(), std::find_if(people.begin(), people.end(),
                                             [&](const std::string& p) { return p.rfind(other, 0) == 0; }))
            << *c.lines;
        EXPECT_EQ(3u, menuPeerDrawn((*c.reports)[1], "overlay scorelist").size()) << *c.lines;
        EXPECT_TRUE(menuPeerDrawn((*c.reports)[2], "overlay scorelist").empty()) << *c.lines;
    }
    EXPECT_EQ(menuPeerDrawn(hostReports[1], "overlay scorelist"), menuPeerDrawn(peerReports[1], "overlay scorelist"))
        << run.host << run.peer;
    const std::vector<std::string> hostKills = menuPeerKillRows(hostReports[2]);
    EXPECT_EQ(2u, hostKills.size()) << run.host;
    EXPECT_EQ(hostKills, menuPeerKillRows(peerReports[2])) << run.host << run.peer;
    // Each copy tags the other player with his pilot's name where the HUD puts the tags (the name
    // tags and the show-enemies switch are on), and tags no one else.
    const struct {
        const std::vector<std::vector<std::string>>* reports;
        const char* other;
        const std::string* lines;
    } tags[] = {{&hostReports, "Medic", &run.host}, {&peerReports, "Recruit", &run.peer}};
    for (const auto& c : tags) {
        const std::vector<std::string> drawnTags = menuPeerDrawn((*c.reports)[0], "hud nametag");
        ASSERT_EQ(1u, drawnTags.size()) << *c.lines;
        EXPECT_EQ(0u, drawnTags[0].rfind(std::string(c.other) + " ", 0)) << *c.lines;
    }
    // The end-of-game pages title their columns with the text bank's texts: none shows a missing
    // text's key.
    const std::vector<std::string> columns = menuPeerDrawn(hostReports[3], "overlay endcolumn");
    EXPECT_FALSE(columns.empty()) << run.host;
    for (const std::string& c : columns) EXPECT_NE('!', c[0]) << c << "\n" << run.host;
    const std::vector<std::string> hostPages = menuPeerEndPages(hostReports[3]);
    EXPECT_EQ(2, std::count_if(hostPages.begin(), hostPages.end(),
                               [](const std::string& l) { return l.rfind("overlay endrow ", 0) == 0; }))
        << run.host;
    EXPECT_EQ(hostPages, menuPeerEndPages(peerReports[3])) << run.host << run.peer;
}

}  // namespace
