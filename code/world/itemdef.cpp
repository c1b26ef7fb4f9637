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
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "character/player.h"
#include "engine/containers.h"
#include "engine/startup.h"
#include "engine/sndtrig.h"
#include "engine/text.h"
#include "engine/util.h"
#include "engine/wsnd.h"
#include "particles/pfx.h"
#include "render/noop.h"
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
    if (*p == 0 && digits > 0) return static_cast<int32_t>(std::clamp<int64_t>(negative ? -quick : quick, INT32_MIN, INT32_MAX));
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

struct TextKey {
    const char* key;
    size_t offset;
    size_t size;
};
#define ITEM_TEXT(key, member) {key, offsetof(ItemDef, member), sizeof(ItemDef::member)}
#define ITEM_TEXT_AT(key, member, i) \
    {key, offsetof(ItemDef, member) + (i) * sizeof(ItemDef::member[0]), sizeof(ItemDef::member[0])}
const TextKey kTextKeys[] = {
    ITEM_TEXT("graphic", graphic),
    ITEM_TEXT("husk", husk),
    ITEM_TEXT("huskfinal", huskfinal),
    ITEM_TEXT("graphicenemy", graphicenemy),
    ITEM_TEXT("huskshadow", huskshadow),
    ITEM_TEXT("anim_def", anim_def),
    ITEM_TEXT("virtualdisplay", virtualdisplay),
    ITEM_TEXT("textid", textid),
    ITEM_TEXT("ups_pfx", ups_pfx),
    ITEM_TEXT("sounddeath", sounddeath),
    ITEM_TEXT("primary_weapon", primary_weapon),
    ITEM_TEXT_AT("ammo_closeattack", ammo, 0),
    ITEM_TEXT_AT("ammo_marker3", ammo, 1),
    ITEM_TEXT_AT("ammo_easyrocket", ammo, 2),
    ITEM_TEXT_AT("ammo_advancedrocket", ammo, 3),
    ITEM_TEXT_AT("launchups_closeattack", launch, 0),
    ITEM_TEXT_AT("launchups_rocket", launch, 1),
    ITEM_TEXT_AT("launchups_marker3", launch, 2),
    ITEM_TEXT_AT("interrupt_sound_id", interruptSound, 0),
    ITEM_TEXT_AT("interrupt_sound_id2", interruptSound, 1),
    ITEM_TEXT("particledeath", particledeath),
    ITEM_TEXT("particlefinale", particlefinale),
    ITEM_TEXT("particlefire", particlefire),
    ITEM_TEXT("particleother", particleother),
    ITEM_TEXT("particlespawn", particlespawn),
    ITEM_TEXT_AT("SSNightDead", stepSounds, 0),
    ITEM_TEXT_AT("SSFallDead", stepSounds, 1),
    ITEM_TEXT_AT("SSFallAlive", stepSounds, 2),
    ITEM_TEXT_AT("SSLFootGND", stepSounds, 3),
    ITEM_TEXT_AT("SSRFootGND", stepSounds, 4),
    ITEM_TEXT_AT("SSLFootOBJ", stepSounds, 5),
    ITEM_TEXT_AT("SSRFootOBJ", stepSounds, 6),
    ITEM_TEXT_AT("SSFootWater", stepSounds, 7),
    ITEM_TEXT_AT("SSAudio1", stepSounds, 8),
    ITEM_TEXT_AT("SSAudio2", stepSounds, 9),
    ITEM_TEXT_AT("SSAudio3", stepSounds, 10),
    ITEM_TEXT_AT("SSAudio4", stepSounds, 11),
    ITEM_TEXT_AT("SSAudio5", stepSounds, 12),
    ITEM_TEXT_AT("SSAudio6", stepSounds, 13),
    ITEM_TEXT("ai_function", ai_function),
    ITEM_TEXT("move_function", move_function),
    ITEM_TEXT("disk_function", disk_function),
    ITEM_TEXT("input_function", input_function),
    ITEM_TEXT("sid", sid),
};
#undef ITEM_TEXT
#undef ITEM_TEXT_AT

struct AttributeWord {
    const char* word;
    uint32_t flag;
};
const AttributeWord kAttributes[] = {
    {"Movecb", ITEMATTR_MOVECB},         {"Powerup", ITEMATTR_POWERUP},
    {"NoMoveShoot", ITEMATTR_NOMOVESHOOT}, {"NoTool", ITEMATTR_NOTOOL},
    {"Snap", ITEMATTR_SNAP},             {"EWeap", ITEMATTR_EWEAP},
    {"PlayerControl", ITEMATTR_PLAYERCONTROL}, {"Door", ITEMATTR_DOOR},
    {"NoTarget", ITEMATTR_NOTARGET},     {"Landable", ITEMATTR_LANDABLE},
    {"Missile", ITEMATTR_MISSILE},       {"Tire", ITEMATTR_TIRE},
    {"FastRope", ITEMATTR_FASTROPE},     {"Takeable", ITEMATTR_TAKEABLE},
    {"Easy", ITEMATTR_EASY},             {"S&D", ITEMATTR_SND},
    {"4Team", ITEMATTR_4TEAM},           {"ChangeTeam", ITEMATTR_CHANGETEAM},
    {"SpawnPoint", ITEMATTR_SPAWNPOINT}, {"Armory", ITEMATTR_ARMORY},
    {"Aidata", ITEMATTR_AIDATA},         {"PFoil", ITEMATTR_PFOIL},
    {"LeaveCorpse", ITEMATTR_LEAVECORPSE}, {"NoDismember", ITEMATTR_NODISMEMBER},
    {"NoWeapon", ITEMATTR_NOWEAPON},     {"Reflect", ITEMATTR_REFLECT},
    {"NoShadow", ITEMATTR_NOSHADOW},     {"Concave", ITEMATTR_CONCAVE},
    {"NoScar", ITEMATTR_NOSCAR},         {"NoHud", ITEMATTR_NOHUD},
    {"NoDie", ITEMATTR_NODIE},
};

struct CategoryWord {
    const char* word;
    int32_t category;
};
const CategoryWord kCategories[] = {
    {"person", ITEM_PERSON}, {"vehicle", ITEM_VEHICLE},   {"building", ITEM_BUILDING},
    {"decoration", ITEM_DECORATION}, {"foliage", ITEM_DECORATION}, {"powerup", ITEM_OBJECT},
    {"marker", ITEM_MARKER}, {"object", ITEM_OBJECT},     {"effect", ITEM_EFFECT},
};

// "foliagedebris" words and the stock effects they stand for, in kind order 1-8.
const char* const kFoliageWords[8] = {"cactdeb", "palmdeb", "scrbdeb", "banadeb",
                                      "pinedeb", "cblsdeb", "spindeb", "mrshdeb"};
const char* const kFoliageEffects[8] = {"Effect_pover_cact", "Effect_pover_palm", "Effect_pover_scrb",
                                        "Effect_pover_bana", "Effect_pover_pine", "Effect_pover_cbls",
                                        "Effect_pover_spin", "Effect_pover_mrsh"};

const char* const kIgnoredKeys[] = {"random_size", "max_attack_dist", "max_engagement_dist", "min_engagement_dist",
                                    "fire_timer"};

bool is(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// The keys handled by applyKey's switch, in case order.
const char* const kOtherKeys[] = {"id", "type", "attrib:", "default_aip", "render_function", "shadow", "particlefx", "soundloop", "addeweap", "deathfx", "hp", "mana", "score", "reverb", "music", "armor", "heatsig", "radarsig", "kz", "unit_type", "destroy_timing", "debris_scale", "scale", "husk_sub_parts", "husk_sub_part_types", "husk_swap_at_sec", "husk_swap_at", "foliagedebris", "num_doors", "first_door", "door_type", "door_dir", "open_rate", "max_angle", "rotor_parts", "aux_parts", "sqb_rate", "sqb_distance", "sqb_error", "powerupdef", "basetime", "addtime", "phrase_set", "clipsize", "deathtime"};

// Key lookup: lower-cased key -> text key index (0..), or -(1 + index in kOtherKeys), or
// kIgnoredKey for an accepted and ignored key. An open-addressed table built once; every line of
// a definition file goes through it.
constexpr int32_t kIgnoredKey = -1000;
constexpr int32_t kUnknownKey = -2000;
constexpr int32_t kBeginKey = -3000;
constexpr int32_t kEndKey = -3001;
constexpr size_t kMaxKey = 40;

struct KeyMap {
    struct Slot {
        char name[kMaxKey + 1];
        int32_t code;
        bool used;
    };
    Slot slots[256];
    KeyMap();
    explicit KeyMap(int);  // the definition file's keys
    void add(const char* key, int32_t code);
    int32_t find(const char* key) const;
};

// Lower-cases the key into out (at most kMaxKey characters) and hashes it; false when too long.
bool lowerAndHash(const char* key, char* out, uint32_t* hash) {
    uint32_t h = 2166136261u;
    size_t n = 0;
    for (; key[n]; ++n) {
        if (n >= kMaxKey) return false;
        const char c = key[n] >= 'A' && key[n] <= 'Z' ? static_cast<char>(key[n] + ('a' - 'A')) : key[n];
        out[n] = c;
        h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    }
    out[n] = 0;
    *hash = h;
    return true;
}

void KeyMap::add(const char* key, int32_t code) {
    char name[kMaxKey + 1];
    uint32_t h = 0;
    if (!lowerAndHash(key, name, &h)) return;
    for (uint32_t i = h;; ++i) {
        Slot& slot = slots[i & 255];
        if (slot.used) continue;
        std::memcpy(slot.name, name, sizeof name);
        slot.code = code;
        slot.used = true;
        return;
    }
}

int32_t KeyMap::find(const char* key) const {
    char name[kMaxKey + 1];
    uint32_t h = 0;
    if (!lowerAndHash(key, name, &h)) return kUnknownKey;
    for (uint32_t i = h;; ++i) {
        const Slot& slot = slots[i & 255];
        if (!slot.used) return kUnknownKey;
        if (std::strcmp(slot.name, name) == 0) return slot.code;
    }
}

int32_t keyCode(const char* key) {
    static const KeyMap keys(0);
    return keys.find(key);
}

KeyMap::KeyMap() : slots{} {}

KeyMap::KeyMap(int) : slots{} {
    for (size_t i = 0; i < sizeof kTextKeys / sizeof kTextKeys[0]; ++i) add(kTextKeys[i].key, int32_t(i));
    for (size_t i = 0; i < sizeof kOtherKeys / sizeof kOtherKeys[0]; ++i) add(kOtherKeys[i], -1 - int32_t(i));
    for (const char* ignored : kIgnoredKeys) add(ignored, kIgnoredKey);
    add("begin", kBeginKey);
    add("end", kEndKey);
}

void setDoorAttribute(ItemDef* def) { def->attributes |= ITEMATTR_DOOR; }

// "door_type" / "door_dir": the i-th value (from 1) sets bit i when non-zero; at most 30 values.
uint32_t doorBits(const TokenLine* line) {
    uint32_t bits = 0;
    for (int32_t i = 1; i < line->count && i <= kItemDoorMax; ++i)
        if (toInt(line->word[i]) != 0) bits |= 1u << i;
    return bits;
}

struct AttributeMap : KeyMap {
    AttributeMap() {
        for (size_t i = 0; i < sizeof kAttributes / sizeof kAttributes[0]; ++i) add(kAttributes[i].word, int32_t(i));
        add("Parent", kParentWord);
    }
    static constexpr int32_t kParentWord = 100;
};

void parseAttributes(ItemDef* def, const TokenLine* line) {
    static const AttributeMap words;
    for (int32_t i = 1; i < line->count; ++i) {
        const int32_t code = words.find(line->word[i]);
        if (code == AttributeMap::kParentWord) {
            def->parentFlag = 1;
        } else if (code >= 0) {
            def->attributes |= kAttributes[code].flag;
            if (kAttributes[code].flag == ITEMATTR_DOOR && def->kind.doors.numDoors == 0) def->kind.doors.numDoors = 1;
        }
    }
}

// Applies one key line to the open definition; false for an unknown key.
bool applyKey(ItemDef* def, const TokenLine* line, int32_t lineNumber, int32_t code) {
    const char* v1 = arg(line, 1);

    if (code == kIgnoredKey) return true;
    if (code < 0 && code <= kUnknownKey) return false;
    if (code >= 0) {
        const TextKey& t = kTextKeys[code];
        util_StrCopy(reinterpret_cast<char*>(def) + t.offset, v1, static_cast<int32_t>(t.size));
        return true;
    }
    const int32_t keyId = -1 - code;

    switch (keyId) {
    case 0: {
        def->id = static_cast<int32_t>(static_cast<int64_t>(toInt(v1)) - kItemIdOffset);
        break;
    }
    case 1: {
        for (const CategoryWord& c : kCategories)
            if (is(v1, c.word)) def->category = c.category;
        break;
    }
    case 2: {
        parseAttributes(def, line);
        break;
    }
    case 3: {
        def->attributes |= ITEMATTR_AIDATA;
        break;
    }
    case 4: {
        // Four characters, no terminator: the visual code is packed from them.
        std::memset(def->render_function, 0, sizeof def->render_function);
        for (size_t i = 0; i < sizeof def->render_function && v1[i]; ++i) def->render_function[i] = v1[i];
        break;
    }
    case 5: {
        copyField(def->shadow, v1);
        for (int i = 0; i < 4; ++i) def->shadowValues[i] = toFloat(arg(line, 2 + i));
        break;
    }
    case 6: {
        copyField(def->particlefx, v1);
        copyField(def->particlefx2, arg(line, 2));
        break;
    }
    case 7: {
        for (auto& slot : def->soundloop)
            if (!slot[0]) {
                copyField(slot, v1);
                break;
            }
        break;
    }
    case 8: {
        for (int i = 0; i < kItemAddWeaps; ++i)
            if (!def->addeweapPoints[i][0] && def->addeweapIds[i] == 0) {
                copyField(def->addeweapPoints[i], v1);
                def->addeweapIds[i] = static_cast<int32_t>(static_cast<int64_t>(toInt(arg(line, 2))) - kItemIdOffset);
                break;
            }
        break;
    }
    case 9: {
        for (ItemDeathFx& fx : def->deathfx)
            if (!fx.used) {
                fx.used = 1;
                copyField(fx.first, v1);
                copyField(fx.second, arg(line, 2));
                fx.chance = static_cast<float>(toFloat(arg(line, 3)) * 0.01);
                break;
            }
        break;
    }
    case 10: {
        def->hp = static_cast<int16_t>(toInt(v1));
        break;
    }
    case 11: {
        def->mana = static_cast<int16_t>(toInt(v1));
        break;
    }
    case 12: {
        def->score = static_cast<int16_t>(toInt(v1));
        break;
    }
    case 13: {
        def->reverb = static_cast<int16_t>(toInt(v1));
        break;
    }
    case 14: {
        def->music = static_cast<int16_t>(toInt(v1));
        break;
    }
    case 15: {
        def->armor1 = static_cast<int16_t>(toInt(v1));
        def->armor2 = line->count > 2 ? static_cast<int16_t>(toInt(line->word[2])) : def->armor1;
        break;
    }
    case 16: {
        def->heatsig = static_cast<int16_t>(toInt(v1));
        break;
    }
    case 17: {
        def->radarsig = static_cast<int16_t>(toInt(v1));
        break;
    }
    case 18: {
        def->kz = toFloat(v1);
        break;
    }
    case 19: {
        def->unit_type = static_cast<uint8_t>(toInt(v1));
        break;
    }
    case 20: {
        for (int i = 0; i < 3; ++i) def->destroy_timing[i] = truncInt(toDouble(arg(line, 1 + i)) * 62.0);
        break;
    }
    case 21: {
        def->debris_scale = toFloat(v1);
        break;
    }
    case 22: {
        def->scale = truncInt(toDouble(v1) * 65536.0);
        break;
    }
    case 23: {
        def->huskSubPartCount = static_cast<uint8_t>(toInt(v1));
        break;
    }
    case 24: {
        for (int32_t i = 1; i < line->count && i <= 16; ++i) {
            const char* word = line->word[i];
            const char* cut = std::strchr(word, '_');
            if (!cut) continue;
            const long part = std::strtol(word, nullptr, 10);
            if (part < 1 || part > 16) continue;
            def->huskSubPartTypes[part - 1] = static_cast<uint8_t>(debris_FindClass(cut + 1));
        }
        break;
    }
    case 25: {
        def->husk_swap_at_sec = static_cast<float>(toDouble(v1) * 62.0);
        if (def->husk_swap_at_sec == 0.0f) def->husk_swap_at_sec = 1.0f;
        break;
    }
    case 26: {
        if (def->husk_swap_at_sec != 0.0f)
            def->husk_swap_at = static_cast<float>(toDouble(v1) * 62.0);
        else
            def->husk_swap_at = static_cast<float>(toInt(v1) * 0.01);
        break;
    }
    case 27: {
        // The handle is resolved with the stock effects (itemdef_ResolveFoliageDebris).
        for (int i = 0; i < 8; ++i)
            if (is(v1, kFoliageWords[i])) {
                def->foliageDebrisKind = static_cast<uint8_t>(i + 1);
                def->foliagedebris = pfx_FindEffect(kFoliageEffects[i]);
            }
        break;
    }
    case 28: {
        def->kind.doors.numDoors = static_cast<uint8_t>(std::clamp(toInt(v1), 0, kItemDoorMax));
        setDoorAttribute(def);
        break;
    }
    case 29: {
        const int64_t first = static_cast<int64_t>(toInt(v1)) - 1;
        def->kind.doors.firstDoor = static_cast<uint8_t>(std::clamp<int64_t>(first, 0, kItemDoorMax));
        setDoorAttribute(def);
        break;
    }
    case 30: {
        def->kind.doors.doorType = doorBits(line);
        break;
    }
    case 31: {
        def->kind.doors.doorDir = doorBits(line);
        break;
    }
    case 32: {
        const double rate = toDouble(v1);
        if (rate == 0.0) {
            logTextLine("Items: \"%s\" open_rate 0 on line %i, opening in one step", def->name, lineNumber);
            def->kind.doors.openRate = 65536;
        } else {
            def->kind.doors.openRate = truncInt(65536.0 / (rate * 62.0));
        }
        break;
    }
    case 33: {
        const double raw = toDouble(v1) / 360.0 * 4294967295.0;
        const double bounded = std::clamp(raw, -9.0e18, 9.0e18);
        def->kind.doors.maxAngle = static_cast<uint32_t>(static_cast<int64_t>(bounded));
        break;
    }
    case 34: {
        ItemHeloValues& h = def->kind.helo;
        h.rotor1 = static_cast<uint8_t>(toInt(arg(line, 1)));
        h.rotor2 = static_cast<uint8_t>(toInt(arg(line, 2)));
        h.rotor3 = static_cast<uint8_t>(toInt(arg(line, 3)));
        h.rotor4 = static_cast<uint8_t>(toInt(arg(line, 4)));
        break;
    }
    case 35: {
        ItemHeloValues& h = def->kind.helo;
        h.aux1 = static_cast<uint8_t>(toInt(arg(line, 1)));
        h.aux2 = static_cast<uint8_t>(toInt(arg(line, 2)));
        h.aux3 = static_cast<uint8_t>(toInt(arg(line, 3)));
        h.aux4 = static_cast<uint8_t>(toInt(arg(line, 4)));
        break;
    }
    case 36: {
        const double rate = toDouble(v1);
        if (rate == 0.0) {
            logTextLine("Items: \"%s\" sqb_rate 0 on line %i, firing every step", def->name, lineNumber);
            def->kind.squib.rate = 1;
        } else {
            def->kind.squib.rate = truncInt(62.0 / rate);
        }
        break;
    }
    case 37: {
        def->kind.squib.distance = truncInt(toDouble(v1) * 65536.0);
        break;
    }
    case 38: {
        def->kind.squib.error = truncInt(toDouble(v1) * 65536.0);
        break;
    }
    case 39: {
        copyField(def->kind.powerup.name, v1);
        def->attributes |= ITEMATTR_POWERUP;
        break;
    }
    case 40: {
        def->kind.timed.baseTime = truncInt(toDouble(v1) * 62.0);
        break;
    }
    case 41: {
        def->kind.timed.addTime = truncInt(toDouble(v1) * 62.0);
        break;
    }
    case 42: {
        def->kind.person.phraseSet = toInt(v1);
        break;
    }
    case 43: {
        def->kind.person.clipSize = toInt(v1);
        break;
    }
    case 44: {
        const int64_t seconds = toInt(v1);
        def->kind.person.deathTime =
            seconds == 0 ? 558 : static_cast<int32_t>(std::clamp<int64_t>(seconds * 62 + 62, INT32_MIN, INT32_MAX));
        break;
    }
    default:
        return false;
    }
    return true;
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
    if (applyKey(def, line, lineNumber, code)) return 0;
    logTextLine("Items: unknown key \"%s\" on line %i; the rest of the file is not read", key, lineNumber);
    g_parser = Parser{};
    return 1;
}

int itemdef_Load(const char* fileName, uint32_t seed) {
    startTable();
    if (main_LooseFirst) {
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

namespace {
const InputClass kVehicleInputs[] = {
    {"pilot", gunship_PilotCommand, static_cast<InputFrameFn>(render_NoOp), gunship_GetView},
};
const InputClass kPersonInputs[] = {
    {"null", wpn_std_null, wpn_std_null, player_GetView},
    {"troop", player_TroopCommand, player_TroopFrame, player_GetView},
};
}  // namespace

std::span<const InputClass> itemdef_VehicleInputs() { return kVehicleInputs; }
std::span<const InputClass> itemdef_PersonInputs() { return kPersonInputs; }

const InputClass* itemdef_FindInputClass(const char* name) {
    if (!name) name = "";
    for (const InputClass& row : kVehicleInputs)
        if (strncasecmp(row.tag, name, sizeof row.tag) == 0) return &row;
    for (const InputClass& row : kPersonInputs)
        if (strncasecmp(row.tag, name, sizeof row.tag) == 0) return &row;
    return &kVehicleInputs[0];
}

void itemdef_BindInputClass(const char* name, ItemDef* def) {
    if (!def) return;
    const InputClass* row = itemdef_FindInputClass(name);
    def->inputCommand = row->command;
    def->inputFrame = row->frame;
    def->inputView = row->view;
}

void itemdef_BindClasses() {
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
}

int32_t itemdef_FindById(int32_t id) {
    for (int32_t i = 0; i < g_table.count; ++i)
        if (itemdef_Get(i)->id == id) return i;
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
    gunship_LoadCtrl();
    farp_EnableTypes();
}

void itemdef_ClearRuntime() {
    for (int32_t i = 0; i < g_table.count; ++i) {
        ItemDef* def = itemdef_Get(i);
        for (ModelNode*& m : def->models) m = nullptr;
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
        for (const char* t : {d->particlefx, d->particledeath, d->particlefire, d->particleother, d->particlefinale,
                              d->particlespawn})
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
