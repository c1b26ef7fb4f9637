// The browser's page model: a bounded HTML reader and the layout of its items.
#include <strings.h>

#include <cctype>
#include <cstring>

#include "frontend/ibrowse.h"

#include "gfx/font.h"

namespace {

// heading and link outlive a single tag: add() stamps them on each item it makes, so a tag sets
// them once and the words after it inherit them until another tag changes them.
struct IbParser {
    const char* p;
    const char* end;
    IbPage page;
    int32_t heading = 0;
    int32_t link = -1;
    bool inTitle = false;
    size_t textBytes = 0;

    // Past a bound the item is dropped silently. A word too big for the remaining text budget is
    // skipped alone, so a shorter one after it may still fit; picture names do not count in
    // textBytes.
    void add(int32_t kind, std::string text = {}) {
        if (page.items.size() >= kIbMaxItems) return;
        if (kind == IB_TEXT) {
            if (textBytes + text.size() > kIbMaxText) return;
            textBytes += text.size();
        }
        page.items.push_back({kind, heading, link, std::move(text)});
    }
};

// Decodes the five common entities; any other "&" stays as it is.
std::string ibDecode(const char* s, size_t n) {
    static const struct {
        const char* name;
        char ch;
    } kIbEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&nbsp;", ' '}};
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        bool done = false;
        if (s[i] == '&') {
            for (const auto& e : kIbEntities) {
                const size_t len = std::strlen(e.name);
                if (n - i >= len && strncasecmp(s + i, e.name, len) == 0) {
                    out += e.ch;
                    // The loop's own ++i takes the last step: for "&lt;b" at i = 0 the match is 4
                    // long, i becomes 3 and the next pass reads "b". Decoded output is not scanned
                    // again, so "&amp;lt;" yields "&lt;".
                    i += len - 1;
                    done = true;
                    break;
                }
            }
        }
        if (!done) out += s[i];
    }
    return out;
}

// Text between tags: blanks collapsed, split into words (each word an item, so the layout wraps).
void ibText(IbParser& ps, const char* s, size_t n) {
    // Decoding before splitting turns "&nbsp;" into a plain blank, so it separates words like any
    // other blank.
    const std::string text = ibDecode(s, n);
    if (ps.inTitle) {
        ps.page.title += text;
        if (ps.page.title.size() > kIbTitleMax) ps.page.title.resize(kIbTitleMax);
        return;
    }
    std::string word;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty()) ps.add(IB_TEXT, std::move(word));
            // A moved-from string has unspecified content, so this clear is what guarantees that
            // the next word starts empty.
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) ps.add(IB_TEXT, std::move(word));
}

// The value of an attribute inside a tag's text, "" when it is missing.
std::string ibAttribute(const std::string& tag, const char* name) {
    const size_t n = std::strlen(name);
    for (size_t i = 0; i + n < tag.size(); ++i) {
        if (strncasecmp(tag.c_str() + i, name, n) != 0) continue;
        if (i > 0 && !std::isspace(static_cast<unsigned char>(tag[i - 1]))) continue;
        size_t j = i + n;
        while (j < tag.size() && tag[j] == ' ') ++j;
        if (j >= tag.size() || tag[j] != '=') continue;
        ++j;
        while (j < tag.size() && tag[j] == ' ') ++j;
        if (j >= tag.size()) return {};
        if (tag[j] == '"' || tag[j] == '\'') {
            const char q = tag[j];
            const size_t close = tag.find(q, j + 1);
            const size_t stop = close == std::string::npos ? tag.size() : close;
            return ibDecode(tag.c_str() + j + 1, stop - j - 1);
        }
        size_t stop = j;
        while (stop < tag.size() && !std::isspace(static_cast<unsigned char>(tag[stop])) && tag[stop] != '>') ++stop;
        return ibDecode(tag.c_str() + j, stop - j);
    }
    return {};
}

// The tag name ends at the first character that is neither letter nor digit, so "br/" reads as
// "br". An opening and a closing p each add a paragraph; the layout ignores one on an empty line,
// so the pair leaves a single gap.
void ibTag(IbParser& ps, const std::string& tag) {
    const bool closing = !tag.empty() && tag[0] == '/';
    size_t k = closing ? 1 : 0;
    std::string name;
    while (k < tag.size() && std::isalnum(static_cast<unsigned char>(tag[k])))
        name += char(std::tolower(static_cast<unsigned char>(tag[k++])));
    if (name == "title") {
        ps.inTitle = !closing;
    } else if (name == "meta" && !closing) {
        if (ps.page.metas.size() < 256)
            ps.page.metas.push_back({ibAttribute(tag, "name"), ibAttribute(tag, "content")});
    } else if (name == "p") {
        ps.add(IB_PARAGRAPH);
    } else if (name == "br") {
        ps.add(IB_BREAK);
    } else if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '3') {
        // The paragraph goes in before the heading's words so that they start on a fresh line; the
        // level is the tag's digit, "h2" giving 2.
        ps.add(IB_PARAGRAPH);
        ps.heading = closing ? 0 : name[1] - '0';
    } else if (name == "a") {
        // Past 1024 links the words become plain text; keeping the old index would attach them to
        // the previous link.
        if (closing || ps.page.links.size() >= 1024) {
            ps.link = -1;
        } else {
            ps.page.links.push_back(ibAttribute(tag, "href"));
            ps.link = int32_t(ps.page.links.size()) - 1;
        }
    } else if (name == "img" && !closing) {
        ps.add(IB_IMAGE, ibAttribute(tag, "src"));
    }
}

}  // namespace

// A null text gives an empty page, and no terminator is needed because the searches stop at end.
// Runs and tags must be handled in page order, since ibTag sets the state that the next ibText
// call uses.
IbPage browser_ParsePage(const char* text, size_t length) {
    IbParser ps{text, text + (text ? length : 0), {}};
    const char* p = ps.p;
    while (p < ps.end) {
        const char* lt = static_cast<const char*>(std::memchr(p, '<', size_t(ps.end - p)));
        const char* stop = lt ? lt : ps.end;
        if (stop > p) ibText(ps, p, size_t(stop - p));
        if (!lt) break;
        const char* gt = static_cast<const char*>(std::memchr(lt, '>', size_t(ps.end - lt)));
        if (!gt) break;  // a tag cut off by the end of the page is dropped
        std::string tag(lt + 1, size_t(gt - lt - 1));
        // The gt found above may lie inside the comment, so its real end is searched for from just
        // after the four opening characters. An unclosed comment swallows the rest of the page.
        if (tag.rfind("!--", 0) == 0) {
            const char* close = nullptr;
            for (const char* q = lt + 4; q + 2 < ps.end; ++q)
                if (q[0] == '-' && q[1] == '-' && q[2] == '>') {
                    close = q + 3;
                    break;
                }
            p = close ? close : ps.end;
            continue;
        }
        ibTag(ps, tag);
        p = gt + 1;
    }
    return std::move(ps.page);
}

// When no font gives a usable extent, a fixed advance applies: "Lobby" at heading 1 is 5 * 16 =
// 80. The cut at 4096 bytes keeps that product within 65536.
int32_t browser_WordWidth(const std::string& word, int32_t heading) {
    static const int32_t kIbCharWidth[4] = {8, 16, 12, 10};
    const int32_t h = heading >= 1 && heading <= 3 ? heading : 0;
    const size_t n = word.size() < 4096 ? word.size() : 4096;
    if (const GFont* font = browser_State.font) {
        int32_t w = 0, rows = 0;
        const std::string cut = word.substr(0, n);
        if (font->GetTextExtent(cut.c_str(), &w, &rows, nullptr) == 0 && w >= 0) return w + (h ? 1 : 0);
    }
    return int32_t(n) * kIbCharWidth[h];
}

int32_t browser_LineHeight(int32_t heading) {
    static const int32_t kIbHeights[4] = {16, 32, 24, 20};
    const int32_t h = heading >= 1 && heading <= 3 ? heading : 0;
    if (const GFont* font = browser_State.font) {
        int32_t w = 0, rows = 0;
        // With 16 font rows this gives 18 for body text, 26 for level 1, 22 for level 2 and 18 for
        // level 3.
        if (font->GetTextExtent("Ag", &w, &rows, nullptr) == 0 && rows > 0 && rows < 512)
            return rows + (h ? 12 - 4 * h : 0) + 2;  // headings get more room above the next line
    }
    return kIbHeights[h];
}

namespace {
int32_t ibLineHeight(int32_t heading) { return browser_LineHeight(heading); }
}  // namespace

// Word widths and line heights come from the page font loaded at the time of the call, so the
// boxes fit that font only.
std::vector<IbBox> browser_LayoutPage(const IbPage& page, int32_t width) {
    constexpr int32_t kMargin = 8, kSpace = 8;
    std::vector<IbBox> boxes;
    const int32_t right = width > 2 * kMargin + 1 ? width - kMargin : kMargin + 1;
    int32_t x = kMargin, y = kMargin, lineHeight = 0;
    auto newLine = [&](int32_t extra) {
        // A line with nothing on it counts as one body line, so two breaks after a word leave a
        // blank row.
        y += (lineHeight ? lineHeight : ibLineHeight(0)) + extra;
        x = kMargin;
        lineHeight = 0;
    };
    for (const IbItem& it : page.items) {
        switch (it.kind) {
        case IB_BREAK: newLine(0); break;
        case IB_PARAGRAPH:
            if (x != kMargin || lineHeight) newLine(ibLineHeight(0) / 2);
            break;
        case IB_TEXT:
        case IB_IMAGE: {
            int32_t w = 0, h = 0;
            if (it.kind == IB_TEXT) {
                w = browser_WordWidth(it.text, it.heading);
                h = ibLineHeight(it.heading);
            } else {
                browser_PictureSize(it.text, &w, &h);
            }
            // The first box on a line is not wrapped, so a word wider than the page overflows
            // instead of adding an empty line above itself. At width 100 right is 92: without a
            // font "hello" takes 40 and moves x to 56, "world" would reach 96 and so goes to x 8,
            // y 24.
            if (x > kMargin && x + w > right) newLine(0);
            boxes.push_back({it.kind, x, y, w, h, it.heading, it.link, it.text});
            x += w + kSpace;
            if (h > lineHeight) lineHeight = h;
            break;
        }
        default: break;
        }
        if (y > 1 << 20) break;  // nothing below a million pixels is ever shown
    }
    return boxes;
}
