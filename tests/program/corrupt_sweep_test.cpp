// The corruption sweep's two halves: the seeded corruptions do what their description says and
// nothing else, and a probe's end is judged right (a clear refusal passes; a crash, a sanitizer
// report, a silent failure or a hang fails), with the files a probe opens told apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "corrupt_cases.h"
#include "corrupt_probe.h"
#include "scratch.h"

namespace {

// Neighbouring bytes differ by 7 modulo 256, so a shifted or cut copy shows up, and the many
// unprintable values keep it from passing as text.
std::vector<uint8_t> sweepTestBinary() {
    std::vector<uint8_t> b(1000);
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 7 + 1);
    return b;
}

// Compares only the common length; a difference in size is not counted, so callers check the sizes
// first.
size_t sweepTestDiffering(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t n = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i];
    return n;
}

TEST(CorruptCases, EachKindChangesTheBytesAsItSays) {
    const std::vector<uint8_t> original = sweepTestBinary();
    for (uint32_t c = 0; c < 200; ++c) {
        for (int kind = 0; kind < fixtures::SWEEP_KIND_COUNT; ++kind) {
            // The generator and the bytes start afresh for each kind, so a case depends on its
            // number and kind alone and not on the cases run before it.
            fixtures::SweepRng rng{fixtures::sweep_CaseSeed(5, c)};
            std::vector<uint8_t> bytes = original;
            const std::string what = fixtures::sweep_Corrupt(bytes, kind, rng);
            SCOPED_TRACE(what);
            // Finding the kind's name at position 0 means the description starts with it.
            ASSERT_EQ(0u, what.rfind(fixtures::sweep_KindName(kind), 0));
            switch (kind) {
            case fixtures::SWEEP_TRUNCATE:
                // The size check has to stop the test here, because the comparison below reads
                // bytes.size() bytes from the original and would run past its end if the result
                // had grown.
                ASSERT_LT(bytes.size(), original.size());
                EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), original.begin()));
                break;
            case fixtures::SWEEP_FLIP:
                ASSERT_EQ(original.size(), bytes.size());
                EXPECT_GE(sweepTestDiffering(bytes, original), 1u);
                EXPECT_LE(sweepTestDiffering(bytes, original), 4u);
                break;
            case fixtures::SWEEP_HUGE: {
                ASSERT_EQ(original.size(), bytes.size());
                // The word named is in the bytes at the offset named, little-endian.
                unsigned value = 0;
                size_t at = 0;
                ASSERT_EQ(2, std::sscanf(what.c_str(), "huge 0x%x at %zu", &value, &at));
                // The number of hex digits tells the width. In "huge 0x7fffffff at 12" the digits
                // start at 7 and " at" is found at 15, eight digits on, so the word has 4 bytes;
                // with fewer digits it is taken as 2.
                const size_t width = what.find("0x") + 2 + 8 == what.find(" at") ? 4 : 2;
                ASSERT_LE(at + width, bytes.size());
                unsigned got = 0;
                for (size_t i = 0; i < width; ++i) got |= unsigned(bytes[at + i]) << (8 * i);
                EXPECT_EQ(value, got);
                // An upper bound only, since some bytes of the new word may equal the ones they
                // replace.
                EXPECT_LE(sweepTestDiffering(bytes, original), width);
                break;
            }
            // The kinds without a case of their own must leave the file empty.
            default: EXPECT_TRUE(bytes.empty());
            }
        }
    }
}

TEST(CorruptCases, TextGetsAHugeDecimalAndTheSameSeedTheSameCase) {
    const std::string text = "COUNT 12\nNAME rifle\nSIZE 345;\n";
    for (uint32_t c = 0; c < 40; ++c) {
        // Two generators with one seed, run on equal bytes, must give the same description and the
        // same result, so that a failing case can be repeated from its seed.
        fixtures::SweepRng rng{fixtures::sweep_CaseSeed(9, c)}, again{fixtures::sweep_CaseSeed(9, c)};
        std::vector<uint8_t> bytes(text.begin(), text.end()), same = bytes;
        ASSERT_TRUE(fixtures::sweep_LooksLikeText(bytes));
        const std::string what = fixtures::sweep_Corrupt(bytes, fixtures::SWEEP_HUGE, rng);
        EXPECT_EQ(what, fixtures::sweep_Corrupt(same, fixtures::SWEEP_HUGE, again));
        EXPECT_EQ(bytes, same);
        const std::string out(bytes.begin(), bytes.end());
        // One of the two numbers is replaced whole; the words around stay.
        const bool first = out.rfind("COUNT ", 0) == 0 && out.find("\nNAME rifle\nSIZE 345;\n") != std::string::npos;
        // Unchanged text satisfies both conditions, and text with both numbers changed satisfies
        // neither, so the inequality below holds only when exactly one number was replaced.
        const bool second = out.rfind("COUNT 12\nNAME rifle\nSIZE ", 0) == 0 && out.back() == '\n';
        EXPECT_TRUE(first != second) << out;
        EXPECT_EQ(std::string::npos, out.find("COUNT 12\nNAME rifle\nSIZE 345;")) << out;
    }
    EXPECT_FALSE(fixtures::sweep_LooksLikeText(sweepTestBinary()));
    // The seed must change with either argument, so that neither another case nor another sweep
    // repeats this one.
    EXPECT_NE(fixtures::sweep_CaseSeed(1, 0), fixtures::sweep_CaseSeed(1, 1));
    EXPECT_NE(fixtures::sweep_CaseSeed(1, 0), fixtures::sweep_CaseSeed(2, 0));
}

TEST(CorruptCases, AnEmptyFileGetsAHugeCountAndStaysCorruptible) {
    // With no bytes to cut, flip or overwrite, these three kinds share one fallback, which appends
    // the number as a line of text.
    for (int kind : {fixtures::SWEEP_TRUNCATE, fixtures::SWEEP_FLIP, fixtures::SWEEP_HUGE}) {
        fixtures::SweepRng rng{1};
        std::vector<uint8_t> bytes;
        EXPECT_EQ("huge 9999999999 appended", fixtures::sweep_Corrupt(bytes, kind, rng));
        EXPECT_EQ("9999999999\n", std::string(bytes.begin(), bytes.end()));
    }
    fixtures::SweepRng rng{1};
    // One byte is too short for a 2-byte word, so the byte itself is set to its largest value.
    std::vector<uint8_t> one{7};
    fixtures::sweep_Corrupt(one, fixtures::SWEEP_HUGE, rng);
    EXPECT_EQ(std::vector<uint8_t>{0xFF}, one);
}

// With runMs 0 the program is left to end by itself within timeoutMs; otherwise it is told to stop
// once runMs has passed. An empty message matches whatever the probe reports.
struct SweepProbeCase {
    const char* script;
    int runMs, timeoutMs;
    int outcome;
    const char* message;  // what the judged message holds
};

TEST(CorruptProbe, JudgesHowTheProgramEnded) {
    const SweepProbeCase cases[] = {
        {"exit 0", 0, 5000, fixtures::SWEEP_OK, ""},
        {"echo loading; echo 'bad header in x.bin' >&2; exit 3", 0, 5000, fixtures::SWEEP_REFUSED, "bad header"},
        {"exit 3", 0, 5000, fixtures::SWEEP_SILENT, ""},
        {"echo reading; kill -SEGV $$", 0, 5000, fixtures::SWEEP_CRASH, "reading"},
        {"kill -ABRT $$", 0, 5000, fixtures::SWEEP_CRASH, "Abort"},
        {"echo '==9==ERROR: AddressSanitizer: heap-buffer-overflow' >&2; exit 1", 0, 5000, fixtures::SWEEP_SANITIZER,
         "heap-buffer-overflow"},
        {"echo 'x.cpp:3:5: runtime error: signed integer overflow' >&2; exit 0", 0, 5000, fixtures::SWEEP_SANITIZER,
         "signed integer overflow"},
        {"echo waiting; exec sleep 20", 0, 300, fixtures::SWEEP_HANG, "waiting"},
        // A program that runs until told to stop: stopping on SIGTERM, by exit or by the signal, is a safe load.
        {"exec sleep 20", 200, 5000, fixtures::SWEEP_RAN, ""},
        {"trap 'exit 0' TERM; while :; do sleep 0.05; done", 200, 5000, fixtures::SWEEP_RAN, ""},
        {"exit 0", 2000, 5000, fixtures::SWEEP_OK, ""},
        // Ignoring SIGTERM (set well before the run time): killed after its grace, a hang.
        {"trap '' TERM; sleep 20", 1000, 5000, fixtures::SWEEP_HANG, "no end"},
    };
    testutil::ScratchDir dir;
    for (const SweepProbeCase& c : cases) {
        SCOPED_TRACE(c.script);
        const fixtures::SweepProbe probe{"t", {"/bin/sh", "-c", c.script}, c.runMs, c.timeoutMs, 500};
        const fixtures::SweepResult r = fixtures::sweep_RunProbe(probe, dir.path(), dir.file("log.txt"));
        EXPECT_EQ(c.outcome, r.outcome) << fixtures::sweep_OutcomeName(r.outcome) << ": " << r.message;
        EXPECT_NE(std::string::npos, r.message.find(c.message)) << r.message;
        // The outcomes are ordered: those from SWEEP_SILENT up count as failures and those below
        // it pass. A new outcome must be placed on the right side of that line.
        EXPECT_EQ(c.outcome >= fixtures::SWEEP_SILENT, fixtures::sweep_OutcomeFails(r.outcome));
    }
    // A program that cannot be started has an outcome of its own, so a wrong path is not mistaken
    // for a refusal or a silent failure.
    const fixtures::SweepResult missing =
        fixtures::sweep_RunProbe({"t", {dir.file("no_such_program")}, 0, 5000}, dir.path(), dir.file("log.txt"));
    EXPECT_EQ(fixtures::SWEEP_NOT_STARTED, missing.outcome);
    EXPECT_NE(std::string::npos, missing.message.find("no_such_program")) << missing.message;
}

TEST(CorruptProbe, TellsTheFilesTheProgramOpened) {
    testutil::ScratchDir dir;
    testutil::writeFile("a.bin", "a");
    testutil::writeFile("b.bin", "b");
    // These files are made under relative names, so the current directory must be the scratch
    // directory for the probe, run in dir.path(), to find them.
    ASSERT_EQ(0, system("mkdir sub && echo c > sub/c.txt"));
    std::vector<std::string> opened;
    const fixtures::SweepProbe probe{
        "t", {"/bin/sh", "-c", "cat a.bin sub/c.txt > /dev/null; echo n > new.txt"}, 0, 5000};
    EXPECT_EQ(fixtures::SWEEP_OK, fixtures::sweep_RunProbe(probe, dir.path(), "/dev/null", &opened).outcome);
    // Names are relative to the probe's directory and sorted, not in order of opening: new.txt is
    // opened last but listed second. A file created by the program counts as opened, b.bin is
    // absent because nothing reads it, and files outside the directory, such as /dev/null, are
    // left out.
    EXPECT_EQ((std::vector<std::string>{"a.bin", "new.txt", "sub/c.txt"}), opened);
}

}  // namespace
