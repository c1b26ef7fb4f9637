// Tokenizer and definition-file reader (plain, scrambled and stdio), plus the text fillers.
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/scramble.h"
#include "engine/text.h"
#include "engine/util.h"
#include "engine/util_local.h"
#include "input_file.h"

// Passes one input to the string helpers as a C string, then to the file readers as an in-memory
// file, read without a seed, with one, as a stdio stream, and once more with a header argument.
// countWords is the callback of all these reads; it touches the first character of each word, so a
// bad word pointer shows up there.
static int32_t g_words;

static int32_t countWords(const TokenLine* line, int32_t) {
    if (line)
        for (int32_t i = 0; i < line->count; ++i) g_words += line->word[i][0] != 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The copy supplies the terminator the helpers need. They see the input up to its first zero
    // byte, while the files below are given all size bytes.
    const std::string text(reinterpret_cast<const char*>(data), size);
    util_Tokenize(text.c_str());
    util_ParseHex(text.c_str());
    util_HasExtension(text.c_str(), ".def");
    const char* args[] = {"first", text.c_str()};
    util_ExpandArgs(text.c_str(), args, 2);
    text_FillTemplate(text.c_str(), text.c_str(), "b", nullptr);
    char name[16] = "file.txt";
    util_SetExtension(name, sizeof name, text.c_str());

    {
        const FuzzMemoryFile file("fuzz.def", data, size);
        util_ReadTextFile(file.name(), countWords, 0);
        util_ReadTextFile(file.name(), countWords, kScrambleDefinitionSeed);
        if (std::FILE* f = fmemopen(const_cast<char*>(file.bytes().data()), file.bytes().size() + 1, "r")) {
            util_ReadTextStream(f, countWords);  // the stdio reader (the terminator ends the stream's text)
            std::fclose(f);
        }
    }
    const FuzzMemoryFile scrambled("fuzz.def", data, size, "SCR\x01");
    util_ReadTextFile(scrambled.name(), countWords, kScrambleDefinitionSeed);
    return 0;
}
