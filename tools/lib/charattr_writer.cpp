#include "charattr_writer.h"

#include <cstdio>

#include "cfglabel_writer.h"
#include "engine/cfglabel.h"
#include "engine/file.h"
#include "engine/mem.h"

namespace fixtures {

namespace {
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
            {"STEALTH", s.stealth},         {"HPBONUS", s.hpBonus},         {"MANABONUS", s.manaBonus},
            {"RECOIL_MUTE", s.recoilMute},  {"XHAIR_MUTE", s.xhairMute},    {"XHAIRDX_MUTE", s.xhairDxMute},
            {"SCOPE_MUTE", s.scopeMute},    {"RELOAD_MUTE", s.reloadMute},
        };
        for (const auto& [name, value] : floats) out += std::string(name) + " = " + number(value) + "\n";
        const std::pair<const char*, int32_t> ints[] = {
            {"JUNGLE_CAMMO", s.jungleCammo}, {"DESERT_CAMMO", s.desertCammo},
            {"ARCTIC_CAMMO", s.arcticCammo}, {"RUN_MODIFIER", s.runModifier},
        };
        for (const auto& [name, value] : ints) out += std::string(name) + " = " + std::to_string(value) + "\n";
        if (!s.attributes.empty()) {
            out += "ATTRIBUTES = ";
            for (size_t i = 0; i < s.attributes.size(); ++i) out += (i ? ", " : "") + s.attributes[i];
            out += "\n";
        }
        out += "\n";
    }
    return out;
}

std::vector<uint8_t> charAttrCompiled(const std::vector<CharAttrSection>& sections, uint32_t key) {
    const std::string text = charAttrText(sections);
    // The label reader allocates from the engine's heaps; a tool may not have set them up yet.
    if (!mem_TempHeap.region) mem_InitTemp();
    if (!mem_SysHeap.region) mem_InitSys();
    static const char kName[] = "charattr_writer.tmp";
    file_SetMemoryFile(kName, text.data(), static_cast<int32_t>(text.size()));
    CfgLabelFile parsed{};
    std::vector<uint8_t> out;
    if (cfglabel_Open(kName, &parsed)) out = compileLabels(parsed, key);
    cfglabel_Close(&parsed);
    file_SetMemoryFile(kName, nullptr, 0);
    return out;
}

std::vector<CharAttrSection> sample_CharAttrSections() {
    CharAttrSection rifleman{1};
    rifleman.hpBonus = 0.1f;
    rifleman.recoilMute = 0.2f;
    rifleman.jungleCammo = 11;
    rifleman.desertCammo = 11;
    rifleman.arcticCammo = 11;
    rifleman.attributes = {"SpreadBonus"};
    CharAttrSection medic{2};
    medic.manaBonus = 0.25f;
    medic.reloadMute = 0.1f;
    medic.jungleCammo = 11;
    medic.desertCammo = 11;
    medic.arcticCammo = 11;
    medic.attributes = {"Medic", "WaterGirl"};
    CharAttrSection scout{3};
    scout.stealth = 0.5f;
    scout.scopeMute = 0.3f;
    scout.xhairMute = 0.15f;
    scout.jungleCammo = 11;
    scout.desertCammo = 11;
    scout.arcticCammo = 11;
    scout.runModifier = 10;
    scout.attributes = {"AutoScope", "KnifeBonus"};
    return {rifleman, medic, scout};
}

void sample_AddCharAttr(std::vector<PffWriterEntry>& entries) {
    entries.push_back({"charattr.def", charAttrCompiled(sample_CharAttrSections(), 0x5EED1234), false});
}

}  // namespace fixtures
