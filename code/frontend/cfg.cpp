/*
 * Loads and saves the player's settings as a text file of "key = value" lines, with one table
 * driving both directions. A read starts from defaults, sends each line through cfg_ParseLine into
 * the global settings, then checks the version, clamps ranges, rebuilds the resolution list and
 * passes gamma and detail on to the display and terrain code. That order matters, because each
 * later step relies on values the earlier ones have settled. A write walks the same table from top
 * to bottom into a bounded buffer and hands the finished text to the disk in one piece. The
 * settings and the run-time state are plain globals shared by all of these steps.
 */
#include "frontend/cfg.h"

#include <strings.h>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/file.h"
#include "engine/util.h"
#include "gfx/display.h"
#include "platform/diskfile.h"
#include "terrain/cfg_detail.h"
#include "weapons/loadout.h"

GameSettings cfg_Settings;
// Used by cfg_SetDefaults to choose the texture resolution, so it has to be set before the
// settings are read. 0 or less counts as unknown.
int32_t cfg_MemoryMB = 0;
CfgState cfg_State;

// Resets the run-time state (device number, current gamma, allowed resolutions) and leaves
// cfg_Settings as it is.
void cfg_Reset() { cfg_State = CfgState{}; }

namespace {

// The kind decides where a value lives. Int and Text go to the field at `offset`, ResBit to one
// bit of resolution_bits, Device to cfg_State. Gamma is read into cfg_Settings but written from
// cfg_State.
enum class CfgKind : uint8_t { Section, Int, Text, ResBit, Gamma, Device };
// Clamps a key's value gets as it is read.
enum class CfgLimit : uint8_t { None, MaxPlayers, StartDelay, LkIspType, LanMode, KeepIfEmpty };

// One line of the file in writer order. `after` is the text between key and value for the lines
// with their own layout (null: the key in 16 columns and " = "). `second`: read by cfg_ParseLine2.
struct CfgKey {
    const char* key;
    CfgKind kind;
    size_t offset;  // into GameSettings (the bit number for ResBit)
    size_t size;    // the text's capacity
    CfgLimit limit;
    const char* after;
    bool second;
};

// The field name itself becomes the key in the file, so renaming a field changes the file format
// and old files lose that value. The field must be an int32_t, because cfgInt accesses it through
// such a pointer.
#define CFG_INT(name) \
    { #name, CfgKind::Int, offsetof(GameSettings, name), 0, CfgLimit::None, nullptr, false }
#define CFG_INT2(name) \
    { #name, CfgKind::Int, offsetof(GameSettings, name), 0, CfgLimit::None, nullptr, true }
#define CFG_INTL(name, lim) \
    { #name, CfgKind::Int, offsetof(GameSettings, name), 0, CfgLimit::lim, nullptr, false }
// The key is the bare member name without "detail.", while the offset reaches into the nested
// struct.
#define CFG_DET(name) \
    { #name, CfgKind::Int, offsetof(GameSettings, detail.name), 0, CfgLimit::None, nullptr, false }
// `text` must contain the "=" and the blank after it, since the writer puts nothing else between
// key and value.
#define CFG_INTA(name, text) \
    { #name, CfgKind::Int, offsetof(GameSettings, name), 0, CfgLimit::None, text, false }
#define CFG_TXT(name) \
    { #name, CfgKind::Text, offsetof(GameSettings, name), sizeof(GameSettings::name), CfgLimit::None, nullptr, false }
#define CFG_TXT2(name) \
    { #name, CfgKind::Text, offsetof(GameSettings, name), sizeof(GameSettings::name), CfgLimit::None, nullptr, true }
#define CFG_RES(name, bit) \
    { name, CfgKind::ResBit, bit, 0, CfgLimit::None, nullptr, false }
#define CFG_SECTION(text) \
    { text, CfgKind::Section, 0, 0, CfgLimit::None, nullptr, false }

// The order here is the order of the written file, and a section entry heads the keys up to the
// next one. Reading does not depend on the order, because keys are matched by their whole name.
const CfgKey kCfgKeys[] = {
    CFG_SECTION("// DISPLAY"),
    CFG_INT(windowed),
    {"hw3d_deviceno", CfgKind::Device, 0, 0, CfgLimit::None, nullptr, false},
    CFG_TXT(hw3d_name),
    CFG_TXT(hw3d_guid),
    CFG_INT(hw3d_matchz),
    CFG_RES("hw3d_res512x384", 0),
    CFG_RES("hw3d_res640x480", 1),
    CFG_RES("hw3d_res800x600", 2),
    CFG_RES("hw3d_res1024x768", 3),
    CFG_RES("hw3d_res1280x1024", 4),
    CFG_RES("hw3d_res1600x1200", 5),
    CFG_RES("hw3d_res1920x1440", 6),
    CFG_RES("hw3d_res2048x1536", 7),
    CFG_INT(game_res),
    {"gamma", CfgKind::Gamma, 0, 0, CfgLimit::None, nullptr, false},
    CFG_INT(no_anim),
    CFG_INT(window_size),
    CFG_INT(version),
    CFG_INT(turbo),
    CFG_INT(bit_depth),
    CFG_INT(windows_volume),
    CFG_INT(music_volume),
    CFG_INT(SFXLevel),
    CFG_INT(DialogueLevel),
    CFG_INT(rotor_volume),
    CFG_INT(audio_channels),
    CFG_DET(terrain_detail),
    CFG_DET(object_detail),
    CFG_DET(texture_res),
    CFG_DET(water_quality),
    CFG_DET(shadow_quality),
    CFG_DET(particle_density),
    CFG_DET(antialias_mode),
    CFG_DET(foliage),
    CFG_DET(rotorwash),
    CFG_DET(grouping),
    CFG_INT(disable_vshaders),
    CFG_INT(disable_pshaders),
    CFG_INT(hud_color_index),
    CFG_INT(hud_detail),
    CFG_INT(NoBlood),
    CFG_INT(NoCasings),
    CFG_INTA(NoSmoke, "\t      = "),
    CFG_SECTION("// CONTROLS"),
    CFG_INT(crosshairs),
    CFG_INT(crosshairs_color),
    CFG_INT(showgun),
    CFG_INT(picinpic),
    CFG_SECTION("// MULTIPLAYER"),
    CFG_INT(mp_eula_accepted),
    CFG_INT(mpattrib),
    CFG_INT(mp_gameport),
    CFG_INT(mp_vonport),
    CFG_INT(mp_usealtlkport),
    CFG_TXT(join_password),
    CFG_TXT(host_password),
    CFG_TXT(team_password),
    {"game_name", CfgKind::Text, offsetof(GameSettings, game_name), sizeof(GameSettings::game_name),
     CfgLimit::KeepIfEmpty, nullptr, false},
    CFG_TXT(phone_number),
    CFG_TXT(internet_address),
    CFG_INT(mp_service),
    CFG_INT(mp_difficulty),
    CFG_INT(mp_gametype),
    CFG_INTL(maxplayers, MaxPlayers),
    CFG_INT(dedicated),
    CFG_INT(com_port),
    CFG_INT(baud_rate),
    CFG_INT(max_team_lives),
    CFG_INT(max_kills),
    CFG_INT(team_req),
    CFG_INTL(startdelay, StartDelay),
    CFG_INT(destroybuild),
    CFG_INT(hostrequireslarkspanlogin),
    CFG_INTA(oneshotonekill, " = "),
    CFG_INTA(fatbullets, " = "),
    {"lkisptype", CfgKind::Int, offsetof(GameSettings, lkisptype), 0, CfgLimit::LkIspType, " = ", false},
    {"lanmode", CfgKind::Int, offsetof(GameSettings, lanmode), 0, CfgLimit::LanMode, " = ", false},
    CFG_INT(allowcustomskins),
    CFG_TXT(servermsg),
    CFG_INT(minping),
    CFG_INT(dominpingcheck),
    CFG_INT(maxping),
    CFG_INT(domaxpingcheck),
    CFG_INTA(dirtyupstream, " = "),
    CFG_INT(dirtyupstreampost),
    CFG_INT(deathmes),
    CFG_INT(numallowablefriendlykills),
    CFG_INT(replay),
    CFG_INT(time_limit),
    CFG_INT(koth_limit),
    CFG_INT(timeout),
    CFG_INT(mp_numteams),
    CFG_INT(showtags),
    CFG_INT(contest),
    CFG_INT(mp_flagreturntime),
    CFG_INT(level_restricted),
    CFG_INT(min_level),
    CFG_INT(max_level),
    CFG_INT(ping),
    CFG_INT(sendplayerlist),
    CFG_INT(teamchange_time),
    CFG_SECTION("// MAP"),
    CFG_INT(map_infrared),
    CFG_INT(map_iff),
    CFG_INT(map_AWAC),
    CFG_SECTION("// SYSTEM"),
    CFG_INTA(player_index, "\t  = "),
    CFG_INT(preempt_pff),
    CFG_INT(whichbrowser),
    CFG_TXT(country),
    CFG_TXT(msg),
    CFG_TXT2(red_password),
    CFG_TXT2(blue_password),
    CFG_TXT2(yellow_password),
    CFG_TXT2(violet_password),
    CFG_INT2(mp_verbose),
    CFG_INTA(play_exit_credits, "     = "),
    CFG_INT2(mp_NoCharAbilities),
    CFG_INT2(mp_NoCrossHairSpread),
    CFG_INT2(mp_NoScopeDrift),
    {"mp_NoWeaponRecoil", CfgKind::Int, offsetof(GameSettings, mp_NoWeaponRecoil), 0, CfgLimit::None, "= ", true},
    CFG_INT2(mp_gpsicons),
    CFG_INT2(mp_wind),
    CFG_INT2(mp_DroppedWeaponDisappear),
    CFG_INT2(mp_NoDropWeapons),
    CFG_INT2(mp_NoRespawnWithPrimary),
    CFG_INT(mp_ServerGamePort),
    CFG_INT(mp_ClientGamePort),
    CFG_INTA(AltLock, "     = "),
    CFG_INTA(AltLockType, " = "),
};

// The offset must come from a table entry of an int32_t field; nothing here checks it.
int32_t* cfgInt(size_t offset) { return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(&cfg_Settings) + offset); }
char* cfgText(size_t offset) { return reinterpret_cast<char*>(&cfg_Settings) + offset; }

// The usual decimal conversion, held to 32 bits (a text that is no number gives 0).
int32_t cfgNumber(const char* text) {
    // The conversion runs in 64 bits so that a value too large for the field can be seen and held:
    // "3000000000" gives 2147483647 instead of wrapping to a negative number.
    const long long v = std::strtoll(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Cuts a text that is too long to capacity - 1 characters. strncpy writes no terminator in that
// case, so the last byte is set by hand. The capacity must be at least 1.
void cfgCopyText(char* dst, size_t capacity, const char* src) {
    std::strncpy(dst, src, capacity - 1);
    dst[capacity - 1] = '\0';
}

// Applied while reading, not while writing. maxplayers has an upper limit alone: 64 becomes 50,
// but 0 passes. startdelay is held to 0..3. lkisptype wraps at both ends, so -1 becomes 18 and 19
// becomes 0. lanmode accepts 1, 2 and 4, and 3 becomes 4. KeepIfEmpty concerns texts and is
// handled in cfgApply.
int32_t cfgLimited(CfgLimit limit, int32_t v) {
    switch (limit) {
    case CfgLimit::MaxPlayers: return v >= 51 ? 50 : v;
    case CfgLimit::StartDelay: return v < 0 ? 0 : v > 3 ? 3 : v;
    case CfgLimit::LkIspType: return v < 0 ? 18 : v > 18 ? 0 : v;
    case CfgLimit::LanMode: return (v == 1 || v == 2 || v == 4) ? v : 4;
    default: return v;
    }
}

void cfgApply(const CfgKey& k, const char* value) {
    switch (k.kind) {
    case CfgKind::Int: *cfgInt(k.offset) = cfgLimited(k.limit, cfgNumber(value)); break;
    case CfgKind::Text:
        // An empty name in the file leaves the earlier value, which is "Untitled" after the
        // defaults.
        if (k.limit == CfgLimit::KeepIfEmpty && !value[0]) break;
        cfgCopyText(cfgText(k.offset), k.size, value);
        break;
    case CfgKind::ResBit:
        // A line can set its bit but not clear it: a value other than 1 leaves the bit as it was.
        // The mask is built up over several lines, starting from what cfg_SetDefaults left.
        if (cfgNumber(value) == 1) cfg_Settings.resolution_bits |= 1u << k.offset;
        break;
    case CfgKind::Gamma: cfg_Settings.gamma = std::strtof(value, nullptr); break;
    // This goes to cfg_State, so cfg_SetDefaults does not touch it; cfg_Reset does.
    case CfgKind::Device: cfg_State.deviceNo = cfgNumber(value); break;
    case CfgKind::Section: break;
    }
}

// The value the line gives `key`: word 2 of "key = value", or word 1 when the key is glued to its
// "=" as the writer spells a few keys ("mp_NoWeaponRecoil= 1"), so that what it writes reads back;
// null when the line is about another key.
const char* cfgValueFor(const TokenLine* line, const char* key) {
    const char* word = line->word[0];
    if (strcasecmp(key, word) == 0) return line->word[2];
    const size_t n = std::strlen(key);
    // The match on n characters proves that word[n] is at most the terminator, so the test stays
    // inside the word. Requiring the end right after "=" keeps out a word such as "key=1", where
    // the value is not a word of its own.
    if (strncasecmp(key, word, n) == 0 && word[n] == '=' && word[n + 1] == '\0') return line->word[1];
    return nullptr;
}

// Hands the line to the table entry of its key read by the given callback; false when none is.
bool cfgParseWith(const TokenLine* line, bool second) {
    if (!line || line->count < 1) return false;
    for (const CfgKey& k : kCfgKeys) {
        // Each key entry belongs to exactly one of the two passes, so cfg_ParseLine has to try
        // both before a line counts as unknown to the table.
        if (k.kind == CfgKind::Section || k.second != second) continue;
        if (const char* value = cfgValueFor(line, k.key)) {
            cfgApply(k, value);
            return true;
        }
    }
    return false;
}

// The read-only keys: "dual_cpu" and "avail_<weapon name>".
void cfgParseReadOnly(const TokenLine* line) {
    // Reached when neither pass found the key. These keys have no table entry, so cfg_FormatText
    // does not write them out.
    const char* key = line->word[0];
    if (strcasecmp(key, "dual_cpu") == 0) {
        cfg_Settings.dual_cpu = cfgNumber(line->word[2]);
    } else if (strncasecmp(key, "avail_", 6) == 0) {
        // The 6 skips "avail_", leaving the weapon name. The index is checked at both ends because
        // it comes from the loadout table, while weapon_available has its own size,
        // kCfgWeaponCount.
        const int32_t index = loadout_FindIndex(key + 6);
        if (index >= 0 && index < kCfgWeaponCount) cfg_Settings.weapon_available[index] = cfgNumber(line->word[2]);
    }
}

// Appends with bounds; false once the buffer is full.
struct CfgOut {
    char* buffer;
    int32_t capacity;
    int32_t length = 0;
    bool ok = true;
    void put(const char* text) {
        const size_t n = std::strlen(text);
        // The comparison is >= because the terminator needs a byte too: with capacity 16 and
        // length 11 a text of 4 fits, one of 5 does not. After one refusal `ok` stays false, so a
        // shorter text later cannot slip in behind a gap.
        if (!ok || length + static_cast<int64_t>(n) >= capacity) {
            ok = false;
            return;
        }
        std::memcpy(buffer + length, text, n);
        length += static_cast<int32_t>(n);
        buffer[length] = '\0';
    }
};

// A text between double quotes; a quote inside becomes ' and a line break a blank, so that the
// line reads back as one token.
void cfgPutQuoted(CfgOut& out, const char* text, size_t capacity) {
    // The two quotes and the terminator take three bytes, so a text may have at most 157
    // characters. Check this before enlarging a text field of GameSettings.
    char value[160];
    size_t n = 0;
    value[n++] = '"';
    for (size_t i = 0; i < capacity && text[i]; ++i) {
        const char c = text[i];
        value[n++] = c == '"' ? '\'' : (c == '\r' || c == '\n') ? ' ' : c;
    }
    value[n++] = '"';
    value[n] = '\0';
    out.put(value);
}

void cfgPutLine(CfgOut& out, const CfgKey& k) {
    char head[64];
    // The column width pads short keys and never cuts long ones; a key over 16 characters just
    // pushes its " = " to the right.
    if (k.after) std::snprintf(head, sizeof head, "%s%s", k.key, k.after);
    else std::snprintf(head, sizeof head, "%-16s = ", k.key);
    out.put(head);
    char value[32];
    switch (k.kind) {
    case CfgKind::Int: std::snprintf(value, sizeof value, "%d", *cfgInt(k.offset)); break;
    case CfgKind::ResBit:
        std::snprintf(value, sizeof value, "%u", (cfg_Settings.resolution_bits >> k.offset) & 1u);
        break;
    // Saves the gamma in cfg_State, rounded to one decimal, so 1.26 is stored as 1.3. A change
    // made to cfg_Settings.gamma alone does not reach the file.
    case CfgKind::Gamma: std::snprintf(value, sizeof value, "%.1f", static_cast<double>(cfg_State.gamma)); break;
    case CfgKind::Device: std::snprintf(value, sizeof value, "%d", cfg_State.deviceNo); break;
    case CfgKind::Text:
        cfgPutQuoted(out, cfgText(k.offset), k.size);
        // The quoted text has already gone out, so the shared put below must add nothing.
        value[0] = '\0';
        break;
    case CfgKind::Section: value[0] = '\0'; break;
    }
    out.put(value);
    out.put("\r\n");
}

// The renderer's and the terrain's detail switches follow the settings read.
void cfgPublishDetail() {
    detailcfg_SetDetail(cfg_Settings.detail.terrain_detail, cfg_Settings.detail.shadow_quality,
                        cfg_Settings.detail.foliage, cfg_Settings.detail.rotorwash);
}

}  // namespace

// Line callback for the text file reader. It tries the main entries, then through cfg_ParseLine2
// the second group and the read-only keys. An unknown key is ignored, and the result is 0 in every
// case.
int32_t cfg_ParseLine(const TokenLine* line, int32_t) {
    if (!line) return 0;
    if (!cfgParseWith(line, false)) cfg_ParseLine2(line, 0);
    return 0;
}

int32_t cfg_ParseLine2(const TokenLine* line, int32_t) {
    if (!line) return 0;
    if (!cfgParseWith(line, true)) cfgParseReadOnly(line);
    return 0;
}

// Replaces everything in cfg_Settings except player_index, which is saved first and put back.
// Fields not assigned below keep what GameSettings{} gives them.
void cfg_SetDefaults() {
    const int32_t keep = cfg_Settings.player_index;
    GameSettings& s = cfg_Settings;
    s = GameSettings{};
    s.player_index = keep;
    s.mission_loader = 1;
    s.play_exit_credits = -1;
    s.version = kCfgVersion;
    s.game_res = 5;
    s.bit_depth = 3;
    s.gamma = 0.8f;
    s.window_size = 1;
    s.dual_cpu = 1;
    // Less memory gives a higher number: 64 MB gives 2, 128 gives 1, 192 or more gives 0. An
    // unknown size also gives 0.
    s.detail.texture_res = cfg_MemoryMB <= 0 ? 0 : cfg_MemoryMB < 128 ? 2 : cfg_MemoryMB < 192 ? 1 : 0;
    s.AltLock = 1;
    s.AltLockType = 1;
    s.crosshairs = 1;
    s.showgun = 3;
    s.map_infrared = s.map_iff = s.map_AWAC = 1;
    s.windows_volume = 255;
    s.music_volume = s.SFXLevel = s.DialogueLevel = s.rotor_volume = 192;
    s.audio_channels = 2;
    s.mp_eula_accepted = -1;
    s.mpattrib = 0x3A06;
    cfgCopyText(s.game_name, sizeof s.game_name, "Untitled");
    cfgCopyText(s.internet_address, sizeof s.internet_address, "0.0.0.0");
    s.maxplayers = 16;
    s.max_team_lives = 100;
    s.max_kills = 20;
    s.deathmes = 1;
    s.mp_flagreturntime = 210;
    s.replay = 2;
    s.time_limit = 30;
    s.koth_limit = 5;
    s.timeout = 20;
    s.mp_service = 1;
    s.mp_numteams = 2;
    s.ping = 1;
    s.sendplayerlist = 1;
    s.teamchange_time = 15;
    s.hud_color_index = 2;
    s.hud_detail = 1;
    s.mp_verbose = 1;
    s.crosshairs_color = 2;
    s.fatbullets = 1;
    s.lanmode = 4;
    s.maxping = 1500;
    s.domaxpingcheck = 1;
    s.dirtyupstream = 1;
    s.dirtyupstreampost = 1;
    cfgCopyText(s.servermsg, sizeof s.servermsg, "Put your message here");
    s.numallowablefriendlykills = 3;
    // All weapons start out available, so a file needs an "avail_" line just for those it turns
    // off.
    for (int32_t& w : s.weapon_available) w = 1;
}

// Forces the values that index or scale something into range, whether they came from the file or
// the defaults. The lower limit of 1 for water_quality, antialias_mode and bit_depth turns a 0
// into 1.
void cfg_Clamp() {
    CfgDetail& d = cfg_Settings.detail;
    auto hold = [](int32_t& v, int32_t lo, int32_t hi) { v = v < lo ? lo : v > hi ? hi : v; };
    hold(d.terrain_detail, 0, 3);
    hold(d.object_detail, 0, 2);
    hold(d.texture_res, 0, 2);
    hold(d.water_quality, 1, 3);
    hold(d.shadow_quality, 0, 3);
    hold(d.particle_density, 0, 2);
    hold(d.antialias_mode, 1, 16);
    hold(cfg_Settings.bit_depth, 1, 3);
    float& g = cfg_Settings.gamma;
    // Written as a negated test so that a NaN, which strtof accepts as the text "nan", also ends
    // up at 0.5; a plain g < 0.5f would let it through.
    if (!(g >= 0.5f)) g = 0.5f;
    if (g > 2.0f) g = 2.0f;
}

void cfg_BuildResolutionList() {
    int32_t* allowed = cfg_State.allowedRes;
    for (int32_t i = 0; i < kCfgResolutionCount; ++i) allowed[i] = 0;
    // Bit n stands for resolution index n + 3, so the eight bits fill indices 3 to 10; bit 2,
    // 800x600, is index 5.
    for (int32_t bit = 0; bit < 8; ++bit)
        if (cfg_Settings.resolution_bits & (1u << bit)) allowed[bit + 3] = 1;
    const int32_t res = cfg_Settings.game_res;
    // The range test comes first because game_res is straight from the file and would otherwise
    // index outside the list. Indices 1 and 2 pass it but are never marked, so they fall back as
    // well, to 5 when that is allowed and otherwise to 4.
    if (res < 1 || res > 10 || !allowed[res]) cfg_Settings.game_res = allowed[5] ? 5 : 4;
}

// The result is the cfg_useptg flag and says nothing about whether the settings file could be
// read.
bool cfg_ReadFrom(const char* path) {
    cfg_SetDefaults();
    // The defaults already hold the current version, so it is overwritten here; a file that gives
    // no version line then fails the check below.
    cfg_Settings.version = -1;
    util_ReadTextFileStdio(path, cfg_ParseLine);
    // The test waits until the whole file is read, so the version line may stand anywhere. A
    // mismatch throws away the settings read, but player_index survives because cfg_SetDefaults
    // keeps it.
    if (cfg_Settings.version != kCfgVersion) cfg_SetDefaults();
    cfg_Clamp();
    // Must follow cfg_Clamp, so that the display and the next save both get a gamma within
    // 0.5..2.0.
    cfg_State.gamma = cfg_Settings.gamma;
    main_Display().gamma = cfg_Settings.gamma;
    cfg_BuildResolutionList();
    cfgPublishDetail();
    detailcfg_SetUsePtg(file_Exists("fgn2.bin") ? 1 : 0);
    return cfg_useptg != 0;
}

bool cfg_Read() { return cfg_ReadFrom("kqv.cfg"); }

// Returns the length without the terminator, or -1 for a missing or too small buffer. After a -1
// for size, the buffer holds the terminated part that fitted.
int32_t cfg_FormatText(char* buffer, int32_t capacity) {
    if (!buffer || capacity <= 0) return -1;
    buffer[0] = '\0';
    CfgOut out{buffer, capacity};
    bool first = true;
    for (const CfgKey& k : kCfgKeys) {
        if (k.kind == CfgKind::Section) {
            // A blank line separates the sections, so the first one goes without.
            if (!first) out.put("\r\n");
            out.put(k.key);
            out.put("\r\n");
            first = false;
        } else {
            cfgPutLine(out, k);
        }
    }
    out.put("\r\n");
    return out.ok ? out.length : -1;
}

bool cfg_WriteTo(const char* path) {
    static char text[16384];
    const int32_t length = cfg_FormatText(text, sizeof text);
    // A text that did not fit is dropped here, before the disk is touched, so a cut-off file is
    // never written.
    if (length < 0 || !path) return false;
    // The file holds the game's passwords in clear: only its owner may read it.
    return plat_FileWriteWhole(path, text, static_cast<size_t>(length), 0600);
}

void cfg_Write() { cfg_WriteTo("kqv.cfg"); }
