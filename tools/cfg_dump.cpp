// Prints a settings file ("kqv.cfg", as the reader keeps it) or a player-profile file
// ("kqvplr.sav", every used field of the five pilots with its file offset).
// Usage: cfg_dump <file>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "frontend/cfg.h"
#include "frontend/keymap.h"
#include "frontend/profile.h"

namespace {

// Prints one of two file kinds as text, chosen by content and not by name: a file starting with
// "FPBC" is handled as pilot profiles, and anything else goes through the settings reader and
// formatter. For profiles, main checks the exact size, copies the records out, ends their strings
// and hands each to dumpPilot, which prints fields beside their file offsets. The exit status is 2
// for bad usage and 1 for a file that cannot be opened, has the wrong size or cannot be formatted.
void dumpInt(size_t base, size_t offset, const char* name, int32_t value) {
    std::printf("  %6zu %-22s %d\n", base + offset, name, value);
}

// Expects the name, macros and loadouts to be zero-terminated already, which main does. Record n
// starts after the 16-byte header, at 16 + n * sizeof(PilotRecord).
void dumpPilot(int32_t n, const PilotRecord& p) {
    const size_t base = 16 + size_t(n) * sizeof(PilotRecord);
    std::printf("pilot %d at %zu\n", n, base);
    // The version has four characters and may lack a terminator, so the format limits the read.
    std::printf("  %6zu %-22s \"%.4s\"\n", base, "version", p.version);
    std::printf("  %6zu %-22s \"%s\"\n", base + offsetof(PilotRecord, name), "name", p.name);
// Takes label, offset and value from the one field name, so they cannot disagree.
#define DUMP(field) dumpInt(base, offsetof(PilotRecord, field), #field, p.field)
    DUMP(characterClass);
    DUMP(campaign);
    DUMP(face);
    DUMP(mpWon);
    DUMP(mpLost);
    DUMP(spWon);
    DUMP(gpsIcons);
    DUMP(game_difficulty);
    DUMP(play_intro);
    DUMP(play_credits);
    DUMP(mouse_on);
    DUMP(mouse_sensitivity);
    DUMP(flip_mouse);
    DUMP(joystick_on);
    DUMP(throttle_on);
    DUMP(rudder_on);
    DUMP(sessionValue);
    DUMP(constantOne);
    DUMP(constant127);
    DUMP(scope_sensitivity);
    DUMP(view_mode);
    DUMP(targeting_mode);
    DUMP(flight_setting);
    DUMP(targeting_device);
    DUMP(control_scheme);
    DUMP(fantail_mixed);
    DUMP(hat_switch_on);
    DUMP(slip_control_on);
    DUMP(cyclic_limited);
    DUMP(autoReload);
    DUMP(rotor_damage_on);
    DUMP(highestCampaign);
    DUMP(campaignCompleted);
    DUMP(autoCry);
    DUMP(bindingCount);
#undef DUMP
    // Macros are 40 bytes apart, so macro 2 is at offset 80 in the array. Empty ones are skipped.
    for (int32_t i = 0; i < 10; ++i)
        if (p.macros[i][0])
            std::printf("  %6zu macro %d %13s \"%s\"\n", base + offsetof(PilotRecord, macros) + 40 * size_t(i), i, "",
                        p.macros[i]);
    for (int32_t l = 0; l < 5; ++l) {
        std::printf("  %6zu loadout %d %11s", base + offsetof(PilotRecord, loadouts) + 600 * size_t(l), l, "");
        // A loadout is a run of zero-terminated names closed by an empty one: "A", "B", "" prints
        // A and B.
        for (const char* name = p.loadouts[l]; *name && name < p.loadouts[l] + 599; name += std::strlen(name) + 1)
            std::printf(" %s", name);
        std::printf("\n");
    }
    int32_t used = 0;
    for (const PilotMission& m : p.missions) used += m.campaign ? 1 : 0;
    std::printf("  %6zu %-22s %d used\n", base + offsetof(PilotRecord, missions), "mission records", used);
    // The count comes from the file, so it is clamped before it is used as an index limit: -3
    // becomes 0, and too large a value becomes kKeyBindings. The unclamped value was printed
    // above.
    const int32_t count = p.bindingCount < 0 ? 0 : p.bindingCount > kKeyBindings ? kKeyBindings : p.bindingCount;
    for (int32_t i = 0; i < count; ++i) {
        const KeyBinding& b = p.bindings[i];
        // The casts to uint16_t stop sign extension, so a command of -1 prints as 0xffff and not
        // 0xffffffff.
        std::printf("  %6zu binding %3d cmd 0x%04x rec %3d flags 0x%08x key 0x%02x mod 0x%02x mouse %d joy %d %.33s\n",
                    base + offsetof(PilotRecord, bindings) + 64 * size_t(i), i, unsigned(uint16_t(b.command)), b.index,
                    b.flags, unsigned(uint16_t(b.key)), unsigned(uint16_t(b.modKey)), b.mouse, b.joy, b.description);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cfg_dump <kqv.cfg | kqvplr.sav>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cfg_dump: %s cannot be opened\n", argv[1]);
        return 1;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // The size is tested first, so a file shorter than the tag is not read past its end.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "FPBC", 4) == 0) {
        // The stored bindings as they are, not merged into a default list.
        if (bytes.size() != kProfileFileSize) {
            std::fprintf(stderr, "cfg_dump: %s: %zu bytes, a profile file has %zu\n", argv[1], bytes.size(),
                         kProfileFileSize);
            return 1;
        }
        uint32_t flags = 0;
        // Copied by memcpy because a byte buffer may not be aligned for a 32-bit read.
        std::memcpy(&flags, bytes.data() + 8, 4);
        std::printf("profile file %s: version \"%.4s\" flags 0x%x\n", argv[1],
                    reinterpret_cast<const char*>(bytes.data()) + 4, flags);
        static PilotRecord pilots[kPilotCount];
        std::memcpy(pilots, bytes.data() + 16, sizeof pilots);
        for (int32_t i = 0; i < kPilotCount; ++i) {
            // The last byte of each text buffer is overwritten with zero, so a macro that fills
            // all 40 bytes prints as 39 characters.
            pilots[i].name[15] = 0;
            for (auto& m : pilots[i].macros) m[39] = 0;
            for (auto& l : pilots[i].loadouts) l[599] = 0;
            dumpPilot(i, pilots[i]);
        }
        return 0;
    }
    // Reads the file again by name; the bytes loaded above served only to tell the two kinds
    // apart.
    cfg_ReadFrom(argv[1]);
    static char text[16384];
    const int32_t length = cfg_FormatText(text, sizeof text);
    if (length < 0) return 1;
    std::fwrite(text, 1, size_t(length), stdout);
    return 0;
}
