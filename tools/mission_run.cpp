// Runs "Game Loop" headless on a data folder: mission_run <folder> <mission> [--seed N] [--frames N]
// [--flags n,h,l]. The real mission start, then one frame, four ticks and one draw a pass (the
// clock is the pass count), on the null device with no sound. Every 62 frames it prints the frame
// counter, the events fired, the win, lose and directive bits and V0-V7; at the end the exit code,
// the winner, the next state and the mission digest (mission_Digest: the world's, the AI vehicles',
// the events', the script's state block, the frame counter and the exit code). Each line also shows
// the script's run number, the IFs passed since the line before, V10 (the common script's run count)
// and G0. The flags are the kind of game: networked, host, local player (default 0,1,1: single play).
// The picture is drawn on the null device every 16th frame. --defeat kills the local player at frame 62 (the defeat ending follows); --cine prints the
// cinematic's events (kind, start and finish tick) whenever its list changes, and every cinematic
// tick the active camera and its pose. The last line adds the cinematic's tick, mode, ending phase
// and step count.
// --save F writes the game at frame F to "run_save.bmx" in the folder (and re-seeds the generators
// there, as the start that reads it back does); --load FILE restarts the mission at the first frame
// and reads the file, running on from its frame counter up to the same --frames; both lines add
// "state S", the state digest as a save keeps it (save_StateDigest). --dump writes, at the save and
// at the load, "dump_save.txt" / "dump_load.txt": the digest's parts, the rounds a save keeps, the AI
// teams with their members, the AI vehicles' parameter cache, and each used object's digest words,
// one line an object, so the two can be compared line by line.
// --keys M,M,Esc@F presses the map key (M) and Escape (Esc) as commands, one a frame from frame 1, or
// from frame F for a key written KEY@F; after each it prints the command map's open flag, tab and
// map mode. A key written C<number>[:A1[:A2]]@F-G gives that game command (with its arguments) on
// every frame from F to G, as a held key does. When the player flies a gunship, every 10th frame
// prints it ("pilot frame ... pos X Y Z flags ... cannon ... farp menu ... heading DEGREES").
// --fight prints, with each status line, the local player's hit points, place and side, the live
// people of each side, the player's yaw (0..65535), each person that has the player for its target
// ("aim") and each AI vehicle that has ("hunt", with the rounds it has fired in the run as "rounds
// P/S", primary and secondary, and how many of them struck the player as "hits N").
// --census prints, once the mission has started and again at the end, what it stands on and
// holds: the map's extent from its sector map, the lowest and highest ground and the share under the
// water (sampled every 4 units over the extent), the environment's time of day (1 dawn .. 4 night)
// and fog distance, each building with the interior parts it registered, whether it has its model
// and whether a point on its floor is indoors, the placed objects with and without their models
// (and, of those whose definition has a wreck model, how many hold it) and what the world pass would
// draw in four level views round the player, the people of each side, the vehicles with an AI of
// their own and the transport runs under way; for a building with doors, its first door's state, how
// far it is open, its leaf's turn against the shell and how often it opened.
// --door ID@F[:P] puts the local player (or the person with mission id P), at frame F and again 70
// frames later, where the closed leaf of that building's first door stands (the neighbour lists
// gathered anew), and prints the door (state, how far open, the leaf's turn)
// and the person's place in the building's frame on the frame after each placing and two frames
// after the second.
// --then MISSION (repeatable) plays another mission in the same process once the one before has
// ended (its tear-down run), with the same seed, frames and kind of game, as a player going back to
// the menus and on to the next one. After each mission's end line it prints what holds models
// ("models N held H stale S": the cached models, the pointers to models the definitions, the HUD,
// the sky, the foliage, the scenery groups and the objects keep, and how many of those are not in the
// cache), and again once the tear-down has run ("cleared models N held H").
// --keys Key:NAME@F[-G] holds a keyboard key from frame F to G (PgUp, PgDn, Ins, Num0, Num1, Num3,
// NumPlus, NumMinus, Space, I, V, W, S, A, D, Q, E, or a virtual-key code as 0x21): the command
// table's binding of the key gives the command, as the player's key does. Mouse:DX@F-G moves the
// mouse DX points to the right (left when negative) on every frame from F to G, as a hand does
// (ranges that overlap add up).
// Further --keys: Fire (the fire command, once; Fire*N fires on N frames in a row), Reload, Scope,
// Binoc, Nvg, the weapon keys 1 to 9, Primary, Sidearm, Frag (the fragmentation grenades), Hold
// (the right button pressed: a throw starts), Throw (its release) and Crouch, each as the player's key would run it; each prints the current weapon's clip and
// pool rounds.
// --loadout NAME,NAME,... gives the local player those weapons, as a pilot's loadout does.
// --skipcine F ends any cinematic on the frames up to F, as a player skipping the opening sees the
// mission at once.
// --report F,F,... draws frame F (as well as every 16th) with the frame report on and prints what
// it drew, one "drew F: KIND NAME DETAIL VALUE" line a thing, then "particles F: N", the live
// particle systems.
// --place X,Y,H@F puts the local player on the ground at (X, Y) metres facing H degrees (0 east,
// 90 north) at frame F, the neighbour lists gathered anew, as a player who walked there stands.
// --size WxH draws on a null device of that size (640x480 without it).
// --hudfit F puts three chat lines and three system lines (the newest a long sentence) on the HUD at
// frame F, draws that frame and prints "hudfit F WxH ok" when the title and the lines fit
// the screen without covering each other or the HUD's other elements, else one "hudfit F misfit
// ..." line a fault.
// --shots prints each round an AI person fires as it leaves the muzzle ("fired": its distance to the
// local player and its heading and pitch against the lines to his feet and to his middle) and what
// each such round strikes ("shot": its class, place and height over his feet).
// --watch ID,ID adds to each fight line those people's places and hit points ("watch ID@X,Y hpN").
// --play FILE plays back a recording ("kqvrc903.rcf") from the mission's start, its commands fed at
// their ticks as the program's "/p" feeds them.
// --pack reads the mission and all its data from the folder's packs only, as the program without "/D"
// reads a campaign mission, instead of the mission as a loose file and loose files first.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ai/aiveh.h"
#include "ai/brain.h"
#include "ai/farp.h"
#include "ai/gunship.h"
#include "ai/gunship_weapons.h"
#include "ai/nav.h"
#include "ai/seat.h"
#include "ai/team.h"
#include "ai/teamtask.h"
#include "ai/trun.h"
#include "character/cmd.h"
#include "character/cmdact.h"
#include "character/console.h"
#include "character/local_player.h"
#include "character/player.h"
#include "client/gunship_net.h"
#include "client/mp_controls.h"
#include "engine/file.h"
#include "engine/input.h"
#include "engine/math.h"
#include "engine/mem.h"
#include "engine/scramble.h"
#include "engine/sys.h"
#include "engine/text.h"
#include "engine/util.h"
#include "frontend/profile.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/frame_report.h"
#include "gfx/ghw.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "hud/cmap.h"
#include "hud/hud_frame.h"
#include "hud/hud_state.h"
#include "hud_fit.h"
#include "mission/cine.h"
#include "mission/cine_event.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "mission/mission_controls.h"
#include "mission/savegame.h"
#include "mission/wac_run.h"
#include "model_shot.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "particles/ptlmgr.h"
#include "platform/window.h"
#include "program/frame.h"
#include "program/gunship_hooks.h"
#include "program/loop.h"
#include "program/main.h"
#include "program/mission_frame.h"
#include "program/mission_hooks.h"
#include "program/sound_world.h"
#include "render/render_state.h"
#include "render/sky.h"
#include "render/trn_draw.h"
#include "render/visibility.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "terrain/view.h"
#include "tool_folder.h"
#include "weapons/ammopool.h"
#include "weapons/round.h"
#include "weapons/round_hit.h"
#include "weapons/weapondef.h"
#include "weapons/wpndigest.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "wire/mpwire.h"
#include "world/animmap.h"
#include "world/cam.h"
#include "world/class_scenery.h"
#include "world/dcb.h"
#include "world/debris.h"
#include "world/digest.h"
#include "world/door.h"
#include "world/element.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/services.h"
#include "world/tick.h"
#include "world/volume.h"
#include "world/world_state.h"

namespace {

// The frames --report draws and prints, and the frame being played.
struct RunReport {
    std::vector<long> frames;
    long now = 0;
    bool Wanted() const { return std::find(frames.begin(), frames.end(), now) != frames.end(); }
};
RunReport g_runReport;

bool parseReportFrames(const char* text, std::vector<long>* frames) {
    std::string list = text;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        long f = 0;
        if (!fixtures::parseCount(item.c_str(), 1, 1000000, &f)) return false;
        frames->push_back(f);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return !frames->empty();
}

// Every pointer to a model that outlives a frame, as the definitions, the HUD, the sky, the foliage,
// the scenery groups and the objects keep them; `stale` counts those that are not in the cache.
int32_t countHeldModels(int32_t* stale) {
    int32_t held = 0;
    *stale = 0;
    auto take = [&](const ModelNode* m) {
        if (!m) return;
        ++held;
        const ModelNode* n = model_State.list;
        while (n && n != m) n = n->next;
        if (!n) ++*stale;
    };
    for (const ModelNode* m : hud_State.model) take(m);
    for (int32_t i = 0; i < itemdef_Count(); ++i) {
        const ItemDef* d = itemdef_Get(i);
        if (!d) continue;
        for (const ModelNode* m : d->models) take(m);
        take(d->huskShadowModel);
        take(d->virtualDisplayModel);
    }
    for (int32_t i = 0; i < kWeaponDefMax; ++i) {
        const WeaponDef* w = wpn_GetRecord(i);
        if (!w) continue;
        for (const ModelNode* m : {w->viewModel, w->viewModelVariant, w->worldModel, w->handsModel}) take(m);
    }
    const SkyModels& sky = sky_State.models;
    for (const ModelNode* m : {sky.sun, sky.glare, sky.star, sky.glow}) take(m);
    for (const FoliageKind& k : trndraw_State.foliageKinds) take(k.model);
    for (uint16_t n = 1; class_TgrpModel(n); ++n) take(class_TgrpModel(n));
    for (const DcbSpan& span : dcb_ObjectArrays())
        for (int32_t i = 0; span.array && i < span.count; ++i)
            for (const ModelNode* m : {span.array[i].model, span.array[i].model_dead, span.array[i].model_husk_final,
                                       span.array[i].hand_model})
                take(m);
    return held;
}

void printStatus() {
    uint32_t win = 0, lose = 0, winDirective = 0, loseDirective = 0;
    event_GetWinLoseBits(&win, &lose);
    event_GetObjectiveBits(&winDirective, &loseDirective);
    std::printf("frame %d fired %d win %08x lose %08x directives %08x %08x V", mission_tick, event_State.firedCount,
                win, lose, winDirective, loseDirective);
    for (int v = 0; v < 8; ++v) std::printf(" %d", event_GetVar(v));
    // The script: its run number, the IFs passed since the last line, the common script's counters.
    static int32_t passedBefore = 0;
    std::printf(" script run %d ifs %d V10 %d G0 %d\n", wac_State.block.ticks, wac_State.passedIfs - passedBefore,
                event_GetVar(10), wac_State.block.g[0]);
    passedBefore = wac_State.passedIfs;
}

// The rounds each AI vehicle has launched in the run, primary and secondary, by its block, counted
// on the way to the launch, which is unchanged, and how many of them struck the local player. A
// block that changes hands starts again from 0.
struct VehicleRounds {
    const DCB* owner = nullptr;
    int32_t fired[2] = {0, 0};
    int32_t struckPlayer = 0;  // of those, the rounds that struck the local player
};
VehicleRounds g_vehicleRounds[kAivehBlocks];

VehicleRounds& vehicleRoundsOf(const AIVehicleBlock& b) {
    VehicleRounds& r = g_vehicleRounds[&b - aiveh_State.blocks];
    if (r.owner != b.owner) r = VehicleRounds{b.owner, {0, 0}, 0};
    return r;
}

void countVehicleLaunch(const PosRecord* muzzle, DCB* shooter, int32_t ammo) {
    const AIVehicleBlock* b = shooter ? shooter->vehicle_ai : nullptr;
    if (b && b >= aiveh_State.blocks && b < aiveh_State.blocks + kAivehBlocks) {
        // A vehicle whose two weapons share an ammunition counts its rounds as the primary's.
        const int32_t w = b->params && ammo == b->params->weapons[0].ammo ? 0 : 1;
        ++vehicleRoundsOf(*b).fired[w];
    }
    wpn_LaunchAmmo(muzzle, shooter, ammo);
}

// With --fight: the local player's hit points, place and side, and how many people of each side
// still live.
void printFight(const std::vector<long>& watched) {
    const DCB* p = localperson_State.object;
    int32_t alive[3] = {0, 0, 0};
    for (const DcbSpan& span : dcb_ObjectArrays())
        for (int32_t i = 0; span.array && i < span.count; ++i) {
            const DCB& o = span.array[i];
            if (o.person_ext && o.side < 3 && o.hit_points > 0 && !(o.flags & DCB_DESTROYED)) ++alive[o.side];
        }
    if (!p) {
        std::printf("fight no player alive %d %d %d\n", alive[0], alive[1], alive[2]);
        return;
    }
    std::printf("fight player hp %d at %d %d %d side %d alive %d %d %d yaw %d", p->hit_points, p->pos[0] >> 16,
                p->pos[1] >> 16, p->pos[2] >> 16, p->side, alive[0], alive[1], alive[2], (p->yaw >> 16) & 0xFFFF);
    // Who has the player for a target: mission id, place, action and hit points.
    for (int32_t i = 0; i < dcb_Arrays.peopleCount; ++i) {
        const DCB& o = dcb_Arrays.people[i];
        if (o.person_ext && o.person_ext->target == p)
            std::printf(" aim %d@%d,%d a%d hp%d", o.mission_id, o.pos[0] >> 16, o.pos[1] >> 16, o.goal_id,
                        o.hit_points);
    }
    // The AI vehicles that have the player for their target: mission id, place (x, y, height), state,
    // hit points, the rounds it has fired in the run (primary/secondary) and how many struck the player.
    for (const AIVehicleBlock& b : aiveh_State.blocks)
        if (b.owner && b.target == p) {
            const VehicleRounds& r = vehicleRoundsOf(b);
            std::printf(" hunt %d@%d,%d,%d s%d hp%d rounds %d/%d hits %d", b.owner->mission_id, b.owner->pos[0] >> 16,
                        b.owner->pos[1] >> 16, b.owner->pos[2] >> 16, b.state, b.owner->hit_points, r.fired[0],
                        r.fired[1], r.struckPlayer);
        }
    for (const long id : watched)
        for (int32_t i = 0; i < dcb_Arrays.peopleCount; ++i) {
            const DCB& o = dcb_Arrays.people[i];
            if (o.person_ext && o.mission_id == id)
                std::printf(" watch %d@%d,%d hp%d", o.mission_id, o.pos[0] >> 16, o.pos[1] >> 16, o.hit_points);
        }
    std::printf("\n");
}

// What the local player's rounds did: how many struck something (the ground, an object or a
// person), and how many of those struck a person or an item of another side.
struct PilotRounds {
    int32_t struck = 0, struckFoe = 0;
};
PilotRounds g_pilotRounds;

// With --shots: every round an AI person fires that strikes something, seen from the local player:
// the shooter, its horizontal distance to the player, what the round struck (0 ground, 3 a person;
// 9 a near miss heard by the player),
// how far from the shooter it struck, and its height over the player's feet and its side offset
// from the line between them there (all in centimetres).
bool g_printShots = false;
void printShot(const RoundEvent* e) {
    const DCB* me = localperson_State.object;
    const HitRecord* h = round_GetHitInfo();
    // A round that strikes the ground or a person has left the table by now, but its slot still
    // holds its record until the slot is taken again.
    const Round* r = round_FindById(e->roundId);
    for (int32_t i = 0; !r && round_GetRounds() && i < kRoundSlots; ++i)
        if (round_GetRounds()[i].id == e->roundId) r = &round_GetRounds()[i];
    const DCB* shooter = r ? r->shooter : (h && e->hitClass == 3 ? h->shooter : nullptr);
    if (!me || !shooter || !shooter->person_ext || (shooter->flags & DCB_PLAYER_SLOT)) return;
    const double sx = shooter->pos[0] / 65536.0, sy = shooter->pos[1] / 65536.0;
    const double px = me->pos[0] / 65536.0 - sx, py = me->pos[1] / 65536.0 - sy;
    const double hx = e->position[0] / 65536.0 - sx, hy = e->position[1] / 65536.0 - sy;
    const double d = std::sqrt(px * px + py * py);
    if (d <= 0) return;
    const double along = (hx * px + hy * py) / d, side = (hy * px - hx * py) / d;
    std::printf("shot tick %d by %d dist %.0f class %d at %.0f height %.0f side %.0f hp %d\n", mission_tick,
                shooter->mission_id, d * 100, e->kind == RoundEventKind::kNearMiss ? 9 : e->hitClass, along * 100,
                (e->position[2] - double(me->pos[2])) / 655.36, side * 100, me->hit_points);
}

// With --shots, each new round of an AI person as it leaves the muzzle: the shooter, its distance to
// the player, and how far (degrees) the round's heading and pitch lie from the line to the
// player's feet (his position) and from the line to the middle of his body.
uint16_t g_seenRounds[kRoundSlots] = {};
void printNewRounds() {
    const DCB* me = localperson_State.object;
    if (!me || !round_GetRounds()) return;
    for (int32_t i = 0; i < kRoundSlots; ++i) {
        const Round& r = round_GetRounds()[i];
        if (!round_InUse()[i] || g_seenRounds[i] == r.id + 1) continue;
        g_seenRounds[i] = uint16_t(r.id + 1);
        const DCB* s = r.shooter;
        if (!s || !s->person_ext || (s->flags & DCB_PLAYER_SLOT) || r.remainingAge < r.initialAge - 2) continue;
        const double x = r.obj.prev_pos[0] / 65536.0, y = r.obj.prev_pos[1] / 65536.0, z = r.obj.prev_pos[2] / 65536.0;
        const double dx = me->pos[0] / 65536.0 - x, dy = me->pos[1] / 65536.0 - y, dz = me->pos[2] / 65536.0 - z;
        const double d = std::sqrt(dx * dx + dy * dy), deg = 180.0 / 3.14159265358979;
        const double bearing = std::atan2(dy, dx) * deg, feet = std::atan2(dz, d) * deg,
                     middle = std::atan2(dz + 0.8, d) * deg;
        double yaw = double(r.obj.yaw) / 4294967296.0 * 360.0 - bearing,
               pitch = double(r.obj.pitch) / 4294967296.0 * 360.0;
        while (yaw > 180) yaw -= 360;
        while (yaw < -180) yaw += 360;
        std::printf("fired tick %d by %d dist %.2f muzzle %.2f yaw %+.2f pitch %+.2f feet %+.2f middle %+.2f\n",
                    mission_tick, s->mission_id, d, z - me->pos[2] / 65536.0, yaw, pitch, feet, middle);
    }
}

void countPilotRound(const RoundEvent* e) {
    if (g_printShots && e->kind != RoundEventKind::kBlast) printShot(e);
    if (e->kind != RoundEventKind::kHit) return;
    const Round* r = round_FindById(e->roundId);
    const DCB* me = localperson_State.object;
    // A round that strikes a person ends there, so its shooter is read from the hit record.
    const HitRecord* h = round_GetHitInfo();
    const AIVehicleBlock* b = h && h->shooter ? h->shooter->vehicle_ai : nullptr;
    if (me && e->hitClass == 3 && e->object == me && h->object == me && b && b >= aiveh_State.blocks &&
        b < aiveh_State.blocks + kAivehBlocks)
        ++vehicleRoundsOf(*b).struckPlayer;
    if (!r || !me || r->shooter != me) return;
    ++g_pilotRounds.struck;
    if (e->object && e->object != me && e->object->side != me->side && (e->hitClass == 2 || e->hitClass == 3))
        ++g_pilotRounds.struckFoe;
}

// The player's gunship, when the player flies one: its place in whole units, its flags (engine,
// gear, landed), its cannon rounds and rounds fired, whether the arming point's menu is open, its
// hit points, its current weapon (the player's inventory slot), its rounds made and striking, and
// its distance from the nearest arming pad (a 16.16 share of the pad's reach; under 0x1800 is on it)
// and how many AI vehicles have it for their target, and the mission id of the target it has locked
// (-1 without one).
void printPilot(long frame) {
    const DCB* g = localperson_State.object;
    if (!g || g != gunship_State.localGunship) return;
    const GunshipState* s = gunship_StateOf(const_cast<DCB*>(g));
    const InventorySlot* slot = player_CurrentSlot();
    int32_t hunted = 0;  // the AI vehicles that have the gunship for their target
    for (const AIVehicleBlock& b : aiveh_State.blocks) hunted += b.owner && b.target == g;
    int32_t stationRounds = 0;
    for (uint8_t st : s->stations) stationRounds += gunship_StationCount(st);
    const DCB* locked = gunship_LockedTarget(const_cast<DCB*>(g));
    const uint32_t heading = static_cast<uint32_t>((uint64_t{static_cast<uint32_t>(g->yaw)} * 360) >> 32);
    std::printf(
        "pilot frame %ld %s pos %d %d %d flags 0x%X cannon %d farp menu %d hp %d weapon %s stations %d "
        "rounds %d struck %d foe %d pad %d hunted %d lock %d heading %u\n",
        frame, g->def ? g->def->name : "", g->pos[0] >> 16, g->pos[1] >> 16, g->pos[2] >> 16, s->flags, s->cannonRounds,
        farp_State.menuOpen, g->hit_points, slot && slot->def ? slot->def->name : "-", stationRounds,
        gunshipwpn_State.rounds, g_pilotRounds.struck, g_pilotRounds.struckFoe, farp_PadDistance(g), hunted,
        locked ? locked->mission_id : -1, heading);
}

// The cinematic's list when it changed since the last call (its size and first start tell).
void printCineEvents() {
    static size_t lastCount = 0;
    static int32_t lastFirst = -1;
    const CinePlayer& c = cine_State;
    const int32_t first = c.events.empty() ? -1 : c.events.front()->start;
    if (c.events.size() == lastCount && first == lastFirst) return;
    lastCount = c.events.size(), lastFirst = first;
    std::printf("cine events %zu mode %d at tick %d\n", c.events.size(), c.mode, c.tick);
    for (const auto& e : c.events)
        std::printf("cine event kind %d start %d finish %lld%s\n", e->Kind(), e->start,
                    static_cast<long long>(e->start) + e->duration, e->temporary ? " temporary" : "");
}

void printCineTick() {
    static int32_t lastTick = -2;
    const CinePlayer& c = cine_State;
    if (!c.active || c.tick == lastTick) return;
    lastTick = c.tick;
    int32_t pos[3] = {}, angles[3] = {};
    cine_GetCameraPose(pos, angles);
    std::printf("cine tick %d camera %d pose %d %d %d %d %d %d bars %d drawn %d\n", c.tick, c.activeCamera, pos[0],
                pos[1], pos[2], angles[0], angles[1], angles[2], c.barsShown, c.frameDrawn);
}

constexpr int32_t kRunKeyRightPress = -2;  // the right button going down: a throw starts
constexpr int32_t kRunKeyboard = -3;       // a keyboard key held down through the input layer
constexpr int32_t kRunMouse = -4;          // the mouse moved sideways each frame through the input layer

struct RunKey {
    int32_t command;
    long frame;
    std::string name;
    long last = 0;  // a game command given every frame from `frame` to `last`
    int32_t param1 = 0, param2 = 0;
};

// "C258@1-90", "C259:0:-3000@100-140": game command 258 (with its two arguments) on every frame of
// the range, as a held key gives it.
bool parseCommandKey(const std::string& item, long frame, const std::string& range, RunKey* key) {
    long number = 0, first = frame, last = frame, a1 = 0, a2 = 0;
    const std::string body = item.substr(1);
    const size_t c1 = body.find(':');
    if (!fixtures::parseCount(body.substr(0, c1).c_str(), 1, 767, &number)) return false;
    if (c1 != std::string::npos) {
        const std::string rest = body.substr(c1 + 1);
        const size_t c2 = rest.find(':');
        a1 = std::strtol(rest.substr(0, c2).c_str(), nullptr, 10);
        if (c2 != std::string::npos) a2 = std::strtol(rest.substr(c2 + 1).c_str(), nullptr, 10);
    }
    const size_t dash = range.find('-');
    if (dash != std::string::npos && (!fixtures::parseCount(range.substr(0, dash).c_str(), 1, 1000000, &first) ||
                                      !fixtures::parseCount(range.substr(dash + 1).c_str(), first, 1000000, &last)))
        return false;
    *key = RunKey{static_cast<int32_t>(number), first, item, last, static_cast<int32_t>(a1), static_cast<int32_t>(a2)};
    return true;
}

// "Key:PgUp@10-90": the keyboard key goes down at frame 10 and up after frame 90 (after its frame
// without a range), as the player's finger holds it: the command table's binding decides what it
// does. Named keys, or any virtual-key code as "0x21".
bool parseKeyboardKey(const std::string& item, long frame, const std::string& range, RunKey* key) {
    static const struct {
        const char* name;
        int32_t vk;
    } kKeyNames[] = {{"PgUp", 0x21}, {"PgDn", 0x22},    {"Ins", 0x2D},      {"Num0", 0x60},  {"Num1", 0x61},
                     {"Num3", 0x63}, {"NumPlus", 0x6B}, {"NumMinus", 0x6D}, {"Space", 0x20}, {"I", 0x49},
                     {"V", 0x56},    {"W", 0x57},       {"S", 0x53},        {"A", 0x41},     {"D", 0x44},
                     {"Q", 0x51},    {"E", 0x45}};
    const std::string name = item.substr(4);
    long vk = -1;
    for (const auto& k : kKeyNames)
        if (name == k.name) vk = k.vk;
    if (vk < 0 && name.rfind("0x", 0) == 0) {
        char* end = nullptr;
        vk = std::strtol(name.c_str() + 2, &end, 16);
        if (!end || *end || vk <= 0 || vk > 254) return false;
    }
    if (vk < 0) return false;
    long first = frame, last = frame;
    const size_t dash = range.find('-');
    if (dash != std::string::npos && !fixtures::parseCount(range.substr(dash + 1).c_str(), first, 1000000, &last))
        return false;
    *key = RunKey{kRunKeyboard, first, item, last, static_cast<int32_t>(vk), 0};
    return true;
}

// "M,M,Esc@40": each key a frame after the one before (the first at frame 1) unless given its own.
bool parseKeys(const char* text, std::vector<RunKey>* keys) {
    std::string list = text;
    long next = 1;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        long frame = next;
        const size_t at = item.find('@');
        std::string range;
        if (at != std::string::npos) {
            range = item.substr(at + 1);
            if (!fixtures::parseCount(range.substr(0, range.find('-')).c_str(), 1, 1000000, &frame)) return false;
            item.resize(at);
        }
        long repeat = 1;
        const size_t star = item.find('*');
        if (star != std::string::npos) {
            if (!fixtures::parseCount(item.c_str() + star + 1, 1, 1000, &repeat)) return false;
            item.resize(star);
        }
        static const struct {
            const char* name;
            int32_t command;
        } kNamed[] = {{"M", CMD_MAP_TOGGLE},      {"Esc", CMD_ESCAPE},        {"Fire", CMD_ATTACK_1},
                      {"Throw", CMD_ATTACK_2},    {"Reload", CMD_MAGAZINE},   {"Scope", CMD_SCOPE},
                      {"Binoc", CMD_BINOCULARS},  {"Nvg", CMD_NVG},           {"Primary", CMD_PRIMARY},
                      {"Sidearm", CMD_SECONDARY}, {"Frag", CMD_FRAG_GRENADE}, {"Crouch", CMD_CROUCH},
                      {"Hold", kRunKeyRightPress}};
        int32_t command = -1;
        for (const auto& k : kNamed)
            if (item == k.name) command = k.command;
        // The weapon keys 1 to 9 by their digit.
        if (item.size() == 1 && item[0] >= '1' && item[0] <= '9') command = CMD_KNIFE + (item[0] - '1');
        if (item.rfind("Mouse:", 0) == 0) {
            // "Mouse:-12@100-140": the mouse moves 12 points to the left on every frame of the range.
            char* end = nullptr;
            const long dx = std::strtol(item.c_str() + 6, &end, 10);
            long last = frame;
            const size_t dash = range.find('-');
            if (!end || *end || dx < -320 || dx > 320 ||
                (dash != std::string::npos &&
                 !fixtures::parseCount(range.substr(dash + 1).c_str(), frame, 1000000, &last)))
                return false;
            keys->push_back(RunKey{kRunMouse, frame, item, last, static_cast<int32_t>(dx), 0});
            next = last + 1;
        } else if (item.rfind("Key:", 0) == 0) {
            RunKey held;
            if (!parseKeyboardKey(item, frame, range, &held)) return false;
            keys->push_back(held);
            next = held.last + 1;
        } else if (command == -1 && item.size() > 1 && item[0] == 'C' && item[1] >= '0' && item[1] <= '9') {
            // A game command by its number, held over the range.
            RunKey held;
            if (!parseCommandKey(item, frame, range, &held)) return false;
            keys->push_back(held);
            next = held.last + 1;
        } else {
            if (command == -1) return false;
            for (long r = 0; r < repeat; ++r) keys->push_back({command, frame + r, item});
            next = frame + repeat;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return !keys->empty();
}

// The state the mission digest is made of, in words a diff can point at.
void dumpState(const char* name) {
    std::FILE* f = std::fopen(name, "w");
    if (!f) return;
    std::fprintf(f, "door %08x noise %08x round %08x wpn %08x debris %08x path %08x brain %08x aiveh %08x ev %08x\n",
                 world_DoorDigest(0), world_NoiseDigest(0), round_Digest(0), wpn_Digest(0), debris_Digest(0),
                 ainav_PathDigest(0), ai_BrainDigest(0), aiveh_Digest(), event_Digest(0));
    uint8_t script[WAC_STATE_BYTES];
    wac_SaveState(script);
    std::fprintf(f, "rounds kept %08x\n", round_SavedDigest(0));
    for (int32_t i = 0; round_GetRounds() && i < kRoundSlots; ++i) {
        const Round& r = round_GetRounds()[i];
        if (!round_InUse()[i] || r.remainingAge <= 0 || !r.obj.think) continue;
        std::fprintf(f,
                     "kept round by %d side %d flags %x weapon %d pos %d %d %d ang %d %d %d vel %d %d %d spin %d %d %d "
                     "age %d ammo %d\n",
                     dcb_PersonIndex(r.shooter), r.shooter ? r.shooter->side : r.obj.side, r.obj.flags, r.weaponId,
                     r.obj.pos[0], r.obj.pos[1], r.obj.pos[2], r.obj.yaw, r.obj.pitch, r.obj.roll, r.obj.vel[0],
                     r.obj.vel[1], r.obj.vel[2], r.obj.spin[0], r.obj.spin[1], r.obj.spin[2], r.remainingAge,
                     r.ammoIndex);
    }
    std::fprintf(f, "teams %08x seats %08x offer %d\n", ai_TeamDigest(0), seat_Digest(0), aiteam_State.roomOffer);
    for (int32_t i = 0; i < aiteam_State.slotCount; ++i) {
        const AITeam* t = aiteam_State.slots[i];
        if (!t) continue;
        uint8_t record[kAiTeamTaskRecord] = {};
        if (t->task) t->task->Save(record);
        std::fprintf(f, "team %d id %d formation %d spacing %d guard %d %d fire %d %d task %08x members", i, t->id,
                     t->formation, t->spacing, t->guard, t->guardFireteam2, t->fireAtWill, t->fireAtWill2,
                     util_Crc32(record, kAiTeamTaskRecord));
        for (const AIBrain* m : t->members)
            std::fprintf(f, " %d/%d@%d", m->person ? m->person->mission_id : 0, dcb_PersonIndex(m->person),
                         m->memberPosition);
        std::fprintf(f, "\n");
    }
    std::fprintf(f, "world %08x script %08x frame %d exit %d\n", mission_WorldDigest(),
                 util_Crc32(script, WAC_STATE_BYTES), mission_tick, missionclock_State.exitCode);
    std::fprintf(f, "events phase %d outside %d vars", event_State.phase, event_State.outsideCount);
    for (int32_t v : event_State.missionVars) std::fprintf(f, " %d", v);
    std::fprintf(f, "\nscript ticks %d calls %d seed %u\n", wac_State.block.ticks, wac_State.block.tickCalls,
                 wac_State.block.seed);
    for (const MissionEvent& e : event_State.events)
        std::fprintf(f, "event %x rearm %d delay %d fired %d\n", e.flags, e.rearmCountdown, e.delayCountdown, e.fired);
    for (int32_t i = 0; i < kAivehBlocks; ++i) {
        const AIVehicleBlock& b = aiveh_State.blocks[i];
        if (!b.owner) continue;
        std::fprintf(f, "aiveh %d owner %d", i, dcb_PersonIndex(b.owner));
        int32_t words[kAivehDigestWords];
        aiveh_DigestWords(b, words);
        for (int32_t v : words) std::fprintf(f, " %d", v);
        for (int32_t v : aiveh_State.sides[i].words) std::fprintf(f, " %d", v);
        std::fprintf(f, "\n");
    }
    std::fprintf(f, "aiveh queue %d", aiveh_State.queueCount);
    for (int32_t i = 0; i < aiveh_State.queueCount; ++i)
        std::fprintf(f, " %d/%d/%d/%d", aiveh_State.queue[i].kind, int32_t(aiveh_State.queue[i].code),
                     int32_t(aiveh_State.queue[i].block), aiveh_State.queue[i].argument);
    std::fprintf(f, " cache");
    for (int32_t i = 0; i < aiveh_State.cacheCount; ++i) std::fprintf(f, " %s", aiveh_State.cache[i].name);
    for (int32_t i = 0; i < kAivehBlocks; ++i)
        if (aiveh_State.blocks[i].owner)
            std::fprintf(f, " %d:%d", i,
                         aiveh_State.blocks[i].params ? int32_t(aiveh_State.blocks[i].params - aiveh_State.cache) : -1);
    std::fprintf(f, "\n");
    for (const auto& a : dcb_ObjectArrays())
        for (int32_t i = 0; a.array && i < a.count; ++i) {
            const DCB& o = a.array[i];
            if (!o.def_index) continue;
            std::fprintf(f,
                         "%d def %d pos %d %d %d ang %d %d %d vel %d %d %d fl %x hp %d ds %d ex %d tm %d nb %d ca %d",
                         dcb_PersonIndex(&o), o.def_index, o.pos[0], o.pos[1], o.pos[2], o.yaw, o.pitch, o.roll,
                         o.vel[0], o.vel[1], o.vel[2], o.flags, o.hit_points, o.class_state.decide_steps,
                         o.expire_steps, o.timer, o.neighbour_count, dcb_PersonIndex(o.carried));
            if (a.array == dcb_Arrays.people)
                std::fprintf(f, " or %d g %d h %d p3 %d ly %d lm %d rl %d ss %d fo %d tg %d ov %d an %d", o.orders,
                             o.goal_id, o.heading, o.prev_pos[3], o.look_yaw, o.last_move, o.respawns_left,
                             o.station_stage, dcb_PersonIndex(o.focus),
                             o.person_ext ? dcb_PersonIndex(o.person_ext->target) : 0,
                             o.person_ext ? o.person_ext->order_value2 : 0, o.anim ? o.anim->action : -1);
            if (o.anim)
                std::fprintf(f, " ph %a %a lb %d", double(o.anim->track.phase), double(o.anim->next_track.phase),
                             o.anim->last_bottom);
            for (int32_t n = 0; n < o.neighbour_count; ++n) std::fprintf(f, " n%d", dcb_PersonIndex(o.neighbours[n]));
            std::fprintf(f, "\n");
        }
    std::fclose(f);
}

// Times each animated element started to open, counted frame by frame while --census runs.
std::vector<int32_t> g_doorOpenings, g_doorStates;

void countDoorOpenings() {
    const int32_t n = std::clamp(world_State.animElementCount, 0, kAnimElementSlots);
    g_doorOpenings.resize(size_t(n), 0);
    g_doorStates.resize(size_t(n), DOOR_CLOSED);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t state = world_State.animElements[i].state;
        if (state == DOOR_OPENING && g_doorStates[size_t(i)] != DOOR_OPENING) ++g_doorOpenings[size_t(i)];
        g_doorStates[size_t(i)] = state;
    }
}

// The turn in whole degrees (-180..179, counter-clockwise seen from above) of a building's first
// door leaf against its shell, from the part matrices its model draws and collides with; kNoLeaf
// without a posed leaf.
constexpr int kNoLeaf = -999;
int doorLeafTurn(const DCB& d) {
    ModelNode* model = d.model;
    const ModelMatricesFn fn = model ? model_GetMatricesFn(model) : nullptr;
    if (!fn || !model->collision) return kNoLeaf;
    const int32_t part = d.def->kind.doors.firstDoor;
    if (part >= model->collision->partCount) return kNoLeaf;
    const FixMatrix* m = fn(model->collision, const_cast<DCB*>(&d), 0);
    if (!m) return kNoLeaf;
    // A part's x axis in the world is its matrix's first column.
    const double shell = std::atan2(double(m[0].m[1][0]), double(m[0].m[0][0]));
    const double leaf = std::atan2(double(m[part].m[1][0]), double(m[part].m[0][0]));
    const int turn = int(std::lround((leaf - shell) * 180.0 / 3.14159265358979));
    return ((turn + 180) % 360 + 360) % 360 - 180;
}

void printCensus() {
    const TerrainSettings& t = trn_State.settings;
    const int32_t x0 = t.originX * 512, top = -t.originY * 512;  // sector row 0 is the map's north edge
    const int32_t width = t.sectorCount * 512, height = t.sectorLines * 512;
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    int64_t wet = 0, samples = 0;
    for (int32_t y = top; y > top - height; y -= 4)
        for (int32_t x = x0; x < x0 + width; x += 4) {
            const int32_t h = trn_GetHeightSmooth(x * 65536, y * 65536);
            lo = std::min(lo, h), hi = std::max(hi, h);
            wet += h < env_State.waterHeight;
            ++samples;
        }
    std::printf("census map x %d..%d y %d..%d ground %.1f..%.1f water %.1f wet %.1f%%\n", x0, x0 + width, top - height,
                top, lo / 65536.0, hi / 65536.0, env_State.waterHeight / 65536.0,
                samples ? 100.0 * double(wet) / double(samples) : 0.0);
    std::printf("census sky time of day %d fog %.0f\n", env_State.timeOfDay, env_State.fogLevel / 65536.0);
    for (int32_t i = 0; dcb_Arrays.decorations && i < dcb_Arrays.decorationCount; ++i) {
        const DCB& d = dcb_Arrays.decorations[i];
        if (!d.def_index || !d.def || d.def->category != ITEM_BUILDING) continue;
        int parts = 0;
        for (uint32_t w : d.part_words) parts += w != 0;
        // Whether the building has its model and whether a point a unit above its floor is indoors.
        const int32_t point[3] = {d.pos[0], d.pos[1], d.pos[2] + (1 << 16)};
        int32_t hits[4] = {}, hitCount = 0;
        world_QueryBuildingVolumes(point, hits, &hitCount);
        std::printf("census building %d %s parts %d model %d indoor %d\n", d.mission_id, d.def->name, parts,
                    d.model != nullptr, hitCount);
        // Its first door: the element's state and opening, the leaf's turn, and how often it opened.
        const int32_t slot = d.class_state.words[kDoorSlotWord];
        if (d.def->kind.doors.numDoors > 0 && slot >= 0 && slot < world_State.animElementCount) {
            const AnimElement& e = world_State.animElements[slot];
            std::printf("census door %d state %d open %d%% leaf %d opened %d\n", d.mission_id, e.state,
                        int(int64_t(e.position) * 100 / 65536), doorLeafTurn(d),
                        size_t(slot) < g_doorOpenings.size() ? g_doorOpenings[size_t(slot)] : 0);
        }
    }
    // Placed items and decorations with a definition, those that have their model, and the entries
    // the world pass's visibility lists take in the four level views round the player's eye.
    // Those whose definition has a wreck model loaded, and those of them holding it (and the final
    // husk, when there is one).
    int placed = 0, modelled = 0, wreckable = 0, wrecks = 0;
    for (const DcbSpan span : {dcb_ObjectArrays()[1], dcb_ObjectArrays()[2]})
        for (int32_t i = 0; span.array && i < span.count; ++i) {
            const DCB& o = span.array[i];
            if (!o.def_index) continue;
            ++placed;
            modelled += o.model != nullptr;
            if (!o.def || !o.def->models[1]) continue;
            ++wreckable;
            wrecks += o.model_dead == o.def->models[1] && o.model_husk_final == o.def->models[2];
        }
    int32_t buildings = 0, others = 0;
    if (const DCB* eye = localperson_State.object) {
        const ViewFrustum saved = view_State.current;
        const int32_t savedValid = view_State.currentValid;
        const uint32_t savedIndoor = dcb_State.indoorFlags;
        dcb_State.indoorFlags |= 2;  // no terrain between the eye and what it sees
        for (const uint32_t yaw : {0u, 0x40000000u, 0x80000000u, 0xC0000000u}) {
            ViewCamera c{};
            c.x = eye->pos[0], c.y = eye->pos[1], c.z = eye->pos[2] + (2 << 16);
            c.yaw = yaw;
            c.viewport_width = c.viewport_height = 256;
            c.right = c.bottom = 255;
            c.fov = 90 << 16;
            view_SetupFrustum(&view_State.current, &c);
            view_State.currentValid = 1;
            render_BuildVisibility();
            buildings += render_State.vis.buildingCount;
            others += render_State.vis.otherCount;
        }
        view_State.current = saved;
        view_State.currentValid = savedValid;
        dcb_State.indoorFlags = savedIndoor;
    }
    std::printf("census objects placed %d modelled %d seen buildings %d others %d wreck models %d of %d\n", placed,
                modelled, buildings, others, wrecks, wreckable);
    int people[3] = {0, 0, 0}, vehicles = 0;
    for (int32_t i = 0; dcb_Arrays.people && i < dcb_Arrays.peopleCount; ++i)
        if (dcb_Arrays.people[i].def_index) ++people[std::min<int>(dcb_Arrays.people[i].side, 2)];
    for (int32_t i = 0; dcb_Arrays.items && i < dcb_Arrays.itemCount; ++i)
        vehicles += dcb_Arrays.items[i].def_index && dcb_Arrays.items[i].vehicle_ai;
    std::printf("census people side0 %d side1 %d side2 %d vehicles %d transport runs %d\n", people[0], people[1],
                people[2], vehicles, helievac_State.count);
}

// --door ID@F[:P]: the local player (or the person with mission id P) is put where the closed door
// leaf of the building with mission id ID stands, at frame F and again 70 frames later; the door
// and the person are reported on the frame after each placing and two frames after the second.
struct DoorVisit {
    int32_t id = 0;
    long frame = 0;
    int32_t person = 0;  // the mission id of the person put there; 0 the local player
};

bool parseDoorVisit(const char* text, DoorVisit* visit) {
    long id = 0, frame = 0, person = 0;
    char tail = 0;
    const int n = std::sscanf(text, "%ld@%ld:%ld%c", &id, &frame, &person, &tail);
    if ((n != 2 && n != 3) || id < 1 || id > 0xFFFF || frame < 1 || person < 0 || person > 0xFFFF) return false;
    visit->id = int32_t(id);
    visit->frame = frame;
    visit->person = int32_t(person);
    return true;
}

DCB* doorVisitor(int32_t person) {
    if (person == 0) return localperson_State.object;
    for (int32_t i = 0; dcb_Arrays.people && i < dcb_Arrays.peopleCount; ++i)
        if (dcb_Arrays.people[i].def_index && dcb_Arrays.people[i].mission_id == person) return &dcb_Arrays.people[i];
    return nullptr;
}

DCB* doorBuilding(int32_t id) {
    for (int32_t i = 0; dcb_Arrays.decorations && i < dcb_Arrays.decorationCount; ++i) {
        DCB& d = dcb_Arrays.decorations[i];
        if (d.def_index && d.def && d.mission_id == id && d.def->kind.doors.numDoors > 0) return &d;
    }
    return nullptr;
}

// The building's frame: a point (x, y) in its model units to world 16.16, and back.
void doorToWorld(const DCB& b, double x, double y, int32_t* out) {
    const double a = double(b.yaw) * 3.14159265358979 / 2147483648.0;
    out[0] = int32_t(std::lround(b.pos[0] + (x * std::cos(a) - y * std::sin(a)) * 65536.0));
    out[1] = int32_t(std::lround(b.pos[1] + (x * std::sin(a) + y * std::cos(a)) * 65536.0));
}

void doorFromWorld(const DCB& b, const int32_t* p, double* x, double* y) {
    const double a = double(b.yaw) * 3.14159265358979 / 2147483648.0;
    const double dx = (p[0] - b.pos[0]) / 65536.0, dy = (p[1] - b.pos[1]) / 65536.0;
    *x = dx * std::cos(a) + dy * std::sin(a);
    *y = -dx * std::sin(a) + dy * std::cos(a);
}

void doorVisitStep(const DoorVisit& v, long frame) {
    DCB* b = doorBuilding(v.id);
    DCB* me = doorVisitor(v.person);
    if (!b || !me) return;
    const long since = frame - v.frame;
    if (since == 0 || since == 70) {
        // The closed leaf's middle: 3.85 units west of the house's centre, on the door's axis.
        int32_t at[2];
        doorToWorld(*b, -3.85, 0.0, at);
        me->pos[0] = at[0], me->pos[1] = at[1];
        std::memcpy(me->prev_pos, me->pos, sizeof me->pos);
        me->flags &= ~0x80000u;
        // Every list is gathered anew round the new place, the local player's with them.
        world_RebuildNeighbourLists();
    }
    if (since != 1 && since != 70 && since != 72) return;
    const int32_t slot = b->class_state.words[kDoorSlotWord];
    const AnimElement* e = slot >= 0 && slot < world_State.animElementCount ? &world_State.animElements[slot] : nullptr;
    double x = 0, y = 0;
    doorFromWorld(*b, me->pos, &x, &y);
    std::printf("door %d frame %ld state %d open %d%% leaf %d %s %.2f %.2f\n", v.id, frame, e ? e->state : -1,
                e ? int(int64_t(e->position) * 100 / 65536) : -1, doorLeafTurn(*b), v.person ? "person" : "player", x,
                y);
}

bool parseFlags(const char* text, int32_t flags[3]) {
    return std::sscanf(text, "%d,%d,%d", &flags[0], &flags[1], &flags[2]) == 3;
}

}  // namespace

// --hudfit: three chat and three system lines, each as long as the console keeps one; the newest
// is a long line that the console wraps to the area's width.
// The system lines through the console as the game adds them; the chat area, which holds lines
// only in a networked game, filled with the same lines as it keeps them.
void hudFitLines() {
    for (const char* words : {"Sergeant: hold the ridge until dusk", "Corporal: trucks through the gap",
                              "Objective met: the bridge is ours",
                              "Radio: the convoy is across the river and waits for the squad on the old mill road"})
        console_AddMessage(words, 0xffffff00u, 186);
    for (int32_t i = 0; i < 3; ++i) {
        MessageLine& chat = console_State.messages[MSG_CHAT_LINES][i];
        chat = console_State.messages[MSG_LINES][i];
        chat.colour = 0xffffffffu;
    }
}

void printHudFit(long frame) {
    const std::vector<std::string> faults = fixtures::hudFit_Faults();
    for (const std::string& f : faults) std::printf("hudfit %ld misfit %s\n", frame, f.c_str());
    if (faults.empty())
        std::printf("hudfit %ld %dx%d ok\n", frame, draw2d_State.screen.width, draw2d_State.screen.height);
}

// --place X,Y,H@F: the local player stood at (X, Y) facing H degrees at frame F.
struct RunPlace {
    long x = 0, y = 0, heading = 0, frame = 0;
};

bool parsePlace(const char* text, RunPlace* place) {
    long x = 0, y = 0, h = 0, frame = 0;
    char tail = 0;
    if (std::sscanf(text, "%ld,%ld,%ld@%ld%c", &x, &y, &h, &frame, &tail) != 4) return false;
    if (x < -30000 || x > 30000 || y < -30000 || y > 30000 || h < -360 || h > 360 || frame < 1) return false;
    *place = RunPlace{x, y, h, frame};
    return true;
}

void placeStep(const RunPlace& p, long frame) {
    DCB* me = localperson_State.object;
    if (!me || frame != p.frame) return;
    me->pos[0] = int32_t(p.x * 65536), me->pos[1] = int32_t(p.y * 65536);
    me->pos[2] = trn_GetHeight(me->pos[0], me->pos[1]);
    me->yaw = int32_t(uint32_t(int64_t(p.heading) * 0x100000000LL / 360));
    std::memcpy(me->prev_pos, me->pos, sizeof me->pos);
    world_RebuildNeighbourLists();
    std::printf("place frame %ld player at %d %d %d heading %ld\n", frame, me->pos[0] >> 16, me->pos[1] >> 16,
                me->pos[2] >> 16, p.heading);
}

int main(int argc, char** argv) {
    main_RegisterClasses();  // the item classes and models bind the game's functions
    if (argc < 3) {
        std::fprintf(
            stderr,
            "usage: mission_run <folder> <mission> [--seed N] [--frames N] [--flags n,h,l] [--defeat] [--cine] "
            "[--save F] [--load FILE] [--dump] [--keys M,Esc,Fire*N,Reload@F,C258@F-G] [--report F,F] [--pack] "
            "[--census] [--shots] [--door ID@F[:P]] [--place X,Y,H@F] [--size WxH] [--hudfit F] [--play FILE] [--watch "
            "ID,ID] "
            "[--then MISSION]...\n");
        return 2;
    }
    long seed = 0, frames = 62 * 60, saveAt = -1, skipCine = 0;
    std::string loadFile;
    int32_t flags[3] = {0, 1, 1};
    bool defeat = false, fight = false, cine = false, dump = false, fromPack = false, census = false;
    std::vector<RunKey> keys;
    std::vector<long> watched;
    std::vector<DoorVisit> doorVisits;
    std::vector<RunPlace> places;
    long hudFitFrame = -1;
    int32_t size[2] = {640, 480};
    std::vector<std::string> missions = {argv[2]};
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--seed" && more && fixtures::parseCount(argv[i + 1], 0, 0x7FFFFFFF, &seed)) {
            ++i;
        } else if (a == "--frames" && more && fixtures::parseCount(argv[i + 1], 1, 1000000, &frames)) {
            ++i;
        } else if (a == "--report" && more && parseReportFrames(argv[i + 1], &g_runReport.frames)) {
            ++i;
        } else if (a == "--skipcine" && more && fixtures::parseCount(argv[i + 1], 1, 1000000, &skipCine)) {
            ++i;
        } else if (a == "--loadout" && more) {
            // The names each end in a zero, the list in an empty name.
            std::string list = argv[++i];
            std::replace(list.begin(), list.end(), ',', '\0');
            list.push_back('\0');
            profile_UnpackWeaponNames(profile_WeaponList, list.data(), int32_t(list.size()));
        } else if (a == "--keys" && more && parseKeys(argv[i + 1], &keys)) {
            ++i;
        } else if (a == "--flags" && more && parseFlags(argv[i + 1], flags)) {
            ++i;
        } else if (a == "--defeat") {
            defeat = true;
        } else if (a == "--shots") {
            g_printShots = true;
        } else if (a == "--fight") {
            fight = true;
        } else if (a == "--watch" && more) {
            for (const char* at = argv[++i]; *at;) {
                char* end = nullptr;
                watched.push_back(std::strtol(at, &end, 10));
                if (end == at) break;
                at = *end == ',' ? end + 1 : end;
            }
        } else if (a == "--play" && more) {
            mission_SetPlayback(argv[++i]);
        } else if (a == "--then" && more) {
            missions.push_back(argv[++i]);
        } else if (a == "--pack") {
            fromPack = true;
        } else if (a == "--census") {
            census = true;
        } else if (DoorVisit v; a == "--door" && more && parseDoorVisit(argv[i + 1], &v)) {
            doorVisits.push_back(v);
            ++i;
        } else if (RunPlace pl; a == "--place" && more && parsePlace(argv[i + 1], &pl)) {
            places.push_back(pl);
            ++i;
        } else if (a == "--hudfit" && more && fixtures::parseCount(argv[i + 1], 1, 1000000, &hudFitFrame)) {
            g_runReport.frames.push_back(hudFitFrame);
            ++i;
        } else if (a == "--size" && more && std::sscanf(argv[i + 1], "%dx%d", &size[0], &size[1]) == 2 &&
                   size[0] >= 320 && size[0] <= 4096 && size[1] >= 240 && size[1] <= 4096) {
            ++i;
        } else if (a == "--cine") {
            cine = true;
        } else if (a == "--dump") {
            dump = true;
        } else if (a == "--save" && more && fixtures::parseCount(argv[i + 1], 1, 1000000, &saveAt)) {
            ++i;
        } else if (a == "--load" && more) {
            loadFile = argv[++i];
        } else {
            std::fprintf(stderr, "mission_run: bad argument %s\n", argv[i]);
            return 2;
        }
    }
    mem_SetHeapSizes(64u << 20, 8u << 20, 8u << 20);  // a mission needs 12 MB free after loading
    fixtures::ToolFolder folder;
    if (!folder.open("mission_run", argv[1])) return 1;
    fixtures::ShotDevice device(GFX_BACKEND_NULL, size[0], size[1]);
    if (!device.ok()) {
        std::fprintf(stderr, "mission_run: no null device\n");
        return 1;
    }
    draw2d_State.screen = Canvas2D{size[0], size[1], 0, 0, size[0] - 1, size[1] - 1};
    if (dcb_AllocArrays() != 1) {
        std::fprintf(stderr, "mission_run: no memory\n");
        return 1;
    }
    // A loose mission is read as a server reads its missions, loose files first; a mission from the
    // packs as the program reads it without the loose-files switch: from the packs only.
    file_SetLooseFirst(fromPack ? 0 : 1);
    itemdef_Load("items.def", kScrambleDefinitionSeed);
    itemdef_LoadHitPointFile("hparmdta.csv", kScrambleDefinitionSeed);
    itemdef_BindClasses();
    // The game's texts, as start-up reads them: the HUD writes its read-outs and prompts with them.
    text_State.gameBank = text_LoadBank("gametext.bin", 4096);
    server_SetNetworked(flags[0]);
    server_SetHost(flags[1]);
    mission_Reset();
    event_Reset();
    program_InstallMissionHooks();
    gunshipnet_Install();           // as the program: the gunship's rounds go out as the client's
    program_InstallGunshipHooks();  // as the program: the arming point and the transport runs
    program_InstallSoundWorld();
    for (size_t played = 0; played < missions.size(); ++played) {
        if (played > 0) {  // the saved game and the load belong to the first mission
            saveAt = -1;
            loadFile.clear();
            loop_SetNextState(nullptr);
            client_ClearOutgoing();
        }
        mission_State.localPlayer = flags[2];
        mission_State.seed = uint32_t(seed);
        mission_State.missionOnDisk = fromPack ? 0 : 1;
        std::snprintf(mission_State.missionFile, sizeof mission_State.missionFile, "%s", missions[played].c_str());
        // The sample mission has a loading picture of its own: its start waits for a key, pressed here
        // through the platform's scripted input as a player would.
        plat_ScriptAnswerKey(' ');
        mission_InitLoop();
        for (int32_t i = 0; i < client_OutgoingCount; ++i) {  // the start's report that the mission is loaded
            WireMissionLoaded m{};
            if (client_Outgoing[i].type == WIRE_C_MISSION_LOADED &&
                wire_ReadMissionLoaded(client_Outgoing[i].data, client_Outgoing[i].size, &m) == 0)
                std::printf("mission loaded %s %08x %08x version %08x\n", m.mission, m.checks[0], m.checks[1],
                            m.checks[2]);
        }
        if (census) printCensus();
        long frame = 0;
        bool ended = loop_GetNextState() != nullptr;  // the start itself ended the state
        if (!loadFile.empty() && !save_RequestFileLoad(loadFile.c_str())) {
            std::printf("load refused: %s\n", loadFile.c_str());
            loadFile.clear();
        }
        while (!ended && frame < frames) {
            if (frame < skipCine) cine_State.active = 0;
            round_State.eventHook = countPilotRound;  // the mission's start puts the round state back
            aiveh_State.launch = countVehicleLaunch;
            loop_Timing.firstFrame = 1;
            loop_Timing.lastSteps = 1;
            loop_Timing.framesDue = 1;
            ended = frame_Mission() != 0;
            ++frame;
            if (ended) break;
            if (!loadFile.empty()) {
                // The frame that restarted the mission and read the file: the game stands at its frame.
                std::printf("load %s frame %d loads %d digest %08x state %08x %s\n", loadFile.c_str(), mission_tick,
                            save_State.loads, mission_Digest(), save_StateDigest(), save_State.lastError);
                loadFile.clear();
                frame = mission_tick;
                if (dump) dumpState("dump_load.txt");
                continue;
            }
            // Every mouse range moving on this frame adds its distance: the ranges make one hand.
            bool mouseMoving = false;
            int32_t mouseDx = 0;
            for (const RunKey& k : keys)
                if (k.command == kRunMouse && frame >= k.frame && frame < k.last) {
                    mouseMoving = true;
                    mouseDx += k.param1;
                }
            bool mouseSet = false;
            for (const RunKey& k : keys) {
                if (k.command == kRunKeyboard) {
                    if (frame == k.frame) input_OnKeyDown(k.param1, 0);
                    if (frame == k.last) input_OnKeyUp(k.param1, 0);
                    continue;
                }
                if (k.command == kRunMouse) {
                    // The window has the focus and holds the mouse while it moves: the next frame
                    // reads the movement the window system reports (held by the game), or else the
                    // pointer's distance from the centre.
                    if (mouseSet) continue;
                    mouseSet = true;
                    sys_State.active = mouseMoving ? 1 : 0;
                    cmd_SetMouseCaptured(mouseMoving);
                    if (input_State.mouse.relative == 1) {
                        if (mouseMoving) plat_PushMouseMove(mouseDx, 0);
                    } else {
                        int w = 0, h = 0;
                        plat_WindowClientSize(sys_State.window, &w, &h);
                        input_State.mouse.x = w / 2 + mouseDx;
                        input_State.mouse.y = h / 2;
                    }
                    continue;
                }
                if (k.last) {
                    if (frame >= k.frame && frame <= k.last) cmd_Execute(k.command, k.param1, k.param2, 0, 0);
                    continue;
                }
                if (k.frame != frame) continue;
                if (k.command == kRunKeyRightPress) cmdact_RightPress();
                else cmd_Execute(k.command, 0, 0, 0, 0);
                if (k.command == CMD_MAP_TOGGLE || k.command == CMD_ESCAPE) {
                    std::printf("key %s frame %ld open %d tab %d mode %d\n", k.name.c_str(), frame, cmap_IsOpen(),
                                cmapscr_State.tab, cmapscr_State.mapMode);
                } else {
                    const InventorySlot* slot = player_CurrentSlot();
                    const WeaponDef* w = slot ? slot->def : nullptr;
                    std::printf(
                        "key %s frame %ld player %d weapon %s clip %d pool %d state %d\n", k.name.c_str(), frame,
                        localperson_State.object ? 1 : 0, w ? w->name : "-", slot ? slot->clip : -1,
                        w && localperson_State.object ? wpn_PeekAmmo(w->ammoClass, localperson_State.object) : -1,
                        slot ? slot->state : -1);
                }
            }
            for (int t = 0; t < 4; ++t) {
                mission_Tick();
                if (g_printShots) printNewRounds();
            }
            if (frame == hudFitFrame) hudFitLines();
            g_runReport.now = frame;
            framerep_Enable(g_runReport.Wanted());
            // The mission's picture on the null device: every 16th frame (drawing each one would cost
            // more than the whole simulation), and whenever a cinematic still waits for its first drawn
            // frame.
            frame_MissionDraw(mission_tick % 16 == 0 || (cine_State.active && !cine_State.frameDrawn) ||
                              g_runReport.Wanted());
            if (g_runReport.Wanted()) {
                const std::string drew = framerep_Text();
                size_t at = 0;
                while (at < drew.size()) {
                    size_t end = drew.find('\n', at);
                    if (end == std::string::npos) end = drew.size();
                    std::printf("drew %ld: %s\n", frame, drew.substr(at, end - at).c_str());
                    at = end + 1;
                }
                std::printf("particles %ld: %d\n", frame, pfx_Manager() ? pfx_Manager()->GetSystemCount() : 0);
                framerep_Enable(false);
            }
            if (census) countDoorOpenings();
            for (const DoorVisit& v : doorVisits) doorVisitStep(v, frame);
            for (const RunPlace& p : places) placeStep(p, frame);
            if (frame == hudFitFrame) printHudFit(frame);
            if (defeat && mission_tick == 62 && localperson_State.object) localperson_State.object->hit_points = 0;
            if (cine) {
                printCineEvents();
                printCineTick();
            }
            if (mission_tick % 62 == 0) printStatus();
            if (fight && mission_tick % 62 == 0) printFight(watched);
            if (mission_tick % 10 == 0) printPilot(frame);
            if (mission_tick == saveAt) {
                const int32_t code = save_Write("run_save.bmx", "run");
                std::printf("save frame %d code %d digest %08x state %08x\n", mission_tick, code, mission_Digest(),
                            save_StateDigest());
                math_SeedMissionGenerators(mission_State.seed);
                if (dump) dumpState("dump_save.txt");
            }
        }
        if (census) printCensus();
        if (dump) dumpState("dump_end.txt");
        const LoopState* next = loop_GetNextState();
        const CinePlayer& c = cine_State;
        std::printf("end frame %d exit %d winner %d next %s digest %08x cine tick %d mode %d phase %d/%d steps %d\n",
                    mission_tick, missionclock_State.exitCode, mission_State.winner, next ? next->name : "none",
                    mission_Digest(), c.tick, c.mode, c.victoryPhase, c.defeatStep, c.stepCount);
        int32_t stale = 0;
        int32_t held = countHeldModels(&stale);
        std::printf("models %d held %d stale %d\n", model_State.listCount, held, stale);
        Vudavo_Clear();
        held = countHeldModels(&stale);
        std::printf("cleared models %d held %d\n", model_State.listCount, held);
    }
    dcb_FreeArrays();
    if (text_State.gameBank) mem_Free(text_State.gameBank);
    text_State.gameBank = nullptr;
    return 0;
}
