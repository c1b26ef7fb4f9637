// The lobby screen's page view and its front: our own small browser for local pages, shown in the
// picture of the BUTTON "LKBrowser", and the front-end calls that start it, forward input to it, copy
// its page into the picture and read the commands a lobby page puts into its title.
//
// The browser reads plain file names in the working folder only ("file://name" or "name"): any other
// scheme ("http:" and the rest), a path or a name the file layer does not find does nothing and
// answers failure, so a page can never make the program fetch a remote address. It keeps no
// cookies, and nothing a page says starts a program. A page's layout is a pure function of the page
// and the picture's width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- The page model: what the parser keeps of a page.

enum : int32_t { IB_TEXT = 0, IB_BREAK = 1, IB_PARAGRAPH = 2, IB_IMAGE = 3 };

struct IbItem {
    int32_t kind;
    int32_t heading;   // 0 body text, 1..3 the heading level
    int32_t link;      // index into links, -1 none
    std::string text;  // the words (IB_TEXT) or the picture's file name (IB_IMAGE)
};

struct IbPage {
    std::string title;
    std::vector<std::pair<std::string, std::string>> metas;  // name, content
    std::vector<std::string> links;                          // href values
    std::vector<IbItem> items;
};

// Bounds on what a page may hold; the rest is dropped.
constexpr size_t kIbMaxItems = 4096;
constexpr size_t kIbMaxText = 256 * 1024;
constexpr size_t kIbTitleMax = 255;

// Parses HTML: <title>, <meta name content>, text, <p>, <br>, <h1>..<h3>, <a href>, <img src> and the
// entities &amp; &lt; &gt; &quot; &nbsp;. Never fails: unknown tags are skipped.
IbPage browser_ParsePage(const char* text, size_t length);

// One laid-out box in page pixels.
struct IbBox {
    int32_t kind;  // IB_TEXT or IB_IMAGE
    int32_t x, y, width, height;
    int32_t heading;
    int32_t link;
    std::string text;
};
// Lays the page out at a width: words run left to right and wrap; headings are taller; a picture
// is a box of its size (32 x 32 when it cannot be read).
std::vector<IbBox> browser_LayoutPage(const IbPage& page, int32_t width);
// The size of a picture of the current page: read when the page opens; 32 x 32 when unreadable.
void browser_PictureSize(const std::string& src, int32_t* width, int32_t* height);
// The width of a word of a heading level in page pixels: the page font's advance (headings bold),
// or a fixed width per character without a font.
int32_t browser_WordWidth(const std::string& word, int32_t heading);

// ---- The browser's calls (the shape the front end uses).

using IbNotify = void (*)(int32_t argument);
int32_t ibrowse_InitEx2(int32_t width, int32_t height, int32_t bytesPerPixel);
void ibrowse_EnableRender(int32_t on);
void ibrowse_SetCallback(int32_t number, IbNotify fn);
void ibrowse_Wake();
void ibrowse_Sleep();
// Opens a local page; 1 when it was read, 0 (nothing changes) otherwise.
int32_t ibrowse_OpenURL(const char* url);
// Paints the current page into width x height pixels; 1 when painted.
int32_t ibrowse_Render(uint32_t* pixels);
void ibrowse_GetTitle(char* buffer, size_t capacity);
void ibrowse_GetMetaValue(const char* name, char* buffer, size_t capacity);
// No cookies are kept: an empty value, no data.
void ibrowse_GetCookieValue(const char* name, char* buffer, size_t capacity);
int32_t ibrowse_GetCookieBufferData(const char* pattern, char* buffer, size_t capacity);
void ibrowse_OnKeyDown(int32_t key);
void ibrowse_OnChar(int32_t ch);
void ibrowse_OnKeyUp(int32_t key);
void ibrowse_OnMouse(int32_t x, int32_t y, int32_t bits);

struct MenuButton;
class GFont;
constexpr const char* kIbDefaultFont = "menufont.fnt";
struct BrowserState {
    char joinScreen[32] = {};
    MenuButton* button = nullptr;
    int32_t width = 0, height = 0, halfSize = 0;
    int32_t originX = 0, originY = 0;
    std::vector<uint32_t> pageBuffer;  // "ibrowse"
    int32_t repaint = 0, pageChanged = 0;
    int32_t updaterBusy = 0;
    uint32_t mouseSlot = 0;
    int32_t mouseHooked = 0;
    char titleField[128] = {};  // "tLKTitle"
    char keys[2][22] = {};      // the two lobby keys (settings; defaults from ibrowse_keys.h)
    // The browser itself.
    int32_t surfaceWidth = 0, surfaceHeight = 0;
    int32_t rendering = 0, awake = 0;
    uint32_t paints = 0;  // pages painted into the menu's picture
    IbNotify notify[6] = {};
    IbPage page;
    std::vector<IbBox> boxes;
    int32_t hoverLink = -1;
    std::string lastKeys;  // keys typed into the page (it has no fields; kept for the tools)
    int32_t opens = 0, refused = 0;
    // The page's font: a copy of a menu font kept in memory, so that the page is painted by the
    // processor into the button picture's pixels. Without one the words are measured but not drawn.
    GFont* font = nullptr;
    char fontFile[16] = {};
};
extern BrowserState browser_State;
// Frees the page font and returns to the start state.
void browser_Reset();
// Loads the page font from a font file (the lobby button's menu font); false, and the words stay
// undrawn, when the file is missing or not a font.
bool browser_UseFont(const char* fileName);
// The same from a font file's bytes (any bytes: a bad image leaves no font).
bool browser_UseFontImage(const void* image, size_t size, const char* fileName);
// The line height of a heading level in page pixels.
int32_t browser_LineHeight(int32_t heading);

// Menu callbacks of the lobby screen.
int32_t initibrowse(void* element, int32_t value);
int32_t uninitibrowse(void* element, int32_t value);
// Prepares "startup.htm" into "lstartup.htm" (or the built-in error page) and opens it.
int32_t browser_LoadStartPage();
int32_t browser_RenderToImage();
// Reads the title and runs its first command ("UC=", "UK=", "NK=").
void browser_PollTitle();
// The six join values (address, port, join key, NI, NP, BK) from a title. 1 when a join may go on;
// 0 without "NK=" or when a value is too long, the port is not 1..65535 or the address is neither a
// dotted IPv4 address nor a host name (a log line says which).
int32_t browser_ParseJoinParams(const char* title, char params[6][32]);
int32_t browser_ForwardKey(uint32_t key);
int browser_ForwardMouse(int event, uint32_t keyState);
// The menu pump's and draw's share: the title once after a change, the page while repaints wait.
void browser_Frame();
