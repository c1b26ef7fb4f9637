#include "net/net_listing.h"
#include "net/net.h"
#include "net/net_gameend.h"

NetlistState netlist_State;

void netlist_Reset() {
    const NetListingHooks hooks = netlist_State.hooks;
    netlist_State = NetlistState{};
    netlist_State.hooks = hooks;
    net_State.probeAnswering = 0;
    net_State.probeKey = 0;
}

void net_SetListingHooks(const NetListingHooks& hooks) { netlist_State.hooks = hooks; }

int net_SetHostedListing(int hostedOnline, uint32_t sessionNumber) {
    netlist_State.hostedOnline = hostedOnline ? 1 : 0;
    netlist_State.sessionNumber = sessionNumber;
    // The online service checks that a listed game is up with a status probe keyed by the session
    // number; a game not listed there answers none.
    net_State.probeAnswering = netlist_State.hostedOnline;
    net_State.probeKey = hostedOnline ? sessionNumber : 0;
    return netlist_State.hooks.post ? 0 : -1;
}

int net_NoteGameEnded() {
    NetlistState& s = netlist_State;
    if (!s.hostedOnline || !s.hooks.post) return 0;
    if (s.hooks.post(1) <= 0) return 0;
    ++s.endsNoted;
    return 1;
}
