// Writes the seed corpus of the gunship fuzz targets: make_gunship_seeds <fuzz/corpus folder>.
// gunship_ctrl: the settings files; gunship_net: {mode, kind, sender} and a payload.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gunship_ctrl_writer.h"
#include "gunship_net_writer.h"
#include "ldo_writer.h"
#include "write_bytes.h"

namespace {
// Turns fixture structs and hand-made byte tables into seed files, one folder for each kind of
// input. Settings lines pass through gsSeedText, network payloads through gsSeedNet, which puts a
// three-byte header in front, and the other text formats through a lambda in main. The folders are
// made first, then the inputs are built, and one chain of writes sets the exit code: 0 when all
// succeed, 1 when one fails, 2 for a wrong argument count.
std::vector<uint8_t> gsSeedText(const std::vector<fixtures::GunshipCtrlLine>& lines) {
    const std::string t = fixtures::gunshipCtrlText(lines);
    return std::vector<uint8_t>(t.begin(), t.end());
}
std::vector<uint8_t> gsSeedNet(uint8_t mode, uint8_t kind, uint8_t sender, const std::vector<uint8_t>& payload) {
    // The mode is stored less one, so callers pass 1 or more; 0 would wrap to 255. gsSeedNet(4,
    // 10, 0, p) starts with the bytes 3, 10, 0 and then holds p unchanged, with no length field.
    std::vector<uint8_t> out = {static_cast<uint8_t>(mode - 1), kind, sender};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_gunship_seeds <corpus folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir + "/gunship_ctrl", error);
    std::filesystem::create_directories(dir + "/gunship_net", error);
    fixtures::GunshipMotion client;
    // 20 << 16 is 1310720, the value 20 above sixteen fraction bits; 0x4000 in the next line is a
    // quarter of 1 << 16.
    client.pos[2] = 20 << 16;
    client.vel[0] = 0x4000;
    client.pendingDamage = 10;
    // Copied after the fields are set, so both motion seeds carry the same position, velocity and
    // damage, and only fromClient differs.
    fixtures::GunshipMotion host = client;
    host.fromClient = false;
    for (const char* sub : {"/gunship_ldo", "/farp_pos", "/helievac_restore", "/pilot_commands"})
        std::filesystem::create_directories(dir + sub, error);
    auto text = [](const std::string& t) { return std::vector<uint8_t>(t.begin(), t.end()); };
    // The fill makes all 416 bytes zero, so only the nonzero ones need setting; the zero at offset
    // 32 is written out just to name that field.
    std::vector<uint8_t> run(416, 0);
    run[0] = 1;        // the subject: person 1
    run[4] = 3;        // crew 1: person 3
    run[32] = 0;       // walking to the subject
    run[48] = 1;       // one run
    // Offset 84. A nonzero byte is needed here to tell this entry from the zeros of the fill.
    run[52 + 32] = 9;  // the rest finished
    // Pilot commands (command - 100 | 200s bit, a1, a2, direction and delay): start, climb, fire,
    // select the rockets, fire, flares, cycle back.
    const std::vector<uint8_t> pilot = {154, 1, 0, 0, 0, 0, 0, 172, 1, 0, 0, 0, 0, 0, 49,  0, 0, 0, 0, 0, 0,
                                        102, 0, 0, 0, 0, 0, 0, 49,  0, 0, 0, 0, 0, 0, 173, 1, 0, 0, 0, 0, 0,
                                        111, 0, 0, 0, 0, 0, 1, 159, 1, 0, 1, 0, 4, 0, 71,  0, 0, 0, 0, 0, 0x80};
    // The chain stops at the first failed write; files written before it stay. The hostile texts
    // sit at the edges of number parsing: 1e40 is too large for a float but fits a double, nan and
    // -inf are not finite, and the ARMHP values include both ends of the signed 32-bit range. The
    // pilot table is nine rows of seven bytes, 63 in all. The build seed has 48 zero bytes as its
    // payload instead of a writer's output, which makes 51 with the header.
    const bool ok =
        fixtures::writeBytes(dir + "/gunship_ldo/sample", text(fixtures::ldoText(fixtures::sampleLdo()))) &&
        fixtures::writeBytes(dir + "/gunship_ldo/hostile",
                             text(fixtures::ldoText({{"efam_l1", "wpn_stinger"}, {"BAY_L9", "WPN_HYDRA70"}}))) &&
        fixtures::writeBytes(dir + "/farp_pos/sample", text(fixtures::farpPosText(fixtures::sampleFarpPos()))) &&
        fixtures::writeBytes(dir + "/farp_pos/hostile",
                             text(fixtures::farpPosText({{"FARPSIZEX", {"1e40"}},
                                                         {"iconpos", {"17", "1", "1"}},
                                                         {"ARMHP", {"-1", "2147483647", "-2147483648"}},
                                                         {"displaypiece", {"0", "a_name_over_twelve.tga"}},
                                                         {"highlight", {"nan", "-5", "999"}}}))) &&
        fixtures::writeBytes(dir + "/helievac_restore/one_run", run) &&
        fixtures::writeBytes(dir + "/pilot_commands/flight", pilot) &&
        fixtures::writeBytes(dir + "/gunship_ctrl/defaults", gsSeedText(fixtures::gunshipCtrlDefaults())) &&
        fixtures::writeBytes(dir + "/gunship_ctrl/sample", gsSeedText(fixtures::sampleGunshipCtrl())) &&
        fixtures::writeBytes(dir + "/gunship_ctrl/hostile", gsSeedText({{"RotorSpinUpTime", "0"},
                                                                        {"RotorSpinDnTime", "-1e300"},
                                                                        {"TAVO_HIGH_ALT", "nan"},
                                                                        {"crslooppitchendp", "1e40"},
                                                                        {"TAVO_MAX_SIDE", "-inf"}})) &&
        fixtures::writeBytes(dir + "/gunship_net/client_motion",
                             gsSeedNet(4, 10, 0, fixtures::gunshipMotionPayload(client))) &&
        fixtures::writeBytes(dir + "/gunship_net/host_motion",
                             gsSeedNet(2, 11, 0, fixtures::gunshipMotionPayload(host))) &&
        fixtures::writeBytes(dir + "/gunship_net/loadout",
                             gsSeedNet(4, 2, 0, fixtures::gunshipLoadoutPayload(500, {0x43, 0x21, 0x15, 0xF3}))) &&
        fixtures::writeBytes(dir + "/gunship_net/health",
                             gsSeedNet(4, 3, 0, fixtures::gunshipHealthPayload(900, 0x3))) &&
        fixtures::writeBytes(dir + "/gunship_net/target", gsSeedNet(2, 1, 1, fixtures::gunshipTargetPayload(3))) &&
        fixtures::writeBytes(dir + "/gunship_net/build", gsSeedNet(3, 10, 2, std::vector<uint8_t>(48, 0)));
    // No other write comes between the failed one and this call to writeFailure.
    if (!ok) {
        std::fprintf(stderr, "make_gunship_seeds: %s\n", fixtures::writeFailure().c_str());
        return 1;
    }
    return 0;
}
