// The crash report's symbol map prepared on a thread of its own, so that start-up goes on while
// the map is read (see sys_CrashPrepare in engine/sys.h).
#pragma once

// Prepares the map as sys_CrashPrepare does, on a thread of its own: until it is done the map
// counts as not prepared, and a report written meanwhile waits for it a moment (2 s at most).
void sys_CrashPrepareInBackground();
// Waits at most `ms` milliseconds (a negative value: as long as it takes, up to a minute) for a
// background preparation to end; 1 when none runs any more.
int sys_CrashPrepareWait(int ms);
