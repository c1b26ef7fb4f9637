#include "world/marker_pending.h"

// Until the nearest-marker search exists every person starts at the first marker of its path.
int32_t dcb_FindNearestMarker(DCB*, int32_t) { return 0; }
