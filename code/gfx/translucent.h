// The translucent queue: what the render core calls of it.
// (Stand-in until the queue exists: there is nothing queued to drop.)
#pragma once

// Drops every queued batch without drawing it (the start of a frame).
void r3d_ClearTranslucent();
