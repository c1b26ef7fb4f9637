// The front end's part of the command map's mission page: where its briefing text comes from.
#pragma once

// The briefing of a mission key (the first six characters of the mission name) from section
// "MBBRIEF" of the mission-list bank; null while the mission is a loose file, or when the bank
// or the entry is missing.
const char* fe_CmapBriefingText(const char* key);
// Gives the command map fe_CmapBriefingText (the front end's start).
void fe_InstallCmapBriefing();
