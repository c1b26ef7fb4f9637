/*
 * Turns player commands into game actions, with cmdact_State holding the toggles, pages and
 * charges they change. Commands come in two groups: player_TroopCommand runs those that need a
 * soldier, while cmdact_SystemCommand runs menus, chat, views and host requests. Movement commands
 * only gather intent bits, which player_TroopFrame converts into the soldier's person_flags. Raw
 * key codes pass through cmd_PromptKey, which answers whichever prompt or page is open.
 * cmdact_MissionStart must have filled the prompt letters and sounds before those are used.
 */
#include "character/cmdact.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "ai/ai.h"
#include "character/cmd.h"
#include "character/cmd_game.h"
#include "character/console.h"
#include "character/local_player.h"
#include "character/player_charge.h"
#include "character/player_optics.h"
#include "engine/input.h"
#include "engine/math.h"
#include "engine/sys.h"
#include "engine/text.h"
#include "engine/wsnd.h"
#include "frontend/controls.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "net/local_player.h"
#include "net/netmode.h"
#include "weapons/ammopool.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "world/cam.h"
#include "world/class_fns.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/services.h"
#include "world/soundsets.h"
#include "world/world_state.h"

CmdActState cmdact_State{};

namespace {

constexpr uint32_t kItemNoStance = 0x20;         // the ridden item refuses stance changes and emotes
constexpr uint32_t kItemPlayerControl = 0x40;    // the rider's view comes from the item's camera point
// Angles count a full turn as 2^32, so 80 degrees is 2^32 * 80 / 360, about 954437177. The
// constant is that value rounded down to a multiple of 256, and the prone limit is made the same
// way.
constexpr int32_t kPitchLimit = 954437120;       // 80 degrees
constexpr int32_t kPronePitchLimit = 477218560;  // 40 degrees
constexpr int32_t kChatGuardTicks = 9;
// Holding a throw for this many mission ticks gives full strength; CMD_ATTACK_2 divides the held
// time by it.
constexpr int32_t kThrowFullTicks = 93;
constexpr int32_t kVirtualKeyPageUp = 0x21, kVirtualKeyPageDown = 0x22;

DCB* player() { return localperson_State.object; }
void play2D(SndTrigSet* set) {
    if (set) wsnd_Play2D(set);
}
// The arguments are 64-bit so that callers can add two 32-bit values before clamping without
// overflow. The result fits int32_t only if both bounds do.
int32_t clampInt(int64_t v, int64_t low, int64_t high) { return int32_t(v < low ? low : v > high ? high : v); }

// A text of the "Misc" section shown in the chat area.
void showMisc(const char* key) { console_AddChatMessage(text_Get("Misc", key), 0xFFFFFFFFu, 930); }
void showMiscValue(const char* key, int32_t value) {
    // Sixteen bytes are enough: the longest value, -2147483648, takes 11 characters and a
    // terminator.
    char number[16];
    std::snprintf(number, sizeof number, "%d", value);
    console_AddChatMessage(text_FillTemplate(text_Get("Misc", key), number, nullptr, nullptr), 0xFFFFFFFFu, 930);
}

// False for a null soldier, one on foot, or a ridden object without a definition, so callers need
// no checks of their own.
bool ridesNoStanceItem(const DCB* p) {
    return p && p->riding && p->riding->def && (p->riding->def->attributes & kItemNoStance);
}

void openChatPrompt(const char* key, ConsoleCallback callback) {
    console_BeginInput(text_Get("Misc", key), "", callback, 60);
}

// The 9-tick guard after a chat line was sent.
bool chatGuardOver() { return int64_t(mission_tick) - console_State.lastChatTick >= kChatGuardTicks; }

void closeOthersAndToggle(int32_t* overlay, int32_t onValue) {
    // The old value is read before cmd_CloseOverlays, since that call may clear this very overlay.
    // Read afterwards, an open page could look closed and would open again instead of shutting.
    const int32_t was = *overlay;
    cmd_CloseOverlays();
    *overlay = was ? 0 : onValue;
}

// Sends a stance request: the server's answer sets the crouched and prone states.
void sendStance(int32_t stance) {
    uint8_t bytes[2];
    cmdgame_State.game.packShort(bytes, 2, int16_t(stance));
    cmdgame_State.game.send(29, bytes, 2, 1, 80);
}

// Returns true when the command belongs here, even if binoculars, the frozen cheat or a seat make
// it do nothing. False means an unknown command, or a CMD_ATTACK_2 with no throw to release. p
// must not be null; player_TroopCommand checks that.
bool soldierCommand(DCB* p, int32_t command, int32_t param1, int32_t param3, int32_t alternate) {
    CmdActState& a = cmdact_State;
    const bool binoculars = a.binocularsInUse != 0;
    const bool frozen = cheat_State.word & CHEAT_FROZEN;
    switch (command) {
    case CMD_SCOPE: player_ToggleScope(); return true;
    case CMD_VIEW_SETTING: a.viewSetting ^= 1; return true;
    // Counts through 0 to 3 and drops the bit of value 4 that CMD_VIEWCOCKPIT flips: 5 becomes 6,
    // and 6 & 3 leaves 2.
    case CMD_SHOWHUD: a.viewWord = (a.viewWord + 1) & 3; return true;
    case CMD_HUDDETAIL:
        a.hudDetail = (a.hudDetail + 1) & 3;
        cmdgame_State.game.setDeclutter(a.hudDetail);
        return true;
    case CMD_BINOCULARS:
        // Only the request changes here, and not while a throw is charging. Firing and weapon
        // choice test binocularsInUse, which follows at cmdact_LatchBinoculars.
        if (!a.throwStart) a.binocularsRequested = !a.binocularsRequested;
        return true;
    case CMD_MAP_TOGGLE:
        // The mission's mode has to advance first, because cmdact_SetMapMode is then given the new
        // value to hand on.
        mission_CycleMapMode();
        cmdact_SetMapMode(mission_State.mapMode);
        return true;
    case CMD_NVG:
        // Any non-zero value counts as on, so the forced value 2 also goes to 0 here.
        a.nightVision = a.nightVision ? 0 : 1;
        play2D(a.nightVision ? cmdact_State.sounds.nightVisionOn : cmdact_State.sounds.nightVisionOff);
        return true;
    case CMD_SCOPESCALE:
        // A non-zero param1 sets the scale outright; otherwise it moves by 16, downwards for the
        // alternate form. From 500, one step gives 516, which is held at 511.
        a.scopeScale = clampInt(param1 ? param1 : a.scopeScale + (alternate ? -16 : 16), 128, 511);
        showMiscValue("STRMISC_SCOPESCALE", a.scopeScale);
        return true;
    case CMD_NIGHT_VISION_FORCED: a.nightVision = 2; return true;
    case CMD_HIDDEN_RESTOCK: player_RestockWeapons(p); return true;
    case CMD_HIDDEN_INFINITE_AMMO:
        cheat_Toggle(CHEAT_INFINITE_AMMO);
        player_RestockWeapons(p);
        // Tested after the toggle, so the message appears only when the cheat has just been
        // switched on.
        if (cheat_State.word & CHEAT_INFINITE_AMMO) showMisc("STRMISC_INFAMMO");
        return true;
    case CMD_HIDDEN_HEALTH: p->hit_points = 0x4000; return true;
    case CMD_HIDDEN_UNSEEN: cheat_Toggle(CHEAT_UNSEEN); return true;
    case CMD_FIRE_MISSIONS: cmdgame_State.game.setFireMissionCount(8); return true;
    case CMD_FILL_METER2: p->meter2 = 8192; return true;
    // Intent bits are only collected here. They reach the soldier when player_TroopFrame reads
    // them, so several commands can combine in one frame.
    case CMD_LEAN_ROLL_RIGHT: a.intent |= INTENT_LEAN_RIGHT; return true;
    case CMD_LEAN_ROLL_LEFT: a.intent |= INTENT_LEAN_LEFT; return true;
    case CMD_ATTACK_1: {
        if (binoculars) return true;
        const WeaponDef* w = player_CurrentWeaponDef();
        if (w && w->category >= 0 && w->category <= 9) {
            // A true answer from noteWeaponFired ends the command before any fire request is made.
            // Weapons whose category lies outside 0 to 9 skip this question and go straight to the
            // request.
            if (cmdgame_State.game.noteWeaponFired(w->category)) return true;
        }
        wpn_RequestFire(player_CurrentSlot());
        return true;
    }
    case CMD_ATTACK_2: {
        if (binoculars) return true;
        const WeaponDef* w = player_CurrentWeaponDef();
        // Releases a throw begun by cmdact_RightPress. The weapon is checked again because the
        // current one may have changed since the press; returning false leaves the command
        // unhandled.
        if (!a.throwStart || !w || w->weaponClass != 3) return false;
        // Strength is the held time as a share of 93 ticks, kept between 0.1 and 1.0 and then
        // scaled to 255. A hold of 9 ticks gives about 0.097, raised to 0.1, and is sent as 25; 93
        // ticks or more sends 255.
        double strength = double(int64_t(mission_tick) - a.throwStart) / kThrowFullTicks;
        strength = strength < 0.1 ? 0.1 : strength > 1.0 ? 1.0 : strength;
        // Zero means that no throw is charging, so a second release finds nothing to throw until
        // the next press.
        a.throwStart = 0;
        a.throwStrength = int32_t(strength * 255);
        wpn_Trigger(player_CurrentSlot(), CMD_ATTACK_2, a.throwStrength);
        return true;
    }
    case CMD_MOVE_BACK:
        if (!frozen) {
            // While riding, the movement keys act on the seat instead of setting a walking intent.
            // Strafing follows the same rule.
            if (p->riding) cmdgame_State.game.useSeat(p);
            else a.intent |= INTENT_BACK;
        }
        input_ScrollLockOff();
        return true;
    case CMD_MOVE_FORWARD:
        // Returning here leaves scroll lock as it was, unlike the back and strafe commands, which
        // release it even when frozen.
        if (frozen) return true;
        if (p->attach_to && cmdgame_State.game.mayLeaveStation(p->attach_to)) seat_RequestLeave(p, p->attach_to, 0);
        // param3 is 0 for a plain forward command and 1 when CMD_LAST_MOVE queued it. The queued
        // form neither uses the seat nor releases scroll lock; it just sets the forward intent.
        if (p->riding && param3 == 0) {
            cmdgame_State.game.useSeat(p);
            input_ScrollLockOff();
        } else {
            a.intent |= INTENT_FORWARD;
            if (param3 == 0) input_ScrollLockOff();
        }
        return true;
    case CMD_MOVE_JUMP: a.intent |= INTENT_JUMP; return true;
    case CMD_LOOK_DOWN:
    case CMD_LOOK_UP:
        if (!frozen) a.intent |= command == CMD_LOOK_DOWN ? INTENT_LOOK_DOWN : INTENT_LOOK_UP;
        return true;
    case CMD_STRAFE_LEFT:
    case CMD_STRAFE_RIGHT:
        if (!frozen) {
            if (p->riding) cmdgame_State.game.useSeat(p);
            else a.intent |= command == CMD_STRAFE_LEFT ? INTENT_LEFT : INTENT_RIGHT;
        }
        input_ScrollLockOff();
        return true;
    case CMD_TURN_LEFT: a.intent |= INTENT_TURN_LEFT; return true;
    case CMD_TURN_RIGHT: a.intent |= INTENT_TURN_RIGHT; return true;
    case CMD_LEVEL_PITCH: p->pitch = 0; return true;
    case CMD_LOOKPITCH: {
        // Being prone lowers only the upper limit, to 40 degrees; the lower one stays at -80.
        // param1 counts 1/65536 of a turn, so from 900000000 an input of 1000 adds 65536000 and is
        // cut back to 954437120 when not prone.
        const int32_t high = player_State.modeWords[1] ? kPronePitchLimit : kPitchLimit;
        p->pitch = clampInt(int64_t(p->pitch) + int64_t(param1) * 65536, -kPitchLimit, high);
        return true;
    }
    // This and the two yaw commands compute in unsigned arithmetic, which wraps modulo 2^32,
    // exactly one full turn. Signed overflow would be undefined. A param1 of 16384 is a quarter
    // turn.
    case CMD_PITCH_ABS: p->pitch = int32_t(uint32_t(p->pitch) - uint32_t(param1) * 65536u); return true;
    case CMD_TURN_LEFT_ABS: p->yaw = int32_t(uint32_t(p->yaw) - uint32_t(param1) * 65536u); return true;
    case CMD_TURN_RIGHT_ABS: p->yaw = int32_t(uint32_t(p->yaw) + uint32_t(param1) * 65536u); return true;
    case CMD_SPEED: a.intent |= INTENT_SPEED; return true;
    case CMD_CROUCH:
    case CMD_PRONE:
    case CMD_STAND: {
        if (ridesNoStanceItem(p)) return true;
        int32_t stance = command;
        // Asking for the stance already held asks to stand instead. modeWords[0] is the crouched
        // state and modeWords[1] the prone one; neither is changed here, since only a request goes
        // out.
        if (command == CMD_CROUCH && player_State.modeWords[0]) stance = CMD_STAND;
        if (command == CMD_PRONE && player_State.modeWords[1]) stance = CMD_STAND;
        sendStance(stance);
        return true;
    }
    case CMD_USEITEM:
        input_ScrollLockOff();
        if (!binoculars) cmdgame_State.game.useSeat(p);
        return true;
    case CMD_KNIFE:
    case CMD_SECONDARY:
    case CMD_PRIMARY:
    case CMD_FLASHBANG:
    case CMD_FRAG_GRENADE:
    case CMD_SMOKE_GRENADE:
    case CMD_ACCESSORY:
    case CMD_DETONATOR:
    case CMD_MEDPACK:
        // The group comes from the command's distance to CMD_KNIFE, starting at 1, so the order of
        // these command numbers must match the order of the weapon groups. CMD_KNIFE itself
        // selects kRanksPerCategory.
        if (!binoculars) player_SelectGroup((command - CMD_KNIFE + 1) * kRanksPerCategory);
        return true;
    case CMD_MAGAZINE: {
        if (binoculars) return true;
        InventorySlot* s = player_CurrentSlot();
        const WeaponDef* w = player_CurrentWeaponDef();
        if (!w) return true;
        // A clipSlot from 1 to kClipSlotCount - 1 means the loaded rounds are counted in a shared
        // local pool; for other values the inventory slot keeps its own clip count.
        const bool pooledClip = w->clipSlot > 0 && w->clipSlot < kClipSlotCount;
        const int32_t loaded = pooledClip ? wpn_State.localPools.clipSlots[w->clipSlot] : s->clip;
        // A reload is requested only when the count differs from a full clip and some reserve
        // ammunition is left, so the key does nothing with a full clip or an empty reserve.
        if (loaded != w->clipSize && wpn_PeekAmmo(w->ammoClass, p) > 0) wpn_RequestReload(s);
        return true;
    }
    case CMD_CYCLEWEAPON_P: {
        if (binoculars) return true;
        const WeaponDef* w = player_CurrentWeaponDef();
        // With the optics active on a weapon that has zero steps, the same command changes the
        // zoom rather than the weapon.
        if (optics_IsActive() && w && w->maxZeroStep != 0) player_ZoomStep(alternate ? 1 : -1);
        else player_CycleSlot(alternate ? -1 : 1);
        return true;
    }
    case CMD_SCOPE_ZERO_DEC_MSE: player_AdjustScopeZero(alternate ? -1 : 1); return true;
    case CMD_ZOOM_STEP: player_ZoomStep(alternate ? -1 : 1); return true;
    case CMD_DOTSIZE: a.dotSize = (a.dotSize + 1) % 3; return true;
    case CMD_AUTO_TAKEDOWN: cmdgame_State.game.squadAttackRoom(p); return true;
    case CMD_TO_SPECIAL: {
        InventorySlot* s = player_CurrentSlot();
        // During a reload the command is queued again with its param1 instead of being dropped, so
        // the switch is tried once more later. CMD_FRM_SPECIAL does the same.
        if (s && s->state == kStateReload) {
            cmd_QueueNext(CMD_TO_SPECIAL, 0, param1, 0, 0);
            return true;
        }
        InventorySlot* special = player_SpecialSlot();
        // Nothing happens if a switch is already pending, the soldier rides, or the special slot
        // is current. The last test also keeps the special slot from being remembered as the one
        // to return to.
        if (special && !player_SwitchPending() && !p->riding && s != special) {
            // Remembered before player_ApplySlot, while s is still the weapon to come back to.
            a.remembered = s;
            a.rememberedSlot = 1;
            if (special->def) player_ApplySlot(special);
            else play2D(cmdact_State.sounds.refusal);
            a.binocularsRequested = a.binocularsInUse = 0;
        }
        return true;
    }
    case CMD_FRM_SPECIAL: {
        InventorySlot* s = player_CurrentSlot();
        if (s && s->state == kStateReload) {
            cmd_QueueNext(CMD_FRM_SPECIAL, 0, param1, 0, 0);
            return true;
        }
        if (a.rememberedSlot && !p->riding) {
            auto* remembered = static_cast<InventorySlot*>(a.remembered);
            // The remembered slot may have lost its weapon since it was noted, so its definition
            // is checked before switching; without one, the refusal sound plays.
            if (remembered && remembered->def) {
                player_ApplySlot(remembered);
            } else {
                play2D(cmdact_State.sounds.refusal);
            }
            // The memory serves once: it is cleared even after a refusal, so a repeated command
            // does nothing until CMD_TO_SPECIAL stores a slot again.
            a.remembered = nullptr;
            a.rememberedSlot = 0;
            a.binocularsRequested = a.binocularsInUse = 0;
        }
        return true;
    }
    case CMD_LAST_MOVE: cmd_Queue(CMD_MOVE_FORWARD, 0, 0, 0, 1); return true;
    // Claimed without any effect, so that the caller does not treat them as unhandled.
    case CMD_IGNORED_160:
    case CMD_IGNORED_162:
    case CMD_IGNORED_172: return true;
    default: return false;
    }
}

// Direction codes by the movement nibble (1 forward, 2 back, 4 left, 8 right); -1 none.
constexpr int8_t kDirection[16] = {-1, 0, 4, -1, 2, 1, 3, 2, 6, 7, 5, 6, -1, 0, 4, -1};

void openQuitPrompt() {
    // The overlays are closed first, so that closing them cannot take away the prompt set on the
    // next line.
    cmd_CloseOverlays();
    cmdact_State.quitPrompt = 1;
}

// Each press undoes one thing, the first that applies in this order, and only when none is left
// does the quit prompt open. With the emote menu and help page both open, the first press closes
// the menu, the second the page, and the third asks about quitting.
void escapeCommand() {
    CmdActState& a = cmdact_State;
    // After the end of a game without a network, escape does nothing here.
    if (!server_IsNetworked() && mission_gameover) return;
    CmdGame& g = cmdgame_State.game;
    if (mission_paused || g.cineHeld()) {
        mission_SetPaused(0);
        g.releaseCineHold();
    } else if (a.emoteMenu) a.emoteMenu = 0;
    else if (a.quitPrompt) a.quitPrompt = 0;
    else if (a.recentMessages) a.recentMessages = 0;
    else if (a.helpPage) a.helpPage = 0;
    else if (a.briefing) a.briefing = 0;
    else if (g.fullRadarShown()) g.hideFullRadars();
    else if (a.commandMap && !g.startDelay()) cmdact_SetMapMode(0);
    else openQuitPrompt();
}

// param1 is a position in the static object list counted from 1, with 0 or less meaning no choice.
// A param1 of 3 looks up object 2 and sends that object's person index as a short in message 12.
void restartCommand(int32_t param1) {
    if (cmdgame_State.game.cineHeld()) cmd_Queue(CMD_CINE_HOLD_RESTART, 0, 0, 0, 0);
    cmdgame_State.game.resetDialogs();
    int32_t index = 0;
    if (param1 > 0) {
        const DCB* o = world_GetStaticListObject(param1 - 1);
        index = o ? dcb_PersonIndex(o) : 0;  // outside the static list: 0
    }
    uint8_t bytes[2];
    cmdgame_State.game.packShort(bytes, 2, int16_t(index));
    cmdgame_State.game.send(12, bytes, 2, 1, 80);
}

void quickSave() {
    if (server_IsNetworked() || !cmdgame_State.game.savingAllowed()) return;
    // More than 185 ticks must pass between saves: after a save at tick 1000, tick 1185 is still
    // refused and 1186 accepted. The 64-bit subtraction cannot overflow.
    if (int64_t(mission_tick) - cmdact_State.lastQuickSave <= 185) return;
    cmdact_State.lastQuickSave = mission_tick;
    cmdgame_State.game.quickSave(text_Get("Overlays", "VIRAVIV_SLOT"));
}

// Turns a key code into a slot number: 49 gives slot 1, and 58, the highest that cmd_PromptKey
// lets through, gives slot 10.
void loadSlot(int32_t key) { cmdgame_State.game.loadSlot(key - 48); }

void cameraCommand(int32_t command) {
    CmdActState& a = cmdact_State;
    // While the tuning panel is on, the camera commands are swallowed without effect.
    if (cmdact_State.tuning.on) return;
    switch (command) {
    case CMD_CAMERA_LEFT:
    case CMD_CAMERA_RIGHT:
        // Turned here, not from the frame's nudge bits later: a command run after the frame's
        // command pass (the bits are cleared when the next pass starts) still turns the view.
        cam_TurnOrbit(command == CMD_CAMERA_LEFT ? -1 : 1);
        a.nudge |= command == CMD_CAMERA_LEFT ? NUDGE_LEFT : NUDGE_RIGHT;
        break;
    case CMD_CAMERA_UP:
    case CMD_CAMERA_DOWN:
        cam_TiltOrbit(command == CMD_CAMERA_UP ? -1 : 1);
        a.nudge |= command == CMD_CAMERA_UP ? NUDGE_UP : NUDGE_DOWN;
        break;
    default: {
        cam_Zoom(command == CMD_CAMERA_ZOOM_IN ? -1 : 1);
        a.nudge |= command == CMD_CAMERA_ZOOM_IN ? NUDGE_ZOOM_IN : NUDGE_ZOOM_OUT;
    }
    }
}

}  // namespace

// Replaces the whole state, including the prompt letters and sounds, so cmdact_MissionStart has to
// run again afterwards to fill them.
void cmdact_Reset() { cmdact_State = CmdActState{}; }

void cmdact_SetCommandMap(int32_t open) { cmdact_State.commandMap = open; }
void cmdact_SetMapScale(int32_t scale) { cmdact_State.radarScaleMap = scale; }
void cmdact_SetPositionDisplay(int32_t on) { cmdact_State.positionDisplay = on; }
void cmdact_ShutPages() {
    CmdActState& a = cmdact_State;
    a.helpPage = a.mapHelpPage = a.commandMap = a.recentMessages = a.briefing = 0;
}
// Both words must go: with the request left set, the next cmdact_LatchBinoculars would raise the
// binoculars again.
void cmdact_DropBinoculars() { cmdact_State.binocularsRequested = cmdact_State.binocularsInUse = 0; }

void cmdact_SetMapMode(int32_t mode) {
    CmdActState& a = cmdact_State;
    a.commandMapMode = mode;
    mission_SetMapMode(mode);
    cmdgame_State.game.setMapMode(mode);
    // Mode 2 is the one that goes with an open command map. The toggle is called only when the
    // map's state disagrees: mode 0 with the map open toggles it, while mode 2 with it already
    // open does not.
    if ((mode == 2) != (a.commandMap != 0)) mission_ToggleMapScreen();
}

void cmdact_MissionStart() {
    // A mission starts (or starts again, R on the quit prompt) with the quit prompt closed.
    cmdact_State.quitPrompt = 0;
    static const char* const keys[5] = {"STRKEYPRESS_YES", "STRKEYPRESS_NO", "STRKEYPRESS_RESTART",
                                        "STRKEYPRESS_ADVANCED", "STRKEYPRESS_SAVE"};
    static const char defaults[5] = {'Y', 'N', 'R', 'A', 'S'};
    // The index is the contract with cmd_PromptKey: 0 yes, 1 no, 2 restart, 3 advanced, 4 save.
    // Only the first byte of each text is kept, and a missing or empty text falls back to the
    // default letter.
    for (int32_t i = 0; i < 5; ++i) {
        const char* t = text_Get("KeyPress", keys[i]);
        cmdact_State.promptLetters[i] = (t && t[0]) ? t[0] : defaults[i];
    }
    // The leave, night-vision and refusal sounds are world sound sets of these names; a bank without
    // one leaves that sound silent.
    cmdact_State.sounds = {wpnsnd_Find(kCmdSoundLeave), wpnsnd_Find(kCmdSoundNightVisionOn),
                           wpnsnd_Find(kCmdSoundNightVisionOff), wpnsnd_Find(kCmdSoundRefusal)};
}

// Having no object at all also counts as dead.
bool cmdact_PlayerDead() {
    const DCB* p = localperson_State.object;
    return !p || (p->flags & DCB_DESTROYED);
}

// Takes the alternate flag from cmd_CurrentAlternate, since this signature has no place for it,
// and ignores the fourth argument. Returns 0 for a null object as well as for a command that was
// not handled.
int32_t player_TroopCommand(DCB* object, int32_t command, int32_t param1, int32_t, int32_t param3) {
    if (!object) return 0;
    return soldierCommand(object, command, param1, param3, cmd_CurrentAlternate()) ? 1 : 0;
}

// Rebuilds person_flags from scratch out of the intent bits and the current stance. The binoculars
// and scope are updated even without an object; only the final write needs one.
void player_TroopFrame(DCB* object) {
    CmdActState& a = cmdact_State;
    // The shift brings forward, back, left and right down to bits 0 to 3, the index of kDirection.
    const uint32_t m = (a.intent >> 1) & 15;
    if (m) a.binocularsRequested = a.binocularsInUse = 0;
    player_ScopeMovement(m != 0);
    // Directions run in eighths of a turn from 0 forward through 2 left and 4 back to 6 right.
    // Opposite keys cancel: forward, back and left together (7) give 2, plain left, and forward
    // with back (3) gives -1.
    const int32_t direction = kDirection[m];
    const bool modifier = a.intent & INTENT_SPEED;
    // Direction 0 means forward, so the speed must tell moving from standing. Moving gives 1, or 2
    // with the modifier. The modifier alone gives 2 with direction 0, while keys that cancel out
    // leave 0 because m is not zero.
    uint32_t speed = 0;
    if (direction >= 0) speed = modifier ? 2 : 1;
    else if (modifier && m == 0) speed = 2;
    uint32_t flags = (direction >= 0 ? uint32_t(direction) : 0u) | speed << 19;
    const bool prone = player_State.modeWords[1] != 0;
    if (prone) flags |= PFLAG_PRONE;
    if (player_State.modeWords[0]) flags |= PFLAG_CROUCH;
    // A jump is left out while prone; the other intents pass through in any stance.
    if ((a.intent & INTENT_JUMP) && !prone) flags |= PFLAG_JUMP;
    if (a.intent & INTENT_LEAN_LEFT) flags |= PFLAG_LEAN_LEFT;
    if (a.intent & INTENT_LEAN_RIGHT) flags |= PFLAG_LEAN_RIGHT;
    if (a.intent & INTENT_TURN_LEFT) flags |= PFLAG_TURN_LEFT;
    if (a.intent & INTENT_TURN_RIGHT) flags |= PFLAG_TURN_RIGHT;
    if (a.intent & INTENT_LOOK_UP) flags |= PFLAG_LOOK_UP;
    if (a.intent & INTENT_LOOK_DOWN) flags |= PFLAG_LOOK_DOWN;
    // This overwrites the whole word, so bits set in it elsewhere do not survive the frame.
    if (object) object->person_flags = flags;
}

// Gives the eye position and angles for the two cases where this code decides the view: riding an
// item with player control, or looking through active optics. Otherwise it returns 0 and leaves
// eye untouched. The ridden item is tried first, and if it has no usable point the optics are not
// tried.
int32_t player_GetView(DCB* object, PosRecord* eye) {
    if (!object || !eye) return 0;
    DCB* ridden = object->riding;
    if (ridden && ridden->def && (ridden->def->attributes & kItemPlayerControl)) {
        const ModelNode* model = ridden->def->virtualDisplayModel ? ridden->def->virtualDisplayModel : ridden->model;
        const ModelPoint* camera = nullptr;
        const ModelPoint* control = nullptr;
        // Points are numbered from 1 and end at the first null. A "camera" point stops the search
        // at once; a "control" point is only kept as a substitute, so the search goes on past it.
        for (int32_t n = 1; model && !camera; ++n) {
            const ModelPoint* pt = model_GetPoint(model, n);
            if (!pt) break;
            // The name is a fixed-size field that may fill all its bytes without a terminator. The
            // copy has one byte more, so strcasecmp has a zero to stop at.
            char name[sizeof pt->name + 1];
            std::memcpy(name, pt->name, sizeof pt->name);
            name[sizeof pt->name] = 0;
            if (strcasecmp(name, "camera") == 0) camera = pt;
            else if (strcasecmp(name, "control") == 0) control = pt;
        }
        const ModelPoint* chosen = camera ? camera : control;
        if (!chosen) return 0;
        dcb_RefreshMatrix(ridden);
        const PosRecord placement{ridden->pos[0], ridden->pos[1], ridden->pos[2],
                                  ridden->yaw,    ridden->pitch,  ridden->roll};
        FixVec at{};
        // Only the position comes from the model point. The angles written to eye are the item's,
        // so the rider's own yaw and pitch do not turn this view.
        model_GetPointPos(&at, &placement, nullptr, chosen, model);
        *eye = {at.x, at.y, at.z, ridden->yaw, ridden->pitch, ridden->roll};
        return 1;
    }
    if (!optics_IsActive()) return 0;
    *eye = {object->pos[0] + object->body_box[0],
            object->pos[1] + object->body_box[1],
            object->pos[2] + object->body_box[2],
            object->yaw,
            object->pitch,
            object->roll};
    return 1;
}

// Translates the throw's start from the mission clock to the world clock by carrying over the time
// held. With a start at 500, mission_tick 530 and tickCount 2000, the result is 2000 - 30 = 1970.
// Since 0 means no charge, a computed 0 is returned as 1.
int32_t player_ChargeStartTick() {
    const int32_t start = cmdact_State.throwStart;
    if (!start) return 0;
    const int32_t held = static_cast<int32_t>(uint32_t(mission_tick) - uint32_t(start));
    const int32_t at = static_cast<int32_t>(uint32_t(world_State.tickCount) - uint32_t(held));
    return at ? at : 1;
}

// Makes the last request effective. Until this runs, commands still see the old binocular state.
void cmdact_LatchBinoculars() { cmdact_State.binocularsInUse = cmdact_State.binocularsRequested; }

// Starts a throw charge if the current weapon is of class 3, has ammunition and can trigger; in
// any other case it clears an earlier charge. At tick 0 it stores 1, because 0 stands for no
// charge.
void cmdact_RightPress() {
    const WeaponDef* w = player_CurrentWeaponDef();
    InventorySlot* s = player_CurrentSlot();
    if (w && w->weaponClass == 3 && wpn_HasAmmo(s, player()) && wpn_CanTrigger(s))
        cmdact_State.throwStart = mission_tick ? mission_tick : 1;
    else cmdact_State.throwStart = 0;
}

// Returns 1 for each command it knows, even when the current state makes it do nothing, and 0 for
// the rest. p can be null here, so cases that read the soldier have to test it first.
int32_t cmdact_SystemCommand(int32_t command, int32_t param1, int32_t param2, int32_t param3, int32_t alternate) {
    CmdActState& a = cmdact_State;
    DCB* p = player();
    switch (command) {
    case CMD_COMMAND:
        input_CapsLockOff();
        console_BeginInput(
            text_Get("Misc", "STRMISC_ENTERCMD"), "", [](const char* t) { console_ExecuteLine(t); }, 60);
        return 1;
    case CMD_PRINT_SCREEN: cmdgame_State.game.screenshot(); return 1;
    case CMD_EXIT:
        mission_SetExitCode(1);
        play2D(cmdact_State.sounds.leave);
        return 1;
    case CMD_QUIT: mission_SetExitCode(2); return 1;
    case CMD_NODES: a.nodeDisplay ^= 1; return 1;
    case CMD_HELP: closeOthersAndToggle(&a.helpPage, 1); return 1;
    case CMD_FLIPMOUSE: fe_Controls.invertMouse = !fe_Controls.invertMouse; return 1;
    case CMD_TEXT_COLOUR: {
        static const uint32_t colours[6] = {0xFFFFFFFFu, 0xFFFF8080u, 0xFF80FF80u,
                                            0xFF8080FFu, 0xFFFFFF80u, 0xFF80FFFFu};
        a.colourChoice = (a.colourChoice + 1) % 6;
        a.textColour = colours[a.colourChoice];
        cmdgame_State.game.stepHudColour();
        return 1;
    }
    case CMD_SERVER:
        a.serverScreen ^= 1;
        cmdgame_State.game.showServerScreen(a.serverScreen);
        return 1;
    case CMD_RESTART: restartCommand(param1); return 1;
    case CMD_MOUSESCALE:
        // Works like the scope scale, but may go down to 1: from 5, an alternate step gives -11,
        // which is raised to 1.
        fe_Controls.mouseScale = clampInt(param1 ? param1 : fe_Controls.mouseScale + (alternate ? -16 : 16), 1, 511);
        showMiscValue("STRMISC_MOUSESCALE", fe_Controls.mouseScale);
        return 1;
    case CMD_ESCAPE: escapeCommand(); return 1;
    case CMD_SETTING_WORD_1: a.settingWords[0] ^= 1; return 1;
    case CMD_SETTING_WORD_2: a.settingWords[1] ^= 1; return 1;
    case CMD_SETTING_WORD_3: a.settingWords[2] ^= 1; return 1;
    case CMD_SETTING_WORD_4: a.settingWords[3] ^= 1; return 1;
    case CMD_NEXT_WAYPOINT: player_CycleMarker(alternate ? -1 : 1); return 1;
    case CMD_DROP_PLAYER:
        if (!server_IsNetworked() && p) dcb_Drop(p);
        return 1;
    case CMD_PAUSE:
        if (server_IsNetworked()) return 1;
        mission_SetPaused(!mission_paused);
        a.quitPrompt = 0;
        input_FlushKeys();
        return 1;
    case CMD_OLD_MESSAGES: a.recentMessages ^= 1; return 1;
    case CMD_SHOW_FRIENDLY:
        if (!server_IsNetworked() || !client_HasLocalPlayer) return 1;
        a.friendlyTags = (a.friendlyTags + 1) % 3;
        showMisc(a.friendlyTags == 1   ? "STRMISC_FRIENDLYTAGS_FULL"
                 : a.friendlyTags == 2 ? "STRMISC_FRIENDLYTAGS_BRIEF"
                                       : "STRMISC_FRIENDLYTAGS_OFF");
        return 1;
    case CMD_OBJECTIVES: closeOthersAndToggle(&a.objectives, 0xFF); return 1;
    case CMD_NEXTFLAG: player_CycleObjective(alternate ? -1 : 1); return 1;
    case CMD_AUDIO_EMOTE:
        if (!ridesNoStanceItem(p)) closeOthersAndToggle(&a.emoteMenu, 1);
        return 1;
    case CMD_PUNT: cmdgame_State.game.sendOperator(44, param1, 0); return 1;
    case CMD_BOZO: cmdgame_State.game.sendOperator(45, param1, param2); return 1;
    case CMD_MISSION_STATE_5: mission_SetExitCode(5); return 1;
    case CMD_VERBOSE:
        a.verbose ^= 1;
        showMisc(a.verbose ? "STRMISC_VERBOSE_ON" : "STRMISC_VERBOSE_OFF");
        return 1;
    case CMD_SAVESCORES:
        a.saveScores ^= 1;
        console_AddChatMessage(a.saveScores ? "Save Scores: On" : "Save Scores: Off", 0xFFFFFFFFu, 930);
        return 1;
    case CMD_OVERLAY_MENU: cmdgame_State.game.sendWeaponChoice(param1, param2, param3); return 1;
    case CMD_ATTACHED_PITCH_DEC: a.attachedPitch -= param1; return 1;
    case CMD_ATTACHED_PITCH_INC: a.attachedPitch += param1; return 1;
    case CMD_ATTACHED_YAW_INC:
    case CMD_ATTACHED_YAW_DEC: {
        constexpr int32_t kYawLimit = 0x20000000;  // about 45 degrees
        // Sum and negation are done in 64 bits, so an extreme param1 cannot overflow before the
        // clamp. From 0x1F000000, adding 0x02000000 stops at 0x20000000, an eighth of a turn.
        a.attachedYaw = clampInt(int64_t(a.attachedYaw) + (command == CMD_ATTACHED_YAW_INC ? param1 : -int64_t(param1)),
                                 -kYawLimit, kYawLimit);
        return 1;
    }
    case CMD_PUNT_CRC:
        if (server_IsHost()) cmdgame_State.game.showPuntCounts();
        return 1;
    case CMD_PUNT_LOG:
        if (server_IsHost()) cmdgame_State.game.writePuntLog();
        return 1;
    case CMD_DROP_WEAPON: player_TryDropWeapon(localperson_State.object); return 1;
    case CMD_BRIEFING:
        if (server_IsNetworked()) {
            closeOthersAndToggle(&a.briefing, 2);
        } else if (a.briefing) {
            // Nothing else in this branch clears a.briefing, so closing it depends on
            // cmd_CloseOverlays doing so.
            cmd_CloseOverlays();
        } else {
            cmd_CloseOverlays();
            a.briefing = 2;
            cmdgame_State.game.movePageCursor(0);
        }
        return 1;
    case CMD_STALK:
    case CMD_TALK:
    case CMD_SYS:
        input_CapsLockOff();
        if (command == CMD_STALK && !server_IsNetworked()) return 1;
        // Within the guard time the command is dropped, not delayed, and no prompt opens.
        if (!chatGuardOver()) return 1;
        if (command == CMD_STALK) openChatPrompt("STRMISC_TALKTEAM", console_SendTeamChat);
        else if (command == CMD_TALK) openChatPrompt("STRMISC_TALK", console_SendChat);
        else openChatPrompt("STRMISC_TALK", console_SendSysopChat);
        return 1;
    case CMD_PLAYERLIST_ALT:
        // A host showing the server screen, or without a local player, sends an operator request;
        // all others step through the player list.
        if (server_IsNetworked() && server_IsHost() && (a.serverScreen || !client_HasLocalPlayer)) {
            cmdgame_State.game.sendOperator(102, 0, 0);
        } else {
            cmdgame_State.game.stepPlayerList();
        }
        return 1;
    case CMD_NETDELAY: cmdgame_State.game.setNetDelay(param1); return 1;
    case CMD_TALKRED:
    case CMD_TALKBLUE:
        if (server_IsNetworked() && server_IsHost())
            openChatPrompt(command == CMD_TALKRED ? "STRMISC_TALKRED" : "STRMISC_TALKBLUE",
                           command == CMD_TALKRED ? console_SendRedChat : console_SendBlueChat);
        return 1;
    case CMD_RESETGAMES:
        if (server_IsNetworked() && server_IsHost()) cmdgame_State.game.endMissionNow();
        return 1;
    case CMD_BAN:
        // The host bans the player of the slot itself; a client hands the request to its server.
        if (server_IsNetworked() && server_IsHost()) cmdgame_State.game.banPlayer(param1);
        else cmdgame_State.game.sendOperator(107, param1, 0);
        return 1;
    case CMD_LAST_GAME:
    case CMD_LOCKGAME: {
        if (!server_IsNetworked() || !server_IsHost()) return 1;
        // The reference picks the word, so both switches share the toggle and differ only in their
        // messages.
        int32_t& word = command == CMD_LAST_GAME ? a.lastGame : a.lockGame;
        word ^= 1;
        showMisc(command == CMD_LAST_GAME ? (word ? "STRMISC_LASTGAME_ON" : "STRMISC_LASTGAME_OFF")
                                          : (word ? "STRMISC_LOCKGAME_ON" : "STRMISC_LOCKGAME_OFF"));
        return 1;
    }
    case CMD_REPEATCOMMAND: console_ExecuteLine(console_State.entry.lastLine); return 1;
    case CMD_DEBUG_DISPLAY: a.debugDisplay ^= 4; return 1;
    case CMD_HUDONOFF: cmdgame_State.game.toggleHudMode(); return 1;
    case CMD_POOF: cmdgame_State.game.sendDevRequest(0, 0); return 1;
    case CMD_GHOST: cmdgame_State.game.sendDevRequest(1, 0); return 1;
    case CMD_GPS: a.positionDisplay ^= 1; return 1;
    case CMD_WARP: cmdgame_State.game.sendDevRequest(2, uint32_t(param1)); return 1;
    case CMD_KILL: cmdgame_State.game.sendDevRequest(3, uint32_t(param1)); return 1;
    case CMD_TOGGLE_ITEM:
        // Works as a restart at the place given by param1, counted from 1, but only once the
        // player is dead or the mission is over.
        if (cmdact_PlayerDead() || mission_gameover) restartCommand(param1);
        return 1;
    case CMD_MEDIC_REQ: {
        // A request needs a network game, a dead player and no running countdown. The 310 set
        // below blocks further requests until the count is back to 0.
        if (!server_IsNetworked() || !cmdact_PlayerDead() || a.medicCountdown > 0) return 1;
        uint8_t bytes[2];
        cmdgame_State.game.packDcbIndex(bytes, 2, p);
        cmdgame_State.game.send(46, bytes, 2, 1, 80);
        a.medicCountdown = 310;
        return 1;
    }
    case CMD_LOADOUT_MENU:
    case CMD_LOADOUT_MENU_ALT:
        if (!cmdgame_State.game.startDelay() && !(p && (p->flags & 0x1000000u))) return 1;
        if (fe_IsIngameMenuOpen()) fe_CloseIngameMenu();
        else fe_OpenIngameMenu("kqvovrly.mnu", fe_IngameLoadoutInit);
        return 1;
    case CMD_HELPMAP:
        if (!(server_IsHost() && a.serverScreen)) closeOthersAndToggle(&a.mapHelpPage, 1);
        return 1;
    case CMD_TEAMMATEMENU: cmdgame_State.game.openSquadMenu(p); return 1;
    case CMD_RADARIN:
    case CMD_RADAROUT: {
        // The command map and the HUD radar keep separate scales, and the open one of the two is
        // the one that changes.
        int32_t& scale = a.commandMap ? a.radarScaleMap : a.radarScaleHud;
        // The cast drops the fraction, so a small scale could stick: 40 * 1.02 is 40.8, which
        // becomes 40 again. The lower limit of 4096 prevents that, as there one step up gives
        // 4177.
        scale = clampInt(int64_t(double(scale) * (command == CMD_RADARIN ? 0.98 : 1.02)), 4096, 0x40000);
        return 1;
    }
    case CMD_FULL_RADAR_1: cmdgame_State.game.toggleFullRadar(0); return 1;
    case CMD_FULL_RADAR_2: cmdgame_State.game.toggleFullRadar(1); return 1;
    case CMD_TUNING:
    case CMD_TUNING_UP:
    case CMD_TUNING_DOWN:
    case CMD_TUNING_UP_15:
    case CMD_TUNING_DOWN_15:
    case CMD_TUNING_PREV_KIND:
    case CMD_TUNING_NEXT_KIND:
    case CMD_TUNING_DOWN_UNIT:
    case CMD_TUNING_UP_UNIT: tuning_Command(command); return 1;
    case CMD_VIEW1ST:
        a.viewWord &= ~1;
        // From a chase, fixed or fly-by view the camera comes back to the player's eyes.
        if (cam_State.mode != kCamEye) cam_SetTarget(p, kCamEye);
        a.nudge |= NUDGE_FIRST_PERSON;
        return 1;
    case CMD_VIEWCOCKPIT:
        // Coming from another camera mode only returns to the eyes with bit 1 set. The bit of
        // value 4 flips only when the cockpit view is already showing, so a repeated press
        // switches between its two forms.
        if (cam_State.mode != kCamEye) {
            a.viewWord |= 1;
            cam_SetTarget(p, kCamEye);
        } else if (a.viewWord & 1) {
            a.viewWord ^= 4;
        } else {
            a.viewWord |= 1;
        }
        a.nudge |= NUDGE_COCKPIT;
        return 1;
    case CMD_VIEWCHASE:
        // An outside view is refused while the soldier is flagged as in a building, yet the nudge
        // bit is set either way.
        if (p && !(p->flags & DCB_IN_BUILDING)) cam_SetTarget(p, 1);
        a.nudge |= NUDGE_CHASE;
        return 1;
    case CMD_VIEW_FIXED:
    case CMD_VIEW_FLY_BY:
        if (p && !(p->flags & DCB_IN_BUILDING)) cam_SetTarget(p, command == CMD_VIEW_FIXED ? 2 : 3);
        return 1;
    case CMD_CAMERA_LEFT:
    case CMD_CAMERA_RIGHT:
    case CMD_CAMERA_UP:
    case CMD_CAMERA_DOWN:
    case CMD_CAMERA_ZOOM_IN:
    case CMD_CAMERA_ZOOM_OUT: cameraCommand(command); return 1;
    case CMD_CAMERA_RESTORE: cmdgame_State.game.restoreCamera(); return 1;
    case CMD_SAVE_GAME: quickSave(); return 1;
    case CMD_SHOW_SCORE:
        if (!server_IsNetworked()) closeOthersAndToggle(&a.scorePage, 1);
        return 1;
    case CMD_RENDER_MODELS:
    case CMD_SEGMENTED_MODELS:
    // The command number picks the switch, so these three must stay consecutive, beginning with
    // CMD_RENDER_MODELS.
    case CMD_RENDERER_SWITCH_3: a.rendererSwitches[command - CMD_RENDER_MODELS] ^= 1; return 1;
    default: return 0;
    }
}

// Returns true if the key was used up. The branches go by precedence: quit prompt, emote menu, end
// of mission, then network play, and only the first that applies is tried. A key it does not use
// goes on to the page keys at the end.
bool cmd_PromptKey(int32_t key) {
    CmdActState& a = cmdact_State;
    const char* letters = a.promptLetters;
    auto is = [&](int32_t i) {
        // A lower-case prompt letter also matches its upper-case key code, 32 below: 'y' is 121
        // and matches 89, 'Y'. The cast keeps letters above 127 from turning negative where char
        // is signed.
        return key == uint8_t(letters[i]) || (letters[i] >= 'a' && letters[i] <= 'z' && key == letters[i] - 32);
    };
    const bool slotKey = key >= 49 && key <= 58;
    if (a.quitPrompt) {
        if (is(0)) {
            cmdact_SystemCommand(CMD_EXIT, 0, 0, 0, 0);
            return true;
        }
        if (is(1)) {
            a.quitPrompt = 0;
            return true;
        }
        if (is(2)) {
            cmd_Queue(CMD_RESTART, 0, 0, 0, 0);
            return true;
        }
        if (slotKey) {
            // A slot key answers the prompt: the saved game loads and the prompt closes.
            a.quitPrompt = 0;
            loadSlot(key);
            return true;
        }
    } else if (a.emoteMenu) {
        if (key >= 49 && key <= 57) {
            cmdgame_State.game.sendEmote(key - 48);
            a.emoteMenu = 0;
            return true;
        }
    } else if (mission_gameover) {
        // A network game that is not co-operative offers score pages and statistics at its end;
        // all others offer loading, restarting and leaving.
        if (server_IsNetworked() && !cmdgame_State.game.coop()) {
            if (key == kVirtualKeyPageUp || key == kVirtualKeyPageDown) {
                cmdgame_State.game.changeScorePage(key == kVirtualKeyPageUp ? -1 : 1);
                return true;
            }
            if (is(3)) {
                cmdgame_State.game.toggleAdvancedStats();
                return true;
            }
            if (is(4)) {
                cmdgame_State.game.writeStatsFile();
                return true;
            }
        } else {
            if (slotKey) {
                loadSlot(key);
                return true;
            }
            if (is(2)) {
                cmd_Queue(CMD_RESTART, 0, 0, 0, 0);
                return true;
            }
            if (key == 13) {
                mission_SetExitCode(1);
                return true;
            }
            // Reported as used although nothing is done, so escape has no effect at this point.
            if (key == 27) return true;
        }
    } else if (server_IsNetworked()) {
        if (cmdgame_State.game.playerListPage() == 1 && (key == kVirtualKeyPageUp || key == kVirtualKeyPageDown)) {
            cmdgame_State.game.togglePlayerListColumn();
            return true;
        }
        if (cmdact_PlayerDead()) {
            if (key == 0x20) {
                cmd_Queue(CMD_RESTART, 0, 0, 0, 0);
                return true;
            }
            // A dead player picks a restart place by letter, and only an object on the player's
            // own side is accepted. The queued number is one higher than the list index, because 0
            // means no choice: 'C' checks object 2 and queues 3.
            if (key >= 'A' && key <= 'Z') {
                const DCB* o = world_GetStaticListObject(key - 'A');
                if (o && localperson_State.object && o->side == localperson_State.object->side) {
                    cmd_Queue(CMD_RESTART, 0, key - 'A' + 1, 0, 0);
                    return true;
                }
            }
        }
        if (key == 13 && ((server_IsHost() && a.serverScreen) || !client_HasLocalPlayer)) {
            cmdgame_State.game.toggleServerDisplay();
            return true;
        }
    }
    if (key == kVirtualKeyPageUp || key == kVirtualKeyPageDown) {
        const int32_t step = key == kVirtualKeyPageUp ? -1 : 1;
        if (a.helpPage) {
            // The help page takes 0 for back and 1 for forward, whereas the briefing cursor takes
            // -1 and 1.
            cmdgame_State.game.stepHelpPage(key == kVirtualKeyPageUp ? 0 : 1);
            return true;
        }
        if (a.briefing) {
            cmdgame_State.game.movePageCursor(step);
            return true;
        }
    }
    return false;
}

// Switches the panel on or off, moves through kinds 0 to 17 with wrap-around, or steps the value
// of the chosen kind. While the panel is off only CMD_TUNING has an effect, and kinds missing from
// the switch have no value to step.
void tuning_Command(int32_t command) {
    TuningPanel& t = cmdact_State.tuning;
    if (command == CMD_TUNING) {
        t.on = !t.on;
        return;
    }
    if (!t.on) return;
    if (command == CMD_TUNING_PREV_KIND) {
        t.kind = t.kind == 0 ? 17 : t.kind - 1;
        return;
    }
    if (command == CMD_TUNING_NEXT_KIND) {
        t.kind = t.kind == 17 ? 0 : t.kind + 1;
        return;
    }
    int32_t* value = nullptr;
    int64_t limit = INT32_MAX;  // kind 5 has none
    switch (t.kind) {
    case 5: value = &t.a; break;
    case 7:
    case 8:
        value = &t.b;
        limit = 1200;
        break;
    case 9:
        value = &t.c;
        limit = int64_t(itemdef_Count()) - 1;
        break;
    case 10:
        value = &t.d;
        limit = 256;
        break;
    case 11:
        value = &t.e;
        limit = int64_t(event_Count()) - 1;
        break;
    case 12:
        // Kinds 12 and 13 edit the same value under different limits. With 140 set under kind 12,
        // a step up under kind 13 brings it to 100, but a step down gives 139, because the upper
        // limit is applied only to upward steps.
        value = &t.f;
        limit = 150;
        break;
    case 13:
        value = &t.f;
        limit = 100;
        break;
    case 14:
        value = &t.g;
        limit = 2999;
        break;
    default: return;
    }
    static const int32_t kSteps[] = {1, -1, 15, -15, 0, 0, -65536, 65536};  // CMD_TUNING_UP .. CMD_TUNING_UP_UNIT
    // The table is indexed by distance from CMD_TUNING_UP, so its order must follow the command
    // numbers. The two zeros stand for the previous and next kind commands, which have already
    // returned above.
    const int64_t step = kSteps[command - CMD_TUNING_UP];
    // The 64-bit sum cannot overflow even near INT32_MAX. Large steps end at the bounds: for kind
    // 7, 10 + 65536 becomes 1200, and 10 - 65536 becomes 0.
    int64_t v = int64_t(*value) + step;
    if (step > 0 && v > limit) v = limit;  // a list without entries: -1, then 0 below
    if (v < 0) v = 0;
    *value = int32_t(v);
}
