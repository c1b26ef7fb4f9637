/*
 * Keeps a table of per-character attributes, filled from a sectioned text file, and answers
 * queries about it by numeric attribute code. Loading and the accessors reach the fields through
 * the same code-to-field helpers, so a code means the same field in both. A separate set of
 * switches, one per code, hides attributes without changing the stored values. The checksum covers
 * a packed byte form instead of the struct, so padding and byte order cannot affect it.
 */
#include "character/charattr.h"

#include <strings.h>

#include <cstring>

#include "engine/bytes.h"
#include "engine/cfglabel.h"
#include "engine/util.h"

CharAttrState charattr_State;

namespace {

// One flag per attribute code: true = switched off for this game.
bool g_disabled[kCharAttrCodes];
// Points only at string literals, so nothing has to be freed.
const char* g_lastMessage = "";

// The option word's bits and the codes they switch off.
struct OptionBit {
    uint32_t bit;
    int32_t code;
};
// An option word of 0x1001 switches off the run modifier and the hit point bonus. Codes without a
// row, such as stealth, can only be switched through charattr_SetEnabled.
constexpr OptionBit kOptionBits[] = {
    {0x1, kAttrRunModifier}, {0x2, kAttrMask},        {0x4, kAttrXhairMute},  {0x8, kAttrRecoilMute},
    {0x10, kAttrScopeMute},  {0x20, kAttrReloadMute}, {0x1000, kAttrHpBonus}, {0x2000, kAttrManaBonus},
};

// A name in the file and the attribute code (or mask bit) it stands for.
struct NamedCode {
    const char* name;
    int32_t code;
};
constexpr NamedCode kWords[] = {
    {"AutoScope", kAttrAutoScope}, {"SpreadBonus", kAttrSpreadBonus}, {"KnifeBonus", kAttrKnifeBonus},
    {"Medic", kAttrMedic},         {"AutoLob", kAttrAutoLob},         {"WaterGirl", kAttrWaterGirl},
};

// The mask wraps the index, which works because the slot count is a power of two: character 1
// gives slot 0, 17 gives slot 0 again and 0 gives slot 15. Numbers outside 1..16 therefore share a
// slot with a real character.
CharAttr& slotOf(int32_t character) {
    return charattr_State.table[static_cast<uint32_t>(character - 1) & (kCharAttrSlots - 1)];
}

// A code outside the table counts as switched on; the accessors turn it away when the field lookup
// returns null.
bool disabled(int32_t code) { return code >= 0 && code < kCharAttrCodes && g_disabled[code]; }

// The float fields by code (2..9).
float* floatField(CharAttr& a, int32_t code) {
    switch (code) {
    case kAttrStealth: return &a.stealth;
    case kAttrHpBonus: return &a.hpBonus;
    case kAttrManaBonus: return &a.manaBonus;
    case kAttrRecoilMute: return &a.recoilMute;
    case kAttrXhairMute: return &a.xhairMute;
    case kAttrScopeMute: return &a.scopeMute;
    case kAttrXhairDxMute: return &a.xhairDxMute;
    case kAttrReloadMute: return &a.reloadMute;
    default: return nullptr;
    }
}

// The integer fields by code (10..13).
int32_t* intField(CharAttr& a, int32_t code) {
    if (code >= kAttrJungleCammo && code <= kAttrArcticCammo) return &a.cammo[code - kAttrJungleCammo];
    if (code == kAttrRunModifier) return &a.runModifier;
    return nullptr;
}

constexpr NamedCode kFloatKeys[] = {
    {"STEALTH", kAttrStealth},        {"HPBONUS", kAttrHpBonus},        {"MANABONUS", kAttrManaBonus},
    {"RECOIL_MUTE", kAttrRecoilMute}, {"XHAIR_MUTE", kAttrXhairMute},   {"XHAIRDX_MUTE", kAttrXhairDxMute},
    {"SCOPE_MUTE", kAttrScopeMute},   {"RELOAD_MUTE", kAttrReloadMute},
};
constexpr NamedCode kIntKeys[] = {
    {"JUNGLE_CAMMO", kAttrJungleCammo},
    {"DESERT_CAMMO", kAttrDesertCammo},
    {"ARCTIC_CAMMO", kAttrArcticCammo},
    {"RUN_MODIFIER", kAttrRunModifier},
};

// Reads one section (the label is current). Each key is looked up from the section's start, so
// the keys may come in any order; a missing key leaves 0.
void readSection(const char* label, CharAttr& a, CfgLabelFile* file) {
    // The result of floatField is used without a null test, so a new row in kFloatKeys needs its
    // case there. The same goes for kIntKeys and intField.
    for (const NamedCode& k : kFloatKeys) {
        float value = 0.0f;
        cfglabel_FindLabel(label, file);
        cfglabel_FindValue(k.name, nullptr, 0, &value, kCfgFloat, 1, file);
        *floatField(a, k.code) = value;
    }
    for (const NamedCode& k : kIntKeys) {
        int32_t value = 0;
        cfglabel_FindLabel(label, file);
        cfglabel_FindValue(k.name, nullptr, 0, &value, kCfgInteger, 1, file);
        *intField(a, k.code) = value;
    }
    cfglabel_FindLabel(label, file);
    char word[128];
    bool found = cfglabel_FindValue("ATTRIBUTES", word, sizeof word, nullptr, kCfgText, 1, file) != 0;
    // Position 1 was read just above, so the loop goes on from 2 and ends at the first position
    // without a word. Unknown words are ignored, and a repeated word only sets its bit again.
    for (int32_t position = 2; found; ++position) {
        for (const NamedCode& w : kWords)
            if (strcasecmp(word, w.name) == 0) a.mask |= w.code;
        found = cfglabel_GetValue("ATTRIBUTES", word, sizeof word, nullptr, kCfgText, position, file) != 0;
    }
}

}  // namespace

void charattr_Reset() {
    charattr_State = CharAttrState{};
    std::memset(g_disabled, 0, sizeof g_disabled);
    g_lastMessage = "";
}

bool charattr_LoadFile(const char* path) {
    // The slots are emptied before the file is opened, so a failed load leaves no attributes from
    // an earlier one. Slots 14 and 15 and the disabled switches keep their contents.
    for (int32_t i = 0; i < kCharAttrLoaded; ++i) charattr_State.table[i] = CharAttr{};
    g_lastMessage = "";
    CfgLabelFile file{};
    if (!cfglabel_Open(path, &file)) {
        g_lastMessage = "Server ERROR! Could not load charattr definitions.";
        util_ErrLog(g_lastMessage);
        return false;
    }
    for (int32_t n = 1; n <= kCharAttrLoaded; ++n) {
        char label[16];
        str_Format(label, sizeof label, "CHARACTER%d", n);
        // The first missing section ends the load: with sections 1, 2 and 4 in the file, only
        // slots 0 and 1 are filled.
        if (!cfglabel_FindLabel(label, &file)) break;
        CharAttr& a = charattr_State.table[n - 1];
        a.inUse = 1;
        readSection(label, a, &file);
        a.number = static_cast<uint8_t>(n);
    }
    cfglabel_Close(&file);
    return true;
}

bool charattr_Load() { return charattr_LoadFile("charattr.def"); }

// Rewrites the switch of each listed code, so a clear bit turns its attribute back on even if
// charattr_SetEnabled had switched it off. Other bits of the word are ignored.
void charattr_SetDisabledMask(uint32_t option) {
    const uint32_t bits = (option & 0x3F) | (option & 0x3000);
    for (const OptionBit& b : kOptionBits) g_disabled[b.code] = (bits & b.bit) != 0;
}

// Rebuilt from the switches, so changes made through charattr_SetEnabled show up as long as the
// code has an option bit.
uint32_t charattr_GetDisabledMask() {
    uint32_t option = 0;
    for (const OptionBit& b : kOptionBits)
        if (g_disabled[b.code]) option |= b.bit;
    return option;
}

void charattr_SetEnabled(int32_t code, bool enabled) {
    if (code >= 0 && code < kCharAttrCodes) g_disabled[code] = !enabled;
}

bool charattr_IsEnabled() { return !g_disabled[kAttrMask]; }

bool charattr_HasFlag(int32_t character, int32_t bit) {
    if (disabled(kAttrMask)) return false;
    const CharAttr& a = slotOf(character);
    return a.inUse && (a.mask & bit) != 0;
}

// Reads the stored value without looking at the disabled switches, unlike charattr_GetValue. The
// range test guarantees that intField finds a field.
int32_t charattr_GetCammo(int32_t character, int32_t code) {
    CharAttr& a = slotOf(character);
    if (!a.inUse || code < kAttrJungleCammo || code > kAttrArcticCammo) return 0;
    return *intField(a, code);
}

// Serves only the integer codes 10..13; a float code or the mask gives false. The output is left
// untouched on failure.
bool charattr_GetValue(int32_t character, int32_t code, int32_t* value) {
    CharAttr& a = slotOf(character);
    int32_t* field = intField(a, code);
    if (!a.inUse || !field || disabled(code) || !value) return false;
    *value = *field;
    return true;
}

// Writes only the mask and the float codes 2..9; the integer codes end in the null test and give
// false.
bool charattr_SetValue(int32_t character, int32_t code, float value) {
    CharAttr& a = slotOf(character);
    if (!a.inUse || disabled(code)) return false;
    // The range test comes before the cast because converting a float that does not fit is
    // undefined. NaN fails both comparisons and also gives 0; 2.9 becomes 2.
    if (code == kAttrMask) {
        // The mask arrives as a float; a value outside the integer range clears it.
        a.mask = value >= -2147483648.0f && value < 2147483648.0f ? static_cast<int32_t>(value) : 0;
        return true;
    }
    float* field = floatField(a, code);
    if (!field) return false;
    *field = value;
    return true;
}

void charattr_Pack(const CharAttr& a, uint8_t out[kCharAttrRecordSize]) {
    // Clearing the whole record first fixes the gap at 5..7 and the tail from 60 on, so equal
    // attributes give equal bytes.
    std::memset(out, 0, kCharAttrRecordSize);
    put_i32le(out + 0, a.inUse);
    out[4] = a.number;
    // Listed in record order, not code order: the reload value comes before the crosshair ones.
    const float floats[] = {a.stealth,    a.hpBonus,   a.manaBonus,   a.recoilMute,
                            a.reloadMute, a.xhairMute, a.xhairDxMute, a.scopeMute};
    for (int32_t i = 0; i < 8; ++i) put_f32le(out + 8 + 4 * i, floats[i]);
    put_i32le(out + 40, a.mask);
    for (int32_t i = 0; i < 3; ++i) put_i32le(out + 44 + 4 * i, a.cammo[i]);
    put_i32le(out + 56, a.runModifier);
}

uint32_t charattr_Checksum(int32_t character, uint32_t challenge) {
    const CharAttr& a = slotOf(character);
    // The number test catches wrapped slots: character 17 reaches slot 0, whose loaded number is
    // 1, and gets 0. That 0 is returned without the challenge mixed in.
    if (!a.inUse || a.number != static_cast<uint8_t>(character & 0xFF)) return 0;
    uint8_t packed[kCharAttrRecordSize];
    charattr_Pack(a, packed);
    return util_Crc32(packed, kCharAttrRecordSize) ^ challenge;
}

const char* charattr_LastMessage() { return g_lastMessage; }
