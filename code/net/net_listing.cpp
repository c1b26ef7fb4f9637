#include "net/net_listing.h"
#include "net/net_gameend.h"

NetlistState netlist_State;

void netlist_Reset() {
    const NetListingHooks hooks = netlist_State.hooks;
    netlist_State = NetlistState{};
    netlist_State.hooks = hooks;
}

void net_SetListingHooks(const NetListingHooks& hooks) { netlist_State.hooks = hooks; }

int net_SetHostedListing(int hostedOnline, uint32_t sessionNumber) {
    netlist_State.hostedOnline = hostedOnline ? 1 : 0;
    netlist_State.sessionNumber = sessionNumber;
    return netlist_State.hooks.post ? 0 : -1;
}

int net_NoteGameEnded() {
    NetlistState& s = netlist_State;
    if (!s.hostedOnline || !s.hooks.post) return 0;
    if (s.hooks.post(1) <= 0) return 0;
    ++s.endsNoted;
    return 1;
}
