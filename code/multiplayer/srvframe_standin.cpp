/*
 * Gives the server frame's flag refresh an empty body.
 */
#include "multiplayer/srvframe_standin.h"

void server_RefreshFlagState() {}
