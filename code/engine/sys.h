// System manager: the system record, the window, the timer, the fatal exit and the crash report.
// (Start-up placeholder: only the fatal paths exist so far.)
#pragma once

// Heap lists to "_audovr.txt", window destroyed, process ends with exit code -1.
[[noreturn]] void sys_FatalExit();
// "Software Error" box with the text, then sys_FatalExit.
[[noreturn]] void sys_SoftwareError(const char* text);
