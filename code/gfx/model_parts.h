// A model's sub-model groups and the kinds of their part entries (kind 8: a breakable building
// part). (Stand-in until the model reader keeps the groups: a model has none.)
#pragma once

#include <cstdint>

// The model's sub-model groups; 0 when it has none.
int32_t model_PartGroupCount(const void* model);
// The kinds of group `group`'s part entries into kinds[capacity]; the entries written.
int32_t model_PartKinds(const void* model, int32_t group, int32_t* kinds, int32_t capacity);
