// Writes the seed corpus of the weapon definition fuzz targets: make_weapon_seeds <fuzz/corpus folder>.
#include <cstdio>
#include <string>
#include <vector>

#include "action_writer.h"
#include "ammodef_writer.h"
#include "charge_writer.h"
#include "fire_request_writer.h"
#include "powerup_writer.h"
#include "textbank_writer.h"
#include "weapondef_writer.h"

// Prepares sample and hostile inputs for the definition, loadout and fire targets in memory, then
// writes them along with small hand-made messages in one chain that stops at the first failure.
// The action block seeds are built and written after that chain. Returns 2 for wrong arguments, 1
// if any write failed and 0 on success.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_weapon_seeds <corpus folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    // Turns the blocks into definition text and returns its characters as bytes, without a
    // terminating zero.
    auto text = [](const std::vector<fixtures::AmmoDefBlock>& blocks) {
        const std::string t = fixtures::ammoDefText(blocks);
        return std::vector<uint8_t>(t.begin(), t.end());
    };
    std::vector<fixtures::AmmoDefBlock> hostile(3);
    hostile[0].name = "base";
    // Values a number reader may trip over: 1e40 is beyond the range of a float (about 3.4e38)
    // though not of a double, and the velocity has no value at all.
    hostile[0].keys = {{"kz_pieslice", "99999"}, {"drag", "1e40"}, {"velocity", ""}};
    // The "dirt" effect is listed twice with the same values, to exercise a repeated entry.
    hostile[0].effects = {{"null", "x", "y"}, {"dirt", "none", "none"}, {"dirt", "none", "none"}};
    hostile[1].name = "open";
    hostile[1].keys = {{"flag", "bogus"}};
    // Leaves this block without its end, so "after" starts while "open" is still unfinished.
    hostile[1].withEnd = false;
    hostile[2].name = "after";
    std::vector<fixtures::WeaponDefBlock> weapons = fixtures::sampleWeaponDefs();
    const std::string weaponText = fixtures::weaponDefText(fixtures::sampleMaxCarry(), weapons);
    std::vector<fixtures::WeaponDefBlock> hostileWeapons(3);
    hostileWeapons[0].name = "A";
    // Each key is malformed in its own way: a large category number, a position of two numbers,
    // sights that begin with a letter, and an empty statid.
    hostileWeapons[0].keys = {{"category", "99"}, {"pos", "1 2"}, {"sights", "x 1 2 3 4"}, {"statid", ""}};
    hostileWeapons[0].actions = {{"dance", {}}, {"fire", {"anim shoot"}}};
    hostileWeapons[1].name = "null";
    hostileWeapons[2].name = "B";
    hostileWeapons[2].withEnd = false;
    const std::string hostileText = fixtures::weaponDefText({{"CLASS_BOGUS", 1}}, hostileWeapons);
    std::vector<uint8_t> loadout(weaponText.begin(), weaponText.end());
    // A zero byte divides the definition text from the binary list behind it. The text itself must
    // therefore hold no zero byte, or the split would come too early. The limits seed below is put
    // together the same way.
    loadout.push_back(0);
    const std::vector<uint8_t> names = fixtures::weaponList({"WPN_PISTOL", "WPN_RIFLE_A", "WPN_MEDPACK"});
    loadout.insert(loadout.end(), names.begin(), names.end());
    std::vector<uint8_t> limits(weaponText.begin(), weaponText.end());
    limits.push_back(0);
    // The limits cover the edge values 0 and -1 rather than ordinary counts.
    const std::vector<uint8_t> limitBytes = fixtures::limitList({{"WPN_RIFLE_A", 0}, {"WPN_MARKSMAN", -1}});
    limits.insert(limits.end(), limitBytes.begin(), limitBytes.end());
    // Shots: a rifle round from each side, a pellet fan, an instant kill zone, a detonator and
    // a grenade, with odd ids and slot indices for the reload and the look-up.
    const std::string sampleText = fixtures::ammoDefText(fixtures::sampleAmmoDefs());
    std::vector<fixtures::FireRequestRecord> shots(6);
    for (size_t i = 0; i < shots.size(); ++i) {
        // The first five shots use ammo 1 to 5 and the last uses 7, skipping 6.
        shots[i].ammo = static_cast<uint8_t>(i == 5 ? 7 : i + 1);
        // Every third shot gets shooter 255 and the others their index modulo 2, so the six shots
        // have shooters 0, 1, 255, 1, 0, 255.
        shots[i].shooter = static_cast<uint8_t>(i % 3 == 2 ? 255 : i % 2);
        shots[i].pos[2] = 2 << 16;
        shots[i].aim = static_cast<int32_t>(0x80 | i);
        // The slots are 250, 251, 252, -1, 254 and 255: one negative index and otherwise values
        // near the top of a byte.
        shots[i].reloadSlot = i == 3 ? -1 : 250 + static_cast<int32_t>(i);
        shots[i].findId = static_cast<int32_t>(i);
    }
    // Set after the loop because these two fields are changed on one shot each: the speed scale on
    // the second, the preset id on the third.
    shots[1].speedScale = 128;
    shots[2].presetId = 0x1234;
    const std::vector<uint8_t> fire = fixtures::fireRequestInput(sampleText, shots);
    std::vector<fixtures::PowerupDefBlock> hostilePowerups(3);
    hostilePowerups[0].name = "kit";
    // The hp value does not fit 32 bits, while the respawn time is exactly the largest signed
    // 32-bit number, so any addition to it in that type would overflow. The ammo key appears
    // twice, with a negative amount and with a bogus class.
    hostilePowerups[0].keys = {{"hp", "99999999999"},
                               {"ammo", "CLASS_MANA -1"},
                               {"ammo", "CLASS_BOGUS 3"},
                               {"respawn_time", "2147483647"},
                               {"weapon", ""}};
    hostilePowerups[0].actions = {{"dance", {"sound x"}}, {"pickup", {"anim y"}}};
    hostilePowerups[1].name = "open";
    // With no end written, the next block opens inside this one. That next block also repeats the
    // name "kit" of the first, so the text covers a duplicate definition too.
    hostilePowerups[1].withEnd = false;
    hostilePowerups[2].name = "kit";
    const std::string pupSample = fixtures::powerupDefText(fixtures::samplePowerupDefs());
    const std::string pupHostile = fixtures::powerupDefText(hostilePowerups);
    // The && chain writes in the order listed and skips the rest after a failure. The folder in
    // front of each name selects the fuzz target, so a new seed has to go under the folder of the
    // target that reads its format.
    bool ok =
        fixtures::writeBytes(dir + "/round_fire/sample", fire) &&
        fixtures::writeBytes(dir + "/ammo_def/sample", text(fixtures::sampleAmmoDefs())) &&
        fixtures::writeBytes(dir + "/ammo_def/full",
                             text({fixtures::fullAmmoDef("base"), fixtures::fullAmmoDef("second")})) &&
        fixtures::writeBytes(dir + "/ammo_def/hostile", text(hostile)) &&
        fixtures::writeBytes(dir + "/weapon_def/sample", std::vector<uint8_t>(weaponText.begin(), weaponText.end())) &&
        fixtures::writeBytes(dir + "/weapon_def/hostile",
                             std::vector<uint8_t>(hostileText.begin(), hostileText.end())) &&
        fixtures::writeBytes(dir + "/loadout_lists/list", loadout) &&
        fixtures::writeBytes(dir + "/mine_state/mask", {12, 0xF7, 0x3F}) &&
        fixtures::writeBytes(dir + "/charge_placed/placed",
                             fixtures::chargePlacedMessage({0, 1, 2, 2, 257, 0, {65536, 0, 0}, {0x4000, 0, 0}})) &&
        fixtures::writeBytes(dir + "/charge_placed/parent",
                             fixtures::chargePlacedMessage({0, 1, 2, 0, 300, 1, {0, 0, 0}, {0, 0, 0}})) &&
        fixtures::writeBytes(dir + "/missile_state/locked", fixtures::missileEventPayload(6, {3})) &&
        fixtures::writeBytes(dir + "/missile_state/phase", fixtures::missileEventPayload(7, {2, 100, 200, 300})) &&
        fixtures::writeBytes(dir + "/missile_state/decoyed", fixtures::missileEventPayload(8, {1, 2, 3})) &&
        fixtures::writeBytes(dir + "/round_event/locked",
                             fixtures::roundEventRecord(-1, 1, fixtures::missileEventPayload(6, {0}))) &&
        fixtures::writeBytes(dir + "/round_event/phase",
                             fixtures::roundEventRecord(0, 1, fixtures::missileEventPayload(7, {4, 1, 2, 3}))) &&
        fixtures::writeBytes(dir + "/round_event/done", fixtures::roundEventRecord(0, 1, {4, 0})) &&
        fixtures::writeBytes(dir + "/round_event/other",
                             fixtures::roundEventRecord(0, 2, fixtures::missileEventPayload(8, {1, 2, 3}))) &&
        fixtures::writeBytes(dir + "/mine_state/short", {11, 0x01}) &&
        fixtures::writeBytes(dir + "/powerup_def/sample", std::vector<uint8_t>(pupSample.begin(), pupSample.end())) &&
        fixtures::writeBytes(dir + "/powerup_def/hostile",
                             std::vector<uint8_t>(pupHostile.begin(), pupHostile.end())) &&
        fixtures::writeBytes(dir + "/loadout_lists/limits", limits);
    // Action blocks: the sample, then nesting, a missing end, a long name and one block too many.
    const std::string actions = fixtures::actionBlockText(fixtures::sampleActionBlocks());
    // The false leaves "outer" without its end, which makes "inner" start within it. The third
    // block has a name of 200 characters and a parameter of 40.
    std::vector<fixtures::ActionBlock> hostileActions = {
        {"outer", {"function wpn_std_fire 1 2 3 4 5"}, false},
        {"inner", {"delay auto", "ctrlreg NOPE"}},
        {std::string(200, 'n'), {"particleuserpoint " + std::string(40, 'p')}}};
    // Adds the blocks a0 to a512, which with the three above makes 516 in the hostile text.
    for (int i = 0; i < 513; ++i) hostileActions.push_back({"a" + std::to_string(i), {}});
    const std::string hostileActionText = fixtures::actionBlockText(hostileActions);
    // Kept in its own result so that the action seeds are attempted even when the chain above has
    // failed; the two are combined only afterwards.
    const bool actionsOk =
        fixtures::writeBytes(dir + "/action_parse/sample", std::vector<uint8_t>(actions.begin(), actions.end())) &&
        fixtures::writeBytes(dir + "/action_parse/hostile",
                             std::vector<uint8_t>(hostileActionText.begin(), hostileActionText.end()));
    ok = ok && actionsOk;
    if (!ok) std::fprintf(stderr, "make_weapon_seeds: cannot write %s\n", fixtures::writeFailure().c_str());
    return ok ? 0 : 1;
}
