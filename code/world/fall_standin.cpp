// The falling think that dropped items start with, until the falling objects' module brings the
// real one: a weak definition, so that module's own definition takes its place when both link.
#include "world/dcb.h"

__attribute__((weak)) void think_Fall(DCB*) {}
