/*
 * Empty script entry points: nothing runs or plays, and no speaker is reported.
 */
#include "mission/wac_standin.h"
#include "mission/wac.h"

DCB* wac_CurrentSpeaker() { return nullptr; }
void wac_Start() {}
void wac_ForgetSpeech() {}
