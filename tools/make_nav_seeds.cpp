// Writes the seed corpora of the navigation fuzz targets: make_nav_seeds <fuzz/corpus folder>.
// nav_graph gets the sample graph in each layout, a graph with rooms and the hostile cases (257
// rooms, a node with 11 links, a link to node N, more nodes than bytes); nav_brains gets the saved
// brains of the fuzz world with and without tasks, a room flag block and saved teams with their team
// tasks; wingpos_file gets the sample "wingpos.def" and hostile ones; seat_messages gets a round of
// seat messages and hostile ones.
#include <cstdio>
#include <string>
#include <vector>

#include "ai/teamtask.h"
#include "engine/math.h"
#include "nav_world.h"
#include "program/main.h"
#include "wingpos_writer.h"
#include "write_bytes.h"

namespace {

bool navSeedsGraph(const std::string& dir) {
    using fixtures::AinFile;
    using fixtures::AinVersion;
    const AinFile sample = fixtures::sampleNavGraph();
    bool ok = fixtures::writeBytes(dir + "/sample_nai2", fixtures::ainFile(sample));
    for (AinVersion v : {AinVersion::Nai1, AinVersion::Nai0, AinVersion::Legacy}) {
        AinFile f = sample;
        f.version = v;
        f.trailer = false;
        ok = ok && fixtures::writeBytes(dir + "/sample_v" + std::to_string(int(v)), fixtures::ainFile(f));
    }
    AinFile rooms = sample;
    rooms.rooms.resize(257);
    ok = ok && fixtures::writeBytes(dir + "/rooms_257", fixtures::ainFile(rooms));
    AinFile links = sample;
    links.nodes[0].linkCount = 11;
    links.nodes[1].links[0] = static_cast<uint16_t>(links.nodes.size());
    ok = ok && fixtures::writeBytes(dir + "/links_11_and_n", fixtures::ainFile(links));
    AinFile big = sample;
    big.declaredNodes = 100000;
    ok = ok && fixtures::writeBytes(dir + "/nodes_beyond_file", fixtures::ainFile(big));
    return ok;
}

bool navSeedsBrains(const std::string& dir) {
    if (!fixtures::navFuzzWorld()) return false;
    std::vector<uint8_t> plain(static_cast<size_t>(ai_SaveBrains(nullptr)));
    ai_SaveBrains(plain.data());
    AIBrain* b = dcb_Arrays.people[0].person_ext->brain;
    auto* go = new _AITaskGoTo(b, b->team);
    const int32_t target[3] = {50 << 16, 12 << 16, 1 << 16};
    go->SetTarget(target);
    b->SetTask(go);
    const int32_t points[2][3] = {{50 << 16, 50 << 16, 1 << 16}, {48 << 16, 48 << 16, 1 << 16}};
    dcb_Arrays.people[1].person_ext->brain->ThrowGrenade(points, 2, 1, 0);
    std::vector<uint8_t> tasks(plain.size());
    ai_SaveBrains(tasks.data());
    std::vector<uint8_t> flags(static_cast<size_t>(ainav_SaveFlags(nullptr)));
    ainav_SaveFlags(flags.data());
    AITeam* t = ai_GetTeam(2);
    t->AddMember(b);
    t->AddMember(dcb_Arrays.people[1].person_ext->brain);
    std::vector<uint8_t> record(kAiTeamTaskRecord);
    record[0] = AITEAMTASK_ATTACK_ROOM;
    t->task = ai_CreateTeamTask(record.data(), t);
    std::vector<uint8_t> teams(static_cast<size_t>(ai_SaveTeams(nullptr)));
    ai_SaveTeams(teams.data());
    std::vector<uint8_t> teamsAndBrains = teams;
    teamsAndBrains.insert(teamsAndBrains.end(), tasks.begin(), tasks.end());
    return fixtures::writeBytes(dir + "/brains_plain", plain) && fixtures::writeBytes(dir + "/brains_tasks", tasks) &&
           fixtures::writeBytes(dir + "/room_flags", flags) && fixtures::writeBytes(dir + "/teams", teams) &&
           fixtures::writeBytes(dir + "/teams_then_brains", teamsAndBrains);
}

void navSeedRecord(std::vector<uint8_t>& out, uint8_t direction, uint8_t sender, uint8_t type,
                   std::vector<uint8_t> payload) {
    out.insert(out.end(), {direction, sender, type, static_cast<uint8_t>(payload.size())});
    out.insert(out.end(), payload.begin(), payload.end());
}

// Records {direction (1 host), sender person, type, length, payload} over people 0-2 and the guns
// at object indices 256 and 257.
bool navSeedsSeats(const std::string& dir) {
    std::vector<uint8_t> play, hostile;
    navSeedRecord(play, 1, 0, 38, {0x00, 0x00, 0x00, 0x01, 0x01, 0x01});  // person 0 takes the mounted gun
    navSeedRecord(play, 1, 1, 38, {0x01, 0x00, 0x00, 0x01, 0x01, 0x01});  // person 1 is refused
    navSeedRecord(play, 1, 2, 42, {0x00, 0x01});
    navSeedRecord(play, 0, 0, 82, {0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00});
    navSeedRecord(play, 0, 0, 71, {0x02, 0x00, 0x01, 0x01, 0x01, 0x02});
    navSeedRecord(play, 1, 0, 39, {0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
    navSeedRecord(hostile, 1, 0, 38, {0xFF, 0xFF, 0x00, 0x01, 0x01, 0x01});  // index 0xFFFF
    navSeedRecord(hostile, 1, 0, 38, {0x01, 0x00, 0x00, 0x01, 0x01, 0x01});  // another player's person
    navSeedRecord(hostile, 1, 0, 38, {0x00, 0x00, 0x05, 0x01, 0x01, 0x01});  // a dead gun
    navSeedRecord(hostile, 1, 0, 38, {0x00, 0x00, 0x00});                    // a truncated payload
    navSeedRecord(hostile, 0, 0, 82, {0x00, 0x01, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00});
    return fixtures::writeBytes(dir + "/play", play) && fixtures::writeBytes(dir + "/hostile", hostile);
}

bool navSeedsWingpos(const std::string& dir) {
    auto text = [](const fixtures::WingposFile& f) {
        const std::string t = fixtures::wingposText(f);
        return std::vector<uint8_t>(t.begin(), t.end());
    };
    fixtures::WingposFile hostile;
    hostile.lines = {fixtures::wingposLine("1e300", "-1e300"),
                     fixtures::wingposLine("nan", "inf"),
                     "WINGMANMENU 5",
                     "WINGMANMENU",
                     "wingmanmenu 100.7 200 9 9",
                     std::string(1200, 'W')};
    return fixtures::writeBytes(dir + "/sample", text(fixtures::sampleWingpos())) &&
           fixtures::writeBytes(dir + "/hostile", text(hostile));
}

}  // namespace

int main(int argc, char** argv) {
    main_RegisterClasses();  // the item classes and saves bind the game's functions
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_nav_seeds <corpus folder>\n");
        return 2;
    }
    math_InitSinTable();
    const std::string dir = argv[1];
    const bool ok = navSeedsGraph(dir + "/nav_graph") && navSeedsBrains(dir + "/nav_brains") &&
                    navSeedsWingpos(dir + "/wingpos_file") && navSeedsSeats(dir + "/seat_messages");
    if (!ok) std::fprintf(stderr, "make_nav_seeds: cannot write %s\n", fixtures::writeFailure().c_str());
    return ok ? 0 : 1;
}
