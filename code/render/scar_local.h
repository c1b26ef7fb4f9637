// What the two halves of the scar module share: the dynamic buffers both kinds of mark are drawn
// through, and the material a scar texture row draws with.
#pragma once

#include <cstdint>

class GDynamicVB;
class GDynamicIB;
struct ScarTexture;

enum : int32_t {
    SCAR_BUFFER_VERTICES = 1000,
    SCAR_BUFFER_INDICES = 2100,
    SCAR_WORLD_FVF = 0x142,  // position, diffuse, one texture pair: 24 bytes
    SCAR_MESH_FVF = 0x212,   // position, normal, two texture pairs: 40 bytes
};

GDynamicVB& scar_MeshVB();
GDynamicIB& scar_MeshIB();

// The material of a row (null while its texture is missing).
void* scar_MaterialOf(const ScarTexture* row);
// The rest of a vertex buffer and an index buffer, locked together for one fill.
struct ScarFill {
    void* vertices;
    void* indices;
    int32_t vertexRoom, firstVertex;
    int32_t indexRoom, firstIndex;
};
// False, with nothing left locked, when either lock fails (that ends the pass).
bool scar_LockFill(GDynamicVB& vb, GDynamicIB& ib, ScarFill* fill);
// Unlocks both, giving back what the fill did not use, and draws the used part as an indexed
// triangle list with the row's material (selection flags), vertex format and stride.
void scar_DrawFill(GDynamicVB& vb, GDynamicIB& ib, const ScarFill& fill, int32_t usedVertices, int32_t usedIndices,
                   const ScarTexture* row, uint32_t flags, uint32_t fvf, uint32_t stride);

// Selects the row's material with the selection flags; a row whose texture is missing draws in
// the flat vertex colour of the layer's blended system material instead.
void scar_SelectMaterial(const ScarTexture* row, uint32_t flags);
