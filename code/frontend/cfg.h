// The settings record that outlives a run and its text file "kqv.cfg" in the working folder: the
// defaults, the reader with its version check and clamps, the writer, and the list of game
// resolutions the settings allow.
#pragma once

#include <cstdint>

struct TokenLine;

constexpr int32_t kCfgVersion = 8;
constexpr int32_t kCfgWeaponCount = 60;  // availability flags, one per loadout-table weapon
constexpr int32_t kCfgResolutionCount = 11;

// The detail levels the renderer reads.
struct CfgDetail {
    int32_t terrain_detail;
    int32_t object_detail;
    int32_t texture_res;
    int32_t water_quality;
    int32_t shadow_quality;
    int32_t particle_density;
    int32_t antialias_mode;
    int32_t foliage;
    int32_t rotorwash;
    int32_t grouping;
};

// The hardware-recommended levels (filled by the system query; never written).
struct CfgRecommendedDetail {
    int32_t terrain, object, texture, water, shadow, particle;
};

// What the graphics layer reports of the device (never written).
struct CfgDeviceCaps {
    uint32_t devCaps;
    int32_t maxTextureWidth, maxTextureHeight;
    int32_t reserved[5];
};

// Every setting of "kqv.cfg", in record order. Texts keep one character for the terminator.
struct GameSettings {
    int32_t player_index;    // the current pilot record, 0..4; kept by a reset to defaults
    int32_t mission_loader;  // no key; copied into the session for the mission loader
    int32_t play_exit_credits;
    int32_t version;
    int32_t windowed;
    char hw3d_name[32];
    char hw3d_guid[36];
    uint32_t resolution_bits;  // bit n: resolution n+3 may be used
    int32_t hw3d_matchz;
    int32_t game_res;
    int32_t bit_depth;
    int32_t disable_vshaders;
    int32_t disable_pshaders;
    int32_t no_anim;
    float gamma;
    int32_t tested_res;  // no key; the video test's highest working resolution
    int32_t window_size;
    int32_t dual_cpu;
    CfgDeviceCaps caps;
    CfgDetail detail;
    CfgRecommendedDetail recommended;
    int32_t NoBlood, NoSmoke, NoCasings, AltLock, AltLockType, crosshairs, showgun, picinpic, preempt_pff;
    int32_t map_infrared, map_iff, map_AWAC;
    int32_t windows_volume, music_volume, SFXLevel, DialogueLevel, rotor_volume, audio_channels;
    int32_t mp_eula_accepted, mpattrib, mp_gameport, mp_vonport, mp_usealtlkport;
    char host_password[17];
    char join_password[17];
    char team_password[17];
    char red_password[17];
    char blue_password[17];
    char yellow_password[17];
    char violet_password[17];
    char game_name[32];
    char country[4];
    char phone_number[32];
    char internet_address[33];
    int32_t mp_gametype, maxplayers, dedicated, com_port, baud_rate, max_team_lives, max_kills, startdelay;
    int32_t destroybuild, deathmes, mp_flagreturntime, team_req, replay, time_limit, koth_limit, timeout;
    int32_t mp_service, mp_difficulty, mp_numteams;
    int32_t mp_NoCharAbilities, mp_NoWeaponRecoil, mp_NoScopeDrift, mp_NoCrossHairSpread, mp_gpsicons, mp_wind;
    int32_t mp_DroppedWeaponDisappear, mp_NoDropWeapons, mp_NoRespawnWithPrimary, showtags, contest;
    int32_t level_restricted, min_level, max_level, ping, sendplayerlist, teamchange_time;
    char msg[24];
    int32_t hud_color_index, hud_detail, whichbrowser, turbo, mp_verbose, crosshairs_color;
    int32_t mp_ServerGamePort, mp_ClientGamePort, allowcustomskins, hostrequireslarkspanlogin, oneshotonekill;
    int32_t fatbullets;
    int32_t host_option;  // no key; copied into the session
    int32_t lkisptype, lanmode, minping, dominpingcheck, maxping, domaxpingcheck, dirtyupstream, dirtyupstreampost;
    char servermsg[128];
    int32_t numallowablefriendlykills;
    int32_t weapon_available[kCfgWeaponCount];
};
extern GameSettings cfg_Settings;
// Physical memory in MB, stored by the command line; the texture default reads it (0: unknown).
extern int32_t cfg_MemoryMB;

// The values of the system record the settings feed: the 3D device number and the gamma in use,
// and the allowed game resolutions (entry n non-zero: resolution n may be used).
struct CfgState {
    int32_t deviceNo = 0;
    float gamma = 0.8f;
    int32_t allowedRes[kCfgResolutionCount] = {};
};
extern CfgState cfg_State;
void cfg_Reset();

// Every field to its default; `player_index` is kept.
void cfg_SetDefaults();
// Defaults, then "kqv.cfg", the version check (not 8: defaults again), clamps, the gamma into the
// system record, the resolution list and the "fgn2.bin" test. True when "fgn2.bin" exists.
bool cfg_Read();
bool cfg_ReadFrom(const char* path);
// Writes the whole file through a temporary file and a rename (mode 0600: it holds passwords).
// A file that cannot be created is skipped. cfg_WriteTo returns false then.
void cfg_Write();
bool cfg_WriteTo(const char* path);
// The file's text as cfg_Write writes it (CR LF lines); the length, or -1 when it does not fit.
int32_t cfg_FormatText(char* buffer, int32_t capacity);
// Detail levels, bit depth and gamma into range.
void cfg_Clamp();
// Fills the allowed list from the resolution bits and corrects `game_res`.
void cfg_BuildResolutionList();
// The reader's line callbacks: the first hands keys it does not know to the second.
int32_t cfg_ParseLine(const TokenLine* line, int32_t lineNumber);
int32_t cfg_ParseLine2(const TokenLine* line, int32_t lineNumber);
