/*
 * Builds the data for scorch marks and broken glass: a flat grid wall and small generated
 * textures. mdl_SampleWall reshapes the sample box into the wall, and sample_AddScarData uses it
 * for the glass-paned building, then appends the model, its texture and one image per scar name to
 * the caller's entries. The scorch names all share one picture and the glass names another.
 */
#include "sample_scars.h"

#include "image_fixtures.h"

namespace fixtures {

MdlFile mdl_SampleWall(int32_t cells, float size, const std::string& textureName) {
    // 255 cells a side give 256 x 256 = 65536 vertices, so the last index, 65535, is the highest a
    // 16-bit index can hold.
    if (cells < 1) cells = 1;
    if (cells > 255) cells = 255;
    MdlFile f = mdl_SampleBox(size * 0.5f, textureName);
    f.vertices.clear();
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    const float step = size / float(cells);
    for (int32_t r = 0; r <= cells; ++r)
        for (int32_t c = 0; c <= cells; ++c) {
            const float pos[3] = {-size * 0.5f + float(c) * step, -size * 0.5f + float(r) * step, 0.0f};
            f.vertices.push_back(mdl_VertexM(pos, normal, float(c) / float(cells), float(r) / float(cells)));
        }
    MdlBatch wall;
    const int32_t w = cells + 1;
    for (int32_t r = 0; r < cells; ++r)
        for (int32_t c = 0; c < cells; ++c) {
            // With one cell w is 2 and the triangles are 0 1 2 and 1 3 2, both counter-clockwise
            // seen from +z.
            const uint16_t a = uint16_t(r * w + c), b = uint16_t(a + 1), d = uint16_t(a + w), e = uint16_t(d + 1);
            for (uint16_t i : {a, b, d, b, e, d}) wall.indices.push_back(i);
        }
    wall.vertexRange = w * w - 1;
    // The box's first level is kept for its other settings; its groups are replaced and further
    // levels dropped, since their indices would refer to the cleared box vertices.
    MdlRenderModel level = f.levels.front();
    level.segmentGroups = {{MdlGroup{}}};
    level.segmentGroups[0][0].lists[0].push_back(wall);
    f.levels = {level};
    f.occluders.clear();
    f.points.push_back({0, 0, 0, 0, "GLASS"});
    return f;
}

void sample_AddScarData(std::vector<PffWriterEntry>& entries) {
    entries.push_back({"EURHR2.3DI", mdl_Write(mdl_SampleWall(4, 4.0f, "EURHR2.TGA")), false});
    entries.push_back({"EURHR2.TGA", makeTgaArgb(8, 8, std::vector<uint32_t>(64, 0xFF808890)), false});
    static const char* const kScorch[] = {"scorch1.tga", "scorch2.tga", "scorch3.tga", "scorch4.tga", "bigscar.tga"};
    static const char* const kGlass[] = {"brkglsa.tga", "brkglsb.tga", "brkglsc.tga", "brkglsd.tga", "eurgls1.tga",
                                         "eurgls2.tga", "cglas1a.tga", "cglas1b.tga", "cglas2a.tga", "cglas2b.tga",
                                         "atgls1a.tga", "atgls1b.tga", "atgls2a.tga", "atgls2b.tga", "atgls3a.tga",
                                         "atgls3b.tga", "atgls4a.tga", "atgls4b.tga", "cglwd1.tga",  "atgls5a.tga",
                                         "atgls5b.tga", "atgls6a.tga"};
    // A dark round burn fading out to its edge, and a pane's cracked grey-blue.
    std::vector<uint32_t> burn(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Offsets count half pixels from the centre, which lies between pixels 7 and 8. Beside
            // it d2 is 2 and alpha 253; from 225 on alpha is held at 0, as a negative value would
            // wrap.
            const int dx = 2 * x - 15, dy = 2 * y - 15, d2 = dx * dx + dy * dy;
            const uint32_t alpha = d2 >= 225 ? 0 : uint32_t(255 - d2 * 255 / 225);
            burn[size_t(y * 16 + x)] = (alpha << 24) | (kSampleScorchColor & 0xFFFFFF);
        }
    for (const char* name : kScorch) entries.push_back({name, makeTgaArgb(16, 16, burn), false});
    std::vector<uint32_t> glass(16 * 16, kSampleGlassColor);
    for (int i = 0; i < 16; ++i) glass[size_t(i * 16 + i)] = glass[size_t(i * 16 + 15 - i)] = 0xFF404040;
    for (const char* name : kGlass) entries.push_back({name, makeTgaArgb(16, 16, glass), false});
}

}  // namespace fixtures
