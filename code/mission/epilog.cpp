// The mission endings of single play: cinematics built in code. A victory leads in with the
// mission's ending script (or a still shot of the player's view), a defeat with the letterbox bars;
// then a white flash, a full-screen picture and lines of text. From the moment the picture part is
// built the world is held (the cinematic flag and the epilogue flag) and 18600 steps later the exit
// code takes the game back to the menus.
#include <algorithm>
#include <cstdio>

#include "character/cmd.h"
#include "character/player.h"
#include "engine/text.h"
#include "engine/util.h"
#include "engine/wsnd.h"
#include "mission/cine.h"
#include "mission/cine_event.h"
#include "mission/dlg.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "mission/mission_controls.h"
#include "mission/mission_stats.h"
#include "world/dcb.h"
#include "world/local_person.h"

namespace {

constexpr int32_t kEpilogLong = 223200;  // far longer than an ending is ever shown
constexpr int32_t kEpilogFlash = 32;
constexpr uint32_t kEpilogWhite = 0xFFFFFF;
constexpr int32_t kEpilogStillShot = 600, kEpilogStillStop = 595;
enum : int32_t { EPILOG_LEAD_IN = 0, EPILOG_BUILD = 4, EPILOG_SHOW = 5 };

std::string epilogText(const char* section, const char* key) {
    const char* text = text_GetOr(section, key, key);
    return text ? text : "";
}

void epilogPicture(int32_t start, int32_t duration, int32_t fade, int32_t source, const char* file) {
    auto e = std::make_unique<CineImageFade>();
    e->start = start, e->duration = duration, e->fadeType = fade, e->source = source;
    e->colour = kEpilogWhite;
    e->file = file ? file : "";
    cine_Insert(std::move(e))->Prepare();
}

// The flash in, the flash out and the picture that stays.
void epilogFlashAndPicture(int32_t flashStart, const char* picture) {
    epilogPicture(flashStart, kEpilogFlash, CINE_FADEIN, CINE_SOURCE_RGB, nullptr);
    epilogPicture(flashStart + kEpilogFlash, kEpilogFlash, CINE_FADEOUT, CINE_SOURCE_RGB, nullptr);
    epilogPicture(flashStart + kEpilogFlash, kEpilogLong, CINE_FADESTAY, CINE_SOURCE_IMAGE, picture);
}

void epilogScore(int32_t start, const char* key, int64_t value, int64_t total, int32_t y) {
    auto e = std::make_unique<CineCounterLine>();
    e->start = start, e->duration = kEpilogLong, e->flags = CINE_RENDER_LAST;
    e->label = epilogText("Epilog", key);
    e->value = int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    e->total = int32_t(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
    e->y = y;
    cine_Insert(std::move(e));
}

// A text line of an ending: the text is the line's id (shown as it is unless "CineText" has such a
// key); the failure text is never looked up (`asIs`).
void epilogLine(int32_t start, const std::string& text, int32_t y, int32_t fadeIn, int32_t fadeOut, bool asIs = false) {
    auto e = std::make_unique<CineTextFade>();
    e->start = start, e->duration = kEpilogLong, e->flags = CINE_RENDER_LAST;
    e->font = -2, e->x = 0, e->y = y, e->width = 1024, e->height = 100;
    e->fadeIn = fadeIn, e->fadeOut = fadeOut;
    if (asIs) e->textId = e->text = text;
    else e->SetText(text);
    cine_Insert(std::move(e))->Prepare();
}

void epilogDeleteEvents() {
    for (auto& e : cine_State.events) e->Release();
    cine_State.events.clear();
}

// The first steps of both endings: whatever cinematic ran is gone.
void epilogClearing() {
    CinePlayer& s = cine_State;
    s.mode = CINE_MODE_PLAIN;
    epilogDeleteEvents();
    if (s.fontMade[0]) font_Free(&s.fonts[0]);
    s.fonts[0] = FontHandle{};
    s.fontMade[0] = 0;
    s.scriptName[0] = 0;
    s.tick = -1;
    s.activeCamera = s.primaryCamera;
    s.secondCamera = 0;
    s.barsFading = s.barsShown = s.secondViewOn = 0;
    s.activeFov = s.secondFov = kCineFov80;
    cine_LookUpFovs();
    cine_ComputeFrame();
}

// The picture part has begun: the world is held until the next mission start.
void epilogHoldWorld() {
    mission_State.cinematic = 1;
    missionclock_SetEpilogRunning(1);
}

void epilogCountStep() {
    CinePlayer& s = cine_State;
    if (++s.stepCount > kCineEndingSteps) missionclock_SetExitCode(MISSION_TO_MENUS);
}

void epilogVictoryLines(int32_t h) {
    MissionStats m{};
    mission_GetStats(&m);
    epilogFlashAndPicture(h + 1, "amr_Epil.tga");
    epilogScore(h + 157, "STREPILOG_OBJECTIVEBONUS", m.objectivesMet, m.objectivesTotal, 160);
    epilogScore(h + 217, "STREPILOG_ENEMYUNITS", mission_EnemiesDowned(m), m.totalEnemies, 208);
    epilogScore(h + 277, "STREPILOG_TEAMUNITS", int64_t(m.teamUnits[0]) + m.teamUnits[1], -1, 256);
    epilogScore(h + 337, "STREPILOG_FRIENDLYUNITS", int64_t(m.friendlyUnits[0]) + m.friendlyUnits[1], -1, 304);
    epilogScore(h + 397, "STREPILOG_SAVEGAME_BONUS", m.savesLeft, -1, 352);
    epilogLine(h + 457, epilogText("Epilog", "STREPILOG_KEYINFO"), 620, 140, 140);
}

void epilogDefeatLines(int32_t h) {
    const CineHooks& hooks = cine_State.hooks;
    MissionStats m{};
    mission_GetStats(&m);
    epilogFlashAndPicture(h + 249, "amr_Epl2.tga");
    const int32_t shown = h + 281;
    epilogLine(shown, epilogText("Overlays", "VIRAVIV2"), 120, 100, 140);
    const char* reason = hooks.endReason ? hooks.endReason() : nullptr;
    if (reason && reason[0]) epilogLine(shown, reason, 160, 140, 140, true);
    const bool saved = hooks.countSavedGames && hooks.countSavedGames() > 0;
    int32_t last = shown;
    for (int32_t i = 1; saved && i <= m.saveSlots; ++i) {
        char info[1024] = {};
        if (hooks.slotInfo) hooks.slotInfo(i, info, int32_t(sizeof info));
        last = shown + 32 * i;
        epilogLine(last, info, 230 + 32 * (i - 1), 140, 140);
    }
    epilogLine(last + 124, epilogText("Epilog", "STREPILOG_KEYINFO"), 600, 140, 140);
    if (saved) epilogLine(last + 186, epilogText("Epilog", "STREPILOG_KEYINFO2"), 632, 140, 140);
}

}  // namespace

void cine_StartVictory() {
    CinePlayer& s = cine_State;
    epilogClearing();
    char ending[300] = {};
    const char* mission = mission_State.hooks.missionFile ? mission_State.hooks.missionFile() : nullptr;
    std::snprintf(ending, sizeof ending, "%s", mission ? mission : "");
    if (ending[0]) util_SetExtension(ending, sizeof ending, "end");
    s.active = 1;
    if (ending[0]) cine_LoadScript(ending);
    cine_ComputeRange();
    s.stopTick = s.end - 1;
    if (s.stopTick <= 0) {
        auto& list = s.events;
        for (size_t i = 0; i < list.size();) {
            if (list[i]->Kind() == CINE_LETTERBOX) list.erase(list.begin() + std::ptrdiff_t(i));
            else ++i;
        }
        // The still shot: the player's own view held while the bars come in.
        auto still = std::make_unique<CineMoveCamera>();
        still->start = 0, still->duration = kEpilogStillShot, still->temporary = 1, still->camera = 1;
        if (const DCB* p = localperson_State.object) {
            still->begin = {{p->pos[0], p->pos[1], p->pos[2]}, {p->yaw, 0, 0}};
            still->end = still->begin;
        }
        cine_Insert(std::move(still));
        s.stopTick = kEpilogStillStop;
        s.activeCamera = s.primaryCamera = 0;
    }
    auto bars = std::make_unique<CineLetterbox>();
    bars->start = 0, bars->duration = 62, bars->fadeType = CINE_FADEIN;
    cine_Insert(std::move(bars));
    s.active = 1;
    cine_PrepareAll();
    cine_ComputeRange();
    s.mode = CINE_MODE_VICTORY;
    s.victoryPhase = EPILOG_LEAD_IN;
    s.stepCount = 0;
    cmd_CloseOverlays();
}

void cine_VictoryStep() {
    CinePlayer& s = cine_State;
    switch (s.victoryPhase) {
    case EPILOG_LEAD_IN:
        if (s.tick >= s.stopTick) s.victoryPhase = EPILOG_BUILD;
        break;
    case EPILOG_BUILD:
        if (!s.frameDrawn) break;
        epilogHoldWorld();
        epilogVictoryLines(s.tick);
        cine_ComputeRange();
        s.victoryPhase = EPILOG_SHOW;
        break;
    default: epilogCountStep(); break;
    }
}

void cine_StartDefeat() {
    CinePlayer& s = cine_State;
    missionclock_SetGameOver(1);
    dlg_Reset();
    wsnd_StopAll();
    epilogClearing();
    auto bars = std::make_unique<CineLetterbox>();
    bars->start = 0, bars->duration = 100, bars->fadeType = CINE_FADEIN;
    cine_Insert(std::move(bars));
    auto cut = std::make_unique<CineEditFade>();
    cut->start = 0, cut->duration = 1;
    cine_Insert(std::move(cut));
    s.active = 1;
    cine_PrepareAll();
    cine_ComputeRange();
    s.mode = CINE_MODE_DEFEAT;
    s.defeatStep = 0;
    s.stepCount = 0;
    cmd_CloseOverlays();
}

void cine_DefeatStep() {
    CinePlayer& s = cine_State;
    switch (s.defeatStep) {
    case 0: s.defeatStep = 1; break;
    case 1:
        if (!s.frameDrawn) break;
        epilogHoldWorld();
        epilogDefeatLines(s.tick);
        cine_ComputeRange();
        s.defeatStep = 2;
        dlg_Reset();
        wsnd_StopAll();
        break;
    default: epilogCountStep(); break;
    }
}

void epilog_Run() { cine_Update(); }
