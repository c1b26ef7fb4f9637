// Fonts on the null device: font files and their checks, tags, measuring, batching, font
// handles, wrapping and the wrapped boxes (drawn by the processor into a pixel buffer).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "font_writer.h"
#include "gfx/font.h"
#include "objects_fixture.h"
#include "platform/sysfont.h"

namespace {

constexpr int CW = 8, CH = 12;  // block glyphs; with spacing 3 every character advances 10 pixels

// With secondPageFrom at 0 every glyph lies on one page. A character such as 'B' moves the glyphs
// from that character on to page 1, which the loading and batching tests need.
fixtures::FontLayout blocks(int secondPageFrom = 0) {
    fixtures::FontLayout f = fixtures::blockFont(CW, CH, secondPageFrom);
    f.spacing = 3;
    return f;
}

// Fonts that a test creates go into made, and TearDown releases them even when an assertion ended
// the test early. Fonts loaded through a FontHandle are not in that list, so the test itself has
// to call font_Free.
class Fonts : public gfxtest::LayerTest {
protected:
    void SetUp() override { Start(GFX_BACKEND_NULL); }
    void TearDown() override {
        for (GFont* f : made) {
            // Pages go first, then the font, and both before the base fixture ends the layer. A
            // test may already have freed the pages or destroyed the device, so this call has to
            // cope with both.
            f->FreePages();
            ghw_FontFree(f);
        }
        LayerTest::TearDown();
    }
    GFont* Load(const fixtures::FontLayout& layout, bool keep = false) {
        GFont* f = ghw_FontCreate();
        // Listed before the load, so a font whose load fails is still released.
        made.push_back(f);
        // Has to be set before loading, because the load decides whether the page copies in
        // filePages are made.
        f->keepCopies = keep;
        // The file bytes die when this function returns, so whatever a test reads from the font
        // afterwards must be the font's own copy.
        const std::vector<uint8_t> file = fixtures::makeFont(layout);
        EXPECT_EQ(0, ghw_FontLoad(f, file.data(), file.size()));
        return f;
    }
    // (primitive type, primitive count) of every draw the device received.
    std::vector<std::pair<uint32_t, uint32_t>> Draws() const {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const GfxCall& c : Calls())
            if (c.op == GFXCALL_DRAW) out.emplace_back(c.a, c.b);
        return out;
    }
    std::string Log() const { return testutil::readText(dir.file("ghw.txt")); }
    std::vector<GFont*> made;
};

TEST_F(Fonts, FontFilesLoadAsWritten) {
    fixtures::FontLayout layout = blocks('B');
    layout.designWidth = 400;
    const std::vector<uint8_t> file = fixtures::makeFont(layout);
    // The size is a 32-byte header, 224 glyph records of 20 bytes for characters 32 to 255 (32 +
    // 4480 = 4512), then 256 x 256 pixels of 4 bytes for each of the two pages.
    ASSERT_EQ(4512u + 2 * 262144u, file.size());
    EXPECT_EQ(2, get_i32le(&file[8]));
    // A glyph record holds page, left, top, right and bottom, 4 bytes each. 'A' is record 33, so
    // its right edge sits at 32 + 33 * 20 + 12 = 704.
    EXPECT_EQ(get_f32le(&file[32 + ('A' - 32) * 20 + 12]), layout.glyphs['A' - 32].right);

    GFont* f = Load(layout, true);
    EXPECT_EQ(2, f->pageCount);
    // The design width of 400 set above is what turns into a scale of 2.
    EXPECT_FLOAT_EQ(2.0f, f->scale);
    EXPECT_EQ(3, f->spacing);
    EXPECT_EQ(1, f->glyphs['B' - 32].page);
    EXPECT_FLOAT_EQ(layout.glyphs['A' - 32].left, f->glyphs['A' - 32].left);
    ASSERT_NE(nullptr, f->pageTextures[1]);
    ASSERT_NE(nullptr, f->pageMaterials[1]);
    ASSERT_NE(nullptr, f->filePages[1]);
    // Compares a whole page of 256 x 256 x 4 bytes. The layout still owns its pixels, so this is a
    // true copy check and not a comparison of memory with itself.
    EXPECT_EQ(0, std::memcmp(layout.pages[1].data(), f->filePages[1], 262144));
    EXPECT_EQ(nullptr, f->filePages[2]);
    // This drops the pages but keeps the font alive, and TearDown frees its pages a second time.
    EXPECT_EQ(0, ghw_FontFreePages(f));
    EXPECT_EQ(nullptr, f->pageTextures[0]);
    // A pointer that is not a live font is refused by value. Null is an error for freeing pages
    // but counts as success for freeing a font.
    EXPECT_EQ(GHW_ERR_BADHANDLE, ghw_FontFree(reinterpret_cast<GFont*>(&layout)));
    EXPECT_EQ(GHW_ERR_BADHANDLE, ghw_FontFreePages(nullptr));
    EXPECT_EQ(0, ghw_FontFree(nullptr));
}

TEST_F(Fonts, DamagedFontFilesAreRefusedAndLeaveTheFontEmpty) {
    // Each case damages one thing in a fresh copy of this good file, so a refusal can be traced to
    // that one change.
    const std::vector<uint8_t> good = fixtures::makeFont(blocks());
    // Gives the byte offset of one field in a glyph record: 0 is page, 1 left, 2 top, 3 right, 4
    // bottom. For 'A' and field 3 that is 32 + 660 + 12 = 704.
    auto glyphField = [](int ch, int field) { return size_t(32 + (ch - 32) * 20 + field * 4); };
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // In the header the tag is at byte 0, the design width at 4, the page count at 8 and the
    // spacing at 12. Cutting to 4000 bytes ends inside the glyph records, which run to 4512, while
    // claiming two pages leaves the header intact but the pixel data one page short.
    const Case cases[] = {
        {"wrong tag", [](auto& b) { b[3] = '1'; }},
        {"header cut short", [](auto& b) { b.resize(4000); }},
        {"design width 0", [](auto& b) { put_u32le(&b[4], 0); }},
        {"17 pages", [](auto& b) { put_i32le(&b[8], 17); }},
        {"spacing wider than a page", [](auto& b) { put_i32le(&b[12], 257); }},
        {"negative page count", [](auto& b) { put_i32le(&b[8], -1); }},
        {"second page missing", [](auto& b) { put_i32le(&b[8], 2); }},
        {"last page cut short", [](auto& b) { b.pop_back(); }},
        {"glyph on page 1 of 1", [&](auto& b) { put_i32le(&b[glyphField('A', 0)], 1); }},
        {"glyph on page -1", [&](auto& b) { put_i32le(&b[glyphField('A', 0)], -1); }},
        {"right edge past the page", [&](auto& b) { put_f32le(&b[glyphField('A', 3)], 1.5f); }},
        {"left after right", [&](auto& b) { put_f32le(&b[glyphField('A', 1)], 0.9f); }},
        {"top below zero", [&](auto& b) { put_f32le(&b[glyphField('A', 2)], -0.25f); }},
        {"bottom not a number", [&](auto& b) { put_f32le(&b[glyphField('A', 4)], std::nanf("")); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        GFont* f = ghw_FontCreate();
        made.push_back(f);
        // Besides the -1, the font must come out with no pages and no texture, so a caller that
        // overlooks the result does not hold a half-loaded font.
        EXPECT_EQ(-1, f->LoadFromMemory(bad.data(), bad.size())) << c.what;
        EXPECT_EQ(0, f->pageCount) << c.what;
        EXPECT_EQ(nullptr, f->pageTextures[0]) << c.what;
    }
    // No data at all is refused in the same way as a damaged file.
    EXPECT_EQ(-1, made.back()->LoadFromMemory(nullptr, 0));
    // The two messages come from different stages: the first from the header check, the second
    // from the check of the glyph records.
    EXPECT_NE(std::string::npos, Log().find("GFont::LoadFromMemory: not an FNT0 font file"));
    EXPECT_NE(std::string::npos, Log().find("GFont::LoadFromMemory: glyph on a page the file does not hold"));
}

TEST(FontTags, ParseTagChangesTheStyleOrNothing) {
    struct Case {
        const char* text;
        bool parsed;
        int32_t end;
        FontStyle want;
    };
    // The order is bold, underline, italic, tags off, current colour, base colour, tab size.
    // Underline starts at 1 so that a tag which clears it makes a visible difference.
    const FontStyle start{0, 1, 0, 0, 0xFF112233u, 0xFF445566u, 10};
    // A closed tag is consumed up to its bracket even if nothing in it is understood: "<Bx>" sets
    // bold and skips the x, "<T0>" changes nothing. "<CO>" with the letter O brings back the base
    // colour, while "<C0>" with a zero is no colour and leaves the style alone. Six hex digits
    // give a colour with alpha FF. Without a closing bracket the position stays at 0.
    const Case cases[] = {
        {"<B>", true, 3, {1, 1, 0, 0, 0xFF112233u, 0xFF445566u, 10}},
        {"<iu>x", true, 4, {0, 1, 1, 0, 0xFF112233u, 0xFF445566u, 10}},
        {"<-BU>", true, 5, {0, 0, 0, 0, 0xFF112233u, 0xFF445566u, 10}},
        {"<cFF8000>", true, 9, {0, 1, 0, 0, 0xFFFF8000u, 0xFF445566u, 10}},
        {"<CO>", true, 4, {0, 1, 0, 0, 0xFF445566u, 0xFF445566u, 10}},
        {"<C0>", true, 4, start},
        {"<T64>", true, 5, {0, 1, 0, 0, 0xFF112233u, 0xFF445566u, 64}},
        {"<T0>", true, 4, start},
        {"<Bx>", true, 4, {1, 1, 0, 0, 0xFF112233u, 0xFF445566u, 10}},
        {"<B", false, 0, start},
    };
    for (const Case& c : cases) {
        FontStyle s = start;
        int32_t pos = 0;
        EXPECT_EQ(c.parsed, GFont::ParseTag(c.text, &pos, &s)) << c.text;
        EXPECT_EQ(c.end, pos) << c.text;
        // Compares raw bytes, so a change to an unrelated field also fails. A field added to
        // FontStyle must not open padding, because memcmp would compare that too.
        EXPECT_EQ(0, std::memcmp(&c.want, &s, sizeof s)) << c.text;
    }
    // A position outside the text parses nothing and reads nothing past it.
    for (int32_t outside : {-1, 3, 1000}) {
        FontStyle s = start;
        // Position 3 is the terminator of "<B>", -1 lies before the text and 1000 far behind it.
        // The position must come back unchanged.
        int32_t pos = outside;
        EXPECT_FALSE(GFont::ParseTag("<B>", &pos, &s)) << outside;
        EXPECT_EQ(outside, pos);
    }
}

TEST_F(Fonts, ExtentsFollowTagsTabsAndLines) {
    GFont* f = Load(blocks());
    f->SetTabSize(64);
    struct Case {
        const char* text;
        int32_t width, height;
    };
    // Width is that of the widest line and height is 12 for each line, so "A\nBCD" gives 30 by 24
    // and an empty text still one line. A tab moves to the next multiple of the tab size: "A\tB"
    // goes 10, 64, 74, and with <T32> it goes 10, 32, 42.
    const Case cases[] = {
        {"AB", 20, 12},
        {"A\nBCD", 30, 24},
        {"<B>A", 10, 12},
        {"<B", 20, 12},                 // no closing bracket: both are characters
        {"\x7f\x80\x81\x01\r", 0, 12},  // take no room
        {"A\tB", 74, 12},               // the tab moves 10 to 64
        {"A\t\tB", 138, 12},            // and 64 to 128
        {"<T32>A\tB", 42, 12},
        {"", 0, 12},
    };
    for (const Case& c : cases) {
        // Starting from -5 shows that a width of 0 was really written and not left over.
        int32_t w = -5, h = -5;
        EXPECT_EQ(0, f->GetTextExtent(c.text, &w, &h, nullptr)) << c.text;
        EXPECT_EQ(c.width, w) << c.text;
        EXPECT_EQ(c.height, h) << c.text;
    }
    int32_t w = 0, h = 0;
    // The fourth field turns tags off, so "<B>" counts as three characters of 10 pixels.
    const FontStyle tagsOff{0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(0, f->GetTextExtent("<B>", &w, &h, &tagsOff));
    EXPECT_EQ(30, w);
    EXPECT_EQ(-1, f->GetTextExtent(nullptr, &w, &h, nullptr));

    struct CharCase {
        int32_t ch, result, width, height;
    };
    // The tab measures the font's own 64, which shows that the earlier <T32> lasted just for the
    // text it stood in. A character without a glyph reports -1 and sets both sizes to 0.
    const CharCase chars[] = {{'A', 0, 10, 12}, {'\t', 0, 64, 12}, {1, -1, 0, 0}};
    for (const CharCase& c : chars) {
        EXPECT_EQ(c.result, f->GetCharSize(c.ch, &w, &h)) << c.ch;
        EXPECT_EQ(c.width, w) << c.ch;
        EXPECT_EQ(c.height, h) << c.ch;
    }
    // A negative tab size is stored as 0, which means no tab stops.
    f->SetTabSize(-3);
    EXPECT_EQ(0, f->tabSize);
    f->GetCharSize('\t', &w, &h);
    EXPECT_EQ(10, w);  // a tab without tab stops is a space
}

TEST_F(Fonts, GlyphsAreBatchedSixtyFourPerDrawAndOnePassPerPage) {
    GFont* f = Load(blocks('B'));
    ASSERT_EQ(0, ghw_BeginScene());
    // Drops what beginning the scene recorded, so that Draws sees the text alone.
    ClearCalls();
    // Each glyph is a quad of two triangles. 65 glyphs fill one batch of 64, which is 128
    // triangles, and leave one glyph with 2 triangles for a second draw.
    EXPECT_EQ(0, f->DrawText(0, 0, 0xFFFFFFFF, std::string(65, 'A').c_str(), 1, 1, 0, 0.5f, nullptr));
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{GFXPT_TRIANGLELIST, 128}, {GFXPT_TRIANGLELIST, 2}}),
              Draws());
    ClearCalls();
    // A on page 0, B and C on page 1 (bold B drawn twice); 127 draws nothing.
    f->DrawText(0, 0, 0xFFFFFFFF, "A<B>B<-B>C<U>\x7f", 1, 1, 0, 0.5f, nullptr);
    // Page 0 has one quad for A. Page 1 has three, two for the bold B and one for C, hence 6
    // triangles. Underlining is on for character 127, yet there is no line draw since that
    // character draws nothing.
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{GFXPT_TRIANGLELIST, 2}, {GFXPT_TRIANGLELIST, 6}}), Draws());
    ClearCalls();
    f->DrawText(0, 0, 0xFFFFFFFF, "<U>A", 1, 1, 0, 0.5f, nullptr);
    // Underlines are lines and not triangles, so they need a draw of their own after the glyphs.
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{GFXPT_TRIANGLELIST, 2}, {GFXPT_LINELIST, 1}}), Draws());
    ghw_EndScene();
}

TEST_F(Fonts, DrawingKeepsTheStyleItEndsIn) {
    GFont* f = Load(blocks());
    // When a style is passed in, its colour counts and not the colour argument, which is 0 in the
    // calls using it. The style is updated in place, so the next call carries on where this text
    // ended.
    FontStyle s{0, 0, 0, 0, 0xFF00FF00u, 0xFF00FF00u, 0};
    EXPECT_EQ(0, f->DrawText(0, 0, 0, "A<cFF0000>B<u>", 1, 1, 0, 0.5f, &s));
    EXPECT_EQ(0xFFFF0000u, s.color);
    EXPECT_EQ(1, s.underline);
    EXPECT_EQ(0xFFFF0000u, f->lastStyle[0]);
    // The four flags are one byte each and are read here as a single word; underline is the second
    // byte, hence 0x100.
    EXPECT_EQ(0x100u, f->lastStyle[1]);
    EXPECT_EQ(0xFF00FF00u, f->lastStyle[3]);
    // The style enters this call red from the previous one, and the tag returns it to the green
    // kept in its base colour field.
    f->DrawText(0, 0, 0, "<cO>", 1, 1, 0, 0.5f, &s);
    EXPECT_EQ(0xFF00FF00u, s.color);
    // With no style passed, the colour argument is the one used.
    f->DrawText(0, 0, 0x12345678u, "<c0000FF>", 1, 1, GFONT_NOTAGS, 0.5f, nullptr);
    EXPECT_EQ(0x12345678u, f->lastStyle[0]);  // tags off: the tag was text

    ghw_DestroyDevice();
    // Drawing without a device fails with -1. The font outlives the device and is released by
    // TearDown afterwards.
    EXPECT_EQ(-1, f->DrawText(0, 0, 0, "A", 1, 1, 0, 0.5f, nullptr));
}

TEST_F(Fonts, HandlesHalveTheColourAndKeepOrForceTheAlpha) {
    // The two temporary files live until the end of the whole expression, so the data pointer
    // stays valid during the write.
    ASSERT_TRUE(
        testutil::writeFile("blocks.fnt", fixtures::makeFont(blocks()).data(), fixtures::makeFont(blocks()).size()));
    FontHandle h;
    font_Init(&h);
    EXPECT_EQ(-1, font_DrawLeft(&h, 0, 0, "A", 0xFFFFFFFF, 1));  // no font: nothing drawn
    // The scale is 16.16 fixed point: 0x18000 / 0x10000 = 1.5.
    EXPECT_EQ(&h, font_Load("blocks.fnt", &h, 0x18000));
    ASSERT_NE(nullptr, h.font);
    EXPECT_FLOAT_EQ(1.5f, h.xScale);
    using Fn = int32_t (*)(const FontHandle*, int32_t, int32_t, const char*, uint32_t, uint32_t);
    struct Case {
        Fn draw;
        uint32_t color, drawn;
    };
    // Each colour channel is halved and rounded down, so 0x020304 becomes 0x010102. The plain
    // functions set alpha to FF whatever was passed in, and the Alpha ones hand it through
    // unhalved.
    const Case cases[] = {
        {font_DrawLeft, 0x00FFFFFFu, 0xFF7F7F7Fu},        {font_DrawCenter, 0x80FF0000u, 0xFF7F0000u},
        {font_DrawRight, 0xFF00FF00u, 0xFF007F00u},       {font_DrawLeftAlpha, 0x80FFFFFFu, 0x807F7F7Fu},
        {font_DrawCenterAlpha, 0x00FFFFFFu, 0x007F7F7Fu}, {font_DrawRightAlpha, 0x40FF00FFu, 0x407F007Fu},
        {font_DrawLeftV, 0x01020304u, 0xFF010102u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(0, c.draw(&h, 10, 10, "A", c.color, 1));
        EXPECT_EQ(c.drawn, h.font->lastStyle[0]) << std::hex << c.color;
    }
    // Sizes carry the handle's scale of 1.5: 20 becomes 30, a height of 12 becomes 18, and the two
    // lines below turn 10 by 24 into 15 by 36.
    EXPECT_EQ(30, font_TextWidth("AB", &h));
    EXPECT_EQ(18, font_CharHeight('A', &h));
    int32_t w = 0, ht = 0;
    font_TextSize("A\nA", &h, &w, &ht);
    EXPECT_EQ(15, w);
    EXPECT_EQ(36, ht);
    EXPECT_EQ(0, font_Free(&h));
    EXPECT_EQ(nullptr, h.font);
    // Freeing clears the scales along with the font, so the handle is back to an empty state and
    // can be loaded again.
    EXPECT_EQ(0.0f, h.yScale);

    ASSERT_TRUE(testutil::writeFile("broken.fnt", "FNT1"));
    font_Load("broken.fnt", &h, 0x10000);
    EXPECT_EQ(nullptr, h.font);
    font_Load("missing.fnt", &h, 0x10000);
    EXPECT_EQ(nullptr, h.font);
    // Neither the refused nor the missing file may leave a font object behind. The count covers
    // every font, as this test makes none through Load.
    EXPECT_EQ(0, ghw_LiveCount(GHW_KIND_FONT));
}

TEST_F(Fonts, WrapTextBreaksAtTheLastSpaceThatFits) {
    // The handle borrows the font, which stays in the fixture's list, so font_Free must not be
    // called on it.
    FontHandle h{Load(blocks()), 1, 1};
    struct Case {
        const char* text;
        int32_t width;
        int32_t lines;
        std::vector<std::string> pieces;
    };
    // Each character measures 11 while wrapping (its width plus 1); continuation lines start at 20.
    const Case cases[] = {
        {"AB CD", 100, 1, {"AB CD"}},
        {"ABCDEFGHIJ", 50, 1, {"ABCDEFGHIJ"}},  // one word wider than the box stays whole
        {"AB CD EF", 60, 2, {"AB CD", "EF"}},
        {"AB CD EF GH", 45, 4, {"AB", "CD", "EF", "GH"}},
        {"AB CD EF GH", 40, 2, {"AB", "CD EF GH"}},  // "CD" after the indent is too wide: it stays
    };
    // At width 45, "CD" after the indent ends at 20 + 22 = 42 and fits, but the next character
    // would reach 53, so each word gets a line. At width 40 the 42 is too wide and the line has no
    // earlier space to break at, so the rest stays in one piece.
    for (const Case& c : cases) {
        // Wrapping works in place by writing a terminator over the space at each break, so it
        // needs a writable copy that includes the final zero.
        std::vector<char> text(c.text, c.text + std::strlen(c.text) + 1);
        EXPECT_EQ(c.lines, font_WrapText(&h, text.data(), c.width, 0)) << c.text;
        std::vector<std::string> pieces;
        // Steps over the zeros that now separate the pieces. The final terminator is excluded, or
        // the walk would add an empty piece.
        for (const char* p = text.data(); p < text.data() + text.size() - 1; p += std::strlen(p) + 1)
            pieces.push_back(p);
        EXPECT_EQ(c.pieces, pieces) << c.text;
    }
    FontHandle none{nullptr, 1, 1};
    char text[] = "AB CD";
    // A handle without a font yields 0 lines instead of an error.
    EXPECT_EQ(0, font_WrapText(&none, text, 10, 0));
}

TEST_F(Fonts, InstalledFacesRenderIntoGlyphPages) {
    GFont* f = ghw_FontCreate();
    made.push_back(f);
    // The installed faces depend on the machine, so a failure here skips the test instead of
    // failing it. The keep flag retains the rendered pixels that are read further down.
    if (f->CreateFromSystemFont("DejaVu Sans", 12, GFONT_RENDER_KEEP) != 0) GTEST_SKIP() << "no installed face";
    EXPECT_STREQ("DejaVu Sans", f->name);
    EXPECT_EQ(24, f->pointSize);
    ASSERT_GE(f->pageCount, 1);
    for (int ch = 32; ch <= 255; ++ch) {
        const GGlyph& g = f->glyphs[ch - 32];
        // These four codes get no glyph, so their right edge is still the 0 of an empty record.
        if ((ch >= 127 && ch <= 129) || ch == 255) {
            EXPECT_EQ(0.0f, g.right) << ch;  // never rendered: the record stays as it was
            continue;
        }
        EXPECT_TRUE(g.page >= 0 && g.page < f->pageCount) << ch;
        EXPECT_TRUE(g.left >= 0 && g.left < g.right && g.right <= 1 && g.top >= 0 && g.top < g.bottom && g.bottom <= 1)
            << ch;
    }
    // The H is drawn white; its coverage is in the alpha.
    const GGlyph& h = f->glyphs['H' - 32];
    const uint32_t* page = f->renderedPages[h.page];
    ASSERT_NE(nullptr, page);
    // Looks for the pixel with the highest alpha inside the H. Page coordinates are fractions of
    // 256, hence the multiplication in both loops.
    uint32_t strongest = 0;
    for (int y = int(h.top * 256); y < int(h.bottom * 256); ++y)
        for (int x = int(h.left * 256); x < int(h.right * 256); ++x)
            if ((page[y * 256 + x] >> 24) > (strongest >> 24)) strongest = page[y * 256 + x];
    EXPECT_GT(strongest >> 24, 0xC0u);
    EXPECT_EQ(0xFFFFFFu, strongest & 0xFFFFFF);

    struct Case {
        int32_t size;
        uint32_t flags;
        int32_t spacing;
    };
    // Italic brings the spacing to -2 and outline to -3. Together they add up to -5, and the thick
    // flag adds nothing to that.
    const Case cases[] = {{32, 0, 0},
                          {32, GFONT_RENDER_ITALIC, -2},
                          {12, GFONT_RENDER_OUTLINE, -3},
                          {32, GFONT_RENDER_ITALIC | GFONT_RENDER_OUTLINE | GFONT_RENDER_THICK, -5}};
    for (const Case& c : cases) {
        // The same font is rebuilt for each case, so its earlier pages have to be replaced.
        // Without the keep flag the copies kept by the first rendering must be gone as well.
        ASSERT_EQ(0, f->CreateFromSystemFont("DejaVu Sans", c.size, c.flags)) << c.flags;
        EXPECT_EQ(c.spacing, f->spacing) << c.flags;
        EXPECT_EQ(nullptr, f->renderedPages[0]) << c.flags;
    }

    ghw_FontSetSystemBackend(plat_SysFontNull());
    EXPECT_EQ(GFONT_E_FAIL, f->CreateFromSystemFont("DejaVu Sans", 12, 0));
    // A failed rendering empties the font; the pages of the last good one do not survive.
    EXPECT_EQ(0, f->pageCount);
    ghw_FontSetSystemBackend(nullptr);
    // Tried after the null backend is taken out again, so that the size of 0 is the reason for
    // failing.
    EXPECT_EQ(GFONT_E_FAIL, f->CreateFromSystemFont("DejaVu Sans", 0, 0));
}

// Wrapped boxes drawn by the processor into a 200x120 buffer: the rows where glyphs landed.
class TextBoxes : public Fonts {
protected:
    // The base fixture runs first because loading needs the device. The font keeps a raw pointer
    // into pixels, so that vector may be refilled but must not be resized.
    void SetUp() override {
        Fonts::SetUp();
        font = Load(blocks(), true);
        font->targetBuffer = pixels.data();
        // The pitch is counted in pixels and not in bytes, which matches the y * 200 + x indexing
        // in the tests.
        font->targetPitch = 200;
        font->targetRows = 120;
    }
    // Draws the text at 0, 0 on a cleared buffer and returns what font_DrawWrappedEx answered: 0
    // when it got through the text, otherwise the line at which it stopped.
    int32_t Box(const char* text, int32_t right, int32_t bottom, int32_t type, int32_t firstLine,
                bool indentFirst = false, bool indentFollowing = false) {
        std::fill(pixels.begin(), pixels.end(), 0);
        // The drawing call takes writable text, so it gets a copy that can be compared with the
        // original afterwards.
        std::vector<char> copy(text, text + std::strlen(text) + 1);
        int32_t r = font_DrawWrappedEx(copy.data(), font, 0, 0, right, bottom, type, 0xFFFFFFFF, firstLine, indentFirst,
                                       indentFollowing);
        EXPECT_STREQ(text, copy.data()) << "the text is restored";
        return r;
    }
    // The first column and first row of each run of lit rows, top to bottom.
    std::vector<std::pair<int, int>> Lines() const {
        std::vector<std::pair<int, int>> out;
        bool inLine = false;
        for (int y = 0; y < 120; ++y) {
            int first = -1;
            for (int x = 0; x < 200 && first < 0; ++x)
                if (pixels[size_t(y) * 200 + x]) first = x;
            if (first >= 0 && !inLine) out.emplace_back(first, y);
            inLine = first >= 0;
        }
        return out;
    }
    GFont* font = nullptr;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(200 * 120, 0);
};

TEST_F(TextBoxes, TextIsBlendedIntoThePixelBuffer) {
    std::fill(pixels.begin(), pixels.end(), 0x00204060u);
    font->DrawTextTabbed(3, 4, 0xFFFFFFFF, "A", 0, nullptr);
    // All three background channels, though different, end at FD, just short of full white, and
    // the top byte stays 0.
    EXPECT_EQ(0x00FDFDFDu, pixels[4 * 200 + 3]);  // white over the background
    EXPECT_EQ(0x00FDFDFDu, pixels[(4 + 10) * 200 + 10]);
    EXPECT_EQ(0x00204060u, pixels[(4 + 11) * 200 + 10]);  // the clear bottom row
    EXPECT_EQ(0x00204060u, pixels[4 * 200 + 11]);         // the clear texels leave it
    EXPECT_EQ(0x00204060u, pixels[3 * 200 + 3]);
    // Only 5 columns and 5 rows of the buffer remain here. The first A is cut at both edges and
    // the other three lie wholly outside.
    font->DrawTextTabbed(195, 115, 0xFFFFFFFF, "AAAA", 0, nullptr);  // clipped at the buffer's edge
    EXPECT_EQ(0x00FDFDFDu, pixels[119 * 200 + 199]);
    EXPECT_EQ(0x00204060u, pixels[119 * 200 + 194]);
}

TEST_F(TextBoxes, LinesWrapBreakAndStopAsTheBoxAllows) {
    using Lines = std::vector<std::pair<int, int>>;
    EXPECT_EQ(0, Box("AB CD", 200, 120, 0, 0));
    // The local alias Lines hides the fixture method of the same name, so the method has to be
    // called through this.
    EXPECT_EQ((Lines{{0, 0}}), this->Lines());
    EXPECT_EQ(0, Box("AB CD EF", 50, 120, 0, 0));  // "AB CD" is 49 wide
    EXPECT_EQ((Lines{{0, 0}, {0, 12}}), this->Lines());
    EXPECT_EQ(0, Box("A\r\nB", 200, 120, 0, 0));  // the line feed after the return is skipped
    EXPECT_EQ((Lines{{0, 0}, {0, 12}}), this->Lines());
    EXPECT_EQ(0, Box("\r\rA", 200, 120, 0, 0));  // two empty lines move down half a line each
    EXPECT_EQ((Lines{{0, 12}}), this->Lines());
    // Two characters fit into 25 pixels and a third does not, which makes four lines of two.
    EXPECT_EQ(0, Box("ABCDEFGH", 25, 120, 0, 0));  // no space: cut before the character that did not fit
    EXPECT_EQ((Lines{{0, 0}, {0, 12}, {0, 24}, {0, 36}}), this->Lines());
    // Each line takes at least one character even if it does not fit; otherwise wrapping would
    // never advance.
    EXPECT_EQ(0, Box("AB", 5, 120, 0, 0));  // narrower than a glyph: one character a line
    EXPECT_EQ((Lines{{0, 0}, {0, 12}}), this->Lines());
    // The first line is counted from 0, so A and B are passed over and C is drawn at the very top.
    EXPECT_EQ(0, Box("A\rB\rC", 200, 120, 0, 2));  // lines before the first asked for take no room
    EXPECT_EQ((Lines{{0, 0}}), this->Lines());
    // The third line would cover rows 24 to 36. The result 2 is its number counted from 0.
    EXPECT_EQ(2, Box("A\rB\rC", 200, 30, 0, 0));  // the third line would end below 30
    EXPECT_EQ((Lines{{0, 0}, {0, 12}}), this->Lines());
    // Ten lines of 12 rows fill the 120-row buffer exactly, so all of them can be seen.
    EXPECT_EQ(0, Box("A\rB\rC\rD\rE\rF\rG\rH\rI\rJ", 200, 0, 0, 0));  // top = bottom: no limit
    EXPECT_EQ(10u, this->Lines().size());
    EXPECT_EQ(0, Box("AB", 0, 120, 0, 0));  // no width
    EXPECT_TRUE(this->Lines().empty());
}

TEST_F(TextBoxes, LinesAlignAndIndentByTabWidths) {
    using Lines = std::vector<std::pair<int, int>>;
    // The tab size doubles as the indent width, so indented lines begin at column 16.
    font->SetTabSize(16);
    EXPECT_EQ(0, Box("AB", 100, 120, FONT_BOX_CENTER, 0));
    EXPECT_EQ((Lines{{40, 0}}), this->Lines());  // 20 wide, centred on 50
    EXPECT_EQ(0, Box("AB", 100, 120, FONT_BOX_RIGHT, 0));
    EXPECT_EQ((Lines{{80, 0}}), this->Lines());
    // The indented first line takes 16 + 49 = 65 of the 70 pixels, so EF no longer fits and goes
    // to the next line, which starts at 0.
    EXPECT_EQ(0, Box("AB CD EF", 70, 120, 0, 0, true, false));
    EXPECT_EQ((Lines{{16, 0}, {0, 12}}), this->Lines());
    EXPECT_EQ(0, Box("AB CD EF", 70, 120, 0, 0, false, true));
    EXPECT_EQ((Lines{{0, 0}, {16, 12}}), this->Lines());
    // The tag line does not use up the first-line indent: AB, the first line with visible text,
    // still starts at 16.
    EXPECT_EQ(0, Box("<B>\rAB", 100, 120, 0, 0, true, false));  // a line of tags only takes half a line
    EXPECT_EQ((Lines{{16, 6}}), this->Lines());
}

// A shared handle outside the four is not loaded and no handle changes.
TEST(SharedFonts, LoadOutsideTheHandlesIsIgnored) {
    font_Reset();
    // The scale of 7 is a marker: a load that touched a handle would have to overwrite it.
    for (FontHandle& h : font_State.shared) h = FontHandle{nullptr, 7.0f, 7.0f};
    // Tries the indices directly below and directly above the valid range.
    for (int32_t which : {-1, int32_t(FONT_SHARED_COUNT)}) font_LoadShared(which, "missing.fnt", 0x10000);
    for (const FontHandle& h : font_State.shared) {
        EXPECT_EQ(nullptr, h.font);
        EXPECT_FLOAT_EQ(7.0f, h.xScale);
    }
    // The handles are global, so the markers must not reach later tests.
    font_Reset();
}

}  // namespace

// The sample data's letter font: each character's dots inside its own cell (the cell's last column
// and row clear), distinct shapes for distinct letters, nothing for a space or past the table.
TEST(LetterFont, CharactersAreDistinctShapesInsideTheirCells) {
    const fixtures::FontLayout f = fixtures::letterFont(8, 12);
    ASSERT_EQ(1u, f.pages.size());
    // Returns a cell as 96 characters, row by row, '#' for ink and '.' for clear, and checks the
    // cell's size and border on the way.
    auto ink = [&f](int ch) {
        const GGlyph& g = f.glyphs[size_t(ch - GFONT_FIRST_CHAR)];
        // Rounded and not truncated, since an edge stored as a fraction may come back slightly
        // below the whole pixel.
        const int x0 = int(std::lround(g.left * GFONT_PAGE_SIDE)), y0 = int(std::lround(g.top * GFONT_PAGE_SIDE));
        EXPECT_EQ(8, int(std::lround((g.right - g.left) * GFONT_PAGE_SIDE))) << ch;
        EXPECT_EQ(12, int(std::lround((g.bottom - g.top) * GFONT_PAGE_SIDE))) << ch;
        std::string cell;
        for (int y = y0; y < y0 + 12; ++y)
            for (int x = x0; x < x0 + 8; ++x) {
                const uint32_t p = f.pages[0][size_t(y) * GFONT_PAGE_SIDE + size_t(x)];
                const bool last = x == x0 + 7 || y == y0 + 11;
                // Clear texels are white with alpha 0, not black, so the letter's shape is in the
                // alpha alone.
                EXPECT_TRUE(p == 0xFFFFFFFFu || p == 0x00FFFFFFu) << ch;
                if (last) {
                    EXPECT_EQ(0x00FFFFFFu, p) << ch << " keeps its last column and row clear";
                }
                cell += p >> 24 ? '#' : '.';
            }
        return cell;
    };
    const std::string blank(96, '.');
    EXPECT_EQ(blank, ink(' '));
    EXPECT_EQ(blank, ink(200));
    const std::string a = ink('A'), b = ink('B'), o = ink('O'), zero = ink('0'), g = ink('g');
    for (const std::string* s : {&a, &b, &o, &zero, &g}) EXPECT_NE(blank, *s);
    EXPECT_NE(a, b);
    EXPECT_NE(o, zero);
    // 'g' hangs below the base line, where 'a' has no ink.
    EXPECT_NE(std::string::npos, g.find('#', 8 * 9));
    EXPECT_EQ(std::string::npos, ink('a').find('#', 8 * 9));
}
