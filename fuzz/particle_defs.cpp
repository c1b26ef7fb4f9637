// Feeds arbitrary text to the particle definition reader, the three section readers and the
// writer: what is read is written, read and written again, and the written form must then stay
// the same (the format's own losses, such as rounded reals, settle after the first writing). Every
// effect it accepts is then started once with the emitter kinds registered, stepped for a second
// and drawn on the null device.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gfx/ghw.h"
#include "gfx/ghw_objects.h"
#include "null_device.h"
#include "particles/pfx.h"
#include "platform/gfxdev.h"
#include "platform/window.h"

namespace {

std::string writeAll(_ParticleManager& m) {
    char* buf = nullptr;
    size_t len = 0;
    std::FILE* f = open_memstream(&buf, &len);
    for (ParticleList* list : {&m.particle_defs, &m.effect_defs, &m.table_defs})
        for (ParticleList::Node* n = list->First(); n && !n->sentinel; n = n->next)
            static_cast<BaseDef*>(n->data)->Write(f);
    std::fclose(f);
    std::string s(buf, len);
    std::free(buf);
    return s;
}

std::string roundTrip(const std::string& text) {
    _ParticleManager m;
    m.LoadBuffer(text.data(), static_cast<int32_t>(text.size()), "fuzz");
    m.ResolveAll();
    return writeAll(m);
}

void simulate(const std::string& text) {
    particle_SeedRandom(1);
    _ParticleManager m;
    particle_RegisterOrientedEmitter(&m);
    particle_RegisterTopAlignedEmitter(&m);
    m.LoadBuffer(text.data(), static_cast<int32_t>(text.size()), "fuzz");
    m.ResolveAll();
    const float at[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    for (ParticleList::Node* n = m.effect_defs.First(); n && !n->sentinel; n = n->next)
        m.CreateSystem(static_cast<EffectDef*>(n->data), at, up, 1);
    for (int step = 0; step < 62; ++step) m.Update(0.016f);
    if (!fuzz_NullDevice()) return;
    m.capacity = 64;  // small buffers: cheap to make per input, and the ring wraps often
    m.InitGfx();
    m.BeginFrame();
    const float camera[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1};
    m.DrawAll(camera);
    m.EndFrame();
    m.ReleaseGfx();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    std::string first = roundTrip(std::string(reinterpret_cast<const char*>(data), size));
    std::string second = roundTrip(first);
    std::string third = roundTrip(second);
    if (second != third) std::abort();
    simulate(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
