// Environment cube maps: what the render core calls of them.
// (Stand-in until the environment cubes exist: nothing to refill.)
#pragma once

// Refills the cubes' contents after a device reset.
void r3d_RestoreEnvCubes();
