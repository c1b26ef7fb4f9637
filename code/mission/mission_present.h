// Showing a finished frame that the mission drew outside the world's picture (the server status
// screen of a dedicated server).
#pragma once

// Presents the back buffer.
void mission_Present();
