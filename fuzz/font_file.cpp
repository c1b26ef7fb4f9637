// Feeds arbitrary bytes to the "FNT0" font loader as they come, then again with the pages they
// declare supplied (up to two), and measures and draws a text of every character, tab and tag
// with whatever glyph table was accepted.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/bytes.h"
#include "gfx/font.h"
#include "gfx/ghw.h"

namespace {

constexpr size_t kHeader = 4512, kPage = 256 * 256 * 4;

std::vector<char> sampleText() {
    std::vector<char> text;
    for (int c = 1; c < 256; ++c) text.push_back(char(c));
    for (const char* tag : {"<B><-I><U><cFF00FF><cO><T7>", "\t<", "a b c d e\r\n"})
        text.insert(text.end(), tag, tag + std::strlen(tag));
    text.push_back('\0');
    return text;
}

void exercise(GFont& font) {
    static const std::vector<char> sample = sampleText();
    static uint32_t target[64 * 48];
    font.targetBuffer = target;
    font.targetPitch = 64;
    font.targetRows = 48;
    std::vector<char> text = sample;
    int32_t w = 0, h = 0;
    font.GetTextExtent(text.data(), &w, &h, nullptr);
    font.DrawTextTabbed(3, 2, 0xFFFFFFFF, text.data(), GFONT_CENTER, nullptr);
    FontHandle handle{&font, 1, 1};
    font_WrapText(&handle, text.data(), 40, 0);
    text = sample;
    font_DrawWrappedEx(text.data(), &font, 0, 0, 50, 40, FONT_BOX_RIGHT, 0xFF808080, 1, 1, 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ghw_SetLogFile(nullptr);  // refused fonts are logged: nothing is written to disk
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GFont font;
    font.keepCopies = 1;
    if (font.LoadFromMemory(data, size) == 0) exercise(font);
    font.FreePages();
    // Supplying pages costs a quarter megabyte of pixels each, so one run in 64 does it (the
    // first run of the process always does: a single input given to reproduce a finding is run
    // with its pages).
    static unsigned run = 0;
    if (size < kHeader || run++ % 64 != 0) return 0;
    const int32_t pages = get_i32le(data + 8);
    if (pages < 1 || pages > 2) return 0;
    // The pages are the same grey every run: only the header is copied in.
    static std::vector<uint8_t> whole(kHeader + 2 * kPage, 0x80);
    std::memcpy(whole.data(), data, kHeader);
    if (font.LoadFromMemory(whole.data(), kHeader + size_t(pages) * kPage) == 0) exercise(font);
    font.FreePages();
    return 0;
}
