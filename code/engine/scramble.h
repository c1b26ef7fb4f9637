// The program's own light scrambling of text files: the mark, the common seed of the definition
// files and the scrambler constant. The reader (util_ReadTextFile) and the tool that scrambles
// share these values, so they live in this one place.
#pragma once

#include <cstdint>

// A scrambled text file begins with these four bytes; the scrambled body follows.
constexpr uint8_t kScrambleMark[4] = {0x53, 0x43, 0x52, 0x01};
// The seed that the definition-file loaders pass to util_ReadTextFile.
constexpr uint32_t kScrambleDefinitionSeed = 0x6B1D2F47u;
// Mixed into the key after every byte.
constexpr uint32_t kScrambleConstant = 0xA5C3E1F7u;
