#include "multiplayer/client_handlers.h"

#include "ai/seat.h"
#include "engine/util.h"
#include "multiplayer/client_hud_marks.h"
#include "multiplayer/client_ordnance.h"
#include "multiplayer/mpwire.h"
#include "multiplayer/objnet_round.h"
#include "multiplayer/seat_net.h"
#include "net/netmode.h"
#include "weapons/ord_charge.h"

namespace {

constexpr int32_t kClientSeatEntered = SEAT_MSG_ENTERED;
constexpr int32_t kClientSeatLeft = SEAT_MSG_LEFT;
constexpr int32_t kClientSeatLinkState = SEAT_MSG_LINK_STATE;

}  // namespace

void client_OnGameState(void*, const uint8_t* payload, int length) {
    if (!payload || length < wire_MinLengthToClient(WIRE_GAME_STATE)) {
        util_ErrLog("Client: a game state shorter than its fixed part is refused");
        return;
    }
    // The host itself knows every link; only a joining pure client asks about them.
    if (server_IsClient()) seat_StartLinkScan();
}

const MsgHandler* client_HandlerTable() {
    static const MsgHandler kTable[] = {
        {WIRE_GAME_STATE, "game state", client_OnGameState},
        {kRoundEventType, "round event", client_OnRoundEvent},
        {kClientSeatEntered, "seat entered", client_OnSeatEntered},
        {kClientSeatLeft, "seat left", client_OnSeatLeft},
        {kClientSeatLinkState, "seat link state", client_OnSeatLinkState},
        {kChargePlacedType, "charge placed", client_OnChargePlaced},
        {kClientHudClearMarksType, "clear HUD marks", client_OnHudClearMarks},
        {kClientHudMarkType, "HUD mark", client_OnHudMark},
        {0, nullptr, nullptr},
    };
    return kTable;
}
