/*
 * Renders key and value pairs as the text of a settings file, and supplies a default list and a
 * sample list to render. The sample is the default list with some values replaced, so a change to
 * the defaults reaches it too. List order is file order, and repeated keys are written as they
 * come.
 */
#include "gunship_ctrl_writer.h"

#include "write_bytes.h"

namespace fixtures {

std::string gunshipCtrlText(const std::vector<GunshipCtrlLine>& lines) {
    std::string text;
    for (const GunshipCtrlLine& l : lines) {
        text += l.first;
        // An empty value adds no trailing space, which is how the heading comment becomes a plain
        // line.
        if (!l.second.empty()) text += " " + l.second;
        text += "\r\n";
    }
    return text;
}

std::vector<GunshipCtrlLine> gunshipCtrlDefaults() {
    // Values are kept as text, so "0.5" or "-1400" reaches the file exactly as spelled here.
    return {
        {"// gunship flight settings", ""},
        {"TAVO_LOW_ALT", "15"},
        {"TAVO_MED_ALT", "20"},
        {"TAVO_HIGH_ALT", "75"},
        {"RotorSpinUpTime", "7"},
        {"RotorSpinDnTime", "16"},
        {"medloopfadeinstart", "20"},
        {"medloopfadeinend", "30"},
        {"medloopfadeoutstart", "60"},
        {"medloopfadeoutend", "90"},
        {"medlooppitchstart", "20"},
        {"medlooppitchend", "80"},
        {"medlooppitchstartp", "20"},
        {"medlooppitchendp", "150"},
        {"crsloopfadeinstart", "60"},
        {"crsloopfadeinend", "80"},
        {"crslooppitchstartp", "78"},
        {"crslooppitchendp", "100"},
        {"TAVO_MAX_VERT_SPEED", "2100"},
        {"TAVO_MIN_VERT_SPEED", "-1400"},
        {"TAVO_MAX_VERT_ACCEL", "2"},
        {"TAVO_MAX_FWRD_ACCEL", "16"},
        {"TAVO_MAX_FORWARD", "200"},
        {"TAVO_MIN_FORWARD", "-80"},
        {"TAVO_MAX_SIDE", "60"},
        {"TAVO_ALT_ADJST", "2"},
        {"TAVO_ALT_TIME", "0.5"},
        {"TAVO_FDRAG_CONST", "0.98"},
        {"TAVO_LDRAG_CONST", "0.96"},
    };
}

std::vector<GunshipCtrlLine> sampleGunshipCtrl() {
    std::vector<GunshipCtrlLine> lines = gunshipCtrlDefaults();
    for (GunshipCtrlLine& l : lines) {
        // Lines are matched by exact key: if a key is renamed in the defaults, this test no longer
        // hits and the sample silently keeps the default value.
        if (l.first == "RotorSpinUpTime") l.second = "4";
        if (l.first == "TAVO_MED_ALT") l.second = "18";
    }
    return lines;
}

bool writeGunshipCtrl(const std::string& path, const std::vector<GunshipCtrlLine>& lines) {
    const std::string text = gunshipCtrlText(lines);
    return writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace fixtures
