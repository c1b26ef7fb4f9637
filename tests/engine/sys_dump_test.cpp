#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "engine/crash_prepare.h"
#include "engine/sys.h"
#include "platform/crash.h"
#include "scratch.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

const char kMap[] =
    " brannoch\r\n"
    "\r\n"
    " Start         Length     Name                   Class\r\n"
    " 0001:00000000 000a1234H .text                   CODE\r\n"  // before the heading: skipped
    "\r\n"
    "  Address         Publics by Value              Rva+Base     Lib:Object\n"
    "\n"
    " 0001:00000000       \"first symbol(int)\"       00001000 f   main.o\n"
    " 0001:00000100       second       00001100   sys.o\n"     // four words: the object is word 4
    " 0001:00000200       Third        00001aBc f   loop.o\n"  // hexadecimal of either case
    " 0001:00000200       twin         00001ABC f   loop.o\n"  // same address: the first one wins
    " 0002:00000000       too many words here now\n"           // other shapes are skipped
    "no colon here        x            00009000 f   a.o\n"
    " 0003:00000000       last         00010000 f   end.o";  // no line end at the end

TEST(MapFile, ParsesModuleAndSymbolLines) {
    MapSymbolTable* t = sys_MapParse("prog.map", kMap);
    ASSERT_NE(nullptr, t);
    EXPECT_STREQ("prog.map", t->name);
    EXPECT_STREQ("brannoch", t->module);
    ASSERT_EQ(5, t->count);
    const struct {
        const char* name;
        uint64_t address;
        const char* object;
    } expected[] = {{"first symbol(int)", 0x1000, "main.o"},
                    {"second", 0x1100, "sys.o"},
                    {"Third", 0x1ABC, "loop.o"},
                    {"twin", 0x1ABC, "loop.o"},
                    {"last", 0x10000, "end.o"}};
    const MapSymbol* s = t->first;
    for (const auto& e : expected) {
        ASSERT_NE(nullptr, s);
        EXPECT_STREQ(e.name, s->name);
        EXPECT_EQ(e.address, s->address);
        EXPECT_STREQ(e.object, s->object);
        EXPECT_EQ(t, s->owner);
        s = s->next;
    }
    EXPECT_EQ(nullptr, s);

    const struct {
        uint64_t address;
        const char* symbol;  // null: none
    } lookups[] = {
        {0x0FFF, nullptr},  // below every symbol
        {0x1000, "first symbol(int)"},
        {0x10FF, "first symbol(int)"},
        {0x1ABC, "Third"},  // equal distance: the first in file order
        {0x1ABC + 0x3FFF, "Third"},
        {0x1ABC + 0x4000, nullptr},  // 0x4000 or more past the nearest symbol
        {0x10000, "last"},
    };
    // The index prepared for the crash handler answers the same, by a binary search.
    ASSERT_EQ(1, sys_CrashPrepareMap("prog.map", kMap));
    for (const auto& l : lookups) {
        const MapSymbol* prepared = sys_CrashFindSymbol(l.address);
        EXPECT_EQ(l.symbol ? std::string(l.symbol) : "", prepared ? std::string(prepared->name) : "")
            << std::hex << l.address;
        const MapSymbol* found = sys_MapFind(t, l.address);
        if (l.symbol) {
            ASSERT_NE(nullptr, found) << std::hex << l.address;
            EXPECT_STREQ(l.symbol, found->name);
        } else {
            EXPECT_EQ(nullptr, found) << std::hex << l.address;
        }
    }
    sys_MapFree(t);
    sys_CrashPrepareMap(nullptr, nullptr);
    EXPECT_EQ(nullptr, sys_CrashFindSymbol(0x1000));
}

TEST(MapFile, EmptyAndHeadingOnlyTextsGiveEmptyTables) {
    for (const char* text : {"", "\r\n\r\n", "  Address  Publics\n", " 0001:1 a 1 f b\n"}) {
        MapSymbolTable* t = sys_MapParse("x.map", text);
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(0, t->count) << text;
        EXPECT_EQ(nullptr, sys_MapFind(t, 1));
        sys_MapFree(t);
    }
}

TEST(MapFile, LoadWholeFileTerminatesAndReportsMissingFiles) {
    testutil::ScratchDir dir;
    testutil::writeFile("m.map", std::string("ab\0cd", 5));
    long size = 0;
    char* data = sys_LoadWholeFile("m.map", &size);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(5, size);
    EXPECT_EQ(0, std::memcmp(data, "ab\0cd\0", 6));
    std::free(data);
    EXPECT_EQ(nullptr, sys_LoadWholeFile("missing.map", &size));
}

class CrashReport : public ::testing::Test {
protected:
    void SetUp() override {
        sys_Reset();
        sys_State.title = "Brannoch, ";
        sys_State.version = "V1.5.0.5";
        sys_State.mapStem = "R1_5_0_5";
        sys_State.stackTraceOn = 0;
    }
    void TearDown() override {
        sys_SetStackBase(nullptr);
        sys_Reset();
    }
    testutil::ScratchDir dir_;
};

TEST_F(CrashReport, WritesEveryLineInItsFormat) {
    uint8_t code[256];
    for (int i = 0; i < 256; ++i) code[i] = static_cast<uint8_t>(i);
    uint64_t stack[10] = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888, 0x9999, 0xAAAA};
    sys_SetStackBase(&stack[9]);  // nine words up to the entry position
    PlatCrashInfo info;
    info.code = PLAT_EXC_ACCESS_VIOLATION;
    info.accessWrite = 1;
    info.accessAddress = 0x10;
    info.rip = info.address = reinterpret_cast<uint64_t>(&code[128]);
    info.rsp = reinterpret_cast<uint64_t>(&stack[0]);
    info.rax = 1, info.rbx = 2, info.rcx = 3, info.rdx = 4, info.rsi = 5, info.rdi = 6, info.rbp = 7;
    info.eflags = 0x246, info.cs = 0x33, info.ss = 0x2b;
    sys_DumpException(&info, "dump.txt");
    const std::string text = testutil::readText("dump.txt");

    char rip[32], rsp[32];
    snprintf(rip, sizeof rip, "%08lx", static_cast<unsigned long>(info.rip));
    snprintf(rsp, sizeof rsp, "%08lx", static_cast<unsigned long>(info.rsp));
    std::string bytesBefore, bytesAt;
    for (int i = 1; i <= 128; ++i) {
        char b[8];
        snprintf(b, sizeof b, i % 16 == 0 ? "%02x\n" : "%02x ", i - 1);
        bytesBefore += b;
        snprintf(b, sizeof b, i % 16 == 0 ? "%02x\n" : "%02x ", i + 127);
        bytesAt += b;
    }
    const std::string expected =
        std::string("Use map file R1_5_0_5.map \n\n") + "This program has caused an access violation exception at " +
        rip + "h\n" + "Attempting to write from 00000010h\n\n" +
        "RAX: 00000001h\tRBX:00000002h\n"
        "RCX: 00000003h\tRDX:00000004h\n"
        "RSI: 00000005h\tRDI:00000006h\n\n" +
        "RBP: 00000007h\tRSP:" + rsp + "h\n" + "RIP: " + rip + "h\tEFlags:00000246h\n" +
        "SegCS: 00000033h\nSegSs: 0000002bh\n\n" + "Message = \"---\"\n\n" + "Code bytes before EIP:\n" + bytesBefore +
        "\n" + "Code bytes at EIP:\n" + bytesAt + "\n\n" +
        "Stack:\n00001111 00002222 00003333 00004444 00005555 00006666 00007777 00008888 "
        "\n00009999 \n\n";
    const size_t firstLineEnd = text.find('\n');
    ASSERT_NE(std::string::npos, firstLineEnd);
    EXPECT_EQ(0u, text.find("Context dump of Brannoch,  (V1.5.0.5) on "));
    EXPECT_EQ(' ', text[firstLineEnd - 1]);
    EXPECT_EQ(expected, text.substr(firstLineEnd + 1));
}

TEST_F(CrashReport, NamesEveryExceptionAndSurvivesUnreadableMemory) {
    const struct {
        uint32_t code;
        const char* text;
    } cases[] = {
        {PLAT_EXC_INT_DIVIDE_BY_ZERO, "an integer divide by zero exception"},
        {PLAT_EXC_INVALID_DISPOSITION, "an invalid dispostion exception"},
        {PLAT_EXC_STACK_OVERFLOW, "a stack overflow exception"},
        {PLAT_EXC_BREAKPOINT, "a breakpoint exception"},
        {0x12345678u, "an unknown exception: (12345678h) exception"},
    };
    for (const auto& c : cases) {
        PlatCrashInfo info;
        info.code = c.code;
        info.rip = info.address = 0x10;  // no code there
        info.rsp = 0x1000;               // no stack there
        sys_SetStackBase(reinterpret_cast<const void*>(0x1000 + 16));
        sys_DumpException(&info, "dump.txt");
        const std::string text = testutil::readText("dump.txt");
        EXPECT_NE(std::string::npos, text.find(std::string("has caused ") + c.text + " at 00000010h\n\n")) << text;
        EXPECT_NE(std::string::npos,
                  text.find("Code bytes before EIP:\n<IP ERROR>\nCode bytes at EIP:\n<IP ERROR>\n\n"));
        EXPECT_NE(std::string::npos, text.find("Stack:\nSTACK ERROR\n\n\n"));
    }
}

int g_crashHookCalls = 0;
void countCrash() { ++g_crashHookCalls; }

TEST_F(CrashReport, FilterRunsOnceAndNeedsANamedFile) {
    // Runs in a child: the filter's once-only flag belongs to the process.
    const pid_t pid = fork();
    if (pid == 0) {
        PlatCrashInfo info;
        info.code = PLAT_EXC_ACCESS_VIOLATION;
        sys_SetCrashHook(countCrash);
        sys_EnableDump(1);
        sys_ExceptionFilter(&info);  // no file named: no report, the hook still runs
        sys_SetDumpFile("SYSDUMP.TXT");
        sys_ExceptionFilter(&info);  // a second fault passes through
        const bool ok = g_crashHookCalls == 1 && !testutil::fileExists("SYSDUMP.TXT");
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

TEST_F(CrashReport, UnopenableFileShowsTheBox) {
    PlatCrashInfo info;
    CaptureStderr();
    sys_DumpException(&info, "no-such-folder/SYSDUMP.TXT");
    EXPECT_EQ("SysMgr sys_DumpException: System Dump file could not be opened.\n", GetCapturedStderr());
}

// --- A real crash in a child process -------------------------------------------------------------

__attribute__((noinline, no_sanitize("address", "undefined"))) int crashByWrite(int value) {
    volatile uintptr_t where = 0x10;  // unmapped; volatile keeps the address out of the compiler's view
    *reinterpret_cast<volatile int*>(where) = value;
    return value + 1;
}

__attribute__((noinline)) int crashingCaller(int value) {
    const int r = crashByWrite(value);
    asm volatile("" ::: "memory");
    return r * 3;
}

// The symbol map of this test program, where the stack walk looks for it; its path. The map is
// written atomically and left there, because crash tests in parallel processes read the same file.
std::string writeSymbolMap() {
    char exe[1024];
    if (!plat_ProgramPath(exe, sizeof exe)) return "";
    const std::string map = std::string(exe) + ".map";
    const std::string cmd = "sh '" + testutil::sourceDir() + "/tools/make_symbol_map.sh' '" + exe + "' '" + map + "'";
    return std::system(cmd.c_str()) == 0 ? map : "";
}

// How the crash child prepares the symbol map.
enum class CrashMapPrep {
    Now,                   // at once, before going on
    BackgroundDone,        // on its own thread, waited for before the crash
    BackgroundStillGoing,  // on its own thread, crashing at once (the report waits for the map)
};

// Prepares the crash frame in a forked child as start-up does, then runs `body` (which crashes).
template <typename Body>
pid_t crashChild(Body body, CrashMapPrep prep = CrashMapPrep::Now) {
    const pid_t pid = fork();
    if (pid == 0) {
        int base = 0;
        sys_SetStackBase(&base);
        sys_State.stackTraceOn = 1;
        sys_SetDumpFile("SYSDUMP.TXT");
        sys_EnableDump(1);
        if (prep == CrashMapPrep::Now) {
            sys_CrashPrepare();
        } else {
            sys_CrashPrepareInBackground();
            if (prep == CrashMapPrep::BackgroundDone && !sys_CrashPrepareWait(-1)) _exit(98);
        }
        plat_CrashInstall(sys_ExceptionFilter);
        body();
        _exit(99);  // not reached
    }
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, 0) == pid ? status : -1;
}

// The words of the report's stack dump ("Stack:" up to the blank line).
size_t dumpedWords(const std::string& text) {
    const size_t from = text.find("\n\nStack:");
    const size_t to = text.find("\n\n", from + 8);
    if (from == std::string::npos || to == std::string::npos) return 0;
    size_t words = 0;
    for (size_t i = from + 8; i < to; ++i) words += text[i] == ' ';
    return words;
}

// A report of crashByWrite called from crashingCaller, both named in the walk.
void sysdumpCheckNamedFrames(const std::string& text) {
    EXPECT_NE(std::string::npos, text.find("has caused an access violation exception at ")) << text;
    EXPECT_NE(std::string::npos, text.find("Attempting to write from 00000010h\n\n"));
    const size_t eip = text.find("EIP = $");
    ASSERT_NE(std::string::npos, eip) << text;
    EXPECT_NE(std::string::npos, text.find("crashByWrite(int)", eip)) << text.substr(eip, 400);
    const size_t stack = text.find("\nStack:\n", eip);
    ASSERT_NE(std::string::npos, stack);
    EXPECT_NE(std::string::npos, text.find("crashingCaller(int)", stack)) << text.substr(stack, 2000);
}

// The map read at once, or on a thread of its own: done before the fault, or still being read
// when the fault comes (the report then waits for it).
TEST_F(CrashReport, RealFaultWritesSysdumpWithNamedFrames) {
    const std::string map = writeSymbolMap();
    ASSERT_FALSE(map.empty());
    for (CrashMapPrep prep : {CrashMapPrep::Now, CrashMapPrep::BackgroundDone, CrashMapPrep::BackgroundStillGoing}) {
        SCOPED_TRACE(static_cast<int>(prep));
        std::remove("SYSDUMP.TXT");
        const int status = waitFor(crashChild([] { _exit(crashingCaller(5)); }, prep));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
        sysdumpCheckNamedFrames(testutil::readText("SYSDUMP.TXT"));
    }
}

// In the parent: the background preparation publishes the same index the direct one makes.
TEST_F(CrashReport, BackgroundPreparationAnswersAsTheDirectOne) {
    const std::string map = writeSymbolMap();
    ASSERT_FALSE(map.empty());
    const uint64_t at = reinterpret_cast<uint64_t>(&crashingCaller) - plat_ProgramLoadBase();
    sys_CrashPrepare();
    const MapSymbol* direct = sys_CrashFindSymbol(at);
    ASSERT_NE(nullptr, direct);
    const std::string name = direct->name;
    EXPECT_NE(std::string::npos, name.find("crashingCaller(int)")) << name;
    sys_CrashPrepareMap(nullptr, nullptr);
    EXPECT_EQ(nullptr, sys_CrashFindSymbol(at));
    sys_CrashPrepareInBackground();
    ASSERT_EQ(1, sys_CrashPrepareWait(-1));
    const MapSymbol* background = sys_CrashFindSymbol(at);
    ASSERT_NE(nullptr, background);
    EXPECT_EQ(name, background->name);
    sys_CrashPrepareMap(nullptr, nullptr);
}

// A fault on a thread of its own: the dump and the walk cover that thread's stack only (a few
// words up to its end), never the way up to the main thread's entry.
TEST_F(CrashReport, FaultOnAThreadDumpsItsOwnStack) {
    const std::string map = writeSymbolMap();
    ASSERT_FALSE(map.empty());
    const int status = waitFor(crashChild([] {
        std::thread worker([] {
            plat_CrashThreadStart();
            crashingCaller(7);
        });
        worker.join();
    }));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    const std::string text = testutil::readText("SYSDUMP.TXT");
    EXPECT_NE(std::string::npos, text.find("has caused an access violation exception at ")) << text.substr(0, 400);
    const size_t words = dumpedWords(text);
    EXPECT_GT(words, 4u);
    EXPECT_LE(words, 4096u);  // a thread's frames up to its stack's end (or the cap), never megabytes
    EXPECT_LT(text.size(), 160u * 1024u);
    const size_t stack = text.find("\nStack:\n", text.find("EIP = $"));
    ASSERT_NE(std::string::npos, stack) << text.substr(0, 4000);
    EXPECT_NE(std::string::npos, text.find("crashingCaller(int)", stack));
    EXPECT_EQ(std::string::npos, text.find("STACK ERROR"));  // ended at the stack's end, not at a hole
}

// kill -SEGV from another process: reported as a signal sent by that process, not as a fault.
TEST_F(CrashReport, SignalSentByAnotherProcessIsReportedAsSent) {
    int ready[2], never[2];
    ASSERT_EQ(0, pipe(ready));
    ASSERT_EQ(0, pipe(never));
    const pid_t pid = crashChild([&] {
        close(ready[0]);
        close(never[1]);
        (void)!write(ready[1], "r", 1);
        char c;
        (void)!read(never[0], &c, 1);  // blocks until the signal arrives
    });
    close(ready[1]);
    close(never[0]);
    char c = 0;
    ASSERT_EQ(1, read(ready[0], &c, 1));
    ASSERT_EQ(0, kill(pid, SIGSEGV));
    const int status = waitFor(pid);
    close(ready[0]);
    close(never[1]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    const std::string text = testutil::readText("SYSDUMP.TXT");
    const std::string sent = "This program received signal " + std::to_string(SIGSEGV) + " sent by process " +
                             std::to_string(getpid()) + " while at ";
    EXPECT_NE(std::string::npos, text.find(sent)) << text.substr(0, 400);
    EXPECT_EQ(std::string::npos, text.find("access violation"));
    EXPECT_EQ(std::string::npos, text.find("Attempting to"));
}

volatile int g_stopRecursion = 0;

__attribute__((noinline)) int recurseForever(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (g_stopRecursion) return frame[0];
    return recurseForever(depth + 1) + frame[0];
}

// A stack overflow on a thread still reports, from that thread's own alternate stack.
TEST_F(CrashReport, StackOverflowOnAThreadReports) {
    const int status = waitFor(crashChild([] {
        std::thread worker([] {
            plat_CrashThreadStart();
            recurseForever(0);
        });
        worker.join();
    }));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    const std::string text = testutil::readText("SYSDUMP.TXT");
    EXPECT_NE(std::string::npos, text.find("has caused a stack overflow exception at ")) << text.substr(0, 400);
    EXPECT_LE(dumpedWords(text), 4096u);  // a whole thread stack of frames: never past the cap
    EXPECT_LT(text.size(), 160u * 1024u);
}

}  // namespace
