#include "sample_movement.h"

#include "model_writer.h"

namespace fixtures {

namespace {

// The sample box with its volume of the given kind; `bounded` gives the volume the planes of its
// box, so that people standing in it touch it.
MdlFile boxWithVolume(int32_t kind, bool bounded) {
    MdlFile f = mdl_SampleBox(1.0f, "SAMPLEBOX.TGA");
    for (MdlPart& part : f.collision.parts)
        for (MdlVolume& v : part.volumes) {
            v.type = kind;
            if (bounded) v.planeWords = mdl_BoxPlanes(v.box);
        }
    return f;
}

}  // namespace

std::vector<ItemDefBlock> sampleMovementItemDefs() {
    return {
        {"ladder",
         {{"id", "102330"},
          {"type", "decoration"},
          {"attrib:", "NoTarget"},
          {"graphic", "SAMPLELADDER"},
          {"ai_function", "null"},
          {"render_function", "gnrc"},
          {"hp", "0"}}},
        {"hazard",
         {{"id", "102340"},
          {"type", "decoration"},
          {"attrib:", "NoTarget NoShadow"},
          {"graphic", "SAMPLEHAZARD"},
          {"ai_function", "null"},
          {"render_function", "gnrc"},
          {"hp", "0"}}},
        {"medkit",
         {{"id", "103300"},
          {"type", "object"},
          {"attrib:", "Powerup"},
          {"graphic", "SAMPLEBOX"},
          {"powerupdef", "health"},
          {"ai_function", "null"},
          {"render_function", "gnrc"},
          {"hp", "0"}}},
        // Side 1's flag: a flag of the flag rules (the other side takes it, its own side returns
        // it), touched through the multiplayer mission's touch box (sample_mp_mission.h). Its person
        // data keeps its base, where a return puts it.
        {"redflag",
         {{"id", "104091"},
          {"type", "object"},
          {"attrib:", "Movecb NoTarget Aidata"},
          {"graphic", "MPTOUCHBOX"},
          {"ai_function", "flag"},
          {"render_function", "gnrc"},
          {"hp", "0"}}},
    };
}

ItemDefBlock sampleLooseItemDef() {
    return {"looseflag",
            {{"id", std::to_string(100000 + kSampleLooseItemId)},
             {"type", "object"},
             {"attrib:", "Takeable Movecb"},
             {"graphic", "SAMPLEBOX"},
             {"ai_function", "null"},
             {"render_function", "gnrc"},
             {"hp", "0"}}};
}

void sample_AddMovementModels(std::vector<PffWriterEntry>& entries) {
    // The ladder: a box to climb in, with a solid wall at its back that the climber leans on.
    MdlFile ladder = boxWithVolume(4, true);
    MdlVolume wall = ladder.collision.parts[0].volumes[0];
    wall.type = 0;
    wall.box[1] = wall.box[0] + 0x6000;
    wall.planeWords = mdl_BoxPlanes(wall.box);
    ladder.collision.parts[0].volumes.push_back(wall);
    entries.push_back({"SAMPLELADDER.3DI", mdl_Write(ladder), false});
    entries.push_back({"SAMPLEHAZARD.3DI", mdl_Write(boxWithVolume(16, false)), false});
}

void sample_AddMovementObjects(BmsMission& m) {
    constexpr int32_t U = 0x10000;
    BmsObject ladder;
    ladder.itemId = kSampleLadderId;
    ladder.missionId = 20;
    ladder.pos[0] = 52 * U, ladder.pos[1] = 50 * U, ladder.pos[2] = U / 2;  // half sunk: a person walking in grabs it
    ladder.heading = 90;                                                    // its face looks along +x
    BmsObject hazard;
    hazard.itemId = kSampleHazardId;
    hazard.missionId = 21;
    hazard.pos[0] = 36 * U, hazard.pos[1] = 30 * U;
    m.decorations.push_back(ladder);
    m.decorations.push_back(hazard);
    BmsObject powerup;
    powerup.itemId = kSamplePowerupId;
    powerup.missionId = 22;
    powerup.pos[0] = 45 * U, powerup.pos[1] = 43 * U;
    m.items.push_back(powerup);
    // Lying on the ground beside the start: a mission does not make what it places fall, so an item
    // placed in the air would hang there over the player's head.
    BmsObject flag;
    flag.itemId = kSampleLooseItemId;
    flag.missionId = 23;
    flag.pos[0] = 58 * U, flag.pos[1] = 58 * U;
    m.items.push_back(flag);
}

}  // namespace fixtures
