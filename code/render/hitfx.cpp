/*
 * Holds the shared hit feedback record, starting with all fields zero.
 */
#include "render/hitfx.h"

HitFeedback render_HitFeedback = {};
