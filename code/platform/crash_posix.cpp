#include "platform/crash.h"

#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdlib>

static const int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};
constexpr size_t kSignalCount = sizeof kFaultSignals / sizeof kFaultSignals[0];

static PlatCrashHandler g_handler = nullptr;
static struct sigaction g_previous[kSignalCount];
static bool g_installed = false;
static uint64_t g_loadBase = 0;

// Each prepared thread's alternate signal stack and stack bounds. The bounds are plain values the
// handler reads; the stack is mapped here, never in the handler, and unmapped at thread end.
constexpr size_t kAltStackBytes = 128 * 1024;

// Plain data, so reading it in the handler never runs a thread-local initialiser; the stack is
// released by a separate guard that only plat_CrashThreadStart touches.
struct ThreadCrashState {
    void* altStack;
    uint64_t stackLow;
    uint64_t stackHigh;
    bool prepared;
};
static thread_local ThreadCrashState t_crash = {nullptr, 0, 0, false};

struct AltStackRelease {
    ~AltStackRelease() {
        if (!t_crash.altStack) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        munmap(t_crash.altStack, kAltStackBytes);
        t_crash.altStack = nullptr;
    }
};
static thread_local AltStackRelease t_release;

void plat_CrashThreadStart() {
    if (t_crash.prepared) return;
    t_crash.prepared = true;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* low = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attr, &low, &size) == 0) {
            t_crash.stackLow = reinterpret_cast<uint64_t>(low);
            t_crash.stackHigh = t_crash.stackLow + size;
        }
        pthread_attr_destroy(&attr);
    }
    void* mem = mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) return;
    stack_t alt{};
    alt.ss_sp = mem;
    alt.ss_size = kAltStackBytes;
    if (sigaltstack(&alt, nullptr) == 0) {
        t_crash.altStack = mem;
        (void)&t_release;  // registers the release at thread end
    } else {
        munmap(mem, kAltStackBytes);
    }
}

static uint32_t faultCode(int sig, const siginfo_t* si, uint64_t sp) {
    switch (sig) {
    case SIGSEGV: {
        // Near the stack pointer, or just below the thread's stack (its guard page): an overflow.
        const uint64_t addr = reinterpret_cast<uint64_t>(si->si_addr);
        const uint64_t gap = addr > sp ? addr - sp : sp - addr;
        const uint64_t low = t_crash.stackLow;
        const bool belowStack = low && addr < low + 4096 && addr + 64 * 1024 >= low;
        return gap < 64 * 1024 || belowStack ? PLAT_EXC_STACK_OVERFLOW : PLAT_EXC_ACCESS_VIOLATION;
    }
    case SIGBUS: return si->si_code == BUS_ADRALN ? PLAT_EXC_DATATYPE_MISALIGNMENT : PLAT_EXC_IN_PAGE_ERROR;
    case SIGILL:
        return si->si_code == ILL_PRVOPC || si->si_code == ILL_PRVREG ? PLAT_EXC_PRIV_INSTRUCTION
                                                                      : PLAT_EXC_ILLEGAL_INSTRUCTION;
    case SIGFPE:
        switch (si->si_code) {
        case FPE_INTDIV: return PLAT_EXC_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return PLAT_EXC_INT_OVERFLOW;
        case FPE_FLTDIV: return PLAT_EXC_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return PLAT_EXC_FLT_OVERFLOW;
        case FPE_FLTUND: return PLAT_EXC_FLT_UNDERFLOW;
        case FPE_FLTRES: return PLAT_EXC_FLT_INEXACT_RESULT;
        case FPE_FLTSUB: return PLAT_EXC_ARRAY_BOUNDS_EXCEEDED;
        default: return PLAT_EXC_FLT_INVALID_OPERATION;
        }
    case SIGTRAP: return si->si_code == TRAP_TRACE ? PLAT_EXC_SINGLE_STEP : PLAT_EXC_BREAKPOINT;
    default: return 0;
    }
}

static void fillRegisters(PlatCrashInfo* info, const void* context) {
#if defined(__x86_64__)
    const greg_t* r = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
    info->rax = static_cast<uint64_t>(r[REG_RAX]);
    info->rbx = static_cast<uint64_t>(r[REG_RBX]);
    info->rcx = static_cast<uint64_t>(r[REG_RCX]);
    info->rdx = static_cast<uint64_t>(r[REG_RDX]);
    info->rsi = static_cast<uint64_t>(r[REG_RSI]);
    info->rdi = static_cast<uint64_t>(r[REG_RDI]);
    info->rbp = static_cast<uint64_t>(r[REG_RBP]);
    info->rsp = static_cast<uint64_t>(r[REG_RSP]);
    info->rip = static_cast<uint64_t>(r[REG_RIP]);
    info->eflags = static_cast<uint64_t>(r[REG_EFL]);
    const uint64_t segs = static_cast<uint64_t>(r[REG_CSGSFS]);
    info->cs = segs & 0xFFFF;
    info->ss = (segs >> 48) & 0xFFFF;
    info->accessWrite = (r[REG_ERR] & 2) ? 1 : 0;
#else
    (void)info;
    (void)context;
#endif
}

static void onFault(int sig, siginfo_t* si, void* context) {
    PlatCrashInfo info;
    fillRegisters(&info, context);
    info.address = info.rip;
    info.signal = sig;
    info.stackLow = t_crash.stackLow;
    info.stackHigh = t_crash.stackHigh;
    if (si->si_code <= 0) {
        // kill, sigqueue, tgkill or raise: no fault happened, and si_addr holds the sender's pid.
        info.sent = 1;
        info.senderPid = static_cast<int>(si->si_pid);
    } else {
        info.code = faultCode(sig, si, info.rsp);
        info.accessAddress = reinterpret_cast<uint64_t>(si->si_addr);
    }
    PlatCrashHandler handler = g_handler;
    plat_CrashRemove();
    if (handler) handler(&info);
    // Hand the fault on to the default handling: the signal is blocked while this handler runs,
    // so the raised copy ends the process as soon as the handler returns.
    signal(sig, SIG_DFL);
    raise(sig);
}

static int findMainImage(dl_phdr_info* info, size_t, void* out) {
    *static_cast<uint64_t*>(out) = info->dlpi_addr;
    return 1;  // the first object listed is the program itself
}

void plat_CrashInstall(PlatCrashHandler handler) {
    dl_iterate_phdr(findMainImage, &g_loadBase);
    g_handler = handler;
    plat_CrashThreadStart();
    if (g_installed) return;
    struct sigaction sa {};
    sa.sa_sigaction = onFault;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < kSignalCount; ++i) sigaction(kFaultSignals[i], &sa, &g_previous[i]);
    g_installed = true;
}

void plat_CrashRemove() {
    if (!g_installed) return;
    for (size_t i = 0; i < kSignalCount; ++i) sigaction(kFaultSignals[i], &g_previous[i], nullptr);
    g_installed = false;
    g_handler = nullptr;
}

bool plat_SafeRead(void* dst, const void* src, size_t n) {
    iovec local{dst, n};
    iovec remote{const_cast<void*>(src), n};
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(n);
}

uint64_t plat_ProgramLoadBase() {
    if (!g_loadBase) dl_iterate_phdr(findMainImage, &g_loadBase);
    return g_loadBase;
}

bool plat_ProgramPath(char* buffer, size_t size) {
    if (size == 0) return false;
    const ssize_t n = readlink("/proc/self/exe", buffer, size - 1);
    if (n <= 0) return false;
    buffer[n] = '\0';
    return true;
}
