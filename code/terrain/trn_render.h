// The render's water entries that the terrain's queries, walks, views and mission steps call
// (defined in render/water.cpp).
#pragma once

#include "render/water.h"
