// The crash report "SYSDUMP.TXT" and its named stack walk.
//
// The symbol map beside the program ("<program>.map", written by the build from the program's
// symbols) has the line shapes the parser below reads:
//   a line of one word                      the module name
//   a line whose first word is "Address"    symbols follow from the next line on
//   "<seg>:<offset> <name> <hex address> [f] <object>"
//                                           one symbol; the name may be in double quotes
// Symbol addresses are relative to where the program image is loaded.
#include "engine/sys.h"

#include <fcntl.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "engine/bytes.h"
#include "engine/crash_prepare.h"
#include "platform/msgbox.h"

// The report is written from inside a signal handler: nothing below the filter allocates, takes
// a lock or uses stdio. Text is formatted by hand into a fixed buffer and written with write();
// the symbol map is read and indexed by sys_CrashPrepare at start-up (or on a thread of its own
// by sys_CrashPrepareInBackground, published when it is done).

namespace {

const void* g_stackBase = nullptr;
int g_filterRan = 0;

// Stack words dumped and walked at most, whatever the stack's extent.
constexpr long kMaxStackWords = 4096;
// How long a report waits for a symbol map still being prepared in the background.
constexpr int kPreparationWaitMs = 2000;

// The prepared symbol map: the table and its symbols sorted by address (file order among equals).
MapSymbolTable* g_map = nullptr;
const MapSymbol** g_sorted = nullptr;
long g_sortedCount = 0;
// 1 while a background preparation may still be writing the three above; nothing reads them then.
std::atomic<int> g_preparing{0};

bool mapReady() { return g_preparing.load(std::memory_order_acquire) == 0 && g_map; }

// Waits (sleeping, safe inside the crash handler) at most `ms` milliseconds for a background
// preparation to end; true when none runs any more.
bool waitForPreparation(int ms) {
    const timespec step{0, 1000000};
    for (int i = 0; i < ms && g_preparing.load(std::memory_order_acquire) != 0; ++i) nanosleep(&step, nullptr);
    return g_preparing.load(std::memory_order_acquire) == 0;
}

// Formats into a fixed buffer and writes it out whenever it fills.
class ReportWriter {
public:
    explicit ReportWriter(int fd) : fd_(fd) {}
    ~ReportWriter() { flush(); }
    ReportWriter& text(const char* s) {
        while (s && *s) byte(*s++);
        return *this;
    }
    // Hexadecimal, lower case, at least `digits` digits (zero-padded).
    ReportWriter& hex(uint64_t v, int digits = 1) {
        char d[16];
        int n = 0;
        do {
            d[n++] = "0123456789abcdef"[v & 15];
            v >>= 4;
        } while (v);
        for (int i = n; i < digits; ++i) byte('0');
        while (n) byte(d[--n]);
        return *this;
    }
    ReportWriter& dec(int64_t v) {
        if (v < 0) byte('-');
        uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        char d[20];
        int n = 0;
        do {
            d[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u);
        while (n) byte(d[--n]);
        return *this;
    }
    void flush() {
        for (size_t done = 0; done < used_;) {
            const ssize_t n = write(fd_, buf_ + done, used_ - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        used_ = 0;
    }

private:
    void byte(char c) {
        if (used_ == sizeof buf_) flush();
        buf_[used_++] = c;
    }
    int fd_;
    size_t used_ = 0;
    char buf_[4096];
};

// Civil date of a count of days since 1970-01-01.
void civilFromDays(int64_t z, unsigned* year, unsigned* month, unsigned* day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *day = doy - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<unsigned>(static_cast<int64_t>(yoe) + era * 400 + (*month <= 2));
}

const char* exceptionText(uint32_t code) {
    static const struct {
        uint32_t code;
        const char* text;
    } kNames[] = {
        {PLAT_EXC_DATATYPE_MISALIGNMENT, "a datatype misalignment"},
        {PLAT_EXC_BREAKPOINT, "a breakpoint"},
        {PLAT_EXC_SINGLE_STEP, "a single step"},
        {PLAT_EXC_ACCESS_VIOLATION, "an access violation"},
        {PLAT_EXC_IN_PAGE_ERROR, "an in page error"},
        {PLAT_EXC_ILLEGAL_INSTRUCTION, "an illegal instruction"},
        {PLAT_EXC_NONCONTINUABLE, "a noncontinuable"},
        {PLAT_EXC_INVALID_DISPOSITION, "an invalid dispostion"},
        {PLAT_EXC_ARRAY_BOUNDS_EXCEEDED, "an array bounds exceeded"},
        {PLAT_EXC_FLT_DENORMAL_OPERAND, "a denormal float operand"},
        {PLAT_EXC_FLT_DIVIDE_BY_ZERO, "a floating-point divide by zero"},
        {PLAT_EXC_FLT_INEXACT_RESULT, "a floating-point inexact result"},
        {PLAT_EXC_FLT_INVALID_OPERATION, "a floating-point invalid operation"},
        {PLAT_EXC_FLT_OVERFLOW, "a floating-point overflow"},
        {PLAT_EXC_FLT_STACK_CHECK, "a floating-point stack check"},
        {PLAT_EXC_FLT_UNDERFLOW, "a floating-point underflow"},
        {PLAT_EXC_INT_DIVIDE_BY_ZERO, "an integer divide by zero"},
        {PLAT_EXC_INT_OVERFLOW, "an integer overflow"},
        {PLAT_EXC_PRIV_INSTRUCTION, "a priv instruction"},
        {PLAT_EXC_STACK_OVERFLOW, "a stack overflow"},
    };
    for (const auto& n : kNames)
        if (n.code == code) return n.text;
    return nullptr;
}

// 128 code bytes from `from`, 16 a row; a byte that cannot be read ends the row with "<IP ERROR>".
void dumpCodeBytes(ReportWriter& w, uint64_t from) {
    for (int i = 1; i <= 128; ++i) {
        uint8_t b = 0;
        if (!plat_SafeRead(&b, reinterpret_cast<const void*>(from + static_cast<uint64_t>(i - 1)), 1)) {
            w.text("<IP ERROR>");
            return;
        }
        w.hex(b, 2).text(i % 16 == 0 ? "\n" : " ");
    }
}

// Words from the faulting stack pointer to the top of the faulting thread's stack: the entry
// position recorded by the main thread when the fault is on its stack, else the thread's own stack
// end; never more than kMaxStackWords.
long stackWordCount(const PlatCrashInfo* info) {
    const uint64_t sp = info->rsp;
    const uint64_t entry = reinterpret_cast<uint64_t>(g_stackBase);
    uint64_t top = 0;
    // The faulting thread's own stack, its guard page below it included (a stack overflow).
    if (info->stackHigh > sp && sp + 64 * 1024 >= info->stackLow) {
        top = entry > sp && entry <= info->stackHigh ? entry : info->stackHigh;
    } else if (entry > sp) {
        top = entry;
    } else {
        return kMaxStackWords;  // bounds unknown: the cap, and the first unreadable word ends it
    }
    return static_cast<long>(std::min<uint64_t>((top - sp) / sizeof(uint64_t), kMaxStackWords));
}

// The prepared table's symbol for a program-relative address, as sys_MapFind answers it.
const MapSymbol* preparedFind(uint64_t address) {
    long lo = 0, hi = g_sortedCount;  // first index whose address is above `address`
    while (lo < hi) {
        const long mid = lo + (hi - lo) / 2;
        if (g_sorted[mid]->address <= address) lo = mid + 1;
        else hi = mid;
    }
    if (lo == 0) return nullptr;
    long at = lo - 1;
    while (at > 0 && g_sorted[at - 1]->address == g_sorted[at]->address) --at;
    const MapSymbol* s = g_sorted[at];
    return address - s->address < 0x4000 ? s : nullptr;
}

void writeSymbolLine(ReportWriter& w, const char* head, uint64_t value, uint64_t base) {
    const MapSymbol* s = value >= base ? preparedFind(value - base) : nullptr;
    w.text(head).text("$").hex(value, 8).text(" :");
    if (!s) {
        w.text("\n");
        return;
    }
    const uint64_t dist = value - base - s->address;
    w.text(" $").hex(s->address + base, 8).text(" ").text(s->name).text(" (").text(s->object).text(") (");
    w.dec(static_cast<int64_t>(dist)).text(" bytes [$").hex(dist).text("])\n");
}

void stackTrace(ReportWriter& w, uint64_t sp, long count, uint64_t ip) {
    if (!mapReady()) return;
    const uint64_t base = plat_ProgramLoadBase();
    writeSymbolLine(w, "EIP = ", ip, base);
    w.text("\nStack:\n");
    for (long i = 0; i < std::min(count, kMaxStackWords); ++i) {
        uint64_t word = 0;
        if (!plat_SafeRead(&word, reinterpret_cast<const void*>(sp + static_cast<uint64_t>(i) * sizeof word),
                           sizeof word)) {
            w.text("\nSTACK ERROR\n");
            break;
        }
        writeSymbolLine(w, "", word, base);
    }
}

// The map file of the running program: its path with the extension of the file name cut off,
// followed by ".map".
bool mapFilePath(char* path, size_t size) {
    if (!plat_ProgramPath(path, size)) return false;
    char* slash = std::strrchr(path, '/');
    char* dot = std::strchr(slash ? slash + 1 : path, '.');
    if (dot) *dot = '\0';
    return str_Append(path, size, ".map") < size - 1;
}

}  // namespace

void sys_SetStackBase(const void* position) { g_stackBase = position; }

namespace {

int prepareMap(const char* path, const char* text) {
    std::free(g_sorted);
    g_sorted = nullptr;
    g_sortedCount = 0;
    sys_MapFree(g_map);
    g_map = nullptr;
    if (!text) return 0;
    MapSymbolTable* table = sys_MapParse(path, text);
    if (!table) return 0;
    auto** sorted =
        static_cast<const MapSymbol**>(std::malloc(sizeof(MapSymbol*) * size_t(std::max(table->count, 1L))));
    if (!sorted) {
        sys_MapFree(table);
        return 0;
    }
    long n = 0;
    for (const MapSymbol* s = table->first; s && n < table->count; s = s->next) sorted[n++] = s;
    std::stable_sort(sorted, sorted + n,
                     [](const MapSymbol* a, const MapSymbol* b) { return a->address < b->address; });
    g_map = table;
    g_sorted = sorted;
    g_sortedCount = n;
    return 1;
}

void prepareFromProgramMap() {
    char path[1024];
    char* text = mapFilePath(path, sizeof path) ? sys_LoadWholeFile(path, nullptr) : nullptr;
    prepareMap(path, text);
    std::free(text);
}

}  // namespace

void sys_CrashPrepare() {
    sys_CrashPrepareWait(-1);
    prepareFromProgramMap();
}

void sys_CrashPrepareInBackground() {
    sys_CrashPrepareWait(-1);
    g_preparing.store(1, std::memory_order_release);
    try {
        // Detached: a program that ends (or exits on a fatal error) before it is done leaves it be.
        std::thread([] {
            prepareFromProgramMap();
            g_preparing.store(0, std::memory_order_release);
        }).detach();
    } catch (const std::system_error&) {  // no thread to be had: prepare here and now
        prepareFromProgramMap();
        g_preparing.store(0, std::memory_order_release);
    }
}

int sys_CrashPrepareWait(int ms) { return waitForPreparation(ms < 0 ? 60000 : ms) ? 1 : 0; }

int sys_CrashPrepareMap(const char* path, const char* text) {
    sys_CrashPrepareWait(-1);
    return prepareMap(path, text);
}

const MapSymbol* sys_CrashFindSymbol(uint64_t address) { return mapReady() ? preparedFind(address) : nullptr; }

void sys_ExceptionFilter(const PlatCrashInfo* info) {
    if (g_filterRan) return;
    g_filterRan = 1;
    if (info && sys_State.dumpEnabled && sys_State.dumpFile) sys_DumpException(info, sys_State.dumpFile);
    sys_ShowCursor();
    sys_KillTimer();
    if (sys_State.crashHook) sys_State.crashHook();
}

void sys_DumpException(const PlatCrashInfo* info, const char* file) {
    const int fd = open(file ? file : "SYSDUMP.TXT", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        plat_MessageBox(sys_State.window, "SysMgr sys_DumpException", "System Dump file could not be opened.",
                        PLAT_MB_OK);
        return;
    }
    {
        ReportWriter w(fd);
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        unsigned year = 0, month = 0, day = 0;
        civilFromDays(static_cast<int64_t>(now.tv_sec) / 86400, &year, &month, &day);
        w.text("Context dump of ").text(sys_State.title).text(" (").text(sys_State.version).text(") on ");
        w.dec(month).text("/").dec(day).text("/").dec(year).text(" \n");
        w.text("Use map file ").text(sys_State.mapStem).text(".map \n\n");
        if (info->sent) {
            // Nothing faulted: another process (or the program itself) sent the signal.
            w.text("This program received signal ").dec(info->signal).text(" sent by process ").dec(info->senderPid);
            w.text(" while at ").hex(info->address, 8).text("h\n\n");
        } else {
            const char* known = exceptionText(info->code);
            w.text("This program has caused ");
            if (known) w.text(known);
            else w.text("an unknown exception: (").hex(info->code, 8).text("h)");
            w.text(" exception at ").hex(info->address, 8).text("h\n");
            if (info->code == PLAT_EXC_ACCESS_VIOLATION) {
                w.text("Attempting to ").text(info->accessWrite ? "write" : "read").text(" from ");
                w.hex(info->accessAddress, 8).text("h\n\n");
            } else {
                w.text("\n");
            }
        }
        w.text("RAX: ").hex(info->rax, 8).text("h\tRBX:").hex(info->rbx, 8).text("h\n");
        w.text("RCX: ").hex(info->rcx, 8).text("h\tRDX:").hex(info->rdx, 8).text("h\n");
        w.text("RSI: ").hex(info->rsi, 8).text("h\tRDI:").hex(info->rdi, 8).text("h\n\n");
        w.text("RBP: ").hex(info->rbp, 8).text("h\tRSP:").hex(info->rsp, 8).text("h\n");
        w.text("RIP: ").hex(info->rip, 8).text("h\tEFlags:").hex(info->eflags, 8).text("h\n");
        w.text("SegCS: ").hex(info->cs, 8).text("h\nSegSs: ").hex(info->ss, 8).text("h\n\n");
        w.text("Message = \"---\"\n\n");

        w.text("Code bytes before EIP:\n");
        dumpCodeBytes(w, info->rip - 128);
        w.text("\nCode bytes at EIP:\n");
        dumpCodeBytes(w, info->rip);
        w.text("\n\n");

        const long count = stackWordCount(info);
        w.text("Stack:");
        for (long i = 0; i < count; ++i) {
            uint64_t word = 0;
            if (!plat_SafeRead(&word, reinterpret_cast<const void*>(info->rsp + static_cast<uint64_t>(i) * sizeof word),
                               sizeof word)) {
                w.text("\nSTACK ERROR\n");
                break;
            }
            if (i % 8 == 0) w.text("\n");
            w.hex(word, 8).text(" ");
        }
        w.text("\n\n");
        // A fault early in the run may come while the map is still being read: it is worth a moment.
        if (sys_State.stackTraceOn && (waitForPreparation(kPreparationWaitMs), mapReady())) {
            stackTrace(w, info->rsp, count, info->rip);
            w.text("\n\n");
        }
    }
    close(fd);
}

void sys_StackTrace(int fd, uint64_t sp, long count, uint64_t ip) {
    ReportWriter w(fd);
    stackTrace(w, sp, count, ip);
}

char* sys_LoadWholeFile(const char* path, long* size) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return nullptr;
    char* data = nullptr;
    long n = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) n = std::ftell(f);
    if (n >= 0 && std::fseek(f, 0, SEEK_SET) == 0) {
        data = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
        if (data && std::fread(data, 1, static_cast<size_t>(n), f) != static_cast<size_t>(n)) {
            std::free(data);
            data = nullptr;
        }
    }
    std::fclose(f);
    if (!data) return nullptr;
    data[n] = '\0';
    if (size) *size = n;
    return data;
}

// --- Map parser ------------------------------------------------------------------------------------

// Replaces a text field: keeps the buffer when the length is the same, null frees it.
static bool mapSetText(char** field, const char* text) {
    if (!text) {
        std::free(*field);
        *field = nullptr;
        return true;
    }
    const size_t len = std::strlen(text);
    if (!*field || std::strlen(*field) != len) {
        char* copy = static_cast<char*>(std::malloc(len + 1));
        if (!copy) return false;
        std::free(*field);
        *field = copy;
    }
    std::memcpy(*field, text, len + 1);
    return true;
}

// Hexadecimal digits of either case up to the first other character.
static uint64_t parseHex(const char* s) {
    uint64_t v = 0;
    for (; std::isxdigit(static_cast<unsigned char>(*s)); ++s) {
        const int c = std::tolower(static_cast<unsigned char>(*s));
        v = (v << 4) | static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return v;
}

// Next line of at most 2,047 characters; a line ends at CR, LF, CR LF or the end of the text.
static const char* readLine(const char* p, char* line) {
    size_t n = 0;
    while (*p && *p != '\r' && *p != '\n') {
        if (n < 2047) line[n++] = *p;
        ++p;
    }
    line[n] = '\0';
    if (*p == '\r') ++p;
    if (*p == '\n') ++p;
    return p;
}

// Splits a line in place into blank-separated words; double quotes group and are removed.
static int splitLine(char* line, char** words, int max) {
    int count = 0;
    char* p = line;
    for (;;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) return count;
        char* out = p;
        if (count < max) words[count] = out;
        ++count;
        bool quoted = false;
        while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
            if (*p == '"') {
                quoted = !quoted;
            } else {
                *out++ = *p;
            }
            ++p;
        }
        const bool end = *p == '\0';
        *out = '\0';
        if (end) return count;
        ++p;
    }
}

static bool addSymbol(MapSymbolTable* t, char** w, int n) {
    MapSymbol* s = static_cast<MapSymbol*>(std::calloc(1, sizeof(MapSymbol)));
    if (!s) return false;
    s->owner = t;
    s->address = parseHex(w[2]);
    s->prev = t->last;
    if (t->last) t->last->next = s;
    else t->first = s;
    t->last = s;
    ++t->count;
    return mapSetText(&s->name, w[1]) && mapSetText(&s->object, w[n == 4 ? 3 : 4]);
}

MapSymbolTable* sys_MapParse(const char* path, const char* text) {
    MapSymbolTable* t = static_cast<MapSymbolTable*>(std::calloc(1, sizeof(MapSymbolTable)));
    if (!t) return nullptr;
    static char line[2048];
    bool ok = mapSetText(&t->name, path);
    bool inSymbols = false;
    const char* p = text ? text : "";
    while (ok && *p) {
        p = readLine(p, line);
        char* w[8];
        const int n = splitLine(line, w, 8);
        if (n == 1) {
            ok = mapSetText(&t->module, w[0]);
        } else if (n >= 2 && !inSymbols && strcasecmp(w[0], "Address") == 0) {
            inSymbols = true;
        } else if (inSymbols && (n == 4 || n == 5) && std::strchr(w[0], ':')) {
            ok = addSymbol(t, w, n);
        }
    }
    if (!ok) {
        sys_MapFree(t);
        return nullptr;
    }
    return t;
}

void sys_MapFree(MapSymbolTable* t) {
    if (!t) return;
    for (MapSymbol* s = t->first; s;) {
        MapSymbol* next = s->next;
        std::free(s->name);
        std::free(s->object);
        std::free(s);
        s = next;
    }
    std::free(t->name);
    std::free(t->module);
    std::free(t);
}

const MapSymbol* sys_MapFind(const MapSymbolTable* t, uint64_t address) {
    const MapSymbol* best = nullptr;
    for (const MapSymbol* s = t ? t->first : nullptr; s; s = s->next)
        if (s->address <= address && (!best || address - s->address < address - best->address)) best = s;
    return best && address - best->address < 0x4000 ? best : nullptr;
}
