// The head-up display's state between frames: the mode word, the palette and HUD colour, the
// waypoint-guidance flag, the model slots, the layout record read from "hudpos.def", the declutter
// masks and switches, the element blink timers, the meters, the map origin and flip, the damage
// and marker tables of the direction display, and the HUD chunk of save games.
#pragma once

#include <cstdint>

#include "engine/math.h"
#include "gfx/picture_slot.h"

struct DCB;
struct TokenLine;
struct ModelNode;
class GMaterial;
class GTexture;
class GImage;

// The seed of the HUD's definition files in their scrambled form.
constexpr uint32_t kHudFileSeed = 0x48554446u;

// ---- layout keys ----
// Every key of "hudpos.def" that holds plain numbers: its name and how many values it stores.
// The keys after HUDPWRYS are recognised and kept, but nothing draws from them.
// clang-format off
#define HUD_LAYOUT_KEYS(X) \
    X(HUDSPINMAPX1, "HUDSPINMAPX1", 1) \
    X(HUDSPINMAPY1, "HUDSPINMAPY1", 1) \
    X(HUDSPINMAPX2, "HUDSPINMAPX2", 1) \
    X(HUDSPINMAPY2, "HUDSPINMAPY2", 1) \
    X(HUDWIPX, "HUDWIPX", 2) \
    X(AMMOCOUNTX, "AMMOCOUNTX", 1) \
    X(AMMOCOUNTY, "AMMOCOUNTY", 1) \
    X(HUDTIMECLOCK, "HUDTIMECLOCK", 2) \
    X(HUDWPDX, "HUDWPDX", 1) \
    X(HUDWPDY, "HUDWPDY", 1) \
    X(HUDTITLEX, "HUDTITLEX", 1) \
    X(HUDTITLEY, "HUDTITLEY", 1) \
    X(HUDPINGX, "HUDPINGX", 1) \
    X(HUDPINGY, "HUDPINGY", 1) \
    X(HUDPINGRIGHT, "HUDPINGRIGHT", 1) \
    X(mapcoords, "mapcoords", 2) \
    X(HUDCLIPDX, "HUDCLIPDX", 1) \
    X(HUDCLIPDY, "HUDCLIPDY", 1) \
    X(HUDWPNICON, "HUDWPNICON", 2) \
    X(HUDCHATTEXT, "HUDCHATTEXT", 2) \
    X(HUDSYSTEXT, "HUDSYSTEXT", 2) \
    X(HUDSTANCEPOS, "HUDSTANCEPOS", 2) \
    X(cargopos, "cargopos", 2) \
    X(roomtkpos, "roomtkpos", 2) \
    X(roomtktxtpos, "roomtktxtpos", 2) \
    X(HUDSCOPERANGEXY, "HUDSCOPERANGEXY", 2) \
    X(HUDSCOPEZEROXY, "HUDSCOPEZEROXY", 2) \
    X(HUDSCOPEMAGXY, "HUDSCOPEMAGXY", 2) \
    X(HUDBINOCSRANGEXY, "HUDBINOCSRANGEXY", 2) \
    X(HUDTEAMXY, "HUDTEAMXY", 2) \
    X(HUDHLTHX, "HUDHLTHX", 1) \
    X(HUDHLTHY, "HUDHLTHY", 1) \
    X(HUDHLTHXS, "HUDHLTHXS", 1) \
    X(HUDHLTHYS, "HUDHLTHYS", 1) \
    X(HUDPWRX, "HUDPWRX", 1) \
    X(HUDPWRY, "HUDPWRY", 1) \
    X(HUDPWRXS, "HUDPWRXS", 1) \
    X(HUDPWRYS, "HUDPWRYS", 1) \
    HUD_STORED_KEYS(X)
#define HUD_STORED_KEYS(X) \
    X(HUDTARGETCAMX1, "HUDTARGETCAMX1", 1) \
    X(HUDTARGETCAMX2, "HUDTARGETCAMX2", 1) \
    X(HUDTARGETCAMY1, "HUDTARGETCAMY1", 1) \
    X(HUDTARGETCAMY2, "HUDTARGETCAMY2", 1) \
    X(HUDCHLINE, "HUDCHLINE", 1) \
    X(HUDTMODEX, "HUDTMODEX", 1) \
    X(HUDTMODEY, "HUDTMODEY", 1) \
    X(HUDLMODEX, "HUDLMODEX", 1) \
    X(HUDLMODEY, "HUDLMODEY", 1) \
    X(HUDBayX, "HUDBayX", 1) \
    X(HUDBayY, "HUDBayY", 1) \
    X(HUDGearX, "HUDGearX", 1) \
    X(HUDGearY, "HUDGearY", 1) \
    X(HUDTargetsX, "HUDTargetsX", 1) \
    X(HUDTargetsY, "HUDTargetsY", 1) \
    X(HUDAGLRADIUS, "HUDAGLRADIUS", 1) \
    X(HUDAGLTLX, "HUDAGLTLX", 1) \
    X(HUDAGLBRX, "HUDAGLBRX", 1) \
    X(HUDAGLY, "HUDAGLY", 1) \
    X(HUDAGLLEN, "HUDAGLLEN", 1) \
    X(HUDROCLEN, "HUDROCLEN", 1) \
    X(HUDVVR, "HUDVVR", 1) \
    X(HUDVVX, "HUDVVX", 1) \
    X(HUDVVY, "HUDVVY", 1) \
    X(HUDVVLEN, "HUDVVLEN", 1) \
    X(HUDLANDWIDTH, "HUDLANDWIDTH", 1) \
    X(HUDLANDX, "HUDLANDX", 1) \
    X(HUDLANDY, "HUDLANDY", 1) \
    X(HUDFARPINFOX, "HUDFARPINFOX", 1) \
    X(HUDFARPINFOY, "HUDFARPINFOY", 1) \
    X(FIRSTPTARGETNAMEX, "1STPTARGETNAMEX", 1) \
    X(FIRSTPTARGETNAMEY, "1STPTARGETNAMEY", 1) \
    X(HUDFLAGCARRIER, "HUDFLAGCARRIER", 2) \
    X(HUDCTR, "HUDCTR", 1) \
    X(HUDHDTY1, "HUDHDTY1", 1) \
    X(HUDHDTY2, "HUDHDTY2", 1) \
    X(HUDHDTFOV, "HUDHDTFOV", 1) \
    X(HUDWPC, "HUDWPC", 1) \
    X(HUDTI, "HUDTI", 1) \
    X(HUDTITY, "HUDTITY", 1) \
    X(HUDTIBY, "HUDTIBY", 1) \
    X(HUDGSXPOS, "HUDGSXPOS", 1) \
    X(HUDGSYPOS, "HUDGSYPOS", 1) \
    X(HUDSTATEDX, "HUDSTATEDX", 1) \
    X(HUDSTATEDY, "HUDSTATEDY", 1) \
    X(ldo_cannon, "ldo_cannon", 3) \
    X(ldo_hydra, "ldo_hydra", 3) \
    X(ldo_stinger, "ldo_stinger", 3) \
    X(ldo_hellfire, "ldo_hellfire", 3) \
    X(ldo_artillery, "ldo_artillery", 3) \
    X(ldo_flares, "ldo_flares", 3) \
    X(ldo_efamsempty, "ldo_efamsempty", 2)
// clang-format on

// The first value of each key in HudLayout::values (a key's further values follow it).
enum HudLayoutKey : int32_t {
#define HUD_KEY_ENUM(name, text, n) HL_##name, HL_##name##_END = HL_##name + (n)-1,
    HUD_LAYOUT_KEYS(HUD_KEY_ENUM)
#undef HUD_KEY_ENUM
        HL_COUNT
};

constexpr int32_t kHudDeclutterGroups = 23;
enum HudDeclutterGroup : int32_t {
    HDG_MSNTITLE,
    HDG_FARPINFO,
    HDG_WAYPOINT,
    HDG_ALTGRP,
    HDG_SPEED,
    HDG_TMODE,
    HDG_CKPTCOND,
    HDG_DMGBAR,
    HDG_WPNGRP,
    HDG_CFGDISP,
    HDG_TRQIND,
    HDG_CTAPE,
    HDG_LOLLIS,
    HDG_HOLEINGRND,
    HDG_XHAIRS,
    HDG_VELVECT,
    HDG_FARPIND,
    HDG_TARGDMGDISP,
    HDG_SPINMAP,
    HDG_TRGTCNT,
    HDG_TEAMID,
    HDG_PWRBAR,
    HDG_CLOCK
};
// The group names as they follow "HUDDECLUT_" in the file, in group order.
constexpr const char* kHudDeclutterNames[kHudDeclutterGroups] = {
    "MSNTITLE", "FARPINFO",    "WAYPOINT", "ALTGRP",  "SPEED",  "TMODE",      "CKPTCOND", "DMGBAR",
    "WPNGRP",   "CFGDISP",     "TRQIND",   "CTAPE",   "LOLLIS", "HOLEINGRND", "XHAIRS",   "VELVECT",
    "FARPIND",  "TARGDMGDISP", "SPINMAP",  "TRGTCNT", "TEAMID", "PWRBAR",     "CLOCK"};

constexpr int32_t kHudStances = 5;
constexpr int32_t kHudStatePlates = 8;
constexpr int32_t kHudPictureName = 13;  // 12 characters and the end
constexpr int32_t kHudHorizonName = 12;  // 11 characters and the end

struct HudPlacedPicture {
    int32_t x, y;
    char name[kHudPictureName];
};

// What "hudpos.def" fills. Not cleared between missions: a key the file lacks keeps its value.
struct HudLayout {
    int32_t values[HL_COUNT];
    HudPlacedPicture stance[kHudStances];  // offsets from HUDSTANCEPOS
    HudPlacedPicture statePlate[kHudStatePlates];
    char horizonFront[kHudHorizonName], horizonBack[kHudHorizonName];
    uint32_t stanceColor[3];       // good, middle, bad: 0xRRGGBB, alpha 0
    int32_t baseAlpha, highAlpha;  // 0..255
    int32_t fadeTicks;
    uint8_t declutterMask[kHudDeclutterGroups];
};

constexpr int32_t kHudModelSlots = 9;
constexpr int32_t kHudModelName = 16;
constexpr int32_t kHudTimers = 16;
constexpr int32_t kHudPaletteSize = 10;
extern const uint32_t kHudPalette[kHudPaletteSize];

// A picture the HUD draws: its material and size.
using HudPictureSlot = HudPicture;
// The named pictures of the HUD, in their load order.
enum HudPictureIndex : int32_t {
    HUDPIC_TARGET,
    HUDPIC_TARGET_OWN,
    HUDPIC_COMPASS,
    HUDPIC_DAMAGE_SLICE,
    HUDPIC_FLAG,
    HUDPIC_DOCUMENT,
    HUDPIC_ROOM,
    HUDPIC_CENTRE,
    kHudPictures
};
constexpr const char* kHudPictureFiles[kHudPictures] = {"tavolck2.tga", "tavlck2x.tga", "tavpring.tga", "dmgslice.tga",
                                                        "H_flag.tga",   "H_docmnt.tga", "H_roomtd.tga", "tavocent.tga"};

// ---- the direction display and marked objects ----
constexpr int32_t kHudDamageMarkers = 128;
constexpr int32_t kHudDamageLife = 62;
constexpr int32_t kHudTracked = 64;
constexpr int32_t kHudMarkersPerTable = 256;
constexpr int32_t kHudMarkerLife = 248;
constexpr int32_t kHudSectors = 12;

struct HudDamageMarker {
    DCB* source;
    int32_t pos[3];
    int32_t life;  // 0 free
    int32_t kind;  // 0 hit, 1 near miss, 255 own hit
};
struct HudTrackedObject {
    DCB* object;
    int32_t pos[3];
};
// A marked object; tables A (expiring) and B (kept) are searched together as 512 entries.
struct HudMarker {
    int32_t object;   // index in the object block, -1 free
    int32_t pose[6];  // position (16.16) and angle words at the last update
    uint32_t color;
    uint8_t icon;
    uint8_t flags;  // 0x10 table B, 0x20 remove
    int32_t life;
};

// One corner of a multi-function display: the model point's position (float), colours, texture
// coordinates.
struct HudMfdCorner {
    float pos[3];
    uint32_t color, color2;
    float u, v;
};
constexpr int32_t kHudMfdDisplays = 4;

// The HUD's per-frame projection: what hud_Draw copies from the view being drawn.
struct HudView {
    FixMatrix worldToCamera;
    int32_t cx, cy, focal;  // 16.16 pixels
    int32_t nearDepth;      // 16.16
    int32_t planeNormal[4][3];
    int32_t planeDistance[4];
    int32_t eye[3];  // the local player's position in camera space
};

struct HudState {
    uint32_t mode = 3;
    // 1 keeps the HUD, the message lines of the view and the wing menu off the mission frame.
    int32_t hidden = 0;
    uint32_t color = 0xffffffffu;
    int32_t colorIndex = 0;
    int32_t waypointFlag = 1;
    char modelName[kHudModelSlots][kHudModelName] = {};
    ModelNode* model[kHudModelSlots] = {};
    int32_t afterModels[2] = {};
    HudLayout layout{};
    int32_t declutterLevel = 0;
    int32_t declutterSwitch[kHudDeclutterGroups] = {};
    int32_t timer[kHudTimers] = {};
    int32_t timerStamp = 0;
    float healthMeter = 0, secondMeter = 0;
    DCB* mapOrigin = nullptr;
    uint32_t mapFlip = 0;
    HudView view{};
    HudPictureSlot picture[kHudPictures] = {};
    // The layout's pictures: stances 0..4, state plates 0..7, the horizon front and back (the
    // back a 128x128 material), the display picture "MFD1.PCX" (a material only for power-of-two
    // sides), the icon atlas "TSDicon.tga" and the waypoint indicator "WPIndctr.tga" (square cells),
    // and the two untextured materials of the coloured polygons.
    HudPictureSlot stancePicture[kHudStances] = {};
    HudPictureSlot platePicture[kHudStatePlates] = {};
    HudPictureSlot horizonFront = {}, horizonBack = {}, mfdPicture = {};
    GImage* iconImage = nullptr;
    GImage* waypointImage = nullptr;
    GMaterial* plain[2] = {};
    HudMfdCorner mfd[kHudMfdDisplays][4] = {};
    GMaterial* noise = nullptr;  // "HudNz"
    GMaterial* scan = nullptr;   // "HudScn"
    // The direction display.
    HudDamageMarker damage[kHudDamageMarkers] = {};
    int32_t damageStamp = 0;
    uint8_t ringA[kHudSectors] = {}, ringB[kHudSectors] = {};
    HudTrackedObject tracked[kHudTracked] = {};
    int32_t trackedCount = 0;
    HudMarker markers[2 * kHudMarkersPerTable] = {};
    bool markersReady = false;  // the tables start with every object -1
    // The fading pictures: start ticks and the values last seen.
    int32_t fadeStart[3] = {};
    int32_t fadeSeen[4] = {};
    int32_t stanceCurrent = 0, stancePrevious = 0;
    // Indicator words of mission action 38 (16.16); nothing draws them.
    int32_t indicator[4] = {};
    int32_t lastLogLines = 0;
    // The canvas rectangle and colour of the last marker picture placed (what a test reads back).
    int32_t lastQuad[4] = {};
    uint32_t lastQuadColor = 0;
    // The last read-out text the frame formatted (the digests of the headless tools print it).
    char lastText[64] = {};  // refused definition lines seen by the last load
};
extern HudState hud_State;
// Back to the program's start: mode 3, empty layout, no models, empty tables.
void hud_ResetState();
// Keeps the HUD off the mission frame (1) or lets it show (0).
void hud_SetHidden(int32_t hidden);

// ---- resources (mission start and end) ----
// A ".TGA" or ".PCX" file (the extension in any case) as a texture named after the file, with its
// size; null for another extension or a failed read.
GTexture* hud_LoadTexture(const char* name, int32_t* width, int32_t* height);
// The 32x32 run-time textures from a generator of fixed seed (the same texels every mission):
// "HudNz", alpha and grey n = (r & 0xff)^3 / 65536; "HudScn", even rows opaque black, odd rows grey
// 0xffc0c0c0 + (r & 0x3f) x 0x010101.
void hud_MakeNoisePixels(uint32_t pixels[32 * 32]);
void hud_MakeScanPixels(uint32_t pixels[32 * 32]);
// The named pictures that exist, "MFD1.PCX", the layout's pictures, the two cell pictures, the
// untextured materials, "HudNz", "HudScn" and the HUD font "arial12.fnt" (scale 1.0).
void hud_LoadTextures();
// The pictures of the layout record and the cell pictures (the part of hud_LoadTextures between
// the named pictures and the run-time textures).
void hud_LoadLayoutPictures();
// A ".TGA" file, else a PCX file, as a new picture of square cells (cell height = width); with
// image flag 0x200000 the PCX values become white with that alpha. Null when the read fails.
GImage* hud_LoadImage(const char* site, const char* name, uint32_t materialFlags, uint32_t imageFlags);
// "MFD1.PCX" as the display picture; its read failure is logged.
void hud_LoadMfdPicture();
// Frees the two cell pictures (the font goes with hud_FreeTextures).
void hud_FreeImages();
GImage* hud_GetWaypointImage();
void hud_FreeTextures();
// Forgets the model handles (the model cache owns the models).
void hud_ClearModels();
// The display corners from the local player's model points "MFD_d_c" (d, c 1..4); a missing point
// is the origin. Nothing without a player, definition or model.
void hud_InitMfdCorners();

// ---- definitions and state ----
int32_t hud_ParseFxLine(const TokenLine* line, int32_t lineNumber);
int32_t hud_ParsePosLine(const TokenLine* line, int32_t lineNumber);
// Mission start: the six steps (model names, models, ping defaults, layout, tables, map origin).
void hud_LoadDefs();
uint32_t hud_ToggleMode();
int32_t hud_SetWaypointFlag(int32_t value);
int32_t hud_GetWaypointFlag();
// Timer `index` (0..15) set to `ticks`; the switches show the level-0 picture.
void hud_SetElementTimer(int32_t index, int32_t ticks);
// Runs the blink timers to the game tick.
void hud_RunTimers(int32_t tick);
// Whether an element tied to timer `index` is shown (0, or bit 4 set).
bool hud_TimerShows(int32_t index);
// Command 11: the next of the six HUD colours.
uint32_t hud_NextColor();
// The zoom (16.16) the map views draw with: the map page's (page non-zero) or the HUD map's. The
// player's radar zoom commands step them (the character's command state keeps both).
int32_t hud_MapZoom(int32_t page);
// Mission action 38 stores an indicator word: index 0..3, else nothing.
void hud_SetIndicator(int32_t index, int32_t value);
// Respawn: empties the direction display and the fades, the switches from the level, flag 1.
void hud_Reset();
void hud_SetMeterRegisters();
// One tick of the smoothed meters: each moves an eighth of the way to its value.
void hud_MeterStep(float health, float second);
// Finds the map origin (first marker object of id 2043) and the flip from the mission flags.
void hud_FindMapOrigin(uint32_t missionFlags);

// The save-game chunk: the directory entry of one chunk.
struct HudSaveEntry {
    int32_t offset, count, size;
};
constexpr int32_t kHudSaveChunk = 16;
// Writes the chunk at the current position of the file layer's disk handle; 1 when 16 bytes went.
int32_t hud_SaveState(HudSaveEntry* entry);
// Reads the chunk of the current file; 0 (flag unchanged) unless the entry is 1 x 16 and all 16
// bytes were read.
int32_t hud_LoadState(const HudSaveEntry* entry);
// The same over a chunk in memory (what the file read hands on).
int32_t hud_LoadStateBytes(const uint8_t* data, int32_t count, int32_t size);
// The chunk into 16 bytes of memory (what the save writer builds its image from).
void hud_SaveStateBytes(uint8_t* chunk);

// ---- 3D debug drawing over the frame (world points 16.16) ----
int32_t hud_DrawLine3D(const int32_t a[3], const int32_t b[3], uint32_t color, int32_t fade);
int32_t hud_DrawArrow3D(const int32_t from[3], const int32_t to[3], uint32_t color, int32_t fade);
int32_t hud_DrawCircle3D(const int32_t centre[3], int32_t radius, uint32_t color, int32_t fade);
