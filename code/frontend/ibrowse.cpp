// The lobby screen's front and our small local-page browser behind it.
#include "frontend/ibrowse.h"

#include <strings.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/input.h"
#include "engine/loop.h"
#include "engine/path.h"
#include "engine/util.h"
#include "frontend/fe.h"
#include "frontend/fe_premenu.h"
#include "frontend/ibrowse_keys.h"
#include "frontend/menu.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/imagefile.h"
#include "gfx/texture.h"
#include "mission/mission.h"
#include "net/netmode.h"
#include "platform/diskfile.h"

// Shared by the page browser (the ibrowse_ functions) and the lobby screen around it. The browser
// fills the page, its boxes and the hovered link; its callbacks raise repaint and pageChanged, and
// browser_Frame acts on those two.
BrowserState browser_State;

namespace {

constexpr uint32_t kIbBackground = 0x00431300u;
constexpr int32_t kIbFormat = 1536;
// The page picture has one level: it is drawn at its own size, and a redrawn page is written into
// the same texture.
constexpr uint32_t kIbTextureFlags = GTEX_ONE_LEVEL;
// Used by browser_LoadStartPage in place of "startup.htm" when that file cannot be read.
constexpr const char* kIbErrorPage =
    "<HTML>\n<BODY>\n<H1>Fatal Error</H1>\nCannot locate or parse STARTUP.HTM\n</BODY>\n</HTML>\n";

// An unreadable picture keeps the size of 32 by 32, which browser_PictureSize reports, and
// ibrowse_Render paints its box grey.
struct IbPicture {
    int32_t width = 32, height = 32;
    std::vector<uint32_t> pixels;  // empty when unreadable
};
// Keyed by the picture's name as the page writes it. Opening a page empties the map, so names and
// sizes from an earlier page are not reused.
std::map<std::string, IbPicture>& ibPictures() {
    static std::map<std::string, IbPicture> m;
    return m;
}

// The numbers raised here are 1 for a new page, 2 for entering a link, 3 for leaving one and 5 for
// a needed repaint. A number without a callback is ignored.
void ibNotify(int32_t number, int32_t argument) {
    if (number >= 0 && number < 6 && browser_State.notify[number]) browser_State.notify[number](argument);
}

// A plain file name of the working folder: letters, digits, "_", "-" and ".", no leading dot, at
// most 63 characters. Anything else (a path, a drive, a scheme) is refused.
bool ibPlainName(const char* name) {
    const size_t n = std::strlen(name);
    if (n == 0 || n > 63 || name[0] == '.') return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '.') return false;
    }
    // Single dots pass the loop above, so double ones are refused here: "page.1.htm" is accepted
    // and "page..htm" is not.
    return std::strstr(name, "..") == nullptr;
}

// The local file a page address names: "file://name" or "name"; null for every other address.
const char* ibLocalName(const char* url) {
    if (!url) return nullptr;
    if (strncasecmp(url, "file://", 7) == 0) url += 7;
    return ibPlainName(url) ? url : nullptr;
}

// Reads a whole disk file of the working folder (at most 4 MB).
bool ibReadFile(const char* name, std::vector<uint8_t>* out) {
    if (!file_ExistsOnDisk(name)) return false;
    const int h = plat_FileOpenRead(path_Resolve(name).c_str());
    if (h < 0) return false;
    const int64_t size = plat_FileSize(h);
    // The size is checked before the buffer grows; 4 << 20 is 4194304 bytes. A short read counts
    // as failure, but out has been resized by then, so its content counts only when the result is
    // true.
    bool ok = size >= 0 && size <= (4 << 20);
    if (ok) {
        out->resize(size_t(size));
        ok = plat_FileRead(h, out->data(), int32_t(size)) == int32_t(size);
    }
    plat_FileClose(h);
    return ok;
}

void ibLoadPicture(const std::string& src) {
    auto& cache = ibPictures();
    // Failed pictures are cached too, without pixels, so a picture that appears several times on a
    // page is read only once.
    if (cache.count(src)) return;
    IbPicture pic;
    std::vector<uint8_t> bytes;
    const char* name = ibLocalName(src.c_str());
    if (name && ibReadFile(name, &bytes)) {
        const char* dot = std::strrchr(name, '.');
        ImageRec rec{};
        DecodedImage dec;
        // The file extension picks the decoder, and any other extension leaves the placeholder.
        // The pixels are copied into pic because the decoder's own record is released right after,
        // whether decoding worked or not.
        if (dot && strcasecmp(dot, ".pcx") == 0) {
            if (image_DecodePCX(&rec, bytes.data(), bytes.size()) == 0 && rec.pixels) {
                pic.width = rec.width;
                pic.height = rec.height;
                pic.pixels.assign(rec.pixels, rec.pixels + size_t(rec.width) * size_t(rec.height));
            }
            image_Free(&rec);
        } else if (dot && (strcasecmp(dot, ".tga") == 0 || strcasecmp(dot, ".png") == 0)) {
            if (image_DecodeFile(&dec, bytes.data(), bytes.size(), 1) == 0 && dec.pixels) {
                pic.width = dec.width;
                pic.height = dec.height;
                pic.pixels.assign(dec.pixels, dec.pixels + size_t(dec.width) * size_t(dec.height));
            }
            image_FreeDecoded(&dec);
        }
        // A side outside 1..2048 turns the picture back into the empty 32 by 32 placeholder.
        if (pic.width <= 0 || pic.height <= 0 || pic.width > 2048 || pic.height > 2048) pic = IbPicture{};
    }
    cache[src] = std::move(pic);
}

void ibFill(uint32_t* px, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c) {
    // x1 and y1 are not part of the rectangle. Clipping lets callers pass boxes that lie partly or
    // wholly outside the surface; the latter draw nothing.
    x0 = x0 < 0 ? 0 : x0;
    y0 = y0 < 0 ? 0 : y0;
    x1 = x1 > w ? w : x1;
    y1 = y1 > h ? h : y1;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) px[size_t(y) * size_t(w) + size_t(x)] = c;
}

// A word in the page font, drawn by the processor into the page's pixels (headings bold).
void ibPaintWord(uint32_t* px, int32_t w, int32_t h, const IbBox& b, uint32_t colour) {
    // The font draws into the page only for this call. The target is reset afterwards so that the
    // font keeps no pointer to a buffer the caller may release. The top byte of the colour is
    // forced to 0xFF because ibrowse_Render passes colours with 0 there.
    GFont* font = browser_State.font;
    if (!font || b.text.empty()) return;
    font->targetBuffer = px;
    font->targetPitch = w;
    font->targetRows = h;
    const uint32_t flags = GFONT_NOTAGS | (b.heading ? GFONT_BOLD : 0);
    font->DrawTextTabbed(float(b.x), float(b.y), colour | 0xFF000000u, b.text.c_str(), flags, nullptr);
    font->targetBuffer = nullptr;
    font->targetPitch = font->targetRows = 0;
}

}  // namespace

bool browser_UseFontImage(const void* image, size_t size, const char* fileName) {
    // The old font is freed before the new one is tried, so a failure leaves no font and an empty
    // fontFile, and ibPaintWord then draws nothing. browser_UseFont passes null to get just that
    // when its file cannot be read.
    BrowserState& s = browser_State;
    if (s.font) ghw_FontFree(s.font);
    s.font = nullptr;
    s.fontFile[0] = '\0';
    GFont* font = image && size ? ghw_FontCreate() : nullptr;
    if (!font) return false;
    font->keepCopies = 1;
    if (font->LoadFromMemory(image, size) != 0) {
        ghw_FontFree(font);
        return false;
    }
    s.font = font;
    str_Copy(s.fontFile, sizeof s.fontFile, fileName ? fileName : "");
    return true;
}

bool browser_UseFont(const char* fileName) {
    std::vector<uint8_t> image;
    if (!fileName || !fileName[0] || !ibReadFile(fileName, &image)) {
        browser_UseFontImage(nullptr, 0, nullptr);
        return false;
    }
    return browser_UseFontImage(image.data(), image.size(), fileName);
}

// The font is freed by hand because assigning a fresh state only overwrites the pointer. The two
// lobby keys are then put back.
void browser_Reset() {
    if (browser_State.font) ghw_FontFree(browser_State.font);
    browser_State = BrowserState{};
    str_Copy(browser_State.keys[0], sizeof browser_State.keys[0], kLobbyKeyAddress);
    str_Copy(browser_State.keys[1], sizeof browser_State.keys[1], kLobbyKeyJoin);
    ibPictures().clear();
}

void browser_PictureSize(const std::string& src, int32_t* width, int32_t* height) {
    auto it = ibPictures().find(src);
    *width = it == ibPictures().end() ? 32 : it->second.width;
    *height = it == ibPictures().end() ? 32 : it->second.height;
}

// ---- The browser's calls

int32_t ibrowse_InitEx2(int32_t width, int32_t height, int32_t) {
    // Negative sizes become 0, with which ibrowse_Render draws nothing. The page, its boxes and
    // its pictures are dropped, so a page has to be opened after this call.
    BrowserState& s = browser_State;
    if (!s.keys[0][0]) {
        str_Copy(s.keys[0], sizeof s.keys[0], kLobbyKeyAddress);
        str_Copy(s.keys[1], sizeof s.keys[1], kLobbyKeyJoin);
    }
    s.surfaceWidth = width > 0 ? width : 0;
    s.surfaceHeight = height > 0 ? height : 0;
    s.page = IbPage{};
    s.boxes.clear();
    ibPictures().clear();
    return 1;
}

void ibrowse_EnableRender(int32_t on) { browser_State.rendering = on ? 1 : 0; }
void ibrowse_SetCallback(int32_t number, IbNotify fn) {
    if (number >= 0 && number < 6) browser_State.notify[number] = fn;
}
void ibrowse_Wake() { browser_State.awake = 1; }
void ibrowse_Sleep() { browser_State.awake = 0; }

// A refused or unreadable address only raises the refused counter and leaves the page in view as
// it was.
int32_t ibrowse_OpenURL(const char* url) {
    BrowserState& s = browser_State;
    const char* name = ibLocalName(url);
    std::vector<uint8_t> bytes;
    if (!name || !ibReadFile(name, &bytes)) {
        ++s.refused;
        return 0;
    }
    ++s.opens;
    s.page = browser_ParsePage(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Pictures are loaded before the layout so that browser_PictureSize can give their real sizes;
    // for a picture not yet loaded it answers 32 by 32.
    ibPictures().clear();
    for (const IbItem& it : s.page.items)
        if (it.kind == IB_IMAGE) ibLoadPicture(it.text);
    s.boxes = browser_LayoutPage(s.page, s.surfaceWidth);
    // A link number of the old page means nothing on the new one. The callbacks come last, when
    // page and boxes are complete.
    s.hoverLink = -1;
    ibNotify(1, 0);
    ibNotify(5, 0);
    return 1;
}

int32_t ibrowse_Render(uint32_t* pixels) {
    const BrowserState& s = browser_State;
    const int32_t w = s.surfaceWidth, h = s.surfaceHeight;
    // The buffer must hold surfaceWidth times surfaceHeight values, row after row without gaps.
    if (!pixels || w <= 0 || h <= 0) return 0;
    ibFill(pixels, w, h, 0, 0, w, h, kIbBackground);
    for (const IbBox& b : s.boxes) {
        // Takes the boxes as ordered from top to bottom: the first one that starts below the
        // surface ends the drawing.
        if (b.y >= h) break;
        if (b.kind == IB_IMAGE) {
            auto it = ibPictures().find(b.text);
            if (it == ibPictures().end() || it->second.pixels.empty()) {
                ibFill(pixels, w, h, b.x, b.y, b.x + b.width, b.y + b.height, 0x00808080u);
                continue;
            }
            // The loop limits clip at the bottom and right and the inner test at the top and left,
            // so x and y stay positions in the picture itself. Rows are read b.width apart, so the
            // box must be as large as its picture.
            for (int32_t y = 0; y < b.height && b.y + y < h; ++y)
                for (int32_t x = 0; x < b.width && b.x + x < w; ++x)
                    if (b.x + x >= 0 && b.y + y >= 0)
                        pixels[size_t(b.y + y) * size_t(w) + size_t(b.x + x)] =
                            it->second.pixels[size_t(y) * size_t(b.width) + size_t(x)];
            continue;
        }
        // The link under the pointer has a colour of its own, which is why ibrowse_OnMouse asks
        // for a repaint when the hovered link changes.
        const uint32_t colour = b.link >= 0 ? (b.link == s.hoverLink ? 0x00FFFF80u : 0x0080C0FFu) : 0x00F0F0F0u;
        ibPaintWord(pixels, w, h, b, colour);
        // The underline is one pixel high, in the last row but one of the box: for y 40 and height
        // 16 it is row 54.
        if (b.link >= 0) ibFill(pixels, w, h, b.x, b.y + b.height - 2, b.x + b.width, b.y + b.height - 1, colour);
    }
    return 1;
}

void ibrowse_GetTitle(char* buffer, size_t capacity) {
    if (buffer && capacity) str_Copy(buffer, capacity, browser_State.page.title.c_str());
}

void ibrowse_GetMetaValue(const char* name, char* buffer, size_t capacity) {
    if (!buffer || !capacity) return;
    // A missing name leaves an empty string, which browser_PollTitle takes as no target. The first
    // entry with the name wins, in upper or lower case.
    buffer[0] = '\0';
    for (const auto& m : browser_State.page.metas)
        if (name && strcasecmp(m.first.c_str(), name) == 0) {
            str_Copy(buffer, capacity, m.second.c_str());
            return;
        }
}

// No cookies are kept, so both cookie queries give an empty string, and the second also a length
// of 0.
void ibrowse_GetCookieValue(const char*, char* buffer, size_t capacity) {
    if (buffer && capacity) buffer[0] = '\0';
}
int32_t ibrowse_GetCookieBufferData(const char*, char* buffer, size_t capacity) {
    if (buffer && capacity) buffer[0] = '\0';
    return 0;
}

void ibrowse_OnKeyDown(int32_t) {}
void ibrowse_OnChar(int32_t ch) {
    // Characters after the first 256 are dropped.
    if (browser_State.lastKeys.size() < 256) browser_State.lastKeys += char(ch);
}
void ibrowse_OnKeyUp(int32_t) {}

void ibrowse_OnMouse(int32_t x, int32_t y, int32_t bits) {
    BrowserState& s = browser_State;
    // The search does not stop at the first hit, so the later box wins where two overlap.
    int32_t over = -1;
    for (const IbBox& b : s.boxes)
        if (b.link >= 0 && x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height) over = b.link;
    // Callbacks run only on a change, so moving within one link neither sets the cursor again nor
    // repaints the page.
    if (over != s.hoverLink) {
        s.hoverLink = over;
        over >= 0 ? ibNotify(2, 0) : ibNotify(3, 0);
        ibNotify(5, 0);
    }
    // Bit 16 marks a move, so dragging a held button over a link does not open it; only a press
    // does.
    if ((bits & 1) && !(bits & 16) && over >= 0 && over < int32_t(s.page.links.size())) {
        // Copied because ibrowse_OpenURL replaces the page that owns this string.
        const std::string href = s.page.links[size_t(over)];
        ibrowse_OpenURL(href.c_str());
    }
}

// ---- The front

namespace {

void browserOnRepaint(int32_t) { ++browser_State.repaint; }
// Runs inside ibrowse_OpenURL, so it only raises flags. browser_PollTitle may open a further page
// and is left to browser_Frame.
void browserOnTitleChanged(int32_t) {
    ++browser_State.repaint;
    browser_State.pageChanged = 1;
}
void browserSetCursor(int32_t type) {
    menu_SetCursor(type == 0 ? "HAND_CURSOR" : type == 1 ? "IBAR_CURSOR" : type == 2 ? "HOURGLASS_CURSOR" : "CURSOR_1");
}
void browserResetCursor(int32_t) { menu_SetCursor("CURSOR_1"); }
void browserTitleChanged() { menu_SuspendInput(0); }

int32_t browserKeyHook(uint32_t key) { return browser_ForwardKey(key); }

void browserLog(const char* what, const char* value) {
    char line[160];
    str_Format(line, sizeof line, "lobby join refused: %s \"%.40s\"", what, value);
    util_ErrLog(line);
}

// The value of a title key up to "&" or the end; false when the key is missing.
bool browserValue(const char* title, const char* key, std::string* out) {
    // In "NK=ab&CK=cd" the key "NK=" gives "ab" and "CK=" gives "cd", which ends with the text. A
    // key with nothing after it is found and gives an empty value.
    const char* at = std::strstr(title, key);
    if (!at) return false;
    at += std::strlen(key);
    const char* amp = std::strchr(at, '&');
    out->assign(at, amp ? size_t(amp - at) : std::strlen(at));
    return true;
}

bool browserHostName(const std::string& s) {
    // 31 characters and the terminator fill one 32-byte entry of the join parameters. Dotted IPv4
    // addresses pass by the same rule as host names.
    if (s.empty() || s.size() > 31 || s.front() == '.' || s.front() == '-' || s.back() == '.' || s.back() == '-')
        return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
    return true;
}

}  // namespace

int32_t browser_ParseJoinParams(const char* title, char params[6][32]) {
    // The entries are emptied first and again on a later refusal, so a result of 0 leaves no
    // half-filled set. On success they hold the address, the port, the join key and the "NI=",
    // "NP=" and "BK=" values, in that order.
    for (int i = 0; i < 6; ++i) params[i][0] = '\0';
    std::string nk, ck, value;
    if (!title || !browserValue(title, "NK=", &nk)) return 0;
    const char* keyA = browser_State.keys[0][0] ? browser_State.keys[0] : kLobbyKeyAddress;
    const char* keyJ = browser_State.keys[1][0] ? browser_State.keys[1] : kLobbyKeyJoin;
    // Each character is decoded with the key character at the same place, so the length has to be
    // checked before the loop reads the key.
    if (nk.size() > 21) {
        browserLog("the address value is longer than its key", nk.c_str());
        return 0;
    }
    std::string plain;
    // Decoding subtracts the key's character and adds '0': a 'd' (100) under a key character 'c'
    // (99) gives 1 + 48, the digit '1'.
    for (size_t i = 0; i < nk.size(); ++i) plain += char(int(uint8_t(nk[i])) - int(uint8_t(keyA[i])) + '0');
    // Without a colon the whole text is the address and the port stays empty, which is accepted
    // and skips the range check.
    const size_t colon = plain.find(':');
    const std::string address = plain.substr(0, colon);
    const std::string port = colon == std::string::npos ? std::string() : plain.substr(colon + 1);
    if (!browserHostName(address)) {
        browserLog("the address is neither a dotted IPv4 address nor a host name", address.c_str());
        return 0;
    }
    if (!port.empty()) {
        const UtilInt p = util_ReadInt(port.c_str());
        if (p.form != UtilIntForm::Whole || p.value < 1 || p.value > 65535) {
            browserLog("the port is outside 1..65535", port.c_str());
            return 0;
        }
    }
    str_Copy(params[0], 32, address.c_str());
    str_Copy(params[1], 32, port.c_str());
    // The join key is optional: an address without "CK=" is already a complete result, and the
    // values after it are not read.
    if (!browserValue(title, "CK=", &ck)) return 1;
    if (ck.size() > 21) {
        browserLog("the join key is longer than its key", ck.c_str());
        for (int i = 0; i < 6; ++i) params[i][0] = '\0';
        return 0;
    }
    std::string join;
    for (size_t i = 0; i < ck.size(); ++i) join += char(int(uint8_t(ck[i])) - int(uint8_t(keyJ[i])) + '0');
    str_Copy(params[2], 32, join.c_str());
    static const char* const kBrowserPlain[3] = {"NI=", "NP=", "BK="};
    for (int i = 0; i < 3; ++i) {
        if (!browserValue(title, kBrowserPlain[i], &value)) {
            // A title without "NI=" or "NP=" ends the reading with success, and the entries after
            // that point stay empty.
            if (i < 2) return 1;
            continue;
        }
        if (value.size() > 31) {
            browserLog("a lobby value is longer than 31 characters", value.c_str());
            for (int j = 0; j < 6; ++j) params[j][0] = '\0';
            return 0;
        }
        str_Copy(params[3 + i], 32, value.c_str());
    }
    return 1;
}

int32_t browser_ForwardKey(uint32_t key) {
    // The low byte is the key code and the next byte the character: 0x6141 sends key 0x41 and
    // character 0x61. Values below 256 carry no character and send only key down and key up.
    // Escape (27) is not passed to the browser and returns 0.
    const int32_t ch = int32_t((key >> 8) & 0xFFu);
    if (ch == 27) return 0;
    ibrowse_OnKeyDown(int32_t(key & 0xFFu));
    if (key >= 256) ibrowse_OnChar(ch);
    ibrowse_OnKeyUp(int32_t(key & 0xFFu));
    return 1;
}

int browser_ForwardMouse(int event, uint32_t keyState) {
    const BrowserState& s = browser_State;
    if (s.width <= 0 || s.height <= 0) return 0;
    // The pointer is made relative to the browser's window before it is turned into pixels. A
    // half-size page has half the pixels each way, so 600 on the screen becomes 300 on the page.
    int32_t x = menu_ToPixelX(float(menu_MouseX() - s.originX));
    int32_t y = menu_ToPixelY(float(menu_MouseY() - s.originY));
    if (s.halfSize) {
        x /= 2;
        y /= 2;
    }
    int32_t bits = 0;
    switch (event) {
    // A move carries 16 plus the buttons held, which lets ibrowse_OnMouse tell a drag from a
    // press.
    case MOUSE_EV_MOVE: bits = 16 | ((keyState & 1u) ? 1 : 0) | ((keyState & 2u) ? 4 : 0); break;
    case MOUSE_EV_LDOWN: bits = 1; break;
    case MOUSE_EV_LUP: bits = 2; break;
    case MOUSE_EV_RDOWN: bits = 4; break;
    case MOUSE_EV_RUP: bits = 8; break;
    default: break;
    }
    ibrowse_OnMouse(x, y, bits);
    return 0;
}

int32_t browser_LoadStartPage() {
    std::vector<uint8_t> cc;
    char value[5] = "rdmm";
    if (ibReadFile("CC.BIN", &cc) && cc.size() >= 4) std::memcpy(value, cc.data(), 4);
    std::vector<uint8_t> page;
    std::string text;
    if (ibReadFile("startup.htm", &page)) {
        text.assign(page.begin(), page.end());
        // The last two characters of value are the mark to look for and the first two replace it:
        // with the default, the first "mm" in the page becomes "rd". Later marks stay, and a page
        // without one is used unchanged.
        const size_t at = text.find(std::string(value + 2, 2));
        if (at != std::string::npos) text.replace(at, 2, std::string(value, 2));
    } else {
        text = kIbErrorPage;
    }
    // The prepared page is a file of its own so that the browser reads it as any other local page.
    if (!plat_FileWriteWhole(path_Resolve("lstartup.htm").c_str(), text.data(), text.size(), 0600)) {
        util_ErrLog("lstartup.htm: the file cannot be written");
        return 0;
    }
    return ibrowse_OpenURL("file://lstartup.htm");
}

int32_t initibrowse(void* element, int32_t) {
    BrowserState& s = browser_State;
    sys_AddMouseHandler(browser_ForwardMouse, &s.mouseSlot);
    s.mouseHooked = 1;
    menu_State.keyHook = browserKeyHook;
    auto* e = menu_AsScreenElement(element);
    str_Copy(s.joinScreen, sizeof s.joinScreen, e ? e->data : "");
    s.width = s.height = s.halfSize = 0;
    s.originX = s.originY = 0;
    s.button = menu_FindButton("LKBrowser");
    if (s.button && menu_MakeButtonImage(s.button)) {
        // Adding 0.5 rounds to the nearest pixel: 333 at a scale of 1.6 is 532.8 and gives 533.
        s.width = int32_t(float(util_ReadInt(s.button->param1).value) * menu_State.xScale + 0.5f);
        s.height = int32_t(float(util_ReadInt(s.button->param2).value) * menu_State.yScale + 0.5f);
        // A size out of range becomes 0 by 0. The page buffer is then empty, and
        // browser_RenderToImage does nothing.
        if (s.width < 0 || s.height < 0 || s.width > 8192 || s.height > 8192) s.width = s.height = 0;
        // Only the width decides: 1280 by 960 becomes a page of 640 by 480, and
        // browser_ForwardMouse halves the pointer to match.
        if (s.width > 1024) {
            s.width /= 2;
            s.height /= 2;
            s.halfSize = 1;
        }
        if (MenuWindow* w = menu_FindWindow(s.button->wnd)) {
            s.originX = w->x;
            s.originY = w->y;
        }
        s.pageBuffer.assign(size_t(s.width) * size_t(s.height), kIbBackground);
        if (s.button->picture && s.button->picture->picture && !s.pageBuffer.empty())
            ghw_ImageSetCells(s.button->picture->picture, s.pageBuffer.data(), s.width, s.height, s.height, kIbFormat,
                              kIbTextureFlags);
    }
    // The font stays loaded when the screen closes, so coming back loads it again only if the
    // button asks for another file.
    const char* fontFile = s.button && s.button->fnt && s.button->fnt->file[0] ? s.button->fnt->file : kIbDefaultFont;
    if (!browser_State.font || std::strcmp(browser_State.fontFile, fontFile) != 0) browser_UseFont(fontFile);
    // The surface size must be set before the start page is laid out. The callbacks must also be
    // in place by then, since opening the page raises 1 and 5, and without them neither the title
    // nor the repaint would be noticed.
    ibrowse_InitEx2(s.width, s.height, 4);
    ibrowse_EnableRender(1);
    ibrowse_SetCallback(5, browserOnRepaint);
    ibrowse_SetCallback(1, browserOnTitleChanged);
    ibrowse_SetCallback(2, browserSetCursor);
    ibrowse_SetCallback(3, browserResetCursor);
    // The last name in the list is the cursor that stays set.
    for (const char* c : {"HAND_CURSOR", "IBAR_CURSOR", "HOURGLASS_CURSOR", "CURSOR_1"}) menu_SetCursor(c);
    ibrowse_Wake();
    return browser_LoadStartPage();
}

int32_t uninitibrowse(void*, int32_t) {
    BrowserState& s = browser_State;
    if (s.mouseHooked) sys_AddMouseHandler(nullptr, &s.mouseSlot);
    s.mouseHooked = 0;
    // Removed only while it is still this screen's hook, so that one set by another screen is
    // kept.
    if (menu_State.keyHook == browserKeyHook) menu_State.keyHook = nullptr;
    ibrowse_EnableRender(0);
    for (int32_t n : {5, 1, 2, 3}) ibrowse_SetCallback(n, nullptr);
    ibrowse_Sleep();
    // browser_RenderToImage draws into this buffer while holding the same mutex, so clearing it
    // needs the lock. Without a mutex that function never draws, and the buffer can be cleared
    // directly.
    if (fe_State.menuMutex) {
        std::lock_guard<std::recursive_timed_mutex> lock(*fe_State.menuMutex);
        s.pageBuffer.clear();
    } else {
        s.pageBuffer.clear();
    }
    s.width = s.height = 0;
    s.button = nullptr;
    std::remove(path_Resolve("lstartup.htm").c_str());  // the prepared page lives only with the screen
    if (!fe_MenuMusicOn) fe_PlayMenuMusic();
    return 1;
}

int32_t browser_RenderToImage() {
    BrowserState& s = browser_State;
    if (s.pageBuffer.empty() || !fe_State.menuMutex || !s.button || !s.button->picture || !s.button->picture->picture)
        return 0;
    // Waits at most one millisecond for the menu. If the lock is taken the result is 0, and
    // browser_Frame keeps its request and tries again on its next call.
    if (!fe_State.menuMutex->try_lock_for(std::chrono::milliseconds(1))) return 0;
    ibrowse_Render(s.pageBuffer.data());
    ghw_ImageSetCells(s.button->picture->picture, s.pageBuffer.data(), s.width, s.height, s.height, kIbFormat,
                      kIbTextureFlags);
    fe_State.menuMutex->unlock();
    ++s.paints;
    return 1;
}

void browser_PollTitle() {
    BrowserState& s = browser_State;
    // Cleared before the title is read: the "UK=" branch may open another page, which raises the
    // flag again, so that page's title is read on the next frame.
    s.pageChanged = 0;
    char title[256];
    ibrowse_GetTitle(title, sizeof title);
    if (std::strstr(title, "UC=")) {
        // An update request names no program here: the field only shows the lobby's mark.
        str_Copy(s.titleField, sizeof s.titleField, "LK");
        menu_BindTextField("tLKTitle", s.titleField, sizeof s.titleField, browserTitleChanged, browserTitleChanged);
        return;
    }
    if (const char* uk = std::strstr(title, "UK=")) {
        char* end = nullptr;
        // The hexadecimal number after "UK=" is compared with the checksum of "kq3.cmd", and the
        // page's own "GOODCRC" or "BADCRC" value names the page to open next. A missing or
        // unreadable file counts as a mismatch. Without a number the title is still searched for
        // "NK=".
        const unsigned long crc = std::strtoul(uk + 3, &end, 16);
        if (end != uk + 3) {
            char good[1024], bad[1024];
            ibrowse_GetMetaValue("GOODCRC", good, sizeof good);
            ibrowse_GetMetaValue("BADCRC", bad, sizeof bad);
            std::vector<uint8_t> cmd;
            const bool match = ibReadFile("kq3.cmd", &cmd) && cmd.size() < 0x7FFFFFFF &&
                               util_Crc32(cmd.data(), int32_t(cmd.size())) == uint32_t(crc);
            const char* target = match ? good : bad;
            if (target[0]) ibrowse_OpenURL(target);
            return;
        }
    }
    if (std::strstr(title, "NK=")) {
        char params[6][32];
        // A refused title changes nothing, so the lobby page stays in view. Past this point the
        // process is set up as a networked client with a local player, and the join parameters are
        // handed to premenu_State before the menu changes.
        if (!browser_ParseJoinParams(title, params)) return;
        ibrowse_EnableRender(0);
        server_SetNetworked(1);
        server_SetHost(0);
        premenu_State.hosting = 0;
        mission_SetLocalPlayer(1);
        premenu_State.options.connectionType = 1;
        mission_SetRestartCounter(0);
        mission_StartServer();
        server_SetHost(0);  // the server module starts as a host; a joining process is not one
        std::memcpy(premenu_State.lobby, params, sizeof premenu_State.lobby);
        premenu_State.preGameState = 0;
        premenu_State.screenInitialised = 0;
        fe_State.resumeHistoryIndex = loop_HistoryIndex();
        loop_ChangeMenu(s.joinScreen);
        if (const LoopState* state = loop_CurrentState())
            if (state->draw) state->draw();
    }
}

void browser_Frame() {
    // The title comes first so that a page it opens is painted in the same frame. A paint that
    // returns 0 leaves repaint set, so it is tried again.
    BrowserState& s = browser_State;
    if (s.pageChanged) browser_PollTitle();
    // A paint shows the page as it is now, which answers every request made before it.
    if (s.repaint > 0 && browser_RenderToImage()) s.repaint = 0;
}
