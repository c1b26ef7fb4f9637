// Writers of animation maps (".adm", plain or scrambled) and bone animation sequences (".bad"),
// for tests, fuzz seeds and the sample data.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

// One map line: an action name and its sequence names (written as given, so a token such as
// "/" or "//comment" may stand among them).
struct AdmLine {
    std::string action;
    std::vector<std::string> sequences;
};
std::string admText(const std::vector<AdmLine>& lines);
// The map's bytes: plain, or scrambled with the animation-map seed.
std::vector<uint8_t> admFile(const std::vector<AdmLine>& lines, bool scrambled);

struct BadQuat {
    float x, y, z, w;
};
struct BadBone {
    std::string name;
    uint8_t part_slot = 0;
    int32_t parent = -1;  // bone index, -1 none
    float rest[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::vector<uint16_t> durations;  // frames per interval (add up to the frame count)
    std::vector<BadQuat> keys;        // durations + 1
};
struct BadRoot {
    float dy = 0, dz = 0, dx = 0, bottom = 0, top = 0;
    uint32_t events = 0;
};
struct BadSpec {
    uint32_t fps = 15;
    uint32_t frames = 30;
    uint32_t flags = 1;  // 1 loop, 2 positions
    uint32_t frames_per_sample = 1;
    std::vector<BadBone> bones;
    std::vector<float> positions;  // with flag 2: (frames + 1) x bones x 3
    std::vector<BadRoot> roots;    // frames / frames_per_sample + 1
    uint32_t frame_entries = 2;
    // Hostile files: u32 values written over the finished bytes at the given offsets.
    std::vector<std::pair<uint32_t, uint32_t>> patches;
};
// Header field offsets a hostile patch may name.
enum : uint32_t {
    BAD_AT_FPS = 8,
    BAD_AT_FRAMES = 12,
    BAD_AT_FLAGS = 16,
    BAD_AT_BONES = 20,
    BAD_AT_BONE_OFFSET = 24,
    BAD_AT_TRACK_OFFSET = 28,
    BAD_AT_FRAME_TABLE = 32,
    BAD_AT_FRAME_COUNT = 36,
    BAD_AT_PER_SAMPLE = 56,
    BAD_AT_ROOT_OFFSET = 64,
};
std::vector<uint8_t> badFile(const BadSpec& layout);

// A simple sequence: `boneCount` bones in a chain (bone b drives part b), each turning about z
// from 0 to `degrees` over the frames in one interval, with constant root samples.
BadSpec badSwing(int32_t boneCount, uint32_t frames, uint32_t fps, bool loop, float degrees, const BadRoot& root);

}  // namespace fixtures
