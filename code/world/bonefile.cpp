// Sequence file reader.
//
// ".bad" layout (little-endian; offsets are byte offsets from the start of the file):
//   header, 80 bytes:
//     0 8 bytes unused | 8 u32 frames per second | 12 u32 frame count F | 16 u32 flags
//     (1 loop, 2 per-frame positions) | 20 u32 bone count N | 24 u32 offset of the bone records
//     (position table right after them) | 28 u32 offset of the N tracks | 32 u32 offset of the
//     frame table | 36 u32 frame-table entries | 40 16 bytes unused | 56 u32 frames per root
//     sample S | 60 unused | 64 u32 offset of the root samples | 68 u32 frames per frame-table
//     entry | 72 unused | 76 u32 offset, unused
//   bone record, 100 bytes: 0 char[32] name | 35 u8 model part slot | 40 u32 offset of a related
//     bone record (0 none) | 44 u32 offset of the parent bone record (0 none) | 64 9 x f32 rest
//     orientation, row by row
//   positions (flag 2): F + 1 rows of N x {f32 x, y, z}
//   track, 12 bytes: u16 interval count K | u16 pad | u32 offset of K u16 durations |
//     u32 offset of K + 1 keys {f32 x, y, z, w}
//   root sample, 24 bytes: f32 dy, dz, dx, bottom, top | u32 events; F / S + 1 of them
//   frame-table entry, 8 bytes: u32 value | u32 offset
#include "world/bonefile.h"

#include <cctype>
#include <cstdio>
#include <memory>

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/util.h"

namespace {

constexpr uint64_t kHeaderSize = 80;
constexpr uint64_t kBoneRecordSize = 100;
constexpr uint64_t kTrackSize = 12;
constexpr uint64_t kRootSampleSize = 24;
constexpr uint64_t kFrameEntrySize = 8;

struct Reader {
    const uint8_t* data;
    uint64_t size;
    const char* name;
    bool inside(uint64_t offset, uint64_t length) const { return offset <= size && length <= size - offset; }
};

bool fail(const Reader& r, const char* what) {
    char line[192];
    std::snprintf(line, sizeof line, "bonefile_LoadBonesFile: %s is damaged (%s)", r.name ? r.name : "?", what);
    util_ErrLog(line);
    return false;
}

// A bone-record offset as a bone index: -1 for 0, -2 when it is not the start of a record.
int32_t boneIndexOf(uint32_t offset, uint64_t first, uint64_t count) {
    if (offset == 0) return -1;
    if (offset < first || (offset - first) % kBoneRecordSize != 0) return -2;
    const uint64_t index = (offset - first) / kBoneRecordSize;
    return index < count ? static_cast<int32_t>(index) : -2;
}

bool readFile(const Reader& r, BonesData* out) {
    if (!r.inside(0, kHeaderSize)) return fail(r, "short header");
    const uint8_t* h = r.data;
    out->fps = get_u32le(h + 8);
    out->frames = get_u32le(h + 12);
    out->flags = get_u32le(h + 16);
    const uint64_t n = get_u32le(h + 20);
    const uint64_t bonesAt = get_u32le(h + 24);
    const uint64_t tracksAt = get_u32le(h + 28);
    const uint64_t framesAt = get_u32le(h + 32);
    const uint64_t frameEntries = get_u32le(h + 36);
    out->frames_per_sample = get_u32le(h + 56);
    const uint64_t rootsAt = get_u32le(h + 64);
    out->frames_per_entry = get_u32le(h + 68);
    const uint64_t spareAt = get_u32le(h + 76);

    if (out->frames == 0) return fail(r, "no frames");
    if (out->frames_per_sample == 0) return fail(r, "no frames per root sample");
    if (n > static_cast<uint64_t>(kBoneMaxBones)) return fail(r, "more than 64 bones");
    if (!r.inside(bonesAt, n * kBoneRecordSize)) return fail(r, "bone records outside the file");
    if (!r.inside(tracksAt, n * kTrackSize)) return fail(r, "tracks outside the file");
    if (!r.inside(framesAt, frameEntries * kFrameEntrySize)) return fail(r, "frame table outside the file");
    if (spareAt > r.size) return fail(r, "offset outside the file");
    const uint64_t rootCount = out->frames / out->frames_per_sample + 1;
    if (!r.inside(rootsAt, rootCount * kRootSampleSize)) return fail(r, "root table outside the file");

    out->bones.resize(n);
    for (uint64_t b = 0; b < n; ++b) {
        const uint8_t* rec = r.data + bonesAt + b * kBoneRecordSize;
        BoneRecord& bone = out->bones[b];
        for (int i = 0; i < 31; ++i) bone.name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(rec[i])));
        bone.name[31] = 0;
        bone.part_slot = rec[35];
        if (bone.part_slot >= kBoneMaxBones) return fail(r, "part slot above 63");
        bone.related = boneIndexOf(get_u32le(rec + 40), bonesAt, n);
        bone.parent = b == 0 ? -1 : boneIndexOf(get_u32le(rec + 44), bonesAt, n);
        if (bone.related == -2 || bone.parent == -2) return fail(r, "bone link outside the records");
        for (int i = 0; i < 9; ++i) bone.rest.m[i] = get_f32le(rec + 64 + 4 * i);
        math_Transpose3F(&bone.rest, &bone.restT);
    }
    const uint64_t lanes = (n + 3) / 4 * 4;
    out->restT_lanes.assign(9 * lanes, 0.0f);
    for (uint64_t b = 0; b < n; ++b)
        for (uint64_t e = 0; e < 9; ++e) out->restT_lanes[e * lanes + b] = out->bones[b].restT.m[e];

    if (out->flags & BONEFILE_POSITIONS) {
        const uint64_t floats = (static_cast<uint64_t>(out->frames) + 1) * n * 3;
        if (!r.inside(bonesAt + n * kBoneRecordSize, floats * 4)) return fail(r, "position table outside the file");
        out->positions.resize(floats);
        const uint8_t* p = r.data + bonesAt + n * kBoneRecordSize;
        for (uint64_t i = 0; i < floats; ++i) out->positions[i] = get_f32le(p + 4 * i);
    }

    out->tracks.resize(n);
    for (uint64_t b = 0; b < n; ++b) {
        const uint8_t* t = r.data + tracksAt + b * kTrackSize;
        const uint64_t k = get_u16le(t);
        const uint64_t durAt = get_u32le(t + 4);
        const uint64_t keysAt = get_u32le(t + 8);
        if (k == 0) return fail(r, "track without intervals");
        if (!r.inside(durAt, k * 2) || !r.inside(keysAt, (k + 1) * 16)) return fail(r, "track outside the file");
        BoneTrack& track = out->tracks[b];
        track.durations.resize(k);
        for (uint64_t i = 0; i < k; ++i) track.durations[i] = get_u16le(r.data + durAt + 2 * i);
        track.keys.resize(k + 1);
        for (uint64_t i = 0; i <= k; ++i) {
            const uint8_t* q = r.data + keysAt + 16 * i;
            track.keys[i] = {get_f32le(q), get_f32le(q + 4), get_f32le(q + 8), get_f32le(q + 12)};
        }
        track.arcs.resize(k);
        track.spans.resize(k);
        uint64_t start = 0;
        const double frames = static_cast<double>(out->frames);
        for (uint64_t i = 0; i < k; ++i) {
            math_QuatArcOf(&track.keys[i], &track.keys[i + 1], &track.arcs[i]);
            const uint64_t length = track.durations[i];
            const double span = static_cast<double>(length) / frames;
            track.spans[i] = {start + length, static_cast<double>(start) / frames, span, 1.0 / span};
            start += length;
        }
    }

    out->first_interval.assign(n + 1, 0);
    for (uint64_t b = 0; b < n; ++b) {
        const BoneTrack& track = out->tracks[b];
        out->first_interval[b] = static_cast<uint32_t>(out->intervals.size());
        for (size_t i = 0; i < track.spans.size(); ++i)
            out->intervals.push_back({{track.keys[i], track.keys[i + 1]}, track.arcs[i], track.spans[i]});
    }
    out->first_interval[n] = static_cast<uint32_t>(out->intervals.size());

    out->roots.resize(rootCount);
    for (uint64_t i = 0; i < rootCount; ++i) {
        const uint8_t* s = r.data + rootsAt + i * kRootSampleSize;
        out->roots[i] = {get_f32le(s),      get_f32le(s + 4),  get_f32le(s + 8),
                         get_f32le(s + 12), get_f32le(s + 16), get_u32le(s + 20)};
    }

    out->frame_table.resize(frameEntries);
    for (uint64_t i = 0; i < frameEntries; ++i) {
        const uint8_t* e = r.data + framesAt + i * kFrameEntrySize;
        out->frame_table[i] = {get_u32le(e), get_u32le(e + 4)};
        if (out->frame_table[i].offset > r.size) return fail(r, "frame entry outside the file");
    }
    return true;
}

}  // namespace

BonesData* bonefile_ParseBones(const uint8_t* data, size_t size, const char* name) {
    if (!data || size > static_cast<size_t>(kBoneFileMaxBytes)) return nullptr;
    auto bones = std::make_unique<BonesData>();
    if (!readFile(Reader{data, size, name}, bones.get())) return nullptr;
    return bones.release();
}

BonesData* bonefile_LoadBonesFile(const char* name) {
    if (!name || !file_Exists(name)) {
        char line[128];
        std::snprintf(line, sizeof line, "bonefile_LoadBonesFile: Couldn't find %s", name ? name : "");
        util_ErrLog(line);
        return nullptr;
    }
    const int32_t size = file_FileSizeEx(name);
    if (size < 0 || size > kBoneFileMaxBytes) return nullptr;
    std::vector<uint8_t> bytes(static_cast<size_t>(size) + 1);
    if (file_RawLoaderEx(name, bytes.data()) != size) return nullptr;
    return bonefile_ParseBones(bytes.data(), static_cast<size_t>(size), name);
}

void bonefile_Free(BonesData* bones) { delete bones; }
