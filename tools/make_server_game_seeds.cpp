// Writes the seed corpus of the server-game fuzz targets: make_server_game_seeds <fuzz/corpus folder>.
// server_shots: records {u8 length, message 0x03}; client_texts: records {u8 choice, u16 length,
// message} of the client's text, roster and statistics messages.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "server_game_writer.h"
#include "write_bytes.h"

namespace {

// The length goes in front as a single byte, so the payload has to stay below 256 bytes for the
// next record to be found.
void sgsShot(std::vector<uint8_t>& out, const fixtures::ClientShotValues& v) {
    const std::vector<uint8_t> p = fixtures::clientShotPayload(v);
    out.push_back(uint8_t(p.size()));
    out.insert(out.end(), p.begin(), p.end());
}

// The choice bytes of client_texts: the index of the type in its list.
void sgsText(std::vector<uint8_t>& out, uint8_t choice, const std::vector<uint8_t>& p) {
    // The length takes two bytes, low byte first: a payload of 300 bytes would be announced as
    // 0x2C, 0x01.
    out.insert(out.end(), {choice, uint8_t(p.size()), uint8_t(p.size() >> 8)});
    out.insert(out.end(), p.begin(), p.end());
}

}  // namespace

// Builds each seed in memory as a path and its bytes, then writes them in one loop at the end that
// stops at the first failure. Returns 2 for wrong arguments, 1 for a failed write and 0 on
// success.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_server_game_seeds <corpus folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    // Passing an error code keeps a file system failure from throwing; it is not tested, so
    // trouble with a folder shows only when a file in it is written.
    std::error_code error;
    std::filesystem::create_directories(dir + "/server_shots", error);
    std::filesystem::create_directories(dir + "/client_texts", error);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    fixtures::ClientShotValues shot;
    shot.shooter = 1;
    std::vector<uint8_t> burst;
    // Fire times run 10, 15 and so on to 35, and round ids 0x200 to 0x205. The shot keeps the last
    // values after the loop, and the copies for the mixed seed start from them.
    for (uint32_t i = 0; i < 6; ++i) {
        shot.fireTime = 10 + 5 * i;
        shot.roundId = uint16_t(0x200 + i);
        sgsShot(burst, shot);
    }
    files.push_back({"server_shots/burst", burst});
    std::vector<uint8_t> mixed;
    // Each variant is a fresh copy of the last burst shot with its own fields changed, so all
    // three share fire time 35 and round id 0x205.
    fixtures::ClientShotValues ammo = shot;
    ammo.fireFlags = 1;
    ammo.index = 1;
    sgsShot(mixed, ammo);
    fixtures::ClientShotValues far = shot;
    far.muzzle[0] = 5 << 16;
    sgsShot(mixed, far);
    fixtures::ClientShotValues other = shot;
    other.shooter = 2;
    sgsShot(mixed, other);
    files.push_back({"server_shots/mixed", mixed});
    std::vector<uint8_t> texts;
    // The literal is split after \x07 because a hex escape takes every hex digit that follows;
    // joined up, "01b" would become part of the escape.
    sgsText(texts, 0,
            fixtures::textLinePayload(0,
                                      "a\x07"
                                      "01b"));
    sgsText(texts, 0, fixtures::textLinePayload(9, "history"));
    sgsText(texts, 1, {4, 1, 2, 0, 0, 0, 0});
    files.push_back({"client_texts/lines", texts});
    std::vector<uint8_t> roster;
    // Slots 0 to 2 get the names p0, p1 and p2, and the last argument alternates 1, 2, 1.
    for (uint8_t slot = 0; slot < 3; ++slot)
        sgsText(roster, 5, fixtures::rosterEntryPayload(slot, slot, "p" + std::to_string(slot), uint8_t(1 + slot % 2)));
    sgsText(roster, 8, {1, 0x2c, 0x01});
    files.push_back({"client_texts/roster", roster});
    std::vector<uint8_t> stats;
    sgsText(stats, 9, fixtures::playerStatsPayload(3, "Ann", "Sergeant"));
    sgsText(stats, 10, fixtures::statsPiecePayload({"Ann", "Bob"}));
    files.push_back({"client_texts/stats", stats});
    // A dialog cue, a tag text, a map marker and a roster timer list (choices 12 to 15).
    std::vector<uint8_t> words;
    sgsText(words, 12, {'D', 'L', 'G', 0, 2, 0});
    sgsText(words, 13, {1, 0, 'T', 'A', 'G', 0});
    sgsText(words, 14, {'M', 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0});
    sgsText(words, 15, {2, 0, 0, 0, 1, 1, 0});
    files.push_back({"client_texts/words", words});
    for (const auto& [name, bytes] : files) {
        if (!fixtures::writeBytes(dir + "/" + name, bytes)) {
            std::fprintf(stderr, "make_server_game_seeds: %s\n", fixtures::writeFailure().c_str());
            return 1;
        }
    }
    return 0;
}
