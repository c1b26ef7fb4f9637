/*
 * Turns the command table into pages of key help and draws them, and draws the map's icon legend.
 * keyhelp_BuildPages copies the table into keyhelp_State, sorts the copy, has keyhelp_SplitPages
 * cut it into pages and has keyhelp_DrawPage format the current page's texts. keyhelp_StepPage
 * changes the page and formats again. keyhelp_Draw only puts those stored texts on the screen, so
 * the pages must be built before it has help to show. The legend does not use keyhelp_State; its
 * rows come from a constant icon table and its colours from the mission tick.
 */
#include "hud/keyhelp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "character/cmdact.h"
#include "engine/text.h"
#include "engine/util.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/font.h"
#include "gfx/frame_report.h"
#include "gfx/image.h"
#include "hud/hud_draw.h"
#include "mission/mission.h"
#include "mission/mission_frame.h"

KeyHelpState keyhelp_State;

void keyhelp_Reset() { keyhelp_State = KeyHelpState{}; }

namespace {

// `key` is the name looked up in the "Keys" texts, and `fallback` is the text handed to that
// lookup with it. keyhelp_GetKeyName searches by `code`.
struct KeyHelpName {
    int32_t code;
    const char* key;
    const char* fallback;
};

// The codes with a name of their own; the numbered runs (numpad digits, F keys) are made in code.
constexpr KeyHelpName kKeyHelpNames[] = {
    {0x01, "LBUTTON", "XXMouse 1"},
    {0x02, "RBUTTON", "XXMouse 2"},
    {0x03, "CANCEL", "XXCancel"},
    {0x04, "MBUTTON", "XXMouse 3"},
    {0x08, "BACK", "XXBackspace"},
    {0x09, "TAB", "XXTab"},
    {0x0C, "CLEAR", "XXClear"},
    {0x0D, "RETURN", "XXEnter"},
    {0x10, "SHIFT", "XXShift"},
    {0x11, "CONTROL", "XXCtrl"},
    {0x12, "MENU", "XXAlt"},
    {0x13, "PAUSE", "XXPause"},
    {0x14, "CAPITAL", "XXCaps Lock"},
    {0x15, "HANGUL", "XXHangul"},
    {0x17, "JUNJA", "XXJunja"},
    {0x18, "FINAL", "XXFinal"},
    {0x19, "HANJA", "XXHanja"},
    {0x1B, "ESCAPE", "XXEsc"},
    {0x1C, "CONVERT", "XXConvert"},
    {0x1D, "NONCONVERT", "XXNon Convert"},
    {0x1E, "ACCEPT", "XXAccept"},
    {0x1F, "MODECHANGE", "XXModechange"},
    {0x20, "SPACE", "XXSpace"},
    {0x21, "PRIOR", "XXPage Up"},
    {0x22, "NEXT", "XXPage Down"},
    {0x23, "END", "XXEnd"},
    {0x24, "HOME", "XXHome"},
    {0x25, "LEFT", "XXLeft"},
    {0x26, "UP", "XXUp"},
    {0x27, "RIGHT", "XXRight"},
    {0x28, "DOWN", "XXDown"},
    {0x29, "SELECT", "XXSelect"},
    {0x2A, "PRINT", "XXPrint Screen"},
    {0x2B, "EXECUTE", "XXExecute"},
    {0x2C, "SNAPSHOT", "XXSnapshot"},
    {0x2D, "INSERT", "XXInsert"},
    {0x2E, "DELETE", "XXDelete"},
    {0x2F, "HELP", "XXHelp"},
    {0x5B, "LWIN", "XXLwin"},
    {0x5C, "RWIN", "XXRwin"},
    {0x5D, "APPS", "XXApps"},
    {0x6A, "MULTIPLY", "XXNumpad *"},
    {0x6B, "ADD", "XXNumpad +"},
    {0x6C, "SEPARATOR", "XXSeparator"},
    {0x6D, "SUBTRACT", "XXNumpad -"},
    {0x6E, "DECIMAL", "XXNumpad ."},
    {0x6F, "DIVIDE", "XXNumpad /"},
    {0x90, "NUMLOCK", "XXNumlock"},
    {0x91, "SCROLL", "XXScroll Lock"},
    {0xA0, "LSHIFT", "XXLeft Shift"},
    {0xA1, "RSHIFT", "XXRight Shift"},
    {0xA2, "LCONTROL", "XXLeft Ctrl"},
    {0xA3, "RCONTROL", "XXRight Ctrl"},
    {0xA4, "LMENU", "XXLeft Alt"},
    {0xA5, "RMENU", "XXRight Alt"},
    {0xBA, ";", "XX;"},
    {0xBB, "=", "XX="},
    {0xBC, ",", "XX,"},
    {0xBD, "-", "XX-"},
    {0xBE, ".", "XX."},
    {0xBF, "/", "XX/"},
    {0xC0, "`", "XX`"},
    {0xDC, "\\", "XX\\"},
    {0xDE, "'", "XX'"},
    {0xF6, "ATTN", "XXAttn"},
    {0xF7, "CRSEL", "XXCRSEL"},
    {0xF8, "EXSEL", "XXEXSEL"},
    {0xF9, "EREOF", "XXEREOF"},
    {0xFA, "PLAY", "XXPLAY"},
    {0xFB, "ZOOM", "XXZOOM"},
    {0xFC, "NONAME", "XXNONAME"},
    {0xFD, "PA1", "XXPA1"},
    {0xFE, "OEM_CLEAR", "XXOEM_CLEAR"},
};

struct KeyHelpTitle {
    const char* key;
    const char* fallback;
};

// Page titles by help category 1..13 (11 is never listed); above 13 the "UNKNOWN" title.
constexpr KeyHelpTitle kKeyHelpTitles[] = {
    {"MOVEMENT", "!Movement"},
    {"WEAPONS", "!Weapons"},
    {"CAMERA", "!Camera"},
    {"MAP", "!Map"},
    {"COMMUNICATIONS", "!Communications"},
    {"SERVER", "!Server"},
    {"QUORVEX", "!Quorvex"},
    {"FARP", "!FARP Menu"},
    {"CHEAT", "!Cheat"},
    {"SYSTEM", "!System"},
    {"UNKNOWN", "!Unknown Type"},
    {"NodeEditor", "!NodeEditor"},
    {"teammatemenu", "!teammatemenu"},
};
// Also serves category values below 1: keyhelp_SplitPages skips only 0, so a negative category
// would still open a page.
constexpr KeyHelpTitle kKeyHelpUnknown = {"UNKNOWN", "!Unknown Type"};

// One legend row. `name` is also the id of the row's label in the "Hud" texts, `cell` picks the
// picture in the icon image, and `size` times 16 is the icon's half-width in layout units.
struct KeyHelpIcon {
    const char* name;
    int32_t cell;
    float size;
    uint32_t color;
};

// The medic row is recognised by name in keyhelp_DrawLegend and drawn as a cross, so its cell and
// colour are not used there.
constexpr KeyHelpIcon kKeyHelpIcons[20] = {
    {"hud_icon_person", 3, 1.0f, 0x7f7f7f7f},        {"hud_icon_medic", 0, 3.0f, 0xffffffff},
    {"hud_icon_persondead", 8, 1.0f, 0x7f7f7f7f},    {"hud_icon_personmedicable", 14, 1.0f, 0x7f7f7f7f},
    {"hud_icon_waypoint", 1, 1.0f, 0x7f7f7f7f},      {"hud_icon_armoury", 13, 0.8f, 0x7f7f7f7f},
    {"hud_icon_emplaced", 4, 0.8f, 0x7f7f7f7f},      {"hud_icon_emplaced2", 12, 0.8f, 0x7f7f7f7f},
    {"hud_icon_bldg", 0, 1.0f, 0x7f7f7f7f},          {"hud_icon_vehicle", 10, 1.0f, 0x7f7f7f7f},
    {"hud_icon_watervehicle", 15, 1.0f, 0x7f7f7f7f}, {"hud_icon_helo", 11, 1.0f, 0x7f7f7f7f},
    {"hud_icon_helopad", 5, 1.0f, 0x7f7f7f7f},       {"hud_icon_flag", 2, 1.0f, 0x7f7f7f7f},
    {"hud_icon_flagbay", 6, 1.0f, 0x7f7f7f7f},       {"hud_icon_psp", 0, 1.0f, 0x7f7f7f7f},
    {"hud_icon_bridge", 9, 1.0f, 0x7f7f7f7f},        {"hud_icon_pwrmed", 16, 1.0f, 0x7f7f7f7f},
    {"hud_icon_pwrammo", 17, 1.0f, 0x7f7f7f7f},      {"hud_icon_plane", 18, 1.0f, 0x7f7f7f7f},
};

// Copies at most size - 1 characters and always ends the text.
void keyhelpCopy(char* out, int32_t size, const char* text) {
    // A negative size would turn into a huge size_t below, so it must leave before the call.
    if (size <= 0) return;
    std::snprintf(out, size_t(size), "%s", text ? text : "");
}

// Appends to a text already in out, cut to size - 1 characters.
void keyhelpAppend(char* out, int32_t size, const char* text) {
    // `size` must be positive here, because the cast would make a negative one huge;
    // keyhelp_FormatBinding checks that before it appends.
    const size_t used = strnlen(out, size_t(size));
    // Needs room for at least one character and the end: with size 8 and 7 characters used nothing
    // is added. A buffer without an end gives used == size and is left alone too.
    if (used + 1 >= size_t(size)) return;
    std::snprintf(out + used, size_t(size) - used, "%s", text);
}

// A fixed-size name field of the command table as a text (it need not hold an end).
void keyhelpField(char* out, int32_t size, const char* field, size_t fieldSize) {
    // Bounded twice: by the field, which may lack an end, and by the output less one for the end.
    // `size` must be at least 1.
    const size_t n = std::min(strnlen(field, fieldSize), size_t(size - 1));
    std::memcpy(out, field, n);
    out[n] = 0;
}

// Category 1 takes entry 0 and category 13 the last entry, so the range test must stay in step
// with the table's length.
const KeyHelpTitle& keyhelpTitleOf(int32_t category) {
    return category >= 1 && category <= 13 ? kKeyHelpTitles[category - 1] : kKeyHelpUnknown;
}

// Compares the whole value, so two buttons combined (1 + 2 = 3) match nothing: the result is null
// and `fallback` keeps what the caller put in it.
const char* keyhelpMouseKey(int32_t mouse, const char** fallback) {
    switch (mouse) {
    case 1: *fallback = "XXmouse 1"; return "LBUTTON";
    case 2: *fallback = "XXmouse 2"; return "RBUTTON";
    case 16: *fallback = "XXmouse 3"; return "MBUTTON";
    case 1024: *fallback = "XXMouse Whl Up"; return "MWHLUP";
    case 2048: *fallback = "XXMouse Whl Dn"; return "MWHLDN";
    default: return nullptr;
    }
}

// A command without a text id sorts as 999999, so it follows the commands of its category that
// have smaller ids.
int64_t keyhelpOrder(const CommandDef* c) { return c->textId == 0 ? 999999 : int64_t(c->textId); }

}  // namespace

// Both buffers must hold kKeyNameSize characters. The name table is searched first because some of
// its codes also lie in the printable range: 0x2D has to give "INSERT", not the character '-'.
void keyhelp_GetKeyName(int32_t code, char* key, char* fallback) {
    for (const KeyHelpName& n : kKeyHelpNames) {
        if (n.code != code) continue;
        keyhelpCopy(key, kKeyNameSize, n.key);
        keyhelpCopy(fallback, kKeyNameSize, n.fallback);
        return;
    }
    // This run and the F keys must be tested before the printable range that contains them, or
    // 0x61 would come out as 'a' instead of "NUMPAD1".
    if (code >= 0x60 && code <= 0x69) {
        std::snprintf(key, kKeyNameSize, "NUMPAD%d", code - 0x60);
        std::snprintf(fallback, kKeyNameSize, "XXNumpad %d", code - 0x60);
    } else if (code >= 0x70 && code <= 0x87) {
        // 0x70 - 0x6F = 1 gives F1, and the last code, 0x87, gives F24.
        std::snprintf(key, kKeyNameSize, "F%d", code - 0x6F);
        std::snprintf(fallback, kKeyNameSize, "XXF%d", code - 0x6F);
    } else if ((code > 0x20 && code < 0x7F) || code == 0xDB || code == 0xDD) {
        // Printable codes name themselves; 0xDB and 0xDD are the bracket keys.
        const char c = code == 0xDB ? '[' : code == 0xDD ? ']' : char(code);
        // The character serves as both lookup name and fallback, so code 0x41 asks for "A" and
        // falls back on "A".
        key[0] = fallback[0] = c;
        key[1] = fallback[1] = 0;
    } else {
        // Codes without a name show their decimal number after a looked-up word, as in "KEY 7" for
        // code 7. The word is cut to 20 characters to leave room for the number.
        std::snprintf(key, kKeyNameSize, "%.20s %d", text_GetKeyHelp("Keys", "KEY", "KEY"), code);
        keyhelpCopy(fallback, kKeyNameSize, key);
    }
}

void keyhelp_KeyText(int32_t code, char* out, int32_t size) {
    char key[kKeyNameSize], fallback[kKeyNameSize];
    keyhelp_GetKeyName(code, key, fallback);
    keyhelpCopy(out, size, text_GetKeyHelp("Keys", key, fallback));
}

// Appends to `out`, which must therefore hold an ended text on entry; keyhelp_DrawPage clears its
// lines first. With the fallback texts, key 0x41 and modKey 0x11 add "XXCtrl-A".
void keyhelp_FormatBinding(const CommandDef* command, char* out, int32_t size) {
    if (!command || !out || size <= 0) return;
    char name[kKeyHelpText];
    if (command->key) {
        if (command->modKey) {
            keyhelp_KeyText(command->modKey, name, sizeof name);
            keyhelpAppend(out, size, name);
            keyhelpAppend(out, size, "-");
        } else {
            // These flag bits count only when the command has no modKey, so a modifier is not
            // written twice. With both set, Ctrl comes before Alt.
            if (command->flags & 0x100) keyhelpAppend(out, size, text_GetKeyHelp("Keys", "Ctrl-", "XXCtrl - "));
            if (command->flags & 0x80) keyhelpAppend(out, size, text_GetKeyHelp("Keys", "Alt-", "XXAlt - "));
        }
        keyhelp_KeyText(command->key, name, sizeof name);
        keyhelpAppend(out, size, name);
    }
    // A command may have a key and a mouse button; they are then joined by the "OR" text. The
    // modKey is written here only if there is no key, since otherwise it already stands before the
    // key.
    if (command->mouse) {
        if (command->key) {
            keyhelpAppend(out, size, text_GetKeyHelp("Keys", "OR", " XXor "));
        } else if (command->modKey) {
            keyhelp_KeyText(command->modKey, name, sizeof name);
            keyhelpAppend(out, size, name);
            keyhelpAppend(out, size, "-");
        }
        const char* fallback = "";
        if (const char* key = keyhelpMouseKey(command->mouse, &fallback))
            keyhelpAppend(out, size, text_GetKeyHelp("Keys", key, fallback));
    }
    if (command->flags & 0x200) keyhelpAppend(out, size, " *");
}

// Negative, zero or positive in the manner of strcmp, by category and then by text order.
// Comparing instead of subtracting keeps extreme values from overflowing.
int32_t keyhelp_CompareCommands(const CommandDef* a, const CommandDef* b) {
    if (a->category != b->category) return a->category < b->category ? -1 : 1;
    const int64_t oa = keyhelpOrder(a), ob = keyhelpOrder(b);
    return oa < ob ? -1 : oa > ob ? 1 : 0;
}

void keyhelp_BuildPages() {
    KeyHelpState& s = keyhelp_State;
    // Sorting and clearing categories below work on this copy, so the live command table keeps its
    // order and contents.
    std::memcpy(s.commands, cmd_State.table, sizeof s.commands);
    // Category 0 marks a command as not listed: one with neither key nor mouse button, or one of
    // category 11. keyhelp_SplitPages passes over these.
    for (CommandDef& c : s.commands)
        if ((!c.key && !c.mouse) || c.category == 11) c.category = 0;
    // Stable, so commands of equal category and order keep their table order on every run.
    std::stable_sort(s.commands, s.commands + kCommandSlots,
                     [](const CommandDef& a, const CommandDef& b) { return keyhelp_CompareCommands(&a, &b) < 0; });
    // Must follow the sort: a new page starts wherever the category changes, so unsorted commands
    // would scatter a category over many pages.
    keyhelp_SplitPages();
    keyhelp_DrawPage();
}

// Opens a page at each change of category and whenever the open page already has kKeyHelpLines
// commands; a category with one command more than that gets a second page holding a single line.
// Goes back to the first page and returns the page count.
int32_t keyhelp_SplitPages() {
    KeyHelpState& s = keyhelp_State;
    s.pageCount = 0;
    s.page = 0;
    std::memset(s.pages, 0, sizeof s.pages);
    int32_t onPage = 0;
    for (int32_t i = 0; i < kCommandSlots; ++i) {
        const int32_t category = s.commands[i].category;
        if (category == 0) continue;
        // The last page in the table is the one being filled; null until the first listed command.
        KeyHelpPage* open = s.pageCount ? &s.pages[s.pageCount - 1] : nullptr;
        if (open && open->category == category && onPage < kKeyHelpLines) {
            ++onPage;
            continue;
        }
        if (s.pageCount == kKeyHelpMaxPages) {
            // The table is full: the kept pages end before this command.
            open->last = i - 1;
            util_ErrLog("Key help: more than 32 pages, the rest are not shown");
            return s.pageCount;
        }
        // The previous page ends just before the command that opens the new one.
        if (open) open->last = i - 1;
        KeyHelpPage& p = s.pages[s.pageCount++];
        const KeyHelpTitle& t = keyhelpTitleOf(category);
        keyhelpCopy(p.title, sizeof p.title, text_GetKeyHelp("Text", t.key, t.fallback));
        p.category = category;
        p.first = i;
        // Provisional end, replaced when the next page opens; the final page keeps the last slot.
        p.last = kCommandSlots - 1;
        onPage = 1;
    }
    return s.pageCount;
}

// Despite its name it puts nothing on the screen: it writes the current page's texts into
// keyhelp_State for keyhelp_Draw. It has to run again after a change of page or commands.
void keyhelp_DrawPage() {
    KeyHelpState& s = keyhelp_State;
    // Cleared before the page check, so with no valid page the old texts do not stay visible.
    s.titleLine[0] = s.pageLine[0] = 0;
    std::memset(s.lines, 0, sizeof s.lines);
    if (s.page < 0 || s.page >= s.pageCount) return;
    const KeyHelpPage& p = s.pages[s.page];
    text_FormatData(s.titleLine, sizeof s.titleLine, text_GetKeyHelp("Text", "HELPTITLE", "!Help - %s"), "s",
                    "!Help - %s", p.title);
    // Pages count from 0 inside and from 1 on the screen: page 0 of 3 reads "Page 1 of 3".
    text_FormatData(s.pageLine, sizeof s.pageLine, text_GetKeyHelp("Text", "PAGE", "!Page %i of %i"), "dd",
                    "!Page %i of %i", s.page + 1, s.pageCount);
    for (int32_t line = 0; line < kKeyHelpLines; ++line) {
        const int32_t i = p.first + line;
        // Lines stop at the page's end and at the first command of another category.
        if (i > p.last || i >= kCommandSlots || s.commands[i].category != p.category) break;
        const CommandDef& c = s.commands[i];
        KeyHelpLine& l = s.lines[line];
        keyhelpField(l.key, sizeof l.key, c.name, sizeof c.name);
        keyhelp_FormatBinding(&c, l.binding, sizeof l.binding);
        // One larger than the field, so a display name that fills it without an end is kept whole.
        char display[sizeof c.display + 1];
        keyhelpField(display, sizeof display, c.display, sizeof c.display);
        // The command's name is the lookup id and its own display text the fallback, so l.key must
        // be filled before this.
        keyhelpCopy(l.text, sizeof l.text, text_GetKeyHelp("Text", l.key, display));
    }
}

// Direction 0 goes back and any other value forward, wrapping at both ends: of 3 pages, back from
// page 0 gives 2 and forward from 2 gives 0. The texts are formatted anew even without pages,
// which empties them.
void keyhelp_StepPage(int32_t direction) {
    KeyHelpState& s = keyhelp_State;
    if (s.pageCount <= 0) s.page = 0;
    else if (direction == 0) s.page = s.page <= 0 ? s.pageCount - 1 : s.page - 1;
    else s.page = s.page >= s.pageCount - 1 ? 0 : s.page + 1;
    keyhelp_DrawPage();
}

void keyhelp_Draw() {
    // The legend takes precedence: while it is open the key help is not drawn, even if helpPage is
    // set as well.
    if (cmdact_State.mapHelpPage) {
        const FrameTextOwner owner("maphelp");
        keyhelp_DrawLegend(280, 10);
        framerep_Note(FDRAW_OVERLAY, "maphelp");
        return;
    }
    if (!cmdact_State.helpPage) return;
    const KeyHelpState& s = keyhelp_State;
    framerep_Note(FDRAW_OVERLAY, "help", s.titleLine, s.page + 1);
    const FrameTextOwner owner("help");
    const FontHandle* font = &font_State.shared[FONT_BOLD];
    const uint32_t color = mission_State.colours[12];
    mission_DrawCaptionBox(&draw2d_State.screen, 16, 16, 1008, 768 - 16, s.titleLine, 255);
    font_DrawCenterV(font, 512, 40, s.titleLine, color, 0);
    // Bindings end at x 472 and descriptions start at 512, leaving a 40-unit gutter. Rows past a
    // short page's end hold empty texts.
    for (int32_t line = 0; line < kKeyHelpLines; ++line) {
        const int32_t y = 90 + 25 * line;
        font_DrawRightV(font, 472, y, s.lines[line].binding, color, 0);
        font_DrawLeftV(font, 512, y, s.lines[line].text, color, 0);
    }
    // Placed below the last possible row, not the last used one, so the footer stays put when
    // pages differ in length.
    const int32_t y = 90 + 25 * kKeyHelpLines;
    font_DrawCenterV(font, 472, y + 10, s.pageLine, color, 0);
    font_DrawCenterV(font, 472, y + 35, text_GetKeyHelp("Text", "CHANGE_SCREEN", "!PgUp and PgDn to change pages"),
                     color, 0);
}

// Scales red, green and blue by a triangle wave of 64 ticks and keeps alpha. Tick 8 gives black,
// tick 40 the full colour and tick 24 half of it: 0x7f7f7f7f becomes 0x7f3f3f3f.
uint32_t keyhelp_PulseColor(uint32_t color, int32_t frameCounter) {
    // The subtraction is done in 64 bits so the lowest counter cannot overflow. The remainder of a
    // negative number is negative, hence the correction: tick 0 gives -8, then 56, then 7 after
    // folding.
    int32_t f = int32_t((int64_t(frameCounter) - 8) % 64);
    if (f < 0) f += 64;
    if (f > 32) f = 63 - f;
    uint32_t out = color & 0xff000000u;
    // With f at most 32 a channel cannot exceed its old value, so nothing spills into its
    // neighbour.
    for (int32_t shift : {16, 8, 0}) out |= ((((color >> shift) & 0xffu) * uint32_t(f) / 32u) & 0xffu) << shift;
    return out;
}

// x and y are the box's top left corner in layout units. Rows are 32 units apart, so the twentieth
// centre lies at y + 656, inside the 690-unit box.
void keyhelp_DrawLegend(int32_t x, int32_t y) {
    const Canvas2D* screen = &draw2d_State.screen;
    mission_DrawCaptionBox(&draw2d_State.screen, x, y, x + 512, y + 690, text_Get("Hud", "hud_map_legend"), 255);
    const FontHandle* font = &font_State.shared[FONT_BOLD];
    const uint32_t textColor = mission_State.colours[12];
    for (int32_t i = 0; i < 20; ++i) {
        const KeyHelpIcon& icon = kKeyHelpIcons[i];
        const int32_t cx = x + 48, cy = y + 48 + 32 * i;
        // `size` is a half-width: 1.0 gives 16, an icon as wide as the row spacing, and 0.8 gives
        // 12 after truncation. `zero` only fills the y argument when the size is converted.
        int32_t px = cx, py = cy, size = int32_t(icon.size * 16.0f), zero = 0;
        draw2d_ToScreen(screen, &px, &py);
        draw2d_ToScreen(screen, &size, &zero);
        if (std::strcmp(icon.name, "hud_icon_medic") == 0) {
            // The cross reaches a quarter of the size each way, so the medic's 3.0 gives 48 and
            // then 12 units before conversion.
            hud_DrawMedicCross(px - size / 4, py - size / 4, px + size / 4, py + size / 4, 0, 255);
        } else {
            const bool steady =
                std::strcmp(icon.name, "hud_icon_psp") == 0 || std::strcmp(icon.name, "hud_icon_waypoint") == 0;
            const uint32_t color = steady ? icon.color : keyhelp_PulseColor(icon.color, mission_tick);
            keyhelp_DrawIconQuad(float(px), float(py), float(size), float(size), 0, color, icon.cell);
        }
        // The label uses the layout position cx, cy and not the converted px, py that the icon is
        // drawn with.
        font_DrawLeftV(font, cx + 32, cy - 8, text_Get("Hud", icon.name), textColor, 0);
    }
}

// Writes four x, y pairs around the centre. At angle 0, h reaches along x and w along y: centre
// 100, 50 with w 8 and h 16 gives (84,42), (116,42), (116,58), (84,58).
void keyhelp_IconQuadCorners(float x, float y, float w, float h, int32_t angle, float quad[8]) {
    // Only the upper 16 bits of the angle count, 65536 steps to a turn: 0x40000000 is a quarter
    // turn.
    const double a = double((uint32_t(angle) >> 16) & 0xffffu) * 2.0 * 3.14159265358979323846 / 65536.0;
    const float c = float(std::cos(a)), s = float(std::sin(a));
    const float corners[8] = {x - h * c + w * s, y - h * s - w * c, x + h * c + w * s, y + h * s - w * c,
                              x + h * c - w * s, y + h * s + w * c, x - h * c - w * s, y - h * s + w * c};
    std::memcpy(quad, corners, sizeof corners);
}

int32_t keyhelp_DrawIconQuad(float x, float y, float halfWidth, float halfHeight, int32_t angle, uint32_t color,
                             int32_t cell) {
    GImage* icons = hud_GetIconImage();
    // Without the icon image nothing is drawn and the result is -1; otherwise it is the draw
    // call's own result.
    if (!icons) return -1;
    float quad[8];
    keyhelp_IconQuadCorners(x, y, halfWidth, halfHeight, angle, quad);
    // The draw depth outlasts this call, so it is saved and put back; otherwise later drawing
    // would inherit 0.001.
    const float depth = ghw_DrawDepth();
    ghw_SetDrawDepth(0.001f);
    const int32_t r = ghw_ImageDrawCellQuad(icons, quad, color, cell);
    ghw_SetDrawDepth(depth);
    return r;
}
