// Item definitions: the table, the reader of "items.def" / "*.nsi" and "hparmdta.csv", display
// names, class binding, lookups, sound resolution and the consistency value.
//
// Definition files ("items.def", may be scrambled; "*.nsi", plain) are lines of words read by the
// shared line reader (blanks, tabs and commas separate; lines starting with "/" are skipped).
// Keywords compare without regard to case. A block is
//     begin <name>
//     <key> <values...>
//     end
// Lines outside a block are ignored; an unknown key inside a block stops the file. Numbers use the
// C conversions (a missing value reads as 0). "hparmdta.csv" lines are
//     <item id + 1000000>, <hit points>, <armour 1>, <armour 2>, <score>
// and a line whose first value reads as 0 (a header) is skipped.
#include "world/itemdef.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/containers.h"
#include "engine/keywords.h"
#include "engine/sndtrig.h"
#include "engine/startup.h"
#include "engine/text.h"
#include "engine/util.h"
#include "engine/wsnd.h"
#include "particles/pfx.h"
#include "terrain/noop.h"
#include "world/class_register.h"
#include "world/class_tables_local.h"
#include "world/dcb.h"
#include "world/debris.h"

namespace {

constexpr int32_t kInitialCapacity = 1000;
constexpr int32_t kGrowStep = 50;
constexpr int32_t kElementSlots = 38400;

// Definitions live in chunks that are never moved or freed while the table lives: the first holds
// the initial 1,000 records, every later one the 50 records of one growth step.
struct Table {
    struct FreeChunk {
        void operator()(ItemDef* p) const { std::free(p); }
    };
    std::vector<std::unique_ptr<ItemDef, FreeChunk>> chunks;
    std::vector<int32_t> chunkStart;  // index of each chunk's first record
    int32_t count = 0;
    int32_t capacity = 0;
} g_table;

struct Parser {
    int32_t current = -1;
    bool open = false;
} g_parser;

int32_t g_elementSlots = 0;

bool addChunk(int32_t records) {
    // Zero-filled: every record is appended exactly once, already cleared.
    ItemDef* chunk = static_cast<ItemDef*>(std::calloc(static_cast<size_t>(records), sizeof(ItemDef)));
    if (!chunk) return false;
    g_table.chunks.emplace_back(chunk);
    g_table.chunkStart.push_back(g_table.capacity);
    g_table.capacity += records;
    return true;
}

bool startTable() { return g_table.capacity != 0 || addChunk(kInitialCapacity); }

// One error-log line with a text and a line number, or with two numbers.
void logTextLine(const char* format, const char* text, int32_t number) {
    char line[256];
    std::snprintf(line, sizeof line, format, text, number);
    itemdef_State.log(line);
}
void logNumbers(const char* format, int32_t a, int32_t b) {
    char line[256];
    std::snprintf(line, sizeof line, format, a, b);
    itemdef_State.log(line);
}

// Appends one zeroed record, adding a growth step of room first when the new count would reach
// the capacity. Existing records never move. Null when out of memory.
ItemDef* appendRecord() {
    if (!startTable()) return nullptr;
    if (g_table.count + 1 >= g_table.capacity) {
        if (!addChunk(kGrowStep)) {
            itemdef_State.log("Items: no memory for more item definitions");
            return nullptr;
        }
        logNumbers("Items: item memory expanded, allocated %i, used %i", g_table.capacity, g_table.count);
    }
    ItemDef* def = itemdef_Get(g_table.count++);
    std::memset(static_cast<void*>(def), 0, sizeof *def);  // storage may be reused after itemdef_FreeAll
    return def;
}

// Bounded, terminated copy into a fixed text field.
template <size_t N>
void copyField(char (&field)[N], const char* text) {
    util_StrCopy(field, text ? text : "", static_cast<int32_t>(N));
}

const char* arg(const TokenLine* line, int32_t i) { return i < line->count ? line->word[i] : ""; }

// The C integer conversion, kept inside 32 bits.
int32_t toInt(const char* text) {
    // Plain short decimals directly; anything else (blanks, long numbers, trailing text) as strtoll.
    const char* p = text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int64_t quick = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9' && digits < 12; ++p, ++digits) quick = quick * 10 + (*p - '0');
    if (*p == 0 && digits > 0)
        return static_cast<int32_t>(std::clamp<int64_t>(negative ? -quick : quick, INT32_MIN, INT32_MAX));
    const long long v = std::strtoll(text, nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}
// The C floating-point conversion. Plain decimals ("-12.375") of at most 15 digits take the exact
// fast path (an integer below 2^53 divided by a power of ten below 10^23 rounds exactly as the C
// library does); anything else goes to strtod.
double toDouble(const char* text) {
    static const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    bool point = false;
    for (;; ++p) {
        if (*p >= '0' && *p <= '9') {
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
            ++digits;
            fraction += point;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (*p == 0 && digits > 0 && digits <= 15) {
        const double v = static_cast<double>(mantissa) / kPow10[fraction];
        return negative ? -v : v;
    }
    const double v = std::strtod(text, nullptr);
    return std::isfinite(v) ? v : 0.0;
}
// Truncation toward zero, kept inside 32 bits (NaN reads as 0).
int32_t truncInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}
float toFloat(const char* text) {
    const double v = toDouble(text);
    return static_cast<float>(std::clamp(v, -3.0e38, 3.0e38));
}

struct AttributeWord {
    const char* word;
    uint32_t flag;
};
constexpr AttributeWord kAttributes[] = {
    {"Movecb", ITEMATTR_MOVECB},
    {"Powerup", ITEMATTR_POWERUP},
    {"NoMoveShoot", ITEMATTR_NOMOVESHOOT},
    {"NoTool", ITEMATTR_NOTOOL},
    {"Snap", ITEMATTR_SNAP},
    {"EWeap", ITEMATTR_EWEAP},
    {"PlayerControl", ITEMATTR_PLAYERCONTROL},
    {"Door", ITEMATTR_DOOR},
    {"NoTarget", ITEMATTR_NOTARGET},
    {"Landable", ITEMATTR_LANDABLE},
    {"Missile", ITEMATTR_MISSILE},
    {"Tire", ITEMATTR_TIRE},
    {"FastRope", ITEMATTR_FASTROPE},
    {"Takeable", ITEMATTR_TAKEABLE},
    {"Easy", ITEMATTR_EASY},
    {"S&D", ITEMATTR_SND},
    {"4Team", ITEMATTR_4TEAM},
    {"ChangeTeam", ITEMATTR_CHANGETEAM},
    {"SpawnPoint", ITEMATTR_SPAWNPOINT},
    {"Armory", ITEMATTR_ARMORY},
    {"Aidata", ITEMATTR_AIDATA},
    {"PFoil", ITEMATTR_PFOIL},
    {"LeaveCorpse", ITEMATTR_LEAVECORPSE},
    {"NoDismember", ITEMATTR_NODISMEMBER},
    {"NoWeapon", ITEMATTR_NOWEAPON},
    {"Reflect", ITEMATTR_REFLECT},
    {"NoShadow", ITEMATTR_NOSHADOW},
    {"Concave", ITEMATTR_CONCAVE},
    {"NoScar", ITEMATTR_NOSCAR},
    {"NoHud", ITEMATTR_NOHUD},
    {"NoDie", ITEMATTR_NODIE},
};
// The words of an "attrib:" line: the attribute flags in table order, then "Parent" (the parent
// flag). Found without regard to case; any other word is passed over.
constexpr int32_t kParentWord = static_cast<int32_t>(std::size(kAttributes));
constexpr auto kAttributeWords = [] {
    std::array<std::string_view, std::size(kAttributes) + 1> words{};
    for (size_t i = 0; i < std::size(kAttributes); ++i) words[i] = kAttributes[i].word;
    words[std::size(kAttributes)] = "Parent";
    return words;
}();

struct CategoryWord {
    const char* word;
    int32_t category;
};
const CategoryWord kCategories[] = {
    {"person", ITEM_PERSON},         {"vehicle", ITEM_VEHICLE},    {"building", ITEM_BUILDING},
    {"decoration", ITEM_DECORATION}, {"foliage", ITEM_DECORATION}, {"powerup", ITEM_OBJECT},
    {"marker", ITEM_MARKER},         {"object", ITEM_OBJECT},      {"effect", ITEM_EFFECT},
};

// "foliagedebris" words and the stock effects they stand for, in kind order 1-8.
const char* const kFoliageWords[8] = {"cactdeb", "palmdeb", "scrbdeb", "banadeb",
                                      "pinedeb", "cblsdeb", "spindeb", "mrshdeb"};
const char* const kFoliageEffects[8] = {"Effect_pover_cact", "Effect_pover_palm", "Effect_pover_scrb",
                                        "Effect_pover_bana", "Effect_pover_pine", "Effect_pover_cbls",
                                        "Effect_pover_spin", "Effect_pover_mrsh"};

bool is(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

void setDoorAttribute(ItemDef* def) { def->attributes |= ITEMATTR_DOOR; }

// "door_type" / "door_dir": the i-th value (from 1) sets bit i when non-zero; at most 30 values.
uint32_t doorBits(const TokenLine* line) {
    uint32_t bits = 0;
    for (int32_t i = 1; i < line->count && i <= kItemDoorMax; ++i)
        if (toInt(line->word[i]) != 0) bits |= 1u << i;
    return bits;
}

void parseAttributes(ItemDef* def, const TokenLine* line) {
    static const KeywordTable words(kAttributeWords.data(), static_cast<int32_t>(kAttributeWords.size()));
    for (int32_t i = 1; i < line->count; ++i) {
        const int32_t code = words.Find(line->word[i]);
        if (code == kParentWord) {
            def->parentFlag = 1;
        } else if (code >= 0) {
            def->attributes |= kAttributes[code].flag;
            if (kAttributes[code].flag == ITEMATTR_DOOR && def->kind.doors.numDoors == 0) def->kind.doors.numDoors = 1;
        }
    }
}

// What one key line does to the open definition (the line holds the key and its values; the line
// number is for the log).
using KeySetter = void (*)(ItemDef* def, const TokenLine* line, int32_t lineNumber);

struct ItemKey {
    std::string_view name;
    KeySetter set;  // null for "begin" and "end", which frame the blocks
};

// A text field: the first value, cut to the field's size.
template <auto Field>
void setText(ItemDef* def, const TokenLine* line, int32_t) {
    util_StrCopy(def->*Field, arg(line, 1), static_cast<int32_t>(sizeof(def->*Field)));
}
// One text of a field of several.
template <auto Field, size_t Index>
void setTextAt(ItemDef* def, const TokenLine* line, int32_t) {
    util_StrCopy((def->*Field)[Index], arg(line, 1), static_cast<int32_t>(sizeof((def->*Field)[Index])));
}
// A 16-bit number: the first value's C conversion, cut to 16 bits.
template <auto Field>
void setShort(ItemDef* def, const TokenLine* line, int32_t) {
    def->*Field = static_cast<int16_t>(toInt(arg(line, 1)));
}
// A float: the first value, kept inside the float range.
template <auto Field>
void setFloat(ItemDef* def, const TokenLine* line, int32_t) {
    def->*Field = toFloat(arg(line, 1));
}
// Keys that older files carry and nothing reads: accepted and passed over.
void ignoreKey(ItemDef*, const TokenLine*, int32_t) {}

constexpr int32_t kBeginKey = 0;
constexpr int32_t kEndKey = 1;

// Every word a line of a definition file may begin with, and what the line sets. Keys compare
// without regard to case; a key found nowhere here stops the file. Each line applies on its own: a
// key given twice sets its field again, the lists fill their next free slot, attribute bits add up.
constexpr ItemKey kItemKeys[] = {
    {"begin", nullptr},
    {"end", nullptr},

    {"graphic", setText<&ItemDef::graphic>},
    {"husk", setText<&ItemDef::husk>},
    {"huskfinal", setText<&ItemDef::huskfinal>},
    {"graphicenemy", setText<&ItemDef::graphicenemy>},
    {"huskshadow", setText<&ItemDef::huskshadow>},
    {"anim_def", setText<&ItemDef::anim_def>},
    {"virtualdisplay", setText<&ItemDef::virtualdisplay>},
    {"textid", setText<&ItemDef::textid>},
    {"ups_pfx", setText<&ItemDef::ups_pfx>},
    {"sounddeath", setText<&ItemDef::sounddeath>},
    {"primary_weapon", setText<&ItemDef::primary_weapon>},
    {"ammo_closeattack", setTextAt<&ItemDef::ammo, 0>},
    {"ammo_marker3", setTextAt<&ItemDef::ammo, 1>},
    {"ammo_easyrocket", setTextAt<&ItemDef::ammo, 2>},
    {"ammo_advancedrocket", setTextAt<&ItemDef::ammo, 3>},
    {"launchups_closeattack", setTextAt<&ItemDef::launch, 0>},
    {"launchups_rocket", setTextAt<&ItemDef::launch, 1>},
    {"launchups_marker3", setTextAt<&ItemDef::launch, 2>},
    {"interrupt_sound_id", setTextAt<&ItemDef::interruptSound, 0>},
    {"interrupt_sound_id2", setTextAt<&ItemDef::interruptSound, 1>},
    {"particledeath", setText<&ItemDef::particledeath>},
    {"particlefinale", setText<&ItemDef::particlefinale>},
    {"particlefire", setText<&ItemDef::particlefire>},
    {"particleother", setText<&ItemDef::particleother>},
    {"particlespawn", setText<&ItemDef::particlespawn>},
    {"SSNightDead", setTextAt<&ItemDef::stepSounds, 0>},
    {"SSFallDead", setTextAt<&ItemDef::stepSounds, 1>},
    {"SSFallAlive", setTextAt<&ItemDef::stepSounds, 2>},
    {"SSLFootGND", setTextAt<&ItemDef::stepSounds, 3>},
    {"SSRFootGND", setTextAt<&ItemDef::stepSounds, 4>},
    {"SSLFootOBJ", setTextAt<&ItemDef::stepSounds, 5>},
    {"SSRFootOBJ", setTextAt<&ItemDef::stepSounds, 6>},
    {"SSFootWater", setTextAt<&ItemDef::stepSounds, 7>},
    {"SSAudio1", setTextAt<&ItemDef::stepSounds, 8>},
    {"SSAudio2", setTextAt<&ItemDef::stepSounds, 9>},
    {"SSAudio3", setTextAt<&ItemDef::stepSounds, 10>},
    {"SSAudio4", setTextAt<&ItemDef::stepSounds, 11>},
    {"SSAudio5", setTextAt<&ItemDef::stepSounds, 12>},
    {"SSAudio6", setTextAt<&ItemDef::stepSounds, 13>},
    {"ai_function", setText<&ItemDef::ai_function>},
    {"move_function", setText<&ItemDef::move_function>},
    {"disk_function", setText<&ItemDef::disk_function>},
    {"input_function", setText<&ItemDef::input_function>},
    {"sid", setText<&ItemDef::sid>},

    {"id",
     [](ItemDef* def, const TokenLine* line, int32_t) {
         def->id = static_cast<int32_t>(static_cast<int64_t>(toInt(arg(line, 1))) - kItemIdOffset);
     }},
    // The last of the category words the value equals wins; any other word leaves the category.
    {"type",
     [](ItemDef* def, const TokenLine* line, int32_t) {
         for (const CategoryWord& c : kCategories)
             if (is(arg(line, 1), c.word)) def->category = c.category;
     }},
    {"attrib:", [](ItemDef* def, const TokenLine* line, int32_t) { parseAttributes(def, line); }},
    {"default_aip", [](ItemDef* def, const TokenLine*, int32_t) { def->attributes |= ITEMATTR_AIDATA; }},
    // Four characters, no terminator: the visual code is packed from them.
    {"render_function",
     [](ItemDef* def, const TokenLine* line, int32_t) {
         const char* v = arg(line, 1);
         std::memset(def->render_function, 0, sizeof def->render_function);
         for (size_t i = 0; i < sizeof def->render_function && v[i]; ++i) def->render_function[i] = v[i];
     }},
    {"shadow",
     [](ItemDef* def, const TokenLine* line, int32_t) {
         copyField(def->shadow, arg(line, 1));
         for (int i = 0; i < 4; ++i) def->shadowValues[i] = toFloat(arg(line, 2 + i));
     }},
    {"particlefx",
     [](ItemDef* def, const TokenLine* line, int32_t) {
         copyField(def->particlefx, arg(line, 1));
         copyField(def->particlefx2, arg(line, 2));
     }},
    // The lists below fill their first free slot; a full list ignores the line.
    {"soundloop",
     [](ItemDef* def, const TokenLine* line, int32_t) {
         for (auto& slot : def->soundloop)
             if (!slot[0]) {
                 copyField(slot, arg(line, 1));
                 break;
             }
     }},
    {"addeweap",
     [](ItemDef* def, const TokenLine* line, int32_t) {
         for (int i = 0; i < kItemAddWeaps; ++i)
             if (!def->addeweapPoints[i][0] && def->addeweapIds[i] == 0) {
                 copyField(def->addeweapPoints[i], arg(line, 1));
                 def->addeweapIds[i] = static_cast<int32_t>(static_cast<int64_t>(toInt(arg(line, 2))) - kItemIdOffset);
                 break;
             }
     }},
    {"deathfx",
     [](ItemDef* def, const TokenLine* line, int32_t) {
         for (ItemDeathFx& fx : def->deathfx)
             if (!fx.used) {
                 fx.used = 1;
                 copyField(fx.first, arg(line, 1));
                 copyField(fx.second, arg(line, 2));
                 fx.chance = static_cast<float>(toFloat(arg(line, 3)) * 0.01);
                 break;
             }
     }},
    {"hp", setShort<&ItemDef::hp>},
    {"mana", setShort<&ItemDef::mana>},
    {"score", setShort<&ItemDef::score>},
    {"reverb", setShort<&ItemDef::reverb>},
    {"music", setShort<&ItemDef::music>},
    // One value sets both armours.
    {"armor",
     [](ItemDef* def, const TokenLine* line, int32_t) {
         def->armor1 = static_cast<int16_t>(toInt(arg(line, 1)));
         def->armor2 = line->count > 2 ? static_cast<int16_t>(toInt(line->word[2])) : def->armor1;
     }},
    {"heatsig", setShort<&ItemDef::heatsig>},
    {"radarsig", setShort<&ItemDef::radarsig>},
    {"kz", setFloat<&ItemDef::kz>},
    {"unit_type",
     [](ItemDef* def, const TokenLine* line, int32_t) { def->unit_type = static_cast<uint8_t>(toInt(arg(line, 1))); }},
    // Seconds, kept as steps.
    {"destroy_timing",
     [](ItemDef* def, const TokenLine* line, int32_t) {
         for (int i = 0; i < 3; ++i) def->destroy_timing[i] = truncInt(toDouble(arg(line, 1 + i)) * 62.0);
     }},
    {"debris_scale", setFloat<&ItemDef::debris_scale>},
    {"scale",
     [](ItemDef* def, const TokenLine* line, int32_t) { def->scale = truncInt(toDouble(arg(line, 1)) * 65536.0); }},
    {"husk_sub_parts",
     [](ItemDef* def, const TokenLine* line, int32_t) {
         def->huskSubPartCount = static_cast<uint8_t>(toInt(arg(line, 1)));
     }},
    // "<part>_<debris class>" words; a word without "_" or with a part outside 1-16 is passed over.
    {"husk_sub_part_types",
     [](ItemDef* def, const TokenLine* line, int32_t) {
         for (int32_t i = 1; i < line->count && i <= 16; ++i) {
             const char* word = line->word[i];
             const char* cut = std::strchr(word, '_');
             if (!cut) continue;
             const long part = std::strtol(word, nullptr, 10);
             if (part < 1 || part > 16) continue;
             def->huskSubPartTypes[part - 1] = static_cast<uint8_t>(debris_FindClass(cut + 1));
         }
     }},
    {"husk_swap_at_sec",
     [](ItemDef* def, const TokenLine* line, int32_t) {
         def->husk_swap_at_sec = static_cast<float>(toDouble(arg(line, 1)) * 62.0);
         if (def->husk_swap_at_sec == 0.0f) def->husk_swap_at_sec = 1.0f;
     }},
    // Seconds (kept as steps) once "husk_swap_at_sec" was given, else a percentage (kept as a fraction).
    {"husk_swap_at",
     [](ItemDef* def, const TokenLine* line, int32_t) {
         const char* v = arg(line, 1);
         if (def->husk_swap_at_sec != 0.0f)
             def->husk_swap_at = static_cast<float>(toDouble(v) * 62.0);
         else
             def->husk_swap_at = static_cast<float>(toInt(v) * 0.01);
     }},
    // The handle is resolved with the stock effects (itemdef_ResolveFoliageDebris).
    {"foliagedebris",
     [](ItemDef* def, const TokenLine* line, int32_t) {
         for (int i = 0; i < 8; ++i)
             if (is(arg(line, 1), kFoliageWords[i])) {
                 def->foliageDebrisKind = static_cast<uint8_t>(i + 1);
                 def->foliagedebris = pfx_FindEffect(kFoliageEffects[i]);
             }
     }},
    {"num_doors",
     [](ItemDef* def, const TokenLine* line, int32_t) {
         def->kind.doors.numDoors = static_cast<uint8_t>(std::clamp(toInt(arg(line, 1)), 0, kItemDoorMax));
         setDoorAttribute(def);
     }},
    {"first_door",
     [](ItemDef* def, const TokenLine* line, int32_t) {
         const int64_t first = static_cast<int64_t>(toInt(arg(line, 1))) - 1;
         def->kind.doors.firstDoor = static_cast<uint8_t>(std::clamp<int64_t>(first, 0, kItemDoorMax));
         setDoorAttribute(def);
     }},
    {"door_type", [](ItemDef* def, const TokenLine* line, int32_t) { def->kind.doors.doorType = doorBits(line); }},
    {"door_dir", [](ItemDef* def, const TokenLine* line, int32_t) { def->kind.doors.doorDir = doorBits(line); }},
    // Seconds for a full opening, kept as the opening step (16.16 of a full opening per step).
    {"open_rate",
     [](ItemDef* def, const TokenLine* line, int32_t lineNumber) {
         const double rate = toDouble(arg(line, 1));
         if (rate == 0.0) {
             logTextLine("Items: \"%s\" open_rate 0 on line %i, opening in one step", def->name, lineNumber);
             def->kind.doors.openRate = 65536;
         } else {
             def->kind.doors.openRate = truncInt(65536.0 / (rate * 62.0));
         }
     }},
    // Degrees, kept as a binary angle.
    {"max_angle",
     [](ItemDef* def, const TokenLine* line, int32_t) {
         const double raw = toDouble(arg(line, 1)) / 360.0 * 4294967295.0;
         const double bounded = std::clamp(raw, -9.0e18, 9.0e18);
         def->kind.doors.maxAngle = static_cast<uint32_t>(static_cast<int64_t>(bounded));
     }},
    {"rotor_parts",
     [](ItemDef* def, const TokenLine* line, int32_t) {
         ItemHeloValues& h = def->kind.helo;
         h.rotor1 = static_cast<uint8_t>(toInt(arg(line, 1)));
         h.rotor2 = static_cast<uint8_t>(toInt(arg(line, 2)));
         h.rotor3 = static_cast<uint8_t>(toInt(arg(line, 3)));
         h.rotor4 = static_cast<uint8_t>(toInt(arg(line, 4)));
     }},
    {"aux_parts",
     [](ItemDef* def, const TokenLine* line, int32_t) {
         ItemHeloValues& h = def->kind.helo;
         h.aux1 = static_cast<uint8_t>(toInt(arg(line, 1)));
         h.aux2 = static_cast<uint8_t>(toInt(arg(line, 2)));
         h.aux3 = static_cast<uint8_t>(toInt(arg(line, 3)));
         h.aux4 = static_cast<uint8_t>(toInt(arg(line, 4)));
     }},
    // Shots a second, kept as the steps between shots.
    {"sqb_rate",
     [](ItemDef* def, const TokenLine* line, int32_t lineNumber) {
         const double rate = toDouble(arg(line, 1));
         if (rate == 0.0) {
             logTextLine("Items: \"%s\" sqb_rate 0 on line %i, firing every step", def->name, lineNumber);
             def->kind.squib.rate = 1;
         } else {
             def->kind.squib.rate = truncInt(62.0 / rate);
         }
     }},
    {"sqb_distance",
     [](ItemDef* def, const TokenLine* line, int32_t) {
         def->kind.squib.distance = truncInt(toDouble(arg(line, 1)) * 65536.0);
     }},
    {"sqb_error",
     [](ItemDef* def, const TokenLine* line, int32_t) {
         def->kind.squib.error = truncInt(toDouble(arg(line, 1)) * 65536.0);
     }},
    {"powerupdef",
     [](ItemDef* def, const TokenLine* line, int32_t) {
         copyField(def->kind.powerup.name, arg(line, 1));
         def->attributes |= ITEMATTR_POWERUP;
     }},
    {"basetime",
     [](ItemDef* def, const TokenLine* line, int32_t) {
         def->kind.timed.baseTime = truncInt(toDouble(arg(line, 1)) * 62.0);
     }},
    {"addtime",
     [](ItemDef* def, const TokenLine* line, int32_t) {
         def->kind.timed.addTime = truncInt(toDouble(arg(line, 1)) * 62.0);
     }},
    {"phrase_set",
     [](ItemDef* def, const TokenLine* line, int32_t) { def->kind.person.phraseSet = toInt(arg(line, 1)); }},
    {"clipsize", [](ItemDef* def, const TokenLine* line, int32_t) { def->kind.person.clipSize = toInt(arg(line, 1)); }},
    // Seconds, kept as steps; 0 gives the stock 558 steps.
    {"deathtime",
     [](ItemDef* def, const TokenLine* line, int32_t) {
         const int64_t seconds = toInt(arg(line, 1));
         def->kind.person.deathTime =
             seconds == 0 ? 558 : static_cast<int32_t>(std::clamp<int64_t>(seconds * 62 + 62, INT32_MIN, INT32_MAX));
     }},

    {"random_size", ignoreKey},
    {"max_attack_dist", ignoreKey},
    {"max_engagement_dist", ignoreKey},
    {"min_engagement_dist", ignoreKey},
    {"fire_timer", ignoreKey},
};
static_assert(std::size(kItemKeys) <= KeywordTable::kMost, "the keyword table holds every key");
static_assert(std::ranges::all_of(kItemKeys, [](const ItemKey& k) { return k.name.size() <= KeywordTable::kLongest; }),
              "every key fits the keyword table");

constexpr auto kItemKeyNames = [] {
    std::array<std::string_view, std::size(kItemKeys)> names{};
    for (size_t i = 0; i < std::size(kItemKeys); ++i) names[i] = kItemKeys[i].name;
    return names;
}();

// The key's index in kItemKeys, or -1 for a word that is no key.
int32_t keyCode(const char* key) {
    static const KeywordTable keys(kItemKeyNames.data(), static_cast<int32_t>(kItemKeyNames.size()));
    return keys.Find(key);
}
}  // namespace

ItemDefState itemdef_State;

void itemdef_Reset() { itemdef_State = ItemDefState{}; }

int32_t itemdef_Count() { return g_table.count; }

ItemDef* itemdef_Get(int32_t index) {
    if (index < 0 || index >= g_table.count) return nullptr;
    if (index < kInitialCapacity) return g_table.chunks[0].get() + index;
    const size_t chunk = 1 + static_cast<size_t>((index - kInitialCapacity) / kGrowStep);
    return g_table.chunks[chunk].get() + (index - g_table.chunkStart[chunk]);
}

void itemdef_FreeAll() {
    g_table.count = 0;
    g_parser = Parser{};
    itemdef_State.squadMarkerIndex = -1;
}

ItemDef* itemdef_Grow() { return appendRecord(); }

void itemdef_ResetParser() { g_parser = Parser{}; }

int32_t itemdef_ParseKeyword(const TokenLine* line, int32_t lineNumber) {
    if (!line) {
        g_parser = Parser{};
        return 0;
    }
    if (line->count <= 0) return 0;
    const char* key = line->word[0];
    const int32_t code = keyCode(key);
    if (code == kBeginKey) {
        ItemDef* def = appendRecord();
        if (!def) return 1;
        g_parser.current = g_table.count - 1;
        g_parser.open = true;
        util_StrCopy(def->name, arg(line, 1), 31);  // at most 30 characters
        return 0;
    }
    if (!g_parser.open) return 0;
    if (code == kEndKey) {
        g_parser.open = false;
        return 0;
    }
    ItemDef* def = itemdef_Get(g_parser.current);
    if (!def) return 1;
    if (code >= 0) {
        kItemKeys[code].set(def, line, lineNumber);
        return 0;
    }
    logTextLine("Items: unknown key \"%s\" on line %i; the rest of the file is not read", key, lineNumber);
    g_parser = Parser{};
    return 1;
}

int itemdef_Load(const char* fileName, uint32_t seed) {
    startTable();
    if (main_State.looseFirst) {
        // Every "*.nsi" of the working folder, by name, before the main file.
        std::vector<std::string> names;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".nsi") == 0) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            itemdef_ResetParser();
            util_ReadTextFile(name.c_str(), itemdef_ParseKeyword, 0);
        }
    }
    itemdef_ResetParser();
    util_ReadTextFile(fileName, itemdef_ParseKeyword, seed);
    itemdef_ResetParser();
    return 1;
}

void itemdef_LoadNames(const TextBank* bank) {
    if (!bank) return;
    for (int32_t i = 0; i < g_table.count; ++i) {
        ItemDef* def = itemdef_Get(i);
        char key[24];
        std::snprintf(key, sizeof key, "STR_ITM%04i", def->id);
        const TextEntry* entry = text_Find(bank, "Item Names", key);
        if (entry && entry->text) copyField(def->name, entry->text);
    }
}

int32_t itemdef_LoadHitPoints(const TokenLine* line, int32_t) {
    if (!line || line->count <= 0) return 0;
    const int64_t fileId = toInt(line->word[0]);
    if (fileId == 0) return 0;  // a header line
    const int64_t id = fileId - kItemHitPointIdOffset;
    if (id < INT32_MIN || id > INT32_MAX) return 0;
    const int32_t index = itemdef_FindById(static_cast<int32_t>(id));
    ItemDef* def = itemdef_Get(index);
    if (!def || def->id != id) return 0;
    def->hp = static_cast<int16_t>(toInt(arg(line, 1)));
    def->armor1 = static_cast<int16_t>(toInt(arg(line, 2)));
    def->armor2 = static_cast<int16_t>(toInt(arg(line, 3)));
    def->score = static_cast<int16_t>(toInt(arg(line, 4)));
    return 0;
}

int itemdef_LoadHitPointFile(const char* fileName, uint32_t seed) {
    return util_ReadTextFile(fileName, itemdef_LoadHitPoints, seed) == 0 ? 1 : 0;
}

void itemdef_BuildInputTables(ClassState& state) {
    const CharacterClassFns& c = state.character;
    const AiClassFns& ai = state.ai;
    state.vehicleInputs = {{
        {"pilot", ai.pilotCommand, static_cast<InputFrameFn>(render_NoOp), ai.eyePoint},
    }};
    state.personInputs = {{
        {"null", ai.nullCommand, ai.nullFrame, c.getView},
        {"troop", c.troopCommand, c.troopFrame, c.getView},
    }};
}

std::span<const InputClass> itemdef_VehicleInputs() { return class_Tables().vehicleInputs; }
std::span<const InputClass> itemdef_PersonInputs() { return class_Tables().personInputs; }

const InputClass* itemdef_FindInputClass(const char* name) {
    if (!name) name = "";
    const ClassState& tables = class_Tables();
    for (const InputClass& row : tables.vehicleInputs)
        if (strncasecmp(row.tag, name, sizeof row.tag) == 0) return &row;
    for (const InputClass& row : tables.personInputs)
        if (strncasecmp(row.tag, name, sizeof row.tag) == 0) return &row;
    return &tables.vehicleInputs[0];
}

void itemdef_BindInputClass(const char* name, ItemDef* def) {
    if (!def) return;
    const InputClass* row = itemdef_FindInputClass(name);
    def->inputCommand = row->command;
    def->inputFrame = row->frame;
    def->inputView = row->view;
}

int itemdef_BindClasses() {
    // A row whose functions a folder above the world did not register would bind empty slots.
    if (const char* missing = class_MissingRegistration()) {
        std::fprintf(stderr, "itemdef_BindClasses: the class tables lack the functions of %s()\n", missing);
        return 0;
    }
    for (int32_t i = 0; i < g_table.count; ++i) {
        ItemDef* def = itemdef_Get(i);
        class_BindItemDef(def->ai_function[0] ? def->ai_function : "Null", def);
        if (def->render_function[0]) {
            uint32_t packed = 0;
            for (int c = 0; c < 4; ++c) packed |= uint32_t(uint8_t(def->render_function[c])) << (24 - 8 * c);
            objdraw_FindVisualClass(packed, &def->draw, &def->second);
        } else {
            def->draw = nullptr;
            def->second = nullptr;
        }
        think_BindItemDef(def->move_function[0] ? def->move_function : "Null", def);
        itemdef_BindInputClass(def->input_function[0] ? def->input_function : "Null", def);
    }
    return 1;
}

int32_t itemdef_FindById(int32_t id) {
    // Chunk by chunk (a mission load asks once per object): one bounds step per chunk instead of
    // itemdef_Get's per record.
    for (size_t c = 0; c < g_table.chunks.size(); ++c) {
        const int32_t start = g_table.chunkStart[c];
        const int32_t end =
            std::min(g_table.count, c + 1 < g_table.chunks.size() ? g_table.chunkStart[c + 1] : g_table.capacity);
        const ItemDef* defs = g_table.chunks[c].get();
        for (int32_t i = start; i < end; ++i)
            if (defs[i - start].id == id) return i;
    }
    return 0;
}

int32_t itemdef_FindByName(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < g_table.count; ++i)
        if (strncasecmp(itemdef_Get(i)->name, name, sizeof(ItemDef::name)) == 0) return i;
    return -1;
}

void itemdef_EnableSquadMarker() {
    const int32_t index = itemdef_FindById(1904);
    dcb_EnableItemType(index);
    itemdef_State.squadMarkerIndex = index;
}

void itemdef_PreloadFixed() {
    for (int32_t id : {4500, 4501, 4502, 4503, 4504, 4402, 4403}) dcb_EnableItemType(itemdef_FindById(id));
}

void itemdef_ClearRuntime() {
    for (int32_t i = 0; i < g_table.count; ++i) {
        ItemDef* def = itemdef_Get(i);
        for (ModelNode*& m : def->models) m = nullptr;
        def->huskShadowModel = def->virtualDisplayModel = nullptr;
        def->runtimeWord = 0;
    }
}

static SndTrigSet* findSoundSet(const char* name) {
    if (!name[0]) return nullptr;
    SndTrigSet* set = wsnd_BankA() ? sndtrig_FindSet(name, wsnd_BankA()) : nullptr;
    if (!set && wsnd_BankB()) set = sndtrig_FindSet(name, wsnd_BankB());
    return set;
}

void itemdef_ResolveSounds() {
    for (int32_t i = 0; i < g_table.count; ++i) {
        ItemDef* def = itemdef_Get(i);
        for (int s = 0; s < kItemSoundLoops; ++s) def->soundloopSets[s] = findSoundSet(def->soundloop[s]);
        def->soundSets[0] = findSoundSet(def->interruptSound[0]);
        def->soundSets[1] = findSoundSet(def->interruptSound[1]);
        def->soundSets[2] = findSoundSet(def->sounddeath);
        for (int s = 0; s < kItemStepSounds; ++s) def->soundSets[3 + s] = findSoundSet(def->stepSounds[s]);
    }
}

void itemdef_ResolveFoliageDebris() {
    for (int32_t i = 0; i < g_table.count; ++i) {
        ItemDef* def = itemdef_Get(i);
        if (def->foliageDebrisKind >= 1 && def->foliageDebrisKind <= 8)
            def->foliagedebris = pfx_FindEffect(kFoliageEffects[def->foliageDebrisKind - 1]);
    }
}

static uint32_t firstWord(const char* text, size_t size) {
    uint8_t b[4] = {};
    std::memcpy(b, text, std::min<size_t>(4, size));
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint32_t itemdef_Checksum(uint32_t start) {
    uint32_t sum = start;
    for (int32_t i = 0; i < g_table.count; ++i) {
        const ItemDef* d = itemdef_Get(i);
        sum += static_cast<uint32_t>(truncInt(d->debris_scale));
        sum += static_cast<uint32_t>(truncInt(d->kz));
        sum += static_cast<uint16_t>(d->radarsig);
        sum += static_cast<uint16_t>(d->heatsig);
        sum += static_cast<uint32_t>(static_cast<int32_t>(d->hp));
        sum += d->unit_type;
        sum += static_cast<uint32_t>(d->scale);
        sum += static_cast<uint32_t>(d->effectLifetime);
        sum += static_cast<uint32_t>(d->foliagedebris);
        sum += firstWord(d->name, sizeof d->name);
        sum += firstWord(d->sid, sizeof d->sid);
        sum += static_cast<uint32_t>(d->id);
        sum += d->attributes;
        for (const char* t : {d->graphic, d->husk, d->huskfinal, d->graphicenemy, d->shadow, d->huskshadow, d->anim_def,
                              d->virtualdisplay})
            sum += firstWord(t, 16);
        sum += firstWord(d->ai_function, 8);
        sum += firstWord(d->render_function, 4);
        sum += firstWord(d->move_function, 8);
        sum += firstWord(d->disk_function, 8);
        sum += firstWord(d->input_function, 8);
        for (const char* t :
             {d->particlefx, d->particledeath, d->particlefire, d->particleother, d->particlefinale, d->particlespawn})
            sum += firstWord(t, 32);
        sum += firstWord(d->sounddeath, 24);
        sum += firstWord(d->primary_weapon, 32);
        for (const auto& s : d->stepSounds) sum += firstWord(s, 24);
    }
    return sum;
}

int32_t itemdef_AllocElementSlot() {
    if (g_elementSlots >= kElementSlots) return -1;
    return g_elementSlots++;
}

void itemdef_ResetElementSlots() { g_elementSlots = 0; }

void itemdef_BindToObject(DCB* object) {
    if (!object || object->def_index <= 0 || object->def_index >= g_table.count) return;
    ItemDef* def = itemdef_Get(object->def_index);
    object->def = def;
    object->event = def->event;
    object->think = def->think;
    object->model = def->models[0];
    object->model_dead = def->models[1];
    object->model_husk_final = def->models[2];
    object->destroy_timing = def->destroy_timing[0];
    object->hit_points = def->hp;
    object->meter2 = def->mana;
    object->live = 1;
    dcb_ObjectsChanged();
    if (def->spawn && def->spawn != itemdef_BindToObject) def->spawn(object);
}
