// The online-service side of a headless dedicated server (mp_node server --service): the game is
// hosted on the service (connection type 1) through the developer gateway file, so the service
// receives its listing, its status reports and its DELETE records.
#pragma once

#include <string>
#include <vector>

namespace fixtures {

// Writes "_devlark.txt" naming the gateway at "<host>:<port>" in the working folder and marks the
// game as hosted on the service; call before the server starts. False for a malformed address or
// when the file cannot be written.
bool mpservice_Prepare(const std::string& hostAndPort);
// Reads the developer gateway and asks it for the listing server and the monitor; the gateway
// query's result (0 when answered).
int mpservice_Query();
// The end of the hosted game: the server's report to the monitor, then the DELETE records through
// the network layer's listing hook. The DELETE datagrams sent.
int mpservice_End();
// The status screen's lines ("status <x> <y> <text>"), printed when a line differs from the one
// shown last at its place in the list; `shown` keeps what was printed.
void mpstatus_PrintChanges(std::vector<std::string>* shown);

}  // namespace fixtures
