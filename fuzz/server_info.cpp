// The server information block reader and the assembly of the session record and the block from
// their pieces (messages 0x61 and 0x5d). The input's first byte chooses: even, the rest is a block
// for mission_ParseServerInfo; odd, the rest is records {u8 type bit, u16 length, piece payload}.
#include "client/client.h"
#include "client/session_info.h"
#include "engine/bytes.h"
#include "net/netmode.h"
#include "wire/mpwire.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    session_Reset();
    if ((data[0] & 1) == 0) {
        mission_ParseServerInfo(data + 1, static_cast<int32_t>(size - 1));
        const ServerInfo& info = session_State.info;
        check(std::memchr(info.serverName, 0, sizeof info.serverName) != nullptr);
        check(std::memchr(info.missionName, 0, sizeof info.missionName) != nullptr);
        check(std::memchr(info.customText, 0, sizeof info.customText) != nullptr);
        check(info.gameType >= 0 && info.gameType <= kSessionGameTypeMax);
        return 0;
    }
    ByteReader r(data + 1, size - 1);
    while (r.remaining() >= 3) {
        const int type = (r.u8() & 1) ? WIRE_SESSION_PIECE : WIRE_INFO_PIECE;
        size_t n = r.u16();
        if (n > r.remaining()) n = r.remaining();
        session_OnPiece(type, r.take(n), static_cast<int32_t>(n));
        check(session_State.blockLength >= 0 && session_State.blockLength <= kServerInfoMax);
    }
    if (session_State.infoComplete) mission_ParseServerInfo(session_State.block, session_State.blockLength);
    return 0;
}
