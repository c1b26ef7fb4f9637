// Writer of character attribute files ("charattr.def"): label files with one "[CHARACTERn]"
// section per character, in text form or compiled through the label-file writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pff_writer.h"

namespace fixtures {

struct CharAttrSection {
    explicit CharAttrSection(int32_t n = 0) : number(n) {}
    int32_t number;  // n of "CHARACTERn"
    float stealth = 0, hpBonus = 0, manaBonus = 0, recoilMute = 0, xhairMute = 0, xhairDxMute = 0, scopeMute = 0,
          reloadMute = 0;
    int32_t jungleCammo = 0, desertCammo = 0, arcticCammo = 0, runModifier = 0;
    std::vector<std::string> attributes;  // the "ATTRIBUTES" words; none writes no such line
};

// The text form, sections in the order given.
std::string charAttrText(const std::vector<CharAttrSection>& sections);
// The compiled ("CBIN") form of the same file; empty when the text does not parse.
std::vector<uint8_t> charAttrCompiled(const std::vector<CharAttrSection>& sections, uint32_t key);

// The sample file: three characters (a rifleman, a medic who swims, a scout) who all wear the
// player item (id 11) on every terrain, compiled, added to
// a pack's entries as "charattr.def".
std::vector<CharAttrSection> sample_CharAttrSections();
void sample_AddCharAttr(std::vector<PffWriterEntry>& entries);

}  // namespace fixtures
