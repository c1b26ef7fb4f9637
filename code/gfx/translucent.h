// The translucent queue: translucent batches of models are drawn after everything opaque, from
// far to near. Model drawing queues each with a depth key; whoever owns a rendering context
// flushes the queue once its opaque drawing is done; a new frame and every flush empty it.
#pragma once

#include <cstdint>

#include "engine/mathf.h"
#include "gfx/ghw.h"
#include "gfx/model.h"

enum : int32_t { TRANSLUCENT_MAX = 4096 };

// One queued batch: what it is, where it is, and its animated colour and alpha at queue time.
struct TranslucentEntry {
    const ModelSegment* segment;
    MatrixF world;
    const VBBinding* binding;
    const IndexBatch* batch;
    float key;              // camera-space depth of the segment origin - 0.00001 x list position
    const ModelMesh* mesh;  // the batch's mesh, with the colour variant chosen at queue time
    GfxColorValue color;    // colour channel (colour source 4)
    float alpha;            // scalar channel (scalar source 3)
};

// Appends one entry; a full queue drops it. `meshEnd` bounds the colour variants of the batch's
// mesh (the end of its level's mesh array; none: no variant).
void r3d_QueueTranslucent(const ModelSegment* segment, const MatrixF* world, const VBBinding* binding,
                          const IndexBatch* batch, float key, const ModelMesh* meshEnd = nullptr);
// Draws every entry, largest key first (equal keys in queue order), then empties the queue.
void r3d_FlushTranslucent();
// Drops every queued batch without drawing it (the start of a frame).
void r3d_ClearTranslucent();
// The queue as it stands (tests).
int32_t r3d_TranslucentCount();
const TranslucentEntry* r3d_TranslucentEntries();
// The draw order of the entries now queued (indices into the queue), as the flush would draw them.
void r3d_TranslucentOrder(int32_t* order);
