/*
 * Holds the process's one NetModeState and resets it to its zero defaults.
 */
#include "net/netmode.h"

NetModeState netmode_State;

void netmode_Reset() { netmode_State = NetModeState{}; }
