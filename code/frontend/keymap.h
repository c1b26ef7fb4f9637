// Key bindings: the default binding set (from "def_keys.bin" or the command table, adjusted by the
// key files), the player's bindings copied into the command table before play, the key files
// "default.key" / "userdef.key" and the text file "keylist.key", and the remapping screen's rows,
// captures and callbacks.
#pragma once

#include <cstddef>
#include <cstdint>

struct CommandDef;
struct TokenLine;

// One binding, stored raw (64 bytes, little-endian) in "def_keys.bin" and in the player profile.
struct KeyBinding {
    int16_t command;  // the command-key record's command code; key files must repeat it
    uint8_t unused[2];
    int32_t index;  // the command-key record, 0..767
    uint32_t flags;
    int32_t category;  // help category 1..13
    int32_t order;     // within the category; 0 sorts last
    int16_t key;       // virtual-key code, 0 none
    int16_t modKey;    // held with the key; 16 is Shift
    int16_t mouse;     // 1 left, 2 right, 16 middle, 1024 wheel up, 2048 wheel down
    int16_t modMouse;
    uint8_t joy;  // 1..128, 129..132 the hat directions
    uint8_t modJoy;
    char description[34];  // key of section "Text" of the key-help bank
};
static_assert(sizeof(KeyBinding) == 64);
static_assert(offsetof(KeyBinding, index) == 4 && offsetof(KeyBinding, flags) == 8);
static_assert(offsetof(KeyBinding, category) == 12 && offsetof(KeyBinding, order) == 16);
static_assert(offsetof(KeyBinding, key) == 20 && offsetof(KeyBinding, modKey) == 22);
static_assert(offsetof(KeyBinding, mouse) == 24 && offsetof(KeyBinding, modMouse) == 26);
static_assert(offsetof(KeyBinding, joy) == 28 && offsetof(KeyBinding, modJoy) == 29);
static_assert(offsetof(KeyBinding, description) == 30);

constexpr int32_t kKeyBindings = 190;
constexpr int32_t kKeyCommandRecords = 768;
// The key files' version line: "v-0x%08x" of the profile version "0133" read little-endian.
constexpr uint32_t kKeyFileVersion = 0x33333130u;

enum : uint32_t {
    KEYF_HIDDEN = 0x20,       // not on the remapping screen; restored only after a key file was read
    KEYF_ALT = 0x80,          // Alt must be held
    KEYF_CTRL = 0x100,        // Ctrl must be held
    KEYF_MARKED = 0x200,      // the binding text ends in " *"
    KEYF_REMAPPABLE = 0x800,  // shown on the remapping screen
    KEYF_KEY_UP = 0x800000,   // acts on key release only
    KEYF_DEFAULT = 0x4000000,
};

// One line of the remapping screen's list.
enum : int32_t {
    KEYMARK_KEY,
    KEYMARK_MODKEY,
    KEYMARK_MOUSE,
    KEYMARK_MODMOUSE,
    KEYMARK_JOY,
    KEYMARK_MODJOY,
    KEYMARK_AXIS
};
struct KeyRemapRow {
    int16_t command;
    uint32_t flags;
    int32_t category, order;
    int16_t key, modKey, mouse, modMouse;
    uint8_t joy, modJoy;
    int32_t commandIndex;  // the command-key record
    int32_t binding;       // the player's binding
    char description[128];
    char bindingText[128];
    uint8_t marks[7];  // KEYMARK_*: what a running capture on this row takes
};

struct KeymapState {
    int32_t defaultCount = 0;
    KeyBinding defaults[kKeyBindings] = {};
    int32_t versioned = 0;  // set while reading a key file once its version line was seen
    int32_t fileRead = 0;   // a key file was read by the last restore of defaults
    // The remapping screen.
    int32_t page = 0;  // 0 keyboard, 1 mouse, 2 joystick
    char rowPrefix[32] = {};
    int32_t rowCount = 0;
    KeyRemapRow rows[kKeyBindings] = {};
    int32_t listTop = 0;
    int32_t visibleRows = 0;
    int32_t capturing = 0;
    int32_t captureRow = -1, captureBinding = -1;
    uint32_t mouseEvent = 0;       // button code, or 0x100000 / 0x200000 for a horizontal / vertical move
    int32_t axisSnapshot[8] = {};  // the joystick's axes when an axis capture began
    int32_t movedAxis = -1;        // the axis that ended the last axis capture (-1: none yet)
    int32_t listenerInstalled = 0;
    uint32_t listenerSlot = 0;   // the mouse listener's slot while installed
    int32_t gamingKeyboard = 0;  // no gaming-keyboard library on this platform: stays 0
};
extern KeymapState keymap_State;
void keymap_Reset();

// The default set: "def_keys.bin" when present, else the command table's default records, then
// the key files. keySetFlag: the gaming keyboard reported its key set ("zboard.key" is read then).
void keymap_Init(int keySetFlag);
// The default set from the command table's records flagged KEYF_DEFAULT (at most 190).
int32_t keymap_BuildDefaultsFromTable();
// Reads "def_keys.bin" (16 bytes skipped, one profile record, its count and bindings) into the
// default set; false when the file is missing or short (the set is left alone).
bool keymap_ReadDefaultsFile(const char* path);
bool keymap_ReadDefaultsBuffer(const uint8_t* data, size_t size);
// Reads a key file into the default set (loose files first, versioned flag cleared before and set
// after); false when the file is missing.
bool keymap_ReadKeyFile(const char* path);
// The key files' line reader.
int32_t keymap_CheckVersion(const TokenLine* line, int32_t lineNumber);
// Writes "keylist.key" (deleted, then appended as text with CR LF); the close's result, 0 when the
// file cannot be created.
int32_t keymap_WriteKeyList();
int32_t keymap_WriteKeyListTo(const char* path);
// The player's bindings into the command table.
void keymap_ApplyBindings();

// Remapping screen.
int32_t keymap_BuildRows();
void keymap_RefreshRows();
int32_t keymap_CompareRows(const KeyRemapRow* a, const KeyRemapRow* b);
void keymap_FillPageRows(int32_t top, const char* prefix);
void keymap_FillMapRows(int32_t top, const char* prefix);
// The binding text of a row: "Ctrl-", "Alt-", "Shift-" and the key name.
void keymap_BindingText(const KeyRemapRow* row, char* out, int32_t size);
bool keymap_KeyAllowed(int32_t key);
bool keymap_MouseModifierFree(int32_t code);
bool keymap_JoyModifierFree(int32_t button);
void keymap_SetMouseModifier(KeyBinding* binding, int32_t code);
void keymap_SetJoyModifier(KeyBinding* binding, int32_t button);
// The capture's mouse listener: 1 movement (dx, dy), 2 left, 8 right, 32 middle, 256 / 512 wheel.
int keymap_MouseCaptureHandler(int event, int32_t dx, int32_t dy);
// Ends a running capture: listener off, menu input back, marks and event cleared, list refilled.
void keymap_EndCapture();

// Menu callbacks (bound by name).
int32_t initkeyremap(void* element, int32_t value);
int32_t select_control(void* element, int32_t value);
int32_t Input_remap(void* element, int32_t value);
int32_t pumpctrlremap(void* element, int32_t value);
int32_t keylist_scroll(void* element, int32_t value);
int32_t Key_listStep(void* element, int32_t value);
int32_t Maplist_scroll(void* element, int32_t value);
int32_t Map_listStep(void* element, int32_t value);
int32_t Key_default(void* element, int32_t value);
