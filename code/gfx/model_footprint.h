// The footprint of a building model that the map views draw as the building's outline: the faces of
// its occluders (model.h), the closed convex meshes that already give the shape of every large
// building. A model carries a footprint exactly when it carries occluders.
#pragma once

#include <cstdint>

struct ModelNode;

// Up to `max` triangles (three x, y, z corners in model units, world axes: z up) of the model's
// footprint, each wound so that its normal agrees with its face's plane; 0 for a null model, one
// without occluders or a null or empty destination. A face whose corners or edges name vertices
// the occluder does not have, or that does not close into a triangle, is left out.
int32_t model_GetFootprint(const ModelNode* model, float (*triangles)[3][3], int32_t max);
