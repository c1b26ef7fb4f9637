// "autores.bin": what a dedicated host needs to host the same mission cycle again after a restart.
// Little-endian, written field by field (never memory images: no pointers, no padding), exactly
// 241,795 bytes; created with mode 0600 because the settings block holds the host and team
// passwords in clear, as "kqv.cfg" does.
//
//   +0       15  "autorestartV0.0" (no terminator; not compared on reading)
//   +15       4  s32 mission count (0..128)
//   +19    4916  session image:
//                  +0 u32 networked, +4 u32 hosting, +8 u32 local player present,
//                  +12 s32 connection type, +16 s32 game type, +20 s32 maximum players,
//                  +24 s32 mission counter, +28 char[36] mission file, +64 s32 loose-file flag,
//                  +68 176 bytes session record (client/session_info.h), the rest zero
//   +4935  1336  `GameSettings` from `player_index` on, in record order: texts at their widths,
//                the device capability block (204 bytes) written with this machine's values and
//                never read back
//   +6271     4  s32 the current pilot's index (0..4)
//   +6275 235520 128 mission entries of 1840 bytes (mtable.h); the text-bank and briefing pointer
//                slots are 4 zero bytes
//
// Reading checks the size, the count, that every text ends within its field, the pilot index and
// every listed entry's file name; anything else leaves the program starting in the menus.
#include <cstring>
#include <vector>

#include "client/session_info.h"
#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/loop.h"
#include "engine/path.h"
#include "engine/util.h"
#include "frontend/cfg.h"
#include "frontend/fe.h"
#include "frontend/fe_premenu.h"
#include "frontend/mpmenu.h"
#include "frontend/mtable.h"
#include "frontend/profile.h"
#include "mission/mission.h"
#include "net/netmode.h"
#include "platform/diskfile.h"
#include "server/server_log.h"

namespace {

constexpr size_t kAutoResOffCount = 15;
constexpr size_t kAutoResOffSession = 19;
constexpr size_t kAutoResOffSettings = kAutoResOffSession + kAutoResSessionSize;
constexpr size_t kAutoResOffPilot = kAutoResOffSettings + kAutoResSettingsSize;
constexpr size_t kAutoResOffMissions = kAutoResOffPilot + 4;
// The build stops when kMissionEntries or a block size changes without kAutoResSize, since files
// already written would then be read at the wrong offsets. 19 + 4916 + 1336 + 4 puts the missions
// at 6275, and 128 * 1840 bytes more end at 241795.
static_assert(kAutoResOffMissions + kMissionEntries * kAutoResMissionSize == kAutoResSize);
constexpr size_t kAutoResCapsBytes = 204;

// Walks `GameSettings` in record order, writing or reading each field; one list serves both ways so
// the two cannot drift apart.
struct AutoResWriter {
    // The write position. Each method moves it on by the full width of its field and none checks
    // for an end, so the caller's buffer must hold the whole image.
    uint8_t* p;
    void i32(int32_t& v) {
        put_i32le(p, v);
        p += 4;
    }
    void u32(uint32_t& v) {
        put_u32le(p, v);
        p += 4;
    }
    void f32(float& v) {
        put_f32le(p, v);
        p += 4;
    }
    void text(char* s, size_t n) {
        // The field is cleared first and at most n - 1 bytes are copied, so its last byte is zero
        // and nothing stale follows the text. A 17-byte password field carries at most 16
        // characters, which satisfies the reader's terminator check.
        std::memset(p, 0, n);
        std::memcpy(p, s, strnlen(s, n - 1));
        p += n;
    }
    void raw(void* d, size_t n) {
        std::memcpy(p, d, n);
        p += n;
    }
    void caps(CfgDeviceCaps& c) {
        // Three values and five reserved words fill the first 32 bytes (12 + 20); the other 172
        // stay zero up to the fixed width.
        std::memset(p, 0, kAutoResCapsBytes);
        put_u32le(p, c.devCaps);
        put_i32le(p + 4, c.maxTextureWidth);
        put_i32le(p + 8, c.maxTextureHeight);
        for (int i = 0; i < 5; ++i) put_i32le(p + 12 + 4 * i, c.reserved[i]);
        p += kAutoResCapsBytes;
    }
};

struct AutoResReader {
    const uint8_t* p;
    // Once false it stays false: reading goes on after a damaged text, and the caller looks at the
    // flag after the last field.
    bool ok = true;
    void i32(int32_t& v) {
        v = get_i32le(p);
        p += 4;
    }
    void u32(uint32_t& v) {
        v = get_u32le(p);
        p += 4;
    }
    void f32(float& v) {
        v = get_f32le(p);
        p += 4;
    }
    void text(char* s, size_t n) {
        // A field without a zero byte is marked as damaged, yet it is still copied, cut to n - 1
        // characters and terminated, and p still moves by n. The fields after it are thus read
        // from their proper places.
        if (std::memchr(p, 0, n) == nullptr) ok = false;
        const size_t len = strnlen(reinterpret_cast<const char*>(p), n - 1);
        std::memcpy(s, p, len);
        s[len] = '\0';
        p += n;
    }
    void raw(void* d, size_t n) {
        std::memcpy(d, p, n);
        p += n;
    }
    // Skips the block so that the next field lines up, and leaves the caps passed in as they are.
    void caps(CfgDeviceCaps&) { p += kAutoResCapsBytes; }
};

// The order of the calls is the file format: moving, adding or dropping a field shifts all that
// follows and needs a matching kAutoResSettingsSize. Writer and reader offer the same method
// names, so either fits as Io. Values go by reference because the reader fills them in.
template <class Io>
void autoResSettings(Io& io, GameSettings& s) {
    for (int32_t* v : {&s.player_index, &s.mission_loader, &s.play_exit_credits, &s.version, &s.windowed}) io.i32(*v);
    io.text(s.hw3d_name, sizeof s.hw3d_name);
    io.text(s.hw3d_guid, sizeof s.hw3d_guid);
    io.u32(s.resolution_bits);
    for (int32_t* v : {&s.hw3d_matchz, &s.game_res, &s.bit_depth, &s.disable_vshaders, &s.disable_pshaders, &s.no_anim})
        io.i32(*v);
    io.f32(s.gamma);
    for (int32_t* v : {&s.tested_res, &s.window_size, &s.dual_cpu}) io.i32(*v);
    io.caps(s.caps);
    CfgDetail& d = s.detail;
    for (int32_t* v : {&d.terrain_detail, &d.object_detail, &d.texture_res, &d.water_quality, &d.shadow_quality,
                       &d.particle_density, &d.antialias_mode, &d.foliage, &d.rotorwash, &d.grouping})
        io.i32(*v);
    CfgRecommendedDetail& r = s.recommended;
    for (int32_t* v : {&r.terrain, &r.object, &r.texture, &r.water, &r.shadow, &r.particle}) io.i32(*v);
    for (int32_t* v :
         {&s.NoBlood,          &s.NoSmoke,      &s.NoCasings,   &s.AltLock,       &s.AltLockType,    &s.crosshairs,
          &s.showgun,          &s.picinpic,     &s.preempt_pff, &s.map_infrared,  &s.map_iff,        &s.map_AWAC,
          &s.windows_volume,   &s.music_volume, &s.SFXLevel,    &s.DialogueLevel, &s.rotor_volume,   &s.audio_channels,
          &s.mp_eula_accepted, &s.mpattrib,     &s.mp_gameport, &s.mp_vonport,    &s.mp_usealtlkport})
        io.i32(*v);
    // The loop variable is a plain pointer, so sizeof would give the size of a pointer; the width
    // of these seven fields is written out as 17 instead.
    for (char* t : {s.host_password, s.join_password, s.team_password, s.red_password, s.blue_password,
                    s.yellow_password, s.violet_password})
        io.text(t, 17);
    io.text(s.game_name, sizeof s.game_name);
    io.text(s.country, sizeof s.country);
    io.text(s.phone_number, sizeof s.phone_number);
    io.text(s.internet_address, sizeof s.internet_address);
    for (int32_t* v : {&s.mp_gametype,
                       &s.maxplayers,
                       &s.dedicated,
                       &s.com_port,
                       &s.baud_rate,
                       &s.max_team_lives,
                       &s.max_kills,
                       &s.startdelay,
                       &s.destroybuild,
                       &s.deathmes,
                       &s.mp_flagreturntime,
                       &s.team_req,
                       &s.replay,
                       &s.time_limit,
                       &s.koth_limit,
                       &s.timeout,
                       &s.mp_service,
                       &s.mp_difficulty,
                       &s.mp_numteams,
                       &s.mp_NoCharAbilities,
                       &s.mp_NoWeaponRecoil,
                       &s.mp_NoScopeDrift,
                       &s.mp_NoCrossHairSpread,
                       &s.mp_gpsicons,
                       &s.mp_wind,
                       &s.mp_DroppedWeaponDisappear,
                       &s.mp_NoDropWeapons,
                       &s.mp_NoRespawnWithPrimary,
                       &s.showtags,
                       &s.contest,
                       &s.level_restricted,
                       &s.min_level,
                       &s.max_level,
                       &s.ping,
                       &s.sendplayerlist,
                       &s.teamchange_time})
        io.i32(*v);
    io.text(s.msg, sizeof s.msg);
    for (int32_t* v : {&s.hud_color_index,   &s.hud_detail,
                       &s.whichbrowser,      &s.turbo,
                       &s.mp_verbose,        &s.crosshairs_color,
                       &s.mp_ServerGamePort, &s.mp_ClientGamePort,
                       &s.allowcustomskins,  &s.hostrequireslarkspanlogin,
                       &s.oneshotonekill,    &s.fatbullets,
                       &s.host_option,       &s.lkisptype,
                       &s.lanmode,           &s.minping,
                       &s.dominpingcheck,    &s.maxping,
                       &s.domaxpingcheck,    &s.dirtyupstream,
                       &s.dirtyupstreampost})
        io.i32(*v);
    io.text(s.servermsg, sizeof s.servermsg);
    io.i32(s.numallowablefriendlykills);
    // The number of values comes from the array itself, so resizing weapon_available changes the
    // length of the image and with it the size constants.
    for (int32_t& v : s.weapon_available) io.i32(v);
}

// The same scheme for one mission entry. The walk must come to exactly kAutoResMissionSize bytes,
// because the entries are addressed by index times that size.
template <class Io>
void autoResMission(Io& io, MissionEntry& e) {
    io.text(e.fileName, sizeof e.fileName);
    io.i32(e.campaign);
    io.i32(e.mission);
    io.u32(e.listBits);
    io.text(e.param, sizeof e.param);
    io.text(e.fallbackName, sizeof e.fallbackName);
    io.text(e.headerBriefing, sizeof e.headerBriefing);
    // Serves both pointer slots: the writer puts out 0 for each, and the reader takes the four
    // bytes into this local, where they are dropped.
    int32_t pointerSlot = 0;
    io.i32(pointerSlot);  // the text bank: only meaningful in the process that loaded it
    io.text(e.title, sizeof e.title);
    io.i32(pointerSlot);  // the briefing pointer
    io.i32(e.defaultLoadoutLength);
    // Copied whole, since text() would stop at the first zero and lose the names after it.
    io.raw(e.defaultLoadout, sizeof e.defaultLoadout);  // names with zeros between them
    for (int32_t& v : e.limits) io.i32(v);
    for (int32_t* v : {&e.loose, &e.savedGame, &e.reserved[0], &e.reserved[1], &e.reserved[2], &e.reserved[3],
                       &e.headerByte554, &e.maxSaves})
        io.i32(*v);
}

// The session values the file carries, as the front end and the mission hold them.
struct AutoResSession {
    uint32_t networked = 0, hosting = 0, localPlayer = 0;
    int32_t connectionType = 0, gameType = 0, maxPlayers = 0, missionCounter = 0;
    char missionFile[36] = {};
    int32_t loose = 0;
    uint8_t record[kSessionInfoSize] = {};
};

void autoResWriteSession(uint8_t* p) {
    // Clearing leaves everything from byte 244 on (68 + 176) zero. It also gives the mission file
    // its terminator, since at most 35 of its 36 bytes are copied below.
    std::memset(p, 0, kAutoResSessionSize);
    put_u32le(p, uint32_t(server_IsNetworked() != 0));
    put_u32le(p + 4, uint32_t(server_IsHost() != 0));
    // Stored as plain presence, 0 or 1. A dedicated host writes 0 here, and
    // mpmenu_ApplyAutoRestart accepts nothing else.
    put_u32le(p + 8, uint32_t(mission_State.localPlayer != 0));
    put_i32le(p + 12, cfg_Settings.mp_service);
    put_i32le(p + 16, mission_State.gameType);
    put_i32le(p + 20, premenu_State.slots);
    put_i32le(p + 24, mission_State.restartCounter);
    std::memcpy(p + 28, mission_State.missionFile, strnlen(mission_State.missionFile, 35));
    put_i32le(p + 64, mission_State.missionOnDisk);
    std::memcpy(p + 68, session_State.record, kSessionInfoSize);
}

bool autoResReadSession(const uint8_t* p, AutoResSession* s) {
    s->networked = get_u32le(p);
    s->hosting = get_u32le(p + 4);
    s->localPlayer = get_u32le(p + 8);
    s->connectionType = get_i32le(p + 12);
    s->gameType = get_i32le(p + 16);
    s->maxPlayers = get_i32le(p + 20);
    s->missionCounter = get_i32le(p + 24);
    // Checked before the copy, so that missionFile can be handed on as a terminated string.
    if (!std::memchr(p + 28, 0, 36)) return false;
    std::memcpy(s->missionFile, p + 28, 36);
    s->loose = get_i32le(p + 64);
    std::memcpy(s->record, p + 68, kSessionInfoSize);
    // Game types 0 to 9 and a player maximum of 0 to kSessionSlotsMax + 1 pass; a game type of 10
    // or -1 makes the caller refuse the whole file.
    return s->gameType >= 0 && s->gameType < kMpGameTypes && s->maxPlayers >= 0 &&
           s->maxPlayers <= kSessionSlotsMax + 1;
}

// Gives back 0, the result for "not restarted", so that a failed check can log its reason and
// leave in one statement.
int32_t autoResRefuse(const char* why) {
    char line[160];
    str_Format(line, sizeof line, "autores.bin: %s; starting in the menus", why);
    util_ErrLog(line);
    return 0;
}

}  // namespace

void mpmenu_FormatSettingsImage(const GameSettings& settings, uint8_t* out) {
    // The shared walk takes its fields by non-const reference to serve the reader too, so the
    // writer works on a copy of the caller's const settings.
    GameSettings copy = settings;
    AutoResWriter w{out};
    autoResSettings(w, copy);
}

// Overwrites *settings as it goes, even when it ends by returning false, so callers pass a scratch
// copy and take it over on true. The capability block stays the caller's, since it belongs to the
// machine at hand.
bool mpmenu_ParseSettingsImage(const uint8_t* in, GameSettings* settings) {
    const CfgDeviceCaps caps = settings->caps;
    AutoResReader r{in};
    autoResSettings(r, *settings);
    settings->caps = caps;
    return r.ok;
}

void mpmenu_FormatMissionImage(const MissionEntry& entry, uint8_t* out) {
    MissionEntry copy = entry;
    AutoResWriter w{out};
    autoResMission(w, copy);
}

// The entry is filled even when the result is false. Its bank pointer is overwritten without being
// freed, so the entry passed in must not own a text bank.
bool mpmenu_ParseMissionImage(const uint8_t* in, MissionEntry* entry) {
    AutoResReader r{in};
    autoResMission(r, *entry);
    // A restored entry has no bank and no briefing pointer. spmenu_DisplayName still works from
    // the title or the fallback name, and spmenu_Briefing gives the header briefing or an empty
    // text.
    entry->bank = nullptr;
    entry->briefing = nullptr;
    // Lengths from 0 to 256 pass, 257 or -1 damages the entry. The loose flag must be exactly 0 or
    // 1, as it is later handed to the server's mission cycle.
    const bool loadoutOk = entry->defaultLoadoutLength >= 0 && entry->defaultLoadoutLength <= 256;
    return r.ok && loadoutOk && (entry->loose == 0 || entry->loose == 1);
}

// The caller provides kAutoResSize bytes; clearing them first makes equal state give equal files.
void mpmenu_FormatAutoRestart(uint8_t* bytes) {
    std::memset(bytes, 0, kAutoResSize);
    std::memcpy(bytes, "autorestartV0.0", 15);
    put_i32le(bytes + kAutoResOffCount, mtable_State.count);
    autoResWriteSession(bytes + kAutoResOffSession);
    mpmenu_FormatSettingsImage(cfg_Settings, bytes + kAutoResOffSettings);
    put_i32le(bytes + kAutoResOffPilot, profile_Current);
    // Every entry is written whatever the count, because the file has a fixed length and the
    // reader parses all of them.
    for (int32_t i = 0; i < kMissionEntries; ++i)
        mpmenu_FormatMissionImage(mtable_State.missions[i],
                                  bytes + kAutoResOffMissions + size_t(i) * kAutoResMissionSize);
}

bool mpmenu_WriteAutoRestart(const char* fileName) {
    std::vector<uint8_t> bytes(kAutoResSize);
    mpmenu_FormatAutoRestart(bytes.data());
    if (plat_FileWriteWhole(path_Resolve(fileName).c_str(), bytes.data(), bytes.size(), 0600)) return true;
    util_ErrLog("autores.bin: the file cannot be written");
    return false;
}

// Works in two stages: everything is parsed and checked into separate copies first, and from the
// assignment to cfg_Settings on nothing refuses any more. A file rejected at its last mission thus
// leaves settings, mission table and server as they were. New checks belong before that point.
int32_t mpmenu_ApplyAutoRestart(const uint8_t* bytes, size_t size) {
    if (!bytes || size != kAutoResSize) return autoResRefuse("the file is not 241795 bytes long");
    const int32_t count = get_i32le(bytes + kAutoResOffCount);
    if (count < 0 || count > kMissionEntries) return autoResRefuse("the mission count is outside 0..128");
    AutoResSession session;
    if (!autoResReadSession(bytes + kAutoResOffSession, &session)) return autoResRefuse("the session image is damaged");
    if (!session.networked || !session.hosting || session.localPlayer) return 0;  // not a dedicated host: ignored
    // Static, like the missions below, to keep large records off the stack; both are therefore
    // shared between calls, and the function must not run twice at once.
    static GameSettings settings;
    // Starting from the live settings keeps this machine's capability block, which the parser does
    // not take from the file.
    settings = cfg_Settings;
    if (!mpmenu_ParseSettingsImage(bytes + kAutoResOffSettings, &settings))
        return autoResRefuse("a settings text is not terminated");
    if (settings.player_index < 0 || settings.player_index >= kPilotCount)
        return autoResRefuse("the settings name no pilot");
    const int32_t pilot = get_i32le(bytes + kAutoResOffPilot);
    if (pilot < 0 || pilot >= kPilotCount) return autoResRefuse("the pilot index is outside 0..4");
    static MissionEntry missions[kMissionEntries];
    for (int32_t i = 0; i < kMissionEntries; ++i) {
        // The array outlives the call, so each entry is cleared to drop what an earlier call left
        // in it.
        missions[i] = MissionEntry{};
        if (!mpmenu_ParseMissionImage(bytes + kAutoResOffMissions + size_t(i) * kAutoResMissionSize, &missions[i]))
            return autoResRefuse("a mission entry is damaged");
        // With a count of 3, entries 0 to 2 need a file name; the other 125 may be blank but must
        // still parse.
        if (i < count && !missions[i].fileName[0]) return autoResRefuse("a listed mission has no file name");
    }
    // The end of the function makes missions[0] the current mission, which needs at least one
    // listed entry.
    if (count == 0) return autoResRefuse("the mission cycle is empty");
    cfg_Settings = settings;
    // The pilot index stored on its own replaces the one inside the settings. It has to be in
    // place before profile_SelectCurrent, which gets no argument.
    cfg_Settings.player_index = pilot;
    profile_SelectCurrent();
    // The copy below overwrites the table's bank pointers, so the banks are freed first;
    // afterwards nothing could reach them.
    spmenu_ReleaseBanks();
    std::memcpy(mtable_State.missions, missions, sizeof missions);
    mtable_State.count = count;
    server_SetNetworked(1);
    server_SetHost(1);
    premenu_State.hosting = 1;
    mission_SetLocalPlayer(0);
    premenu_State.slots = session.maxPlayers;
    mission_SetGameType(session.gameType);
    mission_SetRestartCounter(session.missionCounter);
    mission_SetMissionFile(session.missionFile);
    mission_SetMissionOnDisk(session.loose ? 1 : 0);
    session_SetRecord(session.record);
    loop_SetHistoryLength(0);
    // The cycle is filled in file order and starts at its first entry: a count of 2 adds
    // missions[0] and missions[1], then makes missions[0] current.
    server_InitMissionCycle(count);
    for (int32_t i = 0; i < count; ++i) server_AddMissionCycle(missions[i].fileName, missions[i].loose);
    server_SetCurrentMission(missions[0].fileName);
    return 1;
}

int32_t mpmenu_ReadAutoRestart(const char* fileName) {
    // No name or no file is the ordinary start without an auto-restart, so it gives 0 without a
    // log line.
    if (!fileName || !file_ExistsOnDisk(fileName)) return 0;
    // One byte more than a valid file. A file that is too long then yields 241796 bytes and fails
    // the size check, where an exact buffer would cut it to the right length and hide the excess.
    std::vector<uint8_t> bytes(kAutoResSize + 1);
    const int h = plat_FileOpenRead(path_Resolve(fileName).c_str());
    if (h < 0) return autoResRefuse("the file cannot be opened");
    const int32_t got = plat_FileRead(h, bytes.data(), int32_t(bytes.size()));
    // Closed before the result is tested, so that a failed read does not leave the handle open.
    plat_FileClose(h);
    if (got < 0) return autoResRefuse("the file cannot be read");
    return mpmenu_ApplyAutoRestart(bytes.data(), size_t(got));
}
