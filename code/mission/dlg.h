// The mission dialog manager: named dialogs of spoken lines with subtitles, loaded from the
// mission's dialog file and its sound bank, up to 16 playing at once, each line timed from its
// sample's length and voiced through the mixer. World sound loads the file and installs the hooks
// at mission start; the game loop drives the timing once a frame.
#pragma once

#include <cstdint>

#include "engine/wsnd.h"

enum : int32_t {
    DLG_SLOTS = 16,
    DLG_STARTED = 256,
    DLG_VOICES = 256,
    DLG_NAME_BYTES = 24,
    DLG_DEFAULT_FRAMES = 12,  // a line without a sample (or with a rate of 0) lasts this long
};

// What one file's dialog counts came to; read by the tools' digests.
struct DlgSummary {
    int32_t dialogs;
    int32_t lines;
    int32_t active;
    int32_t voices;
};

// Loads "DLG0" and its sound bank (the path's stem plus ".lwf", else ".pwf"). 1 loaded; 0 when the
// path is missing, the file does not open, or its magic, counts or offsets do not fit the file
// (the manager then holds no dialog and says why on standard error).
int32_t dlg_Load(const char* path);
// Mission start: the mission's dialog file (its name's stem plus ".dlg") with world sound's play
// filter, the speech rate of 62 and subtitles in the message console; 0 when there is none.
int32_t dlg_LoadMissionDialogs(const char* missionFile);
void dlg_Unload();
// Starts the first dialog of that name in the first free slot: 0 when no dialog has the name or all
// 16 slots are busy. The numbered form starts "dlg%.3d" (the events' form; the priority is unused).
int32_t dlg_Start(const char* name);
int32_t dlg_Start(int32_t number, int32_t priority);
// Removes the first slot playing that dialog; 1 when one was removed.
int32_t dlg_Stop(const char* name);
// Empties the active slots and the started list; voices keep playing.
void dlg_Reset();
void dlg_SetSpeechRate(int32_t factor);
void dlg_SetPlayFilter(DlgPlayFilter hook);
void dlg_SetSubtitleCallback(DlgSubtitleHook hook);
// Fixed-step capture: lines are timed as drawn frames and not voiced on the mixer.
void dlg_SetCaptureMode(int32_t on);
// 1 while the dialog is in an active slot / once started and no longer in one.
int32_t dlg_IsPlaying(const char* name);
int32_t dlg_IsDone(const char* name);
int32_t dlg_IsPlaying(int32_t number);
int32_t dlg_IsDone(int32_t number);
// Plays line `index` of the first dialog of that name; the duration in frames goes to *frames.
// 1 when the line exists (voiced or not).
int32_t dlg_PlayLine(const char* dialog, int32_t index, int32_t* frames);
int32_t dlg_PlayLineVoiced(int32_t voiceSet, const char* dialog, int32_t index, int32_t* frames);
int32_t dlg_PlayByName(int32_t voiceSet, const char* name, int32_t index, int32_t* frames);
// The per-frame step: waits, pauses, next lines, finished dialogs stopped, finished voices purged.
void dlg_Update(int32_t drawnSinceLastFrame);
void dlg_PurgeFinished();
void dlg_StepCaptureVoice(int32_t step);
DlgSummary dlg_Summary();
