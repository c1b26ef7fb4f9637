// Online-service start-up: the gateway override file.
#pragma once

// Reads the optional gateway override file "gt.ssc".
void netsvc_ReadGatewayOverride();
