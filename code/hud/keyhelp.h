// Key names, binding texts and the in-game help pages: the display name of any virtual-key code,
// the text of a command's binding, the help pages that list every bound command by help category
// (23 a page) and the map-legend page. Every text is a key of the key-help bank with a built-in
// default, so the pages read sensibly without a bank.
#pragma once

#include <cstdint>

#include "character/cmd.h"

class GImage;

constexpr int32_t kKeyHelpLines = 23;     // commands on one page
constexpr int32_t kKeyHelpMaxPages = 32;  // pages kept; a table that needs more drops the rest
constexpr int32_t kKeyHelpText = 128;     // each text of a line
constexpr int32_t kKeyNameSize = 32;      // the key and default buffers of a key name

struct KeyHelpPage {
    char title[80];
    int32_t category;
    int32_t first, last;  // indices into the sorted working copy, both listed
};

struct KeyHelpLine {
    char key[kKeyHelpText];      // the description key
    char binding[kKeyHelpText];  // keyhelp_FormatBinding's text
    char text[kKeyHelpText];     // the description
};

struct KeyHelpState {
    CommandDef commands[kCommandSlots] = {};  // the command table sorted for the pages
    int32_t pageCount = 0;
    int32_t page = 0;  // the current page
    KeyHelpPage pages[kKeyHelpMaxPages] = {};
    char titleLine[kKeyHelpText] = {};
    char pageLine[kKeyHelpText] = {};
    KeyHelpLine lines[kKeyHelpLines] = {};
};
extern KeyHelpState keyhelp_State;
// No pages, no texts.
void keyhelp_Reset();

// The bank key and the default text of a virtual-key code (both buffers kKeyNameSize); look the
// pair up with text_GetKeyHelp("Keys", key, fallback).
void keyhelp_GetKeyName(int32_t code, char* key, char* fallback);
// The looked-up display name of a key code into out (at most size - 1 characters).
void keyhelp_KeyText(int32_t code, char* out, int32_t size);
// Appends the binding text of a command to out (the caller empties it first); never writes more
// than size - 1 characters.
void keyhelp_FormatBinding(const CommandDef* command, char* out, int32_t size);

// The sort order of the working copy: category, then order (0 last); <0, 0, >0.
int32_t keyhelp_CompareCommands(const CommandDef* a, const CommandDef* b);
// Copies and sorts the command table (commands without key and mouse button and category 11 are
// not listed), builds the page table and the first page's texts.
void keyhelp_BuildPages();
// The page table from the sorted working copy; the page count.
int32_t keyhelp_SplitPages();
// The current page's title line, page line and lines.
void keyhelp_DrawPage();
// 0 the previous page (the first steps to the last), any other value the next (the last steps to
// the first); rebuilds the page texts.
void keyhelp_StepPage(int32_t direction);

// Draws the legend (its flag set) or else the help page (its flag set) on the 1024 x 768 canvas.
void keyhelp_Draw();
void keyhelp_DrawLegend(int32_t x, int32_t y);
// A cell of the HUD icon picture on the quad around (x, y) turned by the angle's upper 16 bits; the
// picture call's result, -1 without a picture.
int32_t keyhelp_DrawIconQuad(float x, float y, float halfWidth, float halfHeight, int32_t angle, uint32_t color,
                             int32_t cell);
// The four corners (x, y pairs) of that quad.
void keyhelp_IconQuadCorners(float x, float y, float halfWidth, float halfHeight, int32_t angle, float quad[8]);
// A legend colour pulsed at the frame counter: red, green and blue times f / 32.
uint32_t keyhelp_PulseColor(uint32_t color, int32_t frameCounter);

// The HUD's map icon picture; null while it is not loaded.
GImage* hud_GetIconImage();
