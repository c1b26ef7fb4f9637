// Particle drawing: camera-facing quads of every live emitter through one ring of 10,000 quads in a
// dynamic vertex buffer and a dynamic index buffer. Emitters whose screen boxes do not overlap are
// drawn far to near; overlapping ones are merged and their particles sorted by depth, far first.
// Quads are batched until the texture page changes or the ring is full.
//
// Vertex (28 bytes, format 0x1C2): position 3 x f32, diffuse u32 ARGB, specular u32 ARGB, u, v f32.
// Quad q (its number in the buffer) has corners 4q .. 4q + 3 at (-h, -h), (h, -h), (h, h), (-h, h)
// in its own plane and the six 16-bit indices 4q, 4q+1, 4q+2, 4q+2, 4q+3, 4q.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/mathf.h"
#include "gfx/ghw.h"
#include "gfx/material.h"
#include "particles/emitter_local.h"
#include "particles/pfx.h"
#include "particles/ptlmgr.h"
#include "particles/ptltex.h"
#include "platform/gfxdev.h"

namespace {
constexpr uint32_t kQuadVertexBytes = 4 * sizeof(ParticleVertex);
constexpr uint32_t kQuadIndexBytes = 6 * sizeof(uint16_t);

// Projects a particle-space point with the frame's view, projection and viewport: screen x and y
// in pixels, depth in the viewport's depth range.
void project(const _ParticleManager& m, const float p[3], float out[3]) {
    float v[3];
    ptl::transformPoint(v, m.view, p);
    float clip[4];
    for (int c = 0; c < 4; ++c)
        clip[c] =
            v[0] * m.projection[c] + v[1] * m.projection[4 + c] + v[2] * m.projection[8 + c] + m.projection[12 + c];
    const float w = std::fabs(clip[3]) < 1e-6f ? 1e-6f : clip[3];
    out[0] = float(m.viewport[0]) + (1.0f + clip[0] / w) * float(m.viewport[2]) * 0.5f;
    out[1] = float(m.viewport[1]) + (1.0f - clip[1] / w) * float(m.viewport[3]) * 0.5f;
    out[2] = m.depth_range[0] + (clip[2] / w) * (m.depth_range[1] - m.depth_range[0]);
}

uint8_t unitToByte(float v) { return uint8_t(std::clamp((v + 1.0f) * 127.5f, 0.0f, 255.0f)); }

// The roll about z times the camera's rotation.
void cameraCorners(ParticleEmitter* self, Particle* p, float out[9]) {
    const float* cam = self->manager->camera;
    const float r = p->roll * (ptl::kPi / 180.0f), c = std::cos(r), s = std::sin(r);
    // Rows of Rz: (c, s, 0), (-s, c, 0), (0, 0, 1).
    for (int k = 0; k < 3; ++k) {
        out[k] = c * cam[k] + s * cam[4 + k];
        out[3 + k] = -s * cam[k] + c * cam[4 + k];
        out[6 + k] = cam[8 + k];
    }
}

// Lanes for writing a quad with few wide stores (the compiler's vector extension: plain SSE or
// NEON, and scalar code elsewhere).
using Floats4 = float __attribute__((vector_size(16)));
using Words4 = uint32_t __attribute__((vector_size(16)));
using Shorts8 = uint16_t __attribute__((vector_size(16)));
static_assert(offsetof(Particle, pos) + 16 <= sizeof(Particle), "a particle's position is read as four lanes");

// The six indices of quads first .. first + quads - 1 of the ring: they depend on the quad's place
// alone, so a reservation's are written at once, four quads (three 16-byte stores) at a time.
void writeQuadIndices(uint16_t* out, int32_t first, int32_t quads) {
    const Shorts8 a = {0, 1, 2, 2, 3, 0, 4, 5}, b = {6, 6, 7, 4, 8, 9, 10, 10}, c = {11, 8, 12, 13, 14, 14, 15, 12};
    uint16_t base = uint16_t(4 * first);
    int32_t q = 0;
    for (; q + 4 <= quads; q += 4, out += 24, base = uint16_t(base + 16)) {
        const Shorts8 v0 = a + base, v1 = b + base, v2 = c + base;
        std::memcpy(out, &v0, 16);
        std::memcpy(out + 8, &v1, 16);
        std::memcpy(out + 16, &v2, 16);
    }
    for (; q < quads; ++q, out += 6, base = uint16_t(base + 4)) {
        const uint16_t six[6] = {base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 2), uint16_t(base + 3),
                                 base};
        std::memcpy(out, six, sizeof six);
    }
}

// One quad's 112 vertex bytes. Each vertex is two overlapping 16-byte stores: the position with
// a spare lane, then diffuse, specular, u and v over the spare lane. The corner sums are those of
// one float at a time ((centre -/+ a) -/+ b), so the bytes are the same.
[[gnu::always_inline]] inline void storeQuad(uint8_t* v, Floats4 centre, Floats4 a, Floats4 b, const Words4 tail[4]) {
    const Floats4 lo = centre - a, hi = centre + a;
    const Floats4 c0 = lo - b, c1 = hi - b, c2 = hi + b, c3 = lo + b;
    std::memcpy(v, &c0, 16);
    std::memcpy(v + 12, &tail[0], 16);
    std::memcpy(v + 28, &c1, 16);
    std::memcpy(v + 40, &tail[1], 16);
    std::memcpy(v + 56, &c2, 16);
    std::memcpy(v + 68, &tail[2], 16);
    std::memcpy(v + 84, &c3, 16);
    std::memcpy(v + 96, &tail[3], 16);
}
}  // namespace

// ---- emitter operations

void ParticleEmitter::BoundsSphere(float centre[3], float* radius) const {
    float half[3];
    for (int k = 0; k < 3; ++k)
        centre[k] = (bounds_min[k] + bounds_max[k]) * 0.5f, half[k] = bounds_max[k] - bounds_min[k];
    float r = 0.5f * std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
    *radius = r == 0 ? 0.01f : r;
}

void ParticleEmitter::QueueForDraw(int32_t drawPass) {
    if (drawPass != 0 || count <= 0) return;
    float c[3], r;
    BoundsSphere(c, &r);
    if (!pfx_SphereVisible(c, r)) return;
    manager->QueueEntry(this, c, r, count);
}

int32_t ParticleEmitter::WriteDepthKeys(ParticlePool* keys, int32_t stride, int32_t first) {
    if (!keys->Reserve(first + count) || stride < int32_t(sizeof(ParticleDepthKey))) return 0;
    const float* cam = manager->camera;
    auto* base = static_cast<uint8_t*>(keys->block);
    for (int32_t i = 0; i < count; ++i) {
        const Particle* p = At(i);
        const float d[3] = {p->pos[0] - cam[12], p->pos[1] - cam[13], p->pos[2] - cam[14]};
        reinterpret_cast<ParticleDepthKey*>(base + int64_t(first + i) * stride)->key = ptl::dot(d, manager->forward);
    }
    return count;
}

void ParticleEmitter::WriteVertices(int32_t drawPass, const uint32_t* indices, int32_t n) {
    WriteQuads(drawPass, indices, n, nullptr);
}

void ParticleEmitter::WriteQuads(int32_t drawPass, const uint32_t* indices, int32_t n, CornerMatrixFn corner) {
    if (drawPass != 0 || count <= 0 || n <= 0) return;
    // Scales above 1 would give a step of 0; the scale is kept within (0, 1].
    float lod = manager->lod_scale;
    if (!(lod > 0.0f)) lod = 1e-6f;
    if (lod > 1.0f) lod = 1.0f;
    const int32_t step = std::max(1, ptl::clampToInt(1.0 / double(lod)));
    // The usual case (camera-facing quads, every particle drawn, none ending with the frame) runs
    // a copy of the loop with those tests taken out.
    if (!corner && step == 1 && !(flags & PTL_ONEFRAME)) WriteQuadsAs<true>(indices, n, nullptr, 1);
    else WriteQuadsAs<false>(indices, n, corner, step);
}

template <bool kPlain>
void ParticleEmitter::WriteQuadsAs(const uint32_t* indices, int32_t n, CornerMatrixFn corner, int32_t step) {
    _ParticleManager& m = *manager;
    // Whether a particle survives the thinning (no division when every particle is drawn).
    auto kept = [step](const Particle* p) { return kPlain || step == 1 || p->seq % step == 0; };
    int32_t toDraw = 0;
    if (step == 1) {
        // Four at a time: each lane's comparison is 0 or all ones (-1).
        Words4 invalid = {};
        int32_t k = 0;
        for (; k + 4 <= n; k += 4) {
            Words4 v;
            std::memcpy(&v, indices + k, sizeof v);
            invalid += reinterpret_cast<Words4>(v >= uint32_t(count));
        }
        toDraw = k + int32_t(invalid[0] + invalid[1] + invalid[2] + invalid[3]);
        for (; k < n; ++k) toDraw += indices[k] < uint32_t(count);
    } else {
        for (int32_t k = 0; k < n; ++k)
            if (indices[k] < uint32_t(count) && kept(At(int32_t(indices[k])))) ++toDraw;
    }

    const bool childAtDeath = child && (flags & PTL_ONMYDEATH);
    const bool oneFrame = !kPlain && (flags & PTL_ONEFRAME), flipRand = flags & PTL_GFXFLIPRAND;
    const float shift[3] = {m.forward[0] * view_offset, m.forward[1] * view_offset, m.forward[2] * view_offset};
    const float bump = 0.577f * bump_scale;
    ParticleVertex* vp = nullptr;
    uint16_t* ip = nullptr;
    int32_t first = 0, chunk = 0, used = 0, remaining = toDraw;
    // Reservations hold at most the ring's capacity; a longer list takes several.
    auto reserve = [&] {
        chunk = std::min(remaining, m.capacity);
        used = 0;
        if (chunk > 0 && !m.ReserveQuads(chunk, &vp, &ip, &first)) vp = nullptr, ip = nullptr;
        if (ip) writeQuadIndices(ip, first, chunk);
    };
    if (remaining > 0) reserve();

    // The camera kind's corner matrix is kept while the roll does not change; its first two rows
    // are the quad's axes.
    float cm[9];
    Floats4 axisA = {}, axisB = {};
    float lastRoll = std::numeric_limits<float>::quiet_NaN();
    const ParticleTexture* lastTex = reinterpret_cast<const ParticleTexture*>(this);  // matches no texture
    // Texture corners (left, top), (right, top), (right, bottom), (left, bottom) as bits, in the last two lanes.
    Words4 uvTail[4] = {};
    // The graphic of the last particle: its first frame, and whether it flips through frames.
    const ParticleGraphic* lastGraphic = nullptr;
    const ParticleTexture* stillTex = nullptr;
    ParticlePage* stillPage = nullptr;
    bool flips = false;
    uint32_t tables = 0;
    const Floats4 shiftLanes = {shift[0], shift[1], shift[2], 0.0f};
    const Words4 xyzMask = {~0u, ~0u, ~0u, 0u};
    // Held here: the stores to the records below could otherwise be taken to change them.
    const uint32_t live = uint32_t(count), lit = light;
    uint8_t* const records = particles;
    ParticlePage* currentPage = m.current_page;  // only SelectPage below changes it
    const int64_t stride = record_size;

    for (int32_t k = 0; k < n; ++k) {
        if (indices[k] >= live) continue;
        const int32_t index = int32_t(indices[k]);
        Particle* p = reinterpret_cast<Particle*>(records + index * stride);
        if (oneFrame) {
            p->life = 0;
            if (childAtDeath) ChildAt(index)->countdown = 0;
        }
        if (!kept(p)) continue;

        const ParticleGraphic* g = p->graphic;
        if (g != lastGraphic) {
            lastGraphic = g;
            stillTex = g ? g->frames[0] : nullptr;
            stillPage = stillTex ? stillTex->page : nullptr;
            flips = g && g->flip_frames > 1;
            tables = ptl::graphicTables(g);
        }
        const ParticleTexture* tex = stillTex;
        ParticlePage* page = stillPage;
        if (flips && (p->table_flags & 0x20)) {
            int64_t start = 0;
            if (flipRand) {
                // A start that stays the same run to run: from the record's place and its sequence.
                const uint32_t a = uint32_t(index) << 8 | p->seq;
                start = int64_t((a + a / 8) % uint32_t(g->flip_frames));
            }
            const double age = p->phase_rate != 0 ? double(p->phase) / p->phase_rate : 0.0;
            const int64_t f = (start + ptl::clampToInt(4.0 * g->flip_rate * age)) % g->flip_frames;
            const int32_t frame = int32_t(f < 0 ? f + g->flip_frames : f);
            tex = g->frames[std::min(frame, kParticleMaxFrames - 1)];
            page = tex ? tex->page : nullptr;
        }

        if ((!kPlain && corner) || !(p->roll == lastRoll)) {
            if (!kPlain && corner) {
                corner(this, p, cm);
            } else {
                lastRoll = p->roll;
                cameraCorners(this, p, cm);
            }
            axisA = Floats4{cm[0], cm[1], cm[2], 0.0f};
            axisB = Floats4{cm[3], cm[4], cm[5], 0.0f};
        }

        if (page != currentPage) {
            m.SelectPage(page, chunk - used);
            currentPage = page;
            remaining -= used;
            reserve();
        } else if (used == chunk && remaining - used > 0) {
            remaining -= used;
            reserve();
        }
        p->drawn = 1;
        if (!vp || !ip || used >= chunk) continue;

        uint32_t color;
        float size;
        ptl::lookWithTables(*p, tables, lit, &color, &size);
        const float h = size * 0.5f;
        if (tex != lastTex) {
            lastTex = tex;
            const float l = tex ? tex->left + tex->inset : 0, t = tex ? tex->top + tex->inset : 0;
            const float r = tex ? tex->right - tex->inset : 0, b = tex ? tex->bottom - tex->inset : 0;
            const float uv[4][2] = {{l, t}, {r, t}, {r, b}, {l, b}};
            for (int c = 0; c < 4; ++c) {
                uint32_t bits[2];
                std::memcpy(bits, uv[c], sizeof bits);
                uvTail[c] = Words4{0, 0, bits[0], bits[1]};
            }
        }
        // Specular alpha 255: the fixed-function path reads it as "no fog" when the fog has no mode
        // of its own; its colour is black unless the particle is bump-lit.
        uint32_t diffuse = color, specular = 0xFF000000u;
        if (p->table_flags & 0x80) {
            const float v[3] = {bump, bump, bump};
            // Turned by the transpose of the corner matrix: row i of the matrix dotted with v.
            const float t[3] = {ptl::dot(cm, v), ptl::dot(cm + 3, v), ptl::dot(cm + 6, v)};
            diffuse = (color & 0xFF000000u) | uint32_t(unitToByte(t[0])) << 16 | uint32_t(unitToByte(t[1])) << 8 |
                      unitToByte(t[2]);
            specular = color | 0xFF000000u;
        }
        // Corners (-h, -h), (h, -h), (h, h), (-h, h) along the quad's axes. The position is read as
        // four lanes (the record goes on after it) and the fourth cleared.
        Floats4 centre;
        std::memcpy(&centre, reinterpret_cast<const uint8_t*>(p) + offsetof(Particle, pos), sizeof centre);
        centre = reinterpret_cast<Floats4>(reinterpret_cast<Words4>(centre) & xyzMask) + shiftLanes;
        const Words4 colours = {diffuse, specular, 0, 0};
        const Words4 tail[4] = {uvTail[0] | colours, uvTail[1] | colours, uvTail[2] | colours, uvTail[3] | colours};
        storeQuad(reinterpret_cast<uint8_t*>(vp + int64_t(used) * 4), centre, axisA * h, axisB * h, tail);
        ++used;
    }
}

// ---- the manager's drawing

void _ParticleManager::InitGfx() {
    GfxDevice* dev = ghw_GetDevice();
    if (!dev || vb) return;
    const uint32_t usage = GFXUSAGE_DYNAMIC | GFXUSAGE_WRITEONLY;
    if (dev->CreateVertexBuffer(uint32_t(capacity) * kQuadVertexBytes, usage, kParticleFvf, GFXPOOL_DEFAULT, &vb) !=
            GFX_OK ||
        !vb) {
        vb = nullptr;
        ghw_Log("_ParticleManager::InitGfx()  failed to create vertex buffer\n");
        return;
    }
    if (dev->CreateIndexBuffer(uint32_t(capacity) * kQuadIndexBytes, usage, GFXFMT_INDEX16, GFXPOOL_DEFAULT, &ib) !=
            GFX_OK ||
        !ib) {
        ib = nullptr;
        ghw_Log("_ParticleManager::InitGfx()  failed to create index buffer\n");
        return;
    }
    for (ParticleList::Node* n = systems.First(); n && !n->sentinel; n = n->next)
        for (ParticleList::Node* e = static_cast<ParticleSystem*>(n->data)->emitters.First(); e && !e->sentinel;
             e = e->next)
            static_cast<ParticleEmitter*>(e->data)->OnGfxInit();
}

void _ParticleManager::ReleaseGfx() {
    GfxDevice* dev = ghw_GetDevice();
    if (locked) Flush(0);
    locked = 0;
    if (dev && vb) dev->Release(vb);
    if (dev && ib) dev->Release(ib);
    const bool had = vb || ib;
    vb = nullptr;
    ib = nullptr;
    if (!had) return;
    for (ParticleList::Node* n = systems.First(); n && !n->sentinel; n = n->next)
        for (ParticleList::Node* e = static_cast<ParticleSystem*>(n->data)->emitters.First(); e && !e->sentinel;
             e = e->next)
            static_cast<ParticleEmitter*>(e->data)->OnGfxRelease();
}

void _ParticleManager::BeginFrame() {
    written = reserved = locked = append = 0;
    quads_drawn = draw_calls = 0;
    current_page = nullptr;
    GfxDevice* dev = ghw_GetDevice();
    if (!dev) return;
    GfxMatrix identityM{}, v{}, p{};
    for (int k = 0; k < 4; ++k) identityM.m[k][k] = 1.0f;
    dev->SetTransform(gfx_WorldMatrix(0), identityM);
    dev->GetTransform(GFXTS_VIEW, &v);
    dev->GetTransform(GFXTS_PROJECTION, &p);
    std::memcpy(view, &v.m[0][0], sizeof view);
    std::memcpy(projection, &p.m[0][0], sizeof projection);
    GfxViewport vp{};
    dev->GetViewport(&vp);
    viewport[0] = int32_t(vp.x), viewport[1] = int32_t(vp.y), viewport[2] = int32_t(vp.width),
    viewport[3] = int32_t(vp.height);
    depth_range[0] = vp.minZ, depth_range[1] = vp.maxZ;
    // View x projection, transposed, into program constants 0..3.
    const MatrixF* mv = reinterpret_cast<const MatrixF*>(view);
    const MatrixF* mp = reinterpret_cast<const MatrixF*>(projection);
    MatrixF vpm;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += mv->m[r][k] * mp->m[k][c];
            vpm.m[c][r] = s;
        }
    dev->SetVertexShaderConstant(0, &vpm.m[0][0], 4);
    dev->SetVertexShader(kParticleFvf);
}

bool _ParticleManager::QueueEntry(ParticleEmitter* emitter, const float centre[3], float radius, int32_t liveCount) {
    auto* e = static_cast<ParticleDrawEntry*>(pools[0].At(entry_count));
    if (!e) return false;
    *e = ParticleDrawEntry{emitter, 0, {centre[0], centre[1], centre[2]}, radius, {}};
    ++entry_count;
    planned += liveCount + 1;
    return true;
}

void _ParticleManager::DrawAll(const float cam[16]) {
    entry_count = 0;
    key_count = 0;
    std::memcpy(camera, cam, sizeof camera);
    std::memcpy(forward, cam + 8, sizeof forward);
    // The writers turn points into the camera's frame with the inverse of the camera.
    const MatrixF inv = math_InvertF(reinterpret_cast<const MatrixF*>(cam));
    std::memcpy(view, &inv.m[0][0], sizeof view);
    if (!vb || !ib) return;
    for (pass = 0; pass < 2; ++pass) {
        planned = 0;
        entry_count = 0;
        for (ParticleList::Node* n = systems.First(); n && !n->sentinel; n = n->next) {
            auto* s = static_cast<ParticleSystem*>(n->data);
            if (!s->visible) continue;
            for (ParticleList::Node* e = s->emitters.First(); e && !e->sentinel; e = e->next)
                static_cast<ParticleEmitter*>(e->data)->QueueForDraw(pass);
        }
        SortAndDraw();
        if (pass == 0) Flush(0);
    }
    pass = 0;
}

void _ParticleManager::EndFrame() { Flush(0); }

void _ParticleManager::SortAndDraw() {
    if (entry_count == 0) return;
    if (!pools[1].Reserve(entry_count)) return;
    auto** ptrs = static_cast<ParticleDrawEntry**>(pools[1].block);
    const float* right = camera;
    for (int32_t i = 0; i < entry_count; ++i) {
        auto* e = static_cast<ParticleDrawEntry*>(pools[0].At(i));
        ptrs[i] = e;
        float c[3], a[3], b[3], pa[3], pb[3];
        project(*this, e->centre, c);
        for (int k = 0; k < 3; ++k)
            a[k] = e->centre[k] - e->radius * right[k], b[k] = e->centre[k] + e->radius * right[k];
        project(*this, a, pa);
        project(*this, b, pb);
        const float rho = std::fabs(pb[0] - pa[0]) / 2;
        for (int k = 0; k < 3; ++k)
            a[k] = e->centre[k] - e->radius * forward[k], b[k] = e->centre[k] + e->radius * forward[k];
        project(*this, a, pa);
        project(*this, b, pb);
        const float delta = std::fabs(pb[2] - pa[2]) / 2;
        e->centre[0] = c[0], e->centre[1] = c[1], e->centre[2] = 1.0f - c[2];
        e->extent[0] = rho, e->extent[1] = rho, e->extent[2] = delta;
    }
    SortGroup(ptrs, entry_count, 4, 0);
}

void _ParticleManager::SortGroup(ParticleDrawEntry** e, int32_t n, int32_t a, int32_t tried) {
    if (n <= 0) return;
    const int ax = a / 2;
    const int32_t next = (2 * a) % 7;
    std::stable_sort(e, e + n, [ax](const ParticleDrawEntry* x, const ParticleDrawEntry* y) {
        return x->centre[ax] - x->extent[ax] < y->centre[ax] - y->extent[ax];
    });
    int32_t singles = 0, start = 0;
    float runMax = e[0]->centre[ax] + e[0]->extent[ax];
    for (int32_t i = 1; i < n; ++i) {
        const float lo = e[i]->centre[ax] - e[i]->extent[ax];
        if (lo >= runMax) {
            if (i - start == 1) {
                DrawGroup(e + start, 1);
                ++singles;
            } else {
                SortGroup(e + start, i - start, next, a);
            }
            start = i;
            runMax = e[i]->centre[ax] + e[i]->extent[ax];
        } else {
            runMax = std::max(runMax, e[i]->centre[ax] + e[i]->extent[ax]);
        }
    }
    const int32_t last = n - start;
    if (last == 1) {
        DrawGroup(e + start, 1);
    } else if (singles > 0) {
        SortGroup(e + start, last, next, a);
    } else if ((a | tried) != 7) {
        SortGroup(e, n, next, a | tried);
    } else {
        DrawGroup(e, n);
    }
}

void _ParticleManager::DrawGroup(ParticleDrawEntry** e, int32_t n) {
    key_count = 0;
    if (debug_outlines)
        for (int32_t j = 0; j < n; ++j) DebugEntry(e[j], n > 1 ? 0xFFFF4040u : 0xFF40FF40u);
    for (int32_t j = 0; j < n; ++j) {
        if (e[j]->drawn) continue;
        const int32_t live = e[j]->emitter->WriteDepthKeys(&pools[2], int32_t(sizeof(ParticleDepthKey)), key_count);
        if (live <= 0) continue;
        if (!pools[3].Reserve(key_count + live)) {
            key_count = 0;
            return;
        }
        auto* keys = static_cast<ParticleDepthKey*>(pools[2].block);
        auto* idx = static_cast<uint32_t*>(pools[3].block);
        for (int32_t k = 0; k < live; ++k) {
            idx[key_count + k] = uint32_t(k);
            keys[key_count + k].entry = j;
        }
        key_count += live;
    }
    if (key_count == 0) return;
    for (int32_t j = 0; j < n; ++j) e[j]->drawn = 1;
    auto* keys = static_cast<ParticleDepthKey*>(pools[2].block);
    auto* idx = static_cast<uint32_t*>(pools[3].block);
    // Far to near: blended quads cover what lies behind them.
    std::vector<int32_t> order(static_cast<size_t>(key_count));
    for (int32_t k = 0; k < key_count; ++k) order[size_t(k)] = k;
    std::stable_sort(order.begin(), order.end(), [keys](int32_t x, int32_t y) { return keys[x].key > keys[y].key; });
    std::vector<ParticleDepthKey> sortedKeys(static_cast<size_t>(key_count));
    std::vector<uint32_t> sortedIdx(static_cast<size_t>(key_count));
    for (int32_t k = 0; k < key_count; ++k) {
        sortedKeys[size_t(k)] = keys[order[size_t(k)]];
        sortedIdx[size_t(k)] = idx[order[size_t(k)]];
    }
    int32_t start = 0;
    for (int32_t k = 1; k <= key_count; ++k) {
        if (k < key_count && sortedKeys[size_t(k)].entry == sortedKeys[size_t(start)].entry) continue;
        e[sortedKeys[size_t(start)].entry]->emitter->WriteVertices(pass, sortedIdx.data() + start, k - start);
        start = k;
    }
    key_count = 0;
}

int32_t _ParticleManager::ReserveQuads(int32_t n, ParticleVertex** vertices, uint16_t** indices, int32_t* firstQuad) {
    if (planned - reserved - written - n <= 0) Flush(0);
    if (capacity - reserved - written - n <= 0) Flush(0);
    if (capacity - reserved - written - n <= 0) Flush(1);
    if (planned - written - reserved - n < 0) planned += n;
    const uint32_t lockFlags = append ? (GFXLOCK_DISCARD | GFXLOCK_NOOVERWRITE) : GFXLOCK_DISCARD;
    GfxDevice* dev = ghw_GetDevice();
    if (!locked) {
        const int32_t quads = std::min(planned, capacity) - written;
        void* v = nullptr;
        void* i = nullptr;
        if (!dev || !vb || !ib || quads <= 0 ||
            dev->LockVertexBuffer(vb, uint32_t(written) * kQuadVertexBytes, uint32_t(quads) * kQuadVertexBytes, &v,
                                  lockFlags) != GFX_OK) {
            *vertices = nullptr, *indices = nullptr, *firstQuad = written;
            return 0;
        }
        if (dev->LockIndexBuffer(ib, uint32_t(written) * kQuadIndexBytes, uint32_t(quads) * kQuadIndexBytes, &i,
                                 lockFlags) != GFX_OK) {
            dev->UnlockVertexBuffer(vb);
            *vertices = nullptr, *indices = nullptr, *firstQuad = written;
            return 0;
        }
        lock_vertices = static_cast<ParticleVertex*>(v);
        lock_indices = static_cast<uint16_t*>(i);
        *vertices = lock_vertices;
        *indices = lock_indices;
        *firstQuad = written;
    } else {
        *vertices = lock_vertices + int64_t(reserved) * 4;
        *indices = lock_indices + int64_t(reserved) * 6;
        *firstQuad = written + reserved;
    }
    locked = 1;
    reserved += n;
    return 1;
}

void _ParticleManager::Flush(int32_t wrap) {
    bool drew = false;
    GfxDevice* dev = ghw_GetDevice();
    if (locked && dev) {
        dev->UnlockVertexBuffer(vb);
        dev->UnlockIndexBuffer(ib);
        dev->SetIndices(ib, 0);
        dev->SetVertexShader(kParticleFvf);
        dev->SetStreamSource(0, vb, sizeof(ParticleVertex));
        dev->SetRenderState(GFXRS_SOFTWAREVERTEXPROCESSING, 0);
        if (reserved > 0) {
            dev->DrawIndexedPrimitive(GFXPT_TRIANGLELIST, uint32_t(4 * written), uint32_t(4 * reserved),
                                      uint32_t(6 * written), uint32_t(2 * reserved));
            quads_drawn += reserved;
            ++draw_calls;
            drew = true;
        }
    }
    locked = 0;
    written += reserved;
    if (written >= capacity || wrap) {
        written = 0;
        if (drew) append = 0;
    } else if (drew) {
        append = 1;
    }
    reserved = 0;
}

namespace {
// Draws line segments (pairs of points) with depth testing off; `screen` points are pixels.
void drawLines(const float* points, int32_t count, uint32_t color, bool screen) {
    GfxDevice* dev = ghw_GetDevice();
    if (!dev || count < 2) return;
    struct ScreenVertex {
        float x, y, z, rhw;
        uint32_t color;
    };
    struct WorldVertex {
        float x, y, z;
        uint32_t color;
    };
    const uint32_t zWas = dev->GetRenderState(GFXRS_ZENABLE);
    dev->SetRenderState(GFXRS_ZENABLE, 0);
    dev->SetTexture(0, nullptr);
    if (screen) {
        std::vector<ScreenVertex> v;
        for (int32_t i = 0; i < count; ++i) v.push_back({points[2 * i], points[2 * i + 1], 0.0f, 1.0f, color});
        dev->SetVertexShader(GFXFVF_XYZRHW | GFXFVF_DIFFUSE);
        dev->DrawPrimitiveUP(GFXPT_LINELIST, uint32_t(count / 2), v.data(), sizeof(ScreenVertex));
    } else {
        std::vector<WorldVertex> v;
        for (int32_t i = 0; i < count; ++i) v.push_back({points[3 * i], points[3 * i + 1], points[3 * i + 2], color});
        dev->SetVertexShader(GFXFVF_XYZ | GFXFVF_DIFFUSE);
        dev->DrawPrimitiveUP(GFXPT_LINELIST, uint32_t(count / 2), v.data(), sizeof(WorldVertex));
    }
    dev->SetRenderState(GFXRS_ZENABLE, zWas);
    dev->SetVertexShader(kParticleFvf);
}
}  // namespace

void _ParticleManager::DebugRect(float left, float top, float right, float bottom, uint32_t color) {
    if (!debug_outlines) return;
    const float p[16] = {left,  top,    right, top,    right, top,    right, bottom,
                         right, bottom, left,  bottom, left,  bottom, left,  top};
    drawLines(p, 8, color, true);
}

void _ParticleManager::DebugBox(const float lo[3], const float hi[3], uint32_t color) {
    if (!debug_outlines) return;
    std::vector<float> p;
    // The twelve edges: corner c and the corner that differs from it in one axis.
    for (int c = 0; c < 8; ++c)
        for (int axis = 0; axis < 3; ++axis) {
            if (c & (1 << axis)) continue;
            const int d = c | (1 << axis);
            for (int corner : {c, d})
                for (int k = 0; k < 3; ++k) p.push_back((corner & (1 << k)) ? hi[k] : lo[k]);
        }
    drawLines(p.data(), int32_t(p.size() / 3), color, false);
}

void _ParticleManager::DebugEntry(const ParticleDrawEntry* e, uint32_t color) {
    if (!debug_outlines || !e) return;
    // Quads already written draw first; the lines change the texture, so the page is chosen again.
    Flush(0);
    current_page = nullptr;
    DebugRect(e->centre[0] - e->extent[0], e->centre[1] - e->extent[1], e->centre[0] + e->extent[0],
              e->centre[1] + e->extent[1], color);
    if (e->emitter) DebugBox(e->emitter->bounds_min, e->emitter->bounds_max, color);
}

int32_t _ParticleManager::SelectPage(ParticlePage* page, int32_t spare) {
    if (locked) reserved -= std::min(spare, reserved);
    Flush(0);
    if (!page) {
        ghw_MaterialSelect(ghw_GetSysMaterial(2), 0x10500000u);
    } else {
        ghw_SetTexGen(1, 3, nullptr);
        int32_t fog = 0;
        switch (page->blend_kind) {
        case 1:
        case 2:
        case 6: fog = 2; break;
        case 4: fog = 3; break;
        case 5: fog = 1; break;
        default: fog = 0; break;
        }
        ghw_SetFogMode(fog);
        if (page->material) ghw_MaterialSelect(page->material, 0x500000u);
        // The specular colour feeds no stage of the page materials; added on top it would wash the
        // bump-lit quads out to white.
        if (GfxDevice* dev = ghw_GetDevice()) dev->SetRenderState(GFXRS_SPECULARENABLE, 0);
    }
    current_page = page;
    return 1;
}
