// Player ids (PCIDs) as the online service hands them to clients, and the scrambler of the
// server's status reports.
//
// Both are obfuscation agreed with the service, not authentication: a verified PCID only names a
// player for the ban list; nothing may grant rights on it or on a report's key alone.
#pragma once

#include <cstdint>

constexpr int32_t kPcidMaxChars = 15;
// The status-report key of the server module (a setting with this default).
constexpr const char* kReportKeyDefault = "MONQRVX";

// Letters "A" to "P", two per byte, the first giving the low 4 bits. Returns the byte count, or -1
// for an odd length, another character or more bytes than the capacity.
int32_t pcid_DecodeNibbles(const char* letters, uint8_t* output, int32_t capacity);
// Undoes the service's scrambling of the PCID bytes with a listing key's decimal text.
void pcid_Unscramble(uint8_t* bytes, int32_t length, const char* key);
// The service's side of pcid_Unscramble, kept beside it so that both share their constants.
void pcid_Scramble(uint8_t* bytes, int32_t length, const char* key);
// CRC-32/MPEG-2 of count bytes; 0 for a count below 1.
uint32_t pcid_Crc32(const uint8_t* bytes, int32_t count);
// Reads the PCID out of a "PUBPCID" value: the first listing key under which the last 4 bytes
// equal the CRC of the bytes before them gives the PCID (at most 15 characters, cut to capacity).
// Returns 0, or -1 when the text is malformed or no key matches (pcid then holds "").
int32_t pcid_Verify(const char* pubpcid, const int32_t* keys, int32_t keyCount, char* pcid, int32_t capacity);

// Scrambles a status report in place; returns the end of the bytes.
uint8_t* msg_ScrambleReport(uint8_t* bytes, int32_t length, const char* key);
// The status monitor's side of msg_ScrambleReport.
void msg_UnscrambleReport(uint8_t* bytes, int32_t length, const char* key);
