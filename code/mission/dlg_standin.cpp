/*
 * Inert dialog calls: nothing starts, plays or finishes, and updates do nothing.
 */
#include "mission/dlg.h"

int32_t dlg_Start(int32_t, int32_t) { return 0; }
int32_t dlg_IsPlaying(const char*) { return 0; }
int32_t dlg_IsDone(const char*) { return 0; }
void dlg_Update(int32_t) {}
void dlg_PurgeFinished() {}
void dlg_Unload() {}
