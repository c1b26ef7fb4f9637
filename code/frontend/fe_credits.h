// The scrolling credits of the screen "Credits", read from "nlist.kda".
#pragma once

#include <cstddef>
#include <cstdint>

struct MenuWindow;

// One line of the credits: a text in a font, or a window whose picture is shown instead.
struct CreditLine {
    char text[128] = {};
    char font[32] = {};
    float y = 0.0f;
    MenuWindow* window = nullptr;
    CreditLine* next = nullptr;
};

struct CreditsState {
    float scrollRate = 0.0f;  // menu pixels a frame
    int32_t centerX = 0, topY = 0, bottomY = 0;
    char blank = 0, comma = 0;  // written for a blank and a comma in the script
    int32_t spacing = 0;
    int32_t total = 0;
    CreditLine* first = nullptr;
};
extern CreditsState credits_State;

// The defaults of a script without "ENV": 1.0, 400, 100, 600 and 0.
void credits_SetDefaults();
// A line's text as drawn: blanks for underscores, commas for at signs, nothing else changed.
void credits_ShowText(const char* text, char* out, size_t size);
