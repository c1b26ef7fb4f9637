/*
 * Gives the shared shake amount its single definition, starting at rest.
 */
#include "world/gunship_shake.h"
int32_t gunship_shake = 0;
