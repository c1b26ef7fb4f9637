/*
 * Builds the fixed-size record of one operator word from the table. The record is zeroed first, so
 * a bad index or a short word leaves zeros behind.
 */
#include "wire/operator_words.h"

#include <algorithm>
#include <cctype>
#include <cstring>

void client_OperatorWordRecord(int32_t index, uint8_t out[kClientCommandWordBytes]) {
    std::memset(out, 0, kClientCommandWordBytes);
    if (index < 0 || index >= kOperatorWordCount) return;
    const OperatorWord& w = kOperatorWords[index];
    // The two leading bytes leave room for eight letters.
    const size_t n = std::min<size_t>(std::strlen(w.word), kClientCommandWordBytes - 2);
    out[0] = w.code;
    out[1] = static_cast<uint8_t>(n);
    for (size_t i = 0; i < n; ++i)
        out[2 + i] = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(w.word[i])) ^ kClientWordScramble);
}
