// Helpers the overlay files share: looked-up texts, the fonts and the recorded draws.
#pragma once

#include <cstdint>

struct Canvas2D;
struct FontHandle;
struct GameOverTable;

enum : int32_t { OVL_LEFT = 0, OVL_CENTRE = 1, OVL_RIGHT = 2 };

// "Overlays" text of a key, or the fallback when the bank lacks it.
const char* ovlText(const char* key, const char* fallback);
// The three mission fonts the overlays use.
const FontHandle* ovlTextFont();
const FontHandle* ovlMediumFont();
const FontHandle* ovlLargeFont();
// Draws and, while recording, records. Canvas units throughout.
void ovlBox(const Canvas2D* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* caption, int32_t alpha);
void ovlPrint(const FontHandle* font, int32_t x, int32_t y, const char* text, uint32_t colour, int32_t align);
// The same with the colour's alpha kept.
void ovlPrintAlpha(const FontHandle* font, int32_t x, int32_t y, const char* text, uint32_t colour, int32_t align);
// Records a word-wrapped text drawn into a box at (x, y) (its start).
void ovlRecordWrapped(int32_t x, int32_t y, uint32_t colour, const char* text);
void ovlLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
void ovlBar(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, float fraction);
// A text's width in canvas units in a font.
int32_t ovlWidth(const char* text, const FontHandle* font);
int32_t ovlHeight(const char* text, const FontHandle* font);
// The table when its counts are within its arrays, else null.
const GameOverTable* ovlTable();
// Player count and field count of a checked table, clamped to the arrays.
int32_t ovlPlayers(const GameOverTable* t);
int32_t ovlFields(const GameOverTable* t);
// A row's name as a bounded text.
void ovlName(const GameOverTable* t, int32_t row, char* out, int32_t size);
// The score columns of a table (ovl_LayoutScoreColumns on the client's table).
void ovlLayoutColumns(const GameOverTable* t, int32_t left, int32_t right);
// Team game types 1, 3, 5, 6, 7 and 8.
bool ovlTeamGame(int32_t gameType);
// The "client" section name of a team.
const char* ovlTeamName(int32_t team);
uint32_t ovlMilliseconds();
