/*
 * Turns lists of objectives into the mission data and texts that present and judge them, and sets
 * up the squad at the crossing with the route leading there. Objectives are numbered from 1 by
 * their place in the list, and that number ties together the header byte, directive, objective bit
 * and text keys, so sample_AddObjectives and sampleObjectiveTexts need the same lists in the same
 * order. Events, markers and paths refer to one another by index, so each is added before whatever
 * names it.
 */
#include "sample_objectives.h"

#include <cstdio>

#include "sample_ai.h"
#include "sample_units.h"

namespace fixtures {

namespace {

// Event and condition kinds of the mission file used here.
constexpr uint32_t kObjStartEvent = 2;
constexpr uint32_t kObjCondGroup = 1, kObjCondCharacter = 2, kObjCondEvent = 3;
constexpr uint32_t kObjGroupDead = 4, kObjGroupInArea = 10, kObjGroupHitGroup = 13;
// These four take an objective's number as their argument; the two team results below are used
// without one.
constexpr uint32_t kObjActWin = 14, kObjActLose = 15, kObjActWinDirective = 35, kObjActLoseDirective = 36;
constexpr uint32_t kObjActTeamOneWins = 8, kObjActTeamTwoWins = 9;
// Header bytes: the win list's text numbers (base + n) and the lose list's.
constexpr int kObjWinList = 187, kObjLoseList = 195;

// The %03i pads to three digits, so n = 1 with "STRWINCOND%03i" gives "STRWINCOND001". The longest
// key built here has 19 characters and fits the buffer; snprintf would cut off one that did not.
std::string objKey(const char* format, size_t n) {
    char key[40];
    std::snprintf(key, sizeof key, format, int(n));
    return key;
}

BmsObject objSoldier(int32_t id, int32_t x, int32_t y, int16_t heading) {
    BmsObject p = bmsObjectAt(kSampleEnemyId, id, x, y, 0);
    p.side = 2;
    p.group = kSampleCrossingGroup;
    p.heading = heading;
    p.attackRange = 14 * U;
    p.chaseRange = 12 * U;
    p.searchRange = 30 * U;
    p.fireInterval = 1;
    p.skills[0] = p.skills[1] = kSampleEnemySkill;
    return p;
}

}  // namespace

void sample_AddObjectives(BmsMission& m, const std::vector<SampleObjective>& wins,
                          const std::vector<SampleMustNot>& mustNots, int32_t playerId) {
    // The player's group, or the player alone by its mission id.
    const uint32_t by = playerId ? kObjCondCharacter : kObjCondGroup;
    // A playerId of 0 means none was given, and the conditions then name group 11.
    const int32_t who = playerId ? playerId : kSamplePlayerGroup;
    std::vector<BmsAction> shown;
    for (size_t n = 1; n <= wins.size(); ++n) {
        // Win 1 sets header byte 188 to 1. The lose list starts at byte 196, so there is room for
        // eight wins; a ninth would land on the first must-not.
        m.headerBytes.push_back({kObjWinList + int(n), uint8_t(n)});
        shown.push_back({kObjActWinDirective, 0, int32_t(n), 1});
    }
    for (size_t n = 1; n <= mustNots.size(); ++n) {
        m.headerBytes.push_back({kObjLoseList + int(n), uint8_t(n)});
        shown.push_back({kObjActLoseDirective, 0, int32_t(n), 1});
    }
    BmsEvent start;
    start.flags = kObjStartEvent;
    bms_AddEvent(m, start, {}, shown);
    // Gathers the number of each objective's event, so that one last event can wait for them
    // together.
    std::vector<BmsCondition> allMet;
    for (size_t n = 1; n <= wins.size(); ++n) {
        const SampleObjective& o = wins[n - 1];
        std::vector<BmsCondition> when;
        // A group of 0 or more selects the hit-and-dead test and leaves area unread; the default
        // of -1 selects the area test. The group test needs both conditions, or a squad killed by
        // someone else would count as the player's work.
        if (o.group >= 0) {
            when.push_back({0, by, kObjGroupHitGroup, who, o.group, 0});
            when.push_back({0, kObjCondGroup, kObjGroupDead, o.group, 0, 0});
        } else {
            when.push_back({0, by, kObjGroupInArea, who, o.area, 0});
        }
        const int32_t e = bms_AddEvent(m, BmsEvent{}, when, {{kObjActWin, 0, int32_t(n)}});
        allMet.push_back({0, kObjCondEvent, 0, e, 0, 0});
    }
    // With no wins there is nothing to wait for, so no winning event is added.
    if (!allMet.empty()) bms_AddEvent(m, BmsEvent{}, allMet, {{kObjActTeamOneWins}});
    // Each must-not gets its own event, so breaking a single one is enough to lose.
    for (size_t n = 1; n <= mustNots.size(); ++n)
        bms_AddEvent(m, BmsEvent{}, {{0, by, kObjGroupHitGroup, who, mustNots[n - 1].group, 0}},
                     {{kObjActLose, 0, int32_t(n)}, {kObjActTeamTwoWins}});
}

std::vector<TextBankSection> sampleObjectiveTexts(const std::vector<SampleObjective>& wins,
                                                  const std::vector<SampleMustNot>& mustNots) {
    TextBankSection win{"WinConditions", {}}, lose{"LoseConditions", {}};
    for (size_t n = 1; n <= wins.size(); ++n) {
        win.keys.push_back({objKey("STRWINCOND%03i", n), wins[n - 1].text});
        win.keys.push_back({objKey("STRWINDIRECTIVE%03i", n), "New objective: " + wins[n - 1].text});
        win.keys.push_back({objKey("STRWINMSG%03i", n), wins[n - 1].message});
    }
    for (size_t n = 1; n <= mustNots.size(); ++n) {
        lose.keys.push_back({objKey("STRLOSECOND%03i", n), mustNots[n - 1].text});
        lose.keys.push_back({objKey("STRLOSEDIRECTIVE%03i", n), mustNots[n - 1].text});
        lose.keys.push_back({objKey("STRLOSEMSG%03i", n), mustNots[n - 1].message});
    }
    return {win, lose, {"Misc", {{"STRMISC_NEWOBJECTIVE", "New objective"}}}};
}

void sample_AddCrossing(BmsMission& m) {
    const int32_t* r = kSampleCrossingRect;
    m.areas.push_back({kSampleCrossingArea, r[0] * U, r[1] * U, r[2] * U, r[3] * U, 0, 0, 0});
    // Three men across the crossing, facing west toward the hut and the player's start.
    const int32_t places[kSampleCrossingMen][2] = {{108, 50}, {111, 54}, {108, 58}};
    for (int i = 0; i < kSampleCrossingMen; ++i)
        m.people.push_back(objSoldier(kSampleCrossingFirstId + i, places[i][0], places[i][1], 270));
    // Their way west: to the open ground east of the start.
    const int32_t first = static_cast<int32_t>(m.markers.size());
    // The marker's id, 273, follows the three men's ids 270 to 272.
    BmsObject w = bmsObjectAt(4000, kSampleCrossingFirstId + kSampleCrossingMen, 74, 53, 0);
    w.radius = 2;
    m.markers.push_back(w);
    // Read before the push, so it is the index the new path gets.
    const int32_t path = static_cast<int32_t>(m.paths.size());
    m.paths.push_back({0, {first}});
    constexpr uint32_t kObjCondVariable = 4, kObjAtLeast = 5, kObjActGroupPath = 1;
    bms_AddEvent(m, BmsEvent{}, {{0, kObjCondVariable, kObjAtLeast, 3, 5, 0}},
                 {{kObjActGroupPath, 0, kSampleCrossingGroup, path, 0}});
}

void sample_AddCrossingRoute(BmsMission& m) {
    constexpr uint32_t kRouteWaypointFlag = 0x400000;  // the object flag that lists a waypoint
    constexpr uint32_t kRouteCondGroup = 1, kRouteGroupInArea = 10;
    constexpr int32_t kRouteOpenGroundArea = 4;
    constexpr int32_t kRouteFirstId = kSampleCrossingFirstId + kSampleCrossingMen + 1;
    // The open ground on the way east, then the middle of the crossing.
    const int32_t* c = kSampleCrossingRect;
    // The second place works out as (102 + 118) / 2 = 110 and (44 + 62) / 2 = 53.
    const int32_t places[kSampleRouteWaypoints][2] = {{86, 53}, {(c[0] + c[1]) / 2, (c[2] + c[3]) / 2}};
    // Only the open ground's area is added here; area 3 comes from sample_AddCrossing, so the
    // mission needs that call too.
    m.areas.push_back({kRouteOpenGroundArea, 82 * U, 90 * U, 47 * U, 59 * U, 0, 0, 0});
    const int32_t areas[kSampleRouteWaypoints] = {kRouteOpenGroundArea, kSampleCrossingArea};
    for (int i = 0; i < kSampleRouteWaypoints; ++i) {
        // The event has no actions: it exists so that the waypoint can link to it, and must be
        // added first to have a number.
        const int32_t reached =
            bms_AddEvent(m, BmsEvent{}, {{0, kRouteCondGroup, kRouteGroupInArea, kSamplePlayerGroup, areas[i], 0}}, {});
        BmsObject w = bmsObjectAt(6005, kRouteFirstId + i, places[i][0], places[i][1], 0);
        w.flags = kRouteWaypointFlag;
        w.waypointId = kSampleRouteFirstName + i;
        w.waypointWord = kSampleRouteFirstName + i;
        w.waypointLink = static_cast<int16_t>(reached);
        w.radius = 4;
        m.markers.push_back(w);
    }
}

std::vector<SampleObjective> sampleObjectives() {
    // The order fixes the numbers: reaching the crossing is objective 1, defeating the squad
    // objective 2.
    return {{kSampleCrossingArea, -1, "Reach the crossing east of the start", "You have reached the crossing."},
            {0, kSampleCrossingGroup, "Defeat the squad holding the crossing", "The crossing squad is down."}};
}

std::vector<SampleMustNot> sampleMustNots() {
    return {{1, "Do not fire on the friendly patrol", "You fired on the friendly patrol."}};
}

}  // namespace fixtures
