/*
 * Supplies a neighbour rebuild that does nothing when called.
 */
#include "world/class_fns.h"

// Separate from world_RebuildNeighbourLists, which dcb_SpawnPerson calls before the spawn
// function.
void world_RebuildNeighbours() {}
