// The menu file parser: cuts the block text of a ".mnu" file into blocks and hands each finished
// block to a client. It knows nothing of the block types.
//
// Syntax: `TYPE [name] { KEY value; KEY "quoted value"; }`, "//" starts a comment that runs to the
// end of the line (also inside quotes). The parser works in place: every character that ends a
// token becomes a zero, so the strings of a block point into the caller's buffer and live only as
// long as it does. Diagnostics go to the menu trace hook (menu_SetTraceHook); none are shown.
#pragma once

#include <cstddef>
#include <cstdint>

struct MenuPair {
    const char* key;
    const char* value;  // null when the key had no value
};

struct MenuBlock {
    const char* type;  // the word before the name or the brace
    const char* name;  // null for an unnamed block
    MenuPair* pairs;
    uint32_t count;
};

// A block has at most this many pairs; one more fails the parse.
constexpr uint32_t kMenuMaxPairs = 256;

// The client returns non-zero to go on, 0 to halt the parse.
using MenuBlockClient = int (*)(const MenuBlock* block, void* user);

// Parses `len` bytes of `buf` in place; 1 when the whole text was read (a block left open at the
// end is dropped and still gives 1), 0 on the first error or when the client halts. Blocks
// delivered before an error stay delivered.
int menu_ParseFile(char* buf, size_t len, MenuBlockClient client, void* user);

// The trace hook: every diagnostic of the menu system, formatted, one call a line (with its "\n").
// None (the default) drops them.
using MenuTraceHook = void (*)(const char* line);
void menu_SetTraceHook(MenuTraceHook hook);
void menu_Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
