// The host's replica report for comparing it with its clients from outside: with the environment
// setting BRANNOCH_REPLICA_REPORT naming a file, a networked host appends its players' people (see
// client/replica_report.h) to it once a second of server frames. Without the setting nothing
// is written.
#pragma once

#include <cstdint>

// Called after each server frame with the mission's frame counter.
void program_ReplicaReportFrame(int32_t frame);
