/*
 * Turns weapon descriptions into the text of a definition file, plain or scrambled, and writes two
 * kinds of zero-terminated name lists. The sample functions supply the data for the definition
 * text: blocks of key lines and the carry limits of the ammunition classes those blocks name. Keys
 * are kept as ordered pairs rather than a map because a block may repeat a key, as the samples do
 * with "flags" and "charfilter". Names and values are written as given, without checks or quoting.
 */
#include "weapondef_writer.h"

#include "engine/scramble.h"
#include "textbank_writer.h"

namespace fixtures {

std::string weaponDefText(const std::vector<std::pair<std::string, int32_t>>& maxCarry,
                          const std::vector<WeaponDefBlock>& blocks) {
    std::string out = "// weapon definitions\r\n";
    // The carry lines come before the first weapon block, so they stand outside any block.
    for (const auto& [cls, n] : maxCarry) out += "ammoclass_max_carry " + cls + " " + std::to_string(n) + "\r\n";
    for (const WeaponDefBlock& b : blocks) {
        out += "weapon " + b.name + "\r\n";
        // A key without values is written bare, with no trailing blank. Repeated keys give one
        // line each, in the order they were added.
        for (const auto& [key, values] : b.keys) out += "\t" + key + (values.empty() ? "" : " " + values) + "\r\n";
        for (const WeaponActionBlock& a : b.actions) {
            out += "\taction " + a.state + "\r\n";
            for (const std::string& line : a.lines) out += "\t\t" + line + "\r\n";
            // An action has its own "end", written even when it has no lines, and separate from
            // the weapon's "end" below.
            out += "\tend\r\n";
        }
        // Without this line the next "weapon" line, or the end of the text, follows while the
        // block is still open.
        if (b.withEnd) out += "end\r\n";
    }
    return out;
}

std::vector<uint8_t> weaponDefFile(const std::vector<std::pair<std::string, int32_t>>& maxCarry,
                                   const std::vector<WeaponDefBlock>& blocks, bool scrambled) {
    const std::string text = weaponDefText(maxCarry, blocks);
    // The reader must use the same seed to get the text back. The plain form below is the bare
    // text, with no mark before it and no zero after it.
    if (scrambled) return scrambleText(text, kScrambleDefinitionSeed);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The names "A" and "B" become 41 00 42 00 00, and an empty vector becomes a single zero byte.
// Names must not be empty, since an empty one reads as the end of the list and hides the names
// after it.
std::vector<uint8_t> weaponList(const std::vector<std::string>& names) {
    std::vector<uint8_t> out;
    for (const std::string& n : names) {
        out.insert(out.end(), n.begin(), n.end());
        out.push_back(0);
    }
    out.push_back(0);
    return out;
}

// The entry "A" with -1 becomes 41 00 FF 00. A value of 0 does not end the list, because the end
// is an empty name where the next entry would start: "A" with 0 gives 41 00 00 00. An empty name
// among the entries would cut the list short.
std::vector<uint8_t> limitList(const std::vector<std::pair<std::string, int8_t>>& entries) {
    std::vector<uint8_t> out;
    for (const auto& [name, value] : entries) {
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(value));
    }
    out.push_back(0);
    return out;
}

// The class names here are the ones the "ammoclass" lines of sampleWeaponDefs refer to, so rename
// a class in both places and keep its spelling, including the lower-case letters in "CLASS_9mm".
std::vector<std::pair<std::string, int32_t>> sampleMaxCarry() {
    return {{"CLASS_MANA", 100},    {"CLASS_HP", 5},       {"CLASS_556MM", 300},   {"CLASS_9mm", 120},
            {"CLASS_SGSHELL", 40},  {"CLASS_762HPBT", 60}, {"CLASS_GRENADEHE", 4}, {"CLASS_GRENADEFB", 2},
            {"CLASS_GRENADESM", 2}, {"CLASS_AT4", 3},      {"CLASS_50CAL", 500},   {"CLASS_SATCHEL", 2},
            {"CLASS_CLAYMORE", 2}};
}

// Each pair of category and rank occurs once in this set; category 1, for example, uses ranks 0 to
// 4. Give a new weapon a free rank in its category to keep it so. Weapons differ on purpose in
// which optional keys they carry, so a missing key here is not an oversight to fill in from a
// neighbour.
std::vector<WeaponDefBlock> sampleWeaponDefs() {
    // Builds the block the three rifles share. The "statid" follows from the rank, so rank 2 gives
    // 102, and cls becomes the one "charfilter" line. The caller's flag and "Primary" go into two
    // separate "flags" lines.
    auto rifle = [](const std::string& name, int rank, const std::string& flags, const std::string& cls) {
        WeaponDefBlock b{name,
                         {{"category", "1"},
                          {"rank", std::to_string(rank)},
                          {"statid", std::to_string(100 + rank)},
                          {"clipsize", "30"},
                          {"startrounds", "150"},
                          {"round_type", "AMMO_RIFLE"},
                          {"ammoclass", "CLASS_556MM 1"},
                          {"clipslot", "1"},
                          {"flags", flags},
                          {"flags", "Primary"},
                          {"charfilter", cls},
                          {"loadout_selectable", "1"},
                          {"weapon_class", "primary"},
                          {"pos", "1 2 3 0 0 0"}},
                         {}};
        return b;
    };
    std::vector<WeaponDefBlock> out;
    out.push_back(rifle("WPN_RIFLE_A", 0, "Auto", "cqb"));
    out.push_back(rifle("WPN_RIFLE_B", 1, "Burst", "gunner"));
    // The scope keys are added to a finished rifle block, so they come after its "pos" line in the
    // text.
    WeaponDefBlock scoped = rifle("WPN_MARKSMAN", 2, "Scoped", "vudavo");
    scoped.keys.push_back({"scope_max_zero", "8 25 100"});
    scoped.keys.push_back({"scope_max_mag", "4"});
    scoped.keys.push_back({"loadout_subclasses", "1"});
    out.push_back(scoped);
    // This one has neither "charfilter" nor "loadout_selectable", unlike the rifles before it.
    out.push_back({"WPN_MARKSMAN_GL",
                   {{"category", "1"},
                    {"rank", "3"},
                    {"clipsize", "1"},
                    {"round_type", "AMMO_GRENADE"},
                    {"ammoclass", "CLASS_40MMNADE 1"}},
                   {}});
    // There is no "startrounds" here; the rounds are given per class through "classrounds"
    // instead.
    out.push_back({"WPN_SHOTGUN",
                   {{"category", "1"},
                    {"rank", "4"},
                    {"clipsize", "6"},
                    {"round_type", "AMMO_BUCKSHOT"},
                    {"ammoclass", "CLASS_SGSHELL 1"},
                    {"charfilter", "cqb"},
                    {"loadout_selectable", "1"},
                    {"weapon_class", "primary"},
                    {"classrounds", "cqb 48"}},
                   {}});
    // Four "charfilter" lines, one class each, show the repeated form of the key; the rifles have
    // a single one.
    out.push_back({"WPN_PISTOL",
                   {{"category", "2"},
                    {"rank", "0"},
                    {"clipsize", "12"},
                    {"startrounds", "60"},
                    {"round_type", "AMMO_PISTOL"},
                    {"ammoclass", "CLASS_9mm 1"},
                    {"flags", "Secondary"},
                    {"charfilter", "cqb"},
                    {"charfilter", "medic"},
                    {"charfilter", "vudavo"},
                    {"charfilter", "gunner"},
                    {"loadout_selectable", "1"},
                    {"weapon_class", "secondary"}},
                   {}});
    out.push_back({"WPN_LAUNCHER",
                   {{"category", "3"},
                    {"rank", "0"},
                    {"clipsize", "1"},
                    {"startrounds", "3"},
                    {"round_type", "AMMO_ROCKET"},
                    {"ammoclass", "CLASS_AT4 1"},
                    {"charfilter", "gunner"},
                    {"loadout_selectable", "1"},
                    {"weapon_class", "secondary"}},
                   {}});
    // A clip size of -1 is also used by the grenades, the knife and the satchel, so a reader of
    // this data must take the value as signed.
    out.push_back({"WPN_MEDPACK",
                   {{"category", "4"},
                    {"rank", "0"},
                    {"clipsize", "-1"},
                    {"round_type", "AMMO_MEDIC"},
                    {"ammoclass", "CLASS_HP 1"},
                    {"charfilter", "medic"},
                    {"loadout_selectable", "1"},
                    {"weapon_class", "accessory"}},
                   {}});
    // Each row is weapon name, ammunition class and rank. The rank is text because it goes
    // straight into a key line, and it must differ from row to row.
    const char* grenades[3][3] = {{"WPN_GRENADEFB", "CLASS_GRENADEFB", "0"},
                                  {"WPN_GRENADEHE", "CLASS_GRENADEHE", "1"},
                                  {"WPN_GRENADESM", "CLASS_GRENADESM", "2"}};
    for (const auto& gr : grenades)
        out.push_back({gr[0],
                       {{"category", "5"},
                        {"rank", gr[2]},
                        {"clipsize", "-1"},
                        {"startrounds", "2"},
                        {"round_type", "AMMO_GRENADE"},
                        {"ammoclass", std::string(gr[1]) + " 1"},
                        {"flags", "AutoLob"},
                        {"weapon_class", "grenade"}},
                       {}});
    // The only sample with action blocks. Both are empty, so each is written as an "action" line
    // directly followed by its "end". It also has no "ammoclass" line.
    out.push_back(
        {"WPN_KNIFE",
         {{"category", "0"}, {"rank", "0"}, {"clipsize", "-1"}, {"round_type", "AMMO_KNIFE"}, {"flags", "NotDropable"}},
         {{"fire", {}}, {"recoil", {}}}});
    out.push_back({"WPN_SATCHEL",
                   {{"category", "6"},
                    {"rank", "0"},
                    {"clipsize", "-1"},
                    {"startrounds", "2"},
                    {"round_type", "AMMO_DETONATOR"},
                    {"ammoclass", "CLASS_SATCHEL 1"}},
                   {}});
    // Two "flags" lines again, together with the three target range keys that no other sample has.
    out.push_back({"WPN_EMPLACED",
                   {{"category", "9"},
                    {"rank", "0"},
                    {"clipsize", "100"},
                    {"startrounds", "500"},
                    {"round_type", "AMMO_EMPLACED"},
                    {"ammoclass", "CLASS_50CAL 1"},
                    {"flags", "Emplaced"},
                    {"flags", "Auto"},
                    {"targetyawrange", "60"},
                    {"targetpitchmax", "30"},
                    {"targetpitchmin", "10"}},
                   {}});
    return out;
}

}  // namespace fixtures
