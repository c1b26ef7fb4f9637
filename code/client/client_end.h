// The client's end of the packet rules (net/msg_link.h) as its send step uses it: the connection,
// pending store, gap and budget of the client record, and a send that stops once the link is lost.
// The receive pass derives from it, adding its dispatch and the arrival stamp.
#pragma once

#include "client/client.h"
#include "net/msg.h"
#include "net/net.h"

struct ClientLinkEnd {
    MsgConnection* conn = client_State.connection;
    PendingStore* store = &client_State.pending;
    int32_t* gap = &client_State.gap;
    MsgLinkBudget* budget = &client_State.budget;

    int send(const uint8_t* packet, int length) {
        return client_State.connectionLost ? -1 : msg_ClientSend(packet, length);
    }
    void dispatch(const uint8_t*, int, int) {}
    bool parked() const { return false; }
    uint32_t parkedValue() const { return 0; }
    void accepted(int, bool) {}
    void countResendRequest() {}
    bool freeRunOut() const { return false; }
    unsigned silenceMs() const { return MSG_RECEIVE_TIMEOUT_MS; }
};
