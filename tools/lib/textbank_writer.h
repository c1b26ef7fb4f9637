// Writers of text banks and scrambled definition files, for tests and the sample data.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "write_bytes.h"

namespace fixtures {

struct TextBankSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;  // key, text
};

// A text bank image: strings numbered in section order, key by key.
std::vector<uint8_t> buildTextBank(const std::vector<TextBankSection>& sections);
bool writeTextBank(const std::string& path, const std::vector<TextBankSection>& sections);

// The sections "Keys" and "Text" of the sample "keyhelp.bin": key names, binding pieces, help page
// titles and a few command descriptions.
std::vector<TextBankSection> keyHelpSections();

// The HUD's texts of section "hud": mission label, zero and magnification formats, "mto".
std::vector<std::pair<std::string, std::string>> sampleHudTexts();

// Writes "gameerr.bin", "gametext.bin" and "keyhelp.bin" with the texts the program looks up at
// start-up and in its menus into the folder.
bool writeStartupTextBanks(const std::string& folder);

// A scrambled text file: the mark, then the text scrambled so that util_ReadTextFile with the same
// seed restores it.
std::vector<uint8_t> scrambleText(const std::string& text, uint32_t seed);

}  // namespace fixtures
