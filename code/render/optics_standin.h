// The optics under their earlier header name, for includes written before the optics existed.
#pragma once

#include "render/optics.h"
