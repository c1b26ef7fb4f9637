/*
 * Builds the text of a menu file in one string and can save it to disk. Each block becomes a type
 * word, an optional name and one line per pair between braces; names and block values pass through
 * menuQuote, while types and keys go out as given. A malformed ending, if asked for, comes last;
 * writeMenuFile does not ask for one.
 */
#include "menu_writer.h"

#include <cstdio>

namespace fixtures {

std::string menuQuote(const std::string& text) {
    // Empty text starts as not plain so that it comes out as a pair of quotes; bare, the value
    // would vanish from its line.
    bool plain = !text.empty();
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == ';' || c == '=' || c == '{' || c == '}' || c == '"' || c == '/')
            plain = false;
    }
    return plain ? text : "\"" + text + "\"";
}

namespace {

void menuWriterHostile(std::string* out, MenuHostile hostile) {
    switch (hostile) {
    case MenuHostile::None: break;
    case MenuHostile::OpenAtEnd: *out += "BUTTON open\r\n{\r\n  X 1;\r\n"; break;
    case MenuHostile::SpacedEquals: *out += "BUTTON eq\r\n{\r\n  X = 10;\r\n}\r\n"; break;
    case MenuHostile::QuotedKey: *out += "BUTTON qk\r\n{\r\n  \"X\" 10;\r\n}\r\n"; break;
    case MenuHostile::QuoteNewLine: *out += "TEXT qn\r\n{\r\n  STRING \"half\r\n way\";\r\n}\r\n"; break;
    case MenuHostile::TooManyPairs:
        *out += "LIST many\r\n{\r\n";
        // Keys K0 to K256 are all different, so the block breaks only the pair limit: 257 is one
        // over 256.
        for (int i = 0; i < 257; ++i) *out += "  K" + std::to_string(i) + " " + std::to_string(i) + ";\r\n";
        *out += "}\r\n";
        break;
    case MenuHostile::BraceForKey: *out += "WND semi\r\n{\r\n  ;;\r\n}\r\n"; break;
    case MenuHostile::MissingSemicolon: *out += "WND ms\r\n{\r\n  X 1 }\r\n"; break;
    }
}

}  // namespace

std::string buildMenuFile(const std::vector<MenuFileBlock>& blocks, int version, MenuHostile hostile) {
    std::string out = "// menu file\r\n";
    if (version >= 0) out += "VERSION\r\n{\r\n  VERSION " + std::to_string(version) + ";\r\n}\r\n";
    for (const MenuFileBlock& b : blocks) {
        out += b.type;
        if (!b.name.empty()) out += " " + menuQuote(b.name);
        out += "\r\n{\r\n";
        for (const auto& [key, value] : b.pairs) out += "  " + key + " " + menuQuote(value) + ";\r\n";
        out += "}\r\n";
    }
    menuWriterHostile(&out, hostile);
    return out;
}

bool writeMenuFile(const std::string& path, const std::vector<MenuFileBlock>& blocks, int version) {
    const std::string text = buildMenuFile(blocks, version);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first in the test so the file is closed even after a short write, and a failed
    // final flush also returns false.
    return std::fclose(f) == 0 && ok;
}

}  // namespace fixtures
