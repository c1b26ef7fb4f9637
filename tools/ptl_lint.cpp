// Checks a folder of particle definitions as the game reads them:
//   ptl_lint <folder>
// loads every "ptl*.ptl", "ptl*.ptu" and "ptl*.ptg" file of the folder, lists duplicate ids and
// unresolved references, packs the textures of "tga\" into pages, lists textures that are on no
// page, and writes "ptl_lint/canonical.ptl" (every definition in its written form) and
// "ptl_lint/page%d.tga" (each packed page). Exit status 0 when nothing was reported, else 1.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "particles/pfx.h"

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

bool isParticleFile(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower.rfind("ptl", 0) != 0 || lower.size() < 7) return false;
    std::string ext = lower.substr(lower.size() - 4);
    return ext == ".ptl" || ext == ".ptu" || ext == ".ptg";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ptl_lint <folder>\n");
        return 2;
    }
    if (chdir(argv[1]) != 0) {
        std::fprintf(stderr, "ptl_lint: cannot enter %s: %s\n", argv[1], std::strerror(errno));
        return 2;
    }
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(".", ec))
        if (e.is_regular_file() && isParticleFile(e.path().filename().string()))
            files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    std::filesystem::create_directories("ptl_lint", ec);

    Lint lint;
    _ParticleManager manager;
    manager.SetCallback(report, &lint);
    manager.SetTextureFolder("tga\\");
    for (const std::string& f : files) std::printf("%s: %d sections\n", f.c_str(), manager.LoadFile(f.c_str()));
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
    std::printf("%d definitions files, %d textures on %d pages, %d problems\n", int(files.size()),
                manager.textures.Count(), lint.pages, lint.problems);
    manager.ReleaseTexturePages();
    return lint.problems ? 1 : 0;
}
