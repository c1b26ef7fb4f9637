// The readers of the server-to-client layouts over arbitrary bytes: the first byte picks the layout,
// the rest is its payload. What a reader accepts, its writer writes back, and reading that gives
// the same bytes again; nothing is read or written past either buffer.
#include "wire/mpwire.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void wirefz_Check(bool ok) {
    if (!ok) std::abort();
}

// Reads src; on success writes the record into dst and returns the length written, else -1.
template <class T, class R, class W>
int wirefz_RoundTrip(R read, W write, const uint8_t* src, int length, uint8_t* dst, int capacity) {
    T m{};
    if (read(src, length, &m) != 0) return -1;
    const int n = write(dst, capacity, m);
    wirefz_Check(n >= 0 && n <= capacity);
    return n;
}

int wirefz_Pass(int which, const uint8_t* src, int length, uint8_t* dst, int capacity) {
    switch (which) {
    case 0:
        return wirefz_RoundTrip<WireSessionRules>(wire_ReadSessionRules, wire_WriteSessionRules, src, length, dst,
                                                  capacity);
    case 1: return wirefz_RoundTrip<WireRound>(wire_ReadRound, wire_WriteRound, src, length, dst, capacity);
    case 2:
        return wirefz_RoundTrip<WirePlayerState>(wire_ReadPlayerState, wire_WritePlayerState, src, length, dst,
                                                 capacity);
    case 3: return wirefz_RoundTrip<WirePerson>(wire_ReadPerson, wire_WritePerson, src, length, dst, capacity);
    case 4: return wirefz_RoundTrip<WireItem>(wire_ReadItem, wire_WriteItem, src, length, dst, capacity);
    case 5:
        return wirefz_RoundTrip<WireDecorations>(wire_ReadDecorations, wire_WriteDecorations, src, length, dst,
                                                 capacity);
    case 6: return wirefz_RoundTrip<WireScoreList>(wire_ReadScoreList, wire_WriteScoreList, src, length, dst, capacity);
    case 7:
        return wirefz_RoundTrip<WireObjectState>(wire_ReadObjectState, wire_WriteObjectState, src, length, dst,
                                                 capacity);
    case 8: return wirefz_RoundTrip<WireGameOver>(wire_ReadGameOver, wire_WriteGameOver, src, length, dst, capacity);
    case 9: return wirefz_RoundTrip<WireNewObject>(wire_ReadNewObject, wire_WriteNewObject, src, length, dst, capacity);
    case 10:
        return wirefz_RoundTrip<WirePlayerStats>(wire_ReadPlayerStats, wire_WritePlayerStats, src, length, dst,
                                                 capacity);
    case 11: return wirefz_RoundTrip<WirePiece>(wire_ReadStatsPiece, wire_WriteStatsPiece, src, length, dst, capacity);
    case 12:
        return wirefz_RoundTrip<WirePiece>(wire_ReadRecordPiece, wire_WriteRecordPiece, src, length, dst, capacity);
    default: return wirefz_RoundTrip<WirePings>(wire_ReadPings, wire_WritePings, src, length, dst, capacity);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const int which = data[0] % 14;
    // The payload in a buffer of its own size, so that a read past its end is caught.
    std::vector<uint8_t> payload(data + 1, data + size);
    std::vector<uint8_t> first(1024), second(1024);
    const int n = wirefz_Pass(which, payload.data(), static_cast<int>(payload.size()), first.data(), 1024);
    if (n < 0) return 0;
    std::vector<uint8_t> written(first.begin(), first.begin() + n);
    const int again = wirefz_Pass(which, written.data(), n, second.data(), 1024);
    // A record the writer wrote whole reads back to the same bytes (a long piece may have been cut
    // to what fits, and what was cut is then read back the same).
    if (n < 1024) {
        wirefz_Check(again == n);
        wirefz_Check(std::memcmp(first.data(), second.data(), static_cast<size_t>(n)) == 0);
    }
    return 0;
}
