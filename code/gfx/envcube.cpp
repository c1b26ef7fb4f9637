#include "gfx/envcube.h"

void r3d_RestoreEnvCubes() {}
