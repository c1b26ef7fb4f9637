/*
 * An admission answer wins over a lost connection; the loss is reported only while no answer has
 * come.
 */
#include "server/menu_services.h"

#include "client/client.h"
#include "server/server_player.h"

int32_t client_PollJoin() {
    const int32_t answer = client_WaitAdmission();
    if (answer != 0) return answer;
    return client_State.connectionLost ? -3 : 0;
}

void server_ResetStats() {
    server_State.playersHighWater = 0;
    server_State.unknownPackets = 0;
}
