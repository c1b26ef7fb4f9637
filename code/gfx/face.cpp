#include "gfx/face.h"

int16_t face_Attach(DCB*, const char*) { return 0; }
void face_Detach(DCB*) {}
void face_FindOrLoadRig(const char*) {}
void face_SetPosition(int16_t, DCB*) {}
