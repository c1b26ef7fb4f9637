// The crash frame: a handler for the fatal processor faults (invalid memory access, illegal
// instruction, arithmetic fault, trap), run on an alternate stack so that it works after a stack
// overflow too. Faults are reported with the exception codes the crash report names; a fault
// signal sent by a process (kill) is reported as sent, with its sender.
//
// The handler runs inside a signal handler: everything it calls must be async-signal-safe (no
// allocation, no stdio, no locks).
#pragma once

#include <cstddef>
#include <cstdint>

enum : uint32_t {
    PLAT_EXC_DATATYPE_MISALIGNMENT = 0x80000002u,
    PLAT_EXC_BREAKPOINT = 0x80000003u,
    PLAT_EXC_SINGLE_STEP = 0x80000004u,
    PLAT_EXC_ACCESS_VIOLATION = 0xC0000005u,
    PLAT_EXC_IN_PAGE_ERROR = 0xC0000006u,
    PLAT_EXC_ILLEGAL_INSTRUCTION = 0xC000001Du,
    PLAT_EXC_NONCONTINUABLE = 0xC0000025u,
    PLAT_EXC_INVALID_DISPOSITION = 0xC0000026u,
    PLAT_EXC_ARRAY_BOUNDS_EXCEEDED = 0xC000008Cu,
    PLAT_EXC_FLT_DENORMAL_OPERAND = 0xC000008Du,
    PLAT_EXC_FLT_DIVIDE_BY_ZERO = 0xC000008Eu,
    PLAT_EXC_FLT_INEXACT_RESULT = 0xC000008Fu,
    PLAT_EXC_FLT_INVALID_OPERATION = 0xC0000090u,
    PLAT_EXC_FLT_OVERFLOW = 0xC0000091u,
    PLAT_EXC_FLT_STACK_CHECK = 0xC0000092u,
    PLAT_EXC_FLT_UNDERFLOW = 0xC0000093u,
    PLAT_EXC_INT_DIVIDE_BY_ZERO = 0xC0000094u,
    PLAT_EXC_INT_OVERFLOW = 0xC0000095u,
    PLAT_EXC_PRIV_INSTRUCTION = 0xC0000096u,
    PLAT_EXC_STACK_OVERFLOW = 0xC00000FDu,
};

// One fault: its code, where it happened and the x86-64 registers at that moment.
struct PlatCrashInfo {
    uint32_t code = 0;
    int signal = 0;         // the signal number
    int sent = 0;           // 1 when another process (kill) or the program itself sent the signal
    int senderPid = 0;      // sent signals: the sender's process id
    uint64_t stackLow = 0;  // the faulting thread's stack [stackLow, stackHigh); 0, 0 when unknown
    uint64_t stackHigh = 0;
    uint64_t address = 0;        // the faulting instruction
    int accessWrite = 0;         // access violations: 1 for a write, 0 for a read
    uint64_t accessAddress = 0;  // access violations: the address touched
    uint64_t rax = 0, rbx = 0, rcx = 0, rdx = 0, rsi = 0, rdi = 0, rbp = 0, rsp = 0;
    uint64_t rip = 0, eflags = 0, cs = 0, ss = 0;
};

using PlatCrashHandler = void (*)(const PlatCrashInfo* info);

// Installs the handler for the fault signals. The handler runs once, for the first fault; the
// signal then gets its default handling (the process ends) and later faults are not seen.
void plat_CrashInstall(PlatCrashHandler handler);
// Puts the fault signals back as they were before plat_CrashInstall.
void plat_CrashRemove();
// Prepares the calling thread for faults: gives it its own alternate signal stack (so a stack
// overflow still reports) and records its stack bounds for the report. Every thread the program
// starts calls it first; later calls on the same thread do nothing, and the stack is released
// when the thread ends. plat_CrashInstall calls it for the installing thread.
void plat_CrashThreadStart();

// Copies n bytes from a possibly unmapped address; false (and nothing reliable copied) when any
// byte cannot be read. Safe to call from the crash handler.
bool plat_SafeRead(void* dst, const void* src, size_t n);
// Where the program image was loaded: symbol addresses in the symbol map are relative to it.
uint64_t plat_ProgramLoadBase();
// The path of the running program; false when it cannot be found.
bool plat_ProgramPath(char* buffer, size_t size);
