#include "multiplayer/client_cmdwords.h"

// (Stand-in until the client's command words exist: there is nothing to clear.)
int32_t client_ResetCommandWords() { return 0; }
