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

// The model record at its start (every capability on, no skinning maxima) and the default colour
// variant.
inline void ResetModelState() {
    model_Reset();
    model_SetColorVariant(0);
}

// A 'P' model that uses every block (see fixtures::mdl_SampleRich).
inline fixtures::MdlFile RichFile() { return fixtures::mdl_SampleRich(); }

}  // namespace modeltest
