// The single-player screens: the new-game screen (campaign chooser, campaign and instant-action
// lists, briefing, loadout labels), the start of the chosen mission, and the single-player
// load-game screen with its slot pictures.
#pragma once

#include <cstdint>

#include "frontend/mtable.h"

struct MenuImage;

constexpr int32_t kSpmenuRows = 10;
constexpr int32_t kSpmenuSlots = 9;
// A play time in ticks (62 a second) split as the slot labels show it.
constexpr int32_t kSpmenuTicksPerHour = 223200;
constexpr int32_t kSpmenuTicksPerMinute = 3720;

struct SpMenuState {
    MissionEntry* chosen = nullptr;
    int32_t confirmed = 0;
    int32_t listCount = 0;
    int32_t topCampaign = 0, topInstant = 0, topAll = 0;
    char briefingBar[32] = {};
    int32_t briefingLine = 0;
    int32_t savedGames = 0;
    int32_t loadSlot = -1;
    int32_t moviePlayed = 0;
    int32_t fromLoadout = 0;
    int32_t applyWithoutClass = 0;
    MenuImage* slotPictures[kSpmenuSlots] = {};
    char loadoutLabels[3][128] = {};
    int32_t starts = 0;         // missions started from these screens
    int32_t startRequests = 0;  // starts asked for by the loadout screen
};
extern SpMenuState spmenu_State;
void spmenu_Reset();
// The load slot the player chose (-1 none); taking it forgets it.
int32_t spmenu_TakeLoadSlot();

// Hours, minutes and seconds of a play time in ticks.
void spmenu_SplitTicks(int32_t ticks, int32_t* hours, int32_t* minutes, int32_t* seconds);
// The label of a load slot for the session's mission ("" when the slot holds no saved game).
void spmenu_FormatSlotLabel(int32_t profileIndex, int32_t slot, char* out, int32_t size);
// The row buttons "<prefix><k>" from the first index for a list kind (0 all, 1 instant, 2 campaign).
void spmenu_FillMissionRows(int32_t first, const char* prefix, int32_t kind);
// The load-game list's rows "<prefix><k>" from the save list.
void spmenu_FillSaveRows(const char* prefix);
// The entry of a list row (the button's PARAM1 plus the list top) for a kind; null when none.
MissionEntry* spmenu_RowEntry(int32_t row, int32_t kind);
int32_t spmenu_MissionRowRefresh(void* element, int32_t value, int32_t top, int32_t kind);
int32_t spmenu_ShowMission(void* element, int32_t mode, int32_t top, int32_t kind);
int32_t spmenu_ShowMissionAny(void* element, int32_t mode);
void spmenu_SetLoadoutLabels();
// The campaign clamp of the chooser: above the highest selectable campaign wraps to 1, below 1 is 1.
void spmenu_ClampCampaign();

// The mission start of the loadout screen (the chosen mission, as the start button does).
void newgame_Start();

int32_t initSP(void* element, int32_t value);
int32_t uninitnewgame(void* element, int32_t value);
int32_t SetCampaign_chooser(void* element, int32_t value);
int32_t SetMission_camp(void* element, int32_t value);
int32_t SetMission_ia(void* element, int32_t value);
int32_t MissionHoverIn_camp(void* element, int32_t value);
int32_t MissionHoverIn_ia(void* element, int32_t value);
int32_t newgame_HoverOut(void* element, int32_t value);
int32_t misScroll_camp(void* element, int32_t value);
int32_t misScroll_ia(void* element, int32_t value);
int32_t misScroll(void* element, int32_t value);
int32_t misScrollStep_camp(void* element, int32_t value);
int32_t misScrollStep_ia(void* element, int32_t value);
int32_t misScrollStep(void* element, int32_t value);
int32_t briefing_scroll(void* element, int32_t value);
int32_t briefing_adjust(void* element, int32_t value);
int32_t newgame_Start(void* element, int32_t value);
int32_t newgame_PreStartJump(void* element, int32_t value);
int32_t SP_changeloadout(void* element, int32_t value);
int32_t mis_UseDefaultLoadout(void* element, int32_t value);
int32_t menus_backloadout(void* element, int32_t value);
int32_t newgame_LoadGame(void* element, int32_t value);
int32_t loadsavedgame(void* element, int32_t value);
int32_t initLoadGameSP(void* element, int32_t value);
int32_t exitLoadGameSP(void* element, int32_t value);
int32_t SetLoadGame(void* element, int32_t value);
int32_t loadgame_image(void* element, int32_t value);
int32_t loadgame_Start(void* element, int32_t value);
