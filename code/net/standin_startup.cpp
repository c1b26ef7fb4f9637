// Stand-in for the online-service start-up call until the gateway queries are in the program.
#include "net/netsvc.h"

void netsvc_ReadGatewayOverride() {}
