/*
 * Builds the ordnance part of the sample data as lists in memory: item definitions, ammunition
 * keys, models and mission objects. They are tied together by ids and names that must agree. An
 * ammunition's tracer id is its body's item id less 100000, so 3600 points at satchelbody with id
 * 103600. The minefield's definition names the MINEFLD model made here, and the mission places it
 * by the same shortened id. The ammunition list must hold its basic entries before it is patched.
 */
#include "sample_ord.h"

#include <cstring>

#include "image_fixtures.h"
#include "model_writer.h"
#include "sample_units.h"

namespace fixtures {

namespace {
constexpr int32_t kSoldierItem = 10;  // the sample soldier's item id
}  // namespace

std::vector<ItemDefBlock> sampleOrdnanceItemDefs() {
    // One class code fills both the ai and the move function; the bodies made here differ only in
    // name, id and that code.
    auto body = [](const char* name, const char* id, const char* cls) {
        return ItemDefBlock{name,
                            {{"id", id},
                             {"type", "object"},
                             {"graphic", "samplebox"},
                             {"ai_function", cls},
                             {"move_function", cls},
                             {"render_function", "gnrc"},
                             {"hp", "10"},
                             {"heatsig", "120"}}};
    };
    return {
        body("satchelbody", "103600", "schl"),
        body("claymorebody", "103601", "clym"),
        body("seekerbody", "103602", "stng"),
        body("flarebody", "103603", "gflr"),
        body("artilleryholder", "103604", "arty"),
        // The rifles' tracer: a glowing streak drawn where the round flies.
        {"tracer", {{"id", "103606"}, {"type", "object"}, {"graphic", "tracer"}, {"render_function", "trcr"}}},
        {"minefield",
         {{"id", "103605"},
          {"type", "object"},
          {"graphic", "minefld"},
          {"husk", "samplevariant"},
          {"huskfinal", "samplebox"},
          {"ai_function", "lndm"},
          {"render_function", "lndm"},
          {"hp", "0"},
          {"ammo_closeattack", "AMMO_MINE"},
          {"ammo_marker3", "AMMO_MINE"}}},
    };
}

void sample_PatchOrdnanceAmmo(std::vector<AmmoDefBlock>& ammo) {
    // Appends to the first entry with this name and leaves its earlier keys in place. A key may
    // repeat, as "flag" does, so the keys are ordered pairs and not a map. A name that is not in
    // the list changes nothing and gives no sign.
    auto add = [&ammo](const char* name, std::vector<std::pair<std::string, std::string>> keys) {
        for (AmmoDefBlock& b : ammo)
            if (b.name == name) {
                b.keys.insert(b.keys.end(), keys.begin(), keys.end());
                return;
            }
    };
    add("satchel", {{"frndlyTrcrID", "3600"},
                    {"foeTrcrID", "3600"},
                    {"flag", "useownmove"},
                    {"flag", "forcetracer"},
                    {"velocity", "6"},
                    {"max_age", "4.0"},
                    {"drag", "0.98"}});
    add("claymore", {{"frndlyTrcrID", "3601"},
                     {"foeTrcrID", "3601"},
                     {"flag", "useownmove"},
                     {"flag", "forcetracer"},
                     {"velocity", "4"},
                     {"max_age", "1.0"},
                     {"drag", "0.98"},
                     {"kz_minradius", "6"},
                     {"kz_pieslice", "45"}});
    add("AMMO_SEEKER", {{"frndlyTrcrID", "3602"}, {"foeTrcrID", "3602"}, {"flag", "forcetracer"}, {"max_age", "4.0"}});
    add("AMMO_FLARE", {{"frndlyTrcrID", "3603"},
                       {"foeTrcrID", "3603"},
                       {"flag", "useownmove"},
                       {"flag", "forcetracer"},
                       {"max_age", "8.0"}});
    ammo.push_back({"ARTYRND",
                    {{"velocity", "60"},
                     {"kztype", "rounds_kz_RadiusBlast"},
                     {"kz_damage", "150"},
                     {"kz_maxradius", "8"},
                     {"max_age", "6.0"}},
                    {}});
    // Unlike the shell above, the holder has no velocity; its body is artilleryholder, 103604.
    // Both entries are appended without a look for their names, so a second call would add them
    // twice.
    ammo.push_back({"AMMO_ARTILLERY",
                    {{"frndlyTrcrID", "3604"},
                     {"foeTrcrID", "3604"},
                     {"flag", "useownmove"},
                     {"flag", "forcetracer"},
                     {"velocity", "0"},
                     {"max_age", "12.0"},
                     {"arm_age", "1.0"}},
                    {}});
}

void sample_AddOrdnanceModels(std::vector<PffWriterEntry>& entries) {
    // The tracer: a thin streak 0.6 long along game x (model z), in a hot yellow.
    MdlFile tracer = mdl_SampleBox(1.0f, "TRACER.TGA");
    // A vertex is a run of bytes that begins with its three position floats; memcpy reads and
    // writes them without relying on alignment. The bytes after them stay as they were.
    for (std::vector<uint8_t>& v : tracer.vertices) {
        float pos[3];
        std::memcpy(pos, v.data(), sizeof pos);
        pos[0] *= 0.015f, pos[1] *= 0.015f, pos[2] *= 0.3f;
        std::memcpy(v.data(), pos, sizeof pos);
    }
    // The loop scales only the vertices, so occluders kept here would still have the full box's
    // size.
    tracer.occluders.clear();
    entries.push_back({"TRACER.3DI", mdl_Write(tracer), false});
    entries.push_back({"TRACER.TGA", makeTgaArgb(4, 4, std::vector<uint32_t>(16, 0xFFFFE060u)), false});
    MdlFile field = mdl_SampleBox(1.0f, "SAMPLEBOX.TGA");  // its bounds reach every mine
    // Each point lies half a unit from the model's origin, and its name gives the mine's size and
    // whether it is marked.
    field.points.push_back({U / 2, 0, 0, 0, "smlmarked"});
    field.points.push_back({-U / 2, 0, 0, 0, "smlmarked"});
    field.points.push_back({0, U / 2, 0, 0, "small"});
    field.points.push_back({0, -U / 2, 0, 0, "lrgmarked"});
    entries.push_back({"MINEFLD.3DI", mdl_Write(field), false});
}

void sample_AddOrdnanceObjects(BmsMission& m) {
    auto soldier = [&m](int32_t id, int32_t x, int32_t y, int32_t heading, int32_t side) {
        BmsObject p;
        p.itemId = kSoldierItem;
        p.missionId = id;
        p.pos[0] = x * U, p.pos[1] = y * U;
        p.heading = heading;
        p.side = side;
        p.group = 4;
        m.people.push_back(p);
    };
    soldier(kOrdSatchelId, 40, 40, 0, 1);
    soldier(kOrdClaymoreId, 60, 40, 0, 1);
    soldier(kOrdClaymoreWalkerId, 64, 40, 180, 2);
    soldier(kOrdSeekerId, 40, 60, 0, 1);
    soldier(kOrdFlareSourceId, 40, 140, 0, 1);  // a seeker launched along its heading passes over it
    soldier(kOrdArtilleryId, 80, 80, 0, 1);
    BmsObject field;
    // Mission objects carry the short id: 103605 - 100000 = 3605.
    field.itemId = kOrdMinefieldItem - 100000;
    field.missionId = kOrdMinefieldId;
    field.pos[0] = 100 * U, field.pos[1] = 40 * U, field.pos[2] = 0;
    m.items.push_back(field);
    soldier(kOrdMineWalkerId, 100, 40, 0, 2);  // in the middle of the field, its feet on the ground
    // The helper takes whole units, so the half is added afterwards and y becomes 40.5 units. This
    // changes the last of the people, so no other soldier may be added in between.
    m.people.back().pos[1] = 40 * U + U / 2;   // on a marked small mine
}

}  // namespace fixtures
