// The "pilot" input class's command handler. Locked commands are consumed but do nothing while the
// multiplayer start delay runs; the collective commands 11-15 replace each other within a frame
// (the last one given wins), so two of them never combine into a third; the cheats act only in
// single play.
#include "ai/pilot.h"

#include <algorithm>

#include "ai/gunship.h"
#include "ai/gunship_weapons.h"
#include "ai/gunship_weapons_link.h"
#include "ai/wing.h"
#include "character/cmd.h"
#include "net/netmode.h"
#include "weapons/wpnstate.h"
#include "world/dcb.h"

// Handlers here only add bits to `actionBits`, so commands given in the same frame gather there
// until the word is cleared.
GunshipPilotState gunshippilot_State;

// A reset drops the hooks as well, so they must be set again afterwards. Until then no start delay
// locks anything.
void gunshippilot_Reset() { gunshippilot_State = GunshipPilotState{}; }
// Replaces two of the four hooks and leaves `setDeclutter` and `chatLine` as they were. Null is
// allowed for both: the commands then count as unlocked, and the fire-mission count stays in the
// weapons state alone.
void gunshippilot_SetNetHooks(decltype(PilotHooks::startDelay) startDelay,
                              decltype(PilotHooks::setFireMissions) setFireMissions) {
    gunshippilot_State.hooks.startDelay = startDelay;
    gunshippilot_State.hooks.setFireMissions = setFireMissions;
}

// Clears only once `pilotRead` says the controls were consumed, so commands that arrive between
// two reads add up instead of being lost.
void gunship_ClearPilotInputs() {
    if (!gunship_State.pilotRead) return;
    gunship_State.pilotRead = false;
    PilotControls& pc = gunship_State.pilot;
    // The collective is a lever that stays where it was put, so its two values are saved across
    // the wipe. Pitch, roll, pedal, look and the bit words go back to their defaults and must be
    // given again.
    const int16_t steps = pc.collectiveSteps, analog = pc.analogCollective;
    pc = PilotControls{};
    pc.collectiveSteps = steps;
    pc.analogCollective = analog;
}

namespace {

DCB* pilotGunship() { return gunship_State.localGunship; }

// The old collective code is masked out before the new one goes in. With a plain OR, fine down
// (11) followed by fine up (12) would give 15, which is hold high.
void pilotCollective(uint32_t command) {
    PilotControls& pc = gunship_State.pilot;
    pc.controlBits = (pc.controlBits & ~PILOT_COLLECTIVE_MASK) | command;
}

// Selecting a hold or climbing starts a stopped engine.
void pilotEngineStart(const GunshipState* s) {
    // The bit asks for a change of state, so it is set only while the engine is off. Being an OR,
    // two requests in one frame still make one toggle.
    if (!(s->flags & GS_ENGINE)) gunship_State.pilot.toggleBits |= PILOT_TOGGLE_ENGINE;
}

void pilotSteps(GunshipState* s, int32_t delta) {
    PilotControls& pc = gunship_State.pilot;
    // The running total survives from frame to frame and stops at the ends: seven steps of 128
    // from 0 give 896, the eighth gives 1023 rather than 1024, and one step back from there gives
    // 895.
    pc.collectiveSteps = static_cast<int16_t>(std::clamp(pc.collectiveSteps + delta, -1023, 1023));
    pc.analogCollective = pc.collectiveSteps;
    pc.controlBits |= PILOT_ANALOG;
    if (delta < 0 && !(s->flags & GS_ENGINE)) pc.toggleBits |= PILOT_TOGGLE_ENGINE;
}

// Saturates instead of wrapping: 40000 becomes 32767, where a bare cast would give -25536. The
// parameter is 64 bits wide so that callers can negate the lowest int32_t without overflow.
int16_t pilotInput(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// The commands the start delay does not lock. Returns -1 when the command is not one of them.
int32_t pilotFree(DCB* g, GunshipState* s, int32_t command, int32_t a1, int32_t direction) {
    GunshipPilotState& p = gunshippilot_State;
    GunshipWeaponsState& w = gunshipwpn_State;
    // The cheat commands test this inside their cases and return 1 either way, so a networked game
    // consumes them without effect.
    const bool single = !server_IsNetworked();
    switch (command) {
    case CMD_SHOWHUD: p.viewWord ^= 2; return 1;
    case CMD_HUDDETAIL:
        // Counts 0, 1, 2, 3 and then wraps to 0. The level is kept here even when no hook is set.
        p.declutter = (p.declutter + 1) & 3;
        if (p.hooks.setDeclutter) p.hooks.setDeclutter(p.declutter);
        return 1;
    case CMD_HIDDEN_RESTOCK:
        if (single) {
            gunship_DefaultLoadout(g, a1);
            gunship_ClearHardpoints(g);
        }
        return 1;
    case CMD_HIDDEN_INFINITE_AMMO:
        if (single) {
            w.cheats ^= GSW_CHEAT_UNLIMITED;
            // Tested after the flip, so the message appears when the cheat goes on and not when it
            // goes off.
            if ((w.cheats & GSW_CHEAT_UNLIMITED) && p.hooks.chatLine) p.hooks.chatLine("Misc", "STRMISC26", 930);
        }
        return 1;
    case CMD_HIDDEN_HEALTH:
        if (single) g->hit_points = 16384;
        return 1;
    case CMD_HIDDEN_UNSEEN:
        if (single) w.cheats ^= GSW_CHEAT_800;
        return 1;
    case CMD_FIRE_MISSIONS:
        if (single) {
            // The count is stored before the hook runs, so it holds with or without a hook.
            w.fireMissions = 8;
            if (p.hooks.setFireMissions) p.hooks.setFireMissions(8);
        }
        return 1;
    case CMD_LOOKPITCH: gunship_State.pilot.lookPitchInput = pilotInput(a1); return 1;
    case CMD_PITCH_ABS: gunship_State.pilot.lookPitchInput = pilotInput(-static_cast<int64_t>(a1)); return 1;
    case PILOTCMD_LOOK_YAW: gunship_State.pilot.lookYawInput = pilotInput(-static_cast<int64_t>(a1)); return 1;
    // The mouse's sideways movement turns the soldier; in the gunship it is the pilot's look to the
    // side, which the nose follows: moved right, the gunship turns right as the soldier would.
    case CMD_TURN_LEFT_ABS: gunship_State.pilot.lookYawInput = pilotInput(-static_cast<int64_t>(a1)); return 1;
    case CMD_KNIFE:
    case CMD_SECONDARY:
    case CMD_PRIMARY:
    case CMD_FLASHBANG:
    case CMD_FRAG_GRENADE:
        // The arithmetic needs the five command values to be consecutive from CMD_KNIFE on.
        // CMD_KNIFE itself gives weapon 1 and bit 0x10000; the command four above it gives weapon
        // 5 and bit 0x100000. The next two bits belong to the smoke grenade and accessory commands
        // below.
        gunship_SelectWeapon(g, command - CMD_KNIFE + 1);
        p.actionBits |= 0x10000u << (command - CMD_KNIFE);
        return 1;
    case CMD_SMOKE_GRENADE:
        // The answer is 0 with or without wingmen, so the command is passed on even after the
        // weapon was selected.
        if (wing_HasWingmen()) {
            gunship_SelectWeapon(g, 6);
            p.actionBits |= 0x200000;
        }
        return 0;
    case CMD_ACCESSORY:
        if (wing_HasWingmen()) {
            wing_OpenMenu(g);
            p.actionBits |= 0x400000;
        }
        return 1;
    case CMD_CYCLEWEAPON_P: gunship_CycleWeapon(g, direction ? -1 : 1); return 1;
    case PILOTCMD_DESIGNATE_TARGET:
        gunship_DesignateTarget(g);
        p.actionBits |= 0x20000000;
        return 1;
    case PILOTCMD_CLEAR_TARGET: gunship_ClearTarget(g); return 1;
    // A mode other than 4 goes to 4, so the first press settles any starting value into the 4 and
    // 6 pair.
    case PILOTCMD_TARGET_MODE: w.targetMode = w.targetMode == 4 ? 6 : 4; return 1;
    case PILOTCMD_ALL_TARGETS: w.allTargets = !w.allTargets; return 1;
    case CMD_NO_START_DELAY:
        // Unlike `pilotEngineStart`, this does not look at GS_ENGINE: on the ground the toggle is
        // requested whether the engine runs or not.
        if (s->flags & GS_LANDED) gunship_State.pilot.toggleBits |= PILOT_TOGGLE_ENGINE;
        return 1;
    case PILOTCMD_FREE_LOOK: gunship_State.pilot.controlBits |= PILOT_FREE_LOOK; return 1;
    case PILOTCMD_RELOAD_CONTROLS: gunship_LoadCtrl(); return 1;
    // Has to differ from 0, which already means "handled here but passed on".
    default: return -1;
    }
}

// The locked commands: 1 consumed, 0 passed on, -1 not one of them.
int32_t pilotLocked(GunshipState* s, int32_t command, int32_t a1, int32_t a2, bool locked) {
    // Each command with a case in the switch below must also be listed here; one left out returns
    // -1 before its case is reached.
    static constexpr int32_t kLockedCommands[] = {CMD_ATTACK_1,
                                                  CMD_MOVE_JUMP,
                                                  PILOTCMD_GEAR,
                                                  PILOTCMD_BAY_DOORS,
                                                  PILOTCMD_HOLD_LOW,
                                                  PILOTCMD_HOLD_MEDIUM,
                                                  PILOTCMD_HOLD_HIGH,
                                                  PILOTCMD_FINE_DOWN,
                                                  PILOTCMD_FINE_UP,
                                                  PILOTCMD_PITCH_A2,
                                                  PILOTCMD_PITCH_A2_NEG,
                                                  PILOTCMD_ROLL_A2_NEG,
                                                  PILOTCMD_ROLL_A2,
                                                  PILOTCMD_PEDAL_A2,
                                                  PILOTCMD_PEDAL_A2_NEG,
                                                  CMD_PITCH,
                                                  PILOTCMD_SPARE_INPUT,
                                                  CMD_RUDDER,
                                                  CMD_COLLECTIVE,
                                                  CMD_STRAFE,
                                                  PILOTCMD_COLLECTIVE_DOWN,
                                                  PILOTCMD_COLLECTIVE_UP,
                                                  PILOTCMD_FLARES,
                                                  PILOTCMD_JETTISON};
    if (std::find(std::begin(kLockedCommands), std::end(kLockedCommands), command) == std::end(kLockedCommands))
        return -1;
    // While locked, nothing is written to the controls. The rudder alone is passed on, so another
    // handler may still take it.
    if (locked) return command == CMD_RUDDER ? 0 : 1;
    PilotControls& pc = gunship_State.pilot;
    GunshipPilotState& p = gunshippilot_State;
    switch (command) {
    case CMD_ATTACK_1: wpn_RequestFire(pilotGunship() ? pilotGunship()->inventory : nullptr); break;
    case CMD_MOVE_JUMP:
        pc.controlBits |= PILOT_BOOST;
        p.actionBits |= 0x2000;
        break;
    case PILOTCMD_GEAR:
        if (!(s->flags & GS_LANDED)) pc.toggleBits |= PILOT_TOGGLE_GEAR;
        break;
    case PILOTCMD_BAY_DOORS:
        // Refused only when the gunship is landed without its gear down; in the air the gear does
        // not matter.
        if (!(s->flags & GS_LANDED) || (s->flags & GS_GEAR_DOWN)) pc.toggleBits |= PILOT_TOGGLE_BAY;
        break;
    case PILOTCMD_HOLD_LOW:
    case PILOTCMD_HOLD_MEDIUM:
    case PILOTCMD_HOLD_HIGH:
        // Hold low, medium and high (254, 255, 256) become collective codes 13, 14 and 15, with
        // action bits 0x400, 0x800 and 0x1000. The three command values must stay consecutive.
        pilotCollective(static_cast<uint32_t>(command - PILOTCMD_HOLD_LOW + 13));
        p.actionBits |= 0x400u << (command - PILOTCMD_HOLD_LOW);
        pilotEngineStart(s);
        break;
    case PILOTCMD_FINE_DOWN:
        // Shares the code field with the holds, so it cancels a hold chosen earlier in the frame.
        // Unlike fine up, it does not start the engine.
        pilotCollective(11);
        p.actionBits |= 0x8000;
        break;
    case PILOTCMD_FINE_UP:
        pilotCollective(12);
        p.actionBits |= 0x4000;
        pilotEngineStart(s);
        break;
    case PILOTCMD_PITCH_A2: pc.pitchInput = pilotInput(a2); break;
    case PILOTCMD_PITCH_A2_NEG: pc.pitchInput = pilotInput(-static_cast<int64_t>(a2)); break;
    case PILOTCMD_ROLL_A2_NEG: pc.rollInput = pilotInput(-static_cast<int64_t>(a2)); break;
    case PILOTCMD_ROLL_A2: pc.rollInput = pilotInput(a2); break;
    case PILOTCMD_PEDAL_A2: pc.pedalInput = pilotInput(a2); break;
    case PILOTCMD_PEDAL_A2_NEG: pc.pedalInput = pilotInput(-static_cast<int64_t>(a2)); break;
    case CMD_PITCH:
        // Yields to a pitch already set since the last clear; the a2 pitch commands overwrite
        // without asking.
        if (pc.pitchInput == 0) pc.pitchInput = pilotInput(a1);
        break;
    case PILOTCMD_SPARE_INPUT:
        pc.controlBits |= PILOT_ANALOG_SET;
        pc.spareInput = pilotInput(a1);
        break;
    case CMD_RUDDER: pc.pedalInput = pilotInput(-static_cast<int64_t>(a1)); break;
    case CMD_COLLECTIVE:
        pc.analogCollective = static_cast<int16_t>(std::clamp(a1, -1023, 1023));
        // The axis takes over from the steps, so the next step command counts from 0 and not from
        // the axis position: axis at 500, then one step up, gives 128.
        pc.collectiveSteps = 0;
        pc.controlBits |= PILOT_ANALOG;
        break;
    case CMD_STRAFE:
        pc.controlBits |= PILOT_ANALOG_SET;
        pc.rollInput = pilotInput(a1);
        break;
    case PILOTCMD_COLLECTIVE_DOWN: pilotSteps(s, -128); break;
    case PILOTCMD_COLLECTIVE_UP: pilotSteps(s, 128); break;
    case PILOTCMD_FLARES: wpn_RequestFire(gunship_FlareSlot()); break;
    case PILOTCMD_JETTISON: pc.toggleBits |= PILOT_TOGGLE_JETTISON; break;
    default: break;
    }
    return 1;
}

}  // namespace

// Tries the unlocked commands first and asks for the start delay only when the command is not one
// of them. Without a state for the local gunship, every command is passed on with 0.
int32_t gunship_PilotCommandDir(int32_t command, int32_t a1, int32_t a2, int32_t direction) {
    DCB* g = pilotGunship();
    GunshipState* s = gunship_StateOf(g);
    if (!s) return 0;
    const int32_t free = pilotFree(g, s, command, a1, direction);
    if (free >= 0) return free;
    const bool locked = gunshippilot_State.hooks.startDelay && gunshippilot_State.hooks.startDelay() != 0;
    const int32_t r = pilotLocked(s, command, a1, a2, locked);
    // A command that neither group knows comes back as -1 and is reported as 0, not consumed.
    return r < 0 ? 0 : r;
}

// The object and the last parameter are ignored: commands act on the local gunship, whichever
// object they were sent for. The direction comes from the command system's current alternate flag.
int32_t gunship_PilotCommand(DCB*, int32_t command, int32_t param1, int32_t param2, int32_t) {
    return gunship_PilotCommandDir(command, param1, param2, cmd_CurrentAlternate());
}
