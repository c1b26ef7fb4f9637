// Fills the world tick's hooks with the HUD's step, link danger, rounds and the epilogue.
#include "program/world_tick_hooks.h"

#include "ai/brain.h"
#include "ai/nav.h"
#include "hud/hud.h"
#include "mission/event.h"
#include "weapons/round.h"
#include "weapons/wpndigest.h"
#include "world/tick.h"

void program_InstallWorldTickHooks() {
    WorldTickHooks& h = worldtick_State.hooks;
    h.hudStep = hud_StepUpdate;
    h.ageLinkDanger = ainav_AgeLinkDanger;
    h.tickRounds = round_TickAll;
    h.applyBlasts = round_ApplyBlasts;
    h.epilogRunning = [] { return epilog_Running; };
    h.runEpilog = epilog_Run;
    h.roundDigest = round_Digest;
    h.weaponDigest = wpn_Digest;
    h.pathDigest = ainav_PathDigest;
    h.brainDigest = ai_BrainDigest;
}
