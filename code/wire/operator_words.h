// The six operator words a client sends to the server with the rest of its console line, and
// their one-byte codes; the server side reads the same table. None is the name of a command-table
// record: the console tries these words first.
#pragma once

#include <cstdint>

struct OperatorWord {
    const char* word;
    uint8_t code;
};
constexpr int32_t kOperatorWordCount = 6;
constexpr OperatorWord kOperatorWords[kOperatorWordCount] = {
    {"kick", 1}, {"banip", 2}, {"mute", 3}, {"nextmap", 4}, {"timelimit", 5}, {"say", 6},
};
// The client message that carries an operator word: code byte, then the rest of the line.
constexpr int32_t kOperatorMessage = 31;

// A command-word record as the server hands it out in message 0x26 and the client keeps it: byte
// code, byte length (0 free), then the word in capitals XOR kClientWordScramble.
constexpr int32_t kClientCommandWordBytes = 10;
// The one-byte value command words are scrambled with (client and server alike).
constexpr uint8_t kClientWordScramble = 0x5A;
// The 10-byte record of an operator word as the server hands it out in message 0x26 (all zero for
// an index outside the table).
void client_OperatorWordRecord(int32_t index, uint8_t out[kClientCommandWordBytes]);
