// Model files and their per-frame helpers, each beside a reference doing the same work:
//   - reading a 30,000-vertex palette-skinned model of three levels from a file in the page cache
//     (`model_ReadFile`, then freeing it) beside a plain open/read/close of the same bytes;
//   - the processor skinning blend beside a memcpy of the same output bytes (items: vertices);
//   - the occluder volume of the cube occluder (items: calls).
// Run with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true and compare
// min and median of each pair.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/file.h"
#include "gfx/model.h"
#include "model_writer.h"
#include "render/skin.h"

namespace {

constexpr int32_t kVertices = 30000;

// The model: 30,000 vertices over 16 bones; three levels of 60,000, 30,000 and 15,000 indices in
// skinned batches of at most 6,000 indices, each naming its bones.
fixtures::MdlFile bigModel() {
    fixtures::MdlFile f;
    f.kind = 'P';
    f.textures.push_back({"BIG.TGA", "", 1, 0});
    f.collision.parts.push_back(fixtures::MdlPart{});
    for (int32_t i = 0; i < kVertices; ++i) {
        // The moduli 97, 89 and 83 share no factor, so a position repeats only after 716,539
        // vertices and all 30,000 here are distinct.
        const float pos[3] = {float(i % 97), float(i % 89), float(i % 83)};
        const float w[3] = {0.5f, 0.25f, 0.125f};
        // Wraps at 16 to stay within the model's segments: vertex 15 gets bones 15, 0, 1 and 2.
        const uint8_t bones[4] = {uint8_t(i % 16), uint8_t((i + 1) % 16), uint8_t((i + 2) % 16), uint8_t((i + 3) % 16)};
        const float n[3] = {0, 0, 1};
        f.vertices.push_back(fixtures::mdl_VertexP(pos, w, bones, n, 0.5f, 0.5f));
    }
    for (int32_t indices : {60000, 30000, 15000}) {
        fixtures::MdlRenderModel lod;
        lod.skinned = true;
        lod.segmentCount = 16;
        lod.meshes.resize(1);
        lod.skinGroups.resize(1);
        for (int32_t done = 0; done < indices; done += 6000) {
            fixtures::MdlBatch b;
            // Stepping by 7, which shares no factor with 30,000, gives 6,000 different vertices in
            // a batch. The modulo keeps each index inside the vertex list and within 16 bits: in
            // the first batch, k = 5000 gives 35,000, which becomes 5,000.
            for (int32_t k = 0; k < 6000; ++k) b.indices.push_back(uint16_t((done + k * 7) % 30000));
            b.vertexRange = 6000;
            // Vertices use all 16 bones, so each batch lists all of them.
            for (uint8_t bone = 0; bone < 16; ++bone) b.bones.push_back(bone);
            lod.skinGroups[0].lists[0].push_back(b);
        }
        f.levels.push_back(lod);
    }
    return f;
}

// Owns the model file on disk for the life of the process. Building it changes the working
// directory, because both file benchmarks open the model by its bare name.
struct ModelFile {
    std::string dir;
    std::vector<uint8_t> bytes;
    bool ok = false;
    ModelFile() {
        bytes = fixtures::mdl_Write(bigModel());
        // The process id keeps benches running at the same time out of each other's directory.
        dir = (std::filesystem::temp_directory_path() / ("bench_model_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        if (std::FILE* f = std::fopen("BIG.3DI", "wb")) {
            ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
            // fclose stands first so that the file is closed even after a short write; its result
            // counts because buffered bytes may reach the disk only then.
            ok = std::fclose(f) == 0 && ok;
        }
        file_Init();
    }
    // Leaves the directory before deleting it. The error_code overloads report failure without
    // throwing, which a destructor must not do.
    ~ModelFile() {
        std::error_code ec;
        std::filesystem::current_path("/", ec);
        std::filesystem::remove_all(dir, ec);
    }
};

// Built on the first call, so the file is written once and shared by whichever benchmarks run.
ModelFile& modelFile() {
    static ModelFile f;
    return f;
}

void BM_ModelReadFile(benchmark::State& state) {
    ModelFile& f = modelFile();
    // This does not return, but an error set before the loop makes the loop run zero times.
    if (!f.ok) state.SkipWithError("cannot write the model file");
    model_State.caps = {1, 0, 1, 1};
    for (auto _ : state) {
        ModelNode node{};
        if (model_ReadFile(&node, "BIG.3DI") != 0) state.SkipWithError("model refused");
        benchmark::DoNotOptimize(node.checksumVertices);
        // Releasing inside the loop puts the cost of freeing in the figure and keeps one model
        // alive at a time.
        model_ReleaseNode(&node);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(f.bytes.size()));
}
BENCHMARK(BM_ModelReadFile)->Unit(benchmark::kMicrosecond);

// The reference: the same bytes read whole from the same file with open, read and close.
void BM_PlainReadSameBytes(benchmark::State& state) {
    // Needed for more than the size: the first call writes the file and enters its directory.
    ModelFile& f = modelFile();
    std::vector<uint8_t> buffer(f.bytes.size());
    for (auto _ : state) {
        const int fd = open("BIG.3DI", O_RDONLY);
        size_t got = 0;
        // read may return fewer bytes than asked, so it repeats until the buffer is full. A failed
        // open skips the loop and ends as a short read.
        while (fd >= 0 && got < buffer.size()) {
            const ssize_t n = read(fd, buffer.data() + got, buffer.size() - got);
            if (n <= 0) break;
            got += size_t(n);
        }
        if (fd >= 0) close(fd);
        if (got != buffer.size()) state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(f.bytes.size()));
}
BENCHMARK(BM_PlainReadSameBytes)->Unit(benchmark::kMicrosecond);

constexpr int32_t kBlend = 8192;

struct BlendData {
    std::vector<SkinnedVertexIn> in;
    std::vector<SkinnedVertexOut> out;
    float bones[16][16];
    BlendData() : in(kBlend), out(kBlend) {
        for (int32_t i = 0; i < kBlend; ++i) {
            // The four bone numbers stay below the 16 matrices passed to the blend: vertex 12 gets
            // 12, 1, 3 and 9.
            in[size_t(i)] = {float(i), 1, 2, 0.5f, 0.25f, 0.125f, {uint8_t(i % 16), uint8_t((i + 5) % 16), 3, 9},
                             0,        0, 1, 0.5f, 0.5f,  0.25f,  0.25f};
        }
        for (int b = 0; b < 16; ++b) {
            std::memset(bones[b], 0, sizeof bones[b]);
            // An identity matrix whose element 12 is the bone number, so bone 3 shifts x by 3 and
            // no two bones are alike.
            bones[b][0] = bones[b][5] = bones[b][10] = bones[b][15] = 1;
            bones[b][12] = float(b);
        }
    }
};

void BM_BlendSkinnedVertices(benchmark::State& state) {
    // Static because the library may call this function several times while choosing an iteration
    // count; the data is built once.
    static BlendData d;
    for (auto _ : state) {
        render_BlendSkinnedVertices(d.in.data(), d.out.data(), kBlend, d.bones, 16);
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlend);
}
BENCHMARK(BM_BlendSkinnedVertices)->Unit(benchmark::kMicrosecond);

// The reference: copying the same output bytes.
void BM_MemcpyBlendOutput(benchmark::State& state) {
    static BlendData d;
    // A separate source, since memcpy needs buffers that do not overlap; it is made outside the
    // timed loop.
    std::vector<SkinnedVertexOut> src(d.out);
    for (auto _ : state) {
        std::memcpy(d.out.data(), src.data(), src.size() * sizeof(SkinnedVertexOut));
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlend);
}
BENCHMARK(BM_MemcpyBlendOutput)->Unit(benchmark::kMicrosecond);

void BM_OccluderPlanesCube(benchmark::State& state) {
    static ModelNode node{};
    // Runs once and keeps its result with the loaded node. The count is checked only after a
    // successful read, and on failure the loop below never touches occluders[0].
    static const bool ok = [] {
        const std::vector<uint8_t> bytes = fixtures::mdl_Write(fixtures::mdl_SampleBox(1.0f, "BOX.TGA"));
        return model_ReadMemory(&node, bytes.data(), bytes.size()) == 0 && node.occluderCount == 1;
    }();
    if (!ok) state.SkipWithError("cube occluder refused");
    // No rotation, only a shift of 10 along z, which leaves the eye at (5, 0.25, 0) relative to
    // the model's origin.
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1};
    float eye[3] = {5, 0.25f, 10};
    // The call is given no array sizes, so both arrays have room for the maximum.
    float side[OCC_MAX_EDGES][4], cap[OCC_MAX_CAPS][4];
    for (auto _ : state) {
        int32_t sides = 0, caps = 0;
        model_OccluderPlanes(&node.occluders[0], m, eye, side, &sides, cap, &caps);
        benchmark::DoNotOptimize(sides);
        benchmark::DoNotOptimize(side[0][0]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OccluderPlanesCube);

}  // namespace
