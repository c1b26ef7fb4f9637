// The renderer's module record: the world pass's settings and the values it hands to the model
// drawing, the frame's visibility, the mission's portal links, the thumbnail target and the
// view-option word.
#pragma once

#include <cstdint>

#include "render/visibility.h"

class GTarget;

struct RenderState {
    int32_t shadowDetail = 0;   // 0..3
    uint32_t missionFlags = 0;  // the mission header's flags (0x100000 a night mission)
    float lodScale = 1.0f;      // the world pass's level-of-detail scale of this view
    uint32_t hiddenCells = 0;   // the cells (model parts) the current building pass hides
    VisibilityState vis{};
    // The portal links made at mission start (storage sized from the portals found).
    PortalLink* portalLinks = nullptr;
    int32_t portalLinkCount = 0;
    // The thumbnail target (none outside a mission or when it could not be made).
    GTarget* snapshotTarget = nullptr;
};

extern RenderState render_State;

// Frees the portal links and puts the record back to its start state. The thumbnail target is
// forgotten, not freed: render_FreeSnapshot frees it while the device lives.
void render_Reset();
