/*
 * Keeps the default key bindings, lets text key files change them, lists them to a file and pushes
 * a pilot's bindings into the command table. keymap_Init fills keymap_State.defaults from
 * "def_keys.bin", or from the command table when that cannot be used, and only then reads the key
 * files. That order matters: keymap_CheckVersion changes entries that already exist and drops a
 * line whose index or command does not match one. keymap_ApplyBindings works from the current
 * profile's record, not from these defaults.
 */
#include "frontend/keymap.h"

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "character/cmd.h"
#include "engine/file.h"
#include "engine/text.h"
#include "engine/util.h"
#include "frontend/profile.h"
#include "hud/keyhelp.h"

KeymapState keymap_State;

void keymap_Reset() { keymap_State = KeymapState{}; }

namespace {

// srcMax bounds the read for fixed fields that may lack a terminator, and the result is terminated
// whenever cap is not 0. A null src gives "".
void keymapCopy(char* dst, size_t cap, const char* src, size_t srcMax) {
    if (!cap) return;
    size_t n = 0;
    for (; src && n < srcMax && src[n] && n + 1 < cap; ++n) dst[n] = src[n];
    dst[n] = 0;
}

// A decimal index; false for anything but an optional sign and digits.
bool keymapDecimal(const char* text, int32_t* out) {
    const UtilInt r = util_ReadInt(text, std::strlen(text));
    if (r.form != UtilIntForm::Whole) return false;
    *out = r.value;
    return true;
}

}  // namespace

// Entries are packed: if only slots 0 and 2 carry KEYF_DEFAULT, slot 2 becomes defaults[1] with
// index 2. Key files address the packed position, not the table slot.
int32_t keymap_BuildDefaultsFromTable() {
    KeymapState& s = keymap_State;
    std::memset(s.defaults, 0, sizeof s.defaults);
    s.defaultCount = 0;
    for (int32_t i = 0; i < kCommandSlots && s.defaultCount < kKeyBindings; ++i) {
        const CommandDef& c = cmd_State.table[i];
        if (!(c.flags & KEYF_DEFAULT)) continue;
        KeyBinding& b = s.defaults[s.defaultCount++];
        b.command = c.number;
        b.index = i;
        b.flags = c.flags;
        b.category = c.category;
        b.order = int32_t(c.textId);
        b.key = c.key;
        b.modKey = c.modKey;
        b.mouse = c.mouse;
        b.modMouse = c.modMouse;
        b.joy = c.joy;
        b.modJoy = c.modJoy;
        keymapCopy(b.description, sizeof b.description, c.name, sizeof c.name);
    }
    return s.defaultCount;
}

// The data is 16 bytes followed by a PilotRecord in this build's memory layout, so changing that
// struct changes the file format. The size test covers the whole record and runs before the state
// is touched, so a refusal keeps the old defaults.
bool keymap_ReadDefaultsBuffer(const uint8_t* data, size_t size) {
    constexpr size_t kCountAt = 16 + offsetof(PilotRecord, bindingCount);
    if (!data || size < 16 + sizeof(PilotRecord)) {
        util_ErrLog("def_keys.bin: too short, the defaults come from the command table");
        return false;
    }
    int32_t count = 0;
    std::memcpy(&count, data + kCountAt, 4);
    if (count < 0 || count > kKeyBindings) {
        util_ErrLog("def_keys.bin: binding count out of range, kept to 0..190");
        count = count < 0 ? 0 : kKeyBindings;
    }
    KeymapState& s = keymap_State;
    std::memcpy(s.defaults, data + 16 + offsetof(PilotRecord, bindings), sizeof s.defaults);
    // The descriptions come from the file as raw bytes and may fill their field, so each is
    // terminated here.
    for (KeyBinding& b : s.defaults) b.description[sizeof b.description - 1] = 0;
    s.defaultCount = count;
    return true;
}

bool keymap_ReadDefaultsFile(const char* path) {
    static uint8_t bytes[16 + sizeof(PilotRecord)];
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return false;
    const size_t size = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    return keymap_ReadDefaultsBuffer(bytes, size);
}

// Handles one line: a decimal index, then the command and six codes in hex. The command must equal
// the one already at that index, which keeps a list made for another command order from binding
// the wrong entry.
int32_t keymap_CheckVersion(const TokenLine* line, int32_t) {
    KeymapState& s = keymap_State;
    if (!line || line->count < 1) return 0;
    if (!s.versioned) {
        char version[16];
        std::snprintf(version, sizeof version, "v-0x%08x", kKeyFileVersion);
        if (strcasecmp(line->word[0], version) == 0) {
            s.versioned = 1;
            return 0;
        }
    }
    int32_t index = -1;
    if (!keymapDecimal(line->word[0], &index) || index < 0 || index >= kKeyBindings) {
        util_ErrLog("key file: a binding index outside 0..189 is ignored");
        return 0;
    }
    if (index >= s.defaultCount) return 0;
    KeyBinding& b = s.defaults[index];
    if (b.command != int16_t(util_ParseHex(line->word[1]))) return 0;
    uint32_t v[6] = {};
    // Missing words count as 0, so a line that stops after the base key clears the other five
    // codes.
    for (int32_t i = 0; i < 6; ++i) v[i] = 2 + i < line->count ? util_ParseHex(line->word[2 + i]) : 0;
    b.key = int16_t(v[0]);
    b.modKey = int16_t(v[1]);
    b.mouse = int16_t(v[2]);
    b.modMouse = int16_t(v[3]);
    b.joy = uint8_t(v[4]);
    b.modJoy = uint8_t(v[5]);
    return 0;
}

// Key files are the player's loose files: looked for on disk first even without "/D", where a
// lookup from the packs only would miss them.
bool keymap_ReadKeyFile(const char* path) {
    if (!path) return false;
    // The lookup order is a shared setting, so the previous value is put back on both ways out.
    const int keep = file_SetLooseFirst(1);
    if (!file_Exists(path)) {
        file_SetLooseFirst(keep);
        return false;
    }
    keymap_State.versioned = 0;
    const int32_t r = util_ReadTextFile(path, keymap_CheckVersion, 0);
    keymap_State.versioned = 1;
    file_SetLooseFirst(keep);
    return r != 1;
}

void keymap_Init(int keySetFlag) {
    if (!keymap_ReadDefaultsFile("def_keys.bin")) keymap_BuildDefaultsFromTable();
    // No gaming-keyboard library here: its key set is taken only when a device reported one.
    keymap_State.gamingKeyboard = keySetFlag ? 1 : 0;
    if (keySetFlag) keymap_ReadKeyFile("zboard.key");
    // Read last, so on an index that both files name it overrides "zboard.key".
    if (file_Exists("default.key")) keymap_ReadKeyFile("default.key");
}

int32_t keymap_WriteKeyListTo(const char* path) {
    if (!path) return 0;
    std::remove(path);
    std::FILE* f = std::fopen(path, "ab");
    if (!f) return 0;
    const KeymapState& s = keymap_State;
    std::fprintf(f, "v-0x%08x  %d If the Version is out of sync, the CommandCodes may not work sync\r\n",
                 kKeyFileVersion, s.defaultCount);
    std::fprintf(f, "//Index ,    SEQ , Base Key,  Mod Key,  Mouse , MMouse,  Joy, MJoy,          Description\r\n");
    const int32_t count = std::clamp(s.defaultCount, 0, kKeyBindings);
    for (int32_t i = 0; i < count; ++i) {
        const KeyBinding& b = s.defaults[i];
        // The index may come from "def_keys.bin", so it is checked before it is used on the
        // command table; otherwise the display and binding columns get empty strings.
        const bool known = b.index >= 0 && b.index < kCommandSlots;
        char display[48] = {}, description[40] = {}, binding[kKeyHelpText] = {};
        keymapCopy(description, sizeof description, b.description, sizeof b.description);
        if (known) {
            const CommandDef& c = cmd_State.table[b.index];
            keymapCopy(display, sizeof display, c.display, sizeof c.display);
            keyhelp_FormatBinding(&c, binding, sizeof binding);
        }
        const char* text = text_GetKeyHelp("Text", description, display);
        // The first eight columns follow the word order keymap_CheckVersion reads. A code of -1
        // prints as 0xffffffff, and the narrowing to int16_t there turns it back into -1.
        std::fprintf(f,
                     "%4d,      0x%04x,   0x%04x,  0x%04x,   0x%04x, 0x%04x, 0x%02x, 0x%02x, %4d, %s%s, %27s    ,%s  "
                     "  %s\r\n",
                     i, unsigned(int32_t(b.command)), unsigned(int32_t(b.key)), unsigned(int32_t(b.modKey)),
                     unsigned(int32_t(b.mouse)), unsigned(int32_t(b.modMouse)), unsigned(b.joy), unsigned(b.modJoy),
                     b.index, (b.flags & KEYF_REMAPPABLE) ? "*" : " ", (b.flags & KEYF_DEFAULT) ? "*" : " ", text,
                     binding, (b.flags & KEYF_KEY_UP) ? " Action on Key Up only" : " ");
    }
    return std::fclose(f);
}

int32_t keymap_WriteKeyList() { return keymap_WriteKeyListTo("keylist.key"); }

// Without a current profile the command table stays as it is. b.index, not the position i, selects
// the table slot, and entries whose index lies outside the table are skipped.
void keymap_ApplyBindings() {
    const PilotRecord* p = profile_State.current;
    if (!p) return;
    const int32_t count = std::clamp(p->bindingCount, 0, kKeyBindings);
    for (int32_t i = 0; i < count; ++i) {
        const KeyBinding& b = p->bindings[i];
        if (b.index < 0 || b.index >= kCommandSlots) continue;
        cmd_SetBinding(b.index, {b.flags, b.key, b.modKey, b.mouse, b.modMouse, b.joy, b.modJoy});
    }
}
