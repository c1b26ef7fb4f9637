/*
 * Writes two animation formats: a text map of actions to sequence names, and a binary sequence
 * whose sections are found through file offsets. The binary writer works in two passes: it first
 * adds up where each section goes, then fills one zeroed buffer at those places. Hostile patches
 * go in last, over finished bytes. The swing helper only builds a description, which still has to
 * be passed to the binary writer.
 */
#include "anim_writer.h"

#include <cmath>
#include <cstring>

#include "fixed_field.h"
#include "platform/bytes.h"
#include "textbank_writer.h"
#include "world/animmap.h"  // links nothing: the map's scramble seed

namespace fixtures {

std::string admText(const std::vector<AdmLine>& lines) {
    std::string text = "// animation map\r\n";
    for (const AdmLine& line : lines) {
        text += line.action;
        // Names are joined with single blanks and not quoted; an action without sequences gives a
        // line with the action alone.
        for (const std::string& s : line.sequences) text += " " + s;
        text += "\r\n";
    }
    return text;
}

std::vector<uint8_t> admFile(const std::vector<AdmLine>& lines, bool scrambled) {
    const std::string text = admText(lines);
    if (scrambled) return scrambleText(text, kAnimMapSeed);
    return std::vector<uint8_t>(text.begin(), text.end());
}

namespace {

// Copies the float's bits into an integer so that they can be stored low byte first at any offset.
void putF(std::vector<uint8_t>& out, size_t at, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    put_u32le(&out[at], bits);
}

}  // namespace

std::vector<uint8_t> badFile(const BadSpec& layout) {
    const size_t n = layout.bones.size();
    // Sections follow each other: header, bones of 100 bytes, positions, tracks of 12, each bone's
    // durations and keys, roots of 24, frame table of 8. With two bones and no positions, the
    // tracks start at 80 + 200 = 280 and the first durations at 280 + 24 = 304.
    const size_t bonesAt = 80;
    const size_t positionsAt = bonesAt + 100 * n;
    const size_t tracksAt = positionsAt + 4 * layout.positions.size();
    size_t at = tracksAt + 12 * n;
    std::vector<size_t> durAt(n), keysAt(n);
    for (size_t b = 0; b < n; ++b) {
        durAt[b] = at;
        // Durations take 2 bytes each and are padded to a multiple of 4, so the keys' floats stay
        // aligned: one duration takes 4 bytes, three take 8.
        at += (2 * layout.bones[b].durations.size() + 3) & ~size_t{3};
        keysAt[b] = at;
        at += 16 * layout.bones[b].keys.size();
    }
    const size_t rootsAt = at;
    const size_t framesAt = rootsAt + 24 * layout.roots.size();
    // The zero fill matters: fields not written below, padding included, read as 0.
    std::vector<uint8_t> out(framesAt + 8 * layout.frame_entries, 0);

    put_u32le(&out[8], layout.fps);
    put_u32le(&out[12], layout.frames);
    put_u32le(&out[16], layout.flags);
    put_u32le(&out[20], static_cast<uint32_t>(n));
    put_u32le(&out[24], static_cast<uint32_t>(bonesAt));
    put_u32le(&out[28], static_cast<uint32_t>(tracksAt));
    put_u32le(&out[32], static_cast<uint32_t>(framesAt));
    put_u32le(&out[36], layout.frame_entries);
    put_u32le(&out[56], layout.frames_per_sample);
    put_u32le(&out[64], static_cast<uint32_t>(rootsAt));
    put_u32le(&out[68], 1);
    put_u32le(&out[76], static_cast<uint32_t>(framesAt));
    for (size_t b = 0; b < n; ++b) {
        const BadBone& bone = layout.bones[b];
        const size_t r = bonesAt + 100 * b;
        putFixedField(&out[r], "bone name", bone.name, 31);
        out[r + 35] = bone.part_slot;
        // The parent is stored as the file offset of its record, not as an index: parent 1 becomes
        // 180. Bone 0 is at 80, so the 0 left for a bone without a parent cannot be mistaken for
        // it.
        if (bone.parent >= 0)
            put_u32le(&out[r + 44], static_cast<uint32_t>(bonesAt + 100 * static_cast<size_t>(bone.parent)));
        for (int i = 0; i < 9; ++i) putF(out, r + 64 + 4 * static_cast<size_t>(i), bone.rest[i]);
        const size_t t = tracksAt + 12 * b;
        // Only the number of durations is stored. Nothing here checks that there is one key more
        // than that, so the caller must supply matching lists.
        put_u16le(&out[t], static_cast<uint16_t>(bone.durations.size()));
        put_u32le(&out[t + 4], static_cast<uint32_t>(durAt[b]));
        put_u32le(&out[t + 8], static_cast<uint32_t>(keysAt[b]));
        for (size_t i = 0; i < bone.durations.size(); ++i) put_u16le(&out[durAt[b] + 2 * i], bone.durations[i]);
        for (size_t i = 0; i < bone.keys.size(); ++i) {
            const size_t k = keysAt[b] + 16 * i;
            putF(out, k, bone.keys[i].x);
            putF(out, k + 4, bone.keys[i].y);
            putF(out, k + 8, bone.keys[i].z);
            putF(out, k + 12, bone.keys[i].w);
        }
    }
    for (size_t i = 0; i < layout.positions.size(); ++i) putF(out, positionsAt + 4 * i, layout.positions[i]);
    for (size_t i = 0; i < layout.roots.size(); ++i) {
        const size_t r = rootsAt + 24 * i;
        const BadRoot& s = layout.roots[i];
        // The file order is dy, dz, dx, so these lines must not be rearranged to x, y, z.
        putF(out, r, s.dy);
        putF(out, r + 4, s.dz);
        putF(out, r + 8, s.dx);
        putF(out, r + 12, s.bottom);
        putF(out, r + 16, s.top);
        put_u32le(&out[r + 20], s.events);
    }
    // Each entry holds its own number and the offset of the first root record, which all entries
    // share.
    for (uint32_t i = 0; i < layout.frame_entries; ++i) {
        put_u32le(&out[framesAt + 8 * i], i);
        put_u32le(&out[framesAt + 8 * i + 4], static_cast<uint32_t>(rootsAt));
    }
    // Applied after everything else so that no regular field overwrites a patch. One whose four
    // bytes would pass the end is skipped.
    for (const auto& [offset, value] : layout.patches)
        if (static_cast<size_t>(offset) + 4 <= out.size()) put_u32le(&out[offset], value);
    return out;
}

BadSpec badSwing(int32_t boneCount, uint32_t frames, uint32_t fps, bool loop, float degrees, const BadRoot& root) {
    BadSpec layout;
    layout.fps = fps;
    layout.frames = frames;
    layout.flags = loop ? 1u : 0u;
    // A quaternion holds half the turning angle, hence 360 and not 180: 90 degrees gives 0.785
    // radians, and sine and cosine are both 0.707.
    const float half = degrees * 3.14159265f / 360.0f;
    for (int32_t b = 0; b < boneCount; ++b) {
        BadBone bone;
        bone.name = "bone" + std::to_string(b);
        bone.part_slot = static_cast<uint8_t>(b);
        // Bone 0 gets -1, which means no parent; each later bone hangs on the one before it.
        bone.parent = b - 1;
        // A duration has 16 bits, so frames must not exceed 65535 for the interval to match the
        // frame count.
        bone.durations = {static_cast<uint16_t>(frames)};
        bone.keys = {{0, 0, 0, 1}, {0, 0, std::sin(half), std::cos(half)}};
        layout.bones.push_back(bone);
    }
    // One sample more than the intervals: 30 frames at 1 frame a sample give 31 equal roots.
    layout.roots.assign(frames / layout.frames_per_sample + 1, root);
    return layout;
}

}  // namespace fixtures
