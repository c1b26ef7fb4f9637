// Installed fonts, rendered by the platform into the graphics layer's own glyph buffers.
//
// The graphics layer asks for a face by name, measures characters of the Windows-1252 character
// set and has each drawn, white on black, into a 32-bit pixel buffer of its own; it builds its
// glyph pages from that buffer. Each backend is a table of calls, chosen once at start-up: the
// FreeType backend finds faces through fontconfig, the null backend has no faces (servers).
#pragma once

#include <cstdint>

struct SysFont;

struct SysFontBackend {
    const char* name;
    // The installed face nearest to `face` at a character height of `pixelHeight` pixels, or
    // null when none can be made.
    SysFont* (*create)(const char* face, int pixelHeight, bool bold, bool italic);
    void (*destroy)(SysFont* font);
    // The advance width and the line height (ascent plus descent) of one character, in pixels.
    void (*measure)(SysFont* font, uint8_t ch, int* width, int* height);
    // Draws one character with its cell's top-left corner at (x, y) into a buffer of 0x00RRGGBB
    // words, grey by coverage on an opaque black cell of the measured size. Pixels outside the
    // buffer are left alone.
    void (*draw)(SysFont* font, uint8_t ch, uint32_t* pixels, int width, int height, int x, int y);
};

// Faces found through fontconfig and drawn anti-aliased by FreeType.
const SysFontBackend* plat_SysFontFreeType();
// No faces: every `create` answers null.
const SysFontBackend* plat_SysFontNull();
