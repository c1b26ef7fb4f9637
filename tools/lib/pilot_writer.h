// Writers of the player-profile file "kqvplr.sav", the key files ("default.key", "userdef.key")
// and "def_keys.bin", laid out from the formats' offsets (not from the program's records), with
// broken forms on request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// One key binding as the formats store it (64 bytes).
struct BindingFixture {
    int16_t command = 0;
    int32_t index = 0;
    uint32_t flags = 0;
    int32_t category = 0, order = 0;
    int16_t key = 0, modKey = 0, mouse = 0, modMouse = 0;
    uint8_t joy = 0, modJoy = 0;
    std::string description;  // at most 33 characters
};

// The fields of one pilot record the fixtures set, each starting at the program's default (no
// joystick present); everything else is zero.
struct PilotFixture {
    std::string name;  // at most 15 characters
    int32_t characterClass = 5;
    int32_t face = 0;
    int32_t difficulty = 0;
    int32_t playIntro = -1;
    int32_t mouseSensitivity = 128;
    int32_t viewMode = 1;
    int32_t autoReload = 1;
    int32_t autoCry = 0;
    int32_t playCredits = 1, mouseOn = 1, gpsIcons = 1;
    int32_t targetingDevice = 1, controlScheme = 1, fantailMixed = 1, slipControl = 1, cyclicLimited = 1;
    std::vector<std::string> macros;         // at most 10 of 39 characters
    std::vector<std::string> loadout0;       // weapon names of list 0
    std::vector<std::string> loadoutsMp[4];  // lists 1 to 4
    int32_t bindingCount = -1;               // -1: the number of bindings
    std::vector<BindingFixture> bindings;
};

enum class PilotFileForm { Whole, Short, Long, BadMagic, BadVersion };

std::vector<uint8_t> bindingBytes(const BindingFixture& binding);
std::vector<uint8_t> pilotRecordBytes(const PilotFixture& pilot);
// The whole file: header {"FPBC", "0133", flags, 0}, five records (missing ones zero), trailer.
std::vector<uint8_t> pilotFileBytes(const std::vector<PilotFixture>& pilots, uint32_t flags,
                                    PilotFileForm form = PilotFileForm::Whole);
// "def_keys.bin": 16 bytes, then one record holding the count and the bindings.
std::vector<uint8_t> defKeysBytes(const std::vector<BindingFixture>& bindings, int32_t count = -1);

// A key file: the version line (when asked) and one line per entry, CR LF.
struct KeyLineFixture {
    std::string index, command, key, modKey, mouse, modMouse, joy, modJoy;
};
std::string keyFileText(const std::vector<KeyLineFixture>& lines, bool versionLine = true);
// The line of a binding's values in the file's hexadecimal form.
KeyLineFixture keyLineOf(int32_t index, const BindingFixture& binding);

// The program's built-in weapon list `list` (0 single player, 1 to 4 the networked classes).
std::vector<std::string> defaultLoadout(int list);

// The sample's default bindings: the command table's default records, as "def_keys.bin" stores
// them (the command table must be loaded).
std::vector<BindingFixture> sampleDefaultBindings();

}  // namespace fixtures
