// The little-endian field helpers live with the platform layer, the lowest one, so that every
// layer may use them; this name stays for the code above it.
#pragma once

#include "platform/bytes.h"
