// The mission dialog manager as the events and the game loop use it. (Stand-in until the dialog
// manager exists: no dialog starts or plays.)
#pragma once

#include <cstdint>

// Starts dialog "dlg%03i" of that number; 0 when it did not start.
int32_t dlg_Start(int32_t number, int32_t priority);
// The dialog of that name is playing / was started and has ended.
int32_t dlg_IsPlaying(const char* name);
int32_t dlg_IsDone(const char* name);
// The per-frame step with the frames drawn since the last one; unloading; finished speech purged.
void dlg_Update(int32_t drawn);
void dlg_PurgeFinished();
void dlg_Unload();
