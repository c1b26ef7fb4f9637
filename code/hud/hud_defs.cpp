// The HUD's definitions and state: the two definition files, the mode word, the declutter
// switches, the blink timers, the waypoint-guidance flag, the meters, the map origin and the save
// chunk. The layout record outlives the mission on purpose: a key a later mission's file lacks
// keeps the value the earlier mission gave it.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "character/cmdact.h"
#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/mission_clock.h"
#include "engine/util.h"
#include "gfx/model_cache.h"
#include "hud/hud.h"
#include "hud/hud_controls.h"
#include "hud/hud_state.h"
#include "mission/mission.h"
#include "render/render_state.h"
#include "world/dcb.h"
#include "world/itemdef.h"

HudState hud_State;

const uint32_t kHudPalette[kHudPaletteSize] = {0xffffffffu, 0xff010101u, 0xff00ff00u, 0xffa0c0ffu, 0xffffff00u,
                                               0xffff0101u, 0xffff40ffu, 0xffff6000u, 0xff6f6f6fu, 0xff4040ffu};

namespace {

// Ties a key of hudpos.def to a run of count consecutive layout values starting at first. The rows
// come from HUD_LAYOUT_KEYS, so key text and HL_ index stay in step.
struct HudKeyEntry {
    const char* name;
    int32_t first, count;
};
constexpr HudKeyEntry kHudKeys[] = {
#define HUD_KEY_ROW(ident, text, n) {text, HL_##ident, n},
    HUD_LAYOUT_KEYS(HUD_KEY_ROW)
#undef HUD_KEY_ROW
};

// A decimal value truncated toward zero into 32 bits (out-of-range values are held at the ends).
// Scaled values are multiplied in single precision, so 100 % gives 255 exactly.
int32_t hudDefNumber(const char* text, float scale) {
    // With scale 2.55, "50" gives 127.5 and so 127.
    const double v = scale == 1.0f ? std::strtod(text, nullptr) : double(float(std::strtod(text, nullptr)) * scale);
    // Only NaN differs from itself, and strtod accepts "nan". This and the two range tests must
    // precede the cast, which is undefined for values an int32_t cannot hold.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

void hudDefRefused(int32_t lineNumber, const char* key, const char* why) {
    char text[160];
    std::snprintf(text, sizeof text, "hudpos.def: line %d (%.40s) ignored: %s", int(lineNumber), key, why);
    util_ErrLog(text);
    ++hud_State.lastLogLines;
}

// "HUDSTANCE" and "Stateplate": index, x, y, picture name. An index or name the record cannot hold
// refuses the line.
void hudDefPicture(const TokenLine* line, int32_t lineNumber, HudPlacedPicture* table, int32_t slots) {
    const int32_t index = hudDefNumber(line->word[1], 1.0f);
    if (index < 0 || index >= slots) return hudDefRefused(lineNumber, line->word[0], "index out of range");
    const char* name = line->count > 4 ? line->word[4] : "";
    // The comparison is >= because the terminating zero needs a place too. All checks come before
    // the first write, so a refused line leaves the slot as it was.
    if (std::strlen(name) >= size_t(kHudPictureName)) return hudDefRefused(lineNumber, line->word[0], "name too long");
    HudPlacedPicture& p = table[index];
    p.x = hudDefNumber(line->word[2], 1.0f);
    p.y = line->count > 3 ? hudDefNumber(line->word[3], 1.0f) : 0;
    std::snprintf(p.name, sizeof p.name, "%s", name);
}

void hudDefHorizon(const TokenLine* line, int32_t lineNumber, char* out) {
    if (std::strlen(line->word[1]) >= size_t(kHudHorizonName))
        return hudDefRefused(lineNumber, line->word[0], "name too long");
    std::snprintf(out, kHudHorizonName, "%s", line->word[1]);
}

// Handles the keys that need more than plain integers. True means the key was recognised, even
// when its line was refused, and stops hud_ParsePosLine from searching kHudKeys. The comma
// expressions do the work first and then yield true.
bool hudDefSpecial(const TokenLine* line, int32_t lineNumber) {
    const char* key = line->word[0];
    HudLayout& l = hud_State.layout;
    if (!strcasecmp(key, "HUDSTANCE")) return hudDefPicture(line, lineNumber, l.stance, kHudStances), true;
    if (!strcasecmp(key, "Stateplate")) return hudDefPicture(line, lineNumber, l.statePlate, kHudStatePlates), true;
    if (!strcasecmp(key, "AHZFRONT")) return hudDefHorizon(line, lineNumber, l.horizonFront), true;
    if (!strcasecmp(key, "AHZBACK")) return hudDefHorizon(line, lineNumber, l.horizonBack), true;
    if (!strcasecmp(key, "basealphavalue")) return l.baseAlpha = hudDefNumber(line->word[1], 2.55f), true;
    if (!strcasecmp(key, "highalphavalue")) return l.highAlpha = hudDefNumber(line->word[1], 2.55f), true;
    if (!strcasecmp(key, "alphafadetime"))
        return l.fadeTicks = hudDefNumber(line->word[1], float(kMissionTicksPerSecond)), true;
    static const char* const colors[3] = {"stancecolor_good", "stancecolor_middle", "stancecolor_bad"};
    for (int32_t i = 0; i < 3; ++i)
        if (!strcasecmp(key, colors[i])) {
            // Each component keeps its low 8 bits, so 256 becomes 0. They are packed as red,
            // green, blue with the top byte zero: "255 128 0" gives 0x00ff8000.
            const uint32_t r = uint32_t(hudDefNumber(line->word[1], 1.0f)) & 0xff;
            const uint32_t g = uint32_t(hudDefNumber(line->word[2], 1.0f)) & 0xff;
            const uint32_t b = line->count > 3 ? uint32_t(hudDefNumber(line->word[3], 1.0f)) & 0xff : 0;
            l.stanceColor[i] = r << 16 | g << 8 | b;
            return true;
        }
    if (!strncasecmp(key, "HUDDECLUT_", 10)) {
        for (int32_t g = 0; g < kHudDeclutterGroups; ++g)
            if (!strcasecmp(key + 10, kHudDeclutterNames[g])) {
                // Word n + 1 sets bit n, the switch for declutter level n. "1 0 1 0" gives mask 5,
                // on at levels 0 and 2; missing words count as off, since the old mask is replaced
                // whole.
                uint8_t mask = 0;
                for (int32_t n = 0; n < 4; ++n)
                    if (n + 1 < line->count && hudDefNumber(line->word[n + 1], 1.0f) != 0) mask |= uint8_t(1u << n);
                l.declutterMask[g] = mask;
            }
        return true;
    }
    return false;
}

}  // namespace

// Resets the whole record, layout and model pointers included, whereas hud_Reset leaves those
// alone.
void hud_ResetState() { hud_State = HudState{}; }
void hud_SetHidden(int32_t hidden) { hud_State.hidden = hidden; }

// "3DIHud" names the model of slot 0, "3DIPower1" to "3DIPower8" those of slots 1 to 8. The test
// for a zero after the digit rejects longer keys such as "3DIPower12". Only names are stored here;
// hud_LoadDefs loads the models after the whole file is read.
int32_t hud_ParseFxLine(const TokenLine* line, int32_t) {
    if (!line || line->count < 2) return 0;
    int32_t slot = -1;
    if (!strcasecmp(line->word[0], "3DIHud")) slot = 0;
    if (!strncasecmp(line->word[0], "3DIPower", 8) && line->word[0][8] >= '1' && line->word[0][8] <= '8' &&
        line->word[0][9] == 0)
        slot = line->word[0][8] - '0';
    if (slot < 0) return 0;
    if (std::strlen(line->word[1]) >= size_t(kHudModelName)) {
        util_ErrLog("hudfx.def: model name over 15 characters ignored");
        ++hud_State.lastLogLines;
        return 0;
    }
    std::snprintf(hud_State.modelName[slot], kHudModelName, "%s", line->word[1]);
    return 0;
}

int32_t hud_ParsePosLine(const TokenLine* line, int32_t lineNumber) {
    if (!line || line->count < 2) return 0;
    if (hudDefSpecial(line, lineNumber)) return 0;
    for (const HudKeyEntry& k : kHudKeys) {
        if (strcasecmp(line->word[0], k.name)) continue;
        // A short line sets only the values it has words for; the rest of the key's run keeps its
        // earlier values.
        for (int32_t i = 0; i < k.count && i + 1 < line->count; ++i)
            hud_State.layout.values[k.first + i] = hudDefNumber(line->word[i + 1], 1.0f);
        return 0;
    }
    return 0;
}

void hud_SetDeclutter(int32_t level) {
    hud_Declutter = level;
    hud_State.declutterLevel = level;
    // Each group's switch is the bit of its mask at this level: mask 5 gives 1 at level 2 and 0 at
    // level 1. A level outside 0 to 7 turns every switch to 0 and avoids an invalid shift.
    for (int32_t g = 0; g < kHudDeclutterGroups; ++g)
        hud_State.declutterSwitch[g] = level >= 0 && level < 8 ? (hud_State.layout.declutterMask[g] >> level) & 1 : 0;
}

void hud_SetElementTimer(int32_t index, int32_t ticks) {
    if (index < 0 || index >= kHudTimers) return;
    hud_State.timer[index] = ticks;
    // Starting a timer also puts every group on its level 0 switch. declutterLevel is untouched,
    // so the next hud_SetDeclutter or hud_Reset decides the switches again.
    for (int32_t g = 0; g < kHudDeclutterGroups; ++g)
        hud_State.declutterSwitch[g] = hud_State.layout.declutterMask[g] & 1;
}

void hud_RunTimers(int32_t tick) {
    if (tick == hud_State.timerStamp) return;
    const int32_t elapsed = tick - hud_State.timerStamp;
    // Zero means not running, so a timer stops there instead of passing below: 20 ticks left with
    // 25 elapsed gives 0.
    for (int32_t& t : hud_State.timer)
        if (t != 0) t = t > elapsed ? t - elapsed : 0;
    hud_State.timerStamp = tick;
}

// Bit 4 of the remaining ticks makes the blink, 16 ticks shown and 16 hidden: shown from 31 to 16,
// hidden from 15 to 1, then steadily shown at 0. The index mask works as a wrap only while
// kHudTimers is a power of two.
bool hud_TimerShows(int32_t index) {
    const int32_t t = hud_State.timer[index & (kHudTimers - 1)];
    return t == 0 || (t & 16) != 0;
}

uint32_t hud_ToggleMode() { return hud_State.mode = hud_State.mode ? 0 : 3; }
void hud_SetMode(uint32_t modeBits) { hud_State.mode = modeBits; }
uint32_t hud_GetMode() { return hud_State.mode; }

int32_t hud_SetWaypointFlag(int32_t value) { return hud_State.waypointFlag = value; }
int32_t hud_GetWaypointFlag() { return hud_State.waypointFlag; }

uint32_t hud_NextColor() {
    // Steps through palette entries 0 to 5 only. A starting colour of 6 to 9, which hud_LoadDefs
    // accepts, goes to 0 on the first step.
    hud_State.colorIndex = hud_State.colorIndex >= 5 ? 0 : hud_State.colorIndex + 1;
    return hud_State.color = kHudPalette[hud_State.colorIndex];
}

int32_t hud_MapZoom(int32_t page) { return page ? cmdact_State.radarScaleMap : cmdact_State.radarScaleHud; }

void hud_SetIndicator(int32_t index, int32_t value) {
    if (index >= 0 && index < 4) hud_State.indicator[index] = value;
}

// Clears what belongs to one mission but keeps layout, models, colour and mode. The declutter
// level is kept too, and setting it again derives the switches from the masks now in the layout.
void hud_Reset() {
    std::memset(hud_State.damage, 0, sizeof hud_State.damage);
    std::memset(hud_State.tracked, 0, sizeof hud_State.tracked);
    hud_State.trackedCount = 0;
    hud_State.timerStamp = hud_State.damageStamp = 0;
    std::memset(hud_State.fadeStart, 0, sizeof hud_State.fadeStart);
    hud_SetDeclutter(hud_State.declutterLevel);
    hud_State.waypointFlag = 1;
}

// The origin is the first marker whose definition id is 2043, or null when there is none. The
// pointer refers into the marker array, so it must be found again if that array changes.
void hud_FindMapOrigin(uint32_t missionFlags) {
    hud_State.mapOrigin = nullptr;
    for (int32_t i = 0; dcb_Arrays.markers && i < dcb_Arrays.markerCount; ++i) {
        DCB* m = &dcb_Arrays.markers[i];
        if (m->def_index && m->def && m->def->id == 2043) {
            hud_State.mapOrigin = m;
            break;
        }
    }
    hud_State.mapFlip = (missionFlags & 0x20) ? 0x80000000u : 0;
}

// The order matters: default names go in before hudfx.def can replace them, and models load after
// it. hud_Reset follows hudpos.def because it reads the declutter masks from there.
void hud_LoadDefs() {
    hud_State.lastLogLines = 0;
    std::snprintf(hud_State.modelName[0], kHudModelName, "hud");
    for (int32_t i = 1; i < kHudModelSlots; ++i) std::snprintf(hud_State.modelName[i], kHudModelName, "invul");
    util_ReadTextFile("hudfx.def", hud_ParseFxLine, kHudFileSeed);
    // A slot that already holds a model keeps it; only empty slots load.
    for (int32_t i = 0; i < kHudModelSlots; ++i)
        if (!hud_State.model[i]) hud_State.model[i] = model_Load(hud_State.modelName[i], nullptr);
    hud_State.afterModels[0] = hud_State.afterModels[1] = 0;
    // These three values are set afresh before the file is read, so unlike the other keys they do
    // not carry over from an earlier mission.
    hud_State.layout.values[HL_HUDPINGX] = hud_State.layout.values[HL_HUDPINGY] = 10;
    hud_State.layout.values[HL_HUDPINGRIGHT] = 0;
    util_ReadTextFile("hudpos.def", hud_ParsePosLine, kHudFileSeed);
    hud_Status = HudStatus{};
    // The player's HUD colour ("hud_color_index"); command 11 steps it during the mission.
    const int32_t colour = mission_State.hudColour;
    hud_State.colorIndex = colour >= 0 && colour < kHudPaletteSize ? colour : 0;
    hud_State.color = kHudPalette[hud_State.colorIndex];
    hud_Reset();
    hud_FindMapOrigin(render_State.missionFlags);
}

// ---- meters ----

void hud_MeterStep(float health, float second) {
    // Each step moves a meter one eighth of the way to the new value: from 0 towards 80 it reads
    // 10, then 18.75.
    hud_State.healthMeter = (health + 7.0f * hud_State.healthMeter) / 8.0f;
    hud_State.secondMeter = (second + 7.0f * hud_State.secondMeter) / 8.0f;
}

// ---- the save chunk ----

int32_t hud_LoadStateBytes(const uint8_t* data, int32_t count, int32_t size) {
    // Anything but one chunk of the exact size is refused, and the flag stays unchanged.
    if (!data || count != 1 || size != kHudSaveChunk) return 0;
    hud_State.waypointFlag = int32_t(get_u32le(data));
    return 1;
}

int32_t hud_SaveState(HudSaveEntry* entry) {
    uint8_t chunk[kHudSaveChunk] = {};
    put_u32le(chunk, uint32_t(hud_State.waypointFlag));
    // The position is taken before writing, so the entry points at the chunk's start. The entry is
    // filled even if the write then fails; only the result tells.
    const int32_t at = file_SeekDisk(0, 1);
    if (entry) *entry = HudSaveEntry{at, 1, kHudSaveChunk};
    return file_Write(chunk, kHudSaveChunk) == kHudSaveChunk ? 1 : 0;
}

// Seeks to the place hud_SaveState recorded and returns 1 on success. The flag changes only after
// a complete read, so a failed load keeps the current one.
int32_t hud_LoadState(const HudSaveEntry* entry) {
    if (!entry || entry->count != 1 || entry->size != kHudSaveChunk) return 0;
    uint8_t chunk[kHudSaveChunk];
    if (file_SeekEx(entry->offset, 0) < 0) return 0;
    if (file_ReadEx(chunk, kHudSaveChunk) != kHudSaveChunk) return 0;
    return hud_LoadStateBytes(chunk, 1, kHudSaveChunk);
}
