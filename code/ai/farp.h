// The arming and refuelling point: pads (item 4356) that repair and rearm the local player's
// gunship. A landing with the gear down gives one quick service; a landing with the engine off opens
// the menu, in which the pilot sets how many stations carry each weapon, fits or removes the
// stores, takes preset A or B, and leaves (which starts the engine). The menu's layout comes from
// "farppos.def" (1024 x 768 canvas) and its labels from the text bank's "farp" section.
#pragma once

#include <cstdint>

#include "gfx/picture_slot.h"

struct DCB;
struct TokenLine;

constexpr int32_t kFarpPadItem = 4356;
constexpr int32_t kFarpPadReach = 0x1800;

struct FarpMenuRecord {
    int32_t stores;     // the external stores are fitted
    int32_t selection;  // 0..7
    int32_t counts[4];  // stations with Hydra, Stinger, Hellfire; stations that can take a weapon
    uint8_t types[14];
};

struct FarpLayout {
    int32_t x, y, sizeX, sizeY;
    char piece[9][13];
    int32_t icon[17][2];
    int32_t armhp[14][2];
    uint32_t colour[4];   // FARPCOLOR, FARPGRAYED, fontcolor, highlight (opaque ARGB)
    int32_t count[4][2];  // Hydracount, Stingercount, Hellfirecount, HardPointcount
};

// What the menu reaches above the AI: pictures, the 2D canvas, the text bank, sounds, radio calls
// and the network's loadout and health notices. A null entry draws or plays nothing; the draw
// counters still count each call the menu would make.
struct FarpHooks {
    int32_t (*loadPicture)(const char* name, HudPicture* slot) = nullptr;
    void (*drawPicture)(const HudPicture* picture, int32_t x, int32_t y, int32_t w, int32_t h,
                        uint32_t colour) = nullptr;
    void (*drawBox)(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* caption) = nullptr;
    // Text at a point; centred when asked, its first letter underlined when asked.
    void (*drawText)(const char* text, int32_t x, int32_t y, uint32_t colour, int32_t centred,
                     int32_t underline) = nullptr;
    const char* (*text)(const char* section, const char* key) = nullptr;
    void (*screenshot)() = nullptr;
    int32_t (*startDelay)() = nullptr;
    int32_t (*gameType)() = nullptr;  // 2 co-operative
    int32_t (*gameRunning)() = nullptr;
};

struct FarpState {
    int32_t padDef = 0;   // item definition index of the pad, 0 none
    int32_t usedPad = 0;  // handle of the pad excluded in a networked game
    int32_t menuOpen = 0;
    uint8_t keyMode = 0;  // 8 while the menu is open
    int32_t loadoutChosen = 0;
    FarpMenuRecord menu{};
    uint8_t rules[5] = {1, 1, 1, 1, 1};
    FarpLayout layout{};
    HudPicture pieces[9] = {};
    const char* posPath = "farppos.def";
    uint32_t posSeed = 0x0FA2B0D5;
    FarpHooks hooks;
    // Counters for the tools and tests.
    int32_t services = 0, repairs = 0, opens = 0, closes = 0, skippedLines = 0;
    int32_t drawCalls = 0;
    // The labels of the last drawing: the seven option rows, the instruction line, the accept label.
    const char* labels[9] = {};
    const char* lastRadio = nullptr;
    const char* lastSound = nullptr;
};
extern FarpState farp_State;
void farp_Reset();

void farp_EnableTypes();
void farp_LoadPos();
int32_t farp_ParsePosLine(const TokenLine* line, int32_t lineNumber);
void farp_LoadPictures();
bool farp_IsFarpPad(const DCB* object);
int32_t farp_PadDistance(const DCB* gunship);
int32_t farp_FindNearestPad(int32_t point[3], DCB** pad);
void farp_MenuCheck(DCB* gunship);
void farp_QuickService(DCB* gunship);
void farp_LeavePad(DCB* gunship);
void farp_Repair(DCB* gunship);
int32_t farp_OpenMenu(DCB* gunship);
void farp_CloseMenu(DCB* gunship);
int32_t farp_ChangeHydra(DCB* gunship, int32_t direction);
int32_t farp_ChangeStinger(DCB* gunship, int32_t direction);
int32_t farp_ChangeHellfire(DCB* gunship, int32_t direction);
void farp_ResetHardpoints(DCB* gunship);
int32_t farp_DrawMenu();
int32_t farp_MenuInput(int32_t command, int32_t param1, int32_t param2, int32_t param3, int32_t alternate);
// Whether a menu option is enabled by the rules (0 and 7 always are).
bool farp_OptionEnabled(int32_t option);
