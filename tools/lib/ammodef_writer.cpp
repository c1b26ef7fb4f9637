/*
 * Renders ammunition blocks as definition text and turns that text into file bytes, plain or
 * scrambled. Both file forms come from the same text, so a change to the layout reaches them
 * together. Two further functions only supply blocks: one dense definition under a name the caller
 * picks, and the sample list. The sample list goes through the ordnance patch before it is
 * returned, so the blocks written here are not necessarily its final contents.
 */
#include "ammodef_writer.h"

#include <initializer_list>

#include "engine/scramble.h"
#include "sample_ord.h"
#include "textbank_writer.h"

namespace fixtures {

// Blocks and keys come out in the order given, with nothing sorted, merged or checked. An empty
// list still gives the heading comment line.
std::string ammoDefText(const std::vector<AmmoDefBlock>& blocks) {
    std::string out = "// ammunition definitions\r\n";
    for (const AmmoDefBlock& b : blocks) {
        out += "ammo " + b.name + "\r\n";
        // A key with no values is written without a trailing blank. Keys are pairs in a list, not
        // a map, because a key may repeat: two "flag" entries give two lines.
        for (const auto& [key, values] : b.keys) out += "\t" + key + (values.empty() ? "" : " " + values) + "\r\n";
        // The effects table has its own "end", apart from the one that closes the block, so a
        // block with effects normally holds two. With no effects the table is left out altogether,
        // heading and inner "end" included.
        if (!b.effects.empty()) {
            out += "\teffects_table\r\n";
            for (const AmmoEffectLine& e : b.effects)
                out += "\t\t" + e.tag + " " + e.particle + " " + e.sound + " 0\r\n";
            out += "\tend\r\n";
        }
        // When this is left out, the next "ammo" line follows inside the still open block; an
        // effects table before it is closed all the same.
        if (b.withEnd) out += "end\r\n";
    }
    return out;
}

std::vector<uint8_t> ammoDefFile(const std::vector<AmmoDefBlock>& blocks, bool scrambled) {
    const std::string text = ammoDefText(blocks);
    // The seed has to match the one the reader uses for definition files, or the text does not
    // come back.
    if (scrambled) return scrambleText(text, kScrambleDefinitionSeed);
    // The bytes are the text alone, with no terminating zero and no length in front.
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Only the block's name varies. Values are kept as text and copied out as they stand, so a key
// with several numbers holds them in one string: "light_impact" has five and "light_move" four.
// "flag" stands twice to give two flag lines.
AmmoDefBlock fullAmmoDef(const std::string& name) {
    return {name,
            {{"flag", "shrapnel"},
             {"flag", "forcetracer"},
             {"velocity", "900"},
             {"max_age", "2.0"},
             {"arm_age", "0.1"},
             {"error", "0.25"},
             {"drag", "0.9"},
             {"bullet_mass", "0.01"},
             {"bullet_radius", "0.02"},
             {"impact_damage", "30"},
             {"impact_AI_damage", "40"},
             {"MF_Light", "3"},
             {"kztype", "rounds_kz_RadiusBlast"},
             {"kz_damage", "100"},
             {"kz_AI_damage", "120"},
             {"spread_count", "1"},
             {"kz_minradius", "1.5"},
             {"kz_maxradius", "6"},
             {"kz_pieslice", "90"},
             {"ai_launch", "none"},
             {"ai_launcheffect", "none"},
             {"secondary_effect", "none"},
             {"kz_sound", "none"},
             {"turnrate_maxpit", "30"},
             {"turnrate_maxyaw", "45"},
             {"boresight_maxang", "20"},
             {"climb_angle", "10"},
             {"climb_time", "0.5"},
             {"heat_det_range", "300"},
             {"radar_det_range", "500"},
             {"scorch_id", "2"},
             {"scar_type", "1"},
             {"light_move", "1.0 255 200 100"},
             {"light_impact", "2.0 255 128 0 0.25"},
             {"secondary_anim", "1"},
             {"kz_physics", "1"},
             {"recoil", "12"},
             {"tracerRate", "3"}},
            {{"dirt", "none", "none"}, {"zip", "none", "none"}, {"flesh", "none", "none"}}};
}

// Each block lists just the keys it needs; a key left out gives no line at all, which is not the
// same as writing it with 0.
std::vector<AmmoDefBlock> sampleAmmoDefs() {
    std::vector<AmmoDefBlock> out;
    // The one block here that brings an effects table: seven surface tags, each with neither
    // particle nor sound. The others pass an empty list and so write no table.
    out.push_back({"default",
                   {{"velocity", "600"}, {"max_age", "3.0"}, {"bullet_mass", "0.01"}},
                   {{"move", "none", "none"},
                    {"player", "none", "none"},
                    {"zip", "none", "none"},
                    {"obj", "none", "none"},
                    {"dirt", "none", "none"},
                    {"water", "none", "none"},
                    {"flesh", "none", "none"}}});
    out.push_back({"AMMO_RIFLE",
                   {{"velocity", "900"},
                    {"impact_damage", "35"},
                    {"impact_AI_damage", "15"},
                    {"tracerRate", "3"},
                    {"flag", "forcetracer"}},
                   {}});
    out.push_back({"AMMO_PISTOL", {{"velocity", "400"}, {"impact_damage", "20"}, {"impact_AI_damage", "25"}}, {}});
    out.push_back(
        {"AMMO_BUCKSHOT",
         {{"flag", "shotgun"}, {"spread_count", "8"}, {"error", "0.05"}, {"impact_damage", "12"}, {"kz_pieslice", "4"}},
         {}});
    // The knife, slash and medic blocks have no velocity or impact damage. Their damage stands in
    // the "kz_" keys, and all three carry the "instantkillzone" flag.
    out.push_back({"AMMO_KNIFE",
                   {{"kztype", "rounds_kz_Knife"},
                    {"kz_damage", "60"},
                    {"kz_maxradius", "1.5"},
                    {"kz_pieslice", "90"},
                    {"flag", "instantkillzone"}},
                   {}});
    out.push_back(
        {"AMMO_SLASH",
         {{"kztype", "rounds_kz_Slash"}, {"kz_damage", "40"}, {"kz_maxradius", "1.2"}, {"flag", "instantkillzone"}},
         {}});
    // The damage is negative, the only such value in this list, and the minus sign goes into the
    // file as written.
    out.push_back({"AMMO_MEDIC",
                   {{"kztype", "rounds_kz_Medic"},
                    {"kz_damage", "-25"},
                    {"kz_maxradius", "1.5"},
                    {"flag", "instantkillzone"},
                    {"flag", "ignoredmg"}},
                   {}});
    out.push_back({"AMMO_GRENADE",
                   {{"flag", "fgrenade"},
                    {"velocity", "20"},
                    {"kztype", "rounds_kz_RadiusBlast"},
                    {"kz_damage", "150"},
                    {"kz_maxradius", "8"},
                    {"light_impact", "4.0 255 160 64 0.5"}},
                   {}});
    // Flags are not joined on one line: "nogravity" and "lawr" each take their own.
    out.push_back({"AMMO_ROCKET",
                   {{"flag", "nogravity"},
                    {"flag", "lawr"},
                    {"velocity", "120"},
                    {"kztype", "rounds_kz_RadiusBlast"},
                    {"kz_damage", "300"},
                    {"kz_maxradius", "10"},
                    {"light_move", "2.0 255 200 100"}},
                   {}});
    // This block sets a heat range and the next one a radar range, so the sample covers both
    // detection keys, each without the other.
    out.push_back({"AMMO_SEEKER",
                   {{"flag", "nogravity"},
                    {"velocity", "200"},
                    {"turnrate_maxpit", "40"},
                    {"turnrate_maxyaw", "40"},
                    {"boresight_maxang", "30"},
                    {"heat_det_range", "800"},
                    {"kztype", "rounds_kz_RadiusBlast"},
                    {"kz_damage", "400"}},
                   {}});
    out.push_back({"AMMO_MISSILE",
                   {{"flag", "nogravity"},
                    {"velocity", "250"},
                    {"climb_angle", "15"},
                    {"climb_time", "1.0"},
                    {"radar_det_range", "1200"}},
                   {}});
    out.push_back({"AMMO_FLARE", {{"flag", "noage"}, {"velocity", "60"}, {"light_move", "6.0 255 64 64"}}, {}});
    out.push_back({"AMMO_MINE", {{"kztype", "rounds_kz_C4"}, {"kz_damage", "400"}, {"kz_maxradius", "6"}}, {}});
    // The velocity is written out as 0, so this block states its own value where a missing key
    // would state none.
    out.push_back({"AMMO_DETONATOR", {{"flag", "Detonatesatchels"}, {"velocity", "0"}}, {}});
    out.push_back(
        {"AMMO_EMPLACED", {{"velocity", "1000"}, {"impact_damage", "60"}, {"kztype", "rounds_kz_Bullets"}}, {}});
    // The special ammunitions the ordnance and the round code look up by name.
    for (const char* name : {"satchel", "satchelboom", "claymore", "claymoreshrapnel", "claymorekillzone",
                             "kz_OrganicBlast", "kz_MItemBlast", "kz_DebrisBlast", "kz_M406HE", "kz_Bite"})
        out.push_back({name, {{"kztype", "rounds_kz_RadiusBlast"}, {"kz_damage", "200"}, {"kz_maxradius", "5"}}, {}});
    // Runs after the last block is added because it is handed the whole list; a block pushed below
    // this call would miss the patch.
    sample_PatchOrdnanceAmmo(out);
    return out;
}

}  // namespace fixtures
