// Writes the seed corpora of the server check fuzz targets: make_server_check_seeds <fuzz/corpus
// folder>. "server_banned": "banned.txt" files from tools/lib/banned_writer.h; "server_commands":
// command lines; "server_positions": records {u8 kind, u8 frames, u8 length, payload} of position
// reports and model checksum answers (see fuzz/server_positions.cpp).
#include "banned_writer.h"
#include "write_bytes.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Appends the least significant byte first whatever the host's byte order, so 0x01020304 goes out
// as 04 03 02 01.
void seeds_PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One record: 0 offset, 1 full position, 2 model answer.
void seeds_Record(std::vector<uint8_t>& out, uint8_t kind, uint8_t frames, const std::vector<uint8_t>& payload) {
    out.push_back(kind);
    out.push_back(frames);
    // The length is stored in one byte, so a payload may hold at most 255 bytes; a longer one
    // would have its length cut and the records after it would no longer line up. The largest here
    // is the 252-byte model answer.
    out.push_back(static_cast<uint8_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
}

// Builds a 16-byte payload: the frame number, then x, y and z. Negative coordinates go out as
// their two's complement bits.
std::vector<uint8_t> seeds_Full(uint32_t frame, int32_t x, int32_t y, int32_t z) {
    std::vector<uint8_t> b;
    seeds_PutU32(b, frame);
    seeds_PutU32(b, static_cast<uint32_t>(x));
    seeds_PutU32(b, static_cast<uint32_t>(y));
    seeds_PutU32(b, static_cast<uint32_t>(z));
    return b;
}

// Each position is the step times the frame number, not a running sum: with stepX 0x2000, frame 1
// is at 0x2000 and frame 80 at 0xA0000. Eight identical six-byte offset records follow the last
// full position.
std::vector<uint8_t> seeds_Walk(int32_t stepX, int32_t stepZ) {
    std::vector<uint8_t> out;
    for (uint32_t f = 1; f <= 80; ++f)
        seeds_Record(out, 1, 1, seeds_Full(f, stepX * int32_t(f), 0, stepZ * int32_t(f)));
    const std::vector<uint8_t> offset = {0x00, 0x40, 0x00, 0x00, 0x00, 0x00};
    for (int i = 0; i < 8; ++i) seeds_Record(out, 0x80, 1, offset);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_server_check_seeds <corpus folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    bool ok = true;
    const std::string banned = fixtures::banned_Text({{0x0302010A, "Bob"}, {0x0100007F, "Eve Smith"}, {0, "?"}});
    // The write stands left of && so that it runs even after an earlier failure; one bad path does
    // not keep the remaining seeds from being written.
    ok = fixtures::writeBytes(root + "/server_banned/two", std::vector<uint8_t>(banned.begin(), banned.end())) && ok;
    const std::string odd = "/comment\n10.1.2\n300.1.2.3 \"quoted name\" extra\r\n";
    ok = fixtures::writeBytes(root + "/server_banned/odd", std::vector<uint8_t>(odd.begin(), odd.end())) && ok;
    const std::string lines[] = {
        "WHOIS\nwhois 3\nWHOIS 99\nPUNT ALL\nBAN 2\nUNBAN 1\n",
        "CREATEUNIT Hawks\nJOINUNIT 1\nGRANTUNITENTRY 2\nUNITCHAT   hi\nSHOWUNITS\nLEAVEUNIT\nDISBANUNIT\n",
        "UNITHELP\nSHOWUNIT\nJOINUNIT\nGRANTUNITENTRY\nCREATEUNIT \"a b\"\nJOINUNIT 7\n",
    };
    int n = 0;
    for (const std::string& l : lines)
        ok = fixtures::writeBytes(root + "/server_commands/lines" + std::to_string(n++),
                                  std::vector<uint8_t>(l.begin(), l.end())) &&
             ok;
    ok = fixtures::writeBytes(root + "/server_positions/walk", seeds_Walk(0x2000, 0)) && ok;
    ok = fixtures::writeBytes(root + "/server_positions/climb", seeds_Walk(0, 0x8000)) && ok;
    std::vector<uint8_t> models;
    std::vector<uint8_t> answer;
    seeds_PutU32(answer, 0);
    // The leading zero word and these 50 words (1, 2, 3, then zeros) make 204 bytes; the resize
    // pads them with 48 zero bytes to 252, still within the record's length byte.
    for (uint32_t k = 0; k < 50; ++k) seeds_PutU32(answer, k < 3 ? k + 1 : 0);
    answer.resize(252);
    seeds_Record(models, 2, 5, answer);
    ok = fixtures::writeBytes(root + "/server_positions/models", models) && ok;
    if (!ok) std::fprintf(stderr, "make_server_check_seeds: a seed could not be written\n");
    return ok ? 0 : 1;
}
