// Particle definitions: reading and resolving a 2,000-definition file against util_ReadTextFile
// over the same bytes (paired, minimum and median); packing 200 textures into pages (BuildTexturePages, with and without the
// texture file reads). Live particles: the step of 20,000 against a plain integrating loop, the
// vertex writer of 10,000 quads against a copy of the same bytes, and a 10,000-quad GL frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/util.h"
#include "image_fixtures.h"
#include "paired.h"
#include "particles/pfx.h"
#include "pfx_scene.h"
#include "ptl_writer.h"
#include "scratch.h"

namespace {

// Measures the particle code from definition text to drawn frame. The loading benchmarks share one
// generated definition file and time its reading, adding and resolving, together or phase by
// phase. The texture benchmarks fill pages from generated images, with file reads or with the
// sizes read beforehand. The live benchmarks create one effect whose particles are all born in a
// first step, then time the stepping, the vertex writing or a whole GL frame. Generated files go
// in one scratch folder, and managers are made and deleted by the benchmarks themselves.
std::string scratch() {
    // The static is set on the first call, so the folders are created once per process.
    static const std::string dir = [] {
        const std::filesystem::path d = bench::scratchDir() / "particles";
        std::filesystem::create_directories(d / "tga");
        return d.string();
    }();
    return dir;
}

// The folder must exist already, as fopen does not create it; if the file cannot be opened,
// nothing is written and nothing is reported.
void put(const std::string& path, const std::string& bytes) {
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// 1,500 particle definitions with tables and graphics, 400 effects of three particles, 100 tables.
const std::string& definitionFile() {
    // Built once per process on first use and then shared, so the benchmarks that read it see
    // identical bytes and none of them times the writing.
    static const std::string path = [] {
        std::vector<fixtures::PtlSection> s;
        std::vector<int> ramp(256);
        for (int i = 0; i < 256; ++i) ramp[size_t(i)] = i;
        for (int t = 0; t < 100; ++t) s.push_back(fixtures::ptlTable("table" + std::to_string(t), ramp));
        // The remainders keep table references inside the 100 tables defined above. Particle 95,
        // for example, uses table95 for alpha, table2 for scale (102 % 100) and tex45.tga.
        for (int p = 0; p < 1500; ++p)
            s.push_back({"particledef",
                         {{"id", {"particle" + std::to_string(p)}, {}},
                          {"flags", {"NEVERAGE POSITIONRELATIVE"}, {}},
                          {"emit_rate", {"12.5"}, {}},
                          {"age", {"3.25"}, {}},
                          {"speed", {"40"}, {}},
                          {"color1", {"255", "128", "64"}, {}},
                          {"orientation", {"1.5", "2.5", "3.5"}, {}},
                          {"alpha_func", {"table" + std::to_string(p % 100) + " invert"}, {}},
                          {"scale_func", {"table" + std::to_string((p + 7) % 100)}, {}},
                          {"graphic1", {"tex" + std::to_string(p % 50) + ".tga", "additive"}, {}},
                          {"g1_flip_frames", {"4"}, {}}}});
        // The three references are 400 apart. The highest is 399 + 800 = 1199, below the 1,500
        // particles defined, so every name can be resolved.
        for (int e = 0; e < 400; ++e)
            s.push_back({"effectdef",
                         {{"id", {"effect" + std::to_string(e)}, {}},
                          {"pdefs",
                           {"particle" + std::to_string(e), "particle" + std::to_string(e + 400),
                            "particle" + std::to_string(e + 800)},
                           {}}}});
        const std::string p = scratch() + "/ptl_bench.ptl";
        put(p, fixtures::makePtl(s));
        return p;
    }();
    return path;
}

int32_t g_lines = 0;
// A null line is accepted and not counted. The count is reset before each read.
int32_t countLine(const TokenLine* line, int32_t) {
    if (line) ++g_lines;
    return 0;
}

// LoadFile and ResolveAll into a new manager (made and deleted outside the timing) against
// util_ReadTextFile over the same file with a line-counting callback, in turns.
void BM_ParticleLoadAndResolve(benchmark::State& state) {
    const std::string& path = definitionFile();
    int32_t ok = 1;
    auto load = [&] {
        // A new manager for each sample means that definitions from earlier samples never pile up.
        // Making and deleting it stay outside timeMs.
        auto* m = new _ParticleManager;
        const double ms = bench::timeMs([&] {
            m->LoadFile(path.c_str());
            // Starting from 1, the &= keeps a zero from any run, the warm-up included, until the
            // check after the loop.
            ok &= m->ResolveAll();
        });
        delete m;
        return ms;
    };
    auto read = [&] {
        return bench::timeMs([&] {
            g_lines = 0;
            benchmark::DoNotOptimize(util_ReadTextFile(path.c_str(), countLine, 0));
        });
    };
    // runPairedTimes has no warm-up of its own, so each side runs once here and the first sample
    // does not carry first-use costs such as bringing the file into the system's cache.
    load();
    read();
    bench::runPairedTimes(state, load, read);
    if (!ok) state.SkipWithError("the definitions did not resolve");
    state.counters["bytes"] = double(std::filesystem::file_size(path));
}
BENCHMARK(BM_ParticleLoadAndResolve)->Unit(benchmark::kMillisecond)->Iterations(40);

// A manager holding 200 textures of widths 8 to 128 and heights 8 to 64 in two blend kinds.
_ParticleManager* textureManager() {
    auto* m = new _ParticleManager;
    const std::string dir = scratch() + "/tga/";
    for (int i = 0; i < 200; ++i) {
        // The cycles of 5 and 4 combine into 20 different sizes, each used ten times. For i = 19
        // the texture is 8 << 4 = 128 wide and 8 << 3 = 64 high. Since i % 2 picks the blend kind,
        // kind 0 gets heights 8 and 32, and kind 1 gets 16 and 64.
        const int w = 8 << (i % 5), h = 8 << (i % 4);
        const std::string name = "pack" + std::to_string(i) + ".tga";
        // An existing file is kept as it is, so a change to the sizes or colours here takes effect
        // only after the old files are deleted.
        if (!std::filesystem::exists(dir + name)) {
            // Adding i gives each texture its own colour with alpha still 0xFF: for i = 199 the
            // sum is 0xFF808147, where the lowest byte has carried into the next.
            std::vector<uint8_t> tga =
                fixtures::makeTgaArgb(w, h, std::vector<uint32_t>(size_t(w * h), 0xFF808080u + uint32_t(i)));
            put(dir + name, std::string(tga.begin(), tga.end()));
        }
        m->AddTextureRef(name.c_str(), i % 2);
    }
    m->SetTextureFolder(dir.c_str());
    return m;
}

void BM_ParticleBuildPagesWithReads(benchmark::State& state) {
    _ParticleManager* m = textureManager();
    for (auto _ : state) m->BuildTexturePages();
    // Read before the release below, while the pages of the last iteration are still held.
    state.counters["pages"] = m->pages.Count();
    m->ReleaseTexturePages();
    delete m;
}
BENCHMARK(BM_ParticleBuildPagesWithReads)->Unit(benchmark::kMillisecond);

// The packing alone: the sizes as read, the widest-first order, the passes over pages.
void BM_ParticlePackOnly(benchmark::State& state) {
    _ParticleManager* m = textureManager();
    std::vector<ParticleTexture*> refs;
    // The walk stops at a null or sentinel node, because a sentinel's data is not a texture.
    // Reading every size here keeps file access out of the timed loop.
    for (ParticleList::Node* n = m->textures.First(); n && !n->sentinel; n = n->next) {
        auto* t = static_cast<ParticleTexture*>(n->data);
        m->ReadTextureSize(t);
        refs.push_back(t);
    }
    for (auto _ : state) {
        // Packing uses up its list, so each iteration starts from a copy and refs stays whole.
        std::vector<ParticleTexture*> waiting = refs;
        // The stable sort leaves textures of equal width in the order they were added, so every
        // iteration packs the same sequence.
        std::stable_sort(waiting.begin(), waiting.end(),
                         [](const ParticleTexture* a, const ParticleTexture* b) { return a->width > b->width; });
        std::vector<ParticlePage*> pages;
        // Each pass opens a page of the first waiting texture's blend kind and offers it every
        // waiting texture; those refused go on, in the same order, to the next pass. The loop ends
        // only if each new page takes at least one texture, so a size that does not fit an empty
        // page must not be added to the set.
        while (!waiting.empty()) {
            auto* page = new ParticlePage(waiting[0]->blend_kind);
            pages.push_back(page);
            std::vector<ParticleTexture*> later;
            for (ParticleTexture* t : waiting)
                if (!page->Place(t)) later.push_back(t);
            waiting.swap(later);
        }
        benchmark::DoNotOptimize(pages.size());
        for (ParticlePage* p : pages) delete p;
    }
    delete m;
}
BENCHMARK(BM_ParticlePackOnly)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
// The section reader alone over the same text held in memory.
void BM_ParticleReadSectionsOnly(benchmark::State& state) {
    const std::string& path = definitionFile();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string text(std::filesystem::file_size(path), '\0');
    if (f) {
        // Shortened to the bytes really read, so the section reader is not given trailing zero
        // characters.
        text.resize(std::fread(text.data(), 1, text.size(), f));
        std::fclose(f);
    }
    for (auto _ : state) benchmark::DoNotOptimize(particle_ReadSections(text.data(), text.size()).size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParticleReadSectionsOnly)->Unit(benchmark::kMillisecond);
}  // namespace

namespace {

void BM_ParticlePhases(benchmark::State& state) {
    const std::string& path = definitionFile();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string text(std::filesystem::file_size(path), '\0');
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    using C = std::chrono::steady_clock;
    // Totals in wall-clock milliseconds for the four phases, divided by the iteration count at the
    // end, so the counters are means and not minima.
    double r = 0, a = 0, fr = 0, res = 0;
    for (auto _ : state) {
        auto* m = new _ParticleManager;
        auto t0 = C::now();
        auto secs = particle_ReadSections(text.data(), text.size());
        auto t1 = C::now();
        m->AddSections(secs, "x");
        auto t2 = C::now();
        // Clearing destroys the sections and shrinking asks for the vector's storage back, so
        // their release has its own figure. It comes before ResolveAll, which therefore works on
        // what the manager holds and not on these sections.
        secs.clear();
        secs.shrink_to_fit();
        auto t3 = C::now();
        m->ResolveAll();
        auto t4 = C::now();
        r += std::chrono::duration<double, std::milli>(t1 - t0).count();
        a += std::chrono::duration<double, std::milli>(t2 - t1).count();
        fr += std::chrono::duration<double, std::milli>(t3 - t2).count();
        res += std::chrono::duration<double, std::milli>(t4 - t3).count();
        delete m;
    }
    double n = double(state.iterations());
    state.counters["read"] = r / n;
    state.counters["add"] = a / n;
    state.counters["free"] = fr / n;
    state.counters["resolve"] = res / n;
}
BENCHMARK(BM_ParticlePhases)->Unit(benchmark::kMillisecond);
}  // namespace

// ---- live particles: the step and the vertex writer

namespace {

constexpr int32_t kLive = 20000;
// One sample covers 20 steps of 20,000 particles, 400,000 updates.
constexpr int kSteps = 20;

// A manager holding one effect of `n` particles that live for ever, all born in the first step.
_ParticleManager* liveManager(int32_t n, ParticleSystem** system) {
    // The caller deletes only this manager; the system handed back through the pointer is reached
    // through it and must not be used afterwards.
    auto* m = new _ParticleManager;
    const std::string text = fixtures::makePtl({{"particledef",
                                                 {{"id", {"p"}, {}},
                                                  {"flags", {"NEVERAGE"}, {}},
                                                  {"emit_burst", {std::to_string(n)}, {}},
                                                  {"emit_maxoverride", {std::to_string(n)}, {}},
                                                  {"speed", {"3"}, {}},
                                                  {"spread", {"60"}, {}},
                                                  {"drag", {"5"}, {}}}},
                                                {"effectdef", {{"id", {"fx"}, {}}, {"pdefs", {"p"}, {}}}}});
    m->LoadBuffer(text.data(), int32_t(text.size()), "bench");
    m->ResolveAll();
    const float at[3] = {0, 0, 10}, up[3] = {0, 1, 0};
    *system = m->CreateSystem(m->FindEffectDef("fx"), at, up, 1);
    // The burst is emitted by this step, so the callers find the particles in the emitter when
    // this function returns.
    m->Update(0.016f);
    return m;
}

// The manager's step of 20,000 live particles against a plain loop integrating the same positions
// and velocities (position, gravity, drag).
void BM_ParticleUpdate20k(benchmark::State& state) {
    // Seeded before the particles are born, so that their random values repeat from run to run.
    particle_SeedRandom(1);
    ParticleSystem* s = nullptr;
    _ParticleManager* m = liveManager(kLive, &s);
    // The effect names a single particle definition, so the first emitter is the one holding all
    // the particles.
    auto* e = static_cast<ParticleEmitter*>(s->emitters.First()->data);
    if (e->count != kLive) state.SkipWithError("the particles were not all born");
    std::vector<float> pos(size_t(kLive) * 3, 1.0f), vel(size_t(kLive) * 3, 0.5f);
    const float dt = 0.016f, g = -0.98f, drag = dt * 0.05f;
    bench::runPaired(
        state,
        [&] {
            for (int i = 0; i < kSteps; ++i) m->Update(dt);
        },
        [&] {
            for (int i = 0; i < kSteps; ++i)
                for (size_t k = 0; k < pos.size(); k += 3) {
                    // Position moves by the old velocity, then gravity changes y, then drag
                    // shrinks the result. In the first step a coordinate goes from 1 to 1.008, and
                    // the y velocity from 0.5 to 0.48432 and then to about 0.48393.
                    for (int c = 0; c < 3; ++c) pos[k + c] += dt * vel[k + c];
                    vel[k + 1] += dt * g;
                    for (int c = 0; c < 3; ++c) vel[k + c] -= vel[k + c] * drag;
                }
            benchmark::DoNotOptimize(pos.data());
        });
    // Uses the minimum that runPaired has just stored, in milliseconds: a sample of 4 ms would
    // give 400,000 / 0.004 = 100 million updates a second. A zero minimum gives 0 instead of a
    // division by zero.
    state.counters["updates_per_s_min"] =
        state.counters["measured_min"] > 0 ? double(kLive) * kSteps / (state.counters["measured_min"] / 1000.0) : 0;
    delete m;
}
BENCHMARK(BM_ParticleUpdate20k)->Unit(benchmark::kMillisecond)->Iterations(30);

// The vertex writer filling 10,000 quads on the null device against a copy of the same vertex and
// index bytes (the device's draw call after it is not timed).
void BM_ParticleWriteVertices10k(benchmark::State& state) {
    if (!fixtures::pfxScene_Open(GFX_BACKEND_NULL, 64, 48)) {
        state.SkipWithError("no null device");
        return;
    }
    particle_SeedRandom(1);
    ParticleSystem* s = nullptr;
    _ParticleManager* m = liveManager(kParticleQuads, &s);
    m->InitGfx();
    auto* e = static_cast<ParticleEmitter*>(s->emitters.First()->data);
    std::vector<uint32_t> indices(size_t(e->count));
    // Particles are written in storage order, so no sorting is included in the figure.
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint32_t(i);
    const float camera[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Each quad counts as four vertices plus 12 bytes of indices. Both buffers are filled before
    // the timing, so the copy does not pay for the first touch of their memory.
    std::vector<uint8_t> from(size_t(kParticleQuads) * (4 * sizeof(ParticleVertex) + 12), 1), to(from.size());
    auto write = [&] {
        m->BeginFrame();
        std::memcpy(m->camera, camera, sizeof camera);
        m->planned = e->count + 1;
        const double ms = bench::timeMs([&] { e->WriteVertices(0, indices.data(), e->count); });
        // Flushing after every write finishes the frame that BeginFrame started, outside the timed
        // part.
        m->Flush(0);
        return ms;
    };
    auto copy = [&] {
        return bench::timeMs([&] {
            std::memcpy(to.data(), from.data(), from.size());
            benchmark::DoNotOptimize(to.data());
        });
    };
    write();
    copy();
    bench::runPairedTimes(state, write, copy);
    state.counters["quads"] = m->quads_drawn;
    // The manager goes before the device is closed, since InitGfx was called on it with that
    // device open.
    delete m;
    fixtures::pfxScene_Close();
}
BENCHMARK(BM_ParticleWriteVertices10k)->Unit(benchmark::kMillisecond)->Iterations(30);

// A whole frame of 10,000 quads on the headless GL device (draw and finish), timed on the wall.
void BM_ParticleGlFrame10k(benchmark::State& state) {
    // The last argument 0 keeps a driver already chosen in the environment. It has to be set
    // before the scene opens the device.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!fixtures::pfxScene_Open(GFX_BACKEND_GL, 640, 480)) {
        state.SkipWithError("no GL device");
        return;
    }
    const std::string dir = scratch();
    std::filesystem::create_directories(dir + "/ptl");
    put(dir + "/ptl/frame.ptl", fixtures::makePtl({{"particledef",
                                                    {{"id", {"q"}, {}},
                                                     {"flags", {"NEVERAGE"}, {}},
                                                     {"emit_burst", {"10000"}, {}},
                                                     {"emit_maxoverride", {"10000"}, {}},
                                                     {"speed", {"3"}, {}},
                                                     {"spread", {"60"}, {}},
                                                     {"graphic1", {"pack0.tga", "additive"}, {}}}},
                                                   {"effectdef", {{"id", {"frame10k"}, {}}, {"pdefs", {"q"}, {}}}}}));
    fixtures::PfxShot shot;
    // The first shot starts the effect outside the loop, so the loop times only further draws of
    // it.
    if (!fixtures::pfxScene_Shoot(dir, "frame10k", 1, 1, 0xFF000000u, &shot)) {
        state.SkipWithError("the effect did not start");
        fixtures::pfxScene_Close();
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        // A wall clock is used because a GL driver may work on other threads or wait for the
        // device, which this thread's CPU time would not show.
        auto t0 = std::chrono::steady_clock::now();
        fixtures::pfxScene_Draw(0xFF000000u, 1.0f, &shot);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    // After sorting, the front is the minimum and, with the 15 iterations set below, index 7 is
    // the true middle.
    std::sort(ms.begin(), ms.end());
    state.counters["frame_ms_min"] = ms.front();
    state.counters["frame_ms_med"] = ms[ms.size() / 2];
    state.counters["quads"] = shot.quads;
    fixtures::pfxScene_Close();
}
BENCHMARK(BM_ParticleGlFrame10k)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace
