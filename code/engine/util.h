// Small utilities shared by every subsystem.
// (Start-up placeholder: only the CRC exists so far.)
#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32/MPEG-2 of a buffer.
uint32_t util_Crc32(const void* data, int32_t length);
// Continues a CRC over a further piece.
uint32_t util_Crc32Continue(const void* data, int32_t length, uint32_t crc);
