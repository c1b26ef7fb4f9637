// Ammunition definitions: the "ammo.def" reader, the table and the impact effects.
//
// File form (read by util_ReadTextFile with the definition-file seed; keywords in any case):
//   ammo <name>              opens a definition (name cut to 31 characters)
//     <key> <values...>      one key a line (table in applyKey)
//     effects_table          opens the definition's effects table
//       <tag> <particle|none> <soundset|none> <unused>
//     end                    closes the effects table
//   end                      closes the definition
//   debug                    anywhere: verbose lines for the rest of the load
//
// Check value layout (ammodef_GetChecksum), all little-endian, the fields in record order:
//   u32 flags, i32 velocity, maxAge, armAge, friendlyTracer, foeTracer, error, drag, mass, radius,
//   impactDamage, impactAiDamage, muzzleLightOn, muzzleLightValue, i16 killZoneType, killZoneDamage,
//   killZoneAiDamage, i32 spreadCount, killZoneMinRadius, killZoneMaxRadius, killZoneHalfSlice,
//   u32 0 (launch sound), u32 0 (launch effect), u32 0 (secondary effect), u32 0 (kill-zone sound),
//   i32 maxPitchTurnRate, maxYawTurnRate, boresightMaxAngle, climbAngle, climbTime,
//   i16 heatDetectRange, radarDetectRange, u32 0 (effects list), u16 effectCount, i32 moveParticle,
//   i16 scorchId, scarType, i32 moveLightRadius, u32 moveLightColour, impactLightColour,
//   i32 impactLightRadius, impactLightDuration, zipRadius, char[32] name (zero padded),
//   u8 secondaryAnim, killZonePhysics, tracerRate, recoil.
#include "weapons/ammodef.h"

#include <strings.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bytes.h"
#include "engine/keywords.h"
#include "engine/mem.h"
#include "engine/namemap.h"
#include "engine/scramble.h"
#include "engine/sndtrig.h"
#include "engine/util.h"
#include "engine/wsnd.h"
#include "gfx/light.h"
#include "particles/pfx.h"
#include "render/scar.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/soundsets.h"
#include "world/world_env.h"

namespace {

// Limits the messages kept for ammodef_Message; later ones still go to util_ErrLog.
constexpr int32_t kAmmoMaxMessages = 64;

// A name's position is its tag value, and the effect arrays are indexed by it, so this order has
// to agree with kTagMove, kTagDirt and the other tag constants.
constexpr std::string_view kTagNames[kAmmoSurfaceTags] = {
    "null",   "move", "player",     "zip",   "obj",      "dirt",    "grass",  "snow",
    "cement", "sand", "packeddirt", "water", "railroad", "mud",     "ice",    "quicksand",
    "stone",  "wood", "metal",      "glass", "cloth",    "foliage", "hmetal", "flesh"};

// The position in this list is the number stored in killZoneType.
const char* const kKillZoneNames[8] = {"rounds_kz_null",    "rounds_kz_Knife",       "rounds_kz_Standard",
                                       "rounds_kz_Medic",   "rounds_kz_RadiusBlast", "rounds_kz_C4",
                                       "rounds_kz_Bullets", "rounds_kz_Slash"};

struct FlagName {
    const char* name;
    uint32_t bit;
};
// In the order the names are searched.
const FlagName kAmmoFlagNames[] = {
    {"ignoredmg", kAmmoIgnoreDmg},
    {"ignore", kAmmoIgnore},
    {"muzzle1", kAmmoMuzzle1},
    {"muzzle2", kAmmoMuzzle2},
    {"shrapnel", kAmmoShrapnel},
    {"silenced", kAmmoSilenced},
    {"water", kAmmoWater},
    {"forcetracer", kAmmoForceTracer},
    {"nosmoke", kAmmoNoSmoke},
    {"nocollide", kAmmoNoCollide},
    {"nogravity", kAmmoNoGravity},
    {"hasitem", kAmmoHasItem},
    {"instantkillzone", kAmmoInstantKillZone},
    {"ownerimmune", kAmmoOwnerImmune},
    {"useownmove", kAmmoUseOwnMove},
    {"noage", kAmmoNoAge},
    {"shotgun", kAmmoShotgun},
    {"Detonatesatchels", kAmmoDetonateSatchels},
    {"claymore", kAmmoClaymore},
    {"NoOItems", kAmmoNoOItems},
    {"NoMItems", kAmmoNoMItems},
    {"NoDItems", kAmmoNoDItems},
    {"IgnorFoilage", kAmmoIgnorFoilage},
    {"Priority", kAmmoPriority},
    {"lawr", kAmmoLawr},
    {"fgrenade", kAmmoFGrenade},
    {"tgrenade", kAmmoTGrenade},
};

// The words a line may begin with: the keys of a definition, then the words that frame the blocks.
enum AmmoWord : int32_t {
    // Each value is the position of its word in kAmmoWords, so a new key needs an entry at the
    // same place in both lists, before AW_keyCount.
    AW_flag,
    AW_velocity,
    AW_max_age,
    AW_arm_age,
    AW_frndlyTrcrID,
    AW_foeTrcrID,
    AW_error,
    AW_drag,
    AW_bullet_mass,
    AW_bullet_radius,
    AW_impact_damage,
    AW_impact_AI_damage,
    AW_MF_Light,
    AW_kztype,
    AW_kz_damage,
    AW_kz_AI_damage,
    AW_spread_count,
    AW_kz_minradius,
    AW_kz_maxradius,
    AW_kz_pieslice,
    AW_ai_launch,
    AW_ai_launcheffect,
    AW_secondary_effect,
    AW_kz_sound,
    AW_turnrate_maxpit,
    AW_turnrate_maxyaw,
    AW_boresight_maxang,
    AW_climb_angle,
    AW_climb_time,
    AW_heat_det_range,
    AW_radar_det_range,
    AW_scorch_id,
    AW_scar_type,
    AW_light_move,
    AW_light_impact,
    AW_secondary_anim,
    AW_kz_physics,
    AW_recoil,
    AW_tracerRate,
    AW_keyCount,  // the keys end here
    // Takes the value of AW_keyCount so that the framing words follow the keys without a gap; one
    // comparison with AW_keyCount then tells the two groups apart.
    AW_debug = AW_keyCount,
    AW_ammo,
    AW_end,
    AW_effects_table,
    AW_count
};
// Too many words here fail to compile, but a forgotten one does not: it leaves an empty entry at
// the end and shifts the words after the gap onto the wrong enumerators.
constexpr std::string_view kAmmoWords[AW_count] = {"flag",
                                                   "velocity",
                                                   "max_age",
                                                   "arm_age",
                                                   "frndlyTrcrID",
                                                   "foeTrcrID",
                                                   "error",
                                                   "drag",
                                                   "bullet_mass",
                                                   "bullet_radius",
                                                   "impact_damage",
                                                   "impact_AI_damage",
                                                   "MF_Light",
                                                   "kztype",
                                                   "kz_damage",
                                                   "kz_AI_damage",
                                                   "spread_count",
                                                   "kz_minradius",
                                                   "kz_maxradius",
                                                   "kz_pieslice",
                                                   "ai_launch",
                                                   "ai_launcheffect",
                                                   "secondary_effect",
                                                   "kz_sound",
                                                   "turnrate_maxpit",
                                                   "turnrate_maxyaw",
                                                   "boresight_maxang",
                                                   "climb_angle",
                                                   "climb_time",
                                                   "heat_det_range",
                                                   "radar_det_range",
                                                   "scorch_id",
                                                   "scar_type",
                                                   "light_move",
                                                   "light_impact",
                                                   "secondary_anim",
                                                   "kz_physics",
                                                   "recoil",
                                                   "tracerRate",
                                                   "debug",
                                                   "ammo",
                                                   "end",
                                                   "effects_table"};

// The first word of a line as an AmmoWord, -1 for any other word.
int32_t ammoWord(const char* word) {
    // Built on the first call and kept for later lines.
    static const KeywordTable table(kAmmoWords, AW_count);
    return table.Find(word);
}

// The table with its shared default effects, and the state the line callback carries from one line
// to the next. A new load resets the reading state but keeps the table, its size and the defaults;
// ammodef_FreeAll drops those.
struct AmmoReader {
    AmmoDef* table = nullptr;
    // The number of slots allocated, not the number filled; nextFree tells how many definitions
    // have been handed out.
    int32_t count = 0;
    int32_t nextFree = 0;
    // Indexed by surface tag. Filled from the effects table of the first definition and used
    // wherever another definition has no entry of its own.
    AmmoEffect defaults[kAmmoSurfaceTags] = {};
    // Reader state.
    AmmoDef* open = nullptr;
    std::string fileName;
    int32_t line = 0;
    int32_t verbosity = 1;
    bool inEffects = false;
    // The number of lines accepted into scratch; ammodef_BuildEffects sizes the definition's list
    // by it.
    int32_t effectLines = 0;
    // The effects of the open definition, indexed by tag. An entry whose tag is not 0 is taken.
    AmmoEffect scratch[kAmmoSurfaceTags] = {};
    // The "ammo" lines found by the counting pass, which set the size of the table.
    int32_t counted = 0;
    std::vector<std::string> messages;
    const char* key = nullptr;  // the first word of the line being parsed
};
AmmoReader g_ammo;

bool ammoSame(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

void ammoLog(const std::string& text) {
    if (static_cast<int32_t>(g_ammo.messages.size()) < kAmmoMaxMessages) g_ammo.messages.push_back(text);
    util_ErrLog(text.c_str());
}

// "%s(%i): %s", then " at <word>", " with param <param>" when given, then ": <message>".
void ammoLogLine(const char* subject, const char* word, const char* param, const char* message) {
    char head[96];
    std::snprintf(head, sizeof head, "(%i): ", static_cast<int>(g_ammo.line));
    std::string text = g_ammo.fileName + head + subject;
    if (word && word[0]) text += std::string(" at ") + word;
    if (param && param[0]) text += std::string(" with param ") + param;
    text += std::string(": ") + message;
    ammoLog(text);
}

// Saturating conversions of file values (truncated toward zero).
int32_t saturateF(float v) { return util_SaturateInt(static_cast<double>(v)); }
// A whole number of the line being parsed. Any other text is logged against the line and reads as
// the C library's conversion reads it: the leading digits' number ("12x" reads 12), 0 without a
// digit; a number beyond 32 bits is logged and kept to the nearest limit (and then to its field's).
int32_t toI32(const char* text) {
    const UtilInt n = util_ReadInt(text);
    if (n.form == UtilIntForm::Whole) return n.value;
    ammoLogLine(g_ammo.open ? g_ammo.open->name : "", g_ammo.key, text, util_IntProblem(n.form));
    return n.value;
}
// Clamps instead of cutting off high bits: 40000 becomes 32767, not a negative number.
int16_t toI16(long long v) { return static_cast<int16_t>(v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : v); }
uint8_t toU8(long long v) { return static_cast<uint8_t>(v > 255 ? 255 : v < 0 ? 0 : v); }
// Reads a real number into 16.16: "1.5" gives 98304.
int32_t ammoFixed(const char* text) { return util_SaturateInt(util_ReadReal(text) * 65536.0); }
// Turns seconds into steps of 1/62 second: "0.5" gives 31.
int32_t seconds(const char* text) { return util_SaturateInt(util_ReadReal(text) * 62.0); }
// Packs 0x00RRGGBB with each channel clamped to a byte: "255 128 0" gives 0xFF8000, and 300 counts
// as 255.
uint32_t colour(const char* r, const char* gr, const char* b) {
    return (uint32_t{toU8(toI32(r))} << 16) | (uint32_t{toU8(toI32(gr))} << 8) | toU8(toI32(b));
}

// The surface tag of an effects-table line; "null" (tag 0) is no tag a line may set.
int32_t tagIndex(const char* name) {
    static const KeywordTable table(kTagNames, kAmmoSurfaceTags);
    const int32_t tag = table.Find(name);
    return tag > 0 ? tag : -1;
}

// The tracer item: by id, else the item definition named like the ammunition; -1 when neither.
int32_t findTracer(const char* value, const AmmoDef* def) {
    // Index 0 counts as "not found" in both lookups, so item 0 cannot be a tracer. Text that is no
    // number is logged by toI32, and the search by name can still succeed afterwards.
    int32_t index = itemdef_FindById(toI32(value));
    if (index == 0) index = itemdef_FindByName(def->name);
    return index > 0 ? index : -1;
}

void effectLine(const TokenLine* t) {
    // The fourth column must be present although its content is not read.
    if (t->count < 4) {
        ammoLogLine("effects_table", nullptr, nullptr, "wrong number of columns");
        return;
    }
    const int32_t tag = tagIndex(t->word[0]);
    if (tag < 0) {
        ammoLogLine("effects_table", t->word[0], nullptr, "unknown effect tag");
        return;
    }
    // The first line for a tag wins; a repeated one is logged and dropped, so effectLines stays
    // equal to the number of entries taken in scratch.
    if (g_ammo.scratch[tag].tag != 0) {
        ammoLogLine("effects_table", t->word[0], nullptr, "redefining the effect");
        return;
    }
    AmmoEffect e{};
    e.tag = tag;
    if (!ammoSame(t->word[1], "none")) {
        const int32_t particle = pfx_FindEffect(t->word[1]);
        // The field has 16 bits, so a larger id is refused rather than cut. The line is still
        // stored, with particle 0 and its sound.
        if (particle <= 0 || particle > 0xFFFF)
            ammoLogLine("effects_table", t->word[1], nullptr, "unknown particle id");
        else e.particle = static_cast<uint16_t>(particle);
    }
    e.sound = wpnsnd_Find(t->word[2]);
    g_ammo.scratch[tag] = e;
    ++g_ammo.effectLines;
}

// The value is narrowed to float before the multiplication, so the result has float precision
// only. With factor 11930464, about 2^32 / 360, "90" gives 1073741760, just under a quarter turn
// of 2^30, and "200" saturates at INT32_MAX.
int32_t angleSingle(const char* text, float factor) {
    return saturateF(static_cast<float>(util_ReadReal(text)) * factor);
}

// Sets one key of the open definition; 0 when the word is no key.
int applyKey(AmmoDef* d, const TokenLine* t, int32_t word) {
    const char* key = t->word[0];
    const char* v = t->word[1];
    // Keeps out unknown words (-1) and the framing words, whose values start at AW_keyCount.
    if (word < 0 || word >= AW_keyCount) return 0;
    // Returns 1 although nothing is set: the key itself is known, so ammodef_ParseLine must not
    // report it as an unrecognized token as well.
    if (t->count < 2) return ammoLogLine(d->name, key, nullptr, "missing value"), 1;
    switch (static_cast<AmmoWord>(word)) {
    case AW_error: d->error = ammoFixed(v); break;
    case AW_drag: d->drag = ammoFixed(v); break;
    case AW_bullet_mass: d->mass = ammoFixed(v); break;
    case AW_bullet_radius: d->radius = ammoFixed(v); break;
    case AW_kz_minradius: d->killZoneMinRadius = ammoFixed(v); break;
    case AW_kz_maxradius: d->killZoneMaxRadius = ammoFixed(v); break;
    case AW_velocity: d->velocity = toI32(v); break;
    case AW_impact_damage: d->impactDamage = toI32(v); break;
    case AW_impact_AI_damage: d->impactAiDamage = toI32(v); break;
    case AW_spread_count: d->spreadCount = toI32(v); break;
    case AW_max_age: d->maxAge = seconds(v); break;
    case AW_arm_age: d->armAge = seconds(v); break;
    // Only one flag is read per line. The bits are combined, so several flag lines in a definition
    // add up.
    case AW_flag:
        for (const FlagName& f : kAmmoFlagNames)
            if (ammoSame(v, f.name)) return d->flags |= f.bit, 1;
        ammoLogLine(d->name, "flag", v, "unrecognized flag");
        break;
    case AW_frndlyTrcrID:
    case AW_foeTrcrID: {
        const bool friendly = word == AW_frndlyTrcrID;
        const int32_t index = findTracer(v, d);
        // When no item is found the tracer keeps its earlier value, which is 0 in a new
        // definition.
        if (index < 0)
            ammoLogLine(key, v, nullptr,
                        friendly ? "couldn't find ammodef frndlyTrcrID" : "couldn't find ammodef type_id");
        else (friendly ? d->friendlyTracer : d->foeTracer) = index;
        break;
    }
    // The key's presence turns the light on, even with a value of 0.
    case AW_MF_Light: d->muzzleLightOn = 1, d->muzzleLightValue = toI32(v); break;
    case AW_kztype:
        // Starts at 1, so the null name at position 0 is reported as a bad type.
        for (int16_t i = 1; i < 8; ++i)
            if (ammoSame(v, kKillZoneNames[i])) return d->killZoneType = i, 1;
        ammoLogLine(d->name, "kztype", v, "bad kill zone type");
        break;
    case AW_kz_damage: d->killZoneDamage = toI16(toI32(v)); break;
    case AW_kz_AI_damage: d->killZoneAiDamage = toI16(toI32(v)); break;
    case AW_kz_pieslice: {
        // Half the whole degrees; beyond 361 the angle does not fit and means no limit.
        const long long degrees = toI32(v);
        // The division is done first, in whole numbers: 45 gives 22 times kAmmoDegree, and 361
        // gives 180 times. From 362 on the result is INT32_MAX, the value a new definition starts
        // with.
        d->killZoneHalfSlice =
            (degrees > 361 || degrees < -361) ? INT32_MAX : static_cast<int32_t>(degrees / 2 * kAmmoDegree);
        break;
    }
    case AW_ai_launch: d->launchSound = wpnsnd_Find(v); break;
    case AW_kz_sound: d->killZoneSound = wpnsnd_Find(v); break;
    case AW_ai_launcheffect: d->launchEffect = pfx_FindEffect(v); break;
    case AW_secondary_effect: d->secondaryEffect = pfx_FindEffect(v); break;
    // The factor is the 11930464 of the angle keys divided by 62, so a rate in degrees per second
    // becomes an angle per 1/62 second.
    case AW_turnrate_maxpit: d->maxPitchTurnRate = angleSingle(v, 192426.84375f); break;
    case AW_turnrate_maxyaw: d->maxYawTurnRate = angleSingle(v, 192426.84375f); break;
    case AW_boresight_maxang: d->boresightMaxAngle = angleSingle(v, 11930464.0f); break;
    case AW_climb_angle: d->climbAngle = angleSingle(v, 11930464.0f); break;
    case AW_climb_time: d->climbTime = angleSingle(v, 62.0f); break;
    // Keeps the whole part, rounded down: "12.7" gives 12. The 16.16 step has already saturated,
    // so the result fits 16 bits.
    case AW_heat_det_range: d->heatDetectRange = toI16(ammoFixed(v) >> 16); break;
    case AW_radar_det_range: d->radarDetectRange = toI16(ammoFixed(v) >> 16); break;
    case AW_scorch_id: d->scorchId = toI16(toI32(v)); break;
    case AW_scar_type: d->scarType = toI16(toI32(v)); break;
    case AW_light_move:
        // A radius and three colour channels are needed after the key. The check stands before the
        // first assignment, so a short line changes nothing.
        if (t->count < 5) return ammoLogLine(d->name, key, nullptr, "missing value"), 1;
        d->moveLightRadius = ammoFixed(v);
        d->moveLightColour = colour(t->word[2], t->word[3], t->word[4]);
        break;
    case AW_light_impact:
        if (t->count < 6) return ammoLogLine(d->name, key, nullptr, "missing value"), 1;
        d->impactLightRadius = ammoFixed(v);
        d->impactLightColour = colour(t->word[2], t->word[3], t->word[4]);
        d->impactLightDuration = seconds(t->word[5]);
        // A duration under 1/62 second truncates to 0; 10 steps are used in its place, so 0 cannot
        // be asked for.
        if (d->impactLightDuration == 0) d->impactLightDuration = 10;
        break;
    case AW_secondary_anim: d->secondaryAnim = toU8(toI32(v)); break;
    case AW_kz_physics: d->killZonePhysics = toU8(toI32(v)); break;
    case AW_recoil: d->recoil = toU8(toI32(v)); break;
    case AW_tracerRate: d->tracerRate = toU8(toI32(v)); break;
    default: return 0;
    }
    return 1;
}

// Prepares for a new pass over a file. Setting nextFree to 0 makes ammodef_NewDef hand out the
// slots from the first again; the table, its size and the default effects are kept.
void ammoResetReader(const char* fileName) {
    g_ammo.open = nullptr;
    g_ammo.fileName = fileName ? fileName : "";
    g_ammo.line = 0;
    g_ammo.verbosity = 1;
    g_ammo.inEffects = false;
    g_ammo.effectLines = 0;
    g_ammo.nextFree = 0;
    std::memset(g_ammo.scratch, 0, sizeof g_ammo.scratch);
    g_ammo.messages.clear();
}

}  // namespace

void ammodef_ResetReader(const char* fileName) { ammoResetReader(fileName); }

int32_t ammodef_MessageCount() { return static_cast<int32_t>(g_ammo.messages.size()); }

// An index out of range gives an empty string, not null. The pointer holds only until the message
// list next changes, through a new message or a new load.
const char* ammodef_Message(int32_t index) {
    return index >= 0 && index < ammodef_MessageCount() ? g_ammo.messages[static_cast<size_t>(index)].c_str() : "";
}

// Callback of the counting pass. It also counts an "ammo" line inside an unfinished definition,
// which ammodef_ParseLine does not open, so the count may exceed the definitions read but does not
// fall short of them.
int32_t ammodef_CountLine(const TokenLine* line, int32_t) {
    // Only a word that begins with an "a" (case aside) can be "ammo": the others skip the comparison.
    if (line && line->count > 0 && name_LowerChar(line->word[0][0]) == 'a' && ammoSame(line->word[0], "ammo"))
        ++g_ammo.counted;
    return 0;
}

int ammodef_AllocTable(int32_t count) {
    // An existing table is kept whatever count is asked for; ammodef_FreeAll has to run before
    // another size can take effect.
    if (g_ammo.table) return 1;
    if (count > kAmmoDefMax) {
        ammoLog("ammodef: Attempted to allocate too many AMMODEFS");
        count = kAmmoDefMax;
    }
    if (count <= 0) count = 0;
    // Stays 0 until the allocation has succeeded, so a failure leaves no table and a count that
    // lets no index through.
    g_ammo.count = 0;
    if (count == 0) return 0;
    g_ammo.table =
        static_cast<AmmoDef*>(mem_AllocNamed(sizeof(AmmoDef) * static_cast<size_t>(count), 16, 0, "Ammo Defs"));
    if (!g_ammo.table) {
        ammoLog("ammodef: Could not allocate memory for Ammo Defs");
        return 0;
    }
    g_ammo.count = count;
    // The zeroes give each slot a null effects pointer and an empty name, which the functions
    // walking all slots depend on, since not every slot need be filled.
    std::memset(static_cast<void*>(g_ammo.table), 0, sizeof(AmmoDef) * static_cast<size_t>(count));
    return 1;
}

// Reads the file twice when there is no table yet: once to count the definitions, once to parse
// them. With a table in place the counting is skipped and its size stays, so definitions beyond it
// are logged and dropped. Returns 1 when no table could be made, which includes a file without
// definitions; otherwise the result of the parsing pass.
int32_t ammodef_LoadAll(const char* fileName) {
    ammoResetReader(fileName);
    if (g_ammo.count == 0) {
        g_ammo.counted = 0;
        util_ReadTextFile(fileName, ammodef_CountLine, kScrambleDefinitionSeed);
        if (!ammodef_AllocTable(g_ammo.counted)) return 1;
    }
    std::memset(static_cast<void*>(g_ammo.table), 0, sizeof(AmmoDef) * static_cast<size_t>(g_ammo.count));
    const int32_t result = util_ReadTextFile(fileName, ammodef_ParseLine, kScrambleDefinitionSeed);
    // Runs after the whole file is parsed and visits the filled slots only. A tracer of 0 means
    // none.
    for (int32_t i = 0; i < g_ammo.nextFree; ++i) {
        if (g_ammo.table[i].friendlyTracer) dcb_EnableItemType(g_ammo.table[i].friendlyTracer);
        if (g_ammo.table[i].foeTracer) dcb_EnableItemType(g_ammo.table[i].foeTracer);
    }
    return result;
}

// The effect lists go before the table because their only pointers are in it. The shared defaults
// are an array inside g_ammo and not an allocation, so they must not reach mem_Free; this is why
// entry 0 is left out and the pointer compared.
void ammodef_FreeAll() {
    if (g_ammo.table) {
        for (int32_t i = 1; i < g_ammo.count; ++i)
            if (g_ammo.table[i].effects && g_ammo.table[i].effects != g_ammo.defaults)
                mem_Free(g_ammo.table[i].effects);
        mem_Free(g_ammo.table);
    }
    g_ammo.table = nullptr;
    g_ammo.count = 0;
    g_ammo.nextFree = 0;
    g_ammo.open = nullptr;
    std::memset(g_ammo.defaults, 0, sizeof g_ammo.defaults);
}

int32_t ammodef_Count() { return g_ammo.count; }

// An index out of range gives entry 0, so the result is null only when there is no table.
AmmoDef* ammodef_Get(int32_t index) {
    if (!g_ammo.table) return nullptr;
    return index < 0 || index >= g_ammo.count ? &g_ammo.table[0] : &g_ammo.table[index];
}

// The first match wins, ignoring case. A null or unknown name gives 0, which the caller cannot
// tell from a match on entry 0.
int32_t ammodef_FindByName(const char* name) {
    for (int32_t i = 0; name && i < g_ammo.count; ++i)
        if (ammoSame(g_ammo.table[i].name, name)) return i;
    return 0;
}

// Looks for the dirt entry in the definition's own list, then in the defaults. The "any" flag
// separates an entry without a sound, which returns null, from a missing entry, which falls back.
// With several dirt entries the last would count.
SndTrigSet* ammodef_GetDirtSound(int32_t index) {
    if (index < 0 || index >= g_ammo.count) return nullptr;
    const AmmoDef& d = g_ammo.table[index];
    SndTrigSet* found = nullptr;
    bool any = false;
    for (int32_t i = 0; d.effects && i < d.effectCount; ++i)
        if (d.effects[i].tag == kTagDirt) found = d.effects[i].sound, any = true;
    return any ? found : g_ammo.defaults[kTagDirt].sound;
}

// Covers the default effects too, as entry 0 points at them; a definition without a list is passed
// over.
void ammodef_BindSounds() {
    for (int32_t i = 0; i < g_ammo.count; ++i) {
        const AmmoDef& d = g_ammo.table[i];
        for (int32_t e = 0; d.effects && e < d.effectCount; ++e) wpnsnd_Preload(d.effects[e].sound);
    }
}

// Hands out slots in file order, so the first definition of the file becomes entry 0, the source
// of the defaults. Returns null when there is no table or it is full.
AmmoDef* ammodef_NewDef(const char* name) {
    if (!g_ammo.table || g_ammo.nextFree >= g_ammo.count) {
        ammoLog("Used up ammo def slots");
        return nullptr;
    }
    AmmoDef* d = &g_ammo.table[g_ammo.nextFree++];
    *d = AmmoDef{};
    // In velocity, maxAge and mass, -1 marks a value the file has not set, for
    // ammodef_ApplyDefaults to fill. A velocity of -1 in the file therefore also takes the
    // default, while a mass of "-1" is stored as -65536 and stays.
    d->velocity = -1;
    d->maxAge = -1;
    d->mass = -1;
    d->drag = 65536;
    d->killZoneHalfSlice = INT32_MAX;
    // The turn rates and the boresight angle keep this -1 when the file is silent;
    // ammodef_ApplyDefaults does not replace it.
    d->maxPitchTurnRate = -1;
    d->maxYawTurnRate = -1;
    d->boresightMaxAngle = -1;
    d->recoil = 24;
    str_Copy(d->name, sizeof d->name, name);
    return d;
}

// Runs when a definition closes. Entry 0 is closed before later definitions open, so its values
// are final by then; it takes no defaults itself.
void ammodef_ApplyDefaults(AmmoDef* d) {
    if (!d || !g_ammo.table || d == &g_ammo.table[0]) return;
    const AmmoDef& zero = g_ammo.table[0];
    if (d->velocity == -1) d->velocity = zero.velocity;
    if (d->maxAge == -1) d->maxAge = zero.maxAge;
    if (d->mass == -1) d->mass = zero.mass;
}

void ammodef_BuildEffects(AmmoDef* d) {
    // A list already built is kept, so a second effects table in the same definition has no
    // influence.
    if (!d || d->effects) return;
    if (g_ammo.table && d == &g_ammo.table[0]) {
        // The first definition fills the shared defaults, placed by tag. They count as a full
        // list, in which a tag without a line keeps tag 0.
        for (const AmmoEffect& e : g_ammo.scratch)
            if (e.tag) g_ammo.defaults[e.tag] = e;
        d->effects = g_ammo.defaults;
        d->effectCount = kAmmoSurfaceTags;
    } else {
        // One more than the lines read, because entry 0 stays an empty "null" entry: three effect
        // lines give four entries, filled from index 1.
        const size_t n = static_cast<size_t>(g_ammo.effectLines) + 1;
        auto* list = static_cast<AmmoEffect*>(mem_AllocNamed(sizeof(AmmoEffect) * n, 0, 0, "AmmoEffects"));
        // Without memory the effects stay null, and ammodef_FindImpactEffect then uses the
        // defaults.
        if (!list) return;
        std::memset(static_cast<void*>(list), 0, sizeof(AmmoEffect) * n);
        size_t k = 1;
        for (const AmmoEffect& e : g_ammo.scratch)
            if (e.tag && k < n) list[k++] = e;
        d->effects = list;
        d->effectCount = static_cast<uint16_t>(k);
    }
    // Both values come from this definition's own lines; a move or zip entry in the defaults does
    // not reach them.
    if (g_ammo.scratch[kTagMove].tag) d->moveParticle = g_ammo.scratch[kTagMove].particle;
    if (g_ammo.scratch[kTagZip].sound) {
        const int32_t range = g_ammo.scratch[kTagZip].sound->range;
        // The clamp to 0 to 50 also keeps the shift to 16.16 within 32 bits: a range of 30 gives
        // 0x1E0000, and 80 gives 50.0.
        d->zipRadius = (range > 50 ? 50 : range < 0 ? 0 : range) << 16;
    }
}

// Callback of the parsing pass. What a line means depends on two pieces of state: whether a
// definition is open and whether its effects table is. The framing words are tested before both,
// so they work in either block. A null line makes the check for an unclosed definition. Only an
// "ammo" line inside an open definition returns 1.
int32_t ammodef_ParseLine(const TokenLine* line, int32_t lineNumber) {
    g_ammo.line = lineNumber;
    if (!line) {
        // A definition left open is not completed, only reported.
        if (g_ammo.open) ammoLogLine(g_ammo.open->name, "end", nullptr, "definition missing end");
        return 0;
    }
    if (line->count <= 0) return 0;
    const char* key = line->word[0];
    g_ammo.key = key;
    const int32_t word = ammoWord(key);
    const bool debug = word == AW_debug;
    // Stays in force until the reader is reset for the next load.
    if (debug) g_ammo.verbosity = 2;
    if (word == AW_ammo) {
        if (g_ammo.open) {
            ammoLogLine(g_ammo.open->name, "end", nullptr, "definition missing end");
            return 1;
        }
        g_ammo.open = ammodef_NewDef(line->word[1]);
        // With no slot left nothing is open, so the lines of this definition are skipped until the
        // next "ammo".
        if (!g_ammo.open) ammoLogLine("ammo", line->word[1], line->word[2], "no more space, increase alloc");
        return 0;
    }
    if (word == AW_end) {
        if (!g_ammo.open) return 0;
        // The same word closes both blocks, the inner one first: after an effects table a second
        // "end" is needed to close the definition.
        if (g_ammo.inEffects) {
            g_ammo.inEffects = false;
            ammodef_BuildEffects(g_ammo.open);
            if (g_ammo.verbosity == 2) ammoLogLine(g_ammo.open->name, nullptr, nullptr, "fx table loaded");
        } else {
            AmmoDef* closed = g_ammo.open;
            ammodef_ApplyDefaults(closed);
            g_ammo.open = nullptr;
            // Scratch is cleared with the definition and not with its effects table. Left filled,
            // it would make the next definition's lines count as redefinitions.
            std::memset(g_ammo.scratch, 0, sizeof g_ammo.scratch);
            g_ammo.effectLines = 0;
            if (g_ammo.verbosity == 2) ammoLogLine(closed->name, nullptr, nullptr, "loaded");
        }
        return 0;
    }
    // Text outside a definition is skipped without a message.
    if (!g_ammo.open) return 0;
    // Inside the table each remaining line is taken as an effect, so a key such as "drag" here is
    // checked as a surface tag.
    if (g_ammo.inEffects) {
        effectLine(line);
        return 0;
    }
    if (word == AW_effects_table) {
        g_ammo.inEffects = true;
        return 0;
    }
    if (debug || !applyKey(g_ammo.open, line, word)) ammoLogLine(g_ammo.open->name, key, nullptr, "unrecognized token");
    return 0;
}

// Searches the definition's own list, then falls back to the defaults, so the result is not null
// even for a null definition. The fallback is by whole entry: an own entry without a sound does
// not borrow the default one. Tag 0 finds the empty first entry of an own list.
const AmmoEffect* ammodef_FindImpactEffect(const AmmoDef* def, int32_t tag) {
    if (tag < 0 || tag >= kAmmoSurfaceTags) tag = kTagObj;
    for (int32_t i = 0; def && def->effects && def->effects != g_ammo.defaults && i < def->effectCount; ++i)
        if (def->effects[i].tag == tag) return &def->effects[i];
    return &g_ammo.defaults[tag];
}

// Returns the tag actually used, which is kTagObj for one out of range, even when nothing is
// played. Sound needs kImpactSound, particles and light need kImpactVisual; the scar depends only
// on a model being given.
int32_t ammodef_PlayImpact(const AmmoDef* def, int32_t tag, const ImpactInfo* impact) {
    if (tag < 0 || tag >= kAmmoSurfaceTags) tag = kTagObj;
    if (!def || !impact) return tag;
    const AmmoEffect* e = ammodef_FindImpactEffect(def, tag);
    if (e->sound && (impact->flags & kImpactSound)) wsnd_PlayDistant(e->sound, impact->position, impact->source);
    if (e->particle && (impact->flags & kImpactVisual)) pfx_SpawnAt(impact->object, 0, impact->position, e->particle);
    if (impact->model) scar_AddHit(impact->object, impact->model, impact->position, def->scarType);
    if (def->impactLightRadius != 0 && (impact->flags & kImpactVisual)) {
        // The light sits half its radius higher on the second axis: a radius of 4.0 lifts it by
        // 2.0. The sum is made in double so that it saturates at the edge of the range instead of
        // overflowing.
        const int32_t at[3] = {impact->position[0],
                               util_SaturateInt(static_cast<double>(impact->position[1]) + def->impactLightRadius / 2),
                               impact->position[2]};
        const uint16_t light =
            light_Alloc(at, def->impactLightRadius, def->impactLightColour, LIGHT_FADE_FREE, def->impactLightDuration);
        // A handle of 0 means that no light was given.
        if (light) light_SetFlags(light, LIGHT_GLOW_LOW, 0);
    }
    if (e->noise) world_AddNoiseArea(impact->position, e->noise, impact->flags, 186);
    return tag;
}

// Writes the fields one at a time, so padding and byte order of the record do not enter the sum;
// changing the order here changes each checksum. Sounds, launch and secondary effects and the
// effects list go in as zeros, so two definitions that differ only there give the same value. An
// index out of range gives the sum of entry 0.
uint32_t ammodef_GetChecksum(int32_t index) {
    const AmmoDef* d = ammodef_Get(index);
    if (!d) return 0;
    std::vector<uint8_t> b;
    b.reserve(256);
    append_u32le(b, d->flags);
    for (int32_t v : {d->velocity, d->maxAge, d->armAge, d->friendlyTracer, d->foeTracer, d->error, d->drag, d->mass,
                      d->radius, d->impactDamage, d->impactAiDamage, d->muzzleLightOn, d->muzzleLightValue})
        append_u32le(b, static_cast<uint32_t>(v));
    for (int16_t v : {d->killZoneType, d->killZoneDamage, d->killZoneAiDamage})
        append_u16le(b, static_cast<uint16_t>(v));
    for (int32_t v : {d->spreadCount, d->killZoneMinRadius, d->killZoneMaxRadius, d->killZoneHalfSlice, 0, 0, 0, 0,
                      d->maxPitchTurnRate, d->maxYawTurnRate, d->boresightMaxAngle, d->climbAngle, d->climbTime})
        append_u32le(b, static_cast<uint32_t>(v));
    append_u16le(b, static_cast<uint16_t>(d->heatDetectRange));
    append_u16le(b, static_cast<uint16_t>(d->radarDetectRange));
    append_u32le(b, 0);
    append_u16le(b, d->effectCount);
    append_u32le(b, static_cast<uint32_t>(d->moveParticle));
    append_u16le(b, static_cast<uint16_t>(d->scorchId));
    append_u16le(b, static_cast<uint16_t>(d->scarType));
    for (uint32_t v : {static_cast<uint32_t>(d->moveLightRadius), d->moveLightColour, d->impactLightColour,
                       static_cast<uint32_t>(d->impactLightRadius), static_cast<uint32_t>(d->impactLightDuration),
                       static_cast<uint32_t>(d->zipRadius)})
        append_u32le(b, v);
    char name[kAmmoNameMax] = {};
    // Copies up to the last byte, which stays 0. Bytes behind the name's end are summed too, so
    // they must be the same on each load; ammodef_NewDef clears the record before it writes the
    // name.
    std::memcpy(name, d->name, sizeof name - 1);
    b.insert(b.end(), name, name + sizeof name);
    for (uint8_t v : {d->secondaryAnim, d->killZonePhysics, d->tracerRate, d->recoil}) b.push_back(v);
    return util_Crc32(b.data(), static_cast<int32_t>(b.size()));
}
