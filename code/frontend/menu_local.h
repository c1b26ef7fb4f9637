// Helpers shared by the menu system's files: bounded copies, case-insensitive names, number reads
// of file values and the block builders.
#pragma once

#include <cstdint>

#include "frontend/menu.h"

// Case-insensitive equality of two names; a null name equals only "".
bool menu_SameName(const char* a, const char* b);
// Case-sensitive substring test (the FLAGS and ALIGNMENT words).
bool menu_HasWord(const char* text, const char* word);
// Bounded copy of a value (null copies "").
void menu_CopyName(char* dst, int32_t cap, const char* src);
// An empty name or "NULL".
bool menu_NoName(const char* name);
// Numbers of file values: the leading integer or float, 0 when none (never out of range).
int32_t menu_ValueInt(const char* value);
float menu_ValueFloat(const char* value);
// The words of a FLAGS value split at "+" and "|", each given to `fn`.
void menu_ForEachFlagWord(const char* value, void (*fn)(const char* word, void* user), void* user);
uint32_t menu_Now();
int32_t menu_TimerNow();
// A record of `size` zero bytes, or none when memory runs out.
void* menu_NewRecord(uint64_t size);

int32_t menu_BuildButton(const MenuBlock* block);
int32_t menu_BuildEscapeButton(const MenuBlock* block);
int32_t menu_BuildEnterButton(const MenuBlock* block);
int32_t menu_BuildText(const MenuBlock* block);
int32_t menu_BuildFont(const MenuBlock* block);
int32_t menu_BuildWindow(const MenuBlock* block);
int32_t menu_BuildScreen(const MenuBlock* block);
int32_t menu_BuildCursor(const MenuBlock* block);
int32_t menu_BuildSprite(const MenuBlock* block);
int32_t menu_BuildImage(const MenuBlock* block);
int32_t menu_BuildColour(const MenuBlock* block);
int32_t menu_BuildList(const MenuBlock* block);
int32_t menu_BuildStrings(const MenuBlock* block);
int32_t menu_BuildScrollDef(const MenuBlock* block);

// Shutdown helpers of the type files.
void menu_FreeScrollDefs();
void menu_FreeStringBank();
void menu_ReleaseLoadedImages();
// A button's activation after a click or hot key (group selection, focus loss, call, stop flag).
void menu_ActivateButton(MenuButton* button);
void menu_SelectInGroup(MenuButton* button);
// Button double-click state ages by one update.
void menu_AgeDoubleClick();
// The colour of a font for a colour index (0 normal, 3 disabled, 1-2 lit).
uint32_t menu_FontColour(const MenuFont* font, int32_t index);
// Drawing a filled rectangle and a line in pixels on the screen canvas.
void menu_FillPixels(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour);
void menu_LinePixels(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
