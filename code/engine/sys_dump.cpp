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

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "engine/bytes.h"
#include "platform/msgbox.h"

static const void* g_stackBase = nullptr;
static int g_filterRan = 0;

void sys_SetStackBase(const void* position) { g_stackBase = position; }

void sys_ExceptionFilter(const PlatCrashInfo* info) {
    if (g_filterRan) return;
    g_filterRan = 1;
    if (info && sys_State.dumpEnabled && sys_State.dumpFile) sys_DumpException(info, sys_State.dumpFile);
    sys_ShowCursor();
    sys_KillTimer();
    if (sys_State.crashHook) sys_State.crashHook();
}

static const char* exceptionText(uint32_t code, char* buffer, size_t size) {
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
    str_Format(buffer, size, "an unknown exception: (%08xh)", code);
    return buffer;
}

// 128 code bytes from `from`, 16 a row; a byte that cannot be read ends the row with "<IP ERROR>".
static void dumpCodeBytes(FILE* f, uint64_t from) {
    for (int i = 1; i <= 128; ++i) {
        uint8_t b = 0;
        if (!plat_SafeRead(&b, reinterpret_cast<const void*>(from + static_cast<uint64_t>(i - 1)), 1)) {
            std::fputs("<IP ERROR>", f);
            return;
        }
        std::fprintf(f, i % 16 == 0 ? "%02x\n" : "%02x ", b);
    }
}

static long stackWordCount(uint64_t sp) {
    const uint64_t base = reinterpret_cast<uint64_t>(g_stackBase);
    return base > sp ? static_cast<long>((base - sp) / sizeof(uint64_t)) : 0;
}

void sys_DumpException(const PlatCrashInfo* info, const char* file) {
    FILE* f = std::fopen(file ? file : "SYSDUMP.TXT", "w+");
    if (!f) {
        plat_MessageBox(sys_State.window, "SysMgr sys_DumpException", "System Dump file could not be opened.", PLAT_MB_OK);
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char unknown[48];
    std::fprintf(f, "Context dump of %s (%s) on %u/%u/%u \n", sys_State.title ? sys_State.title : "",
                 sys_State.version ? sys_State.version : "", static_cast<unsigned>(utc.tm_mon + 1),
                 static_cast<unsigned>(utc.tm_mday), static_cast<unsigned>(utc.tm_year + 1900));
    std::fprintf(f, "Use map file %s.map \n\n", sys_State.mapStem ? sys_State.mapStem : "");
    std::fprintf(f, "This program has caused %s exception at %08lxh\n", exceptionText(info->code, unknown, sizeof unknown),
                 static_cast<unsigned long>(info->address));
    if (info->code == PLAT_EXC_ACCESS_VIOLATION)
        std::fprintf(f, "Attempting to %s from %08lxh\n\n", info->accessWrite ? "write" : "read",
                     static_cast<unsigned long>(info->accessAddress));
    else
        std::fputs("\n", f);
    using UL = unsigned long;
    std::fprintf(f, "RAX: %08lxh\tRBX:%08lxh\n", UL(info->rax), UL(info->rbx));
    std::fprintf(f, "RCX: %08lxh\tRDX:%08lxh\n", UL(info->rcx), UL(info->rdx));
    std::fprintf(f, "RSI: %08lxh\tRDI:%08lxh\n\n", UL(info->rsi), UL(info->rdi));
    std::fprintf(f, "RBP: %08lxh\tRSP:%08lxh\n", UL(info->rbp), UL(info->rsp));
    std::fprintf(f, "RIP: %08lxh\tEFlags:%08lxh\n", UL(info->rip), UL(info->eflags));
    std::fprintf(f, "SegCS: %08lxh\nSegSs: %08lxh\n\n", UL(info->cs), UL(info->ss));
    std::fprintf(f, "Message = \"%s\"\n\n", "---");

    std::fputs("Code bytes before EIP:\n", f);
    dumpCodeBytes(f, info->rip - 128);
    std::fputs("\n", f);
    std::fputs("Code bytes at EIP:\n", f);
    dumpCodeBytes(f, info->rip);
    std::fputs("\n\n", f);

    const long count = stackWordCount(info->rsp);
    std::fputs("Stack:", f);
    for (long i = 0; i < count; ++i) {
        uint64_t w = 0;
        if (!plat_SafeRead(&w, reinterpret_cast<const void*>(info->rsp + static_cast<uint64_t>(i) * sizeof w), sizeof w)) {
            std::fputs("\nSTACK ERROR\n", f);
            break;
        }
        if (i % 8 == 0) std::fputs("\n", f);
        std::fprintf(f, "%08lx ", UL(w));
    }
    std::fputs("\n\n", f);
    if (sys_StackTraceOn) {
        sys_StackTrace(f, info->rsp, count, info->rip);
        std::fputs("\n\n", f);
    }
    std::fclose(f);
}

// --- Named stack walk ----------------------------------------------------------------------------

// The map file of the running program: its path with the extension of the file name cut off,
// followed by ".map".
static bool mapFilePath(char* path, size_t size) {
    if (!plat_ProgramPath(path, size)) return false;
    char* slash = std::strrchr(path, '/');
    char* dot = std::strchr(slash ? slash + 1 : path, '.');
    if (dot) *dot = '\0';
    return str_Append(path, size, ".map") < size - 1;
}

static void writeSymbolLine(FILE* f, const char* head, uint64_t value, const MapSymbolTable* table, uint64_t base) {
    const MapSymbol* s = value >= base ? sys_MapFind(table, value - base) : nullptr;
    if (!s) {
        std::fprintf(f, "%s$%8.8lx :\n", head, static_cast<unsigned long>(value));
        return;
    }
    const unsigned long dist = static_cast<unsigned long>(value - base - s->address);
    std::fprintf(f, "%s$%8.8lx : $%8.8lx %s (%s) (%ld bytes [$%lx])\n", head, static_cast<unsigned long>(value),
                 static_cast<unsigned long>(s->address + base), s->name ? s->name : "", s->object ? s->object : "",
                 static_cast<long>(dist), dist);
}

void sys_StackTrace(FILE* f, uint64_t sp, long count, uint64_t ip) {
    char path[1024];
    if (!mapFilePath(path, sizeof path)) return;
    char* text = sys_LoadWholeFile(path, nullptr);
    if (!text) return;
    MapSymbolTable* table = sys_MapParse(path, text);
    std::free(text);
    if (!table) return;
    const uint64_t base = plat_ProgramLoadBase();
    writeSymbolLine(f, "EIP = ", ip, table, base);
    std::fputs("\nStack:\n", f);
    for (long i = 0; i < count; ++i) {
        uint64_t w = 0;
        if (!plat_SafeRead(&w, reinterpret_cast<const void*>(sp + static_cast<uint64_t>(i) * sizeof w), sizeof w)) {
            std::fputs("\nSTACK ERROR\n", f);
            break;
        }
        writeSymbolLine(f, "", w, table, base);
    }
    sys_MapFree(table);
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
    if (t->last) t->last->next = s; else t->first = s;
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
