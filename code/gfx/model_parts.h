// A model's sub-model groups and the kinds of their part entries: the parts of its collision model
// and the kinds of each part's volumes (kind 8: an interior of a building).
#pragma once

#include <cstdint>

// The model's sub-model groups (a ModelNode); 0 for none or a model without a collision model.
int32_t model_PartGroupCount(const void* model);
// The kinds of group `group`'s part entries into kinds[capacity]; the entries written (0 for a
// group the model does not have).
int32_t model_PartKinds(const void* model, int32_t group, int32_t* kinds, int32_t capacity);
