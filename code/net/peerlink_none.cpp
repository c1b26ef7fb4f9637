// Peer sessions absent: no lobby and no session object can be made, so every later call is
// unreachable through the driver; they still answer PEER_UNAVAILABLE for any other caller.
#include "net/peerlink.h"

namespace {

// Fills a backend table with stubs that do no work and keep no state, so calls may come in any
// order. Where a call has an output for a handle, id, count, sender or length, the stub clears it
// if the pointer is not null, so a caller that ignores the result reads null or zero, not
// leftovers. Session and lobby arguments are never dereferenced, so null is accepted.
int32_t noLobby(PeerLobby** out) {
    if (out) *out = nullptr;
    return PEER_UNAVAILABLE;
}

int32_t noSession(PeerSession** out) {
    if (out) *out = nullptr;
    return PEER_UNAVAILABLE;
}

// Nothing to free, since noLobby only ever hands out null.
void noReleaseLobby(PeerLobby*) {}
void noReleaseSession(PeerSession*) {}

int32_t noModem(PeerLobby*, char* name, int32_t capacity) {
    // The terminator needs one byte, so a capacity of 0 or less leaves the buffer untouched.
    if (name && capacity > 0) name[0] = '\0';
    return PEER_UNAVAILABLE;
}

int32_t noInitializeConnection(PeerSession*, const PeerAddress*) { return PEER_UNAVAILABLE; }
// Returns without calling the callback, so its context is never used either.
int32_t noEnumSessions(PeerSession*, const PeerSessionDesc*, uint32_t, uint32_t, PeerEnumFn, void*) {
    return PEER_UNAVAILABLE;
}
int32_t noOpen(PeerSession*, const PeerSessionDesc*, uint32_t) { return PEER_UNAVAILABLE; }
int32_t noClose(PeerSession*) { return PEER_UNAVAILABLE; }
int32_t noCreatePlayer(PeerSession*, uint32_t* id, const char*, const void*, int32_t, uint32_t) {
    if (id) *id = 0;
    return PEER_UNAVAILABLE;
}
int32_t noDestroyPlayer(PeerSession*, uint32_t) { return PEER_UNAVAILABLE; }
int32_t noMessageCount(PeerSession*, uint32_t, int32_t* count) {
    if (count) *count = 0;
    return PEER_UNAVAILABLE;
}
int32_t noReceive(PeerSession*, uint32_t, uint32_t, uint32_t* from, void*, int32_t* length) {
    if (from) *from = 0;
    // Only the length is cleared; the message buffer is left as it was.
    if (length) *length = 0;
    return PEER_UNAVAILABLE;
}
int32_t noSend(PeerSession*, uint32_t, uint32_t, uint32_t, const void*, int32_t) { return PEER_UNAVAILABLE; }
int32_t noPlayerName(PeerSession*, uint32_t, char*, int32_t* size) {
    // Size 0 means not even a terminator was written to the name buffer.
    if (size) *size = 0;
    return PEER_UNAVAILABLE;
}
int32_t noSetPlayerName(PeerSession*, uint32_t, const char*) { return PEER_UNAVAILABLE; }

}  // namespace

const PeerLinkBackend* peer_LinkNone() {
    // Entries are matched by position, in the same order as kUdpBackend. Being static, the table
    // outlives the call and the returned pointer stays valid.
    static const PeerLinkBackend backend = {"none",
                                            noLobby,
                                            noReleaseLobby,
                                            noModem,
                                            noSession,
                                            noReleaseSession,
                                            noInitializeConnection,
                                            noEnumSessions,
                                            noOpen,
                                            noClose,
                                            noCreatePlayer,
                                            noDestroyPlayer,
                                            noMessageCount,
                                            noReceive,
                                            noSend,
                                            noPlayerName,
                                            noSetPlayerName};
    return &backend;
}
