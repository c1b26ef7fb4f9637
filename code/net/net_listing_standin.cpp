#include "net/net_listing.h"

// (Stand-in until the online listing's driver exists: nothing keeps the values.)
int net_SetHostedListing(int, uint32_t) { return -1; }
