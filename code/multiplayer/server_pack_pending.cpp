// Temporary bodies of the answer packers until the send side defines them: minimal layouts from the
// records they describe, never past the capacity.
#include "multiplayer/mpwire.h"
#include "multiplayer/server_handlers.h"

#include <cstring>

namespace {

int pending_Piece(uint8_t* dst, int capacity, uint32_t number, const uint8_t* block, int32_t total, uint32_t offset) {
    WireWriter w = wire_Writer(dst, capacity);
    if (offset > static_cast<uint32_t>(total)) offset = static_cast<uint32_t>(total);
    int32_t piece = total - static_cast<int32_t>(offset);
    if (piece > 200) piece = 200;
    wire_PutU32(&w, number);
    wire_PutU32(&w, static_cast<uint32_t>(total));
    wire_PutU32(&w, offset);
    for (int32_t i = 0; i < piece; ++i) wire_PutU8(&w, block[offset + static_cast<uint32_t>(i)]);
    return w.length;
}

}  // namespace

int server_PackServerInfoPiece(uint8_t* dst, int capacity, uint32_t version, uint32_t offset) {
    return pending_Piece(dst, capacity, version, srvmsg_State.serverInfo, srvmsg_State.serverInfoLength, offset);
}

int server_PackSessionInfoPiece(uint8_t* dst, int capacity, uint32_t number, uint32_t offset) {
    return pending_Piece(dst, capacity, number, srvmsg_State.session, kServerSessionRecordSize, offset);
}
