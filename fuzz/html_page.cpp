// The lobby browser's page reader and layout, and the title's join values: any bytes as a page,
// laid out at a width taken from the input and painted into a small page; the title read as the
// lobby's join command. The page font is a small block font, so the words are painted too.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "font_writer.h"
#include "frontend/ibrowse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool fontLoaded = [] {  // the words are painted in a small block font
        const std::vector<uint8_t> font = fixtures::makeFont(fixtures::blockFont(6, 10));
        return browser_UseFontImage(font.data(), font.size(), "block.fnt");
    }();
    (void)fontLoaded;
    const int32_t width = size ? int32_t(data[0]) * 4 : 0;
    const IbPage page = browser_ParsePage(reinterpret_cast<const char*>(data), size);
    if (page.title.size() > kIbTitleMax || page.items.size() > kIbMaxItems) std::abort();
    browser_State.surfaceWidth = width;
    browser_State.surfaceHeight = 64;
    browser_State.boxes = browser_LayoutPage(page, width);
    browser_State.page = page;
    static std::vector<uint32_t> pixels;
    pixels.assign(size_t(width) * 64u, 0);
    if (width > 0) ibrowse_Render(pixels.data());
    char title[256];
    ibrowse_GetTitle(title, sizeof title);
    char params[6][32];
    if (browser_ParseJoinParams(title, params) == 1)
        for (auto& p : params)
            if (std::memchr(p, 0, sizeof p) == nullptr) std::abort();
    return 0;
}
