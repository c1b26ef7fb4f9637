// The local client's traffic counters, which its figures show (on a listen host they include the
// server's network traffic).
#pragma once

#include "net/msg.h"

// The counters of the local client's connection; never null.
NetCounters* client_NetCounters();
