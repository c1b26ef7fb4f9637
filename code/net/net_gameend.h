// What the online service learns when a hosted game ends.
#pragma once

// Tells the service's listing that the hosted game ended: its DELETE records go out through the
// listing hook (net_listing.h). 1 when they went out, 0 when nothing was sent (not hosted on the
// online service, no hook, or no datagram left).
int net_NoteGameEnded();
