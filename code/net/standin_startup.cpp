// Stand-in for the online-service start-up call; it goes when the real one lands.
#include "net/netsvc.h"

void netsvc_ReadGatewayOverride() {}
