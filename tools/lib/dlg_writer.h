// Writer of mission dialog files ("DLG0") for the tests, the fuzz seeds and the sample data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct DlgLineSpec {
    std::string sample;    // cut to 23 characters
    std::string subtitle;  // cut to 23 characters
    uint8_t value = 0;     // the play hook's volume byte
    uint8_t pause = 0;     // tenths of a second before the line
    int32_t values[3] = {0, 0, 0};
};

struct DlgSpec {
    std::string name;
    std::vector<DlgLineSpec> lines;
};

// Header (28 bytes), `idDefs` ID definitions of 32 bytes, then the dialogs one after another
// (52-byte head, 68 bytes a line).
std::vector<uint8_t> dlgFile(const std::vector<DlgSpec>& dialogs, uint32_t idDefs = 1);

// Offsets inside a file made by dlgFile, for tests that damage one field.
constexpr uint32_t kDlgFileHeader = 28;
constexpr uint32_t kDlgFileIdDef = 32;
uint32_t dlgDialogAt(const std::vector<DlgSpec>& dialogs, uint32_t idDefs, size_t dialog);

}  // namespace fixtures
