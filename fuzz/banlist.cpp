// Ban-list reader over arbitrary file bytes, the word splitter, and the PUBPCID check.
#include <cstdint>
#include <string>

#include "input_file.h"
#include "net/ban.h"
#include "net/pcid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The copy gives the raw input a closing NUL, so the C-string calls stop at its first zero
    // byte, while the ban file below still gets all size bytes.
    const std::string text(reinterpret_cast<const char*>(data), size);
    char buffer[64];
    const char* words[8];
    ban_SplitWords(text.c_str(), buffer, sizeof buffer, words, 8);

    const int32_t keys[] = {1, 777};
    char pcid[16];
    pcid_Verify(text.c_str(), keys, 2, pcid, sizeof pcid);

    const FuzzMemoryFile file("fuzz.ban", data, size);
    BanList* list = ban_ReadFile(file.name());
    // A null list leaves nothing to search or destroy.
    if (list) {
        ban_ListFind(list, "A");
        ban_ListDestroy(&list);
    }
    return 0;
}
