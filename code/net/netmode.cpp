#include "net/netmode.h"

NetMode net_Mode;

void net_ResetMode() { net_Mode = NetMode{}; }
