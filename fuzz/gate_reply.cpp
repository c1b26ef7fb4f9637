// Fuzzes the gateway reply readers: the bytes are unscrambled as a reply datagram's payload is,
// then every name is looked up in every kind, and the text is read as a number.
#include "net/gate.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 70000) return 0;
    std::vector<uint8_t> reply(data, data + size);
    reply.push_back(0);
    gate_Unscramble(reply.data(), static_cast<int32_t>(size), kGateKeyDefault);
    const char* text = reinterpret_cast<const char*>(reply.data());
    static const char* const kNames[] = {"POSTIPADDRESS", "POSTIPPORT", "CUS",     "PVT",
                                         "METIPADDRESS",  "METIPPORT",  "METLABEL"};
    for (const char* name : kNames) {
        char value[32];
        uint32_t number = 0;
        gate_ParseReply(text, name, GATE_TEXT, value, sizeof value);
        gate_ParseReply(text, name, GATE_NUMBER, &number, 0);
        gate_ParseReply(text, name, GATE_ADDRESS, &number, 0);
    }
    // Also the plain bytes, so the fuzzer can steer the line reader directly.
    std::vector<uint8_t> plain(data, data + size);
    plain.push_back(0);
    char value[32];
    gate_ParseReply(reinterpret_cast<const char*>(plain.data()), "CUS", GATE_TEXT, value, sizeof value);
    uint32_t number = 0;
    int32_t used = 0;
    if (gate_ParseNumber(reinterpret_cast<const char*>(plain.data()), &number, &used) &&
        (used < 1 || static_cast<size_t>(used) > size))
        __builtin_trap();
    return 0;
}
