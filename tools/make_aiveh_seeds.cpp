// Writes the seed corpus of the AI vehicle fuzz targets: make_aiveh_seeds <fuzz/corpus folder>.
// aip_file: the sample files, files touching every key, and hostile ones; aiveh_messages: runs of
// 20-byte message records (kind, code, block index, delay, argument, 0) in little-endian form.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "aip_writer.h"
#include "aiveh_state_writer.h"
#include "write_bytes.h"

namespace {

std::vector<uint8_t> aivehSeedText(const fixtures::AipFile& f) {
    const std::string t = fixtures::aipText(f);
    return std::vector<uint8_t>(t.begin(), t.end());
}

// Puts out the low byte first: v = 0x0102 with bytes = 2 gives 02 01. bytes must not exceed 4,
// because a 32-bit value cannot be shifted by 32 or more.
void aivehSeedWord(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Appends one record of 4 + 2 + 2 + 4 + 4 + 4 = 20 bytes. Records follow each other with no
// separator, so a change to one field's width would shift every record after it.
void aivehSeedMessage(std::vector<uint8_t>& out, int32_t kind, uint16_t code, uint16_t block, float delay,
                      int32_t argument) {
    uint32_t bits;
    // The float's bits are copied, not its value converted, so 1.0f goes out as 00 00 80 3F and a
    // NaN can be stored as well.
    std::memcpy(&bits, &delay, sizeof bits);
    aivehSeedWord(out, static_cast<uint32_t>(kind), 4);
    aivehSeedWord(out, code, 2);
    aivehSeedWord(out, block, 2);
    aivehSeedWord(out, bits, 4);
    aivehSeedWord(out, static_cast<uint32_t>(argument), 4);
    aivehSeedWord(out, 0, 4);
}

// One record of the network-state target: {selector, length, payload}.
void aivehSeedState(std::vector<uint8_t>& out, uint8_t selector, const std::vector<uint8_t>& payload) {
    out.push_back(selector);
    // The length has one byte, while the insert below appends the whole payload. A payload must
    // therefore stay within 255 bytes, or the length would no longer match what follows it.
    out.push_back(static_cast<uint8_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
}

}  // namespace

// Builds all seeds in memory first and writes them in one loop at the end. Returns 2 for a wrong
// argument count, 1 when a file cannot be written and 0 when all are done.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_aiveh_seeds <corpus folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    fixtures::AipFile hostile;
    // Values chosen to strain a reader: "type" comes twice with different words, 99999999999 is
    // too large for 32 bits, 1e300 is beyond the range of a float, and one value is empty.
    hostile.add("priority_air", "7")
        .add("type", "HELO")
        .add("turn_rate", "99999999999")
        .add("view_fov", "1e300")
        .add("combat_speed", "nan")
        .add("default_state", "STATE_END_OF_LIST")
        .add("primary_flags", "")
        .add("type", "ORGANIC")
        .add("aim_skill", "4");
    std::vector<uint8_t> orders;
    // Block and argument are derived from the kind, so they vary along the run: odd kinds name
    // block 1 and even ones block 0, and kind 22 gets argument 22 % 6 = 4. The 22 records make 440
    // bytes.
    for (int32_t kind = 1; kind <= 22; ++kind) aivehSeedMessage(orders, kind, 4, kind & 1, 0.0f, kind % 6);
    std::vector<uint8_t> timed;
    aivehSeedMessage(timed, 6, 0, 0, 1.0f, 2);
    aivehSeedMessage(timed, 12, 4, 0, 0.5f, 0);
    aivehSeedMessage(timed, 21, 4, 1, 0.0f, 1);
    aivehSeedMessage(timed, 1, 3, 1, 0.0f, 0);
    // The last record pairs a NaN delay with block 300, far above the blocks 0 and 1 used by the
    // other records.
    aivehSeedMessage(timed, 7, 4, 300, std::nanf(""), 3);
    fixtures::AivehMotion motion;
    motion.pos[0] = 40 * 65536;
    motion.pos[2] = 30 * 65536;
    motion.angles[0] = 0x40;
    motion.vel[0] = 65536;
    motion.turret[0] = 0x20;
    motion.state = 8;
    motion.nextState = 10;
    std::vector<uint8_t> states;
    aivehSeedState(states, 1, fixtures::aivehMotionPayload(motion));
    // Selector 4 | 2 is 6. The position comes from the same motion as the record before, so both
    // records carry the same place.
    aivehSeedState(states, 4 | 2, fixtures::aivehPositionPayload(motion.pos));
    aivehSeedState(states, 0, fixtures::aivehTargetPayload(256));  // the first item: the helicopter
    aivehSeedState(states, 4, fixtures::aivehTargetPayload(-1));
    // motion is reused here. The payload in states was already built with state 8, so this change
    // reaches the refused seed alone; moving it up would alter the other seed.
    motion.state = 25;  // refused
    std::vector<uint8_t> refused;
    aivehSeedState(refused, 1, fixtures::aivehMotionPayload(motion));
    // Seven equal bytes under the same selector as the full motion payload before it.
    aivehSeedState(refused, 1, std::vector<uint8_t>(7, 0x55));
    fixtures::AivehSaveWords evade;
    evade.state = evade.nextState = 10;
    evade.homeState = 7;
    evade.side[0] = evade.manoeuvre = 1;
    evade.side[4] = 96;
    evade.ropeExtent[0] = 0x8000;
    evade.target = 1;  // the first person
    std::vector<uint8_t> saves = fixtures::aivehSaveRecord(evade);
    fixtures::AivehSaveWords jeep;
    jeep.state = jeep.nextState = jeep.homeState = 19;
    jeep.side[0] = jeep.side[2] = 1;
    const std::vector<uint8_t> second = fixtures::aivehSaveRecord(jeep);
    // The second record is appended directly to the first, with no count or length between them.
    saves.insert(saves.end(), second.begin(), second.end());
    fixtures::AivehSaveWords plane;
    plane.state = plane.nextState = 8;
    // 0x10005 does not fit in 16 bits: a reader that kept just the low half would see 5.
    plane.manoeuvre = 0x10005;
    // The table copies the vectors, so it has to come after the last change to them. Its names
    // include subfolders, which must already exist under the corpus folder because writeBytes
    // creates files but no folders.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } seeds[] = {
        {"aip_file/sample_heli", aivehSeedText(fixtures::sampleHeliAip())},
        {"aip_file/sample_jeep", aivehSeedText(fixtures::sampleJeepAip())},
        {"aip_file/full_helo", aivehSeedText(fixtures::fullAip(true))},
        {"aip_file/full_ground", aivehSeedText(fixtures::fullAip(false))},
        {"aip_file/hostile", aivehSeedText(hostile)},
        {"aiveh_messages/every_kind", orders},
        {"aiveh_messages/timed", timed},
        {"aiveh_netstate/motion_position_target", states},
        {"aiveh_netstate/refused", refused},
        {"aiveh_saverecord/evade_and_jeep", saves},
        {"aiveh_saverecord/plane_run", fixtures::aivehSaveRecord(plane)},
    };
    // Stops at the first failure; seeds written before it stay on disk.
    for (const auto& s : seeds) {
        if (!fixtures::writeBytes(dir + "/" + s.name, s.bytes)) {
            std::fprintf(stderr, "%s\n", fixtures::writeFailure().c_str());
            return 1;
        }
    }
    return 0;
}
