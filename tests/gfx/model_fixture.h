// Models read from bytes made by the ".3DI" writer, released at the end of the test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "gfx/model.h"
#include "model_writer.h"

namespace modeltest {

struct NodeFree {
    void operator()(ModelNode* n) const {
        model_ReleaseNode(n);
        delete n;
    }
};
using Node = std::unique_ptr<ModelNode, NodeFree>;

inline Node NewNode(const char* name = "test") {
    Node n(new ModelNode{});
    std::strncpy(n->name, name, sizeof n->name - 1);
    return n;
}

// The result of reading the bytes, and the node (released either way).
inline int32_t Read(const std::vector<uint8_t>& bytes, Node* out = nullptr) {
    Node n = NewNode();
    const int32_t r = model_ReadMemory(n.get(), bytes.data(), bytes.size());
    if (out) *out = std::move(n);
    return r;
}

inline int32_t ByteSum(const uint8_t* p, size_t n) {
    uint32_t s = 0;
    for (size_t i = 0; i < n; ++i) s += p[i];
    return int32_t(s);
}

// Every capability on, the default colour variant and no skinning maxima.
inline void ResetModelState() {
    model_Caps = {1, 1, 1, 1};
    model_SetColorVariant(0);
    model_MaxSkinVertices = 0;
    model_MaxSkinIndices = 0;
}

// A 'P' model that uses every block: points, two textures, a collision part with a volume,
// 72 vertices, two skinned levels with bone records, an extra batch and an overlay, three
// register bindings, a matrix, light points, a tangent stream and a cube occluder.
inline fixtures::MdlFile RichFile() {
    fixtures::MdlFile f = fixtures::mdl_SampleSkinned("RICH.TGA");
    f.points.push_back({0x10000, 0, 0, 1, "muzzle"});
    f.textures.push_back({"SECOND.TGA", "", 7, 0});
    fixtures::MdlPart part;
    part.points = 2;
    part.polygons = 1;
    part.normals = 1;
    part.volumes.push_back({4, {0, 1, 0, 1, 0, 1}, 2});
    f.collision.parts = {part};
    f.collision.rec12 = 1;
    fixtures::MdlRenderModel& lod = f.levels[0];
    lod.bones.assign(3, {});
    lod.bones[1][0] = 0x11;  // a channel pair at 36/37
    lod.bones[1][36] = 120;
    lod.bones[1][37] = 1;
    lod.meshes[0].channel[0] = {113, 2};
    lod.extras.push_back({0, {0, 1, 2}});
    lod.overlays.push_back(0);
    f.levels.push_back(lod);
    f.ctrlRegs = {"LOD_FADE_IN", "nosuch", "door_03"};
    f.matrices.push_back({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    f.lightPoints = true;
    f.lightChannels = {{114, 0}, {5, 9}};
    f.tangents = true;
    f.occluders.push_back(fixtures::mdl_CubeOccluder(1.0f));
    return f;
}

}  // namespace modeltest
