// The command map's briefing text, which the front end supplies: the "MBBRIEF" section of the
// mission-list text bank (the bank holding the missions' "TITLE" texts) under the mission's key,
// for a mission chosen from the front end's lists. A loose mission file has no entry there, so its
// briefing stays empty.
#include "frontend/fe_briefing.h"
#include "engine/text.h"
#include "hud/cmap.h"
#include "mission/mission.h"

const char* fe_CmapBriefingText(const char* key) {
    if (!key || mission_State.missionOnDisk != 0) return nullptr;
    const TextEntry* e = text_Find(text_State.missionBank, "MBBRIEF", key);
    return e ? e->text : nullptr;
}

void fe_InstallCmapBriefing() { cmapscr_SetBriefingText(fe_CmapBriefingText); }
