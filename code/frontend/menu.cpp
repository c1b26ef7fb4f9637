/*
 * Turns a menu file into live records and drives them frame by frame through the shared
 * menu_State. menu_LoadFile drops the old menus and hands each parsed block to menu_ParseBlock,
 * whose builders fill the registries; menu_BindCallbacks must come after that, since it writes
 * function pointers into records that already exist. Each frame then runs menu_Update for input,
 * cursor and pump, and menu_Render for drawing. Callbacks run inside these walks and may tear the
 * menus down, which the stop flag and the generation count report to the code around them.
 */
#include "frontend/menu.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/input.h"
#include "engine/loop.h"
#include "engine/mem.h"
#include "engine/sys.h"
#include "frontend/menu_local.h"
#include "gfx/frame_report.h"

MenuState menu_State;

// ---- helpers

bool menu_SameName(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    // ASCII folding: names are looked up many times a frame, and the locale's tolower costs a call
    // a character.
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        // Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61). The range test limits this to
        // letters, so '@' and '`' stay different, and bytes above 127 compare as they are.
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca | 0x20);
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb | 0x20);
        if (ca != cb) return false;
        if (!ca) return true;
    }
}

// Matches any substring, case included: looking for "LEFT" also succeeds in "LEFTMOST". Null text
// holds no word.
bool menu_HasWord(const char* text, const char* word) { return text && std::strstr(text, word) != nullptr; }

void menu_CopyName(char* dst, int32_t cap, const char* src) { str_Copy(dst, static_cast<size_t>(cap), src ? src : ""); }

// The word NULL in a menu file, in any letter case, means the same as leaving the name out.
bool menu_NoName(const char* name) { return !name || !name[0] || menu_SameName(name, "NULL"); }

// File numbers saturate at these bounds, far beyond any screen position or count a menu needs, so
// that sums of positions and their scaling to pixels never overflow (and a huge VERSION stays huge).
constexpr long long kMenuIntLimit = 1 << 24;
constexpr float kMenuFloatLimit = 30000.0f;

// Reads the leading number and ignores what follows: "12px" gives 12, and text without a number
// gives 0. The clamp comes before the narrowing cast, so "99999999999" becomes 16777216 instead of
// wrapping.
int32_t menu_ValueInt(const char* value) {
    if (!value) return 0;
    const long long v = std::strtoll(value, nullptr, 10);  // saturates at the long long range
    return static_cast<int32_t>(std::clamp(v, -kMenuIntLimit, kMenuIntLimit));
}

float menu_ValueFloat(const char* value) {
    if (!value) return 0.0f;
    const float v = std::strtof(value, nullptr);
    // NaN is the one value unequal to itself. It is tested before the clamp because std::clamp
    // would hand it through, both of its comparisons being false.
    return v == v ? std::clamp(v, -kMenuFloatLimit, kMenuFloatLimit) : 0.0f;  // NaN reads as 0
}

// Splits at '+' or '|' and skips empty pieces, so "LEFT+|CENTER" calls fn with "LEFT" and then
// "CENTER". Spaces stay part of a word. All words share one local buffer, so fn must copy a word
// it wants to keep.
void menu_ForEachFlagWord(const char* value, void (*fn)(const char* word, void* user), void* user) {
    if (!value) return;
    char word[64];
    size_t n = 0;
    for (const char* p = value;; ++p) {
        if (*p == '+' || *p == '|' || *p == '\0') {
            // There is room for the terminator: n stops at 63 because longer words lose their
            // tail.
            word[n] = '\0';
            if (n) fn(word, user);
            n = 0;
            if (!*p) break;
        } else if (n + 1 < sizeof word) {
            word[n++] = *p;
        }
    }
}

uint32_t menu_Now() { return menu_State.msTick ? menu_State.msTick() : sys_TickCount(); }
int32_t menu_TimerNow() { return menu_State.timerTick ? menu_State.timerTick() : sys_GetTickCounter(); }

// Zeroed memory gives a new record null pointers and empty names. No constructor runs, so the
// default recordKind of a button, scroll bar or screen element is not applied and its builder has
// to store it. menu_RegDestroyAll releases these records with std::free, which matches calloc.
void* menu_NewRecord(uint64_t size) { return std::calloc(1, static_cast<size_t>(size)); }

// ---- coordinates

// Pixels stay within +-2^30 whatever the sums of file positions come to.
int32_t menu_ToPixelX(float v) { return static_cast<int32_t>(std::clamp(v * menu_State.xScale + 0.5f, -1e9f, 1e9f)); }
int32_t menu_ToPixelY(float v) { return static_cast<int32_t>(std::clamp(v * menu_State.yScale + 0.5f, -1e9f, 1e9f)); }
// The product is taken in 64 bits so that a large coordinate times 800 cannot overflow. On a
// screen 1600 wide, pixel 400 becomes menu unit 200. A width of zero answers 0 instead of dividing
// by it.
int32_t menu_MouseX() {
    return menu_State.width > 0
               ? static_cast<int32_t>(static_cast<int64_t>(input_State.mouse.x) * 800 / menu_State.width)
               : 0;
}
int32_t menu_MouseY() {
    return menu_State.height > 0
               ? static_cast<int32_t>(static_cast<int64_t>(input_State.mouse.y) * 600 / menu_State.height)
               : 0;
}

// ---- registries

MenuRegEntry* menu_RegAdd(MenuRegistry* reg, const char* name, void* record, int32_t type, MenuDestroyFn destroy) {
    // The array grows by 100 entries at a time, and realloc may move it. An entry pointer kept
    // from an earlier call can then be stale, while the records are separate allocations and stay
    // where they are.
    if (reg->count >= reg->capacity) {
        const int32_t capacity = reg->capacity + 100;
        auto* grown = static_cast<MenuRegEntry*>(
            std::realloc(reg->entries, static_cast<size_t>(capacity) * sizeof(MenuRegEntry)));
        // The old array is still in place here, because entries is replaced only after success.
        // The record was not taken over, so the caller still owns it.
        if (!grown) return nullptr;
        reg->entries = grown;
        reg->capacity = capacity;
    }
    MenuRegEntry* e = &reg->entries[reg->count++];
    e->owner = reg;
    menu_CopyName(e->name, sizeof e->name, name);
    e->record = record;
    e->type = type;
    e->destroy = destroy;
    return e;
}

// A null name compares as an empty one, so it can match an entry that was added without a name.
MenuRegEntry* menu_RegFind(MenuRegistry* reg, const char* name) {
    for (int32_t i = 0; i < reg->count; ++i) {
        if (menu_SameName(reg->entries[i].name, name)) return &reg->entries[i];
    }
    return nullptr;
}

int32_t menu_RegDestroyAll(MenuRegistry* reg) {
    const int32_t count = reg->count;
    for (int32_t i = 0; i < count; ++i) {
        // The destroy function releases only what the record owns. The record itself is freed on
        // the next line, so a destroy function that freed it too would free it twice.
        if (reg->entries[i].destroy) reg->entries[i].destroy(reg->entries[i].record);
        std::free(reg->entries[i].record);
    }
    menu_RegFreeArray(reg);
    return count;
}

// Leaves the records alone, as suits a window's child list, whose records belong to other
// registries. The zeroed count and capacity let the registry be filled again.
void menu_RegFreeArray(MenuRegistry* reg) {
    std::free(reg->entries);
    reg->entries = nullptr;
    reg->count = 0;
    reg->capacity = 0;
}

// ---- finding

namespace {

// With noneForNull, an empty or NULL name is a deliberate "none" and returns null without a
// message. Without it, such a name is searched like any other and a miss is traced.
void* menuFind(MenuRegistry* reg, const char* word, const char* name, bool noneForNull) {
    if (noneForNull && menu_NoName(name)) return nullptr;
    MenuRegEntry* e = menu_RegFind(reg, name);
    if (e) return e->record;
    menu_Trace("ERROR - [%s] primative (%s) was not found.", word, name ? name : "");
    return nullptr;
}

}  // namespace

MenuWindow* menu_FindWindow(const char* name) {
    return static_cast<MenuWindow*>(menuFind(&menu_State.wnd, "WND", name, true));
}
MenuButton* menu_FindButton(const char* name) {
    return static_cast<MenuButton*>(menuFind(&menu_State.button, "BUTTON", name, false));
}
namespace {
// Reads the kind from the first bytes of the pointer before casting, so element must be null or
// point at no less than four readable bytes.
template <typename Record>
Record* menuRecordAs(void* element, MenuRecordKind kind) {
    return element && *static_cast<const MenuRecordKind*>(element) == kind ? static_cast<Record*>(element) : nullptr;
}
}  // namespace

MenuButton* menu_AsButton(void* element) { return menuRecordAs<MenuButton>(element, MENU_REC_BUTTON); }
MenuScrollBar* menu_AsScrollBar(void* element) { return menuRecordAs<MenuScrollBar>(element, MENU_REC_SCROLLBAR); }
MenuScreenElement* menu_AsScreenElement(void* element) {
    return menuRecordAs<MenuScreenElement>(element, MENU_REC_SCREEN_ELEMENT);
}
MenuText* menu_FindText(const char* name) {
    return static_cast<MenuText*>(menuFind(&menu_State.text, "TEXT", name, false));
}
MenuFont* menu_FindFont(const char* name) {
    return static_cast<MenuFont*>(menuFind(&menu_State.font, "FONT", name, true));
}
MenuString* menu_GetStringRecord(const char* name) {
    return static_cast<MenuString*>(menuFind(&menu_State.string, "STRING", name, true));
}
MenuImage* menu_FindImage(const char* name) {
    return static_cast<MenuImage*>(menuFind(&menu_State.image, "IMAGE", name, true));
}
MenuSprite* menu_FindSprite(const char* name) {
    return static_cast<MenuSprite*>(menuFind(&menu_State.sprite, "SPRITE", name, false));
}
MenuCursor* menu_FindCursor(const char* name) {
    return static_cast<MenuCursor*>(menuFind(&menu_State.cursor, "CURSOR", name, false));
}
MenuColour* menu_FindColour(const char* name) {
    return static_cast<MenuColour*>(menuFind(&menu_State.rgb, "RGB", name, false));
}
// Searches the registry directly instead of through menuFind, so a missing scroll bar returns null
// without a trace message.
MenuScrollBar* menu_FindScrollBar(const char* name) {
    MenuRegEntry* e = menu_RegFind(&menu_State.scrollbar, name);
    return e ? static_cast<MenuScrollBar*>(e->record) : nullptr;
}

// Red 1, green 256, blue 0 gives 65536 + 65536 = 0x020000, the same as red 2. A missing colour
// returns 0, which a caller cannot tell from black.
uint32_t menu_ColourValue(const char* name) {
    const MenuColour* c = menu_FindColour(name);
    // Components past 255 carry into the next, in unsigned words.
    return c ? static_cast<uint32_t>(c->red) * 65536u + static_cast<uint32_t>(c->green) * 256u +
                   static_cast<uint32_t>(c->blue)
             : 0;
}

// ---- life cycle

int32_t menu_Init(int32_t width, int32_t height) {
    // The defaults also keep the inverse scales below from dividing by zero.
    if (width <= 0) width = 800;
    if (height <= 0) height = 600;
    menu_State.updates = 0;
    menu_State.renders = 0;
    menu_State.width = width;
    menu_State.height = height;
    // The factors are 1/800 and 1/600: a width of 1600 gives an xScale of 2 and an xInverse of
    // 0.5.
    menu_State.xScale = static_cast<float>(width) * 0.00125f;
    menu_State.yScale = static_cast<float>(height) * 0.0016666667f;
    menu_State.xInverse = 800.0f / static_cast<float>(width);
    menu_State.yInverse = 600.0f / static_cast<float>(height);
    sys_HoldMouse(0);
    sys_CenterCursor();
    menu_Shutdown();
    // Has to follow menu_Shutdown, which leaves stop at 1.
    menu_State.stop = 0;
    return 1;
}

void menu_Shutdown() {
    MenuState& s = menu_State;
    menu_UnfocusText();
    // These point into the cursor and button registries, so they are cleared before the records
    // behind them are freed.
    s.currentCursor = nullptr;
    s.lastPressed = nullptr;
    menu_Trace("[WND] - %d primatives were destroyed.", menu_RegDestroyAll(&s.wnd));
    menu_Trace("[RGB] - %d primatives were destroyed.", menu_RegDestroyAll(&s.rgb));
    menu_Trace("[FONT] - %d primatives were destroyed.", menu_RegDestroyAll(&s.font));
    menu_Trace("[TEXT] - %d primatives were destroyed.", menu_RegDestroyAll(&s.text));
    menu_Trace("[STRING_RESOURCE] - %d primatives were destroyed.", menu_RegDestroyAll(&s.string));
    menu_FreeStringBank();
    menu_ReleaseLoadedImages();
    menu_Trace("[IMAGE] - %d primatives were destroyed.", menu_RegDestroyAll(&s.image));
    menu_Trace("[SPRITE] - %d primatives were destroyed.", menu_RegDestroyAll(&s.sprite));
    menu_Trace("[CURSOR] - %d primatives were destroyed.", menu_RegDestroyAll(&s.cursor));
    menu_Trace("[BUTTON] - %d primatives were destroyed.", menu_RegDestroyAll(&s.button));
    menu_Trace("[SCROLLBAR] - %d primatives were destroyed.", menu_RegDestroyAll(&s.scrollbar));
    menu_FreeScrollDefs();
    menu_Trace("[ELEMENTS] - %d primatives were destroyed.", menu_RegDestroyAll(&s.list));
    menu_Trace("[SCREEN] - %d primatives were destroyed.", menu_RegDestroyAll(&s.screen));
    // The flag, cleared on the next line, keeps a second shutdown from freeing the same bank
    // again.
    if (s.bankLoaded) sndtrig_Free(&s.bank);
    s.bankLoaded = 0;
    s.pump = nullptr;
    s.render = nullptr;
    s.loaded = 0;
    s.stop = 1;
    // A reload inside a callback ends with stop back at 0, so stop alone would not tell a running
    // walk that its records are gone. The changed count does.
    ++s.generation;
}

// The shutdown must come first: the assignment overwrites the registry pointers, and records still
// held there would leak. It also clears what menu_Shutdown keeps, such as the sound callback, the
// injected clocks and the generation count.
void menu_Reset() {
    menu_Shutdown();
    menu_State = MenuState{};
}

bool menu_IsLoaded() { return menu_State.loaded != 0; }
void menu_SetLoaded(bool loaded) { menu_State.loaded = loaded ? 1 : 0; }
const char* menu_ActiveScreen() { return menu_State.activeScreen; }

int32_t menu_ParseBlock(const MenuBlock* block, void*) {
    static const struct {
        const char* word;
        int32_t (*build)(const MenuBlock*);
    } kBuilders[] = {
        {"BUTTON", menu_BuildButton},       {"ESCAPECB", menu_BuildEscapeButton},
        {"ENTERCB", menu_BuildEnterButton}, {"TEXT", menu_BuildText},
        {"WND", menu_BuildWindow},          {"SCREEN", menu_BuildScreen},
        {"CURSOR", menu_BuildCursor},       {"SPRITE", menu_BuildSprite},
        {"FONT", menu_BuildFont},           {"IMAGE", menu_BuildImage},
        {"RGB", menu_BuildColour},          {"SCROLL", menu_BuildScrollDef},
        {"LIST", menu_BuildList},           {"STRING_RESOURCE", menu_BuildStrings},
    };
    for (const auto& b : kBuilders) {
        if (menu_SameName(block->type, b.word)) return b.build(block);
    }
    if (menu_SameName(block->type, "SOUND")) {
        MenuState& s = menu_State;
        // All names are emptied first, so a second SOUND block replaces the earlier one as a whole
        // instead of mixing with it.
        s.soundFile[0] = s.sStart[0] = s.sButtonDown[0] = s.sHoverIn[0] = s.sHoverOut[0] = s.sNewScreen[0] = '\0';
        for (uint32_t i = 0; i < block->count; ++i) {
            const MenuPair& p = block->pairs[i];
            if (menu_SameName(p.key, "FILE")) menu_CopyName(s.soundFile, sizeof s.soundFile, p.value);
            else if (menu_SameName(p.key, "SSTART")) menu_CopyName(s.sStart, sizeof s.sStart, p.value);
            else if (menu_SameName(p.key, "SBUTTONDOWN")) menu_CopyName(s.sButtonDown, sizeof s.sButtonDown, p.value);
            else if (menu_SameName(p.key, "SBUTTONHOVERIN")) menu_CopyName(s.sHoverIn, sizeof s.sHoverIn, p.value);
            else if (menu_SameName(p.key, "SBUTTONHOVEROUT")) menu_CopyName(s.sHoverOut, sizeof s.sHoverOut, p.value);
            else if (menu_SameName(p.key, "SNEWSCREEN")) menu_CopyName(s.sNewScreen, sizeof s.sNewScreen, p.value);
        }
        return 1;
    }
    // Accepted only as a single VERSION pair with a value of at most 1. A value of 2 returns 0,
    // while text without a number reads as 0 and passes.
    if (menu_SameName(block->type, "VERSION")) {
        return block->count == 1 && menu_SameName(block->pairs[0].key, "VERSION") &&
                       menu_ValueInt(block->pairs[0].value) <= 1
                   ? 1
                   : 0;
    }
    // Block types that no branch knows are skipped and count as success.
    return 1;
}

int32_t menu_LoadFile(const char* path) {
    // The old menus go before the new file is read, so a failed load leaves loaded at 0 and stop
    // at 1, not the previous menus.
    menu_Shutdown();
    const int32_t size = file_FileSizeEx(path);
    char* text = size >= 0 ? static_cast<char*>(file_LoadFileEx(path)) : nullptr;
    const int parsed = text ? menu_ParseFile(text, static_cast<size_t>(size), menu_ParseBlock, nullptr) : 0;
    // The text is released as soon as parsing ends, so a builder must copy the strings it keeps.
    if (text) mem_Free(text);
    if (!parsed) {
        menu_Trace("ERROR - Menu resource file (%s) could not be opened.", path ? path : "");
        return 0;
    }
    MenuState& s = menu_State;
    // The bank can load only now, because its file name comes from the SOUND block just parsed. A
    // missing or unreadable bank does not fail the menu load.
    s.bankLoaded = s.soundFile[0] && sndtrig_Load(s.soundFile, &s.bank) ? 1 : 0;
    if (s.bankLoaded && s.sStart[0]) menu_PlaySound(s.sStart);
    s.stop = 0;
    s.loaded = 1;
    return 1;
}

// ---- sounds, suspension

void menu_SetSoundCallback(MenuSoundFn fn) { menu_State.soundFn = fn; }

// Returns 0 when no sound callback is installed, otherwise the callback's own answer.
int32_t menu_PlaySound(const char* name) {
    if (!menu_State.soundFn) return 0;
    return menu_State.soundFn(name, &menu_State.bank);
}

void menu_PlayNewScreenSound() {
    if (menu_State.sNewScreen[0]) menu_PlaySound(menu_State.sNewScreen);
}

void menu_SuspendKeys(int32_t flag) { menu_State.keysSuspended = flag; }
// Sets both flags together, so resuming input with 0 also ends a suspension made through
// menu_SuspendKeys.
void menu_SuspendInput(int32_t flag) {
    menu_State.inputSuspended = flag;
    menu_State.keysSuspended = flag;
}

// ---- callback binding

namespace {

// A name that does not match leaves the slot as it was, so the caller can try one table entry
// after another. If two entries share a name, the later one wins.
void menuBindOne(char* field, const char* name, MenuFn fn, MenuFn* slot) {
    if (field[0] && menu_SameName(field, name)) *slot = fn;
}

void menuReportButton(const MenuButton* b) {
    struct {
        const char* name;
        MenuFn fn;
        const char* what;
    } checks[] = {{b->callback, b->activate, "activate"},
                  {b->dblCb, b->doubleClick, "double click"},
                  {b->inHoverCb, b->hoverIn, "hover in"},
                  {b->outHoverCb, b->hoverOut, "hover out"}};
    for (const auto& c : checks) {
        // An empty or NULL name asks for no callback, so only a real name that stayed unbound is
        // reported.
        if (c.name[0] && !menu_SameName(c.name, "NULL") && !c.fn) {
            menu_Trace("ERROR - [BUTTON] %s callback function (%s) not found.", c.what, c.name);
        }
    }
}

void menuReportElement(const MenuScreenElement* e) {
    const char* word = nullptr;
    switch (e->kind) {
    case MENU_EL_SCROLL: word = "SCROLL"; break;
    case MENU_EL_INIT: word = "MENUINIT"; break;
    case MENU_EL_PUMP: word = "CODEPUMP"; break;
    case MENU_EL_UNINIT: word = "MENUUNINIT"; break;
    case MENU_EL_BMS: word = "BMS"; break;
    case MENU_EL_CINE: word = "CINE"; break;
    default: return;
    }
    // Unlike the button check, this one reports an empty or NULL name as well.
    if (!e->fn) menu_Trace("ERROR - [SCREEN] %s callback function (%s) not found.", word, e->callbackName);
}

// Turns the word NULL into an empty string, so an empty first character is the one mark for "no
// sound".
void menuClearSound(char* sound) {
    if (menu_SameName(sound, "NULL")) sound[0] = '\0';
}

}  // namespace

void menu_BindCallbacks(const MenuCallbackEntry* table, const MenuImageCallbackEntry* images) {
    MenuState& s = menu_State;
    // A null table is skipped. Slots that no entry names keep their present function, since
    // nothing is cleared beforehand.
    for (const MenuCallbackEntry* t = table; t && t->name[0]; ++t) {
        for (int32_t i = 0; i < s.button.count; ++i) {
            auto* b = static_cast<MenuButton*>(s.button.entries[i].record);
            // Written out instead of using menuBindOne because activation also takes the table's
            // integer; the other three slots take the function alone.
            if (b->callback[0] && menu_SameName(b->callback, t->name)) {
                b->activate = t->fn;
                b->param = t->integer;
            }
            menuBindOne(b->dblCb, t->name, t->fn, &b->doubleClick);
            menuBindOne(b->inHoverCb, t->name, t->fn, &b->hoverIn);
            menuBindOne(b->outHoverCb, t->name, t->fn, &b->hoverOut);
        }
        for (int32_t i = 0; i < s.screen.count; ++i) {
            auto* e = static_cast<MenuScreenElement*>(s.screen.entries[i].record);
            // Elements of these kinds take no callback from the table, so their callbackName is
            // not compared.
            if (e->kind != MENU_EL_NONE && e->kind != MENU_EL_WND && e->kind != MENU_EL_MUSIC &&
                e->kind != MENU_EL_CURSOR && e->kind != MENU_EL_GROUP) {
                menuBindOne(e->callbackName, t->name, t->fn, &e->fn);
            }
        }
    }
    for (const MenuImageCallbackEntry* t = images; t && t->name[0]; ++t) {
        for (int32_t i = 0; i < s.image.count; ++i) {
            auto* im = static_cast<MenuImage*>(s.image.entries[i].record);
            // An entry binds one field of an image: the first of its fields that names it.
            if (im->renderCb[0] && menu_SameName(im->renderCb, t->name)) {
                im->renderFn = t->render;
                im->stillFn = t->still;
            } else if (im->initCb[0] && menu_SameName(im->initCb, t->name)) {
                im->initFn = t->init;
            } else if (im->uninitCb[0] && menu_SameName(im->uninitCb, t->name)) {
                im->uninitFn = t->uninit;
            }
        }
    }
    for (int32_t i = 0; i < s.button.count; ++i) {
        auto* b = static_cast<MenuButton*>(s.button.entries[i].record);
        menuClearSound(b->sound);
        menuClearSound(b->inSound);
        menuClearSound(b->outSound);
    }
    // Runs after both tables have been walked; any earlier, it would report names that a later
    // entry still binds.
    for (int32_t i = 0; i < s.button.count; ++i) menuReportButton(static_cast<MenuButton*>(s.button.entries[i].record));
    for (int32_t i = 0; i < s.screen.count; ++i) {
        menuReportElement(static_cast<MenuScreenElement*>(s.screen.entries[i].record));
    }
}

// ---- update and render

void menu_Update() {
    MenuState& s = menu_State;
    ++s.updates;
    // A stop left over from the last frame or from menu_Shutdown would otherwise end this frame's
    // walks at once.
    s.stop = 0;
    menu_UpdateWindows();
    menu_AgeDoubleClick();
    // Stored after the windows have run and before the stop test. A press that switched screens is
    // therefore remembered, and the next update has it to compare with.
    s.lastMouseButtons = input_State.mouse.buttons;
    // A callback changed screens or reloaded the menus, so the cursor and the pump wait for the
    // next frame.
    if (s.stop) return;
    menu_UpdateCursor();
    // The comparison is strict: with a period of 10 and a run at tick 100, nextPump is 110 and the
    // next run comes at tick 111 at the earliest.
    if (s.pump && menu_TimerNow() > s.nextPump) {
        ++s.pumps;
        if (s.pump(nullptr, 0) != 0) ++s.pumpChanges;
        // The clock is read again after the callback, so a slow pump pushes its next run back
        // instead of running twice in a row. A period that the pump itself changed applies at
        // once.
        s.nextPump = menu_TimerNow() + s.pumpPeriod;
    }
}

// Draws back to front: windows, then the screen's render callback, then the cursor on top. The
// owner object lives until the function returns, so it spans all three steps.
void menu_Render() {
    ++menu_State.renders;
    const FrameTextOwner owner(menu_State.activeScreen[0] ? menu_State.activeScreen : "menu");
    menu_RenderWindows();
    menu_CallRenderCallback();
    menu_DrawCursor();
}

// Looks at the current history entry on each call, so the same expression names the old screen
// before the history moves and the new one afterwards.
static const char* loopScreen() { return loop_HistoryEntry(loop_HistoryIndex())->menu; }

void loop_ChangeMenu(const char* menu) {
    // Must run before loop_EnterMenu; once the history has moved, loopScreen would name the screen
    // being entered.
    menu_DeactivateScreen(loopScreen());
    loop_EnterMenu(menu);
    menu_ActivateScreen(loopScreen(), 0);
    menu_PlayNewScreenSound();
}

void loop_BackToMenu(const char* menu) {
    menu_DeactivateScreen(loopScreen());
    loop_BackTo(menu);
    // The screen to activate is read from the history, not from the argument, because menu names
    // the place to go back from, not the screen that is reached.
    menu_ActivateScreen(loopScreen(), 0);
    menu_PlayNewScreenSound();
}
