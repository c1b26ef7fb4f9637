// Sixteen AI teams of four stepped by the world tick. Each team's leader walks a two-marker path
// from outside its own room (a node group with room flag 0x01) into it and back; the three others
// are brain-driven and follow it. Before the timed steps every leader steps from its door into its
// room, so the teams take up room attacks, which end as the leaders walk out again. The same world
// with every brain taken out of its team (no team update, no team task) is the reference.
//  - the ratio of a 256-step run's time with the team updates to the run without (goal: at most
//    1.5x); per member and step in the counters, with the members holding a task, the teams
//    attacking a room when the timed steps start and at their end, and the rooms cleared.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ai/ai.h"
#include "ai/brain.h"
#include "ai/nav.h"
#include "ai/team.h"
#include "ain_writer.h"
#include "character/organic.h"
#include "character/person_state.h"
#include "character/player.h"
#include "paired.h"
#include "program/mission_frame.h"
#include "sample_anim_files.h"
#include "world/dcb.h"
#include "world/events.h"
#include "world/local_person.h"
#include "world/tick.h"
#include "world/world_state.h"

namespace {

constexpr int32_t U = 0x10000;
constexpr int32_t kTeamBenchTeams = 16;
constexpr int32_t kTeamBenchMembers = 4;
constexpr int32_t kTeamBenchPeople = kTeamBenchTeams * kTeamBenchMembers;
constexpr int32_t kTeamBenchSteps = 256;
constexpr int32_t kTeamBenchNodes = 9;  // per team: corridor 0-2, door 3, clearing 4-6, grenade 7, marker 8

// Per team, 20 units apart along x: a corridor of three nodes (y 0, 4, 8), an entrance (y 12) into
// room t + 1, and a room of three clearing positions, a grenade target and a marker (y 16 to 20).
fixtures::AinFile teamBenchGraph() {
    fixtures::AinFile f;
    f.trailer = true;
    f.rooms.resize(kTeamBenchTeams + 1);
    auto node = [&f](int32_t x, int32_t y, uint8_t type, uint8_t group) {
        fixtures::AinNode n;
        n.x = x * U, n.y = y * U, n.z = U;
        n.type = type, n.group = n.roomEntered = group;
        n.radius = 16;
        f.nodes.push_back(n);
        return static_cast<uint16_t>(f.nodes.size() - 1);
    };
    auto both = [&f](uint16_t a, uint16_t b) {
        f.nodes[a].link(b);
        f.nodes[b].link(a);
    };
    for (int32_t t = 0; t < kTeamBenchTeams; ++t) {
        const int32_t x = 10 + 20 * t;
        const auto room = static_cast<uint8_t>(t + 1);
        f.rooms[room].flags = 0x01;
        const uint16_t c0 = node(x, 0, 0, 0), c1 = node(x, 4, 0, 0), c2 = node(x, 8, 0, 0);
        const uint16_t door = node(x, 12, 2, 0);
        f.nodes[door].roomEntered = room;
        const uint16_t a = node(x - 3, 16, 6, room), b = node(x, 16, 6, room), c = node(x + 3, 16, 6, room);
        const uint16_t g = node(x, 20, 8, room), m = node(x, 18, 9, room);
        both(c0, c1), both(c1, c2), both(c2, door), both(door, a), both(door, b), both(door, c);
        both(a, b), both(b, c), both(b, g), both(b, m);
    }
    return f;
}

struct TeamField : bench::SoldierWorld {
    explicit TeamField(bool teams) : SoldierWorld("bench_ai_teams", 10) {
        const std::vector<uint8_t> graph = fixtures::ainFile(teamBenchGraph());
        ainav_LoadImage(graph.data(), static_cast<int32_t>(graph.size()));
        ainav_InitPaths();
        ai_ResetTeams();
        for (int32_t t = 0; t < kTeamBenchTeams; ++t) {
            const int32_t x = 10 + 20 * t;
            for (int32_t k = 0; k < 2; ++k) {
                DCB* m = &dcb_Arrays.markers[2 * t + k];
                m->def_index = 1;
                m->pos[0] = x * U, m->pos[1] = (k == 0 ? 0 : 18) * U;
                m->radius = 2 * U;
                world_State.markerPaths[t].markers[k] = 2 * t + k;
            }
            world_State.markerPaths[t].count = 2;
        }
        dcb_Arrays.markerCount = 2 * kTeamBenchTeams;
        for (int32_t i = 0; i < kTeamBenchPeople; ++i) {
            const int32_t t = i / kTeamBenchMembers, k = i % kTeamBenchMembers;
            DCB* p = &dcb_Arrays.people[i];
            p->def_index = 1;
            p->def = soldier;
            p->mission_id = i + 1;
            p->side = 1;
            p->group = static_cast<int8_t>(t + 1);
            p->radius = U;
            p->pos[0] = (10 + 20 * t + 2 * k) * U;
            p->pos[1] = (k * 2) * U;
            p->pos[2] = U;
            p->think = organic_Think;
            dcb_AttachPersonExt(p);
            PersonExt* x = p->person_ext;
            // The leader walks the team's path; the others wait for the team's orders.
            x->order_switch = 1;
            x->order_value1 = k == 0 ? t : ORDER_BRAIN;
            if (!teams && x->brain && x->brain->team) x->brain->team->RemoveMember(x->brain);
        }
        dcb_Arrays.peopleCount = kTeamBenchPeople;
        for (int32_t i = 0; i < kTeamBenchPeople; ++i) organic_Spawn(&dcb_Arrays.people[i]);
        localperson_State.object = &dcb_Arrays.people[0];  // the world steps around a local player
        world_ResetTick();
        world_RebuildNeighbourLists();
    }
};

// What the last run with teams left: members with a task, team tasks that attack a room.
struct TeamBenchSeen {
    int32_t tasked = 0, started = 0, attacking = 0, cleared = 0, leadersMoved = 0;
};

// Teams whose task attacks a room.
int32_t teamBenchAttacking() {
    int32_t n = 0;
    for (int32_t t = 1; t <= kTeamBenchTeams; ++t)
        if (const AITeam* team = ai_FindTeam(t); team && team->task && std::strstr(team->task->GetName(), "AttackRoom"))
            ++n;
    return n;
}
TeamBenchSeen g_teamBenchSeen;

double teamBenchRun(bool teams) {
    TeamField field(teams);
    int32_t step = 0;
    for (; step < 64; ++step) frame_WorldTick(step);  // past the first searches
    // Each leader steps from its door onto the room's middle clearing node, with the node words as
    // the path following leaves them on that step: the team update then scores the room attack and
    // the members clear the room during the timed steps.
    for (int32_t t = 0; t < kTeamBenchTeams; ++t) {
        DCB& leader = dcb_Arrays.people[t * kTeamBenchMembers];
        leader.pos[0] = (10 + 20 * t) * U, leader.pos[1] = 16 * U, leader.pos[2] = U;
        if (PersonExt* x = leader.person_ext) {
            x->prev_node = static_cast<int16_t>(kTeamBenchNodes * t + 3);
            x->cur_node = static_cast<int16_t>(kTeamBenchNodes * t + 5);
        }
    }
    for (int32_t k = 0; k < 4; ++k) frame_WorldTick(++step);  // the team updates take the room attacks up
    const int32_t started = teamBenchAttacking();
    const double ms = bench::timeMs([&] {
        for (int32_t i = 0; i < kTeamBenchSteps; ++i) frame_WorldTick(++step);
    });
    events_Clear();
    if (teams) {
        g_teamBenchSeen = {};
        for (int32_t i = 0; i < kTeamBenchPeople; ++i) {
            const PersonExt* x = dcb_Arrays.people[i].person_ext;
            if (x && x->brain && x->brain->task) ++g_teamBenchSeen.tasked;
        }
        for (int32_t t = 0; t < kTeamBenchTeams; ++t) {
            const DCB& l = dcb_Arrays.people[t * kTeamBenchMembers];
            if (l.pos[1] > 6 * U) ++g_teamBenchSeen.leadersMoved;
            if (const NavRoom* r = ainav_GetRoom(t + 1); r && (r->flags & NAVROOM_CLEARED)) ++g_teamBenchSeen.cleared;
        }
        g_teamBenchSeen.started = started;
        g_teamBenchSeen.attacking = teamBenchAttacking();
    }
    return ms;
}

void BM_AiTeamsTick(benchmark::State& state) {
    bench::runPairedTimes(
        state, [] { return teamBenchRun(true); }, [] { return teamBenchRun(false); });
    const double perMemberStep = 1000.0 / double(kTeamBenchSteps * kTeamBenchPeople);
    state.counters["us_per_member_step_min"] = state.counters["measured_min"] * perMemberStep;
    state.counters["members_tasked"] = g_teamBenchSeen.tasked;
    state.counters["teams_attacking_at_start"] = g_teamBenchSeen.started;
    state.counters["teams_attacking_at_end"] = g_teamBenchSeen.attacking;
    state.counters["rooms_cleared"] = g_teamBenchSeen.cleared;
    state.counters["leaders_moved"] = g_teamBenchSeen.leadersMoved;
    state.counters["us_per_member_step_reference_min"] = state.counters["reference_min"] * perMemberStep;
}
BENCHMARK(BM_AiTeamsTick)->Iterations(8);

}  // namespace
