/*
 * Builds a dialog file in memory at its final size. dlgDialogAt gives that size, the buffer starts
 * zeroed, and each field is then written at its fixed offset. Tests find fields with the same
 * function, so both sides agree on the layout.
 */
#include "dlg_writer.h"

#include <algorithm>
#include <cstring>

namespace fixtures {
namespace {

void dlgPut32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int b = 0; b < 4; ++b) out[at + size_t(b)] = uint8_t(v >> (8 * b));
}

// At most 23 bytes go into a zeroed 24-byte field, so a cut name still ends in a zero.
void dlgPutName(std::vector<uint8_t>& out, size_t at, const std::string& name) {
    std::memcpy(out.data() + at, name.data(), std::min<size_t>(name.size(), 23));
}

}  // namespace

// An index at or past the end gives the end of the last dialog. With one ID definition and two
// lines in dialog 0, dialog 1 starts at 28 + 32 + 52 + 136 = 248.
uint32_t dlgDialogAt(const std::vector<DlgSpec>& dialogs, uint32_t idDefs, size_t dialog) {
    uint32_t at = kDlgFileHeader + idDefs * kDlgFileIdDef;
    for (size_t d = 0; d < dialog && d < dialogs.size(); ++d) at += 52 + 68 * uint32_t(dialogs[d].lines.size());
    return at;
}

std::vector<uint8_t> dlgFile(const std::vector<DlgSpec>& dialogs, uint32_t idDefs) {
    std::vector<uint8_t> out(dlgDialogAt(dialogs, idDefs, dialogs.size()), 0);
    std::memcpy(out.data(), "DLG0", 4);
    dlgPut32(out, 12, idDefs);
    dlgPut32(out, 16, kDlgFileHeader);
    dlgPut32(out, 20, uint32_t(dialogs.size()));
    dlgPut32(out, 24, kDlgFileHeader + idDefs * kDlgFileIdDef);
    for (uint32_t i = 0; i < idDefs; ++i) dlgPut32(out, kDlgFileHeader + i * kDlgFileIdDef, i + 1);
    for (size_t d = 0; d < dialogs.size(); ++d) {
        const size_t at = dlgDialogAt(dialogs, idDefs, d);
        dlgPutName(out, at + 4, dialogs[d].name);
        dlgPut32(out, at + 28, uint32_t(dialogs[d].lines.size()));
        for (size_t i = 0; i < dialogs[d].lines.size(); ++i) {
            const DlgLineSpec& l = dialogs[d].lines[i];
            const size_t line = at + 52 + 68 * i;
            dlgPutName(out, line + 4, l.sample);
            dlgPutName(out, line + 28, l.subtitle);
            out[line + 52] = l.value;
            out[line + 53] = l.pause;
            for (int k = 0; k < 3; ++k) dlgPut32(out, line + 56 + 4 * size_t(k), uint32_t(l.values[k]));
        }
    }
    return out;
}

}  // namespace fixtures
