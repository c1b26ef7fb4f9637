// The footprint of a building model: the faces of its collision model that the map views draw as
// the building's outline.
#pragma once

#include <cstdint>

struct ModelNode;

// Up to `max` triangles (three x, y, z corners in model units) of the model's footprint; 0 when the
// model carries no footprint.
int32_t model_GetFootprint(const ModelNode* model, float (*triangles)[3][3], int32_t max);
