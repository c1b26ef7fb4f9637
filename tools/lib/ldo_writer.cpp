/*
 * Builds line-based text files from lists of keys and values, writes them to disk, and supplies
 * sample content for both kinds. Each writer first makes the whole text in memory, then hands its
 * bytes to writeBytes and returns that call's result, so a caller learns of a failure only from
 * the bool.
 */
#include "ldo_writer.h"

#include "write_bytes.h"

namespace fixtures {

std::string ldoText(const std::vector<LdoLine>& lines) {
    std::string text;
    for (const LdoLine& l : lines) {
        text += l.first;
        if (!l.second.empty()) text += " " + l.second;
        text += "\r\n";
    }
    return text;
}

bool writeLdo(const std::string& path, const std::vector<LdoLine>& lines) {
    const std::string t = ldoText(lines);
    return writeBytes(path, std::vector<uint8_t>(t.begin(), t.end()));
}

// The cannon's rounds come first, then fourteen stations, as many as sampleFarpPos has ARMHP
// lines. The bay is loaded alike left and right; the EFAM stations are not, with a Stinger on L1
// but a Hydra on R1.
std::vector<LdoLine> sampleLdo() {
    return {{"WPN_20MM", "500"},        {"BAY_L1", "WPN_HYDRA70"},   {"BAY_R1", "WPN_HYDRA70"},
            {"BAY_L2", "WPN_HELLFIRE"}, {"BAY_R2", "WPN_HELLFIRE"},  {"BAY_L3", "WPN_STINGER"},
            {"BAY_R3", "WPN_STINGER"},  {"EFAM_R1", "WPN_HYDRA70"},  {"EFAM_L2", "WPN_HYDRA70"},
            {"EFAM_R3", "WPN_HYDRA70"}, {"EFAM_L4", "WPN_HYDRA70"},  {"EFAM_L1", "WPN_STINGER"},
            {"EFAM_R2", "WPN_STINGER"}, {"EFAM_L3", "WPN_HELLFIRE"}, {"EFAM_R4", "WPN_HELLFIRE"}};
}

std::string farpPosText(const std::vector<FarpPosLine>& lines) {
    std::string text;
    for (const FarpPosLine& l : lines) {
        text += l.first;
        // An empty value still adds its space here, unlike in ldoText; a key with no values stands
        // alone.
        for (const std::string& v : l.second) text += " " + v;
        text += "\r\n";
    }
    return text;
}

bool writeFarpPos(const std::string& path, const std::vector<FarpPosLine>& lines) {
    const std::string t = farpPosText(lines);
    return writeBytes(path, std::vector<uint8_t>(t.begin(), t.end()));
}

// The position in this list becomes the number on the "displaypiece" line, so reordering the names
// renumbers the pieces.
std::vector<std::string> sampleFarpPieces() {
    return {"farpbg.tga",   "farpbar.tga",  "farphyd.tga", "farpstg.tga", "farphel.tga",
            "farpwpn1.tga", "farpwpn2.tga", "farpefm.tga", "farpwing.tga"};
}

std::vector<FarpPosLine> sampleFarpPos() {
    std::vector<FarpPosLine> out = {
        {"FARPPOSX", {"256"}}, {"FARPPOSY", {"192"}}, {"FARPSIZEX", {"512"}}, {"FARPSIZEY", {"384"}}};
    const std::vector<std::string> pieces = sampleFarpPieces();
    for (size_t i = 0; i < pieces.size(); ++i) out.push_back({"displaypiece", {std::to_string(i), pieces[i]}});
    // Icons 0 to 6 form a column at x 16, with y running from 16 to 100 in steps of 14.
    for (int i = 0; i < 7; ++i) out.push_back({"iconpos", {std::to_string(i), "16", std::to_string(16 + 14 * i)}});
    // Icons 7 to 14 form a row at y 20; subtracting 7 starts it at x 150, and it ends at 234.
    for (int i = 7; i < 15; ++i)
        out.push_back({"iconpos", {std::to_string(i), std::to_string(150 + 12 * (i - 7)), "20"}});
    out.push_back({"iconpos", {"15", "128", "170"}});
    out.push_back({"iconpos", {"16", "16", "182"}});
    // Two rows of seven: the remainder gives the column and the quotient the row, so point 9 lies
    // at x 178, y 80.
    for (int i = 0; i < 14; ++i)
        out.push_back(
            {"ARMHP", {std::to_string(i), std::to_string(150 + 14 * (i % 7)), std::to_string(60 + 20 * (i / 7))}});
    out.push_back({"FARPCOLOR", {"255", "255", "255"}});
    out.push_back({"FARPGRAYED", {"96", "96", "96"}});
    out.push_back({"fontcolor", {"0", "255", "0"}});
    out.push_back({"highlight", {"255", "255", "0"}});
    out.push_back({"Hydracount", {"160", "120"}});
    out.push_back({"Stingercount", {"190", "120"}});
    out.push_back({"Hellfirecount", {"220", "120"}});
    out.push_back({"HardPointcount", {"200", "140"}});
    return out;
}

}  // namespace fixtures
