// Bone animation sequence files (".bad"): one skeletal animation each, read into a checked block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/mathf.h"

constexpr int32_t kBoneMaxBones = 64;
constexpr int64_t kBoneFileMaxBytes = 500000;

// Flags word of a sequence (its low 16 bits start a track).
enum : uint32_t {
    BONEFILE_LOOP = 0x1,
    BONEFILE_POSITIONS = 0x2,
};

struct BoneRecord {
    char name[32];      // upper-cased, always terminated
    uint8_t part_slot;  // model part the bone drives, below 64
    int32_t related;    // bone index, -1 for none
    int32_t parent;     // bone index, -1 for none (always none for bone 0)
    Matrix3F rest;      // rest orientation, row by row
    Matrix3F restT;     // its transpose, made at load
};

// Where an interval lies in the sequence, as sampling needs it (made at load).
struct BoneSpan {
    uint64_t endFrame;  // the first frame after the interval
    double start;       // first frame / F
    double length;      // frames / F
    double perLength;   // 1 / length: sampling multiplies by it
};

struct BoneTrack {
    std::vector<uint16_t> durations;  // K frames per interval, K >= 1
    std::vector<QuatF> keys;          // K + 1 unit quaternions
    std::vector<QuatArc> arcs;        // K: the slerp constants of each interval, made at load
    std::vector<BoneSpan> spans;      // K, made at load
};

// One interval of one bone as sampling reads it, every bone's side by side (made at load): both
// keys, the slerp constants and the span.
struct BoneInterval {
    QuatF keys[2];
    QuatArc arc;
    BoneSpan span;
};

struct BoneRootSample {
    float dy, dz, dx;   // root displacement for the step, in half units
    float bottom, top;  // body heights in units
    uint32_t events;
};

struct BoneFrameEntry {
    uint32_t value;
    uint32_t offset;  // inside the file
};

// One loaded sequence. Counts are checked against the file: every table is complete.
struct BonesData {
    uint32_t fps;
    uint32_t frames;  // F > 0
    uint32_t flags;
    uint32_t frames_per_sample;  // S > 0
    uint32_t frames_per_entry;
    std::vector<BoneRecord> bones;      // N <= 64
    std::vector<BoneTrack> tracks;      // N
    std::vector<float> positions;       // with BONEFILE_POSITIONS: (F + 1) x N x 3
    std::vector<BoneRootSample> roots;  // F / S + 1
    std::vector<BoneFrameEntry> frame_table;
    // The rest transposes element by element, for sampling four bones at a time: element e of
    // bone b at [e * lanes + b], with lanes = N rounded up to a multiple of 4 (the spare bones 0).
    std::vector<float> restT_lanes;
    // Every bone's intervals in one block: bone b's are first_interval[b] .. first_interval[b + 1] - 1.
    std::vector<BoneInterval> intervals;
    std::vector<uint32_t> first_interval;  // N + 1

    int32_t boneCount() const { return static_cast<int32_t>(bones.size()); }
    const float* position(uint32_t frame, int32_t bone) const {
        return &positions[(static_cast<size_t>(frame) * bones.size() + static_cast<size_t>(bone)) * 3];
    }
};

// The sequence in the bytes, or null (with an error line naming `name`) when a count or offset
// does not fit the file.
BonesData* bonefile_ParseBones(const uint8_t* data, size_t size, const char* name);
// The sequence file through the file layer, or null: missing ("bonefile_LoadBonesFile: Couldn't
// find %s"), larger than 500000 bytes (no message) or malformed.
BonesData* bonefile_LoadBonesFile(const char* name);
void bonefile_Free(BonesData* bones);
