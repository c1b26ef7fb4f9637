#include "weapons/round_segment_pending.h"

// Stand-in: no object model is swept yet, so every segment is clear.
int32_t round_SegmentClearOfObjects(DCB*, int32_t, const RoundSegment*) { return 1; }
