#include "net/net_gameend.h"

// (Stand-in until the online service's listing client exists: nothing is sent, and the result says so.)
int net_NoteGameEnded() { return 0; }
