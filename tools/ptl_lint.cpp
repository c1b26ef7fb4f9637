// Checks the particle definitions of a data folder as the game reads them:
//   ptl_lint <folder>
// mounts the folder's packs and reads what the game reads, in its order: the loose files of the
// "ptl" folder, then the packs' definition entries (".ptl" and ".ptu", or ".ptg" with that setting;
// scrambled texts unscrambled). It prints each file with where it came from and the ids it
// defined, lists duplicate ids and unresolved references, packs the textures of "tga\" into pages,
// lists textures that are on no page, and writes "ptl_lint/canonical.ptl" (every definition in its
// written form) and "ptl_lint/page%d.tga" (each packed page). Exit status 0 when nothing was
// reported, else 1; 2 when the folder cannot be entered.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/file.h"
#include "engine/mem.h"
#include "engine/pff.h"
#include "engine/scramble.h"
#include "image_fixtures.h"
#include "particles/pfx.h"
#include "tool_folder.h"

namespace {

struct Lint {
    int problems = 0;
    int pages = 0;
};

int report(_ParticleManager*, int code, void* data, void* user) {
    auto* lint = static_cast<Lint*>(user);
    if (code == 4) {
        std::printf("duplicate id: %s (the later definition is dropped)\n", static_cast<const char*>(data));
        lint->problems++;
        return 2;
    }
    if (code == 5) {
        std::printf("%s\n", static_cast<const char*>(data));
        lint->problems++;
    }
    return 1;
}

void savePage(const ParticlePage* page, const uint32_t* pixels, void* user) {
    auto* lint = static_cast<Lint*>(user);
    char name[64];
    std::snprintf(name, sizeof name, "ptl_lint/page%d_kind%d.tga", lint->pages++, page->blend_kind);
    std::vector<uint8_t> tga = fixtures::makeTgaArgb(
        page->size, page->size, std::vector<uint32_t>(pixels, pixels + size_t(page->size) * size_t(page->size)));
    if (std::FILE* f = std::fopen(name, "wb")) {
        std::fwrite(tga.data(), 1, tga.size(), f);
        std::fclose(f);
    }
}

// The ids a list gained since it held `before` entries, space-separated.
std::string addedIds(ParticleList& list, int before) {
    std::string ids;
    int at = 0;
    for (ParticleList::Node* n = list.First(); n && !n->sentinel; n = n->next)
        if (at++ >= before) ids += std::string(" ") + static_cast<BaseDef*>(n->data)->GetId();
    return ids;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ptl_lint <folder>\n");
        return 2;
    }
    fixtures::ToolFolder folder;
    if (!folder.open("ptl_lint", argv[1])) return 2;
    if (!mem_State.mainHeap.region && mem_Init() != 0) {  // the pack entries are read into the main heap
        std::fprintf(stderr, "ptl_lint: no memory for the game's heaps\n");
        return 2;
    }
    // The textures are loose files of the folder's "tga" folder, as the other data tools read them.
    file_SetLooseFirst(1);
    const std::vector<PfxDefinitionSource> sources = pfx_DefinitionSources();
    std::error_code ec;
    std::filesystem::create_directories("ptl_lint", ec);

    Lint lint;
    _ParticleManager manager;
    manager.SetCallback(report, &lint);
    manager.SetTextureFolder("tga\\");
    for (const PfxDefinitionSource& source : sources) {
        ParticleList* lists[] = {&manager.table_defs, &manager.particle_defs, &manager.effect_defs};
        int before[3];
        for (int k = 0; k < 3; ++k) before[k] = lists[k]->Count();
        const int32_t sections = pfx_LoadDefinitionSource(&manager, source, kScrambleDefinitionSeed);
        std::string ids;
        for (int k = 0; k < 3; ++k) ids += addedIds(*lists[k], before[k]);
        const PffArchive* pack = source.pack >= 0 ? file_GetArchive(source.pack) : nullptr;
        std::printf("%s (%s%s): %d sections:%s\n", source.path.c_str(), pack ? "pack " : "loose",
                    pack ? pack->path : "", sections, ids.c_str());
    }
    manager.SetLoaded(1);
    manager.ResolveAll();
    for (ParticleList::Node* n = manager.particle_defs.First(); n && !n->sentinel; n = n->next) {
        auto* def = static_cast<ParticleDef*>(n->data);
        if (def->data.has_child && !def->child) {
            std::printf("UNRESOLVED: PARDEF %s missing child %s\n", def->GetId(), def->data.child_id);
            lint.problems++;
        }
        if (!def->emitter_class) {
            std::printf("PARDEF %s: no emitter class takes its flags and move words\n", def->GetId());
        }
    }
    manager.page_sink = savePage;
    manager.page_sink_user = &lint;
    manager.BuildTexturePages();
    for (ParticleList::Node* n = manager.textures.First(); n && !n->sentinel; n = n->next) {
        auto* t = static_cast<ParticleTexture*>(n->data);
        if (!t->page) {
            std::printf("texture %s (kind %d) is on no page%s\n", t->file, t->blend_kind,
                        t->width ? "" : ": it cannot be read");
            lint.problems++;
        }
    }
    if (std::FILE* out = std::fopen("ptl_lint/canonical.ptl", "w")) {
        for (ParticleList* list : {&manager.table_defs, &manager.particle_defs, &manager.effect_defs})
            for (ParticleList::Node* n = list->First(); n && !n->sentinel; n = n->next)
                static_cast<BaseDef*>(n->data)->Write(out);
        std::fclose(out);
    }
    std::printf("%d definitions files, %d textures on %d pages, %d problems\n", int(sources.size()),
                manager.textures.Count(), lint.pages, lint.problems);
    manager.ReleaseTexturePages();
    return lint.problems ? 1 : 0;
}
