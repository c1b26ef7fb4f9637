// Writer of ".bms" mission files from their layout (see code/world/mission_load.h): header,
// information blocks, object records, marker paths, groups, areas, event counts and location
// boxes, with hostile counts and lengths on request. Used by the tests, the fuzz seeds and the
// sample data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

struct BmsObject {
    int32_t itemId = 0;
    int32_t nameNumber = 0;
    int32_t missionId = 0;
    uint32_t flags = 0;
    int32_t pos[3] = {0, 0, 0};
    int32_t radius = 0;
    int16_t skills[2] = {0, 0};  // a person's aim and second skill, 0..100 (100: no sway)
    int16_t heading = 0, pitch = 0;
    uint8_t side = 0;
    int8_t mostPlayers = 0, fewestPlayers = 0;
    int8_t group = 0;
    uint8_t orderKind = 0, orderValue = 0;
    int16_t delay1 = 0;  // a waypoint's wait time; a person's respawn count source
    int32_t attackRange = 0, chaseRange = 0, searchRange = 0;  // 16.16
    int32_t fireInterval = 0;                                  // seconds
    int32_t waypointId = 0;
    int32_t waypointWord = 0;  // a waypoint's name number ("STRWPNAME%03i" of "WPNames")
    int16_t waypointLink = 0;  // a waypoint's link: the event that completes it (0 none)
    uint8_t linkNumber = 0;
    int32_t goalId = 0;
    std::string aiName;      // at most 8 characters
    std::string markerName;  // at most 31 characters
};

struct BmsPath {
    int32_t flags = 0;
    std::vector<int32_t> markers;  // at most 32
};

struct BmsGroup {
    int32_t status = 0, valueA = 0, valueB = 0;
};

struct BmsBox {
    int32_t a[3], b[3];  // two corners, in any order
    int32_t kind = 0;
    uint8_t value[8] = {};
};

// An area: {id, x min, x max, y min, y max, z min, z max (16.16), flags 1 boundary, 2 z range}.
struct BmsArea {
    int32_t id = 0;
    int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0, zMin = 0, zMax = 0;
    uint32_t flags = 0;
};

// The event records as the file holds them (code/mission/event.h).
struct BmsEvent {
    uint32_t flags = 0;
    uint32_t firstCondition = 0, firstAction = 0;
    int16_t rearmCountdown = 0, rearmTime = 0, delayCountdown = 0, delay = 0;
    uint8_t fired = 0;
    int8_t conditions = 0, actions = 0;
};
struct BmsCondition {
    uint32_t flags = 0, kind = 0, subKind = 0;
    int32_t subject = 0, object = 0, waypoint = 0;
};
struct BmsAction {
    uint32_t kind = 0, subKind = 0;
    int32_t target = 0, value = 0, second = 0, third = 0, fourth = 0;
};

struct BmsMission {
    int8_t version = 17;
    std::string name = "sample";
    std::string terrain = "sample";
    std::string environment;  // the environment file's name without ".env" ("": none)
    std::string loadout;      // the gunship's ".ldo" without its extension; empty: the built-in loadout
    int32_t terrainWord = 0;
    uint32_t flags = 0;
    uint8_t ratingDivisor = 1, ratingFactor = 1;
    std::vector<uint8_t> info1, info2;
    std::vector<BmsObject> items, decorations, markers, people;
    std::vector<BmsPath> paths;  // the first ones of the 128
    std::vector<std::pair<int, BmsGroup>> groups;
    int32_t areaCount = 0;                          // records written; the first ones from `areas`, the rest id n + 1
    std::vector<BmsArea> areas;                     // raises areaCount to its size
    int32_t events = 0, triggers = 0, actions = 0;  // zeroed records after the ones below
    std::vector<BmsEvent> eventRecords;
    std::vector<BmsCondition> conditionRecords;
    std::vector<BmsAction> actionRecords;
    // Header bytes set after the fields above (win and lose text numbers, scores, flags).
    std::vector<std::pair<int, uint8_t>> headerBytes;
    std::vector<BmsBox> boxes;
    // Hostile files: header values written in place of the true ones, and bytes cut off the end.
    std::optional<int32_t> countOverride[4];  // items, decorations, markers, people
    std::optional<int16_t> areaCountOverride, info1LengthOverride, info2LengthOverride;
    std::optional<int32_t> boxCountOverride;
    std::optional<int32_t> eventCountOverride, conditionCountOverride, actionCountOverride;
    size_t truncate = 0;
};

std::vector<uint8_t> bmsFile(const BmsMission& mission);

// Appends an event with its conditions and actions (their first indices and counts set from where
// they land); the event's index.
int32_t bms_AddEvent(BmsMission& m, BmsEvent e, const std::vector<BmsCondition>& conditions,
                     const std::vector<BmsAction>& actions);

// An object of the item at a place given in whole world units.
BmsObject bmsObjectAt(int32_t itemId, int32_t missionId, int32_t x, int32_t y, int32_t z);

// The sample layout's events: a start event (V1, triggered text 1), an area condition, a repeating
// and an end event, over an area and a boundary area. The objectives come with each mission.
void sample_AddEvents(BmsMission& m);
// The sample data's mission ("sample.bms"): its layout, every height above the ground (0 for an
// object standing on it), and the layout with the crossing, its squad and the objectives stood on
// the sample terrain map. The missions built on it
// add their own objects to the layout and stand the whole on their map.
BmsMission sampleMissionLayout();
BmsMission sampleMission();
bool sample_AddMission(const std::string& dir);

}  // namespace fixtures
