// What the network driver learns of a hosted game for the online listing: whether the session is
// hosted on the online service (connection type 1) and its session number.
#pragma once

#include <cstdint>

// Tells the driver; 0 when it took note, -1 when no driver keeps a listing.
int net_SetHostedListing(int hostedOnline, uint32_t sessionNumber);
