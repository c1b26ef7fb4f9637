// world_run <folder> <mission> <ticks> [--seed N] [--client] [--play FILE] [--record]
//           [--fire <id>:<weapon>@<tick>[:<held>]] [--touch <person>:<powerup>@<tick>[:<hp>]] [--trace]
//           [--kill ID@TICK]... [--networked] [--hits N] [--water LEVEL@TICK] [--man <person>:<gun>@<tick>]
//           [--launch <id>:<ammo>@<tick>]... [--crouch ID@TICK]... [--guard ID@TICK]...
//           [--route ID:NODE@TICK]... [--danger A:B@TICK]... [--pilot FILE] [--vhit ID@TICK]... [--hud] [--teams]
// (--teams adds each team's task and state, its switches and its members' tasks, the room offer, the
// radio calls and the mission script's squad event queue they went into.)
// Loads a mission headless (null device, no window) from a data folder as a dedicated server
// would, runs the world ticks and
// prints the object counts, the mission CRC, the state digest and the door states every 62 ticks
// and at the end, with each person's action, move kind, target, hit points and dead flag and the
// host's outgoing messages since the last report. With --hits every round a person fires takes N
// hit points off its target at once (the tool's own stand-in for rounds in flight). With
// --networked the host serves a networked game: deaths and target changes are sent, and the dead
// respawn without waiting for the first person (the tool's local player) to look away. Every 124
// ticks the doors are opened (tick 1) and closed (tick 62) as the mission script's door actions would,
// so a door cycles. With --client the world steps as a
// client does (expired items wait for the host's word). Takeable items start loose and fall onto
// what is below them; where they ended is printed last. With --play <file> (a recording of the
// data folder, or an absolute path) the recording's
// commands go through the command processing, a frame a step, and every command executed, the
// player's movement intents and person_flags are printed, and every 62 ticks the player-driven
// person's place, action, stance, hit points, HUD status and whether it holds a ladder; with
// --record the commands run are written to the next free recording of the folder (its name is
// printed).
// --fire equips the object of the mission id with the named weapon (clips loaded, 300 rounds in
// its pool) and pulls its trigger at the tick, holding it for the given ticks (1 when not given);
// the weapons run after every world tick.
// --touch <person>:<powerup>@<tick>[:<hp>] makes the person (a mission id) touch the powerup item (a
// mission id) at the tick, with its hit points set first when given; its answer (taken, refused, back after N ticks, gone) is printed.
// --hud prints the HUD's damage rings, blink timers and marks every 62 ticks (the HUD frame's timer
// and ring step runs after every world tick).
// --water <level>@<tick> raises the water to that height (whole units) at the tick: a headless run
// loads no terrain, so this is how the player gets into water. With --play or --record, --trace
// also prints the player every tick.
// --man <person>:<gun>@<tick> seats the person (a mission id) on the emplaced gun (a mission id) at
// that tick, the gun's weapon embedded anew; the gun's aim offsets (degrees) and barrel spin are
// printed whenever they change.
// --trace prints the slots' state changes, every live round each tick (id, position, velocity,
// age), hits (class, object, material, damage), blasts and near misses.
// Each --launch <id>:<ammo>@<tick> has the object launch the named ammunition from 1 unit above its
// position along its heading (a satchel, a claymore, a seeker, a flare, an artillery holder, or the
// detonator that sets off its satchels); --trace then also prints placed charges, guided rounds'
// states, the minefields' mines and each broadcast's bytes in hex. Each --crouch <id>@<tick> keeps
// that person crouched (posture bit 0x20) from the tick on, as its own orders would. Each
// --guard <id>@<tick> hands that person to its brain with a guard task at the tick (it turns to the
// nearest watch point of its node's group). The navigation graph "<mission>.ain" of the folder is
// loaded with the mission; every report lists each brain's task, team, move, formation, heading
// and route, and --trace prints every path search (start, goal, expansions, result). Each --route
// <id>:<node>@<tick> plans that person's route from its nearest node to the goal node at the tick
// and prints it with each link's attribute byte (1 jump, 8 ladder); each --danger <a>:<b>@<tick>
// marks the link a -> b as one where someone got stuck (400.0, fading over 100 steps).
// --vhit <id>@<tick> hits that AI vehicle (its event 1, the local player the attacker). Every report
// lists each AI vehicle's states, alert levels, route point, target, attackers, rounds and
// readiness with the vehicle module's digest; --trace adds each vehicle message posted and
// delivered with its pump number.
// Each --kill <mission id>@<tick> kills that
// object at that tick as a mission action does; from the first kill on every step prints the
// wrecks, debris pieces and periodic sounds beside the digest.
// --pilot FILE flies the mission's first gunship as the local one from a controls file (format in
// tools/lib/pilot_run.h; "sample_air.pilot" of the sample data flies "sample_air.bms"); every 62
// ticks its position, velocity, collective, rotor speed, flags, hit points and signatures print
// beside the digest. With --networked or --client a client copy takes the gunship's motion state
// every frame (its gap to the gunship is printed) and the motion states are traced in hex.
// --event 39:<kind>:<id>:<run>@<tick> starts a transport run at that tick as the mission's event
// action 39 does (kind 1 on foot, 2 by helicopter; the subject's mission id; the run number of the
// named marker it uses); the runs update once a frame and print beside the digest (tools/lib/evac_run.h).
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ai/aiveh.h"
#include "ai/brain.h"
#include "ai/debris_move.h"
#include "ai/nav.h"
#include "ai/seat.h"
#include "ai/team.h"
#include "ai/teamtask.h"
#include "character/cmd.h"
#include "character/cmdact.h"
#include "character/organic.h"
#include "character/person_state.h"
#include "character/player.h"
#include "character/rec.h"
#include "client/client_objects.h"
#include "client/mp_controls.h"
#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/math.h"
#include "engine/mem.h"
#include "engine/pff.h"
#include "engine/scramble.h"
#include "engine/text.h"
#include "engine/util.h"
#include "evac_run.h"
#include "frontend/controls.h"
#include "gfx/model_cache.h"
#include "hud/hud.h"
#include "hud/hud_marks.h"
#include "hud/hud_state.h"
#include "mission/kill.h"
#include "mission/mission.h"
#include "mission/wac_run.h"
#include "mission_tool.h"
#include "net/netmode.h"
#include "particles/ptlmgr.h"
#include "pilot_run.h"
#include "program/game_commands.h"
#include "program/main.h"
#include "program/mission_frame.h"
#include "terrain/env.h"
#include "tool_fixed.h"
#include "weapons/ammodef.h"
#include "weapons/ammopool.h"
#include "weapons/emplaced.h"
#include "weapons/ord.h"
#include "weapons/powerup.h"
#include "weapons/round.h"
#include "weapons/weapondef.h"
#include "weapons/weapons_mission.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "world/dcb.h"
#include "world/debris.h"
#include "world/destroy.h"
#include "world/door.h"
#include "world/events.h"
#include "world/fall.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/services.h"
#include "world/squib.h"
#include "world/tick.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: world_run <folder> <mission> <ticks> [--seed N] [--client] [--play FILE] [--record] "
                 "[--fire <id>:<weapon>@<tick>[:<held>]] [--touch <person>:<powerup>@<tick>[:<hp>]] [--trace] "
                 "[--kill ID@TICK]... [--networked] [--hits N] [--water LEVEL@TICK] [--man <person>:<gun>@<tick>] "
                 "[--launch <id>:<ammo>@<tick>]... [--crouch ID@TICK]... [--guard ID@TICK]... [--route "
                 "ID:NODE@TICK]... [--danger A:B@TICK]... [--pilot FILE] [--vhit ID@TICK]... [--hud] [--teams] "
                 "[--event 39:<kind>:<id>:<run>@<tick>]...\n");
    return 2;
}

bool parseInt(const char* text, long long low, long long high, long long* out) {
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 0);
    if (!text[0] || *end || v < low || v > high) return false;
    *out = v;
    return true;
}

int32_t g_hits = 0;

// The fired round's damage lands on the shooter's target at once.
void hitTarget(const PosRecord*, DCB* shooter, int32_t) {
    DCB* target = shooter && shooter->person_ext ? shooter->person_ext->target : nullptr;
    if (!target || target->hit_points <= 0) return;
    target->hit_points = static_cast<int16_t>(std::max(0, target->hit_points - g_hits));
    target->last_attacker = shooter;
}

void reportPeople() {
    for (int32_t i = 0; i < dcb_Arrays.peopleCount; ++i) {
        const DCB* p = &dcb_Arrays.people[i];
        if (!p->def_index) continue;
        std::printf("  person %d id %d action %d move %d target %d hp %d dead %d respawns %d\n", dcb_PersonIndex(p),
                    p->mission_id, p->goal_id, p->last_move, p->person_ext ? dcb_PersonIndex(p->person_ext->target) : 0,
                    p->hit_points, (p->flags & 4) ? 1 : 0, p->respawns_left);
    }
    for (int32_t i = 0; i < events_Count(); ++i) {
        const WorldEventRecord* r = events_At(i);
        std::string hex;
        for (int32_t k = 0; k < std::min<int32_t>(r->length, sizeof r->bytes); ++k) {
            char b[4];
            std::snprintf(b, sizeof b, "%02X", r->bytes[k]);
            hex += (k ? " " : " bytes ") + std::string(b);
        }
        std::printf("  out %d object %d values %d %d %d %d %s%s\n", r->kind, r->object, r->values[0], r->values[1],
                    r->values[2], r->values[3], r->name, hex.c_str());
    }
    if (events_Dropped()) std::printf("  out dropped %d\n", events_Dropped());
    events_Clear();
}

// Each brain: its task, team, move and formation, and its route (current node, path position and
// count, goal node and goal point in whole units).
void reportBrains() {
    for (int32_t i = 0; i < dcb_Arrays.peopleCount; ++i) {
        DCB* p = &dcb_Arrays.people[i];
        const AIBrain* b = p->def_index && p->person_ext ? p->person_ext->brain : nullptr;
        if (!b) continue;
        const NavPath* path = ainav_GetPath(p);
        std::printf(
            "  brain %d task %s team %d move %d formation %d heading 0x%08X node %d path %d/%d valid %d goal "
            "node %d at %d,%d,%d\n",
            dcb_PersonIndex(p), b->task ? b->task->GetName() : "-", b->team ? b->team->id : -1, b->move, b->formation,
            static_cast<uint32_t>(p->heading), p->person_ext->cur_node, p->person_ext->path_index,
            path ? path->count : 0, path ? path->valid : 0, ainav_GetPathNode(p), path ? path->goal[0] >> 16 : 0,
            path ? path->goal[1] >> 16 : 0, path ? path->goal[2] >> 16 : 0);
    }
}

// With --teams: every team's task (and a room attack's state), its members, switches and spacing,
// the room offer and the radio calls made so far.
void reportTeams() {
    const AiTeamState& s = aiteam_State;
    for (int32_t i = 0; i < s.slotCount; ++i) {
        const AITeam* t = s.slots[i];
        if (!t) continue;
        int32_t state = -1;
        const AiRoomClearing* clearing = nullptr;
        if (const auto* a = dynamic_cast<const _AITeamTaskAttackRoom*>(t->task)) clearing = &a->c;
        if (const auto* a = dynamic_cast<const _AITeamTaskAutoAttackRoom*>(t->task)) clearing = &a->c;
        if (clearing) state = clearing->state;
        // Each member's task; in a room attack also its target node and whether it is done.
        std::string members;
        for (int32_t k = 0; k < t->MemberCount(); ++k) {
            const AIBrain* b = t->members[size_t(k)];
            char one[96];
            std::snprintf(one, sizeof one, " %d:%s", b->person ? b->person->mission_id : 0,
                          b->task ? b->task->GetName() : "-");
            members += one;
            if (clearing && k < kAiRoomMembers) {
                std::snprintf(one, sizeof one, "@%d%s", clearing->target[k], (clearing->done >> k) & 1 ? ":done" : "");
                members += one;
            }
        }
        std::printf("  team %d task %s state %d members %d guard %d/%d fire %d/%d spacing 0x%X tasks%s\n", t->id,
                    t->task ? t->task->GetName() : "-", state, t->MemberCount(), t->guard, t->guardFireteam2,
                    t->fireAtWill, t->fireAtWill2, static_cast<uint32_t>(t->spacing), members.c_str());
    }
    std::printf("  room offer %d radio calls %d last %d seats refused %d\n", s.roomOffer, s.radioCount,
                s.lastRadioEvent, seat_State.refused);
    // The rooms' flags (0x01 a room, 0x02 offered to the player, 0x08 cleared on the player's order).
    std::printf("  rooms");
    for (int32_t r = 0; r < kNavRooms; ++r)
        if (const NavRoom* room = ainav_GetRoom(r); room && room->flags) std::printf(" %d:0x%X", r, room->flags);
    std::printf("\n");
    // The radio calls since the last report (event/speaker/voice), then the mission script's squad
    // event queue they went into: event, speaker, voice, runs.
    static int32_t reported = 0;
    std::printf("  radio");
    for (int32_t i = std::max(reported, s.callCount - 256); i < s.callCount; ++i)
        if (const AiTeamCall& c = s.calls[i % 256]; c.kind == 3) std::printf(" %d/%d/%d", c.event, c.objectId, c.voice);
    reported = s.callCount;
    std::printf("\n");
    const WacState& q = wac_State.block;
    std::printf("  radio queue");
    for (int32_t i = 0; i < WAC_SQUAD_SLOTS; ++i)
        std::printf(" %d:%d:%d:%d", q.squadEvent[i], q.squadSpeaker[i], q.squadClass[i], q.squadRuns[i]);
    std::printf("\n");
}

// With --teams: a brain-driven person starting a grenade throw (moves 104-107) prints the throw's
// kind and the point it aims at.
std::vector<int32_t> g_throwing;
void reportThrows(int32_t tick) {
    g_throwing.resize(size_t(dcb_Arrays.peopleCount));
    for (int32_t i = 0; i < dcb_Arrays.peopleCount; ++i) {
        DCB* p = &dcb_Arrays.people[i];
        const AIBrain* b = p->def_index && p->person_ext ? p->person_ext->brain : nullptr;
        const bool throwing = b && p->goal_id >= 104 && p->goal_id <= 107;
        const auto* task = b ? dynamic_cast<const _AITaskThrowGrenade*>(b->task) : nullptr;
        if (throwing && !g_throwing[size_t(i)] && task && task->pointCount > 0) {
            const int32_t* at = task->points[std::clamp(task->chosen, 0, task->pointCount - 1)];
            std::printf("  throw tick %d by %d %s at %d,%d,%d\n", tick, p->mission_id,
                        task->kind == 0 ? "flashbang" : "fragmentation", at[0] >> 16, at[1] >> 16, at[2] >> 16);
        }
        g_throwing[size_t(i)] = throwing;
    }
}

void traceSearch(const NavSearchTrace& t) {
    std::printf("  search start %d goal %d expansions %d result %d\n", t.start, t.goal, t.expansions, t.result);
}

struct FireOrder {
    long long missionId = 0, tick = 0, held = 1;
    std::string weapon;
    DCB* shooter = nullptr;
    InventorySlot slot{};
    int32_t lastState = -1;
};
constexpr size_t kMaxFireOrders = 8;

struct TouchOrder {
    long long person = 0, powerup = 0, tick = 0, hp = -1;
    DCB* who = nullptr;
    DCB* item = nullptr;
    int32_t lastState = -2;  // last printed countdown (-1 present), -3 gone
};
bool g_trace = false;

struct ManOrder {
    long long person = 0, gun = 0, tick = 0;
    DCB* who = nullptr;
    DCB* weapon = nullptr;
    GunState last{};
};

// "<person>:<gun>@<tick>"
bool parseMan(const char* text, ManOrder* out) {
    const std::string s(text);
    const size_t colon = s.find(':'), at = s.find('@');
    if (colon == std::string::npos || at == std::string::npos || at < colon + 2) return false;
    return parseInt(s.substr(0, colon).c_str(), 1, 0x7FFFFFFF, &out->person) &&
           parseInt(s.substr(colon + 1, at - colon - 1).c_str(), 1, 0x7FFFFFFF, &out->gun) &&
           parseInt(s.substr(at + 1).c_str(), 1, 0x7FFFFFFF, &out->tick);
}

// The gun's offsets and spin when they changed since the last report.
void reportGun(ManOrder* o) {
    const GunState now = *ord_GunState(o->weapon);
    if (now.yawOffset == o->last.yawOffset && now.pitchOffset == o->last.pitchOffset && now.spin == o->last.spin)
        return;
    std::printf("  gun %lld yaw %.1f pitch %.1f spin %u\n", o->gun, int16_t(now.yawOffset) * 360.0 / 65536.0,
                int16_t(now.pitchOffset) * 360.0 / 65536.0, unsigned(now.spin));
    o->last = now;
}

void printEvent(const RoundEvent* e) {
    const double x = e->position[0] / 65536.0, y = e->position[1] / 65536.0, z = e->position[2] / 65536.0;
    switch (e->kind) {
    case RoundEventKind::kHit:
        std::printf("  hit round %u class %d object %d material %d damage %d at %.3f %.3f %.3f\n", e->roundId,
                    e->hitClass, dcb_PersonIndex(e->object), e->material, e->damage, x, y, z);
        break;
    case RoundEventKind::kBlast:
        std::printf("  blast kind %d radius %.3f at %.3f %.3f %.3f\n", e->blastKind, e->damage / 65536.0, x, y, z);
        break;
    case RoundEventKind::kNearMiss: std::printf("  near miss round %u at %.3f %.3f %.3f\n", e->roundId, x, y, z); break;
    }
}

void traceRounds() {
    const Round* rounds = round_GetRounds();
    for (int32_t i = 0; i < kRoundSlots; ++i) {
        if (!round_InUse()[i]) continue;
        const Round& r = rounds[i];
        std::printf("  round %u pos %.3f %.3f %.3f vel %.4f %.4f %.4f age %d\n", r.id, r.obj.pos[0] / 65536.0,
                    r.obj.pos[1] / 65536.0, r.obj.pos[2] / 65536.0, r.obj.vel[0] / 65536.0, r.obj.vel[1] / 65536.0,
                    r.obj.vel[2] / 65536.0, r.remainingAge);
        const ObjEventFn event = r.obj.event;
        if (event == ord_MissileEvent && r.obj.think != ord_ArtilleryMove) {
            const MissileState m = ord_GetMissile(&r.obj);
            std::printf("    missile flags 0x%X phase %u target %d aim %.2f %.2f %.2f\n", m.flags, m.phase,
                        dcb_PersonIndex(ord_MissileTarget(&r.obj)), m.aim[0] / 65536.0, m.aim[1] / 65536.0,
                        m.aim[2] / 65536.0);
        } else if (event == ord_MissileEvent) {
            const ArtilleryState a = ord_GetArtillery(&r.obj);
            std::printf("    artillery shells left %d\n", a.shellsLeft);
        }
    }
    // Placed charges and minefields.
    for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i) {
        const DCB* o = &dcb_Arrays.items[i];
        if (!o->def_index) continue;
        if (ord_ChargeOwner(o) || o->event == ord_SatchelEvent || o->event == ord_ClaymoreEvent)
            std::printf("  charge %d owner %d ammo %d pos %.3f %.3f %.3f countdown %d hp %d\n", dcb_PersonIndex(o),
                        dcb_PersonIndex(ord_ChargeOwner(o)), ord_ChargeAmmo(o), o->pos[0] / 65536.0,
                        o->pos[1] / 65536.0, o->pos[2] / 65536.0, o->class_state.decide_steps, o->hit_points);
        if (o->event == ord_LandmineEvent) {
            std::string mines;
            for (int32_t k = 0; k < kMinesPerField; ++k) mines += static_cast<char>('0' + ord_MineType(o, k));
            std::printf("  minefield %d mines %s radius %.3f countdown %d\n", dcb_PersonIndex(o), mines.c_str(),
                        (o->bounds_radius ? o->bounds_radius : o->radius) / 65536.0, o->class_state.decide_steps);
        }
    }
}

struct LaunchOrder {
    long long missionId = 0, tick = 0;
    std::string ammo;
};

// "<id>:<ammo>@<tick>"
bool parseLaunch(const char* text, LaunchOrder* out) {
    const std::string s(text);
    const size_t colon = s.find(':'), at = s.find('@');
    if (colon == std::string::npos || at == std::string::npos || at < colon + 2) return false;
    out->ammo = s.substr(colon + 1, at - colon - 1);
    return parseInt(s.substr(0, colon).c_str(), 1, 0x7FFFFFFF, &out->missionId) &&
           parseInt(s.substr(at + 1).c_str(), 1, 0x7FFFFFFF, &out->tick);
}

// The object launches the ammunition from 1 unit above its position along its heading.
void launch(const LaunchOrder& l) {
    DCB* o = dcb_FindById(static_cast<int32_t>(l.missionId));
    const int32_t ammo = ammodef_FindByName(l.ammo.c_str());
    if (!o || !ammo) {
        std::printf("launch %lld %s: %s\n", l.missionId, l.ammo.c_str(), !o ? "no such object" : "no such ammunition");
        return;
    }
    const PosRecord at{o->pos[0], o->pos[1], fixtures::tool_AddSaturated(o->pos[2], 65536), o->yaw, 0, 0};
    wpn_LaunchAmmo(&at, o, ammo);
    std::printf("launch %lld %s\n", l.missionId, l.ammo.c_str());
}

// The minefields and their mines: each field laid its mines from its model's points as it was
// bound; one whose model came late is bound again.
void armMinefields() {
    for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i) {
        DCB* o = &dcb_Arrays.items[i];
        if (!o->def_index || !o->def || o->event != ord_LandmineEvent) continue;
        if (!o->model) {
            dcb_EnableItemType(o->def_index);
            o->model = o->def->models[0];
            o->model_dead = o->def->models[1];
            o->model_husk_final = o->def->models[2];
            dcb_SetupModel(o);
            ord_MinefieldSpawn(o);
        }
        for (int32_t k = 0; k < kMinesPerField; ++k) {
            if (!ord_MineType(o, k)) continue;
            int32_t at[3];
            ord_MinePosition(o, k, at);
            std::printf("mine %d type %d at %.3f %.3f %.3f\n", k, ord_MineType(o, k), at[0] / 65536.0, at[1] / 65536.0,
                        at[2] / 65536.0);
        }
    }
}

// "<id>:<weapon>@<tick>[:<held>]"
bool parseFire(const char* text, FireOrder* out) {
    const std::string s(text);
    const size_t colon = s.find(':'), at = s.find('@');
    if (colon == std::string::npos || at == std::string::npos || at < colon + 2) return false;
    out->weapon = s.substr(colon + 1, at - colon - 1);
    const std::string id = s.substr(0, colon);
    std::string tick = s.substr(at + 1), held;
    const size_t second = tick.find(':');
    if (second != std::string::npos) {
        held = tick.substr(second + 1);
        tick = tick.substr(0, second);
    }
    return parseInt(id.c_str(), 1, 0x7FFFFFFF, &out->missionId) && parseInt(tick.c_str(), 1, 0x7FFFFFFF, &out->tick) &&
           (held.empty() || parseInt(held.c_str(), 1, 0x7FFFFFFF, &out->held));
}

// "<person>:<powerup>@<tick>[:<hp>]"
bool parseTouch(const char* text, TouchOrder* out) {
    const std::string s(text);
    const size_t colon = s.find(':'), at = s.find('@');
    if (colon == std::string::npos || at == std::string::npos || at < colon + 2) return false;
    std::string tick = s.substr(at + 1), hp;
    const size_t second = tick.find(':');
    if (second != std::string::npos) {
        hp = tick.substr(second + 1);
        tick = tick.substr(0, second);
    }
    return parseInt(s.substr(0, colon).c_str(), 1, 0x7FFFFFFF, &out->person) &&
           parseInt(s.substr(colon + 1, at - colon - 1).c_str(), 1, 0x7FFFFFFF, &out->powerup) &&
           parseInt(tick.c_str(), 1, 0x7FFFFFFF, &out->tick) &&
           (hp.empty() || parseInt(hp.c_str(), 0, 0x7FFF, &out->hp));
}

// Prints the powerup's state when it changed: present, taken (with the ticks until it is back) or gone.
void reportTouch(TouchOrder* o, long long t) {
    DCB* item = o->item;
    const int32_t state = !item->def_index ? -3 : item->class_state.words[kPupWordCountdown];
    const bool changed = state == -3 || state == -1 || o->lastState < 0 ? state != o->lastState : state > o->lastState;
    if (changed)
        std::printf("  powerup %lld %s tick %lld\n", o->powerup,
                    state == -3   ? "gone"
                    : state == -1 ? "present"
                                  : ("taken, back in " + std::to_string(state)).c_str(),
                    t);
    o->lastState = state;
}

// Equips the order's shooter with its weapon, clips loaded and a full pool; false with a message
// when the object or the weapon is unknown.
bool equip(FireOrder* f) {
    f->shooter = dcb_FindById(static_cast<int32_t>(f->missionId));
    WeaponDef* def = wpn_FindDefByName(f->weapon.c_str());
    if (!f->shooter || !def) {
        std::fprintf(stderr, "world_run: --fire: %s\n",
                     !f->shooter ? "no object with that mission id" : "no such weapon");
        return false;
    }
    wpn_InitSlot(&f->slot, def, f->shooter);
    f->shooter->inventory = &f->slot;
    wpn_SetAmmo(300, def->ammoClass, f->shooter);
    if (def->clipSlot) wpn_SetClipSlotRounds(def->clipSlot, f->shooter, def->clipSize);
    else f->slot.clip = def->clipSize;
    return true;
}

// The player-driven person under the recording's control: place, action, stance, hit points and
// the HUD's status of it.
bool g_printPlayer = false;
void reportPlayer() {
    DCB* p = localperson_State.object;
    if (!p || !p->def_index || p->think != organic_PlayerThink) return;
    hud_Draw(p);
    const HudStatus& h = hud_Status;
    std::printf(
        "  player at %.3f %.3f %.3f action %d stance %d hp %d flags 0x%X hud speed %d stance %d health %d "
        "magazines %d rounds %d ladder %d\n",
        p->pos[0] / 65536.0, p->pos[1] / 65536.0, p->pos[2] / 65536.0, p->goal_id, p->hold_point[2], p->hit_points,
        p->flags, h.speed, h.stance, h.health, h.magazines, h.rounds, (p->flags & PERSON_ON_LADDER) ? 1 : 0);
}

// Every AI vehicle's block: states, alert levels, route point, target, attackers, rounds and
// readiness, then the vehicle module's digest.
void reportVehicles() {
    int32_t count = 0;
    for (const AIVehicleBlock& b : aiveh_State.blocks) {
        if (!b.owner) continue;
        ++count;
        const DCB* v = b.owner;
        std::printf(
            "  vehicle %d %s state %d/%d/%d alert %d/%d route %d:%d:%d target %d attackers %d rounds %d/%d "
            "ready 0x%08X mounts %d/%d/%d guns %d period %d\n",
            v->mission_id, b.params ? b.params->name : "-", b.state, b.nextState, b.homeState, b.requestedAlert,
            b.alert, b.route.kind, b.route.path, b.route.point, b.target ? b.target->mission_id : 0, v->attacker_count,
            b.rounds[0], b.rounds[1], b.readiness, b.mountCount[0], b.mountCount[1], b.flareCount, b.gunCount,
            b.period);
    }
    if (count)
        std::printf("  vehicles %d queue %d params %d digest 0x%08X\n", count, aiveh_State.queueCount,
                    aiveh_State.cacheCount, aiveh_Digest());
}

void traceVehicleMessage(const AIVehMessage* m, int32_t delivered, uint32_t pump) {
    std::printf("  aiveh %s kind %d code %d block %d delay %.3f arg %d pump %u\n", delivered ? "deliver" : "post",
                m->kind, m->code, m->block, static_cast<double>(m->delay), m->argument, pump);
}

// The HUD's direction display and marks: rings A and B (lit sectors as 0/1 digits), the running
// blink timers, the used damage markers, tracked objects and marker-table entries.
bool g_printHud = false;
bool g_printTeams = false;
void reportHud() {
    char ringA[kHudSectors + 1] = {}, ringB[kHudSectors + 1] = {};
    for (int32_t k = 0; k < kHudSectors; ++k) {
        ringA[k] = char('0' + (hud_State.ringA[k] & 1));
        ringB[k] = char('0' + (hud_State.ringB[k] & 1));
    }
    int32_t damage = 0, marks = 0;
    for (const HudDamageMarker& d : hud_State.damage) damage += d.life > 0;
    for (int32_t i = 0; i < 2 * kHudMarkersPerTable; ++i) marks += hud_MarkerAt(i)->object != -1;
    std::printf("  hud rings %s %s timers", ringA, ringB);
    for (int32_t t : hud_State.timer) std::printf(" %d", t);
    std::printf(" damage %d tracked %d marks %d\n", damage, hud_State.trackedCount, marks);
}

void report(int32_t tick) {
    int32_t doors[4];
    world_CountDoorStates(doors);
    std::printf("tick %d people %d items %d decorations %d markers %d crc 0x%08X digest 0x%08X doors %d/%d/%d/%d\n",
                tick, dcb_Arrays.peopleCount, dcb_Arrays.itemCount, dcb_Arrays.decorationCount, dcb_Arrays.markerCount,
                world_GetMissionCrc(), mission_WorldDigest(), doors[0], doors[1], doors[2], doors[3]);
    reportPeople();
    reportBrains();
    reportVehicles();
    if (g_printPlayer) reportPlayer();
    if (g_printHud) reportHud();
    if (g_printTeams) reportTeams();
}

// The mission script's "opendoors" / "closedoors" on every object whose event is the door's or
// the target's.
void doorAction(int32_t event) {
    for (DCB* array : {dcb_Arrays.items, dcb_Arrays.decorations}) {
        const int32_t count = array == dcb_Arrays.items ? dcb_Arrays.itemCount : dcb_Arrays.decorationCount;
        for (int32_t i = 0; i < count; ++i)
            if (array[i].event == class_door_event || array[i].event == class_target_event)
                array[i].event(&array[i], event, 0);
    }
}

// Where the loose takeable items ended.
void reportLoose() {
    for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i) {
        const DCB* it = &dcb_Arrays.items[i];
        if (it->def_index && it->def && (it->def->attributes & ITEMATTR_TAKEABLE))
            std::printf("loose %d z %.3f %s\n", dcb_PersonIndex(it), it->pos[2] / 65536.0,
                        it->think == think_Fall ? "falling" : "resting");
    }
}

// Takeable items (flags and the like) start loose: they fall onto whatever is below them, ride it
// when it is an object, and rest on the terrain otherwise.
void fallLooseTakeables() {
    for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i) {
        DCB* it = &dcb_Arrays.items[i];
        if (it->def_index && it->def && (it->def->attributes & ITEMATTR_TAKEABLE) && !(it->flags & DCB_HELD))
            it->think = think_Fall;
    }
}

// The player's command handler, printing what it is given before handing it on.
InputCommandFn g_playerCommand = nullptr;
struct SavedInput {
    InputCommandFn command;
    InputFrameFn frame;
} g_savedInput{};
int32_t traceCommand(DCB* object, int32_t command, int32_t p1, int32_t p2, int32_t p3) {
    std::printf("tick %d command %d %d %d %d%s\n", mission_tick, command, p1, p2, p3,
                cmd_CurrentAlternate() ? " alt" : "");
    return g_playerCommand ? g_playerCommand(object, command, p1, p2, p3) : 0;
}

// Commands: the table arranged, the mission start, then playback and recording as the mission
// start begins them.
bool startCommands(bool record) {
    cmd_ArrangeTable();
    cmd_MissionStart();
    if (record && !rec_OpenNext()) {
        std::fprintf(stderr, "world_run: no free recording name\n");
        return false;
    }
    if (record) std::printf("recording %s\n", rec_RecordingName());
    cmd_FlushInput();
    // The person under control answers as a soldier whatever its definition's input class, and
    // holds the first player slot.
    DCB* p = localperson_State.object;
    if (p && p->def) {
        p->flags |= DCB_PLAYER_SLOT;
        p->owner_slot = 0;
        g_savedInput = {p->def->inputCommand, p->def->inputFrame};
        g_playerCommand = player_TroopCommand;
        p->def->inputCommand = traceCommand;
        p->def->inputFrame = player_TroopFrame;
    }
    return true;
}

// world_run runs no server: the stance requests the commands sent (message 29) get the answer the
// server's person-state relay gives (message 0x39), before the next frame.
void relayStances() {
    for (int32_t i = 0; i < client_OutgoingCount; ++i) {
        const ClientMessage& m = client_Outgoing[i];
        const int32_t index = localperson_State.object ? dcb_PersonIndex(localperson_State.object) - 1 : -1;
        if (m.type != 29 || m.size < 2 || index < 0) continue;
        uint8_t b[4];
        put_u16le(b, static_cast<uint16_t>(index));
        std::memcpy(b + 2, m.data, 2);
        client_OnPersonCode(nullptr, b, 4);
    }
    client_ClearOutgoing();
}

void commandFrame(int32_t t) {
    missionclock_State.tick = t;
    cmd_ProcessFrame(t);
    relayStances();
    if (localperson_State.object)
        std::printf("tick %d intent 0x%X person_flags 0x%X\n", t, cmdact_State.intent,
                    localperson_State.object->person_flags);
}

struct Kill {
    long long id, tick;
};
std::vector<Kill> g_kills;

bool killed(int32_t id) {
    for (const Kill& k : g_kills)
        if (k.id == id) return true;
    return false;
}

const char* wreckState(const DCB* o) {
    if (o->think == destroy_WreckFall || o->think == aiveh_CrashThink) return "falling";
    if (o->think == aiveh_WreckSettleThink) return "settling";
    if (o->think == destroy_SinkType5 || o->think == destroy_SinkType6 || o->think == destroy_SinkType7 ||
        o->think == destroy_SinkType8)
        return "sinking";
    return "resting";
}

// Kills as the mission's "killSSN" action does; the object's class breaks it at its next
// decisions.
void kill(long long id) {
    DCB* o = dcb_FindById(static_cast<int32_t>(id));
    if (!o || !o->def) {
        std::printf("kill %lld: no such object\n", id);
        return;
    }
    const bool breakable = o->def->category != 3 && o->def->category != 4;
    mission_KillBySerial(static_cast<int32_t>(id));
    std::printf("kill %lld %s unit %d %s\n", id, o->def->name, o->def->unit_type,
                breakable ? wreckState(o) : "triggered");
}

struct RouteOrder {
    long long id = 0, a = 0, b = 0, tick = 0;  // --route: person, goal node; --danger: link a -> b
};

bool parseRoute(const char* text, RouteOrder* out) {
    const char* colon = std::strchr(text, ':');
    const char* at = colon ? std::strchr(colon, '@') : nullptr;
    if (!colon || !at) return false;
    const std::string first(text, static_cast<size_t>(colon - text)),
        second(colon + 1, static_cast<size_t>(at - colon - 1));
    return parseInt(first.c_str(), 0, 0x7FFFFFFF, &out->a) && parseInt(second.c_str(), 0, 0xFFFF, &out->b) &&
           parseInt(at + 1, 1, 0x7FFFFFFF, &out->tick);
}

// Plans the person's route from the node nearest it to a goal node, as its motion code would,
// and prints the route with each link's attribute byte (1 jump, 8 ladder).
void route(const RouteOrder& r) {
    DCB* p = dcb_FindById(static_cast<int32_t>(r.a));
    if (!p || !ainav_GetPath(p)) {
        std::printf("route %lld: no such person\n", r.a);
        return;
    }
    const int32_t start = ainav_FindNearestNode(p->pos, 0x80000, nullptr);
    const int32_t found = ainav_FindPath(p, start, static_cast<int32_t>(r.b));
    const NavPath* path = ainav_GetPath(p);
    std::printf("route %lld start %d goal %lld result %d:", r.a, start, r.b, found);
    int32_t from = start;
    for (int32_t i = path->count - 1; found && i >= 0; --i) {
        const int32_t to = path->entries[i];
        std::printf(" %d(%d)", to, ainav_GetLinkFlags(from, ainav_FindLink(from, to)));
        from = to;
    }
    std::printf("\n");
    ainav_GetPath(p)->valid = 0;  // the person plans its own moves again
}

// Hands the person over to its brain with a guard task, as a squad order would.
void guard(long long id) {
    DCB* p = dcb_FindById(static_cast<int32_t>(id));
    AIBrain* b = p ? ai_GetBrain(p) : nullptr;
    if (!b) return;
    p->person_ext->order_value1 = ORDER_BRAIN;
    auto* task = new _AITaskGuard(b, b->team);
    std::memcpy(task->pos, p->pos, sizeof task->pos);
    b->SetTask(task);
    std::printf("guard %lld at node %d\n", id, p->person_ext->cur_node);
}

// One step's wrecks, pieces and sounds.
void reportWrecks(int32_t tick) {
    int32_t wrecks = 0, sounds = 0;
    std::string list;
    for (DCB* array : {dcb_Arrays.items, dcb_Arrays.decorations}) {
        const int32_t count = array == dcb_Arrays.items ? dcb_Arrays.itemCount : dcb_Arrays.decorationCount;
        for (int32_t i = 0; i < count; ++i) {
            const DCB* o = &array[i];
            if (!o->def_index) continue;
            if (o->death_tick && o->def && o->def->category == 4) {  // a squib's firing copy
                char one[64];
                std::snprintf(one, sizeof one, " squib %d shots %d", o->mission_id, squib_GetState(o).shotsLeft);
                list += one;
                continue;
            }
            if (!(o->flags & DCB_DESTROYED) || !killed(o->mission_id)) continue;
            ++wrecks;
            char one[96];
            std::snprintf(one, sizeof one, " %d:%s:%.2f", o->mission_id, wreckState(o), o->pos[2] / 65536.0);
            list += one;
        }
    }
    for (int32_t i = 0; i < kObjSoundSlots; ++i) sounds += objsnd_Slot(i)->object != nullptr;
    std::printf("step %d wrecks %d pieces %d sounds %d digest 0x%08X%s\n", tick, wrecks, debris_LiveCount(), sounds,
                mission_WorldDigest(), list.c_str());
}

// Starts playing the recording as the program's playback finds it: a name is looked for in the
// data folder (its case matched by the file layer), an absolute path is taken as it is.
bool startPlayback(const char* folder, const std::string& recording) {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    if (ec || chdir(folder) != 0) return false;
    const bool playing = rec_StartPlayback(recording.c_str()) != 0;
    return chdir(here.c_str()) == 0 && playing;
}

}  // namespace

int main(int argc, char** argv) {
    main_RegisterClasses();         // the item classes and models bind the game's functions
    program_InstallGameCommands();  // the commands and characters reach the game as in the program
    if (argc < 4) return usage();
    long long ticks = 0, seed = 0, waterLevel = 0, waterTick = -1;
    bool client = false, record = false, networked = false;
    std::string play, pilotFile;
    std::vector<FireOrder> fires;
    fires.reserve(kMaxFireOrders);
    std::vector<Kill>& kills = g_kills;
    std::vector<TouchOrder> touches;
    std::vector<ManOrder> mans;
    std::vector<LaunchOrder> launches;
    std::vector<Kill> crouches;
    std::vector<Kill> guards;
    std::vector<RouteOrder> routes, dangers;
    std::vector<Kill> vehicleHits;
    std::vector<fixtures::EvacOrder> evacs;
    if (!parseInt(argv[3], 0, 0x7FFFFFFF, &ticks)) return usage();
    for (int i = 4; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--client")) {
            client = true;
        } else if (!std::strcmp(argv[i], "--record")) {
            record = true;
        } else if (!std::strcmp(argv[i], "--play") && i + 1 < argc) {
            play = argv[++i];
        } else if (!std::strcmp(argv[i], "--kill") && i + 1 < argc) {
            const char* at = std::strchr(argv[++i], '@');
            if (!at) return usage();
            const std::string id(argv[i], static_cast<size_t>(at - argv[i]));
            Kill k{};
            if (!parseInt(id.c_str(), 1, 0x7FFFFFFF, &k.id) || !parseInt(at + 1, 1, 0x7FFFFFFF, &k.tick))
                return usage();
            kills.push_back(k);
        } else if (!std::strcmp(argv[i], "--water") && i + 1 < argc) {
            const char* at = std::strchr(argv[++i], '@');
            if (!at) return usage();
            const std::string level(argv[i], static_cast<size_t>(at - argv[i]));
            if (!parseInt(level.c_str(), -1000, 1000, &waterLevel) || !parseInt(at + 1, 1, 0x7FFFFFFF, &waterTick))
                return usage();
        } else if (!std::strcmp(argv[i], "--vhit") && i + 1 < argc) {
            const char* at = std::strchr(argv[++i], '@');
            if (!at) return usage();
            Kill c{};
            if (!parseInt(std::string(argv[i], static_cast<size_t>(at - argv[i])).c_str(), 1, 0x7FFFFFFF, &c.id) ||
                !parseInt(at + 1, 1, 0x7FFFFFFF, &c.tick))
                return usage();
            vehicleHits.push_back(c);
        } else if (!std::strcmp(argv[i], "--crouch") && i + 1 < argc) {
            const char* at = std::strchr(argv[++i], '@');
            if (!at) return usage();
            Kill c{};
            if (!parseInt(std::string(argv[i], static_cast<size_t>(at - argv[i])).c_str(), 1, 0x7FFFFFFF, &c.id) ||
                !parseInt(at + 1, 1, 0x7FFFFFFF, &c.tick))
                return usage();
            crouches.push_back(c);
        } else if (!std::strcmp(argv[i], "--guard") && i + 1 < argc) {
            const char* at = std::strchr(argv[++i], '@');
            if (!at) return usage();
            Kill g{};
            if (!parseInt(std::string(argv[i], static_cast<size_t>(at - argv[i])).c_str(), 1, 0x7FFFFFFF, &g.id) ||
                !parseInt(at + 1, 1, 0x7FFFFFFF, &g.tick))
                return usage();
            guards.push_back(g);
        } else if (!std::strcmp(argv[i], "--route") && i + 1 < argc) {
            routes.emplace_back();
            if (!parseRoute(argv[++i], &routes.back())) return usage();
        } else if (!std::strcmp(argv[i], "--danger") && i + 1 < argc) {
            dangers.emplace_back();
            if (!parseRoute(argv[++i], &dangers.back())) return usage();
        } else if (!std::strcmp(argv[i], "--event") && i + 1 < argc) {
            fixtures::EvacOrder o;
            std::string problem;
            if (!fixtures::evac_ParseOrder(argv[++i], &o, &problem)) {
                std::fprintf(stderr, "world_run: --event %s: %s\n", argv[i], problem.c_str());
                return 2;
            }
            evacs.push_back(o);
        } else if (!std::strcmp(argv[i], "--pilot") && i + 1 < argc) {
            pilotFile = argv[++i];
        } else if (!std::strcmp(argv[i], "--teams")) {
            g_printTeams = true;
            aiteam_State.hooks.scheduleRadio = wac_ScheduleAction;  // as the program installs it
        } else if (!std::strcmp(argv[i], "--hud")) {
            g_printHud = true;
        } else if (!std::strcmp(argv[i], "--networked")) {
            networked = true;
        } else if (!std::strcmp(argv[i], "--hits") && i + 1 < argc) {
            long long hits = 0;
            if (!parseInt(argv[++i], 0, 1000, &hits)) return usage();
            g_hits = static_cast<int32_t>(hits);
        } else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
            if (!parseInt(argv[++i], 0, 0xFFFFFFFFll, &seed)) return usage();
        } else if (!std::strcmp(argv[i], "--fire") && i + 1 < argc && fires.size() < kMaxFireOrders) {
            fires.emplace_back();
            if (!parseFire(argv[++i], &fires.back())) return usage();
        } else if (!std::strcmp(argv[i], "--touch") && i + 1 < argc && touches.size() < kMaxFireOrders) {
            touches.emplace_back();
            if (!parseTouch(argv[++i], &touches.back())) return usage();
        } else if (!std::strcmp(argv[i], "--man") && i + 1 < argc && mans.size() < kMaxFireOrders) {
            mans.emplace_back();
            if (!parseMan(argv[++i], &mans.back())) return usage();
        } else if (!std::strcmp(argv[i], "--launch") && i + 1 < argc && launches.size() < kMaxFireOrders) {
            launches.emplace_back();
            if (!parseLaunch(argv[++i], &launches.back())) return usage();
        } else if (!std::strcmp(argv[i], "--trace")) {
            g_trace = true;
        } else {
            return usage();
        }
    }
    const char* mission = argv[2];
    if (!play.empty()) {
        // Playback begins before the mission loads: the recording names the mission.
        errno = 0;
        if (!startPlayback(argv[1], play)) {
            std::fprintf(stderr, "world_run: cannot play %s in %s: %s\n", play.c_str(), argv[1],
                         errno ? std::strerror(errno) : "not a recording the game plays");
            return 1;
        }
        if (fe_Session.missionFile[0]) mission = fe_Session.missionFile;
    } else if (record) {
        // The session names its mission before the recording starts, as the game's mission start
        // does, so the recording's header names what to play back.
        if (std::strlen(mission) >= sizeof fe_Session.missionFile || !util_IsPlainFileName(mission)) {
            std::fprintf(stderr, "world_run: a recording cannot name the mission %s\n", mission);
            return 1;
        }
        str_Copy(fe_Session.missionFile, sizeof fe_Session.missionFile, mission);
    }
    const bool commands = record || !play.empty();
    g_printPlayer = commands;
    fixtures::ToolFolder folder;
    if (!fixtures::tool_LoadMission(folder, "world_run", argv[1], mission, static_cast<uint32_t>(seed), client))
        return 1;
    if (commands && !startCommands(record)) return 1;
    fallLooseTakeables();
    // The weapons fired, the squibs' weapons and ammunition, the powerups touched.
    if (!fires.empty() || !kills.empty() || !touches.empty() || !mans.empty() || !launches.empty()) {
        char line[64] = "";
        fixtures::tool_WatchDefinitionErrors();
        const int32_t weapons = wpn_MissionLoad(line);
        if (weapons != 0 && !fires.empty()) {
            std::fprintf(stderr, "world_run: weapon.def: %s\n", fixtures::tool_WeaponDefProblem(weapons).c_str());
            fixtures::tool_UnloadMission();
            return 1;
        }
        for (FireOrder& f : fires)
            if (!equip(&f)) {
                fixtures::tool_UnloadMission();
                return 1;
            }
    }
    for (TouchOrder& o : touches) {
        o.who = dcb_FindById(static_cast<int32_t>(o.person));
        o.item = dcb_FindById(static_cast<int32_t>(o.powerup));
        if (!o.who || !o.item || !powerup_DefOf(o.item)) {
            std::fprintf(stderr, "world_run: --touch: %s\n",
                         !o.who ? "no person with that mission id" : "no powerup with that mission id");
            fixtures::tool_UnloadMission();
            return 1;
        }
    }
    for (ManOrder& o : mans) {
        o.who = dcb_FindById(static_cast<int32_t>(o.person));
        o.weapon = dcb_FindById(static_cast<int32_t>(o.gun));
        if (!o.who || !o.weapon || !ord_GetEmplacedWeapon(o.weapon)) {
            std::fprintf(stderr, "world_run: --man: %s\n",
                         !o.who ? "no person with that mission id" : "no gun with that mission id");
            fixtures::tool_UnloadMission();
            return 1;
        }
        ord_GunSpawn(o.weapon);  // the weapon definitions are loaded now
    }
    armMinefields();
    if (!pilotFile.empty()) {
        std::vector<fixtures::PilotLine> lines;
        std::string problem;
        if (!fixtures::pilot_ReadFile(pilotFile, &lines, &problem) ||
            !fixtures::pilot_Start(lines, networked || client)) {
            std::fprintf(stderr, "world_run: --pilot: %s\n",
                         problem.empty() ? "the mission has no gunship" : problem.c_str());
            fixtures::tool_UnloadMission();
            return 1;
        }
    }
    if (!evacs.empty()) fixtures::evac_Start();
    if (g_trace) round_State.eventHook = printEvent;
    if (g_trace) ainav_State.onSearch = traceSearch;
    std::printf("ai nodes %d\n", ainav_GetNodeCount());
    for (const Kill& g : guards)
        if (DCB* p = dcb_FindById(static_cast<int32_t>(g.id)); !p || !p->person_ext || !ai_GetBrain(p)) {
            std::fprintf(stderr, "world_run: --guard: no person with that mission id\n");
            fixtures::tool_UnloadMission();
            return 1;
        }
    if (g_trace) aiveh_State.trace = traceVehicleMessage;
    debris_Clear();
    destroy_ClearStates();
    particle_SeedRandom(static_cast<uint32_t>(seed));
    long long firstKill = 0x7FFFFFFF;
    for (const Kill& k : kills) firstKill = std::min(firstKill, k.tick);
    if (g_hits) organic_State.outputs.launch = hitTarget;
    if (networked && !client) server_SetNetworked(1);
    events_Clear();
    report(0);
    for (int32_t t = 1; t <= ticks; ++t) {
        for (FireOrder& f : fires)
            if (t >= f.tick && t < f.tick + f.held) wpn_Trigger(&f.slot, kFireCommand, 0);
        if (t % 124 == 1) doorAction(OBJ_EVENT_OPEN);
        if (t % 124 == 62) doorAction(OBJ_EVENT_CLOSE);
        if (!client) {  // the server frame's part
            world_ClearNoiseList();
            world_AgeNoiseAreas();
        }
        missionclock_State.tick = t;
        if (g_trace) std::printf("tick %d\n", t);
        if (commands) commandFrame(t);
        for (const Kill& k : kills)
            if (k.tick == t) kill(k.id);
        for (const LaunchOrder& l : launches)
            if (l.tick == t) launch(l);
        for (const Kill& g : guards)
            if (g.tick == t) guard(g.id);
        for (const RouteOrder& d : dangers)
            if (d.tick == t) {
                ainav_AddLinkDanger(static_cast<int32_t>(d.a), static_cast<int32_t>(d.b), 0x1900000);
                std::printf("danger %lld -> %lld: %d\n", d.a, d.b,
                            ainav_GetLinkDanger(static_cast<int32_t>(d.a), static_cast<int32_t>(d.b)));
            }
        for (const RouteOrder& r : routes)
            if (r.tick == t) route(r);
        for (const Kill& h : vehicleHits) {
            DCB* v = h.tick == t ? dcb_FindById(static_cast<int32_t>(h.id)) : nullptr;
            if (!v || !v->vehicle_ai || !v->event) continue;
            v->last_attacker = localperson_State.object;
            std::printf("  vhit %lld\n", h.id);
            v->event(v, OBJ_EVENT_HIT, 0);
        }
        for (const Kill& c : crouches)
            if (t >= c.tick)
                if (DCB* p = dcb_FindById(static_cast<int32_t>(c.id))) p->person_flags |= 0x20;
        if (!pilotFile.empty()) fixtures::pilot_BeforeTick(t);
        frame_WorldTick(t);
        if (!pilotFile.empty()) fixtures::pilot_AfterTick(t);
        if (g_printTeams) reportThrows(t);
        if (!evacs.empty()) fixtures::evac_Tick(evacs, t);
        // What the HUD frame runs each frame: the blink timers and the damage rings.
        if (g_printHud) {
            hud_RunTimers(int32_t(t));
            hud_TickDamageMarkers(int32_t(t));
        }
        wpn_TickAll();
        for (FireOrder& f : fires) {
            if (g_trace && f.slot.state != f.lastState) {
                int32_t pool = 0, clip = 0;
                wpn_GetRoundsTotal(&f.slot, f.shooter, &pool, &clip);
                std::printf("  slot %lld %s -> %s clip %d pool %d\n", f.missionId,
                            f.lastState < 0 ? "-" : wpn_StateName(f.lastState), wpn_StateName(f.slot.state), clip,
                            pool);
            }
            f.lastState = f.slot.state;
        }
        for (ManOrder& o : mans) {
            if (t == o.tick)
                std::printf("  man %lld by %lld %s\n", o.gun, o.person,
                            ord_UseEmplaced(o.who, o.weapon, 1) ? "seated" : "refused");
            if (t >= o.tick) reportGun(&o);
        }
        for (TouchOrder& o : touches) {
            if (t == o.tick) {
                if (o.hp >= 0) o.who->hit_points = static_cast<int16_t>(o.hp);
                const int16_t before = o.who->hit_points;
                powerup_Touch(o.item, o.who);
                std::printf("  touch %lld by %lld hp %d -> %d of %d\n", o.powerup, o.person, before, o.who->hit_points,
                            dcb_GetMaxHitPoints(o.who));
            }
        }
        for (TouchOrder& o : touches) {
            // One report per powerup, after the tick's touches: from its first order.
            bool first = true;
            for (const TouchOrder& e : touches) {
                if (&e == &o) break;
                if (e.powerup == o.powerup) first = false;
            }
            if (first && t >= o.tick) reportTouch(&o, t);
        }
        if (g_trace) traceRounds();
        if (t >= firstKill) reportWrecks(t);
        if (g_trace && g_printPlayer) reportPlayer();
        if (t == waterTick) env_State.waterHeight = static_cast<int32_t>(waterLevel * 65536);
        if (t % 62 == 0 || t == ticks) {
            report(t);
            if (!pilotFile.empty()) fixtures::pilot_Report(t, networked || client);
            if (!evacs.empty()) fixtures::evac_Report(t);
        }
    }
    if (commands) {
        if (localperson_State.object && localperson_State.object->def) {
            localperson_State.object->def->inputCommand = g_savedInput.command;
            localperson_State.object->def->inputFrame = g_savedInput.frame;
        }
        rec_StopRecording();
        rec_StopPlayback();
    }
    reportLoose();
    round_State.eventHook = nullptr;
    ainav_State.onSearch = nullptr;
    aiveh_State.trace = nullptr;
    fixtures::tool_UnloadMission();
    return 0;
}
