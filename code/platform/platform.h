// The platform layer: the only code that talks to SDL, OpenGL, sockets and the operating system.
#pragma once

// Milliseconds since an arbitrary start, monotonic.
unsigned plat_Milliseconds();
