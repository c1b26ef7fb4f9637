// ".3DI" model writer (see model_writer.h; the layout is described in code/gfx/model.cpp,
// model_rmodel.cpp and model_coll.cpp).
#include "model_writer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/bytes.h"
#include "fixed_field.h"

namespace fixtures {

namespace {

// Growing output buffer addressed by offset. zeros and pattern append a block and return where it
// starts, and the setters then patch fields inside it. Keep offsets rather than pointers, since an
// append may move the storage. The setters do no bounds check, so the block has to be reserved
// first.
struct Out {
    std::vector<uint8_t> b;
    size_t at() const { return b.size(); }
    size_t zeros(size_t n) {
        size_t p = b.size();
        b.resize(p + n, 0);
        return p;
    }
    // n bytes of a recognisable pattern (fields nobody reads, so checksums see real bytes)
    size_t pattern(size_t n, uint8_t seed) {
        size_t p = b.size();
        // Bytes step by 7 and wrap at 256: seed 0x10 gives 0x10, 0x17, 0x1E.
        for (size_t i = 0; i < n; ++i) b.push_back(uint8_t(seed + i * 7));
        return p;
    }
    void i32(size_t at, int32_t v) { put_i32le(&b[at], v); }
    void u16(size_t at, uint16_t v) { put_u16le(&b[at], v); }
    void f32(size_t at, float v) { put_f32le(&b[at], v); }
    void raw(const void* p, size_t n) {
        b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    }
};

// Six 32-bit values, 24 bytes in all, in the order min x, max x, min y, max y, min z, max z.
void writeBox(Out& o, size_t at, const std::array<int32_t, 6>& box) {
    for (int k = 0; k < 6; ++k) o.i32(at + 4 * size_t(k), box[size_t(k)]);
}

// Appends one batch: a 40-byte head, or 48 when skinned, with its 16-bit indices straight after
// it. The head's offset goes to heads so that the caller can report it. The index count is stored
// in 16 bits, so a batch can hold at most 65535 indices.
void writeBatch(Out& o, const MdlBatch& bt, bool skinned, std::vector<size_t>* heads) {
    const size_t h = o.zeros(skinned ? 48 : 40);
    if (heads) heads->push_back(h);
    o.i32(h, bt.mesh);
    o.i32(h + 4, -1);
    o.u16(h + 8, uint16_t(bt.indices.size()));
    o.b[h + 12] = bt.strip;
    o.i32(h + 16, bt.firstVertex);
    o.i32(h + 20, bt.vertexRange);
    if (skinned) {
        if (bt.oldBones) {
            o.i32(h + 24, bt.bones.size() > 0 ? bt.bones[0] : 0);
            o.i32(h + 28, bt.bones.size() > 1 ? bt.bones[1] : 0);
        } else {
            // This form is a byte list from 24 on. It stops at 23 entries because 24 + 23 = 47 is
            // the byte that holds the count; the old form has just two 32-bit bone numbers.
            for (size_t k = 0; k < bt.bones.size() && k < 23; ++k) o.b[h + 24 + k] = bt.bones[k];
            o.b[h + 47] = uint8_t(bt.bones.size());
        }
    }
    for (uint16_t i : bt.indices) o.u16(o.zeros(2), i);
}

// Writes only the 32-byte group records with the lengths of their two lists. No batch offset is
// stored, so the batches have to follow in the same order: group by group, list 0 before list 1.
void writeGroups(Out& o, const std::vector<MdlGroup>& groups) {
    for (const MdlGroup& g : groups) {
        const size_t p = o.pattern(32, 0x41);
        o.i32(p, int32_t(0xCDCDCDCD));
        o.i32(p + 4, int32_t(g.lists[0].size()));
        o.i32(p + 8, int32_t(0xCDCDCDCD));
        o.i32(p + 12, int32_t(g.lists[1].size()));
    }
}

// Writes one detail level as a 136-byte head and a body. The body is built in its own buffer d
// because the head needs its final size. Offsets gathered on the way count from the start of d and
// are shifted once the body's place in the file is known.
void writeLevel(Out& o, const MdlRenderModel& rm, MdlOffsets* off) {
    const size_t head = o.pattern(136, 0x10);
    Out d;
    std::vector<size_t> batchHeads, meshAt;
    d.pattern(size_t(rm.leadCount) * 12, 0x21);
    const size_t segs = d.at();
    for (int32_t s = 0; s < rm.segmentCount; ++s) {
        const size_t p = d.pattern(72, uint8_t(0x30 + s));
        d.i32(p, int32_t(0xCDCDCDCD));
        // The count is zero in a skinned level, whose groups hang off one shared record instead,
        // and for a segment past the end of segmentGroups.
        const size_t groups =
            !rm.skinned && size_t(s) < rm.segmentGroups.size() ? rm.segmentGroups[size_t(s)].size() : 0;
        d.i32(p + 4, int32_t(groups));
        d.i32(p + 8, int32_t(0xCDCDCDCD));
        d.b[p + 68] = 0x77;
        d.b[p + 69] = 0x77;
        if (size_t(s) < rm.pivots.size())
            for (size_t a = 0; a < 3; ++a) {
                // The float's bits are copied unchanged into an integer field: -0.5 is stored as
                // 0xBF000000. The three values sit at 28, 32 and 36.
                uint32_t bits;
                std::memcpy(&bits, &rm.pivots[size_t(s)][a], 4);
                d.i32(p + 28 + 4 * a, int32_t(bits));
            }
    }
    (void)segs;
    if (rm.skinned) {
        // One 28-byte record carries the group count for the whole skinned level; the groups
        // follow it and then their batches.
        const size_t p = d.pattern(28, 0x51);
        d.i32(p + 4, int32_t(rm.skinGroups.size()));
        writeGroups(d, rm.skinGroups);
        for (const MdlGroup& g : rm.skinGroups)
            for (const auto& list : g.lists)
                for (const MdlBatch& bt : list) writeBatch(d, bt, true, &batchHeads);
    } else {
        // The group records of all segments come before the first batch. The whole of
        // segmentGroups is written here, but only segmentCount segments announce theirs, so the
        // list must not be longer than segmentCount.
        for (const auto& groups : rm.segmentGroups) writeGroups(d, groups);
        for (const auto& groups : rm.segmentGroups)
            for (const MdlGroup& g : groups)
                for (const auto& list : g.lists)
                    for (const MdlBatch& bt : list) writeBatch(d, bt, false, &batchHeads);
    }
    for (const MdlMesh& m : rm.meshes) {
        // Mesh records start from zeros, not the pattern, so a field not set below reads as 0.
        const size_t p = d.zeros(152);
        meshAt.push_back(p);
        put_u32le(&d.b[p + 16], m.flags);
        put_i16le(&d.b[p + 20], m.scaled);
        d.b[p + 22] = m.variantCount;
        d.b[p + 23] = m.variantSlot;
        d.i32(p + 24, int32_t(0xCDCDCDCD));
        // Three triples fill bytes 31 to 39: variant 2, component 2 lands at 31 + 6 + 2 = 39, just
        // before the variant textures at 40.
        for (int v = 0; v < 3; ++v)
            for (int c = 0; c < 3; ++c) d.b[p + 31 + 3 * size_t(v) + size_t(c)] = m.variants[v][c];
        for (int v = 0; v < 3; ++v) d.b[p + 40 + size_t(v)] = m.variantTextures[v];
        d.b[p + 43] = m.texture2;
        d.b[p + 50] = m.effect;
        d.b[p + 56] = m.textureMode;
        d.b[p + 57] = m.textureMode2;
        d.b[p + 58] = m.alpha;
        d.b[p + 60] = m.blendMode;
        d.b[p + 61] = m.companion;
        // The channel records are not evenly spaced (8, 8, then 12 bytes apart), hence the table.
        // Each takes its pair of bytes and then its speed.
        const size_t ch[4] = {80, 88, 96, 108};
        for (int k = 0; k < 4; ++k) {
            d.b[p + ch[k]] = m.channel[k][0];
            d.b[p + ch[k] + 1] = m.channel[k][1];
            d.b[p + ch[k] + 2] = m.channelSpeed[k];
        }
    }
    // Bone records go out as raw bytes. Their number is not written to the head, which only gets a
    // flag that they exist.
    for (const auto& bone : rm.bones) d.raw(bone.data(), bone.size());
    for (const MdlExtra& x : rm.extras) {
        const size_t p = d.pattern(88, 0x61);
        // Extras share the list with the batches, so their offsets come after those of the
        // ordinary batches of the level.
        batchHeads.push_back(p);
        d.i32(p + 28, int32_t(0xCDCDCDCD));
        d.i32(p + 48, x.mesh);
        d.i32(p + 52, -1);
        d.u16(p + 56, uint16_t(x.indices.size()));
        for (uint16_t i : x.indices) d.u16(d.zeros(2), i);
    }
    for (int32_t mesh : rm.overlays) {
        const size_t p = d.pattern(232, 0x71);
        d.i32(p + 128, mesh);
    }
    o.i32(head, int32_t(d.b.size()));
    o.i32(head + 8, int32_t(rm.meshes.size()));
    o.i32(head + 16, rm.segmentCount);
    o.i32(head + 24, rm.leadCount);
    // Bit 0 marks a skinned level and bit 1 the presence of bone records, so a skinned level with
    // bones has 3.
    put_u32le(&o.b[head + 80], (rm.skinned ? 1u : 0u) | (rm.bones.empty() ? 0u : 2u));
    o.i32(head + 96, int32_t(rm.extras.size()));
    o.i32(head + 104, int32_t(rm.overlays.size()));
    const size_t data = o.at();
    o.raw(d.b.data(), d.b.size());
    if (off) {
        off->levelHead.push_back(head);
        off->levelData.push_back(data);
        // Offsets within the body become file offsets: a batch at 300 in d, with the body at 1000,
        // is reported at 1300.
        for (size_t& h : batchHeads) h += data;
        for (size_t& m : meshAt) m += data;
        off->batchHeads.push_back(batchHeads);
        off->meshes.push_back(meshAt);
    }
}

// Writes the collision block: a 136-byte head, then the points, normals and polygons of all parts,
// the part records, the rec12 records, the planes and the volume records. Parts and volumes hold
// counts but no offsets, so each pool has to run in the order of c.parts.
void writeCollision(Out& o, const MdlCollision& c, MdlOffsets* off) {
    int32_t points = 0, polys = 0, normals = 0, volumes = 0, planes = 0;
    for (const MdlPart& p : c.parts) {
        points += p.points;
        polys += p.polygons;
        normals += p.normals;
        volumes += int32_t(p.volumes.size());
        // Explicit plane words decide the count when present; v.planes matters only for a volume
        // without them. The same choice is made again for the plane pool and the volume record,
        // and all three have to agree.
        for (const MdlVolume& v : p.volumes) planes += v.planeWords.empty() ? v.planes : int32_t(v.planeWords.size());
    }
    const size_t head = o.pattern(136, 0x81);
    Out d;
    size_t pointAt = d.pattern(size_t(points) * 8, 1), normalAt = d.pattern(size_t(normals) * 8, 2),
           polyAt = d.pattern(size_t(polys) * 44, 3);
    const auto place = [&d](size_t* at, const std::vector<uint8_t>& bytes, int32_t count, size_t size) {
        // Bytes are copied only when their length fits the count exactly; otherwise the pattern
        // stays. The position moves on either way, so the next part's data still lands in its own
        // slot.
        if (bytes.size() == size_t(count) * size) std::copy(bytes.begin(), bytes.end(), d.b.begin() + long(*at));
        *at += size_t(count) * size;
    };
    for (const MdlPart& p : c.parts) {
        place(&pointAt, p.pointBytes, p.points, 8);
        place(&normalAt, p.normalBytes, p.normals, 8);
        place(&polyAt, p.polygonBytes, p.polygons, 44);
    }
    for (const MdlPart& p : c.parts) {
        const size_t at = d.pattern(128, 4);
        d.i32(at + 4, p.points);
        d.i32(at + 12, p.polygons);
        d.i32(at + 20, p.normals);
        d.i32(at + 28, int32_t(p.volumes.size()));
        writeBox(d, at + 64, p.box);
    }
    d.pattern(size_t(c.rec12) * 12, 5);
    size_t planeAt = d.pattern(size_t(planes) * 16, 6);
    for (const MdlPart& p : c.parts)
        for (const MdlVolume& v : p.volumes) {
            if (v.planeWords.empty()) {
                // A volume without words keeps the pattern, but its 16 bytes per plane are stepped
                // over, or later volumes would write into its place.
                planeAt += size_t(v.planes) * 16;
                continue;
            }
            for (const auto& plane : v.planeWords)
                for (int32_t k = 0; k < 4; ++k, planeAt += 4) d.i32(planeAt, plane[size_t(k)]);
        }
    for (const MdlPart& p : c.parts)
        for (const MdlVolume& v : p.volumes) {
            const size_t at = d.pattern(96, 7);
            d.i32(at, v.type);
            writeBox(d, at + 48, v.box);
            d.i32(at + 72, v.planeWords.empty() ? v.planes : int32_t(v.planeWords.size()));
        }
    o.i32(head + 4, int32_t(d.b.size()));
    writeBox(o, head + 24, c.box);
    // The head has normals before polygons, while the part record has polygons first. The seven
    // counts sit 8 bytes apart, from head + 48 to head + 96.
    const int32_t counts[7] = {points, normals, polys, int32_t(c.parts.size()), c.rec12, planes, volumes};
    for (int k = 0; k < 7; ++k) o.i32(head + 48 + 8 * size_t(k), counts[k]);
    if (off) {
        off->collisionHead = head;
        off->collisionData = o.at();
    }
    o.raw(d.b.data(), d.b.size());
}

}  // namespace

// Writes the whole model in file order: a 236-byte head, points, textures, collision, vertices,
// levels, register names and matrices, then the optional light points, tangents and occluders. The
// counts in the head are taken from the vectors, so they match what follows. When off is given it
// collects the file offsets of blocks; its per-level lists are appended to, so pass a fresh one.
std::vector<uint8_t> mdl_Write(const MdlFile& f, MdlOffsets* off) {
    Out o;
    o.pattern(236, 0x90);
    o.b[0] = 'G';
    o.b[1] = 'P';
    o.b[2] = uint8_t(f.kind);
    o.b[3] = f.version;
    o.i32(4, f.limit);
    // One bit for each optional block at the end: light points 1, tangents 2, occluders 4. A file
    // with all three has 7.
    o.b[24] = uint8_t((f.lightPoints ? 1 : 0) | (f.tangents ? 2 : 0) | (f.occluders.empty() ? 0 : 4));
    o.i32(28, int32_t(f.levels.size()));
    o.i32(96, f.radius);
    o.i32(136, int32_t(f.vertices.size()));
    o.i32(176, int32_t(f.points.size()));
    o.i32(188, int32_t(f.ctrlRegs.size()));
    o.i32(196, int32_t(f.matrices.size()));
    o.i32(208, int32_t(f.occluders.size()));

    for (const MdlPoint& p : f.points) {
        const size_t at = o.pattern(48, 0xA1);
        o.i32(at, p.x);
        o.i32(at + 4, p.y);
        o.i32(at + 8, p.z);
        o.i32(at + 24, p.bone);
        // The field is cleared first, since pattern bytes left behind a short name would read as
        // part of it.
        std::memset(&o.b[at + 32], 0, 16);
        putFixedField(&o.b[at + 32], "model point name", p.name, 15);
    }
    // The texture count is stored here, right in front of the records, not in the head with the
    // others.
    o.i32(o.zeros(4), int32_t(f.textures.size()));
    for (const MdlTexture& t : f.textures) {
        const size_t at = o.zeros(60);
        putFixedField(&o.b[at], "model texture name", t.name, 15);
        putFixedField(&o.b[at + 16], "model texture second name", t.second, 19);
        put_i16le(&o.b[at + 36], t.id);
        put_i16le(&o.b[at + 38], t.flags);
        put_i16le(&o.b[at + 40], 64);
        put_i16le(&o.b[at + 42], 64);
        o.i32(at + 44, int32_t(0xCDCDCDCD));
        o.i32(at + 48, int32_t(0xCDCDCDCD));
    }
    writeCollision(o, f.collision, off);

    if (off) off->vertices = o.at();
    // Each stored vertex gets four pad bytes in its middle. For 'M' they follow position and
    // normal at 24, turning the 40 bytes of mdl_VertexM into 44; for 'P' they come at 40, turning
    // 56 into 60. A vertex must be at least keep bytes long, or the copy would read past its end.
    const size_t keep = f.kind == 'M' ? 24 : f.kind == 'S' ? 28 : 40;
    for (const auto& v : f.vertices) {
        o.raw(v.data(), keep);
        for (int k = 0; k < 4; ++k) o.b.push_back(f.padByte);
        o.raw(v.data() + keep, v.size() - keep);
    }
    for (const MdlRenderModel& rm : f.levels) writeLevel(o, rm, off);

    if (off) off->ctrlRegs = o.at();
    for (const std::string& name : f.ctrlRegs) {
        const size_t at = o.pattern(44, 0xB1);
        std::memset(&o.b[at], 0, 16);
        putFixedField(&o.b[at], "model control register name", name, 15);
        o.i32(at + 16, -1);
    }
    for (const auto& m : f.matrices)
        for (float x : m) o.f32(o.zeros(4), x);

    if (f.lightPoints) {
        if (off) off->lightPoints = o.at();
        // A fixed 60 bytes and 48 per channel: two channels give 156. The 8-byte header in front
        // is not counted.
        const size_t size = 60 + f.lightChannels.size() * 48;
        const size_t h = o.zeros(8);
        o.i32(h, f.lightVersion);
        o.i32(h + 4, int32_t(size));
        const size_t at = o.pattern(size, 0xC1);
        o.i32(at + 36, int32_t(f.lightChannels.size()));
        for (size_t i = 0; i < f.lightChannels.size(); ++i) {
            o.b[at + 60 + 48 * i] = f.lightChannels[i][0];
            o.b[at + 61 + 48 * i] = f.lightChannels[i][1];
        }
    }
    if (f.tangents) {
        if (off) off->tangents = o.at();
        const size_t h = o.zeros(16);
        // The size word is written as the caller set it, not computed from the data. With no
        // tangent data given, the block holds 24 pattern bytes per vertex.
        o.i32(h + 4, f.tangentSizeWord);
        if (f.tangentData.empty()) o.pattern(f.vertices.size() * 24, 0xD1);
        else o.raw(f.tangentData.data(), f.tangentData.size());
    }
    if (!f.occluders.empty()) {
        if (off) off->occluders = o.at();
        // The 60-byte heads of all occluders come first, then the contents occluder by occluder:
        // vertices, planes, faces.
        for (const MdlOccluder& oc : f.occluders) {
            const size_t at = o.pattern(60, 0xE1);
            o.b[at] = oc.kind;
            o.b[at + 1] = oc.cellA;
            o.b[at + 2] = oc.cellB;
            o.i32(at + 20, int32_t(oc.vertices.size()));
            o.i32(at + 28, int32_t(oc.planes.size()));
            o.i32(at + 36, int32_t(oc.faces.size()));
        }
        for (const MdlOccluder& oc : f.occluders) {
            for (const auto& v : oc.vertices)
                for (float x : v) o.f32(o.zeros(4), x);
            for (const auto& p : oc.planes)
                for (float x : p) o.f32(o.zeros(4), x);
            for (const auto& face : oc.faces) {
                // A face takes 12 bytes: vertex at 0, plane at 3 and three edge words at 4, 6 and
                // 8; the rest stays zero.
                const size_t at = o.zeros(12);
                o.b[at] = face.vertex;
                o.b[at + 3] = face.plane;
                for (int e = 0; e < 3; ++e) o.u16(at + 4 + 2 * size_t(e), face.edges[e]);
            }
        }
    }
    return o.b;
}

// A 40-byte vertex for kind 'M': position at 0, normal at 12, texture coordinates at 24 and a
// second set at 32 that is twice the first.
std::vector<uint8_t> mdl_VertexM(const float pos[3], const float normal[3], float u, float v) {
    std::vector<uint8_t> out(40);
    for (int k = 0; k < 3; ++k) {
        put_f32le(&out[4 * size_t(k)], pos[k]);
        put_f32le(&out[12 + 4 * size_t(k)], normal[k]);
    }
    put_f32le(&out[24], u);
    put_f32le(&out[28], v);
    put_f32le(&out[32], u * 2);
    put_f32le(&out[36], v * 2);
    return out;
}

// A 56-byte vertex for kind 'P': position at 0, three weights at 12, four bone bytes at 24, normal
// at 28 and the two coordinate sets at 40 and 48. mdl_Write adds the pad bytes, so they are left
// out here.
std::vector<uint8_t> mdl_VertexP(const float pos[3], const float weights[3], const uint8_t bones[4],
                                 const float normal[3], float u, float v) {
    std::vector<uint8_t> out(56);
    for (int k = 0; k < 3; ++k) {
        put_f32le(&out[4 * size_t(k)], pos[k]);
        put_f32le(&out[12 + 4 * size_t(k)], weights[k]);
        put_f32le(&out[28 + 4 * size_t(k)], normal[k]);
    }
    std::memcpy(&out[24], bones, 4);
    put_f32le(&out[40], u);
    put_f32le(&out[44], v);
    put_f32le(&out[48], u * 2);
    put_f32le(&out[52], v * 2);
    return out;
}

namespace {

// The corners of side s (0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z) in cyclic order as cube vertex
// numbers (bit 0 x, bit 1 y, bit 2 z set for the + side).
std::array<uint8_t, 4> sideCorners(int s) {
    // u and v are the two other axes in cyclic order. Side 0 gives corners 1, 3, 7, 5; side 1
    // starts as 0, 2, 6, 4 and the swap turns it into 0, 4, 6, 2.
    const int axis = s / 2, u = (axis + 1) % 3, v = (axis + 2) % 3;
    const int fixed = (s % 2 == 0) ? (1 << axis) : 0;
    const int uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::array<uint8_t, 4> c{};
    for (int k = 0; k < 4; ++k) c[size_t(k)] = uint8_t(fixed | (uv[k][0] << u) | (uv[k][1] << v));
    if (s % 2) std::swap(c[1], c[3]);  // every side wound the same way seen from outside
    return c;
}

// Packs an edge with the smaller vertex in the low byte, the larger in the high byte and bit 15
// set when it runs from small to large. Going 1 to 3 gives 0x8301 and 3 to 1 gives 0x0301, so two
// faces that run along an edge in opposite directions differ only in that bit. Vertex numbers have
// to stay below 128 to leave the bit free.
uint16_t edge(uint8_t from, uint8_t to) {
    const uint8_t lo = from < to ? from : to, hi = from < to ? to : from;
    return uint16_t(lo | (hi << 8) | (from == lo ? 0x8000 : 0));
}

// Packs 24 vertices, four per side, because a corner needs a different normal on each side it
// belongs to. The cube has half size h and is moved by cy along y. Skinned vertices put their
// whole weight on the first entry of bones, which must then point to four bytes; for unskinned
// ones it may be null.
std::vector<uint8_t> boxVertices(float h, float cy, int32_t side, const uint8_t* bones, bool skinned) {
    (void)side;
    std::vector<uint8_t> all;
    const float normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int s = 0; s < 6; ++s) {
        const auto c = sideCorners(s);
        for (int k = 0; k < 4; ++k) {
            const float pos[3] = {(c[size_t(k)] & 1) ? h : -h, ((c[size_t(k)] & 2) ? h : -h) + cy,
                                  (c[size_t(k)] & 4) ? h : -h};
            std::vector<uint8_t> v;
            if (skinned) {
                const float w[3] = {1, 0, 0};
                v = mdl_VertexP(pos, w, bones, normals[s], uvs[k][0], uvs[k][1]);
            } else {
                v = mdl_VertexM(pos, normals[s], uvs[k][0], uvs[k][1]);
            }
            all.insert(all.end(), v.begin(), v.end());
        }
    }
    return all;
}

// Two triangles per side over the vertex order of boxVertices, 36 indices in all. With base 24, a
// second box starts at 24, 25, 26.
std::vector<uint16_t> boxIndices(uint16_t base) {
    std::vector<uint16_t> idx;
    for (uint16_t s = 0; s < 6; ++s)
        for (uint16_t k : {0, 1, 2, 0, 2, 3}) idx.push_back(uint16_t(base + s * 4 + k));
    return idx;
}

// The byte count has to be a multiple of size, or the last slice would run past the end.
void splitVertices(MdlFile& f, const std::vector<uint8_t>& bytes, size_t size) {
    for (size_t at = 0; at < bytes.size(); at += size)
        f.vertices.emplace_back(bytes.begin() + long(at), bytes.begin() + long(at + size));
}

}  // namespace

MdlOccluder mdl_CubeOccluder(float h) { return mdl_BoxOccluder({-h, -h, -h}, {h, h, h}); }

MdlOccluder mdl_QuadPortal(float x, float y0, float y1, float z0, float z1, uint8_t kind, uint8_t cellA, uint8_t cellB,
                           float nx) {
    MdlOccluder o;
    o.kind = kind;
    o.cellA = cellA;
    o.cellB = cellB;
    if (nx < 0) std::swap(y0, y1);  // wound the same way seen from the side the normal points to
    o.vertices = {{x, y0, z0}, {x, y1, z0}, {x, y1, z1}, {x, y0, z1}};
    // The offset makes normal . p + d zero on the quad: nx = -1 at x = -4 gives d = -4, and 4 - 4
    // = 0. For a unit normal nx has to be 1 or -1.
    o.planes.push_back({nx, 0, 0, -nx * x});
    // The two triangles share the diagonal 0-2, stored in opposite directions, and both lie on
    // plane 0.
    o.faces.push_back({0, 0, {edge(0, 1), edge(1, 2), edge(2, 0)}});
    o.faces.push_back({0, 0, {edge(0, 2), edge(2, 3), edge(3, 0)}});
    return o;
}

// Corner i uses the same bit numbering as sideCorners, so those corner numbers index straight into
// vertices. Each side adds one plane and two triangles: 8 vertices, 6 planes and 12 faces.
MdlOccluder mdl_BoxOccluder(const std::array<float, 3>& lo, const std::array<float, 3>& hi) {
    MdlOccluder o;
    for (int i = 0; i < 8; ++i)
        o.vertices.push_back({(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]});
    const float normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int s = 0; s < 6; ++s) {
        // Normals point outwards, so points inside come out negative. With a low x of -3.9, side 1
        // gets d = -3.9, and on that wall 3.9 - 3.9 = 0.
        const float d = (s % 2 == 0) ? -hi[size_t(s / 2)] : lo[size_t(s / 2)];
        o.planes.push_back({normals[s][0], normals[s][1], normals[s][2], d});
        const auto c = sideCorners(s);
        o.faces.push_back({c[0], uint8_t(s), {edge(c[0], c[1]), edge(c[1], c[2]), edge(c[2], c[0])}});
        o.faces.push_back({c[0], uint8_t(s), {edge(c[0], c[2]), edge(c[2], c[3]), edge(c[3], c[0])}});
    }
    return o;
}

// The planes of a box in 16.16 fixed point with outward normals, in the order max x, min x, max y,
// min y, max z, min z. A max x of 0x20000 gives {0x10000, 0, 0, -0x20000}, which is zero on that
// face and negative inside.
std::vector<std::array<int32_t, 4>> mdl_BoxPlanes(const std::array<int32_t, 6>& b) {
    constexpr int32_t one = 0x10000;
    return {{one, 0, 0, -b[1]}, {-one, 0, 0, b[0]}, {0, one, 0, -b[3]},
            {0, -one, 0, b[2]}, {0, 0, one, -b[5]}, {0, 0, -one, b[4]}};
}

void mdl_SetBoxPolygons(MdlPart& part, const std::array<int32_t, 6>& b) {
    // Corner k has bit 0 for max x, bit 1 for max y, bit 2 for max z; points are 8.8 fixed.
    const auto corner = [&b](int32_t k, int32_t axis) { return b[size_t(2 * axis + ((k >> axis) & 1))]; };
    part.points = 8;
    part.pointBytes.assign(64, 0);
    for (int32_t k = 0; k < 8; ++k)
        for (int32_t a = 0; a < 3; ++a)
            put_u16le(&part.pointBytes[size_t(8 * k + 2 * a)], uint16_t(int16_t(corner(k, a) >> 8)));
    // Each face: its axis, its side, and its four corners round it; the normal's last word names the
    // plane the crossing is tested in (1 x-y, 2 x-z, 4 y-z).
    struct Face {
        int32_t axis, side, c[4];
    };
    static constexpr Face kFaces[6] = {{0, 1, {1, 3, 7, 5}}, {0, 0, {0, 4, 6, 2}}, {1, 1, {2, 6, 7, 3}},
                                       {1, 0, {0, 1, 5, 4}}, {2, 1, {4, 5, 7, 6}}, {2, 0, {0, 2, 3, 1}}};
    // Indexed by the face's axis, this picks the plane of the two other axes, in which the face
    // keeps its full area; in either other plane it would shrink to a line.
    static constexpr int16_t kProjection[3] = {4, 2, 1};
    part.normals = 6;
    part.polygons = 12;
    part.normalBytes.assign(48, 0);
    part.polygonBytes.assign(12 * 44, 0);
    for (size_t f = 0; f < 6; ++f) {
        const Face& face = kFaces[f];
        uint8_t* n = &part.normalBytes[8 * f];
        // 16384 stands for 1.0 in these 16-bit normals; the words of the other two axes stay zero.
        put_u16le(n + 2 * size_t(face.axis), uint16_t(face.side ? 16384 : -16384));
        put_u16le(n + 6, uint16_t(kProjection[face.axis]));
        const int32_t plane = b[size_t(2 * face.axis + face.side)];
        const int32_t tris[2][3] = {{face.c[0], face.c[1], face.c[2]}, {face.c[0], face.c[2], face.c[3]}};
        for (size_t t = 0; t < 2; ++t) {
            uint8_t* poly = &part.polygonBytes[44 * (2 * f + t)];
            for (size_t v = 0; v < 3; ++v) put_u16le(poly + 2 * v, uint16_t(tris[t][v]));
            put_u16le(poly + 6, uint16_t(f));
            put_i32le(poly + 8, face.side ? -plane : plane);  // normal . p / 1.0 + offset is 0 on the face
            for (size_t a = 0; a < 3; ++a) {
                // The triangle's bounds on each axis go out as a low and high pair at 12, 20 and
                // 28, still in 16.16. Along the face's own axis the two are equal.
                int32_t lo = INT32_MAX, hi = INT32_MIN;
                for (int32_t v : tris[t])
                    lo = std::min(lo, corner(v, int32_t(a))), hi = std::max(hi, corner(v, int32_t(a)));
                put_i32le(poly + 12 + 8 * a, lo);
                put_i32le(poly + 16 + 8 * a, hi);
            }
        }
    }
}

// A cube of half size h with one texture, two detail levels, one collision part and a matching
// occluder. Several other samples start from it and change what they need, so a change here
// reaches them too.
MdlFile mdl_SampleBox(float h, const std::string& textureName) {
    MdlFile f;
    f.kind = 'M';
    f.textures.push_back({textureName, "", 1, 0});
    splitVertices(f, boxVertices(h, 0, 0, nullptr, false), 40);
    const int32_t fixed = int32_t(h * 65536);
    MdlPart part;
    part.points = 8;
    part.polygons = 6;
    // Only counts are given for points, polygons and normals, so writeCollision leaves its pattern
    // in those pools. mdl_SetBoxPolygons supplies real geometry where it is needed.
    part.normals = 6;
    part.box = {-fixed, fixed, -fixed, fixed, -fixed, fixed};
    part.volumes.push_back({0, {-fixed, fixed, -fixed, 2 * fixed, -fixed, fixed}, 6, {}});
    f.collision.parts.push_back(part);
    f.collision.box = part.box;
    MdlMesh mesh;
    mesh.textureMode = 2;
    mesh.variantTextures[0] = mesh.variantTextures[1] = mesh.variantTextures[2] = 1;
    mesh.variants[0][0] = mesh.variants[0][1] = mesh.variants[0][2] = 255;
    const std::vector<uint16_t> all = boxIndices(0);
    MdlRenderModel lod0;
    lod0.segmentCount = 1;
    MdlBatch whole;
    whole.indices = all;
    // The distance from the first vertex used to the last: 24 - 1.
    whole.vertexRange = 23;
    lod0.segmentGroups = {{MdlGroup{}}};
    lod0.segmentGroups[0][0].lists[0].push_back(whole);
    lod0.meshes.push_back(mesh);
    MdlRenderModel lod1 = lod0;
    MdlBatch a, b;
    // The second level draws the same 12 triangles in two batches of 18 indices, three sides each.
    a.indices.assign(all.begin(), all.begin() + 18);
    b.indices.assign(all.begin() + 18, all.end());
    a.vertexRange = b.vertexRange = 23;
    lod1.segmentGroups[0][0].lists[0] = {a, b};
    f.levels = {lod0, lod1};
    f.occluders.push_back(mdl_CubeOccluder(h));
    return f;
}

// Draws a list of axis-aligned boxes, each a low and a high corner, in one batch. Only the drawn
// geometry follows boxes: the collision and the occluder stay those of the cube of half size h.
// Indices are 16 bits with 24 vertices a box, so 2730 boxes is the limit.
MdlFile mdl_SampleBoxesModel(float h, const std::vector<std::array<std::array<float, 3>, 2>>& boxes,
                             const std::string& textureName) {
    MdlFile f = mdl_SampleBox(h, textureName);
    f.vertices.clear();
    const float normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    MdlBatch whole;
    for (size_t b = 0; b < boxes.size(); ++b) {
        const auto& [lo, hi] = boxes[b];
        for (int s = 0; s < 6; ++s) {
            const auto c = sideCorners(s);
            for (int k = 0; k < 4; ++k) {
                float pos[3];
                for (int a = 0; a < 3; ++a) pos[a] = (c[size_t(k)] >> a & 1) ? hi[size_t(a)] : lo[size_t(a)];
                f.vertices.push_back(mdl_VertexM(pos, normals[s], uvs[k][0], uvs[k][1]));
            }
        }
        const std::vector<uint16_t> idx = boxIndices(uint16_t(b * 24));
        whole.indices.insert(whole.indices.end(), idx.begin(), idx.end());
    }
    whole.vertexRange = int32_t(boxes.size() * 24 - 1);
    // The second level's batches were cut for the old cube's vertices, so that level is dropped.
    f.levels.resize(1);
    f.levels[0].segmentGroups[0][0].lists[0] = {whole};
    return f;
}

MdlFile mdl_SampleHingedBox(const std::string& textureName) {
    MdlFile f = mdl_SampleBox(0.5f, textureName);
    f.levels.resize(1);
    MdlRenderModel& rm = f.levels[0];
    rm.segmentCount = 3;
    // The three segments get copies of the same cube batch; their pivots and bone records set them
    // apart.
    rm.segmentGroups.resize(3, rm.segmentGroups[0]);
    // The leaf's pivot lies on the cube's edge at x = -0.5, z = 0.5, so it turns about that edge
    // and not its middle.
    rm.pivots = {{0, 0, 0}, {-0.5f, 0, 0.5f}, {0, 0, 0}};
    // Name 0 of the register list, the one the leaf's channel refers to by its binding number.
    f.ctrlRegs = {"DOOR_00"};
    rm.bones.assign(3, std::array<uint8_t, 92>{});
    for (uint8_t i = 0; i < 3; ++i) {
        rm.bones[i][4] = i == 0 ? 255 : 0;  // parent: none for the body, else the body
        rm.bones[i][5] = i;                 // pose index
    }
    // The leaf: channel rotation, the y channel (at 12) driven by binding 0 from 0 to 0x1000.
    put_u32le(rm.bones[1].data(), 0x1 | 0x4);
    rm.bones[1][12] = 113;
    rm.bones[1][13] = 0;
    put_u16le(rm.bones[1].data() + 18, 0x1000);
    // The barrel: spin, z rate (at 20) one turn a second.
    put_u32le(rm.bones[2].data(), 0x2);
    put_f32le(rm.bones[2].data() + 20, 1.0f);
    return f;
}

namespace {

// One textured mesh of double-sided quads (each four corners, uv (0,0) (1,0) (1,1) (0,1)) in one
// segment batch.
MdlFile quadModel(const std::vector<std::array<std::array<float, 3>, 4>>& quads, const std::string& textureName) {
    MdlFile f;
    f.kind = 'M';
    f.textures.push_back({textureName, "", 1, 0});
    MdlBatch batch;
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& q : quads) {
        const float e1[3] = {q[1][0] - q[0][0], q[1][1] - q[0][1], q[1][2] - q[0][2]};
        const float e2[3] = {q[3][0] - q[0][0], q[3][1] - q[0][1], q[3][2] - q[0][2]};
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        // The normal is the cross product of the edges leaving corner 0. A quad without area has
        // length 0 and gets a zero normal instead of a division by zero.
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (float& c : n) c = len > 0 ? c / len : 0;
        const uint16_t base = uint16_t(f.vertices.size());
        for (int k = 0; k < 4; ++k) f.vertices.push_back(mdl_VertexM(q[size_t(k)].data(), n, uv[k][0], uv[k][1]));
        // The second pair of triangles repeats the first with reversed winding, so the quad shows
        // from behind too. Both sides share the four vertices and so the same normal.
        for (uint16_t i : {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}) batch.indices.push_back(uint16_t(base + i));
    }
    batch.vertexRange = int32_t(f.vertices.size()) - 1;
    MdlMesh mesh;
    mesh.textureMode = 2;
    mesh.variantTextures[0] = mesh.variantTextures[1] = mesh.variantTextures[2] = 1;
    mesh.variants[0][0] = mesh.variants[0][1] = mesh.variants[0][2] = 255;
    MdlRenderModel level;
    level.segmentCount = 1;
    level.segmentGroups = {{MdlGroup{}}};
    level.segmentGroups[0][0].lists[0].push_back(batch);
    level.meshes.push_back(mesh);
    f.levels = {level};
    return f;
}

}  // namespace

// Three square quads through the origin, one across each axis, so the sprite never turns edge-on
// as a whole.
MdlFile mdl_SkySprite(float h, const std::string& textureName) {
    MdlFile f = quadModel({{{{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}}},
                           {{{0, -h, -h}, {0, -h, h}, {0, h, h}, {0, h, -h}}},
                           {{{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}}}},
                          textureName);
    f.ctrlRegs = {"UPL_INTENSITY"};
    return f;
}

// Two upright quads crossed at the y axis, standing on y = 0 and 2w wide. The corners start at the
// top, so v is 0 at height and 1 on the ground.
MdlFile mdl_FoliagePlant(float w, float height, const std::string& textureName) {
    return quadModel({{{{-w, height, 0}, {w, height, 0}, {w, 0, 0}, {-w, 0, 0}}},
                      {{{0, height, -w}, {0, height, w}, {0, 0, w}, {0, 0, -w}}}},
                     textureName);
}

MdlFile mdl_SampleBuilding(const std::string& textureName) {
    MdlFile f = mdl_SampleBox(4.0f, textureName);
    const int32_t h = 4 << 16;
    // Adds parts 1 and 2, the halves of the cube on either side of x = 0; part 0 from
    // mdl_SampleBox stays. The part positions match the cell numbers that the portals below name,
    // so the order counts.
    for (int cell = 1; cell <= 2; ++cell) {
        MdlPart part;
        const int32_t x0 = cell == 1 ? -h : 0, x1 = cell == 1 ? 0 : h;
        part.box = {x0, x1, -h, h, -h, h};
        part.volumes.push_back({8, {x0, x1, -h, h, -h, h}, 6, {}});
        f.collision.parts.push_back(part);
    }
    f.occluders.clear();
    // At 3.9 the occluder lies just within the walls, which stand at 4.
    f.occluders.push_back(mdl_BoxOccluder({-3.9f, -3.9f, -3.9f}, {3.9f, 3.9f, 3.9f}));
    // An opening in the x = -4 wall between cells 1 and 0, facing -x; the next one joins cells 1
    // and 2 at x = 0.
    f.occluders.push_back(mdl_QuadPortal(-4, -1, 1, -4, -1, 2, 1, 0, -1));
    f.occluders.push_back(mdl_QuadPortal(0, -1, 1, -4, -1, 3, 1, 2, 1));
    return f;
}

// Three unit cubes centred at y = 0, 1 and 2 form a touching column, each following a bone of its
// own. The batch lists bones 0, 1, 2, so a vertex's bone byte is the same number whether read as a
// place in that list or as a bone.
MdlFile mdl_SampleSkinned(const std::string& textureName) {
    MdlFile f;
    f.kind = 'P';
    f.textures.push_back({textureName, "", 1, 0});
    MdlBatch batch;
    for (uint8_t bone = 0; bone < 3; ++bone) {
        const uint8_t bones[4] = {bone, 0, 0, 0};
        splitVertices(f, boxVertices(0.5f, float(bone), 0, bones, true), 56);
        const auto idx = boxIndices(uint16_t(bone * 24));
        batch.indices.insert(batch.indices.end(), idx.begin(), idx.end());
    }
    batch.vertexRange = 72;
    batch.bones = {0, 1, 2};
    f.collision.parts.push_back(MdlPart{});
    MdlRenderModel lod;
    lod.skinned = true;
    lod.segmentCount = 3;
    lod.skinGroups = {MdlGroup{}};
    lod.skinGroups[0].lists[0].push_back(batch);
    MdlMesh mesh;
    mesh.textureMode = 2;
    mesh.variantTextures[0] = mesh.variantTextures[1] = mesh.variantTextures[2] = 1;
    lod.meshes.push_back(mesh);
    f.levels = {lod};
    return f;
}

MdlFile mdl_SampleVariantBox(const std::string& texture0, const std::string& texture1, const std::string& texture2) {
    MdlFile f = mdl_SampleBox(1.0f, texture0);
    f.textures.push_back({texture1, "", 2, 0});
    f.textures.push_back({texture2, "", 3, 0});
    for (MdlRenderModel& lod : f.levels)
        for (MdlMesh& m : lod.meshes) {
            // Variant v uses texture v + 1, matching the ids 1, 2 and 3 in the texture list. The
            // variant colours are all 255, so the variants differ in texture alone.
            for (uint8_t v = 0; v < 3; ++v) m.variantTextures[v] = uint8_t(v + 1);
            std::memset(m.variants, 255, sizeof m.variants);
        }
    return f;
}

MdlFile mdl_SampleScrollBox(const std::string& textureName, uint8_t speed) {
    MdlFile f = mdl_SampleBox(1.0f, textureName);
    // Both levels get the same channel and speed, so the motion does not depend on which level is
    // drawn.
    for (MdlRenderModel& lod : f.levels)
        for (MdlMesh& m : lod.meshes) {
            m.channel[0] = {16, 0};
            m.channelSpeed[0] = speed;
        }
    return f;
}

// A cube with two panes in front of its z = -1 side, overlapping for x from -0.4 to 0.4. Seen from
// the -z side, the far pane at z = -1.2 is listed before the near one at -1.5. The panes go into
// the group's second batch list, while the cube stays in the first.
MdlFile mdl_SampleTranslucent(const std::string& box, const std::string& far, const std::string& near) {
    MdlFile f = mdl_SampleBox(1.0f, box);
    f.levels.resize(1);
    f.textures.push_back({far, "", 2, 0});
    f.textures.push_back({near, "", 3, 0});
    MdlRenderModel& lod = f.levels[0];
    const float normal[3] = {0, 0, -1};
    const float panes[2][3] = {{-0.8f, 0.4f, -1.2f}, {-0.4f, 0.8f, -1.5f}};  // x0, x1, z
    for (int i = 0; i < 2; ++i) {
        const int32_t first = int32_t(f.vertices.size());
        const float x0 = panes[i][0], x1 = panes[i][1], z = panes[i][2];
        const float corners[4][4] = {{x0, -0.6f, 0, 1}, {x1, -0.6f, 1, 1}, {x1, 0.6f, 1, 0}, {x0, 0.6f, 0, 0}};
        for (const auto& c : corners) {
            const float pos[3] = {c[0], c[1], z};
            f.vertices.push_back(mdl_VertexM(pos, normal, c[2], c[3]));
        }
        MdlMesh pane;
        pane.textureMode = 2;
        pane.textureMode2 = 1;  // alpha from the mesh
        pane.alpha = 128;
        pane.blendMode = 2;
        for (uint8_t v = 0; v < 3; ++v) pane.variantTextures[v] = uint8_t(i + 2);
        std::memset(pane.variants, 255, sizeof pane.variants);
        lod.meshes.push_back(pane);
        MdlBatch batch;
        // Mesh 0 belongs to the cube, so pane i uses mesh i + 1 and texture id i + 2.
        batch.mesh = i + 1;
        batch.indices = {0, 2, 1, 0, 3, 2};  // clockwise as seen from the camera
        // The pane's indices count from here: 24 for the first pane, 28 for the second.
        batch.firstVertex = first;
        batch.vertexRange = 3;
        lod.segmentGroups[0][0].lists[1].push_back(batch);
    }
    return f;
}

// A 'P' model that uses every block: points, two textures, a collision part with a volume,
// 72 vertices, two skinned levels with bone records, an extra batch and an overlay, three
// register bindings, a matrix, light points, a tangent stream and a cube occluder.
MdlFile mdl_SampleRich() {
    MdlFile f = mdl_SampleSkinned("RICH.TGA");
    f.points.push_back({0x10000, 0, 0, 1, "muzzle"});
    f.textures.push_back({"SECOND.TGA", "", 7, 0});
    MdlPart part;
    part.points = 2;
    part.polygons = 1;
    part.normals = 1;
    part.volumes.push_back({4, {0, 1, 0, 1, 0, 1}, 2, {}});
    f.collision.parts = {part};
    f.collision.rec12 = 1;
    MdlRenderModel& lod = f.levels[0];
    lod.bones.assign(3, {});
    lod.bones[1][0] = 0x11;  // a channel pair at 36/37
    lod.bones[1][36] = 120;
    lod.bones[1][37] = 1;
    lod.meshes[0].channel[0] = {113, 2};
    lod.extras.push_back({0, {0, 1, 2}});
    lod.overlays.push_back(0);
    // push_back may move the levels and leave lod dangling, so changes through lod have to come
    // before this line.
    f.levels.push_back(lod);
    f.ctrlRegs = {"LOD_FADE_IN", "nosuch", "door_03"};
    f.matrices.push_back({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    f.lightPoints = true;
    f.lightChannels = {{114, 0}, {5, 9}};
    // No tangent bytes are set here, so mdl_Write fills the stream with 72 * 24 = 1728 pattern
    // bytes.
    f.tangents = true;
    f.occluders.push_back(mdl_CubeOccluder(1.0f));
    return f;
}

}  // namespace fixtures
