// The map's network origin: positions in object states travel relative to it, and host and client
// each keep a copy. (Stand-in until the session set-up hands it over: net_origin_standin.cpp.)
#pragma once

#include <cstdint>

// The origin (16.16 metres, x, y, z).
void net_MapOrigin(int32_t out[3]);
