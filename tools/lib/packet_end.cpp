/*
 * Ties the shared packet rules to one connection, its store of pending messages and a send
 * function. Each public call wraps the members in a short-lived End and hands it to the msg_Link
 * functions, which call back through it to send or dispatch. Receive the packets of a pass first,
 * then call endReceivePass.
 */
#include "packet_end.h"

namespace {
constexpr unsigned kSilenceMs = 1000;
}  // namespace

// The packet rules' view of this endpoint.
struct PacketEnd::End {
    // Pointers into the owner, so changes the rules make outlast the End they were made through.
    PacketEnd* self;
    MsgConnection* conn;
    PendingStore* store;
    int32_t* gap;
    MsgLinkBudget* budget;

    int send(const uint8_t* packet, int length) { return self->send_(packet, length); }
    void dispatch(const uint8_t* messages, int length, int flags) {
        msg_Dispatch(conn, self->index_, self->indexLength_, nullptr, self->context_, messages, length, flags);
    }
    bool parked() const { return false; }
    uint32_t parkedValue() const { return 0; }
    void accepted(int, bool) {}
    void countResendRequest() {}
    bool freeRunOut() const { return true; }
    unsigned silenceMs() const { return kSilenceMs; }
};

PacketEnd::PacketEnd(const MsgHandler* table, void* context, SendFn send)
    : conn_(std::make_unique<MsgConnection>()), context_(context), send_(std::move(send)) {
    // The lists must be set up before reset, which frees them.
    msg_InitPendingLists(&store_);
    reset();
    msg_BuildHandlerIndex(&index_, &indexLength_, table);
}

// Keeps the handler index, context and send function, so the endpoint is usable again at once.
void PacketEnd::reset() {
    msg_InitConnection(conn_.get());
    msg_FreePendingLists(&store_);
    gap_ = 0;
    msg_LinkRefillBudget(&budget_);
    budget_.refused = 0;
}

PacketEnd::~PacketEnd() {
    msg_FreePendingLists(&store_);
    msg_BuildHandlerIndex(&index_, &indexLength_, nullptr);
}

void PacketEnd::sendPending() {
    End e{this, conn_.get(), &store_, &gap_, &budget_};
    msg_LinkSendAndCountDown(e, 1);
}

int PacketEnd::receivePacket(const uint8_t* packet, int length, int flags) {
    End e{this, conn_.get(), &store_, &gap_, &budget_};
    return msg_LinkReceivePacket(e, packet, length, flags);
}

void PacketEnd::endReceivePass() {
    End e{this, conn_.get(), &store_, &gap_, &budget_};
    msg_LinkEndReceivePass(e, true);
    // The gap is carried across the packets of one pass and dropped once the rules have seen it.
    gap_ = 0;
}
