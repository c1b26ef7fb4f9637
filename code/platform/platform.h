// The platform layer: the only code that talks to SDL, OpenGL, sockets and the operating system.
#pragma once

// Milliseconds since an arbitrary start, monotonic.
unsigned plat_Milliseconds();
// The same clock read cheaply at the system tick's resolution (a few milliseconds), for callers
// that read it very often and need no finer steps (animation clocks).
unsigned plat_MillisecondsCoarse();
