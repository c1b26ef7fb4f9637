// The object relay's sample data, made from the wire layouts and the object codecs: item
// definitions with a codec of each class, a small world as the server's creation messages carry
// it, and labelled object messages and event records (valid ones and hostile ones). Used by the
// object tests' tools, the fuzz seeds and the sample data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct ObjnetMessage {
    int type;
    std::vector<uint8_t> payload;
    std::string label;
};

// Item ids of the sample definitions (their indices are id - kObjnetSampleIdBase).
constexpr int32_t kObjnetSampleIdBase = 800;
enum ObjnetSampleItem : int32_t {
    OSI_UNUSED,
    OSI_PLAYER,  // plyr codec, person category
    OSI_GUARD,   // generic codec, person category
    OSI_JEEP,    // generic codec, vehicle
    OSI_GULL,    // sgul
    OSI_FISH,    // prnh
    OSI_LIGHT,   // slgt
    OSI_BIRD,    // peng
    OSI_CRATE,   // no codec
    OSI_MARKER,  // no codec
    OSI_GATE,    // a decoration with two doors
    OSI_COUNT,
};

// Replaces the item table with the sample definitions.
void objnetSampleDefinitions();
// The creation messages of the sample world: two players (people 0 and 1), a guard (person 2),
// a jeep, a gull and a crate (items 0-2), two decorations and a gate (decoration 2, its second
// door open) and two markers.
std::vector<ObjnetMessage> objnetSampleWorld();
// Object messages a client may receive after the world: events, full states, removals, deaths,
// a respawn, a relayed round and the smaller messages (effects, sounds, door states, cues, weapons
// picked up, dropped and placed, reloads), each valid and a few with bad indices or counts. Needs the
// sample world in the arrays (the events are built by the host's codecs).
std::vector<ObjnetMessage> objnetSampleMessages();
// Code-10 reports of person `own` (valid, a jump, a bad parent, a bad weapon, another's person).
std::vector<ObjnetMessage> objnetSampleReports(int32_t own, int32_t other);

}  // namespace fixtures
