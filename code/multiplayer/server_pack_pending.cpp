// Temporary bodies of the answer packers until the send side defines them: minimal layouts from the
// records they describe, never past the capacity.
#include "multiplayer/mpwire.h"
#include "multiplayer/server_handlers.h"
#include "multiplayer/server_player.h"
#include "multiplayer/server_send.h"
#include "multiplayer/server_win.h"
#include "world/dcb.h"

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

int server_PackObjectState(uint8_t* dst, int capacity, const DCB* object, const ServerPlayer*) {
    WireWriter w = wire_Writer(dst, capacity);
    if (!object) return 0;
    wire_PutU16(&w, static_cast<uint32_t>(dcb_PersonIndex(object) - 1));
    wire_PutU16(&w, object->def ? static_cast<uint32_t>(object->def->id) : 0);
    wire_PutU8(&w, object->side);
    wire_PutU32(&w, object->flags);
    for (int a = 0; a < 3; ++a) wire_PutU32(&w, static_cast<uint32_t>(object->pos[a]));
    return w.length;
}

int server_PackGameOver(uint8_t* dst, int capacity, const ServerPlayer*) {
    int32_t n = 0;
    const uint8_t* b = server_GameOverBuffer(&n);
    if (n > capacity) n = capacity;
    if (n > 0) std::memcpy(dst, b, static_cast<size_t>(n));
    return n;
}

int server_PackNewObject(uint8_t* dst, int capacity, const DCB* object, int32_t thrower) {
    WireWriter w = wire_Writer(dst, capacity);
    if (!object) return 0;
    wire_PutU16(&w, static_cast<uint32_t>(dcb_PersonIndex(object) - 1));
    wire_PutU16(&w, object->def ? static_cast<uint32_t>(object->def->id) : 0);
    wire_PutString(&w, "", 0);
    wire_PutU32(&w, object->flags);
    for (int a = 0; a < 3; ++a) wire_PutU32(&w, static_cast<uint32_t>(object->pos[a]));
    wire_PutU32(&w, static_cast<uint32_t>(object->yaw));
    wire_PutU8(&w, object->side);
    wire_PutU16(&w, static_cast<uint32_t>(thrower));
    return w.length;
}

int server_PackStatsAnswer(uint8_t* dst, int capacity, int32_t offset) {
    int32_t n = 0;
    const uint8_t* b = server_GameOverBuffer(&n);
    return pending_Piece(dst, capacity, 0, b, n, static_cast<uint32_t>(offset < 0 ? 0 : offset));
}

int server_PackServerInfoPiece(uint8_t* dst, int capacity, uint32_t version, uint32_t offset) {
    return pending_Piece(dst, capacity, version, srvmsg_State.serverInfo, srvmsg_State.serverInfoLength, offset);
}

int server_PackSessionInfoPiece(uint8_t* dst, int capacity, uint32_t number, uint32_t offset) {
    return pending_Piece(dst, capacity, number, srvmsg_State.session, kServerSessionRecordSize, offset);
}
