// The small files the program reads at start-up, of any content, as files of the current folder
// (the readers go to the disk themselves): "earlyerr.txt" for the message of any line, then the
// start-up step that reads "assets.cd" (the asset folder) and "CC.BIN" in the product folder (below
// the asset folder) and in the working folder. The asset folder and the code text must stay
// terminated within their fields.
//
// Input: a line number byte, then four parts (fuzz/input_parts.h): "earlyerr.txt", "assets.cd",
// the product folder's "CC.BIN", the working folder's "CC.BIN".
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "input_parts.h"
#include "program/main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    const int line = data[0] % 8;
    const std::vector<std::string> parts = fuzz_SplitParts(data + 1, size - 1, 4);
    // The product folder's file lies where the reader looks: "<asset folder>\kqamr\CC.BIN", one
    // name in this folder unless the asset folder's two characters hold a separator.
    char asset[3] = {};
    std::memcpy(asset, parts[1].data(), parts[1].size() < 2 ? parts[1].size() : 2);
    const std::string product = std::string(asset) + "\\kqamr\\CC.BIN";
    const bool productHere = product.find('/') == std::string::npos;
    if (!fuzz_WriteFile("earlyerr.txt", parts[0]) || !fuzz_WriteFile("assets.cd", parts[1]) ||
        (productHere && !fuzz_WriteFile(product.c_str(), parts[2])) || !fuzz_WriteFile("CC.BIN", parts[3]))
        return 0;
    main_EarlyError(line);
    main_ReadAssetAndCodeFiles();
    if (main_AssetFolder[2] || main_AssetFolder[3] || std::strlen(main_CodeText) > 2) std::abort();
    char code[4];
    main_ReadCodeFile(code, sizeof code);
    main_ReadCodeFile(code, 1);
    if (code[0]) std::abort();
    if (productHere) std::remove(product.c_str());
    return 0;
}
