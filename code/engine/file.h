// File layer: every game data file is read through these calls, from loose files or pack files.
// (Start-up placeholder over plain disk files until the file layer exists.)
#pragma once

#include <cstdint>

// 1 when the file exists, else 0.
int file_Exists(const char* name);
// Size in bytes, or -1 when the file is found nowhere.
int32_t file_FileSizeEx(const char* name);
// The whole file in a new block of the current heap (free with mem_Free); null when not found.
void* file_LoadFileEx(const char* name);
// The whole file into the caller's buffer (a null buffer only sizes); size or -1.
int32_t file_RawLoaderEx(const char* name, void* buffer);
