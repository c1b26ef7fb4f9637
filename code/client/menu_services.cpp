/*
 * Turns a connection lost before any answer into refusal -3.
 */
#include "client/menu_services.h"

#include "client/client.h"

int32_t client_PollJoin() {
    const int32_t answer = client_WaitAdmission();
    if (answer != 0) return answer;
    return client_State.connectionLost ? -3 : 0;
}
