// What the network driver learns of a hosted game for the online listing: whether the session is
// hosted on the online service (connection type 1) and its session number. The listing's record
// itself belongs to the multiplayer server, which installs the hook that posts it; until then the
// driver keeps the values and has nothing to post.
#pragma once

#include <cstdint>

// Installed by the multiplayer server at start-up.
struct NetListingHooks {
    // Posts the listing record (deleteFlag 1: the DELETE record); the datagrams sent.
    int32_t (*post)(int32_t deleteFlag) = nullptr;
};

struct NetlistState {
    NetListingHooks hooks;
    int32_t hostedOnline = 0;
    uint32_t sessionNumber = 0;
    int32_t endsNoted = 0;  // game ends whose DELETE records went out
};
extern NetlistState netlist_State;
// Forgets the hosted game; the installed hook stays.
void netlist_Reset();

void net_SetListingHooks(const NetListingHooks& hooks);

// Tells the driver, which answers status probes keyed by the session number while the game is
// hosted online (and none otherwise); 0 when it took note, -1 when no listing hook is installed.
int net_SetHostedListing(int hostedOnline, uint32_t sessionNumber);
