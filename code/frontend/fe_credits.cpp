/*
 * Scrolls the credits and handles the menu music, menu sounds and the copying of name lists.
 * fe_LoadCredits turns the script into a linked list in credits_State, giving each line its
 * starting height. credits_render then moves the list up once per call and draws it through
 * credits_Draw. The screen ends when the last line has scrolled off or the back callback fires;
 * both go through creditsLeave, which frees the list, so no line may be used after it.
 */
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/bytes.h"
#include "engine/cfglabel.h"
#include "engine/music.h"
#include "engine/sndtrig.h"
#include "frontend/fe.h"
#include "frontend/fe_credits.h"
#include "frontend/menu.h"
#include "gfx/ghw.h"
#include "gfx/r3d.h"

CreditsState credits_State;

namespace {

// A value of the label file as text: string values as they are, numbers printed back.
void creditsValueText(const CfgValue& v, char* out, size_t size) {
    if (v.text) {
        str_Copy(out, size, v.text);
    } else if (v.type == kCfgFloat) {
        // The bits field holds the float's own bit pattern, so it is copied rather than converted;
        // 1.50 prints as "1.5".
        float f;
        std::memcpy(&f, &v.bits, sizeof f);
        str_Format(out, size, "%g", static_cast<double>(f));
    } else {
        str_Format(out, size, "%d", v.bits);
    }
}

float creditsScaleY() { return static_cast<float>(menu_State.height) / 600.0f; }

// Takes ownership: the list holds the raw pointer until credits_Clear deletes it. Walking the link
// itself makes an empty list need no special case.
void creditsAppend(std::unique_ptr<CreditLine> line) {
    CreditLine** tail = &credits_State.first;
    while (*tail) tail = &(*tail)->next;
    *tail = line.release();
}

void creditsEnv(CfgLabelFile* file) {
    CreditsState& s = credits_State;
    if (!cfglabel_FindLabel("ENV", file)) return;
    // Starts from the default, which stays when the script gives no rate.
    float rate = s.scrollRate;
    if (cfglabel_FindLabel("ENV", file) && cfglabel_FindValue("SCROLL_RATE", nullptr, 0, &rate, kCfgFloat, 1, file))
        s.scrollRate = rate;
    struct {
        const char* name;
        int32_t* field;
    } ints[] = {{"CENTER_X", &s.centerX}, {"TOP_Y", &s.topY}, {"BOTTOM_Y", &s.bottomY}, {"VERTICAL_SPACE", &s.spacing}};
    for (auto& i : ints) {
        int32_t v = 0;
        if (cfglabel_FindLabel("ENV", file) && cfglabel_FindValue(i.name, nullptr, 0, &v, kCfgInteger, 1, file))
            *i.field = v;
    }
}

// The lines of the "TEXT" label in file order.
void creditsLines(CfgLabelFile* file) {
    CreditsState& s = credits_State;
    if (!cfglabel_FindLabel("TEXT", file) || !file->current || !file->current->elements) return;
    const CfgLabel* label = file->current;
    for (int32_t i = 0; i < label->elementCount; ++i) {
        const CfgElement& e = label->elements[i];
        if (!e.name || strcasecmp(e.name, "TEXT") != 0 || e.valueCount < 1 || !e.values) continue;
        char text[128] = {};
        char font[32] = {};
        creditsValueText(e.values[0], text, sizeof text);
        if (e.valueCount > 1) creditsValueText(e.values[1], font, sizeof font);
        if (strcasecmp(text, "<CR>") == 0) {
            s.total += s.spacing;
            continue;
        }
        auto line = std::make_unique<CreditLine>();
        str_Copy(line->text, sizeof line->text, text);
        str_Copy(line->font, sizeof line->font, font);
        line->y = static_cast<float>(s.total + s.bottomY);
        s.total += s.spacing;
        // A tilde names a menu window. If none is found, the entry stays an ordinary text, tilde
        // included.
        if (text[0] == '~') {
            if (MenuWindow* w = menu_FindWindow(text + 1)) {
                // Paired with the release in credits_Clear.
                menu_WindowAcquire(w);
                line->window = w;
                if (w->picture) {
                    w->shown = 1;
                    line->text[0] = '\0';
                    // Centres the picture: centre 400 and width 256 give x 272.
                    w->x = s.centerX - w->picture->width / 2;
                }
            }
        }
        creditsAppend(std::move(line));
    }
}

CreditLine* creditsLast() {
    CreditLine* last = credits_State.first;
    while (last && last->next) last = last->next;
    return last;
}

// Leaves the credits: windows hidden and released, lines freed, back to the previous screen,
// and the menu music from its beginning.
void creditsLeave(void* button, int32_t value) {
    credits_Clear();
    menus_Back(button, value);
    fe_StopMenuMusic();
    fe_PlayMenuMusic();
}

}  // namespace

void credits_Clear() {
    CreditsState& s = credits_State;
    for (CreditLine* l = s.first; l;) {
        CreditLine* next = l->next;
        // Window pointers are followed only while the menus are loaded.
        if (l->window && menu_State.loaded) {
            l->window->shown = 0;
            menu_WindowRelease(l->window);
        }
        delete l;
        l = next;
    }
    // Zeroes the settings too, so a new load has to set the defaults after this call, not before.
    s = CreditsState{};
}

void credits_SetDefaults() {
    CreditsState& s = credits_State;
    s.scrollRate = 1.0f;
    s.centerX = 400;
    s.topY = 100;
    s.bottomY = 600;
    s.spacing = 0;
    s.total = 0;
    s.blank = '_';
    s.comma = '@';
}

int32_t fe_LoadCredits(const char* fileName) {
    auto file = std::make_unique<CfgLabelFile>();
    // A script that cannot be opened leaves the previous credits untouched.
    if (!cfglabel_Open(fileName, file.get())) return 0;
    credits_Clear();
    credits_SetDefaults();
    CreditsState& s = credits_State;
    creditsEnv(file.get());
    const float scale = creditsScaleY();
    // Scaled before the lines are placed, and cut to a whole number: 20 at a height of 768 gives
    // 25.
    s.spacing = static_cast<int32_t>(static_cast<float>(s.spacing) * scale);
    s.scrollRate *= scale;
    creditsLines(file.get());
    return cfglabel_Close(file.get());
}

// Works on a copy at draw time, so stored texts and window names keep their marks: "A_B@C" is
// shown as "A B,C".
void credits_ShowText(const char* text, char* out, size_t size) {
    str_Copy(out, size, text);
    for (char* c = out; *c; ++c) {
        if (*c == credits_State.blank) *c = ' ';
        else if (*c == credits_State.comma) *c = ',';
    }
}

int32_t credits_init(void*, int32_t) {
    fe_LoadCredits("nlist.kda");
    return 0;
}

// Speed follows the number of calls, not elapsed time. At rate 1.0 a last line starting at y 640
// ends the credits on call 691, when y reaches -51.
int32_t credits_render(void*, int32_t) {
    CreditsState& s = credits_State;
    for (CreditLine* l = s.first; l; l = l->next) {
        l->y -= s.scrollRate;
        if (l->window) {
            l->window->y = static_cast<int32_t>(l->y);
            const int32_t h = l->window->picture ? l->window->picture->height : 0;
            if (l->y + static_cast<float>(h) < 0.0f) l->window->shown = 0;
        }
    }
    const CreditLine* last = creditsLast();
    if (last && last->y < -50.0f) {
        creditsLeave(menu_FindButton("bB_BackCred"), 1);
        // The list has just been freed, so nothing is drawn.
        return 0;
    }
    credits_Draw();
    return 0;
}

int32_t credits_back(void* element, int32_t value) {
    if (value == 0) return 0;
    creditsLeave(element, value);
    return 0;
}

void credits_Draw() {
    CreditsState& s = credits_State;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    ghw_GetViewport(&left, &top, &right, &bottom);
    const float sy = static_cast<float>(bottom - top) / 600.0f;
    const int32_t bandTop = static_cast<int32_t>(static_cast<float>(s.topY) * sy);
    const int32_t bandBottom = static_cast<int32_t>(static_cast<float>(s.bottomY) * sy);
    // Limits drawing to the band between topY and bottomY, with a height of 0 if they are
    // reversed. The full viewport is put back at the end, so the loop must not return early.
    r3d_SetViewport(left, bandTop, right - left, bandBottom > bandTop ? bandBottom - bandTop : 0);
    for (CreditLine* l = s.first; l; l = l->next) {
        if (l->window) {
            if (l->window->shown) menu_DrawWindow(l->window);
            continue;
        }
        if (!l->text[0]) continue;
        char text[128];
        credits_ShowText(l->text, text, sizeof text);
        MenuFont* font = menu_FindFont(l->font);
        if (!font) continue;
        int32_t w = 0, h = 0;
        menu_MeasureText(text, font, 1.0f, &w, &h);
        const float y = l->y;
        // Skips text wholly outside the band: with a band of 100 to 600 and height 20, y 80 or
        // less and y 620 or more are dropped.
        if (y + static_cast<float>(h) <= static_cast<float>(s.topY) || y - static_cast<float>(h) >= s.bottomY) continue;
        const float x = static_cast<float>(s.centerX) - static_cast<float>(w) / 2.0f;
        menu_DrawTextRaw(text, font, menu_ToPixelX(x), menu_ToPixelY(y), menu_TextColour(font->colours[0]), 1.0f, 0);
    }
    r3d_SetViewport(left, top, right - left, bottom - top);
}

// A second call while the flag is set changes nothing, not even the volume.
void fe_PlayMenuMusic() {
    if (fe_MenuMusicOn) return;
    music_Start("MENUMUS.SBF", "MENUMUS.BIN", "kqvmusic");
    music_SetVolume(cfg_Settings.music_volume);
    fe_MenuMusicOn = 1;
}

void fe_StopMenuMusic() {
    music_Stop();
    fe_MenuMusicOn = 0;
}

int32_t fe_MenuSoundCallback(const char* name, SndTrigBank* bank) {
    if (!name || !bank) return 0;
    SndTrigParams params{};
    // 1.0 in 16.16 fixed point.
    params.rate = 0x10000;
    params.volume = cfg_Settings.SFXLevel;
    return sndtrig_PlaySetByName(name, &params, bank);
}

const char* fe_CopyNameList(char* destination, const char* source, int32_t length) {
    if (!destination || !source || length <= 0) return source;
    int32_t i = 0;
    // Copy name by name until the empty name, keeping both closing zeros within the length.
    while (i < length) {
        const char c = source[i];
        destination[i] = c;
        ++i;
        // Ends on two zeros in a row, or on a leading zero for an empty list; testing i first
        // avoids reading before the source.
        if (c == '\0' && (i == 1 || source[i - 2] == '\0')) break;
    }
    // Forces the ending when the length ran out, cutting the last name if needed: "ABCDE" with
    // length 4 becomes "AB" and two zeros, and the result points at "E".
    if (i == length) {
        destination[length - 1] = '\0';
        if (length > 1) destination[length - 2] = '\0';
    }
    return source + i;
}
