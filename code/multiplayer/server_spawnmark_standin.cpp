#include "multiplayer/server_standin.h"

// (Stand-in until the spawn places exist: no marker is counted, so every game type starts with
// empty marker sets; 0 markers.)
int32_t server_CountSpawnMarkers() { return 0; }
