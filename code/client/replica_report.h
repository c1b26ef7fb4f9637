// The players' people as one process holds them, one text line each, so a host and its clients can
// be compared from outside: the server reports its own people, a client its replicas. Positions are
// the full 16.16 words (a reader compares them within the object codecs' precision), the health is
// the codecs' level, the score and deaths are the last score list's.
#pragma once

#include <cstddef>
#include <cstdint>

// One player's score and deaths as the score list carries them.
struct ReplicaScore {
    int32_t slot;
    int32_t score, deaths;
};

// Lines "person <index> slot <slot> pos <x> <y> <z> level <0..2> score <a> <b>\n" for every person
// of the object arrays that carries a player slot (`onlySlots`: only those slots, a mask of 64 bits;
// all when 0), in array order; the score is taken from `scores` (0 0 when the slot has none).
// Writes at most `size` bytes, always terminated, whole lines only; returns the lines written.
int32_t replica_FormatPeople(char* out, size_t size, const ReplicaScore* scores, int32_t scoreCount,
                             uint64_t onlySlots);

// The server's report: its in-game players (the host's own record apart) with the scores the score
// list would send now.
int32_t replica_FormatServer(char* out, size_t size);
// A client's report: the people it holds for player slots with the last score list it received.
int32_t replica_FormatClient(char* out, size_t size);

// Appends the server's report to `path` as one block "frame <frame>\n", the lines, "end\n", written
// with one call so a reader finds whole blocks; the last block with every player is the one to
// compare. False when the file cannot be opened or written.
bool replica_AppendServerReport(const char* path, int32_t frame);
