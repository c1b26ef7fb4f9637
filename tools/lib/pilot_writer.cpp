/*
 * Builds the profile file, the default-key file and key text byte by byte at fixed offsets. Each
 * record starts as a zeroed buffer and small helpers store numbers, text and name lists into it,
 * so whatever they leave alone reads as zero. Binding records nest in pilot records, and pilot
 * records in both binary files. The sample bindings come from the loaded command table instead of
 * constants.
 */
#include "pilot_writer.h"

#include <cstdio>
#include <cstring>

#include "character/cmd.h"

namespace fixtures {

namespace {

constexpr size_t kPilotBytes = 25948;

// Stores the low `size` bytes, lowest first, whatever the host's byte order: 9316 in 4 bytes gives
// 64 24 00 00. A negative value keeps its two's complement form, so -1 fills the field with FF.
// The caller must keep `at + size` inside the buffer, which is not grown.
void pilotPut(std::vector<uint8_t>& out, size_t at, int64_t value, int size) {
    for (int i = 0; i < size; ++i) out[at + size_t(i)] = uint8_t(uint64_t(value) >> (8 * i));
}

// Cuts the text to `capacity - 1` bytes and writes no terminator; the zero after it comes from the
// buffer's initial fill, so the field must not have been written before.
void pilotText(std::vector<uint8_t>& out, size_t at, const std::string& text, size_t capacity) {
    const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(out.data() + at, text.data(), n);
}

// Packs zero-terminated names back to back in a 600-byte area. The 2 in the test covers the name's
// own terminator and one spare zero byte, so an empty name always closes the list. The first name
// that does not fit ends the list, even if a later one is shorter.
void pilotList(std::vector<uint8_t>& out, size_t start, const std::vector<std::string>& names) {
    size_t at = start;
    for (const std::string& name : names) {
        if (at + name.size() + 2 > start + 600) break;
        std::memcpy(out.data() + at, name.c_str(), name.size() + 1);
        at += name.size() + 1;
    }
}

// `digits` is a minimum width. Signed 16-bit values must be cast to unsigned first, as keyLineOf
// does: -1 then prints 0xffff instead of sixteen digits.
std::string pilotHex(int64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llx", digits, static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

std::vector<uint8_t> bindingBytes(const BindingFixture& b) {
    std::vector<uint8_t> out(64, 0);
    pilotPut(out, 0, b.command, 2);
    pilotPut(out, 4, b.index, 4);
    pilotPut(out, 8, b.flags, 4);
    pilotPut(out, 12, b.category, 4);
    pilotPut(out, 16, b.order, 4);
    pilotPut(out, 20, b.key, 2);
    pilotPut(out, 22, b.modKey, 2);
    pilotPut(out, 24, b.mouse, 2);
    pilotPut(out, 26, b.modMouse, 2);
    out[28] = b.joy;
    out[29] = b.modJoy;
    // The 34 bytes from offset 30 run exactly to the end of the 64-byte record.
    pilotText(out, 30, b.description, 34);
    return out;
}

std::vector<uint8_t> pilotRecordBytes(const PilotFixture& p) {
    std::vector<uint8_t> out(kPilotBytes, 0);
    std::memcpy(out.data(), "0133", 4);
    pilotText(out, 4, p.name, 16);
    pilotPut(out, 20, p.characterClass, 4);
    // Ten macros of 40 bytes from 8404 end at 8804, where the face field begins, so an eleventh
    // would overwrite it.
    for (size_t i = 0; i < p.macros.size() && i < 10; ++i) pilotText(out, 8404 + 40 * i, p.macros[i], 40);
    pilotPut(out, 8804, p.face, 4);
    pilotPut(out, 9156, p.gpsIcons, 4);
    pilotPut(out, 9164, p.difficulty, 4);
    pilotPut(out, 9196, p.playIntro, 4);
    pilotPut(out, 9200, p.playCredits, 4);
    pilotPut(out, 9204, p.mouseOn, 4);
    pilotPut(out, 9208, p.mouseSensitivity, 4);
    pilotPut(out, 9248, 1, 4);
    pilotPut(out, 9252, 127, 4);
    pilotPut(out, 9268, p.viewMode, 4);
    pilotPut(out, 9284, p.targetingDevice, 4);
    pilotPut(out, 9288, p.controlScheme, 4);
    pilotPut(out, 9292, p.fantailMixed, 4);
    pilotPut(out, 9300, p.slipControl, 4);
    pilotPut(out, 9304, p.cyclicLimited, 4);
    pilotPut(out, 9308, p.autoReload, 4);
    pilotList(out, 9316, p.loadout0);
    // Lists 1 to 4 follow list 0 at 9916, 10516, 11116 and 11716.
    for (size_t list = 0; list < 4; ++list) pilotList(out, 9316 + 600 * (list + 1), p.loadoutsMp[list]);
    pilotPut(out, 13640, p.autoCry, 4);
    // A count of 0 or more is written as given, even when it disagrees with the bindings stored
    // below.
    pilotPut(out, 13784, p.bindingCount < 0 ? int32_t(p.bindings.size()) : p.bindingCount, 4);
    // 190 bindings of 64 bytes from 13788 end at 25948, the record's size; one more would run past
    // the buffer.
    for (size_t i = 0; i < p.bindings.size() && i < 190; ++i) {
        const std::vector<uint8_t> b = bindingBytes(p.bindings[i]);
        std::memcpy(out.data() + 13788 + 64 * i, b.data(), 64);
    }
    return out;
}

std::vector<uint8_t> pilotFileBytes(const std::vector<PilotFixture>& pilots, uint32_t flags, PilotFileForm form) {
    std::vector<uint8_t> out(16, 0);
    std::memcpy(out.data(), form == PilotFileForm::BadMagic ? "FPBX" : "FPBC", 4);
    std::memcpy(out.data() + 4, form == PilotFileForm::BadVersion ? "0132" : "0133", 4);
    pilotPut(out, 8, flags, 4);
    // Always writes five records: pilots beyond the fifth are dropped.
    for (size_t i = 0; i < 5; ++i) {
        const std::vector<uint8_t> r =
            i < pilots.size() ? pilotRecordBytes(pilots[i]) : std::vector<uint8_t>(kPilotBytes, 0);
        out.insert(out.end(), r.begin(), r.end());
    }
    const char trailer[8] = {'f', 's', 'a', 'S', 'y', 'A', 'o', 'f'};
    out.insert(out.end(), trailer, trailer + 8);
    // Keeps the header, two whole records and 100 bytes of the third, 52012 bytes in all, so the
    // trailer is lost.
    if (form == PilotFileForm::Short) out.resize(16 + kPilotBytes * 2 + 100);
    // The extra bytes go after the trailer, which stays at its usual offset.
    if (form == PilotFileForm::Long) out.resize(out.size() + 64, 0xAB);
    return out;
}

std::vector<uint8_t> defKeysBytes(const std::vector<BindingFixture>& bindings, int32_t count) {
    // Only the bindings are set, so the other fields carry PilotFixture's defaults, not zeros.
    PilotFixture p;
    p.bindings = bindings;
    p.bindingCount = count;
    std::vector<uint8_t> out(16, 0);
    const std::vector<uint8_t> r = pilotRecordBytes(p);
    out.insert(out.end(), r.begin(), r.end());
    return out;
}

std::string keyFileText(const std::vector<KeyLineFixture>& lines, bool versionLine) {
    std::string text;
    if (versionLine) text += "v-0x33333130  190 key file\r\n";
    // Fields are joined exactly as given, so a malformed line can be produced by filling the
    // strings accordingly.
    for (const KeyLineFixture& l : lines)
        text += l.index + ", " + l.command + ", " + l.key + ", " + l.modKey + ", " + l.mouse + ", " + l.modMouse +
                ", " + l.joy + ", " + l.modJoy + "\r\n";
    return text;
}

KeyLineFixture keyLineOf(int32_t index, const BindingFixture& b) {
    return {std::to_string(index),
            pilotHex(uint16_t(b.command), 4),
            pilotHex(uint16_t(b.key), 4),
            pilotHex(uint16_t(b.modKey), 4),
            pilotHex(uint16_t(b.mouse), 4),
            pilotHex(uint16_t(b.modMouse), 4),
            pilotHex(b.joy, 2),
            pilotHex(b.modJoy, 2)};
}

std::vector<std::string> defaultLoadout(int list) {
    const std::vector<std::string> grenades = {"WPN_GRENADEFB", "WPN_GRENADEHE", "WPN_GRENADESM"};
    std::vector<std::string> out;
    switch (list) {
    case 0: out = {"WPN_CAR15AUTO", "WPN_CAR15", "WPN_colt45", "WPN_AT4"}; break;
    case 1: out = {"WPN_CAR15AUTO", "WPN_colt45", "WPN_SATCHEL_CHARGE", "WPN_SATCHEL_DETONATOR"}; break;
    case 2: out = {"WPN_CAR15AUTO", "WPN_colt45"}; break;
    case 3: out = {"WPN_M21", "WPN_M9Beretta", "WPN_CLAYMORE"}; break;
    case 4: out = {"WPN_M60", "WPN_RemmingtonSG", "WPN_AT4"}; break;
    // An unknown list returns here, before the shared grenades and knife are added.
    default: return {};
    }
    out.insert(out.end(), grenades.begin(), grenades.end());
    out.push_back("WPN_KNIFE");
    if (list == 2) out.push_back("WPN_MEDPACK");
    return out;
}

std::vector<BindingFixture> sampleDefaultBindings() {
    std::vector<BindingFixture> out;
    for (int32_t i = 0; i < kCommandSlots && out.size() < 190; ++i) {
        const CommandDef& c = cmd_State.table[i];
        if (!(c.flags & CMDF_REMAPPABLE)) continue;
        BindingFixture b;
        b.command = c.number;
        // The index is the slot in the command table, so it skips numbers where a command is not
        // remappable.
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
        // Reads at most 33 characters, which leaves room for the terminator in the record's
        // 34-byte field.
        b.description.assign(c.name, strnlen(c.name, 33));
        out.push_back(b);
    }
    return out;
}

}  // namespace fixtures
