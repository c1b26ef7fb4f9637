/*
 * Provides a function without arguments, result or effect.
 */
#include "render/noop.h"

void render_NoOp() {}
