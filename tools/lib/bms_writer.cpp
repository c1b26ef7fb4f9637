/*
 * Turns a mission held in memory into the bytes of a mission file and builds the sample mission
 * that goes through it. bmsFile writes a 616-byte header, then appends the sections in one fixed
 * order, each starting where the previous one ended, so a change in one section's size moves all
 * that follow. The sample functions fill a BmsMission step by step: sampleMissionLayout places the
 * objects and events, sampleMission adds the crossing and objectives and then stands the result on
 * the ground, and sample_AddMission writes it out.
 */
#include "bms_writer.h"

#include "sample_ai.h"
#include "sample_ground.h"
#include "sample_player.h"

#include <algorithm>
#include <cstring>

#include "fixed_field.h"
#include "platform/bytes.h"
#include "sample_movement.h"
#include "sample_objectives.h"
#include "sample_ord.h"
#include "sample_range.h"
#include "sample_scenery.h"
#include "sample_units.h"
#include "sample_vehicles.h"
#include "sample_wrecks.h"
#include "textbank_writer.h"

namespace fixtures {

namespace {

// Builds the record in a zeroed 176-byte buffer, so the bytes between the fields set here are
// written as 0. Some fields are not aligned, such as the word at 97, which is why each one is
// stored by byte offset instead of copying a struct.
void putObject(std::vector<uint8_t>& out, const BmsObject& o) {
    uint8_t r[176] = {};
    put_i32le(r + 0, o.itemId);
    put_i32le(r + 4, o.nameNumber);
    put_i32le(r + 8, o.missionId);
    put_u32le(r + 12, o.flags);
    for (int i = 0; i < 3; ++i) put_i32le(r + 16 + 4 * i, o.pos[i]);
    put_i32le(r + 28, o.radius);
    put_i16le(r + 32, o.skills[0]);
    put_i16le(r + 34, o.skills[1]);
    put_i32le(r + 44, o.attackRange);
    put_i32le(r + 48, o.chaseRange);
    put_i16le(r + 52, o.heading);
    put_i16le(r + 54, o.pitch);
    put_i16le(r + 58, o.delay1);
    r[67] = o.side;
    r[68] = static_cast<uint8_t>(o.mostPlayers);
    r[69] = static_cast<uint8_t>(o.fewestPlayers);
    r[72] = static_cast<uint8_t>(o.group);
    r[73] = o.orderKind;
    r[74] = o.orderValue;
    put_i32le(r + 84, o.fireInterval);
    put_i32le(r + 88, o.waypointId);
    put_i32le(r + 97, o.waypointWord);
    putFixedField(r + 109, "mission object AI name", o.aiName, 8);
    putFixedField(r + 117, "mission object marker name", o.markerName, 31);
    r[149] = o.linkNumber;
    put_i16le(r + 152, o.waypointLink);
    put_i32le(r + 156, o.searchRange);
    put_i32le(r + 160, o.goalId);
    out.insert(out.end(), r, r + sizeof r);
}

}  // namespace

// An empty mission still gives 20728 bytes: header 616, paths 17408, groups 2048, the zero block
// 640, event counts 12 and box count 4. The override fields change just the stored counts; the
// records that follow are still written by the true sizes, so the two can be made to disagree.
std::vector<uint8_t> bmsFile(const BmsMission& m) {
    std::vector<uint8_t> out(616, 0);
    // h points into out, and the first insert below may move the buffer, so every header write has
    // to come before it.
    uint8_t* h = out.data();
    std::memcpy(h, "BMS", 3);
    h[3] = static_cast<uint8_t>(m.version);
    putFixedField(h + 4, "mission name", m.name, 63);
    putFixedField(h + 68, "mission terrain name", m.terrain, 15);
    putFixedField(h + 220, "mission environment name", m.environment, 31);
    putFixedField(h + 88, "loadout name", m.loadout, 27);
    put_i32le(h + 132, m.terrainWord);
    put_u32le(h + 136, m.flags);
    // This one list gives the order of both the four header counts (at 164, 168, 172 and 176) and
    // the object records after the information blocks, so the two cannot drift apart.
    const std::vector<BmsObject>* arrays[4] = {&m.items, &m.decorations, &m.markers, &m.people};
    for (int i = 0; i < 4; ++i)
        put_i32le(h + 164 + 4 * i, m.countOverride[i].value_or(static_cast<int32_t>(arrays[i]->size())));
    h[555] = m.ratingDivisor;
    h[556] = m.ratingFactor;
    // With areaCount 5 and two entries in areas, five records are written; with areaCount 0 and
    // two entries, two are.
    const int32_t areaCount = std::max<int32_t>(m.areaCount, static_cast<int32_t>(m.areas.size()));
    put_i16le(h + 576, m.areaCountOverride.value_or(static_cast<int16_t>(areaCount)));
    put_i16le(h + 578, m.info1LengthOverride.value_or(static_cast<int16_t>(m.info1.size())));
    put_i16le(h + 582, m.info2LengthOverride.value_or(static_cast<int16_t>(m.info2.size())));
    // Applied last in the header, so a byte given here wins over any field stored above, and a
    // later entry wins over an earlier one for the same offset. Offsets outside 0 to 615 are
    // skipped.
    for (const auto& [at, value] : m.headerBytes)
        if (at >= 0 && at < 616) h[at] = value;
    out.insert(out.end(), m.info1.begin(), m.info1.end());
    out.insert(out.end(), m.info2.begin(), m.info2.end());
    // All items come first, then all decorations, markers and people, with nothing between the
    // groups; a reader can split them just by the header counts.
    for (const auto* a : arrays)
        for (const BmsObject& o : *a) putObject(out, o);
    checkCountFits("mission marker paths", m.paths.size(), 128);
    // All 128 slots are written whatever the number of paths, since no path count is stored; slots
    // past the given ones stay zero.
    for (int p = 0; p < 128; ++p) {
        uint8_t r[136] = {};
        if (p < static_cast<int>(m.paths.size())) {
            const BmsPath& path = m.paths[p];
            put_i32le(r, path.flags);
            // The check stands before the marker loop because r has room for exactly 32 markers: 8
            // + 4 * 32 = 136 bytes.
            checkCountFits("mission marker path " + std::to_string(p) + " markers", path.markers.size(), 32);
            put_i32le(r + 4, static_cast<int32_t>(path.markers.size()));
            for (size_t k = 0; k < path.markers.size(); ++k) put_i32le(r + 8 + 4 * k, path.markers[k]);
        }
        out.insert(out.end(), r, r + sizeof r);
    }
    // A table of 64 slots of 32 bytes, indexed by group number: group 1 lands at offset 32 and
    // group 63 at 2016. Groups not listed stay zero, and a number listed twice keeps the values of
    // its last entry.
    std::vector<uint8_t> groups(2048, 0);
    for (const auto& [g, rec] : m.groups) {
        // Guards the writes below, which index the table directly; a number outside the range ends
        // the whole build with an exception, and no bytes are returned.
        if (g < 0 || g >= 64)
            throw FieldTooLong("mission group " + std::to_string(g) + ": the table holds groups 0 to 63");
        put_i32le(&groups[32 * g], rec.status);
        put_i32le(&groups[32 * g + 8], rec.valueA);
        put_i32le(&groups[32 * g + 12], rec.valueB);
    }
    out.insert(out.end(), groups.begin(), groups.end());
    // A fixed block of 640 zero bytes sits between the groups and the areas; leaving it out would
    // shift everything after it.
    out.insert(out.end(), 640, 0);
    for (int a = 0; a < areaCount; ++a) {
        uint8_t r[32] = {};
        if (a < static_cast<int>(m.areas.size())) {
            const BmsArea& area = m.areas[a];
            const int32_t words[8] = {area.id,   area.xMin, area.xMax, area.yMin,
                                      area.yMax, area.zMin, area.zMax, static_cast<int32_t>(area.flags)};
            for (int k = 0; k < 8; ++k) put_i32le(r + 4 * k, words[k]);
        } else {
            // Padding areas carry just an id that continues the numbering from 1: the record at
            // index 2 gets id 3.
            put_i32le(r, a + 1);
        }
        out.insert(out.end(), r, r + sizeof r);
    }
    // As with the areas, the larger of the requested count and the number of real records is
    // written, and the surplus records are zero.
    const int32_t events = std::max<int32_t>(m.events, static_cast<int32_t>(m.eventRecords.size()));
    const int32_t conditions = std::max<int32_t>(m.triggers, static_cast<int32_t>(m.conditionRecords.size()));
    const int32_t actions = std::max<int32_t>(m.actions, static_cast<int32_t>(m.actionRecords.size()));
    // The three counts stand together ahead of all three tables, in the same order as the tables:
    // events, conditions, actions.
    uint8_t counts[12];
    put_i32le(counts, m.eventCountOverride.value_or(events));
    put_i32le(counts + 4, m.conditionCountOverride.value_or(conditions));
    put_i32le(counts + 8, m.actionCountOverride.value_or(actions));
    out.insert(out.end(), counts, counts + 12);
    // Each event is 24 bytes and refers to its conditions and actions by first index and count, so
    // the two tables below must keep the order of the mission's vectors.
    for (int32_t i = 0; i < events; ++i) {
        uint8_t r[24] = {};
        if (i < static_cast<int32_t>(m.eventRecords.size())) {
            const BmsEvent& e = m.eventRecords[i];
            put_u32le(r, e.flags);
            put_u32le(r + 4, e.firstCondition);
            put_u32le(r + 8, e.firstAction);
            put_i16le(r + 12, e.rearmCountdown);
            put_i16le(r + 14, e.rearmTime);
            put_i16le(r + 16, e.delayCountdown);
            put_i16le(r + 18, e.delay);
            r[20] = e.fired;
            r[21] = static_cast<uint8_t>(e.conditions);
            r[22] = static_cast<uint8_t>(e.actions);
        }
        out.insert(out.end(), r, r + sizeof r);
    }
    for (int32_t i = 0; i < conditions; ++i) {
        uint8_t r[32] = {};
        if (i < static_cast<int32_t>(m.conditionRecords.size())) {
            const BmsCondition& c = m.conditionRecords[i];
            put_u32le(r, c.flags);
            put_u32le(r + 4, c.kind);
            put_u32le(r + 8, c.subKind);
            put_i32le(r + 12, c.subject);
            put_i32le(r + 16, c.object);
            put_i32le(r + 20, c.waypoint);
        }
        out.insert(out.end(), r, r + sizeof r);
    }
    // The seven words start at offset 4, so the first word of the 32-byte record stays zero.
    for (int32_t i = 0; i < actions; ++i) {
        uint8_t r[32] = {};
        if (i < static_cast<int32_t>(m.actionRecords.size())) {
            const BmsAction& a = m.actionRecords[i];
            const int32_t words[7] = {static_cast<int32_t>(a.kind),
                                      static_cast<int32_t>(a.subKind),
                                      a.target,
                                      a.value,
                                      a.second,
                                      a.third,
                                      a.fourth};
            for (int k = 0; k < 7; ++k) put_i32le(r + 4 + 4 * k, words[k]);
        }
        out.insert(out.end(), r, r + sizeof r);
    }
    uint8_t n[4];
    put_i32le(n, m.boxCountOverride.value_or(static_cast<int32_t>(m.boxes.size())));
    out.insert(out.end(), n, n + 4);
    // 36 bytes each: two corners of 12, the kind and 8 value bytes. The corners are stored as
    // given, without sorting them into low and high.
    for (const BmsBox& b : m.boxes) {
        uint8_t r[36] = {};
        for (int i = 0; i < 3; ++i) {
            put_i32le(r + 4 * i, b.a[i]);
            put_i32le(r + 12 + 4 * i, b.b[i]);
        }
        put_i32le(r + 24, b.kind);
        std::memcpy(r + 28, b.value, sizeof b.value);
        out.insert(out.end(), r, r + sizeof r);
    }
    // The cut is limited to the file's size, because the unsigned subtraction would otherwise wrap
    // to a huge length; a larger truncate gives an empty result.
    out.resize(out.size() - std::min(m.truncate, out.size()));
    return out;
}

// Overwrites whatever indices and counts the caller left in e. The first indices must be read
// before the inserts, while the vector sizes still equal the positions the new records will take.
// With two actions already present, an event with one condition and one action gets firstAction 2.
// The counts are kept in signed bytes, so an event can hold at most 127 of each.
int32_t bms_AddEvent(BmsMission& m, BmsEvent e, const std::vector<BmsCondition>& conditions,
                     const std::vector<BmsAction>& actions) {
    e.firstCondition = static_cast<uint32_t>(m.conditionRecords.size());
    e.firstAction = static_cast<uint32_t>(m.actionRecords.size());
    e.conditions = static_cast<int8_t>(conditions.size());
    e.actions = static_cast<int8_t>(actions.size());
    m.conditionRecords.insert(m.conditionRecords.end(), conditions.begin(), conditions.end());
    m.actionRecords.insert(m.actionRecords.end(), actions.begin(), actions.end());
    m.eventRecords.push_back(e);
    return static_cast<int32_t>(m.eventRecords.size()) - 1;
}

// Replaces the mission's areas but appends the events, so areas set earlier are lost while earlier
// event records remain. On a mission without events, the four added here get firstAction 0, 2, 3
// and 4.
void sample_AddEvents(BmsMission& m) {
    // Area 1 around the patrol's start, area 2 a boundary around the whole map.
    m.areas = {{1, 20 * U, 44 * U, 20 * U, 44 * U, 0, 0, 0}, {2, -2000 * U, 2000 * U, -2000 * U, 2000 * U, 0, 0, 1}};
    const auto add = [&m](BmsEvent e, const std::vector<BmsCondition>& conditions,
                          const std::vector<BmsAction>& actions) { bms_AddEvent(m, e, conditions, actions); };
    BmsEvent start, plain, repeating, end;
    start.flags = 2;
    repeating.flags = 1;
    repeating.rearmTime = 124;
    end.flags = 4;
    add(start, {}, {{5, 1, 1, 1}, {6, 0, 1}});          // V1 = 1, triggered text 1
    add(plain, {{0, 1, 10, 1, 1, 0}}, {{5, 1, 2, 1}});  // group 1 inside area 1: V2 = 1
    add(repeating, {}, {{5, 4, 3}});                    // V3 + 1 every 128 frames
    add(end, {}, {{5, 1, 4, 1}});                       // at the end: V4 = 1
}

// Only the position is scaled by U; every other field keeps its default, so callers set heading,
// group and the like on the returned object.
BmsObject bmsObjectAt(int32_t itemId, int32_t missionId, int32_t x, int32_t y, int32_t z) {
    BmsObject o;
    o.itemId = itemId;
    o.missionId = missionId;
    o.pos[0] = x * U, o.pos[1] = y * U, o.pos[2] = z * U;
    return o;
}

// The object vectors, paths, groups and boxes are assigned here, which replaces their contents, so
// the helpers that add to the mission have to run after those assignments.
BmsMission sampleMissionLayout() {
    BmsMission m;
    m.name = "Sample Mission";
    m.environment = "sample";
    BmsObject jeep;
    jeep.itemId = 1200;
    jeep.missionId = 2;
    jeep.pos[0] = 40 * U, jeep.pos[1] = 40 * U, jeep.pos[2] = 0;
    jeep.heading = 45;
    jeep.group = 1;
    BmsObject barrel;
    barrel.itemId = 3100;
    barrel.missionId = 3;
    barrel.pos[0] = 44 * U, barrel.pos[1] = 41 * U, barrel.pos[2] = 0;
    BmsObject flag;
    flag.itemId = 3200;
    flag.missionId = 4;
    flag.pos[0] = 60 * U, flag.pos[1] = 60 * U, flag.pos[2] = 0;
    // The lift (a barrel's solid box) stands south-east of the hut, clear of the way along the
    // hut's front to its entrance.
    BmsObject lift;
    lift.itemId = 2310;
    lift.missionId = 6;
    lift.pos[0] = 58 * U, lift.pos[1] = 40 * U, lift.pos[2] = 0;
    m.items = {jeep, barrel, flag, lift};
    BmsObject hut;
    hut.itemId = 2300;
    hut.missionId = 5;
    hut.pos[0] = 50 * U, hut.pos[1] = 50 * U, hut.pos[2] = 0;
    hut.heading = 90;
    BmsObject target;
    target.itemId = 2320;
    target.missionId = 7;
    target.pos[0] = 46 * U, target.pos[1] = 56 * U, target.pos[2] = 0;
    m.decorations = {hut, target};
    BmsObject marker1, marker2, waypoint;
    marker1.itemId = marker2.itemId = 4000;
    marker1.missionId = 10;
    marker1.pos[0] = 30 * U, marker1.pos[1] = 30 * U;
    marker2.missionId = 11;
    marker2.pos[0] = 70 * U, marker2.pos[1] = 30 * U;
    waypoint.itemId = 6005;
    waypoint.missionId = 12;
    waypoint.waypointId = 1;
    // Unlike the positions, the radius is given without the factor U.
    waypoint.radius = 3;
    waypoint.delay1 = 2;
    waypoint.pos[0] = 64 * U, waypoint.pos[1] = 64 * U;
    m.markers = {marker1, marker2, waypoint};
    BmsObject soldier;
    soldier.itemId = 10;
    soldier.missionId = 1;
    soldier.pos[0] = 32 * U, soldier.pos[1] = 32 * U, soldier.pos[2] = 0;
    soldier.group = 1;
    soldier.side = 1;
    soldier.aiName = "patrol";
    m.people = {soldier};
    // The path's numbers 0 and 1 match the places of marker1 and marker2 in m.markers, not their
    // mission ids 10 and 11, so a marker put in front of them would shift what the numbers stand
    // for.
    m.paths = {{0, {0, 1}}};
    // Group 1 is the one the soldier and the jeep carry, and the one the area condition in
    // sample_AddEvents names.
    m.groups = {{1, {0, 0, 0}}};
    m.boxes = {{{80 * U, 80 * U, 8 * U}, {70 * U, 70 * U, 0}, 1}};
    sample_AddMovementObjects(m);
    sample_AddAiPeople(m);
    sample_AddRangeObjects(m);
    sample_AddOrdnanceObjects(m);
    sample_AddWreckObjects(m);
    sample_AddPlayer(m);
    sample_AddSceneryObjects(m);
    sample_AddEvents(m);
    sample_AddVehicleObjects(m);
    return m;
}

// The layout gives heights above the ground, so sample_StandOnGround comes last, when the
// crossing, its route and the objectives are already in the mission.
BmsMission sampleMission() {
    BmsMission m = sampleMissionLayout();
    sample_FacePlayerToCrossing(m);
    sample_AddCrossing(m);
    sample_AddCrossingRoute(m);
    sample_AddObjectives(m, sampleObjectives(), sampleMustNots());
    sample_StandOnGround(m, sampleMapGround());
    return m;
}

bool sample_AddMission(const std::string& dir) { return writeBytes(dir + "/sample.bms", bmsFile(sampleMission())); }

}  // namespace fixtures
