#include "sample_gunship.h"

#include <algorithm>
#include <array>
#include <string>

#include "aip_writer.h"
#include "image_fixtures.h"
#include "ldo_writer.h"
#include "mislist_writer.h"
#include "model_writer.h"
#include "sample_air.h"
#include "sample_ground.h"
#include "sample_objectives.h"
#include "sample_player.h"
#include "sample_units.h"
#include "sample_vehicles.h"

namespace fixtures {

namespace {

constexpr int32_t kGsmNamedMarker = 6088;
constexpr int32_t kGsmSoldier = 10;
constexpr const char* kSampleTransportModel = "SAMPLEEVAC";

ItemDefBlock gsmPlainObject(const char* name, int32_t id, const char* attributes, const char* graphic = "SAMPLEBOX") {
    return {name,
            {{"id", std::to_string(100000 + id)},
             {"type", "object"},
             {"attrib:", attributes},
             {"graphic", graphic},
             {"ai_function", "null"},
             {"render_function", "gnrc"},
             {"hp", "0"}}};
}

constexpr const char* kGsmCrosshair = "gsxhair.tga";
constexpr const char* kGsmMunitionModel = "SAMPLEMUNI";

WeaponDefBlock gsmWeapon(const char* name, const char* round, int32_t clip, int32_t start, const char* flags) {
    WeaponDefBlock b{name,
                     {{"category", "9"},
                      {"rank", "0"},
                      {"clipsize", std::to_string(clip)},
                      {"startrounds", std::to_string(start)},
                      {"round_type", round},
                      {"crosshair", kGsmCrosshair}},
                     {}};
    if (flags[0]) b.keys.push_back({"flags", flags});
    return b;
}

// One picture of the arming point's menu: a frame of `edge` round a fill, both opaque.
std::vector<uint8_t> gsmFarpPicture(int32_t w, int32_t h, uint32_t fill, uint32_t edge) {
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFF000000u | fill);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) pixels[static_cast<size_t>(y * w + x)] = 0xFF000000u | edge;
    return makeTgaArgb(w, h, pixels);
}

// A square picture drawn a pixel at a time: `draw` gives the colour at (x, y) from the centre.
template <typename Draw>
std::vector<uint8_t> gsmCentredPicture(int32_t size, Draw draw) {
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size), 0u);
    const int32_t half = size / 2;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const int32_t dx = x - half, dy = y - half;
            pixels[static_cast<size_t>(y * size + x)] = draw(dx < 0 ? -dx - 1 : dx, dy < 0 ? -dy - 1 : dy);
        }
    return makeTgaArgb(size, size, pixels);
}

// The gunship's sight: a white ring with a dot in its middle and a dark rim, so it shows on the sky
// and on the ground alike.
std::vector<uint8_t> gsmCrosshairPicture() {
    return gsmCentredPicture(32, [](int32_t ax, int32_t ay) -> uint32_t {
        const int32_t r2 = ax * ax + ay * ay;
        if (r2 <= 2 || (r2 >= 100 && r2 <= 144)) return 0xFFFFFFFFu;
        if (r2 <= 6 || (r2 >= 81 && r2 <= 169)) return 0x80000000u;
        return 0u;
    });
}

// The lock marker round a locked target: four corner brackets, white (the HUD tints it with its
// colour); the marker of a target of the player's own side crosses its middle as well.
std::vector<uint8_t> gsmLockPicture(bool ownSide) {
    return gsmCentredPicture(40, [ownSide](int32_t ax, int32_t ay) -> uint32_t {
        const bool corner = (ax >= 17 && ax <= 19 && ay >= 10) || (ay >= 17 && ay <= 19 && ax >= 10);
        const bool cross = ownSide && ax <= 12 && ay <= 12 && (ax - ay <= 1 && ay - ax <= 1);
        return corner || cross ? 0xFFFFFFFFu : 0u;
    });
}

void gsmAddFarpMenu(std::vector<PffWriterEntry>& entries) {
    const std::string layout = farpPosText(sampleFarpPos());
    entries.push_back({"farppos.def", std::vector<uint8_t>(layout.begin(), layout.end()), false});
    // The background is the menu's picture size (256 x 192); the rest are its small pieces.
    const std::vector<std::string> pieces = sampleFarpPieces();
    const uint32_t fills[9] = {0x203020, 0x405040, 0xC08030, 0x3080C0, 0xC03030,
                               0x808080, 0x909090, 0x607060, 0x506080};
    for (size_t i = 0; i < pieces.size(); ++i) {
        const int32_t w = i == 0 ? 256 : 16, h = i == 0 ? 192 : 16;
        entries.push_back({pieces[i], gsmFarpPicture(w, h, fills[i], 0xE0E0E0), false});
    }
}

// The transport helicopter: the sample box for its body over a cabin floor whose top lies 1.5 below
// the origin, where a run puts its crew aboard. The model's box (what the helicopter sets down on)
// ends an eighth of a unit under the floor's top, and the floor's volume reaches on below it: set
// down, the floor is a low step the crew walk up onto, since people find the ground under their feet
// only. People stand on the floor and ride it while the helicopter flies.
MdlFile gsmTransportModel() {
    MdlFile f = mdl_SampleBox(1.0f, "SAMPLEBOX.TGA");
    const std::array<int32_t, 6> floor = {-4 * U, 4 * U, -4 * U, 4 * U, -5 * U / 2, -3 * U / 2};
    MdlPart& part = f.collision.parts[0];
    part.box = {-4 * U, 4 * U, -4 * U, 4 * U, -5 * U / 2, U};
    part.volumes = {MdlVolume{1, floor, 6, mdl_BoxPlanes(floor)}};  // solid
    f.collision.box = {-4 * U, 4 * U, -4 * U, 4 * U, -13 * U / 8, U};
    return f;
}

// The player's gunship as the chase view and the other players see it: within the sample box it
// had before (the same collision, the same drawn bounds) a cabin, a tail boom with its fin, a mast,
// crossed rotor blades at the box's top and two skids on struts at its bottom.
MdlFile gsmGunshipModel() {
    using Box = std::array<std::array<float, 3>, 2>;
    // Each part as (forward, sideways, up) corners; drawn models lie with x sideways, y up and z
    // forward.
    const Box parts[] = {
        Box{{{-0.35f, -0.35f, -0.6f}, {0.95f, 0.35f, 0.25f}}},  // cabin
        Box{{{-1.0f, -0.1f, -0.25f}, {-0.35f, 0.1f, 0.05f}}},   // tail boom
        Box{{{-1.0f, -0.03f, 0.05f}, {-0.82f, 0.03f, 0.55f}}},  // fin
        Box{{{-0.06f, -0.06f, 0.25f}, {0.06f, 0.06f, 0.92f}}},  // mast
        Box{{{-1.0f, -0.07f, 0.92f}, {1.0f, 0.07f, 1.0f}}},     // blade fore and aft
        Box{{{-0.07f, -1.0f, 0.92f}, {0.07f, 1.0f, 1.0f}}},     // blade across
        Box{{{-0.6f, 0.4f, -1.0f}, {0.75f, 0.5f, -0.92f}}},     // skids
        Box{{{-0.6f, -0.5f, -1.0f}, {0.75f, -0.4f, -0.92f}}},
        Box{{{-0.3f, 0.42f, -0.92f}, {-0.22f, 0.48f, -0.6f}}},  // struts
        Box{{{0.45f, 0.42f, -0.92f}, {0.53f, 0.48f, -0.6f}}},
        Box{{{-0.3f, -0.48f, -0.92f}, {-0.22f, -0.42f, -0.6f}}},
        Box{{{0.45f, -0.48f, -0.92f}, {0.53f, -0.42f, -0.6f}}},
    };
    std::vector<Box> drawn;
    for (const Box& b : parts) drawn.push_back(Box{{{b[0][1], b[0][2], b[0][0]}, {b[1][1], b[1][2], b[1][0]}}});
    return mdl_SampleBoxesModel(1.0f, drawn, "SAMPLEBOX.TGA");
}

// The gunship's cockpit: the sample box round the pilot's seat, with the pilot's eye half a unit
// forward of the gunship's centre and half a unit up. The pilot's view is taken from point 3 (point 2
// while the pilot looks about freely), so both are the eye.
MdlFile gsmCockpitModel() {
    MdlFile f = mdl_SampleBox(1.0f, "SAMPLEBOX.TGA");
    f.points.push_back({0, 0, 0, 0, "seat"});
    f.points.push_back({3 * U / 4, 0, 0, 0, "panel"});
    f.points.push_back({U / 2, 0, U / 2, 0, "eye_look"});
    f.points.push_back({U / 2, 0, U / 2, 0, "eye"});
    return f;
}

}  // namespace

std::vector<ItemDefBlock> sampleGunshipItemDefs() {
    std::vector<ItemDefBlock> out = {
        gsmPlainObject("farppad", kSampleFarpPadItem, "Landable NoTarget NoShadow"),
        // The munitions hung at the gunship's stations: small boxes, not the two-metre sample box
        // that hid the whole gunship.
        gsmPlainObject("hellfire_m", 4500, "NoTarget NoShadow", kGsmMunitionModel),
        gsmPlainObject("hydra_m", 4501, "NoTarget NoShadow", kGsmMunitionModel),
        gsmPlainObject("stinger_m", 4503, "NoTarget NoShadow", kGsmMunitionModel),
        sampleSoldierDef("evac_crew1", 4529),
        sampleSoldierDef("evac_crew2", 4520),
        // The transport helicopter: the sample AI helicopter's classes, flown from "H_VhelmN.aip",
        // with a cabin floor its crew ride on.
        {"evac_heli",
         {{"id", "101281"},
          {"type", "vehicle"},
          {"attrib:", "Aidata Landable"},
          {"graphic", kSampleTransportModel},
          {"ai_function", "CHel"},
          {"move_function", "CHel"},
          {"render_function", "chel"},
          {"hp", "300"}}},
        {"namedmarker",
         {{"id", std::to_string(100000 + kGsmNamedMarker)},
          {"type", "marker"},
          {"attrib:", "NoTarget NoShadow"},
          {"ai_function", "null"}}},
    };
    return out;
}

// The gunship counts its own rounds (cannon, stations, fire missions, flares), so its weapons have no
// clip: a pull fires through the gunship's fire action, which picks the station and spends from it.
// The cannon fires every other tick while the trigger is held; a launcher needs half a second between
// launches.
std::vector<WeaponDefBlock> sampleGunshipWeaponDefs() {
    const auto armed = [](WeaponDefBlock b, const char* fireFunction, int32_t between) {
        b.actions.push_back({"fire", {std::string("function ") + fireFunction}});
        b.actions.push_back({"recoil", {"delayend " + std::to_string(between)}});
        return b;
    };
    return {armed(gsmWeapon("WPN_20MM", "AMMO_EMPLACED", -1, 500, "Auto"), "tvrk_fire", 1),
            armed(gsmWeapon("WPN_HYDRA70", "AMMO_ROCKET", -1, 38, ""), "tvrk_fire", 15),
            armed(gsmWeapon("WPN_Stinger", "AMMO_SEEKER", -1, 4, ""), "tvrk_fire", 31),
            armed(gsmWeapon("WPN_Hellfire", "AMMO_MISSILE", -1, 4, ""), "tvrk_fire", 31),
            armed(gsmWeapon("WPN_ARTY", "AMMO_ARTILLERY", -1, 3, ""), "tvrk_fire", 31),
            armed(gsmWeapon("WPN_FLARE", "AMMO_FLARE", -1, 200, ""), "tvrk_fireflare", 4)};
}

namespace {

constexpr int8_t kGsmHeliGroup = 13;

// The highest mission id below 128 that no object of the mission has.
int32_t gsmFreeCharacterId(const BmsMission& m) {
    for (int32_t id = 127; id > 0; --id) {
        bool used = false;
        for (const std::vector<BmsObject>* list : {&m.items, &m.people, &m.markers, &m.decorations})
            for (const BmsObject& o : *list) used = used || o.missionId == id;
        if (!used) return id;
    }
    return 0;
}

// The crossing's anti-aircraft jeep: an enemy ground vehicle whose sensors put aircraft first and
// never look for people, so it takes the player's gunship for its target and fires its turret gun up
// at it. It fires a round every 0.8 s with the roughest aim (up to 3.75 degrees off), so a gunship
// left on its start is shot down in under half a minute and one hovering low in about a minute,
// while a pilot who climbs away from it has time to find the helicopter and fight.
constexpr int8_t kGsmAaGroup = 14;
constexpr int32_t kGsmAaJeepMission = 482;
constexpr const char* kGsmAaJeepAi = "smp_aaj";

AipFile gsmAaJeepAip() {
    AipFile f;
    f.add("// anti-aircraft jeep", "")
        .add("type", "GROUND")
        .add("default_state", "GROUND_FOLLOWWP")
        .add("alert", "RED")
        .add("aim_skill", "0")
        .add("drive_skill", "2")
        .add("view_fov", "120")
        .add("view_dist", "300")
        .add("radar_fov", "360")
        .add("radar_dist", "400")
        .add("priority_air", "6")
        .add("priority_ground", "2")
        .add("primary_weap", "AMMO_RIFLE")
        .add("primary_ammo", "-1")
        .add("primary_rate", "0.8")
        .add("primary_fov", "60")
        .add("primary_range", "400")
        .add("primary_flags", "WEAPON_TURRET WEAPON_FAST")
        .add("patrol_speed", "40")
        .add("combat_speed", "30")
        .add("turn_rate", "60")
        .add("accel_time", "4");
    return f;
}

// The jeep stands on the crossing's west edge, facing the gunship's start.
void gsmAddAaJeep(BmsMission& m) {
    BmsObject jeep = bmsObjectAt(1200, kGsmAaJeepMission, 100, 45, 0);
    jeep.side = 2;
    jeep.group = kGsmAaGroup;
    jeep.heading = 197;
    jeep.aiName = kGsmAaJeepAi;
    m.items.push_back(jeep);
}

// The valley's enemy helicopter: the sample helicopter's airframe and weapons, but calm at the start
// (an alarmed start would send it straight into evasion), looking for aircraft only, and hunting
// what it finds instead of keeping to its route. Its turret gun sweeps a wide cone, so it bears on
// the gunship below it, but fires a round only every 0.7 s and aims at skill 1 (up to 3 degrees
// off), so that it wounds a gunship that stays in its fire without shooting it down before the
// pilot has found it; it closes to between 40 and 150 m of its target and circles there.
constexpr const char* kGsmHeliAi = "smp_hhl";

AipFile gsmHeliAip() {
    AipFile f = sampleHeliAip();
    f.lines.front().key = "// valley helicopter";
    f.set("alert", "GREEN")
        .set("aim_skill", "1")
        .set("priority_air", "6")
        .set("priority_ground", "0")
        .set("priority_organics", "0")
        .set("primary_rate", "0.7")
        .set("primary_fov", "90")
        .drop("COMBAT_FLAGS")
        .set("min_chase_dist", "40")
        .set("max_chase_dist", "150");
    return f;
}

std::vector<SampleObjective> gunshipObjectives() {
    std::vector<SampleObjective> o = {
        {0, kGsmHeliGroup, "Destroy the enemy helicopter", "The enemy helicopter is down."}};
    const std::vector<SampleObjective> crossing = sampleObjectives();
    o.push_back(crossing[1]);
    return o;
}

}  // namespace

BmsMission sampleGunshipMission() {
    BmsMission m = sampleAirLayout();
    m.name = "Gunship Patrol";
    m.loadout = "gunship";  // the gunship is fitted from "gunship.ldo"
    // The player is the gunship: it stands in the people array where the layout placed it as an
    // item, and the layout's soldier who would be the player is left out.
    for (auto it = m.items.begin(); it != m.items.end(); ++it) {
        if (it->missionId != kSampleGunshipMission) continue;
        m.people.push_back(*it);
        m.items.erase(it);
        break;
    }
    std::erase_if(m.people, [](const BmsObject& o) { return o.missionId == kSamplePlayerMissionId; });
    // Pad A beside the gunship's start, pad B across the map by the casualty. Pads are scenery: the
    // arming point looks for them among the decorations.
    m.decorations.push_back(bmsObjectAt(kSampleFarpPadItem, 470, 27, 19, 0));
    m.decorations.push_back(bmsObjectAt(kSampleFarpPadItem, 471, 80, 80, 0));
    // The casualty lies a unit from the named marker, so a run's crew reach it where they start.
    BmsObject casualty = bmsObjectAt(kGsmSoldier, kSampleCasualtyMission, 70, 76, 0);
    casualty.side = 1;
    m.people.push_back(casualty);
    BmsObject evac = bmsObjectAt(kGsmNamedMarker, kSampleCasualtyMission + 1, 71, 76, 0);
    evac.orderValue = static_cast<uint8_t>(kSampleEvacRun);
    evac.markerName = "evac_lz";
    m.markers.push_back(evac);
    // The enemy helicopter flies as a group of its own, so its objective counts it alone.
    // It starts north of the gunship's start, off its square, facing south towards the gunship, and
    // flies from its own AI file.
    for (BmsObject& it : m.items)
        if (it.missionId == kSampleHeliMission) {
            it.group = kGsmHeliGroup;
            it.pos[0] = 20 * U, it.pos[1] = 90 * U, it.pos[2] = 40 * U;
            it.heading = 180;
            it.aiName = kGsmHeliAi;
        }
    sample_AddCrossing(m);
    gsmAddAaJeep(m);
    // The gunship joins group 1 when it spawns, so the objectives count its own hits: under a mission
    // id the events record (below 128).
    BmsObject& gunship = *std::find_if(m.people.begin(), m.people.end(),
                                       [](const BmsObject& o) { return o.missionId == kSampleGunshipMission; });
    gunship.missionId = gsmFreeCharacterId(m);
    sample_AddObjectives(m, gunshipObjectives(), sampleMustNots(), gunship.missionId);
    sample_StandOnGround(m, sampleMapGround());
    return m;
}

void sample_AddGunshipMission(std::vector<PffWriterEntry>& entries) {
    entries.push_back({kSampleGunshipMissionFile, bmsFile(sampleGunshipMission()), false});
    entries.push_back({"gunship.bin",
                       missionTextBank("Gunship Patrol",
                                       "Destroy the enemy helicopter that patrols the valley and defeat the squad "
                                       "holding the crossing east of your start; rearm at a pad and cover the "
                                       "casualty's pick-up.",
                                       sampleObjectiveTexts(gunshipObjectives(), sampleMustNots())),
                       false});
    const std::string aip = aipText(sampleTransportAip());
    entries.push_back({"H_VhelmN.aip", std::vector<uint8_t>(aip.begin(), aip.end()), false});
    const std::string aa = aipText(gsmAaJeepAip());
    entries.push_back({std::string(kGsmAaJeepAi) + ".aip", std::vector<uint8_t>(aa.begin(), aa.end()), false});
    const std::string heli = aipText(gsmHeliAip());
    entries.push_back({std::string(kGsmHeliAi) + ".aip", std::vector<uint8_t>(heli.begin(), heli.end()), false});
    entries.push_back({std::string(kSampleTransportModel) + ".3DI", mdl_Write(gsmTransportModel()), false});
    entries.push_back({std::string(kSampleCockpitModel) + ".3DI", mdl_Write(gsmCockpitModel()), false});
    entries.push_back({std::string(kSampleGunshipModel) + ".3DI", mdl_Write(gsmGunshipModel()), false});
    entries.push_back(
        {std::string(kGsmMunitionModel) + ".3DI", mdl_Write(mdl_SampleBox(0.12f, "SAMPLEBOX.TGA")), false});
    const std::string ldo = ldoText(sampleLdo());
    entries.push_back({"gunship.ldo", std::vector<uint8_t>(ldo.begin(), ldo.end()), false});
    gsmAddFarpMenu(entries);
    entries.push_back({kGsmCrosshair, gsmCrosshairPicture(), false});
    entries.push_back({"tavolck2.tga", gsmLockPicture(false), false});
    entries.push_back({"tavlck2x.tga", gsmLockPicture(true), false});
}

}  // namespace fixtures
