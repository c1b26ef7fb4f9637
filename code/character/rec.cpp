#include "character/rec.h"

int32_t rec_Playing = 0;
int32_t rec_CaptureFlags = 0;
