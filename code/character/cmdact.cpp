#include "character/cmdact.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "ai/ai.h"
#include "ai/cmdlink.h"
#include "character/cmd.h"
#include "character/console.h"
#include "character/player_local.h"
#include "engine/input.h"
#include "engine/math.h"
#include "engine/sys.h"
#include "engine/text.h"
#include "engine/wsnd.h"
#include "frontend/controls.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "hud/cmdlink.h"
#include "mission/cmdlink.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "multiplayer/client.h"
#include "multiplayer/cmdlink.h"
#include "net/netmode.h"
#include "render/optics.h"
#include "weapons/ammopool.h"
#include "weapons/soundsets.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "world/cam.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/services.h"
#include "world/class_fns.h"

CmdActState cmdact_State;

namespace {

constexpr uint32_t kItemNoStance = 0x20;       // the ridden item refuses stance changes and emotes
constexpr uint32_t kItemPlayerControl = 0x40;  // the rider's view comes from the item's camera point
constexpr int32_t kPitchLimit = 954437120;     // 80 degrees
constexpr int32_t kPronePitchLimit = 477218560;  // 40 degrees
constexpr int32_t kCamPitchLow = int32_t(0xD0000000u), kCamPitchHigh = 0x40000000;
constexpr int32_t kCamDistanceLow = 0x8000, kCamDistanceHigh = 0x2000000;
constexpr int32_t kChatGuardTicks = 9;
constexpr int32_t kThrowFullTicks = 93;
constexpr int32_t kVirtualKeyPageUp = 0x21, kVirtualKeyPageDown = 0x22;

DCB* player() { return player_State.object; }
void play2D(SndTrigSet* set) {
    if (set) wsnd_Play2D(set);
}
int32_t clampInt(int64_t v, int64_t low, int64_t high) { return int32_t(v < low ? low : v > high ? high : v); }

// A text of the "Misc" section shown in the chat area.
void showMisc(const char* key) { console_AddChatMessage(text_Get("Misc", key), 0xFFFFFFFFu, 930); }
void showMiscValue(const char* key, int32_t value) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", value);
    console_AddChatMessage(text_FillTemplate(text_Get("Misc", key), number, nullptr, nullptr), 0xFFFFFFFFu, 930);
}

bool ridesNoStanceItem(const DCB* p) {
    return p && p->riding && p->riding->def && (p->riding->def->attributes & kItemNoStance);
}

void openChatPrompt(const char* key, ConsoleCallback callback) {
    console_BeginInput(text_Get("Misc", key), "", callback, 60);
}

// The 9-tick guard after a chat line was sent.
bool chatGuardOver() { return int64_t(mission_tick) - console_State.lastChatTick >= kChatGuardTicks; }

void closeOthersAndToggle(int32_t* overlay, int32_t onValue) {
    const int32_t was = *overlay;
    cmd_CloseOverlays();
    *overlay = was ? 0 : onValue;
}

// Sends a stance request: the server's answer sets the crouched and prone states.
void sendStance(int32_t stance) {
    uint8_t bytes[2];
    client_PackShort(bytes, 2, int16_t(stance));
    client_Send(29, bytes, 2, 1, 80);
}

bool soldierCommand(DCB* p, int32_t command, int32_t param1, int32_t param3, int32_t alternate) {
    CmdActState& a = cmdact_State;
    const bool binoculars = a.binocularsInUse != 0;
    const bool frozen = cmd_State.cheatWord & CHEAT_FROZEN;
    switch (command) {
        case 6: player_ToggleScope(); return true;
        case 14: a.viewSetting ^= 1; return true;
        case 17: a.viewWord = (a.viewWord + 1) & 3; return true;
        case 27:
            a.hudDetail = (a.hudDetail + 1) & 3;
            hud_SetDeclutter(a.hudDetail);
            return true;
        case 35:
            if (!a.throwStart) a.binocularsRequested = !a.binocularsRequested;
            return true;
        case 38:
            a.commandMapMode = (a.commandMapMode + 1) % 3;
            a.commandMap = a.commandMapMode == 2;  // the full-screen map takes the mouse
            return true;
        case 51:
            a.nightVision = a.nightVision ? 0 : 1;
            play2D(a.nightVision ? cmdact_State.sounds.nightVisionOn : cmdact_State.sounds.nightVisionOff);
            return true;
        case 59:
            a.scopeScale = clampInt(param1 ? param1 : a.scopeScale + (alternate ? -16 : 16), 128, 511);
            showMiscValue("STRMISC_SCOPESCALE", a.scopeScale);
            return true;
        case 62: a.nightVision = 2; return true;
        case 120: player_RestockWeapons(p); return true;
        case 121:
            cmd_State.cheatWord ^= CHEAT_INFINITE_AMMO;
            player_RestockWeapons(p);
            if (cmd_State.cheatWord & CHEAT_INFINITE_AMMO) showMisc("STRMISC_INFAMMO");
            return true;
        case 122: p->hit_points = 0x4000; return true;
        case 123: cmd_State.cheatWord ^= CHEAT_UNSEEN; return true;
        case 124: server_SetFireMissionCount(8); return true;
        case 125: p->meter2 = 8192; return true;
        case 147: a.intent |= INTENT_LEAN_RIGHT; return true;
        case 148: a.intent |= INTENT_LEAN_LEFT; return true;
        case 149: {
            if (binoculars) return true;
            const WeaponDef* w = player_CurrentWeaponDef();
            if (w && w->category >= 0 && w->category <= 9) {
                mission_WeaponFired[w->category] = 1;
                if (mission_BlockFire[w->category]) return true;
            }
            wpn_RequestFire(player_CurrentSlot());
            return true;
        }
        case 150: {
            if (binoculars) return true;
            const WeaponDef* w = player_CurrentWeaponDef();
            if (!a.throwStart || !w || w->weaponClass != 3) return false;
            double strength = double(int64_t(mission_tick) - a.throwStart) / kThrowFullTicks;
            strength = strength < 0.1 ? 0.1 : strength > 1.0 ? 1.0 : strength;
            a.throwStart = 0;
            a.throwStrength = int32_t(strength * 255);
            wpn_Trigger(player_CurrentSlot(), 150, a.throwStrength);
            return true;
        }
        case 151:
            if (!frozen) {
                if (p->riding) seat_Use(p);
                else a.intent |= INTENT_BACK;
            }
            input_ScrollLockOff();
            return true;
        case 152:
            if (frozen) return true;
            if (p->attach_to && ai_MayLeaveStation(p->attach_to)) seat_RequestLeave(p, p->attach_to, 0);
            if (p->riding && param3 == 0) {
                seat_Use(p);
                input_ScrollLockOff();
            } else {
                a.intent |= INTENT_FORWARD;
                if (param3 == 0) input_ScrollLockOff();
            }
            return true;
        case 153: a.intent |= INTENT_JUMP; return true;
        case 154:
        case 155:
            if (!frozen) a.intent |= command == 154 ? INTENT_LOOK_DOWN : INTENT_LOOK_UP;
            return true;
        case 156:
        case 157:
            if (!frozen) {
                if (p->riding) seat_Use(p);
                else a.intent |= command == 156 ? INTENT_LEFT : INTENT_RIGHT;
            }
            input_ScrollLockOff();
            return true;
        case 158: a.intent |= INTENT_TURN_LEFT; return true;
        case 159: a.intent |= INTENT_TURN_RIGHT; return true;
        case 161: p->pitch = 0; return true;
        case 164: {
            const int32_t high = player_State.modeWords[1] ? kPronePitchLimit : kPitchLimit;
            p->pitch = clampInt(int64_t(p->pitch) + int64_t(param1) * 65536, -kPitchLimit, high);
            return true;
        }
        case 165: p->pitch = int32_t(uint32_t(p->pitch) - uint32_t(param1) * 65536u); return true;
        case 166: p->yaw = int32_t(uint32_t(p->yaw) - uint32_t(param1) * 65536u); return true;
        case 167: p->yaw = int32_t(uint32_t(p->yaw) + uint32_t(param1) * 65536u); return true;
        case 168: a.intent |= INTENT_SPEED; return true;
        case 170:
        case 171:
        case 173: {
            if (ridesNoStanceItem(p)) return true;
            int32_t stance = command;
            if (command == 170 && player_State.modeWords[0]) stance = 173;
            if (command == 171 && player_State.modeWords[1]) stance = 173;
            sendStance(stance);
            return true;
        }
        case 176:
            input_ScrollLockOff();
            if (!binoculars) seat_Use(p);
            return true;
        case 201: case 202: case 203: case 204: case 205: case 206: case 207: case 208: case 209:
            if (!binoculars) player_SelectGroup((command - 200) * kRanksPerCategory);
            return true;
        case 210: {
            if (binoculars) return true;
            InventorySlot* s = player_CurrentSlot();
            const WeaponDef* w = player_CurrentWeaponDef();
            if (!w) return true;
            const int32_t loaded = (w->clipSlot > 0 && w->clipSlot < kClipSlotCount) ? wpn_LocalPools.clipSlots[w->clipSlot] : s->clip;
            if (loaded != w->clipSize && wpn_PeekAmmo(w->ammoClass, p) > 0) wpn_RequestReload(s);
            return true;
        }
        case 211: {
            if (binoculars) return true;
            const WeaponDef* w = player_CurrentWeaponDef();
            if (optics_IsActive() && w && w->maxZeroStep != 0) player_ZoomStep(alternate ? 1 : -1);
            else player_CycleSlot(alternate ? -1 : 1);
            return true;
        }
        case 212: player_AdjustScopeZero(alternate ? -1 : 1); return true;
        case 214: player_ZoomStep(alternate ? -1 : 1); return true;
        case 215: a.dotSize = (a.dotSize + 1) % 3; return true;
        case 218: ai_TeamAttackRoom(p); return true;
        case 219: {
            InventorySlot* s = player_CurrentSlot();
            if (s && s->state == kStateReload) {
                cmd_QueueNext(219, 0, param1, 0, 0);
                return true;
            }
            InventorySlot* special = player_SpecialSlot();
            if (special && !player_SwitchPending() && !p->riding && s != special) {
                a.remembered = s;
                a.rememberedSlot = 1;
                if (special->def) player_ApplySlot(special);
                else play2D(cmdact_State.sounds.refusal);
                a.binocularsRequested = a.binocularsInUse = 0;
            }
            return true;
        }
        case 220: {
            InventorySlot* s = player_CurrentSlot();
            if (s && s->state == kStateReload) {
                cmd_QueueNext(220, 0, param1, 0, 0);
                return true;
            }
            if (a.rememberedSlot && !p->riding) {
                auto* remembered = static_cast<InventorySlot*>(a.remembered);
                if (remembered && remembered->def) {
                    player_ApplySlot(remembered);
                } else {
                    play2D(cmdact_State.sounds.refusal);
                }
                a.remembered = nullptr;
                a.rememberedSlot = 0;
                a.binocularsRequested = a.binocularsInUse = 0;
            }
            return true;
        }
        case 425: cmd_Queue(152, 0, 0, 0, 1); return true;
        case 160: case 162: case 172: return true;
        default: return false;
    }
}

// Direction codes by the movement nibble (1 forward, 2 back, 4 left, 8 right); -1 none.
constexpr int8_t kDirection[16] = {-1, 0, 4, -1, 2, 1, 3, 2, 6, 7, 5, 6, -1, 0, 4, -1};

void openQuitPrompt() {
    cmd_CloseOverlays();
    cmdact_State.quitPrompt = 1;
}

void escapeCommand() {
    CmdActState& a = cmdact_State;
    if (!server_Networked() && mission_gameover) return;
    if (mission_paused || cine_Hold) mission_paused = cine_Hold = 0;
    else if (a.emoteMenu) a.emoteMenu = 0;
    else if (a.quitPrompt) a.quitPrompt = 0;
    else if (a.recentMessages) a.recentMessages = 0;
    else if (a.helpPage) a.helpPage = 0;
    else if (a.briefing) a.briefing = 0;
    else if (hud_FullRadar[0] || hud_FullRadar[1]) hud_FullRadar[0] = hud_FullRadar[1] = 0;
    else if (a.commandMap && !client_GetStartDelay()) a.commandMap = a.commandMapMode = 0;
    else openQuitPrompt();
}

void restartCommand(int32_t param1) {
    if (cine_Hold) cmd_Queue(83, 0, 0, 0, 0);
    dlg_Reset();
    int32_t index = 0;
    if (param1 > 0) {
        const DCB* o = world_GetStaticListObject(param1 - 1);
        index = o ? dcb_PersonIndex(o) : 0;  // outside the static list: 0
    }
    uint8_t bytes[2];
    client_PackShort(bytes, 2, int16_t(index));
    client_Send(12, bytes, 2, 1, 80);
}

void quickSave() {
    if (server_Networked() || !mission_SavingAllowed) return;
    if (int64_t(mission_tick) - cmdact_State.lastQuickSave <= 185) return;
    cmdact_State.lastQuickSave = mission_tick;
    if (save_SlotCounters[0] == save_SlotCounters[1]) save_DeleteSlots();
    world_QuickSave(text_Get("Overlays", "VIRAVIV_SLOT"));
}

void loadSlot(int32_t key) {
    char name[32];
    save_MakeSlotName(key - 48, name, sizeof name);
    world_QuickLoad(name);
}

void cameraCommand(int32_t command) {
    CmdActState& a = cmdact_State;
    if (cmdact_State.tuning.on) return;
    switch (command) {
        case 410: a.nudge |= NUDGE_LEFT; break;
        case 411: a.nudge |= NUDGE_RIGHT; break;
        case 412:
        case 413:
            cam_State.orbit_pitch = clampInt(int64_t(cam_State.orbit_pitch) + (command == 412 ? -0x800000 : 0x800000), kCamPitchLow, kCamPitchHigh);
            a.nudge |= command == 412 ? NUDGE_UP : NUDGE_DOWN;
            break;
        default: {
            const int64_t step = cam_State.distance / 64 > 0x800 ? cam_State.distance / 64 : 0x800;
            cam_State.distance = clampInt(int64_t(cam_State.distance) + (command == 414 ? -step : step), kCamDistanceLow, kCamDistanceHigh);
            a.nudge |= command == 414 ? NUDGE_ZOOM_IN : NUDGE_ZOOM_OUT;
        }
    }
}

}  // namespace

void cmdact_Reset() { cmdact_State = CmdActState{}; }

void cmdact_MissionStart() {
    static const char* const keys[5] = {"STRKEYPRESS_YES", "STRKEYPRESS_NO", "STRKEYPRESS_RESTART", "STRKEYPRESS_ADVANCED",
                                        "STRKEYPRESS_SAVE"};
    static const char defaults[5] = {'Y', 'N', 'R', 'A', 'S'};
    for (int32_t i = 0; i < 5; ++i) {
        const char* t = text_Get("KeyPress", keys[i]);
        cmdact_State.promptLetters[i] = (t && t[0]) ? t[0] : defaults[i];
    }
    // The leave, night-vision and refusal sounds are world sound sets of these names; a bank without
    // one leaves that sound silent.
    cmdact_State.sounds = {wpnsnd_Find(kCmdSoundLeave), wpnsnd_Find(kCmdSoundNightVisionOn), wpnsnd_Find(kCmdSoundNightVisionOff),
                  wpnsnd_Find(kCmdSoundRefusal)};
}

bool cmdact_PlayerDead() {
    const DCB* p = player_State.object;
    return !p || (p->flags & DCB_DESTROYED);
}

int32_t player_TroopCommand(DCB* object, int32_t command, int32_t param1, int32_t, int32_t param3) {
    if (!object) return 0;
    return soldierCommand(object, command, param1, param3, cmd_CurrentAlternate()) ? 1 : 0;
}

void player_TroopFrame(DCB* object) {
    CmdActState& a = cmdact_State;
    const uint32_t m = (a.intent >> 1) & 15;
    if (m) a.binocularsRequested = a.binocularsInUse = 0;
    player_ScopeMovement(m != 0);
    const int32_t direction = kDirection[m];
    const bool modifier = a.intent & INTENT_SPEED;
    uint32_t speed = 0;
    if (direction >= 0) speed = modifier ? 2 : 1;
    else if (modifier && m == 0) speed = 2;
    uint32_t flags = (direction >= 0 ? uint32_t(direction) : 0u) | speed << 19;
    const bool prone = player_State.modeWords[1] != 0;
    if (prone) flags |= PFLAG_PRONE;
    if (player_State.modeWords[0]) flags |= PFLAG_CROUCH;
    if ((a.intent & INTENT_JUMP) && !prone) flags |= PFLAG_JUMP;
    if (a.intent & INTENT_LEAN_LEFT) flags |= PFLAG_LEAN_LEFT;
    if (a.intent & INTENT_LEAN_RIGHT) flags |= PFLAG_LEAN_RIGHT;
    if (a.intent & INTENT_TURN_LEFT) flags |= PFLAG_TURN_LEFT;
    if (a.intent & INTENT_TURN_RIGHT) flags |= PFLAG_TURN_RIGHT;
    if (a.intent & INTENT_LOOK_UP) flags |= PFLAG_LOOK_UP;
    if (a.intent & INTENT_LOOK_DOWN) flags |= PFLAG_LOOK_DOWN;
    if (object) object->person_flags = flags;
}

int32_t player_GetView(DCB* object, PosRecord* eye) {
    if (!object || !eye) return 0;
    DCB* ridden = object->riding;
    if (ridden && ridden->def && (ridden->def->attributes & kItemPlayerControl)) {
        const ModelNode* model = ridden->def->virtualDisplayModel ? ridden->def->virtualDisplayModel : ridden->model;
        const ModelPoint* camera = nullptr;
        const ModelPoint* control = nullptr;
        for (int32_t n = 1; model && !camera; ++n) {
            const ModelPoint* pt = model_GetPoint(model, n);
            if (!pt) break;
            char name[sizeof pt->name + 1];
            std::memcpy(name, pt->name, sizeof pt->name);
            name[sizeof pt->name] = 0;
            if (strcasecmp(name, "camera") == 0) camera = pt;
            else if (strcasecmp(name, "control") == 0) control = pt;
        }
        const ModelPoint* chosen = camera ? camera : control;
        if (!chosen) return 0;
        dcb_RefreshMatrix(ridden);
        const PosRecord placement{ridden->pos[0], ridden->pos[1], ridden->pos[2], ridden->yaw, ridden->pitch, ridden->roll};
        FixVec at{};
        model_GetPointPos(&at, &placement, nullptr, chosen, model);
        *eye = {at.x, at.y, at.z, ridden->yaw, ridden->pitch, ridden->roll};
        return 1;
    }
    if (!optics_IsActive()) return 0;
    *eye = {object->pos[0] + object->body_box[0], object->pos[1] + object->body_box[1], object->pos[2] + object->body_box[2],
            object->yaw, object->pitch, object->roll};
    return 1;
}

void cmdact_RightPress() {
    const WeaponDef* w = player_CurrentWeaponDef();
    InventorySlot* s = player_CurrentSlot();
    if (w && w->weaponClass == 3 && wpn_HasAmmo(s, player()) && wpn_CanTrigger(s)) cmdact_State.throwStart = mission_tick ? mission_tick : 1;
    else cmdact_State.throwStart = 0;
}

int32_t cmdact_SystemCommand(int32_t command, int32_t param1, int32_t param2, int32_t param3, int32_t alternate) {
    CmdActState& a = cmdact_State;
    DCB* p = player();
    switch (command) {
        case 1:
            input_CapsLockOff();
            console_BeginInput(text_Get("Misc", "STRMISC_ENTERCMD"), "", [](const char* t) { console_ExecuteLine(t); }, 60);
            return 1;
        case 2: shot_TakeScreenshot(); return 1;
        case 3:
            mission_State = 1;
            play2D(cmdact_State.sounds.leave);
            return 1;
        case 4: mission_State = 2; return 1;
        case 8: a.nodeDisplay ^= 1; return 1;
        case 9: closeOthersAndToggle(&a.helpPage, 1); return 1;
        case 10: fe_Controls.invertMouse = !fe_Controls.invertMouse; return 1;
        case 11: {
            static const uint32_t colours[6] = {0xFFFFFFFFu, 0xFFFF8080u, 0xFF80FF80u, 0xFF8080FFu, 0xFFFFFF80u, 0xFF80FFFFu};
            a.colourChoice = (a.colourChoice + 1) % 6;
            a.textColour = colours[a.colourChoice];
            return 1;
        }
        case 12: a.serverScreen ^= 1; server_ScreenShown = a.serverScreen; return 1;
        case 13: restartCommand(param1); return 1;
        case 20:
            fe_Controls.mouseScale = clampInt(param1 ? param1 : fe_Controls.mouseScale + (alternate ? -16 : 16), 1, 511);
            showMiscValue("STRMISC_MOUSESCALE", fe_Controls.mouseScale);
            return 1;
        case 21: escapeCommand(); return 1;
        case 29: a.settingWords[0] ^= 1; return 1;
        case 36: a.settingWords[1] ^= 1; return 1;
        case 52: a.settingWords[2] ^= 1; return 1;
        case 389: a.settingWords[3] ^= 1; return 1;
        case 32: player_CycleMarker(alternate ? -1 : 1); return 1;
        case 33:
            if (!server_Networked() && p) dcb_Drop(p);
            return 1;
        case 34:
            if (server_Networked()) return 1;
            mission_paused = !mission_paused;
            a.quitPrompt = 0;
            input_FlushKeys();
            return 1;
        case 39: a.recentMessages ^= 1; return 1;
        case 40:
            if (!server_Networked() || !client_HasLocalPlayer) return 1;
            a.friendlyTags = (a.friendlyTags + 1) % 3;
            showMisc(a.friendlyTags == 1 ? "STRMISC_FRIENDLYTAGS_FULL" : a.friendlyTags == 2 ? "STRMISC_FRIENDLYTAGS_BRIEF"
                                                                                              : "STRMISC_FRIENDLYTAGS_OFF");
            return 1;
        case 41: closeOthersAndToggle(&a.objectives, 0xFF); return 1;
        case 42: player_CycleObjective(alternate ? -1 : 1); return 1;
        case 43:
            if (!ridesNoStanceItem(p)) closeOthersAndToggle(&a.emoteMenu, 1);
            return 1;
        case 44: client_SendOperator(44, param1, 0); return 1;
        case 45: client_SendOperator(45, param1, param2); return 1;
        case 46: mission_State = 5; return 1;
        case 47:
            a.verbose ^= 1;
            showMisc(a.verbose ? "STRMISC_VERBOSE_ON" : "STRMISC_VERBOSE_OFF");
            return 1;
        case 48:
            a.saveScores ^= 1;
            console_AddChatMessage(a.saveScores ? "Save Scores: On" : "Save Scores: Off", 0xFFFFFFFFu, 930);
            return 1;
        case 50:
            if (server_Networked()) {
                if (param1 >= 0 && param2 >= 0 && param3 >= 0) client_SendOperator(22, param1, param2);
            } else {
                player_ToggleOverlayMenu();
            }
            return 1;
        case 53: a.attachedPitch -= param1; return 1;
        case 54: a.attachedPitch += param1; return 1;
        case 55:
        case 56: {
            constexpr int32_t kYawLimit = 0x20000000;  // about 45 degrees
            a.attachedYaw = clampInt(int64_t(a.attachedYaw) + (command == 55 ? param1 : -int64_t(param1)), -kYawLimit, kYawLimit);
            return 1;
        }
        case 57: client_SendOperator(57, param1, 0); return 1;
        case 58: client_SendOperator(58, 0, 0); return 1;
        case 60: player_TryDropWeapon(player_State.object); return 1;
        case 63:
            if (server_Networked()) {
                closeOthersAndToggle(&a.briefing, 2);
            } else if (a.briefing) {
                cmd_CloseOverlays();
            } else {
                cmd_CloseOverlays();
                a.briefing = 2;
                ovl_MoveSlotCursor(0);
            }
            return 1;
        case 100:
        case 101:
        case 134:
            input_CapsLockOff();
            if (command == 100 && !server_Networked()) return 1;
            if (!chatGuardOver()) return 1;
            if (command == 100) openChatPrompt("STRMISC_TALKTEAM", console_SendTeamChat);
            else if (command == 101) openChatPrompt("STRMISC_TALK", console_SendChat);
            else openChatPrompt("STRMISC_TALK", console_SendSysopChat);
            return 1;
        case 102:
            if (server_Networked() && server_IsHost() && (a.serverScreen || !client_HasLocalPlayer)) {
                client_SendOperator(102, 0, 0);
            } else {
                client_PlayerListPage = (client_PlayerListPage + 1) % 3;
                if (client_PlayerListPage == 1) client_PlayerListColumn = 0;
            }
            return 1;
        case 103: server_SetNetDelay(param1); return 1;
        case 104:
        case 105:
            if (server_Networked() && server_IsHost())
                openChatPrompt(command == 104 ? "STRMISC_TALKRED" : "STRMISC_TALKBLUE",
                               command == 104 ? console_SendRedChat : console_SendBlueChat);
            return 1;
        case 106:
            if (server_Networked() && server_IsHost()) client_SendOperator(106, 0, 0);
            return 1;
        case 107: client_SendOperator(107, param1, 0); return 1;
        case 108:
        case 119: {
            if (!server_Networked() || !server_IsHost()) return 1;
            int32_t& word = command == 108 ? a.lastGame : a.lockGame;
            word ^= 1;
            showMisc(command == 108 ? (word ? "STRMISC_LASTGAME_ON" : "STRMISC_LASTGAME_OFF")
                                    : (word ? "STRMISC_LOCKGAME_ON" : "STRMISC_LOCKGAME_OFF"));
            return 1;
        }
        case 126: console_ExecuteLine(console_State.entry.lastLine); return 1;
        case 127: a.debugDisplay ^= 4; return 1;
        case 128: hud_On = !hud_On; return 1;
        case 129: client_SendOperator(56, (cmd_State.cheatWord & CHEAT_UNSEEN) ? 0 : 1, 0); return 1;
        case 131: {
            const int32_t v = (cmd_State.cheatWord & CHEAT_UNSEEN) && p && (p->flags & DCB_HELD) ? 0 : 1;
            client_SendOperator(56, v, v);
            return 1;
        }
        case 130: a.positionDisplay ^= 1; return 1;
        case 132: client_SendOperator(59, param1, 0); return 1;
        case 133: client_SendOperator(65, param1, 0); return 1;
        case 163:
            if (cmdact_PlayerDead() || mission_gameover) restartCommand(param1);
            return 1;
        case 216: {
            if (!server_Networked() || !cmdact_PlayerDead() || a.medicCountdown > 0) return 1;
            uint8_t bytes[2];
            client_PackDcbIndex(bytes, 2, p);
            client_Send(46, bytes, 2, 1, 80);
            a.medicCountdown = 310;
            return 1;
        }
        case 217:
        case 493:
            if (!client_GetStartDelay() && !(p && (p->flags & 0x1000000u))) return 1;
            if (fe_IngameMenuOpen()) fe_CloseIngameMenu();
            else fe_OpenIngameMenu("kqvovrly.mnu");
            return 1;
        case 234:
            if (!(server_IsHost() && a.serverScreen)) closeOthersAndToggle(&a.mapHelpPage, 1);
            return 1;
        case 300: wing_OpenMenu(p); return 1;
        case 360:
        case 361: {
            int32_t& scale = a.commandMap ? a.radarScaleMap : a.radarScaleHud;
            scale = clampInt(int64_t(double(scale) * (command == 360 ? 0.98 : 1.02)), 4096, 0x40000);
            return 1;
        }
        case 362: hud_FullRadar[0] ^= 1; return 1;
        case 363: hud_FullRadar[1] ^= 1; return 1;
        case 380: case 381: case 382: case 383: case 384: case 385: case 386: case 387: case 388:
            tuning_Command(command);
            return 1;
        case 401:
            a.viewWord &= ~1;
            if (cam_TargetCameraMode) cam_SetTarget(p, 0);
            a.nudge |= NUDGE_FIRST_PERSON;
            return 1;
        case 402:
            if (cam_TargetCameraMode) {
                a.viewWord |= 1;
                cam_SetTarget(p, 0);
            } else if (a.viewWord & 1) {
                a.viewWord ^= 4;
            } else {
                a.viewWord |= 1;
            }
            a.nudge |= NUDGE_COCKPIT;
            return 1;
        case 403:
            if (p && !(p->flags & DCB_IN_BUILDING)) cam_SetTarget(p, 1);
            a.nudge |= NUDGE_CHASE;
            return 1;
        case 404:
        case 405:
            if (p && !(p->flags & DCB_IN_BUILDING)) cam_SetTarget(p, command == 404 ? 2 : 3);
            return 1;
        case 410: case 411: case 412: case 413: case 414: case 415: cameraCommand(command); return 1;
        case 416: mission_RestoreCamera(); return 1;
        case 420: quickSave(); return 1;
        case 422:
            if (!server_Networked()) closeOthersAndToggle(&a.scorePage, 1);
            return 1;
        case 490: case 491: case 492: a.rendererSwitches[command - 490] ^= 1; return 1;
        default: return 0;
    }
}

bool cmd_PromptKey(int32_t key) {
    CmdActState& a = cmdact_State;
    const char* letters = a.promptLetters;
    auto is = [&](int32_t i) { return key == uint8_t(letters[i]) || (letters[i] >= 'a' && letters[i] <= 'z' && key == letters[i] - 32); };
    const bool slotKey = key >= 49 && key <= 58;
    if (a.quitPrompt) {
        if (is(0)) { cmdact_SystemCommand(3, 0, 0, 0, 0); return true; }
        if (is(1)) { a.quitPrompt = 0; return true; }
        if (is(2)) { cmd_Queue(13, 0, 0, 0, 0); return true; }
        if (slotKey) { loadSlot(key); return true; }
    } else if (a.emoteMenu) {
        if (key >= 49 && key <= 57) {
            client_SendOperator(19, key - 48, 0);
            a.emoteMenu = 0;
            return true;
        }
    } else if (mission_gameover) {
        if (server_Networked() && !client_Coop) {
            if (key == kVirtualKeyPageUp || key == kVirtualKeyPageDown) { ovl_ScorePage += key == kVirtualKeyPageUp ? -1 : 1; return true; }
            if (is(3)) { ovl_AdvancedStats ^= 1; return true; }
            if (is(4)) { ovl_WriteStatsFile(); return true; }
        } else {
            if (slotKey) { loadSlot(key); return true; }
            if (is(2)) { cmd_Queue(13, 0, 0, 0, 0); return true; }
            if (key == 13) { mission_State = 1; return true; }
            if (key == 27) return true;
        }
    } else if (server_Networked()) {
        if (client_PlayerListPage == 1 && (key == kVirtualKeyPageUp || key == kVirtualKeyPageDown)) {
            client_PlayerListColumn ^= 1;
            return true;
        }
        if (cmdact_PlayerDead()) {
            if (key == 0x20) { cmd_Queue(13, 0, 0, 0, 0); return true; }
            if (key >= 'A' && key <= 'Z') {
                const DCB* o = world_GetStaticListObject(key - 'A');
                if (o && player_State.object && o->side == player_State.object->side) {
                    cmd_Queue(13, 0, key - 'A' + 1, 0, 0);
                    return true;
                }
            }
        }
        if (key == 13 && ((server_IsHost() && a.serverScreen) || !client_HasLocalPlayer)) {
            server_DisplaySwitch ^= 1;
            return true;
        }
    }
    if (key == kVirtualKeyPageUp || key == kVirtualKeyPageDown) {
        const int32_t step = key == kVirtualKeyPageUp ? -1 : 1;
        if (a.helpPage) { keyhelp_StepPage(step); return true; }
        if (a.briefing) { ovl_MoveSlotCursor(step); return true; }
    }
    return false;
}

void tuning_Command(int32_t command) {
    TuningPanel& t = cmdact_State.tuning;
    if (command == 380) {
        t.on = !t.on;
        return;
    }
    if (!t.on) return;
    if (command == 385) { t.kind = t.kind == 0 ? 17 : t.kind - 1; return; }
    if (command == 386) { t.kind = t.kind == 17 ? 0 : t.kind + 1; return; }
    int32_t* value = nullptr;
    int64_t limit = INT32_MAX;  // kind 5 has none
    switch (t.kind) {
        case 5: value = &t.a; break;
        case 7: case 8: value = &t.b; limit = 1200; break;
        case 9: value = &t.c; limit = int64_t(itemdef_Count()) - 1; break;
        case 10: value = &t.d; limit = 256; break;
        case 11: value = &t.e; limit = int64_t(event_Counts[0]) - 1; break;
        case 12: value = &t.f; limit = 150; break;
        case 13: value = &t.f; limit = 100; break;
        case 14: value = &t.g; limit = 2999; break;
        default: return;
    }
    static const int32_t kSteps[] = {1, -1, 15, -15, 0, 0, -65536, 65536};  // commands 381..388
    const int64_t step = kSteps[command - 381];
    int64_t v = int64_t(*value) + step;
    if (step > 0 && v > limit) v = limit;  // a list without entries: -1, then 0 below
    if (v < 0) v = 0;
    *value = int32_t(v);
}
