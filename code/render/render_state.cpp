// The renderer's module record (see render_state.h).
#include "render/render_state.h"

#include <memory>

RenderState render_State;

void render_Reset() {
    render_ClearPortalLinks();
    // Rebuilt in place: the record is too large for a temporary on the stack.
    std::destroy_at(&render_State);
    std::construct_at(&render_State);
}
