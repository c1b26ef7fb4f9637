/*
 * Builds the character attribute file: sections are first written as label text, then that text is
 * parsed by the engine's label reader and compiled to the binary form. The text reaches the reader
 * as an in-memory file, so no temporary file is written to disk here. sample_AddCharAttr runs the
 * whole chain on the sample sections and appends the result to the archive entries.
 */
#include "charattr_writer.h"

#include <cstdio>

#include "cfglabel_writer.h"
#include "engine/cfglabel.h"
#include "engine/file.h"
#include "engine/mem.h"

namespace fixtures {

namespace {
// Keeps three decimals, so 0.25 becomes "0.250" and anything finer is rounded away before
// compiling.
std::string number(float f) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(f));
    return text;
}
}  // namespace

std::string charAttrText(const std::vector<CharAttrSection>& sections) {
    std::string out;
    for (const CharAttrSection& s : sections) {
        out += "[CHARACTER" + std::to_string(s.number) + "]\n";
        const std::pair<const char*, float> floats[] = {
            {"STEALTH", s.stealth},        {"HPBONUS", s.hpBonus},        {"MANABONUS", s.manaBonus},
            {"RECOIL_MUTE", s.recoilMute}, {"XHAIR_MUTE", s.xhairMute},   {"XHAIRDX_MUTE", s.xhairDxMute},
            {"SCOPE_MUTE", s.scopeMute},   {"RELOAD_MUTE", s.reloadMute},
        };
        for (const auto& [name, value] : floats) out += std::string(name) + " = " + number(value) + "\n";
        const std::pair<const char*, int32_t> ints[] = {
            {"JUNGLE_CAMMO", s.jungleCammo},
            {"DESERT_CAMMO", s.desertCammo},
            {"ARCTIC_CAMMO", s.arcticCammo},
            {"RUN_MODIFIER", s.runModifier},
        };
        for (const auto& [name, value] : ints) out += std::string(name) + " = " + std::to_string(value) + "\n";
        // A section without attributes gets no ATTRIBUTES line at all, rather than one with an
        // empty value.
        if (!s.attributes.empty()) {
            out += "ATTRIBUTES = ";
            // The separator goes before each word but the first, giving "Medic, WaterGirl".
            for (size_t i = 0; i < s.attributes.size(); ++i) out += (i ? ", " : "") + s.attributes[i];
            out += "\n";
        }
        out += "\n";
    }
    return out;
}

// Returns an empty vector when the text cannot be parsed.
std::vector<uint8_t> charAttrCompiled(const std::vector<CharAttrSection>& sections, uint32_t key) {
    const std::string text = charAttrText(sections);
    // The label reader allocates from the engine's heaps; a tool may not have set them up yet.
    if (!mem_State.tempHeap.region) mem_InitTemp();
    if (!mem_State.sysHeap.region) mem_InitSys();
    static const char kName[] = "charattr_writer.tmp";
    // The length is passed explicitly, and text lives until the function returns, past both the
    // parsing and the reset of this entry below.
    file_SetMemoryFile(kName, text.data(), static_cast<int32_t>(text.size()));
    CfgLabelFile parsed{};
    std::vector<uint8_t> out;
    if (cfglabel_Open(kName, &parsed)) out = compileLabels(parsed, key);
    cfglabel_Close(&parsed);
    file_SetMemoryFile(kName, nullptr, 0);
    return out;
}

std::vector<CharAttrSection> sample_CharAttrSections() {
    // {number, stealth, hp bonus, mana bonus, recoil, crosshair, scope, reload, run, words}
    struct Row {
        // The rows below are filled by position, so a field added or moved here must be matched in
        // each of them.
        int32_t number;
        float stealth, hp, mana, recoil, xhair, scope, reload;
        int32_t run;
        std::vector<std::string> words;
    };
    const Row rows[] = {
        {1, 0.0f, 0.1f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0, {"SpreadBonus"}},
        {2, 0.0f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.1f, 0, {"Medic", "WaterGirl"}},
        {3, 0.5f, 0.0f, 0.0f, 0.0f, 0.15f, 0.3f, 0.0f, 10, {"AutoScope", "KnifeBonus"}},
        // The classes a networked game gives its players (5-8 and 9-12: the two teams' four), so a
        // joining player has a person: plain soldiers of the sample's player type.
        {4, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, {}},
        {5, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, {}},
        {6, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, {}},
        {7, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, {}},
        {8, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, {}},
        {9, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, {}},
        {10, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, {}},
        {11, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, {}},
        {12, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, {}},
    };
    std::vector<CharAttrSection> out;
    for (const Row& r : rows) {
        // The rows have no value for xhairDxMute, so it keeps what the constructor gives it.
        CharAttrSection c(r.number);
        c.stealth = r.stealth, c.hpBonus = r.hp, c.manaBonus = r.mana, c.recoilMute = r.recoil;
        c.xhairMute = r.xhair, c.scopeMute = r.scope, c.reloadMute = r.reload, c.runModifier = r.run;
        // The camouflage values are the same for all sections and so are set here instead of in
        // the rows.
        c.jungleCammo = c.desertCammo = c.arcticCammo = 11;
        c.attributes = r.words;
        out.push_back(c);
    }
    return out;
}

// compileLabels stores the key in the image's header as well as scrambling with it. If compiling
// fails, an entry with no bytes is still added.
void sample_AddCharAttr(std::vector<PffWriterEntry>& entries) {
    entries.push_back({"charattr.def", charAttrCompiled(sample_CharAttrSections(), 0x5EED1234), false});
}

}  // namespace fixtures
