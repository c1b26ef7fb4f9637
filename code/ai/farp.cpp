// The arming point's service, pad search, menu, menu input and drawing. The menu record's stores
// word and counts are filled from the gunship's stations whenever the menu changes or draws, so the
// counts show and "stores left/right" act on the present state.
#include "ai/farp.h"

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/ai.h"
#include "ai/farp_pad.h"
#include "ai/gunship.h"
#include "ai/gunship_local.h"
#include "ai/gunship_weapons.h"
#include "ai/gunship_weapons_link.h"
#include "character/cmd.h"
#include "engine/util.h"
#include "gfx/frame_report.h"
#include "net/netmode.h"
#include "world/dcb.h"
#include "world/dcb_handle.h"
#include "world/game_type.h"
#include "world/itemdef.h"

FarpState farp_State;

// Hooks and the position file path live in this state too, so they have to be set again after a
// reset.
void farp_Reset() { farp_State = FarpState{}; }

namespace {

FarpState& fs() { return farp_State; }

// These are the rules copied when the menu was last opened, not the live weapon rules.
bool farpRule(int32_t p) { return fs().rules[p] != 0; }

// A missing hook reads as no delay, and in the next function as not co-op.
int32_t farpStartDelay() { return fs().hooks.startDelay ? fs().hooks.startDelay() : 0; }
bool farpCoop() { return fs().hooks.gameType && fs().hooks.gameType() == GAMETYPE_COOP; }

void farpLog(const char* line) {
    if (gunship_State.log) gunship_State.log(line);
    else util_ErrLog(line);
}

void farpRadio(DCB* g, const char* name) {
    fs().lastRadio = name;
    gs_Radio(g, name);
}

void farpSound(DCB* g, const char* name) {
    fs().lastSound = name;
    gs_PlayAt(g, name, 255);
}

DCB* farpGunship() { return gunship_State.localGunship; }

// The menu record's view of the gunship: stores, stations per weapon and stations that can load.
void farpSync(DCB* g) {
    // Without a gunship state the record keeps its last values.
    const GunshipState* s = gunship_StateOf(g);
    if (!s) return;
    FarpMenuRecord& m = fs().menu;
    m.stores = (s->flags & GS_STORES) ? 1 : 0;
    for (int32_t& c : m.counts) c = 0;
    // Six stations exist in any case; those beyond them count only while the stores are fitted.
    const int32_t last = m.stores ? kGunshipStations : 6;
    for (int32_t i = 0; i < last; ++i) {
        const int32_t t = gunship_StationType(s->stations[i]);
        if (t == GSW_HYDRA) ++m.counts[0];
        if (t == GSW_STINGER) ++m.counts[1];
        if (t == GSW_HELLFIRE) ++m.counts[2];
    }
    // Without a usable bay the first six stations are taken off the total, which leaves 0 when the
    // stores are off as well.
    m.counts[3] = (s->flags & GS_BAY_USABLE) ? last : last - 6;
}

// The recorded types serve option 0 of the menu and farp_ResetHardpoints; the flag tells the
// latter that there is a loadout to restore.
void farpCopyTypes(DCB* g) {
    gunship_CopyStationTypes(g, fs().menu.types);
    fs().loadoutChosen = 1;
}

// A client announces its loadout through the hook, while the host clears hardpoints itself.
// Outside a networked game nothing happens.
void farpSendOrRules(DCB* g) {
    if (!server_IsNetworked()) return;
    if (server_IsClient()) {
        if (gunship_State.hooks.announce) gunship_State.hooks.announce(g, 2);
    } else {
        gunship_ClearHardpoints(g);
    }
}

void farpMarkNearestUsed(DCB* g) {
    if (!server_IsNetworked() || farpStartDelay() != 0 || farpCoop()) return;
    // The search overwrites the point it is given with the pad's position, so it gets a copy;
    // passing g->pos would move the gunship.
    int32_t at[3] = {g->pos[0], g->pos[1], g->pos[2]};
    DCB* pad = nullptr;
    // The old mark is cleared before the search, because farpNearest skips the used pad and would
    // otherwise return one farther away.
    fs().usedPad = 0;
    farp_FindNearestPad(at, &pad);
    fs().usedPad = dcb_Handle(pad);
}

// The nearest pad to a point (16.16 distance), skipping the used pad in a networked game.
DCB* farpNearest(const int32_t at[3], int64_t* distance) {
    DCB* best = nullptr;
    int64_t bestDistance = INT64_MAX;
    DCB* used = dcb_FromHandle(fs().usedPad);
    for (int32_t i = 0; i < dcb_Arrays.decorationCount; ++i) {
        DCB* pad = &dcb_Arrays.decorations[i];
        if (!pad->def_index || !pad->def || pad->def->id != kFarpPadItem || pad == used) continue;
        const int64_t dx = static_cast<int64_t>(pad->pos[0]) - at[0], dy = static_cast<int64_t>(pad->pos[1]) - at[1];
        const int64_t dz = static_cast<int64_t>(pad->pos[2]) - at[2];
        // A pad farther off on one axis than the best distance so far cannot be nearer, so the
        // square root is saved.
        if (std::llabs(dx) > bestDistance || std::llabs(dy) > bestDistance) continue;
        // Dropping 8 bits leaves 8 fraction bits, and squaring makes them 16, which the division
        // removes. Offsets of 3 and 4 units become 768 and 1024, and the sum comes to 25.
        const double whole = (static_cast<double>(dx >> 8) * static_cast<double>(dx >> 8) +
                              static_cast<double>(dy >> 8) * static_cast<double>(dy >> 8) +
                              static_cast<double>(dz >> 8) * static_cast<double>(dz >> 8)) /
                             65536.0;
        // The distance is rounded to whole units, so 25 gives 5 units, or 327680. Pads that round
        // to the same distance tie, and the first in the array wins.
        const int64_t d = static_cast<int64_t>(std::llround(std::sqrt(whole))) * 65536;
        if (d < bestDistance) {
            bestDistance = d;
            best = pad;
        }
    }
    *distance = bestDistance;
    // With no pad the result is null and the distance stays INT64_MAX.
    return best;
}

// A positive direction loads one station, a negative one empties the last station of the type, and
// zero empties them all. The result is 1 if something changed and 0 if the rule forbids the
// weapon.
int32_t farpChange(DCB* g, int32_t type, int32_t rule, int32_t direction) {
    if (!g || !farpRule(rule)) return 0;
    int32_t changed = 0;
    if (direction > 0) {
        const int32_t free = gunship_FindFreeStation(g);
        // gunship_LoadStation reports success with 0, hence the comparison.
        changed = free >= 0 && gunship_LoadStation(g, type, free) == 0;
    } else if (direction < 0) {
        const int32_t last = gunship_FindLastStationOfType(g, type);
        if (last >= 0) {
            gunship_EmptyStation(g, last);
            changed = 1;
        }
    } else {
        // The loop ends because an emptied station is no longer found as one of this type.
        for (int32_t i = gunship_FindLastStationOfType(g, type); i >= 0; i = gunship_FindLastStationOfType(g, type)) {
            gunship_EmptyStation(g, i);
            changed = 1;
        }
    }
    farpSync(g);
    return changed;
}

int32_t farpChangeOption(DCB* g, int32_t option, int32_t direction) {
    switch (option) {
    case 1: return farp_ChangeHydra(g, direction);
    case 2: return farp_ChangeStinger(g, direction);
    case 3: return farp_ChangeHellfire(g, direction);
    default: return 0;
    }
}

// The types are copied after closing, because closing a host's menu clears hardpoints and the
// record should hold what remains.
void farpRefillLeave(DCB* g) {
    gunship_RefillStations(g);
    farp_CloseMenu(g);
    farpCopyTypes(g);
}

void farpPreset(DCB* g, bool b) {
    // Both presets agree on the first six stations; A leaves the other eight at type 0, while B
    // fills them.
    static constexpr uint8_t kPresetA[14] = {3, 3, 1, 1, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0};
    static constexpr uint8_t kPresetB[14] = {3, 3, 1, 1, 5, 5, 3, 3, 1, 1, 3, 3, 5, 5};
    gunship_ApplyStationTypes(g, b ? kPresetB : kPresetA);
    gunship_RefillStations(g);
}

void farpToggleStores(DCB* g) {
    if (farpRule(GSW_P_STORES)) gunship_ToggleStores(g, 0);
}

// The activate command (334) on an option; the change sound follows in every case.
void farpActivate(DCB* g, int32_t option) {
    switch (option) {
    case 0:
        // The record still holds the types copied on opening, so this undoes the changes made in
        // the menu before leaving.
        gunship_ApplyStationTypes(g, fs().menu.types);
        farpRefillLeave(g);
        break;
    case 1:
    case 2:
    case 3: farpChangeOption(g, option, 1); break;
    case 4: farpToggleStores(g); break;
    case 5: farpPreset(g, false); break;
    case 6: farpPreset(g, true); break;
    case 7: farpRefillLeave(g); break;
    default: break;
    }
    farpSound(g, "FARP_INCDEC");
}

// Left and right, up and down, direct choice and clearing all arrive here as command numbers. An
// unknown number changes nothing, yet farp_MenuInput still reports it as taken.
void farpMenuCommand(DCB* g, int32_t command) {
    FarpMenuRecord& m = fs().menu;
    const int32_t option = m.selection;
    switch (command) {
    case 2:
        if (fs().hooks.screenshot) fs().hooks.screenshot();
        break;
    case 21:
    case 330: farpRefillLeave(g); break;
    case 331:
        gunship_ClearStations(g);
        farpSound(g, "FARP_SELECT");
        break;
    case 332:
        // This direction removes: one weapon on options 1 to 3, and on option 4 the stores, but
        // only if they are fitted, so repeating it does not bring them back.
        if (option >= 1 && option <= 3) farpChangeOption(g, option, -1);
        else if (option == 4 && m.stores && farpRule(GSW_P_STORES)) gunship_ToggleStores(g, 0);
        farpSound(g, "FARP_INCDEC");
        break;
    case 333:
        // The opposite direction adds, and it fits the stores only if they are off. On option 7 it
        // accepts and leaves.
        if (option >= 1 && option <= 3) farpChangeOption(g, option, 1);
        else if (option == 4 && !m.stores && farpRule(GSW_P_STORES)) gunship_ToggleStores(g, 0);
        else if (option == 7) farpRefillLeave(g);
        farpSound(g, "FARP_INCDEC");
        break;
    case 334: farpActivate(g, option); break;
    case 335:
        // The mask wraps 7 to 0. Disabled options are then stepped over, which ends at 7 at the
        // latest because that option is always enabled.
        m.selection = (m.selection + 1) & 7;
        while (!farp_OptionEnabled(m.selection)) ++m.selection;
        farpSound(g, "FARP_SELECT");
        break;
    case 336:
        // Adding 7 under the mask steps back by one: 3 becomes 2 and 0 becomes 7. The skipping
        // stops at 0 at the latest, which is always enabled.
        m.selection = (m.selection + 7) & 7;
        while (!farp_OptionEnabled(m.selection)) --m.selection;
        farpSound(g, "FARP_SELECT");
        break;
    case 337:
        // The first press only moves to option 0; pressing again there restores the opening
        // loadout and leaves.
        if (option == 0) {
            gunship_ApplyStationTypes(g, m.types);
            farpRefillLeave(g);
        } else {
            m.selection = 0;
            farpSound(g, "FARP_SELECT");
        }
        break;
    case 338:
    case 339:
    case 340:
    case 341:
    case 342:
    case 343: {
        // Commands 338 to 343 stand for options 1 to 6. The first press selects the option, and a
        // second one on the same option activates it.
        const int32_t want = command - 337;
        if (!farp_OptionEnabled(want)) break;
        if (option != want) {
            m.selection = want;
            farpSound(g, "FARP_SELECT");
        } else {
            farpActivate(g, want);
        }
        break;
    }
    case 344:
        // On options 0 and 5 to 7 all stations are cleared, on 1 to 3 only those of that weapon.
        if (option == 0 || option >= 5) gunship_ClearStations(g);
        else if (option <= 3) farpChangeOption(g, option, 0);
        else farpToggleStores(g);
        farpSound(g, "FARP_INCDEC");
        break;
    default: break;
    }
    // Clearing, presets and the stores switch do not go through farpChange, so the counts are
    // refreshed here for every command.
    farpSync(g);
}

// A "farppos.def" number: decimal, truncated toward zero, saturated to 32 bits (NaN reads 0).
int32_t farpNumber(const char* word) {
    // The limits are tested before the cast, since converting a double outside the integer's range
    // is undefined. A word that is no number reads as 0.
    const double v = std::strtod(word, nullptr);
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Words 1 to 3 go into the red, green and blue bytes under a full alpha byte, each held to 0-255:
// "255 128 0" gives 0xFFFF8000.
uint32_t farpColour(const TokenLine* line) {
    uint32_t c = 0xFF000000u;
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t v = farpNumber(line->word[1 + k]);
        c |= static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v) << (16 - 8 * k);
    }
    return c;
}

void farpSkip(const char* key, int32_t lineNumber, const char* why) {
    char text[160];
    // The key is cut to 32 characters so that a long word cannot push the reason out of the text.
    std::snprintf(text, sizeof text, "farppos.def line %d: %.32s skipped (%s)", static_cast<int>(lineNumber), key, why);
    farpLog(text);
    ++fs().skippedLines;
}

// A canvas coordinate of a layout whose words may be extreme: kept inside the 32-bit range.
int32_t farpClamp(double v) {
    return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(v);
}

// Canvas positions of points given in the background picture's pixels: the scale of the layout's
// size to the picture's, taken once a draw rather than divided out for every piece and text.
struct FarpPlacer {
    double sx, sy;
    int32_t x0, y0;
};

FarpPlacer farpPlacer() {
    const FarpLayout& l = fs().layout;
    const HudPicture& bg = fs().pieces[0];
    // A picture without a size gives a scale of 1 instead of a division by zero. A layout 800 wide
    // over a picture 400 wide gives 2, so point 10 lands 20 right of the layout's x.
    return {bg.width > 0 ? static_cast<double>(l.sizeX) / bg.width : 1.0,
            bg.height > 0 ? static_cast<double>(l.sizeY) / bg.height : 1.0, l.x, l.y};
}

// floor() of a product of a 32-bit coordinate and a scale of at most 2^31 (so below 2^62 in size):
// exact through a 64-bit integer, without the library call.
double farpFloor(double v) {
    // The cast cuts toward zero, which is already the floor for positive values; -2.5 becomes -2,
    // which is greater, so 1 is taken off to give -3.
    const double whole = static_cast<double>(static_cast<int64_t>(v));
    return whole > v ? whole - 1.0 : whole;
}

void farpPlace(const FarpPlacer& p, const int32_t in[2], int32_t* x, int32_t* y) {
    *x = farpClamp(farpFloor(in[0] * p.sx) + p.x0);
    *y = farpClamp(farpFloor(in[1] * p.sy) + p.y0);
}

// Only the position is scaled; the piece itself is drawn at its picture's own size.
void farpPicture(const FarpPlacer& at0, int32_t piece, const int32_t at[2], uint32_t colour) {
    const HudPicture& p = fs().pieces[piece];
    int32_t x, y;
    farpPlace(at0, at, &x, &y);
    ++fs().drawCalls;
    if (fs().hooks.drawPicture) fs().hooks.drawPicture(&p, x, y, p.width, p.height, colour);
}

// dx is added after the scaling, so it is a fixed distance on the canvas whatever the layout's
// size.
void farpText(const FarpPlacer& at0, const char* text, const int32_t at[2], int32_t dx, uint32_t colour,
              int32_t centred, int32_t underline) {
    int32_t x, y;
    farpPlace(at0, at, &x, &y);
    ++fs().drawCalls;
    if (fs().hooks.drawText)
        fs().hooks.drawText(text ? text : "", farpClamp(static_cast<double>(x) + dx), y, colour, centred, underline);
}

// A count as decimal text (the menu draws four a frame: cheaper than a formatted print).
void farpCountText(int32_t value, char out[16]) {
    char digits[12];
    int32_t n = 0;
    // Negating as unsigned also works for INT32_MIN, whose positive value does not fit an int32_t.
    uint32_t v = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    // The digits come out last first, so 305 is stored as 5, 0, 3 and then copied in reverse.
    // Testing at the end lets 0 produce one digit.
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    int32_t at = 0;
    if (value < 0) out[at++] = '-';
    while (n) out[at++] = digits[--n];
    out[at] = 0;
}

// Without a text hook the key itself is shown.
const char* farpLabel(const char* key) { return fs().hooks.text ? fs().hooks.text("farp", key) : key; }

}  // namespace

// The presets need the rule of each weapon they load, and option 6 also needs the stores. Options
// 0 and 7 must stay enabled, because the menu's skipping loops rely on them to stop.
bool farp_OptionEnabled(int32_t option) {
    switch (option) {
    case 1: return farpRule(GSW_P_HYDRA);
    case 2: return farpRule(GSW_P_STINGER);
    case 3: return farpRule(GSW_P_HELLFIRE);
    case 4: return farpRule(GSW_P_STORES);
    case 5: return farpRule(GSW_P_HYDRA) && farpRule(GSW_P_STINGER) && farpRule(GSW_P_HELLFIRE);
    case 6:
        return farpRule(GSW_P_HYDRA) && farpRule(GSW_P_STINGER) && farpRule(GSW_P_HELLFIRE) && farpRule(GSW_P_STORES);
    default: return true;
    }
}

void farp_EnableTypes() {
    const int32_t index = itemdef_FindById(kFarpPadItem);
    const ItemDef* def = itemdef_Get(index);
    // The index counts only if the item behind it really has the pad's id; otherwise padDef is 0
    // and no type is enabled.
    fs().padDef = def && def->id == kFarpPadItem ? index : 0;
    if (fs().padDef) dcb_EnableItemType(fs().padDef);
    // In a networked game the chosen loadout outlives this call, so farp_ResetHardpoints can still
    // apply it.
    if (!server_IsNetworked()) fs().loadoutChosen = 0;
}

// Keys match without regard to case, and unknown ones are passed over silently. The result is 0
// for every line, including skipped ones.
int32_t farp_ParsePosLine(const TokenLine* line, int32_t lineNumber) {
    if (!line || line->count < 1) return 0;
    FarpLayout& l = fs().layout;
    const char* key = line->word[0];
    auto is = [&](const char* k) { return strcasecmp(key, k) == 0; };
    if (is("FARPPOSX")) l.x = farpNumber(line->word[1]);
    else if (is("FARPPOSY")) l.y = farpNumber(line->word[1]);
    else if (is("FARPSIZEX")) l.sizeX = farpNumber(line->word[1]);
    else if (is("FARPSIZEY")) l.sizeY = farpNumber(line->word[1]);
    else if (is("displaypiece")) {
        const int32_t i = farpNumber(line->word[1]);
        if (i < 0 || i > 8) farpSkip(key, lineNumber, "index outside 0-8");
        else if (std::strlen(line->word[2]) > 12) farpSkip(key, lineNumber, "name over 12 characters");
        else std::snprintf(l.piece[i], sizeof l.piece[i], "%s", line->word[2]);
    } else if (is("iconpos") || is("ARMHP")) {
        // Both keys carry an index, x and y and share the checks; only the table and its size
        // differ.
        const bool icon = is("iconpos");
        const int32_t i = farpNumber(line->word[1]), n = icon ? 17 : 14;
        if (i < 0 || i >= n) {
            farpSkip(key, lineNumber, icon ? "index outside 0-16" : "index outside 0-13");
        } else if (line->count < 4) {
            farpSkip(key, lineNumber, "x or y missing");
        } else {
            int32_t* at = icon ? l.icon[i] : l.armhp[i];
            at[0] = farpNumber(line->word[2]);
            at[1] = farpNumber(line->word[3]);
        }
    } else {
        static constexpr const char* kColours[4] = {"FARPCOLOR", "FARPGRAYED", "fontcolor", "highlight"};
        static constexpr const char* kCounts[4] = {"Hydracount", "Stingercount", "Hellfirecount", "HardPointcount"};
        // Each of the four turns tests one colour key and one count key, whose positions in the
        // name lists are also their places in the layout.
        for (int32_t k = 0; k < 4; ++k) {
            if (is(kColours[k]) && line->count < 4) farpSkip(key, lineNumber, "red, green or blue missing");
            else if (is(kColours[k])) l.colour[k] = farpColour(line);
            if (is(kCounts[k])) {
                l.count[k][0] = farpNumber(line->word[1]);
                l.count[k][1] = farpNumber(line->word[2]);
            }
        }
    }
    return 0;
}

// Loading also closes the menu and forgets the used pad. The layout is reset first, so a key
// missing from the file gets its default rather than an earlier file's value.
void farp_LoadPos() {
    fs().menuOpen = 0;
    fs().keyMode = 0;
    fs().usedPad = 0;
    fs().layout = FarpLayout{};
    if (fs().posPath) util_ReadTextFile(fs().posPath, farp_ParsePosLine, fs().posSeed);
}

// The picture names come from the layout, so farp_LoadPos has to run first. A piece without a name
// or a load hook stays empty.
void farp_LoadPictures() {
    for (int32_t i = 0; i < 9; ++i) {
        fs().pieces[i] = HudPicture{};
        if (fs().layout.piece[i][0] && fs().hooks.loadPicture)
            fs().hooks.loadPicture(fs().layout.piece[i], &fs().pieces[i]);
    }
}

bool farp_IsFarpPad(const DCB* object) {
    if (!object || !object->def || object->def->id != kFarpPadItem) return false;
    // In a networked game the pad just used does not count as one. The test for 0 keeps "no used
    // pad" from matching a handle.
    return !(server_IsNetworked() && dcb_Handle(object) == fs().usedPad && fs().usedPad != 0);
}

int32_t farp_PadDistance(const DCB* g) {
    if (!g || !gunship_IsLocal(g)) return INT32_MAX;
    int64_t d = 0;
    const DCB* pad = farpNearest(g->pos, &d);
    if (!pad) return INT32_MAX;
    // The reach is the pad's radius plus 87.5 units, and the result is the distance as a 16.16
    // share of it. With a radius of 12.5 the reach is 100, so 50 units away gives 32768.
    const int64_t reach = static_cast<int64_t>(pad->bounds_radius) + 87 * 65536 + 32768;
    if (reach <= 0) return INT32_MAX;
    return static_cast<int32_t>(std::min<int64_t>((d * 65536) / reach, INT32_MAX));
}

// On success the point is overwritten with the pad's position; with no pad it stays as it was, the
// pad is null and the result is 0.
int32_t farp_FindNearestPad(int32_t point[3], DCB** pad) {
    if (pad) *pad = nullptr;
    int64_t d = 0;
    DCB* found = farpNearest(point, &d);
    if (!found) return 0;
    if (pad) *pad = found;
    for (int32_t a = 0; a < 3; ++a) point[a] = found->pos[a];
    return 1;
}

void farp_Repair(DCB* g) {
    // The health is read before restoring, so the radio message comes only if something was really
    // repaired.
    const int32_t before = g->hit_points;
    dcb_RestoreHitPoints(g);
    if (GunshipState* s = gunship_StateOf(g)) s->damage = 0;
    ++fs().repairs;
    if (g->hit_points > before) farpRadio(g, "FARP_REPAIRDONE");
}

void farp_MenuCheck(DCB* g) {
    if (farp_PadDistance(g) <= kFarpPadReach) farp_OpenMenu(g);
}

void farp_QuickService(DCB* g) {
    ++fs().services;
    farpRadio(g, "FARP_DONE");
    // The live weapon rules are read here, because the menu's copy is taken only when the menu
    // opens.
    if (gunshipwpn_State.rules[GSW_P_CANNON]) gunship_LoadStation(g, GSW_CANNON, 0);
    farp_Repair(g);
    if (server_IsClient() && gunship_State.hooks.announce) gunship_State.hooks.announce(g, 3);
    gunship_RefillStations(g);
    // A client has already announced 3 above; its loadout announcement follows the refill.
    farpSendOrRules(g);
}

void farp_LeavePad(DCB* g) { farpMarkNearestUsed(g); }

// The result is 1 only if the menu was already open; both a fresh opening and a refusal give 0.
int32_t farp_OpenMenu(DCB* g) {
    if (!g || !gunship_IsLocal(g)) return 0;
    if (fs().menuOpen) return 1;
    fs().menuOpen = 1;
    ++fs().opens;
    farpRadio(g, "FARP_START");
    fs().menu.selection = 0;
    // keyMode and menuOpen are set together here, and each path that closes the menu clears both.
    fs().keyMode = 8;
    if (gunshipwpn_State.rules[GSW_P_CANNON]) gunship_LoadStation(g, GSW_CANNON, 0);
    farp_Repair(g);
    // The types are recorded before the refill and the networked clearing below, so that option 0
    // can return to them.
    farpCopyTypes(g);
    gunship_RefillStations(g);
    if (server_IsNetworked()) {
        gunship_ClearHardpoints(g);
        if (server_IsClient() && gunship_State.hooks.announce) gunship_State.hooks.announce(g, 3);
    }
    // The copy keeps the menu's rules the same while it is open, and it must be in place before
    // the options are used.
    std::memcpy(fs().rules, gunshipwpn_State.rules, sizeof fs().rules);
    farpSync(g);
    return 0;
}

void farp_CloseMenu(DCB* g) {
    if (!g) return;
    // A lost gunship shuts the menu without radio, announcement or a newly marked pad. The old
    // mark is dropped too, so the next gunship may use any pad.
    if ((g->flags & DCB_DESTROYED) || g->hit_points <= 0) {
        fs().usedPad = 0;
        fs().menuOpen = 0;
        fs().keyMode = 0;
        return;
    }
    // Closing twice is harmless: the second call sends no message and marks no pad.
    if (!fs().menuOpen) return;
    fs().menuOpen = 0;
    fs().keyMode = 0;
    ++fs().closes;
    if (GunshipState* s = gunship_StateOf(g)) s->flags |= GS_ENGINE;
    farpRadio(g, "FARP_DONE");
    farpSendOrRules(g);
    farpMarkNearestUsed(g);
}

int32_t farp_ChangeHydra(DCB* g, int32_t direction) { return farpChange(g, GSW_HYDRA, GSW_P_HYDRA, direction); }
int32_t farp_ChangeStinger(DCB* g, int32_t direction) { return farpChange(g, GSW_STINGER, GSW_P_STINGER, direction); }
int32_t farp_ChangeHellfire(DCB* g, int32_t direction) {
    return farpChange(g, GSW_HELLFIRE, GSW_P_HELLFIRE, direction);
}

void farp_ResetHardpoints(DCB* g) {
    if (!g || !server_IsNetworked() || !gunship_IsLocal(g)) return;
    // Until a loadout has been recorded, only the empty stations are filled; after that the
    // recorded one is put back and announced.
    if (!fs().loadoutChosen) {
        gunship_FillEmpty(g);
        return;
    }
    gunship_ApplyStationTypes(g, fs().menu.types);
    gunship_RefillStations(g);
    farpSendOrRules(g);
}

int32_t farp_MenuInput(int32_t command, int32_t, int32_t, int32_t, int32_t) {
    // Without the hook the game counts as running. A result of 0 leaves the command to others.
    const bool running = !fs().hooks.gameRunning || fs().hooks.gameRunning();
    if (!running || !fs().menuOpen) return 0;
    DCB* g = farpGunship();
    if (!g || (g->flags & DCB_DESTROYED) || g->hit_points <= 0) {
        if (g) farp_CloseMenu(g);
        // These lines also cover a missing gunship, for which farp_CloseMenu cannot be called.
        fs().menuOpen = 0;
        fs().keyMode = 0;
        return 0;
    }
    farpMenuCommand(g, command);
    cmd_FlushInput();
    return 1;
}

int32_t farp_DrawMenu() {
    if (!fs().menuOpen) return 0;
    const FarpLayout& l = fs().layout;
    FarpMenuRecord& m = fs().menu;
    farpSync(farpGunship());
    ++fs().drawCalls;
    // The corners are summed as doubles, so extreme layout values are held at the 32-bit limits
    // instead of overflowing.
    if (fs().hooks.drawBox)
        fs().hooks.drawBox(farpClamp(l.x - 20.0), farpClamp(l.y - 20.0), farpClamp(40.0 + l.x + l.sizeX),
                           farpClamp(40.0 + l.y + l.sizeY), "Farp");
    // With neither a background material nor a picture hook only the box is drawn, yet the menu
    // still counts as shown.
    if (!fs().pieces[0].material && !fs().hooks.drawPicture) return 1;
    const uint32_t normal = l.colour[0], grey = l.colour[1], font = l.colour[2], high = l.colour[3];
    ++fs().drawCalls;
    if (fs().hooks.drawPicture) fs().hooks.drawPicture(&fs().pieces[0], l.x, l.y, l.sizeX, l.sizeY, normal);
    const FarpPlacer at = farpPlacer();
    const bool stores = m.stores && farpRule(GSW_P_STORES);
    if (stores) farpPicture(at, 8, l.icon[14], normal);
    static constexpr int32_t kRuleOf[3] = {GSW_P_HYDRA, GSW_P_STINGER, GSW_P_HELLFIRE};
    for (int32_t k = 0; k < 3; ++k) {
        const uint32_t tint = farpRule(kRuleOf[k]) ? normal : grey;
        farpPicture(at, 5, l.icon[7 + k], tint);
        farpPicture(at, 6, l.icon[10 + k], tint);
    }
    farpPicture(at, 7, l.icon[13], farpRule(GSW_P_STORES) ? normal : grey);
    // The station icons show the gunship as it stands (the record keeps the opening types for option 0).
    uint8_t types[kGunshipStations] = {};
    gunship_CopyStationTypes(farpGunship(), types);
    for (int32_t i = 0; i < (stores ? kGunshipStations : 6); ++i) {
        const int32_t t = types[i];
        // A station holding anything but these three weapons has no icon and is skipped.
        const int32_t piece = t == GSW_HYDRA ? 2 : t == GSW_STINGER ? 3 : t == GSW_HELLFIRE ? 4 : -1;
        if (piece < 0) continue;
        const int32_t rule = t == GSW_HYDRA ? GSW_P_HYDRA : t == GSW_STINGER ? GSW_P_STINGER : GSW_P_HELLFIRE;
        farpPicture(at, piece, l.armhp[i], farpRule(rule) ? high : grey);
    }
    for (int32_t row = 0; row <= 6; ++row) {
        // The marker is drawn before the row's text, so the text lies over it.
        if (row == m.selection) farpPicture(at, 1, l.icon[row], high);
        static constexpr const char* kOptionKeys[7] = {"fp_Opt1", "fp_Opt2", "fp_Opt3", "fp_Opt4",
                                                       "fp_Opt5", "fp_Opt6", "fp_Opt7"};
        const char* key = kOptionKeys[row];
        // Grey wins over the highlight, so a forbidden option looks forbidden even when selected.
        const uint32_t colour = !farp_OptionEnabled(row) ? grey : row == m.selection ? high : font;
        fs().labels[row] = farpLabel(key);
        farpText(at, fs().labels[row], l.icon[row], 30, colour, 0, 0);
    }
    fs().labels[7] = farpLabel("Fp_instruct");
    fs().labels[8] = farpLabel("fp_accept");
    farpText(at, fs().labels[7], l.icon[16], 0, font, 0, 0);
    // Option 7 has no row in the loop above; this accept text is its place in the menu.
    farpText(at, fs().labels[8], l.icon[15], 0, m.selection == 7 ? high : font, 1, 1);
    framerep_Note(FDRAW_HUD, "farp", m.selection >= 0 && m.selection < 9 ? fs().labels[m.selection] : "", m.selection);
    for (int32_t k = 0; k < 4; ++k) {
        char number[16];
        farpCountText(m.counts[k], number);
        // The fourth count is the number of usable stations, which belongs to no weapon rule, so
        // it is not greyed and kRuleOf is not read past its end.
        const uint32_t colour = k < 3 && !farpRule(kRuleOf[k]) ? grey : high;
        farpText(at, number, l.count[k], 0, colour, 1, 0);
    }
    return 1;
}

// ---- the gunship class's calls ----

void farp_ResetGunship(DCB* g) { farp_ResetHardpoints(g); }

// Quick service repairs and refills at once without a menu; otherwise the menu opens if a pad is
// within reach.
void farp_CheckLanded(DCB* g, int32_t quickService) {
    if (quickService) farp_QuickService(g);
    else farp_MenuCheck(g);
}

void farp_MarkPadUsed(DCB* g) { farp_LeavePad(g); }
