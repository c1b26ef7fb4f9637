// Appends the networked host's replica report to the file BRANNOCH_REPLICA_REPORT names.
#include "program/replica_file.h"

#include <cstdlib>
#include <string>

#include "client/replica_report.h"
#include "net/netmode.h"

namespace {

constexpr int32_t kReplicaFileFrames = 62;

}  // namespace

void program_ReplicaReportFrame(int32_t frame) {
    if (frame <= 0 || frame % kReplicaFileFrames != 0) return;
    if (!server_IsNetworked() || !server_IsHost()) return;
    const char* path = std::getenv("BRANNOCH_REPLICA_REPORT");
    if (!path || !*path) return;
    replica_AppendServerReport(path, frame);
}
