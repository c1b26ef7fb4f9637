// The controls screen's callbacks: flight and view schemes, the input devices and their switches,
// and the fantail binding that follows the mixing switch. Options that need hardware the input
// layer did not find (joystick, throttle, rudder, force feedback) are disabled and cleared.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "character/cmd.h"
#include "engine/input.h"
#include "frontend/cfg.h"
#include "frontend/keymap.h"
#include "frontend/menu.h"
#include "frontend/options.h"
#include "frontend/profile.h"

namespace {

// Menu callbacks that keep the current pilot's control options, and two game-wide settings, in
// step with the buttons that show them. Apart from init_controls, the callbacks take a nonzero
// value as a click that changes the option and zero as a refresh of the button. Option writes go
// through ctlSet, so opt_Report hears only of real changes. A refresh can write too: a missing
// device clears its option, and mix_fantail may switch mixing on. init_controls has to run before
// the buttons refresh, because it works out the hatPreset that mix_fantail reads.
MenuButton* ctlButton(void* element) { return opt_Button(element); }

constexpr uint8_t kCtlHatUp = 129, kCtlHatDown = 130, kCtlHatLeft = 131, kCtlHatRight = 132;
// Command numbers of the two bindings that can carry the fantail axis. opt_MoveFantailBinding
// picks one by the mixing switch and looks for it in the pilot's bindings.
constexpr int16_t kCtlFantailMixed = 267, kCtlFantailSeparate = 269;
// Bit 12, the lowest bit of kCtlAxisBits. Clearing the whole field and then setting this flag
// leaves the field holding just 1.
constexpr uint32_t kCtlAxisFlag = 0x1000;
constexpr uint32_t kCtlAxisBits = 0x3FF000;  // bits 12..21

bool ctlHaveJoystick() { return input_State.selected.usable != 0; }

// The joystick button of the pilot's binding whose command record is named `name`; 0 when none.
uint8_t ctlJoyOf(const PilotRecord& p, const char* name) {
    // The count comes from the pilot's record, so it is clamped to the array size before it bounds
    // the loop.
    const int32_t count = std::clamp(p.bindingCount, 0, kKeyBindings);
    for (int32_t i = 0; i < count; ++i) {
        const KeyBinding& k = p.bindings[i];
        // A binding whose index lies outside the command table has no record to compare and is
        // passed over.
        if (k.index < 0 || k.index >= kCommandSlots) continue;
        const CommandDef& d = cmd_State.table[k.index];
        // Case is ignored and the first match decides, even when its joy is 0; a later binding of
        // the same command is not looked at.
        if (strncasecmp(d.name, name, sizeof d.name) == 0) return k.joy;
    }
    return 0;
}

// Writes and reports only a value that differs, so a refresh that sets the same value again and
// again reports it once.
void ctlSet(int32_t* setting, const char* name, int32_t value) {
    if (*setting == value) return;
    *setting = value;
    opt_Report(name, value);
}

// The click value is XORed into the field: with 1, a stored 0 becomes 1 and a stored 1 becomes 0.
// With `show` false the button's value is left alone, for switches whose refresh draws a check
// mark instead. The element may be missing; the field still changes.
int32_t ctlToggle(void* element, int32_t value, int32_t PilotRecord::*field, const char* name, bool show) {
    MenuButton* b = ctlButton(element);
    PilotRecord* p = profile_State.current;
    if (!p) return 0;
    if (value != 0) ctlSet(&(p->*field), name, p->*field ^ value);
    if (b && show) b->value = p->*field;
    return 0;
}

// Refresh of a switch usable only off the mouse-only scheme and when `available`: enabled and
// checked when set, else disabled.
void ctlRefreshDependent(MenuButton* b, bool available, int32_t setting) {
    if (!b) return;
    opt_SetEnabled(b, available);
    // Only the mark is dropped while the switch is unavailable. The stored setting stays, so the
    // mark comes back once the switch is available again.
    opt_SetChecked(b, available && setting != 0);
}

// Refresh of a hardware switch: without the hardware disabled and cleared; with it, disabled on
// the mouse-only scheme, else enabled and checked when set.
void ctlRefreshHardware(MenuButton* b, bool present, int32_t* setting, const char* name, int32_t scheme) {
    if (!present) {
        // Here the option itself is cleared, not just its mark, so it stays off if the hardware is
        // found again later.
        ctlSet(setting, name, 0);
        opt_SetEnabled(b, false);
        opt_SetChecked(b, false);
        return;
    }
    // The mouse-only scheme hides the mark but keeps the stored option, unlike missing hardware
    // above.
    ctlRefreshDependent(b, scheme != 1, *setting);
}

// Refresh of a plain switch: checked when 1; a pressed button loses its check and returns to 0.
void ctlRefreshPlain(MenuButton* b, int32_t setting) {
    if (!b) return;
    if (setting == 1) {
        opt_SetChecked(b, true);
    } else if (b->state == 2) {
        // The XOR flips the checked bit, so it must run once per release. Setting the state to 0
        // right after keeps the next refresh out of this branch.
        b->input ^= MENU_IN_CHECKED;
        b->state = 0;
    }
    b->value = setting;
}

}  // namespace

// Moves the axis to the binding that fits the mixing switch and redraws the key list. Returns true
// only when the pilot has that binding.
bool opt_MoveFantailBinding(int32_t mixed) {
    PilotRecord* p = profile_State.current;
    if (!p) return false;
    const int16_t wanted = mixed ? kCtlFantailMixed : kCtlFantailSeparate;
    const int32_t count = std::clamp(p->bindingCount, 0, kKeyBindings);
    KeyBinding* found = nullptr;
    for (int32_t i = 0; i < count && !found; ++i)
        if (p->bindings[i].command == wanted) found = &p->bindings[i];
    // Nothing has been changed yet at this point, so a pilot without the wanted binding keeps the
    // present axis holder.
    if (!found) return false;
    // Each flagged binding loses the flag and its joystick button, which leaves the binding set
    // below as the only holder among those counted.
    for (int32_t i = 0; i < count; ++i) {
        KeyBinding& k = p->bindings[i];
        if (!(k.flags & kCtlAxisFlag)) continue;
        k.flags &= ~kCtlAxisFlag;
        k.joy = 0;
    }
    // Replaces the whole of bits 12..21 and keeps the other flags: 0x5003 becomes 0x0003 and then
    // 0x1003.
    found->flags = (found->flags & ~kCtlAxisBits) | kCtlAxisFlag;
    keymap_RefreshRows();
    // Refilling from the present listTop, after the rows are refreshed, shows the new binding
    // without scrolling the list.
    keymap_FillPageRows(keymap_State.listTop, keymap_State.rowPrefix);
    return true;
}

// Derives the hat preset from the bindings instead of storing it: 1 when the hat's sides turn, 2
// when they cycle weapons, 0 for other layouts.
int32_t init_controls(void*, int32_t) {
    PilotRecord* p = profile_State.current;
    if (!p) return 0;
    const uint8_t up = ctlJoyOf(*p, "collective_inc"), down = ctlJoyOf(*p, "collective_dec");
    int32_t preset = 0;
    // Both presets need the hat's up and down on the collective, so the side directions are
    // compared only when these two match.
    if (up == kCtlHatUp && down == kCtlHatDown) {
        if (ctlJoyOf(*p, "turn_left") == kCtlHatLeft && ctlJoyOf(*p, "turn_right") == kCtlHatRight) preset = 1;
        else if (ctlJoyOf(*p, "cycleweaponP") == kCtlHatLeft && ctlJoyOf(*p, "cycleweaponN") == kCtlHatRight)
            preset = 2;
    }
    options_State.hatPreset = preset;
    // A flight_setting of 0, which flightctrl_set stores for a choice outside 1..4, is replaced by
    // 2 here. view_mode is not touched.
    if (p->flight_setting == 0) ctlSet(&p->flight_setting, "flight_setting", 2);
    return 0;
}

// Choices 1..3 also set the view: choice 3 stores view_mode 2 and flight_setting 3. Choice 4
// stores flight_setting 4 and leaves the view as it is.
int32_t flightctrl_set(void* element, int32_t value) {
    MenuButton* b = ctlButton(element);
    PilotRecord* p = profile_State.current;
    if (!b || !p) return 0;
    const int32_t choice = opt_Param(b->param1);
    if (value != 0) {
        if (choice >= 1 && choice <= 3) ctlSet(&p->view_mode, "view_mode", choice - 1);
        ctlSet(&p->flight_setting, "flight_setting", choice >= 1 && choice <= 4 ? choice : 0);
        return 0;
    }
    if (choice == p->flight_setting) b->state = 2;
    else if (b->state == 2) b->state = 0;
    return 0;
}

// The reverse link of flightctrl_set: picking a view also picks the flight setting one above it,
// so a flight setting of 4 is given up. Choice 2 stores view_mode 1 and flight_setting 2.
int32_t view_set(void* element, int32_t value) {
    MenuButton* b = ctlButton(element);
    PilotRecord* p = profile_State.current;
    if (!b || !p) return 0;
    const int32_t choice = opt_Param(b->param1);
    if (value != 0) {
        ctlSet(&p->view_mode, "view_mode", std::clamp(choice - 1, 0, 2));
        ctlSet(&p->flight_setting, "flight_setting", p->view_mode + 1);
        b->value = p->view_mode;
        return 0;
    }
    if (choice == p->view_mode + 1) b->state = 2;
    else if (b->state == 2) b->state = 0;
    return 0;
}

int32_t targeting_set(void* element, int32_t value) {
    MenuButton* b = ctlButton(element);
    PilotRecord* p = profile_State.current;
    if (!b || !p) return 0;
    const int32_t choice = opt_Param(b->param1);
    if (value != 0) {
        ctlSet(&p->targeting_mode, "targeting_mode", std::clamp(choice - 1, 0, 1));
        b->value = p->targeting_mode;
        return 0;
    }
    b->state = choice == p->targeting_mode + 1 ? 2 : 0;
    return 0;
}

// The control scheme: 1 mouse, 2 joystick, 3 both. Without a joystick only the mouse scheme is
// offered (the buttons whose PARAM1 has bit 2 are disabled).
int32_t flight_control(void* element, int32_t value) {
    MenuButton* b = ctlButton(element);
    PilotRecord* p = profile_State.current;
    if (!b || !p) return 0;
    const int32_t choice = opt_Param(b->param1);
    if (value != 0) {
        // The other options follow from the scheme. Scheme 1 gives mouse on, joystick off, device
        // 1 and mode 0; scheme 2 gives mouse off, joystick on, device 2 and mode 1; scheme 3 gives
        // both on, device 2 and mode 0.
        const int32_t scheme = std::clamp(choice, 1, 3);
        ctlSet(&p->control_scheme, "control_scheme", scheme);
        ctlSet(&p->mouse_on, "mouse_on", scheme == 2 ? 0 : 1);
        ctlSet(&p->joystick_on, "joystick_on", scheme == 1 ? 0 : 1);
        ctlSet(&p->targeting_device, "targeting_device", scheme == 1 ? 1 : 2);
        ctlSet(&p->targeting_mode, "targeting_mode", scheme == 2 ? 1 : 0);
        return 0;
    }
    if (ctlHaveJoystick()) {
        opt_SetEnabled(b, true);
        if (choice == p->control_scheme) b->state = 2;
        return 0;
    }
    ctlSet(&p->control_scheme, "control_scheme", 1);
    // Choices 2 and 3 both contain bit 2 and are disabled; choice 1 does not, so it remains as the
    // selected button.
    if (choice & 2) opt_SetEnabled(b, false);
    else if (choice == 1) b->state = 2;
    return 0;
}

int32_t target_device(void* element, int32_t value) {
    MenuButton* b = ctlButton(element);
    PilotRecord* p = profile_State.current;
    if (!b || !p) return 0;
    if (value != 0) {
        // The mouse-only scheme has one possible device, so a click changes nothing there.
        if (p->control_scheme == 1) return 0;
        // PARAM1 is a step, added in 64 bits so that the sum cannot overflow. Leaving 1..2 on
        // either side gives 1: with a step of 1, device 1 goes to 2, and 2 goes to 3 and so back
        // to 1.
        int64_t device = static_cast<int64_t>(p->targeting_device) + opt_Param(b->param1);
        if (device > 2 || device < 1) device = 1;
        ctlSet(&p->targeting_device, "targeting_device", static_cast<int32_t>(device));
        // Uses the device just stored. The mouse goes off only for device 2 on scheme 2; choosing
        // device 1 on that scheme turns it on.
        ctlSet(&p->mouse_on, "mouse_on", p->targeting_device == 2 && p->control_scheme == 2 ? 0 : 1);
        return 0;
    }
    // The check mark stands for device 1. Otherwise the mark is removed once, in the same way as
    // in ctlRefreshPlain.
    if (p->targeting_device == 1) {
        opt_SetChecked(b, true);
    } else if (b->state == 2) {
        b->input ^= MENU_IN_CHECKED;
        b->state = 0;
    }
    return 0;
}

int32_t mouseonoff(void* e, int32_t v) { return ctlToggle(e, v, &PilotRecord::mouse_on, "mouse_on", true); }

int32_t joystickonoff(void* element, int32_t value) {
    MenuButton* b = ctlButton(element);
    PilotRecord* p = profile_State.current;
    if (!p) return 0;
    if (value != 0) ctlSet(&p->joystick_on, "joystick_on", p->joystick_on ^ value);
    else if (!ctlHaveJoystick()) {
        ctlSet(&p->joystick_on, "joystick_on", 0);
        opt_SetEnabled(b, false);
    }
    if (b) b->value = p->joystick_on;
    return 0;
}

int32_t flipmouse(void* element, int32_t value) {
    MenuButton* b = ctlButton(element);
    PilotRecord* p = profile_State.current;
    if (!p) return 0;
    // The button's value is not shown on a click; the check mark set by the next refresh shows the
    // new setting.
    if (value != 0) return ctlToggle(element, value, &PilotRecord::flip_mouse, "flip_mouse", false);
    if (!b) return 0;
    opt_SetChecked(b, p->flip_mouse != 0);
    if (!p->flip_mouse) b->state = 0;
    return 0;
}

int32_t flipjoystick(void* element, int32_t value) {
    PilotRecord* p = profile_State.current;
    if (!p) return 0;
    if (value != 0) return ctlToggle(element, value, &PilotRecord::flip_joystick, "flip_joystick", true);
    // On the mouse-only scheme the switch is disabled, but flip_joystick keeps its value for a
    // later change of scheme.
    ctlRefreshDependent(ctlButton(element), p->control_scheme != 1, p->flip_joystick);
    return 0;
}

int32_t throttleonoff(void* element, int32_t value) {
    PilotRecord* p = profile_State.current;
    if (!p) return 0;
    if (value != 0) return ctlToggle(element, value, &PilotRecord::throttle_on, "throttle_on", true);
    // The slider counts as the throttle: without one, throttle_on is cleared during the refresh.
    ctlRefreshHardware(ctlButton(element), input_State.selected.slider != 0, &p->throttle_on, "throttle_on",
                       p->control_scheme);
    return 0;
}

int32_t reverse_throttle(void* element, int32_t value) {
    PilotRecord* p = profile_State.current;
    if (!p) return 0;
    if (value != 0) return ctlToggle(element, value, &PilotRecord::throttle_reversed, "throttle_reversed", true);
    // Also needs throttle_on, so switching the throttle off disables this switch while
    // throttle_reversed keeps its value.
    ctlRefreshDependent(ctlButton(element), p->control_scheme != 1 && p->throttle_on, p->throttle_reversed);
    return 0;
}

int32_t rudderonoff(void* element, int32_t value) {
    PilotRecord* p = profile_State.current;
    if (!p) return 0;
    if (value != 0) return ctlToggle(element, value, &PilotRecord::rudder_on, "rudder_on", true);
    ctlRefreshDependent(ctlButton(element), p->control_scheme != 1 && input_State.selected.rudder, p->rudder_on);
    return 0;
}

int32_t reverse_rudder(void* element, int32_t value) {
    PilotRecord* p = profile_State.current;
    if (!p) return 0;
    if (value != 0) return ctlToggle(element, value, &PilotRecord::rudder_reversed, "rudder_reversed", false);
    ctlRefreshDependent(ctlButton(element), p->control_scheme != 1 && p->rudder_on, p->rudder_reversed);
    return 0;
}

int32_t joyforcefeedback(void* element, int32_t value) {
    PilotRecord* p = profile_State.current;
    if (!p) return 0;
    if (value != 0) return ctlToggle(element, value, &PilotRecord::force_feedback, "force_feedback", true);
    ctlRefreshHardware(ctlButton(element), input_State.selected.forceFeedback != 0, &p->force_feedback,
                       "force_feedback", p->control_scheme);
    return 0;
}

int32_t mix_fantail(void* element, int32_t value) {
    MenuButton* b = ctlButton(element);
    PilotRecord* p = profile_State.current;
    if (!b || !p) return 0;
    if (value != 0) {
        // The bits to flip come from PARAM1; the click value only says that there was a click.
        ctlSet(&p->fantail_mixed, "fantail_mixed", p->fantail_mixed ^ opt_Param(b->param1));
        // Runs after the option changes because it takes the new value. Its result is not needed:
        // without a matching binding the option still changes and the bindings stay.
        opt_MoveFantailBinding(p->fantail_mixed);
        return 0;
    }
    if (p->control_scheme == 1) {
        opt_SetEnabled(b, false);
        return 0;
    }
    // Neither the hat nor a rudder turns the tail: mixing it into the cyclic is switched on.
    if (!p->fantail_mixed && options_State.hatPreset != 1 && !p->rudder_on) {
        // The option is 0 here, so the XOR gives 1 and later refreshes skip this step. If the
        // player switches mixing off while the same conditions hold, the next refresh switches it
        // on again.
        ctlSet(&p->fantail_mixed, "fantail_mixed", p->fantail_mixed ^ 1);
        opt_MoveFantailBinding(p->fantail_mixed);
    }
    opt_SetChecked(b, p->fantail_mixed != 0);
    return 0;
}

int32_t hat_switch(void* element, int32_t value) {
    PilotRecord* p = profile_State.current;
    if (!p) return 0;
    if (value != 0) return ctlToggle(element, value, &PilotRecord::hat_switch_on, "hat_switch_on", false);
    ctlRefreshDependent(ctlButton(element), p->control_scheme != 1, p->hat_switch_on);
    return 0;
}

int32_t target_friendlies(void* element, int32_t value) {
    MenuButton* b = ctlButton(element);
    PilotRecord* p = profile_State.current;
    if (!p) return 0;
    if (value != 0) return ctlToggle(element, value, &PilotRecord::friendly_targeting, "friendly_targeting", false);
    if (!b) return 0;
    if (p->targeting_mode == 1) {
        // Targeting mode 1 clears the stored option, so a return to another mode enables the
        // button again but leaves the option off.
        ctlSet(&p->friendly_targeting, "friendly_targeting", 0);
        opt_SetEnabled(b, false);
    } else if (b->state == 3) {
        opt_SetEnabled(b, true);
    }
    opt_SetChecked(b, p->friendly_targeting != 0);
    return 0;
}

namespace {

// Shared body of the pilot switches with no hardware or scheme condition: a click toggles and
// shows the field, a refresh redraws it.
int32_t ctlPlain(void* element, int32_t value, int32_t PilotRecord::*field, const char* name) {
    PilotRecord* p = profile_State.current;
    if (!p) return 0;
    if (value != 0) return ctlToggle(element, value, field, name, true);
    ctlRefreshPlain(ctlButton(element), p->*field);
    return 0;
}

// Works on a setting outside the pilot record, so it needs no current pilot. The button's value is
// updated after a click and on a refresh alike.
int32_t ctlSettingToggle(void* element, int32_t value, int32_t* setting, const char* name) {
    if (value != 0) ctlSet(setting, name, *setting ^ value);
    if (MenuButton* b = ctlButton(element)) b->value = *setting;
    return 0;
}

}  // namespace

int32_t slip_control(void* e, int32_t v) { return ctlPlain(e, v, &PilotRecord::slip_control_on, "slip_control_on"); }
int32_t limit_cyclic(void* e, int32_t v) { return ctlPlain(e, v, &PilotRecord::cyclic_limited, "cyclic_limited"); }
int32_t rotor_damage(void* e, int32_t v) { return ctlPlain(e, v, &PilotRecord::rotor_damage_on, "rotor_damage_on"); }
int32_t altlckonoff(void* e, int32_t v) { return ctlSettingToggle(e, v, &cfg_Settings.AltLock, "AltLock"); }
// The gunship reads a copy of this setting: opt_PublishSettings takes it into the pilot settings
// and fe_ApplyPilotSettings passes it on.
int32_t altaslagl(void* e, int32_t v) { return ctlSettingToggle(e, v, &cfg_Settings.AltLockType, "AltLockType"); }
