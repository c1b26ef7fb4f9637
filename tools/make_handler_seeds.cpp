// Writes the seed corpus of the server handler fuzz target: make_handler_seeds <fuzz/corpus folder>.
// Each seed is a run of records {u8 sender, u8 type, u16 length, payload} (see
// fuzz/server_handlers.cpp) built from the sample client messages of tools/lib/client_messages.h.
#include "client_messages.h"
#include "write_bytes.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

void seed_Append(std::vector<uint8_t>& out, uint8_t sender, const fixtures::ClientMessage& m) {
    out.push_back(sender);
    out.push_back(static_cast<uint8_t>(m.type));
    out.push_back(static_cast<uint8_t>(m.payload.size()));
    out.push_back(static_cast<uint8_t>(m.payload.size() >> 8));
    out.insert(out.end(), m.payload.begin(), m.payload.end());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_handler_seeds <corpus folder>\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/server_handlers/";
    bool ok = true;
    // Sender 11 (index 10) is in game with person 11; person 12 is another in-game player's.
    const uint8_t sender = 10;
    const struct {
        const char* name;
        uint32_t sets;
    } seeds[] = {
        {"valid", fixtures::CMS_VALID}, {"out_of_range", fixtures::CMS_OUT_OF_RANGE}, {"others", fixtures::CMS_OTHERS}};
    for (const auto& s : seeds) {
        std::vector<uint8_t> bytes;
        for (const fixtures::ClientMessage& m : fixtures::clientMessages(s.sets, 11, 12)) seed_Append(bytes, sender, m);
        ok = fixtures::writeBytes(dir + s.name, bytes) && ok;
    }
    std::vector<uint8_t> cut;
    for (const fixtures::ClientMessage& m : fixtures::clientMessages(fixtures::CMS_TRUNCATED, 11, 12))
        if (m.payload.size() % 3 == 0) seed_Append(cut, sender, m);
    ok = fixtures::writeBytes(dir + "truncated", cut) && ok;
    return ok ? 0 : 1;
}
