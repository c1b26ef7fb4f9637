#include "sample_weapons.h"

#include <string>
#include <utility>

#include "ammodef_writer.h"
#include "powerup_writer.h"
#include "sample_armory.h"
#include "sample_gunship.h"
#include "sample_sounds.h"
#include "sample_viewanims.h"
#include "sample_viewweapons.h"
#include "weapondef_writer.h"

namespace fixtures {

namespace {

// The first-person model and HUD pictures of each of the people's hand weapons, and the actions
// their changes and reloads take time for (the reload only for those with a clip of rounds).
void sampleDressHandWeapons(std::vector<WeaponDefBlock>& weapons) {
    const struct {
        const char* name;
        SampleViewWeapon kind;
        bool rounds;
    } kDress[] = {{"WPN_RIFLE_A", VIEWWPN_RIFLE, true},
                  {"WPN_RIFLE_B", VIEWWPN_RIFLE, true},
                  {"WPN_MARKSMAN", VIEWWPN_MARKSMAN, true},
                  {"WPN_SHOTGUN", VIEWWPN_RIFLE, true},
                  {"WPN_PISTOL", VIEWWPN_PISTOL, true},
                  {"WPN_LAUNCHER", VIEWWPN_LAUNCHER, false},
                  {"WPN_GRENADEFB", VIEWWPN_GRENADE, false},
                  {"WPN_GRENADEHE", VIEWWPN_GRENADE, false},
                  {"WPN_GRENADESM", VIEWWPN_GRENADE, false},
                  {"WPN_KNIFE", VIEWWPN_KNIFE, false},
                  {"WPN_MEDPACK", VIEWWPN_GRENADE, false},
                  {"WPN_SATCHEL", VIEWWPN_GRENADE, false},
                  {"WPN_MG", VIEWWPN_RIFLE, true},
                  {"WPN_CAR15AUTO", VIEWWPN_RIFLE, true},
                  {"WPN_CAR15", VIEWWPN_RIFLE, true},
                  {"WPN_M21", VIEWWPN_MARKSMAN, true},
                  {"WPN_M60", VIEWWPN_RIFLE, true},
                  {"WPN_RemmingtonSG", VIEWWPN_RIFLE, true},
                  {"WPN_colt45", VIEWWPN_PISTOL, true},
                  {"WPN_M9Beretta", VIEWWPN_PISTOL, true},
                  {"WPN_AT4", VIEWWPN_LAUNCHER, false},
                  {"WPN_SATCHEL_CHARGE", VIEWWPN_GRENADE, false},
                  {"WPN_SATCHEL_DETONATOR", VIEWWPN_GRENADE, false}};
    for (WeaponDefBlock& b : weapons)
        for (const auto& d : kDress) {
            if (b.name != d.name) continue;
            for (auto& key : sample_ViewWeaponKeys(d.kind)) b.keys.push_back(std::move(key));
            if (d.kind == VIEWWPN_PISTOL || d.kind == VIEWWPN_RIFLE) b.keys.push_back({"flags", "Sighted"});
            const auto has = [&b](const char* state) {
                for (const WeaponActionBlock& a : b.actions)
                    if (a.state == state) return true;
                return false;
            };
            // Lowering and raising run once a tick until the weapon is down (up): they need an end
            // delay to run at all. A reload takes a second.
            if (!has("switchfrom")) b.actions.push_back({"switchfrom", {"delayend 1"}});
            if (!has("switchto")) b.actions.push_back({"switchto", {"delayend 1"}});
            if (d.rounds && !has("reload")) b.actions.push_back({"reload", {"delaystart 31", "delayend 31"}});
            sample_AnimateViewWeapon(b, d.kind, d.rounds);
        }
}

// The rounds' look: a flash and its light at the muzzle of the people's guns, the rifles' tracer
// (every third round), a puff where a
// round strikes the ground or a person, and a scorch mark where a grenade or rocket bursts.
void sampleDressAmmo(std::vector<AmmoDefBlock>& ammo) {
    for (AmmoDefBlock& b : ammo) {
        if (b.name == "default") {
            for (AmmoEffectLine& e : b.effects)
                if (e.tag == "dirt") e.particle = "Effect_BullVDirt";
                else if (e.tag == "flesh" || e.tag == "player") e.particle = "Effect_BullVFlesh";
                else if (e.tag == "obj") e.particle = "Effect_BullVMetal";
                else if (e.tag == "water") e.particle = "Effect_Splash";
            for (const char* tag : {"grass", "sand", "packeddirt", "mud", "snow"})
                b.effects.push_back({tag, tag == std::string("snow") ? "Effect_BullVSnow" : "Effect_BullVDirt"});
            b.effects.push_back({"stone", "Effect_BullVStone"});
            b.effects.push_back({"cement", "Effect_BullVStone"});
            b.effects.push_back({"metal", "Effect_BullVMetal"});
        }
        if (b.name == "AMMO_RIFLE") {
            b.keys.push_back({"frndlyTrcrID", "3606"});
            b.keys.push_back({"foeTrcrID", "3606"});
        }
        if (b.name == "AMMO_RIFLE" || b.name == "AMMO_PISTOL" || b.name == "AMMO_BUCKSHOT") {
            b.keys.push_back({"flag", "muzzle1"});
            b.keys.push_back({"MF_Light", "1"});
        }
        if (b.name == "AMMO_GRENADE" || b.name == "AMMO_ROCKET") b.keys.push_back({"scorch_id", "2"});
    }
}

// The sounds of the people's hand weapons (the sound sets of "kqvgame.lwf"): each shot's report,
// the throw of a grenade, the reload's and the change's clicks.
void sampleSoundHandWeapons(std::vector<WeaponDefBlock>& weapons) {
    const struct {
        const char* name;
        const char* fire;
        bool reload;
    } kSounds[] = {{"WPN_RIFLE_A", kSampleShotRifle, true},
                   {"WPN_RIFLE_B", kSampleShotRifle, true},
                   {"WPN_MARKSMAN", kSampleShotRifle, true},
                   {"WPN_SHOTGUN", kSampleShotShotgun, true},
                   {"WPN_PISTOL", kSampleShotPistol, true},
                   {"WPN_LAUNCHER", kSampleShotLauncher, false},
                   {"WPN_GRENADEFB", kSampleThrow, false},
                   {"WPN_GRENADEHE", kSampleThrow, false},
                   {"WPN_GRENADESM", kSampleThrow, false},
                   {"WPN_MG", kSampleShotRifle, true},
                   {"WPN_CAR15AUTO", kSampleShotRifle, true},
                   {"WPN_CAR15", kSampleShotRifle, true},
                   {"WPN_M21", kSampleShotRifle, true},
                   {"WPN_M60", kSampleShotRifle, true},
                   {"WPN_RemmingtonSG", kSampleShotShotgun, true},
                   {"WPN_colt45", kSampleShotPistol, true},
                   {"WPN_M9Beretta", kSampleShotPistol, true},
                   {"WPN_AT4", kSampleShotLauncher, false}};
    const auto addLine = [](WeaponDefBlock& b, const char* state, const std::string& line) {
        for (WeaponActionBlock& a : b.actions)
            if (a.state == state) {
                a.lines.insert(a.lines.begin(), line);
                return;
            }
        b.actions.push_back({state, {line}});
    };
    for (WeaponDefBlock& b : weapons)
        for (const auto& d : kSounds) {
            if (b.name != d.name) continue;
            addLine(b, "fire", std::string("soundset ") + d.fire);
            addLine(b, "switchto", std::string("soundset ") + kSampleSwitch);
            if (d.reload) addLine(b, "reload", std::string("soundset ") + kSampleReload);
        }
}

// Where a round strikes: a tick on the ground, a duller one on a person; a grenade or rocket
// bursts with its own sound over the same particles.
void sampleSoundAmmo(std::vector<AmmoDefBlock>& ammo) {
    std::vector<AmmoEffectLine> blast;
    for (AmmoDefBlock& b : ammo) {
        if (b.name != "default") continue;
        for (AmmoEffectLine& e : b.effects) {
            if (e.tag == "flesh" || e.tag == "player") e.sound = kSampleImpactFlesh;
            else if (e.tag != "move" && e.tag != "zip" && e.tag != "water") e.sound = kSampleImpact;
            if (e.tag != "move" && e.tag != "zip") blast.push_back({e.tag, e.particle, kSampleBlast});
        }
    }
    for (AmmoDefBlock& b : ammo)
        if (b.name == "AMMO_GRENADE" || b.name == "AMMO_ROCKET") b.effects = blast;
}

}  // namespace

void sample_AddWeaponDefs(std::vector<PffWriterEntry>& entries) {
    std::vector<AmmoDefBlock> ammo = sampleAmmoDefs();
    sampleDressAmmo(ammo);
    sampleSoundAmmo(ammo);
    entries.push_back({"ammo.def", ammoDefFile(ammo, true), false});
    // The gunship's and the armory's weapons follow the people's, which keep their indices.
    std::vector<WeaponDefBlock> weapons = sampleWeaponDefs();
    for (WeaponDefBlock& b : sampleGunshipWeaponDefs()) weapons.push_back(std::move(b));
    for (WeaponDefBlock& b : sampleArmoryWeaponDefs()) weapons.push_back(std::move(b));
    for (WeaponDefBlock& b : sampleLoadoutWeaponDefs()) weapons.push_back(std::move(b));
    sampleDressHandWeapons(weapons);
    sampleSoundHandWeapons(weapons);
    entries.push_back({"weapon.def", weaponDefFile(sampleMaxCarry(), weapons, true), false});
    entries.push_back({"powerup.def", powerupDefFile(samplePowerupDefs(), true), false});
    sample_AddViewWeapons(entries);
    sample_AddViewWeaponAnimations(entries);
    sample_AddGameSounds(entries);
}

}  // namespace fixtures
