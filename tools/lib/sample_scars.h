// The scorch-mark and glass sample data: a flat wall model of any number of cells (the mesh-scar
// tests and bench), the glass-paned building and the scorch and broken-glass textures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model_writer.h"
#include "pff_writer.h"

namespace fixtures {

// A rigid wall of cells x cells squares, `size` units across, in the plane of render z = 0 (its
// face turned to render +z, the game's +x), two triangles a cell in one list batch; one "GLASS"
// point at its centre. cells x cells x 2 triangles, (cells + 1)^2 vertices (cells at most 255).
MdlFile mdl_SampleWall(int32_t cells, float size, const std::string& textureName);

// Colours of the sample scorch and broken-glass textures.
constexpr uint32_t kSampleScorchColor = 0xC0202020;
constexpr uint32_t kSampleGlassColor = 0x80C0E0F0;

// Adds the glass-paned building "EURHR2.3DI" (a 4-unit wall with its "GLASS" point) with its
// texture "EURHR2.TGA", and every scorch-mark and broken-glass texture ("scorch1.tga" ..
// "atgls6a.tga") to a pack's entries.
void sample_AddScarData(std::vector<PffWriterEntry>& entries);

}  // namespace fixtures
