// Reverb presets, the "reverb.def" parser and the per-frame reverb.
//
// "reverb.def" text: the first line is a title and skipped. Then, per preset from index 0, five
// value lines: send gains left, right; tap A delay; tap B gains left, right; tap B delay; tap A
// gains left, right. Lines beginning with ";" or ">" and empty lines are skipped wherever a line
// is expected; a line beginning with "<" where a preset begins ends the file, as does the
// twentieth preset. Numbers: blanks and commas before them, an optional "-", decimal digits or
// hexadecimal digits followed by "H"/"h", at most 10 digits; the rest of a value line is ignored.
// A line holds at most 160 characters. Gain bytes v become the word v * 257 read as signed; a
// delay d becomes the tap offset -(d * 22) frames (the ring keeps only its low 12 bits).
#include "engine/reverb.h"

#include <algorithm>
#include <cstring>

#include "engine/audio.h"
#include "engine/audio_local.h"
#include "engine/bytes.h"
#include "engine/mem.h"

static ReverbPreset g_presets[AUDIO_REVERB_PRESETS];

const ReverbPreset& reverb_Preset(int index) { return g_presets[std::clamp(index, 0, AUDIO_REVERB_PRESETS - 1)]; }

namespace {

constexpr int kMaxLine = 160;
constexpr int kMaxLead = 80;
constexpr int kMaxDigits = 10;

// One line of the text, without its line end.
struct Line {
    const char* text = nullptr;
    int length = 0;
    int number = 0;  // 1-based
};

// Splits the text into lines at CR, LF or CR LF.
class LineReader {
public:
    LineReader(const char* text, int32_t size) : text_(text), size_(size) {}
    bool next(Line* line) {
        if (pos_ >= size_) return false;
        int32_t start = pos_;
        while (pos_ < size_ && text_[pos_] != '\r' && text_[pos_] != '\n') ++pos_;
        line->text = text_ + start;
        line->length = static_cast<int>(pos_ - start);
        line->number = ++number_;
        if (pos_ < size_ && text_[pos_++] == '\r' && pos_ < size_ && text_[pos_] == '\n') ++pos_;
        return true;
    }

private:
    const char* text_;
    int32_t size_;
    int32_t pos_ = 0;
    int number_ = 0;
};

struct ParseError {
    char* text;
    int cap;
    const char* fileName;
};

// Reads numbers from one value line.
class NumberReader {
public:
    explicit NumberReader(const Line& line) : line_(line) {}
    // False with the Bad Number message when no number comes next.
    bool read(int64_t* value, ParseError& err) {
        int lead = 0;
        while (pos_ < line_.length && (at(pos_) == ' ' || at(pos_) == '\t' || at(pos_) == ',') && lead < kMaxLead) {
            ++pos_;
            ++lead;
        }
        bool negative = false;
        if (at(pos_) == '-') {
            negative = true;
            ++pos_;
        }
        int start = pos_;
        while (pos_ - start < kMaxDigits && isHex(at(pos_))) ++pos_;
        int end = pos_;
        bool hex = end > start && (at(pos_) == 'H' || at(pos_) == 'h');
        int64_t v = 0;
        for (int i = start; i < end; ++i) {
            int d = digit(at(i));
            if (!hex && d > 9) return bad(i, err);
            v = v * (hex ? 16 : 10) + d;
        }
        if (end == start) return bad(start, err);
        if (hex) ++pos_;
        *value = negative ? -v : v;
        return true;
    }

private:
    // The character at i, or the line end (shown as a control character) past the text.
    int at(int i) const { return i < line_.length ? static_cast<unsigned char>(line_.text[i]) : '\r'; }
    static bool isHex(int c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
    static int digit(int c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }
    bool bad(int i, ParseError& err) const {
        int c = at(i);
        str_Format(err.text, static_cast<size_t>(err.cap), "REVERB: \"%c\" Bad Number - Line #%04d\r\n",
                   c < 32 ? '!' : static_cast<char>(c), line_.number);
        return false;
    }

    const Line& line_;
    int pos_ = 0;
};

int16_t gainWord(int64_t v) { return static_cast<int16_t>((static_cast<uint32_t>(v) & 0xFF) * 257); }
int32_t tapOffset(int64_t d) { return static_cast<int32_t>(0u - static_cast<uint32_t>(d) * 22u); }

class ReverbParser {
public:
    ReverbParser(const char* text, int32_t size, ParseError err) : lines_(text, size), err_(err) {}

    // Fills presets from index 0; false on an error (message in err_).
    bool run(ReverbPreset* out) {
        Line line;
        if (!lines_.next(&line)) return true;
        if (!checkLength(line)) return false;
        for (int k = 0; k < AUDIO_REVERB_PRESETS; ++k) {
            if (!nextValueLine(&line)) return !failed_;
            if (line.text[0] == '<') return true;
            if (!readPreset(line, &out[k])) return false;
        }
        return true;
    }

private:
    bool checkLength(const Line& line) {
        if (line.length <= kMaxLine) return true;
        str_Format(err_.text, static_cast<size_t>(err_.cap), "REVERB: Error L - Line #%04d in %s\r\n", line.number,
                   err_.fileName);
        failed_ = true;
        return false;
    }
    // The next line that is not empty and not a comment, with its leading control characters and
    // blanks removed; false at the end of the text or on an over-long line.
    bool nextValueLine(Line* line) {
        while (lines_.next(line)) {
            if (!checkLength(*line)) return false;
            while (line->length > 0 && static_cast<unsigned char>(line->text[0]) <= 32) {
                ++line->text;
                --line->length;
            }
            if (line->length > 0 && line->text[0] != ';' && line->text[0] != '>') return true;
        }
        return false;
    }
    bool values(const Line& line, int64_t* v, int n) {
        NumberReader nr(line);
        for (int i = 0; i < n; ++i)
            if (!nr.read(&v[i], err_)) return false;
        return true;
    }
    // The preset's first line is already read; four more follow.
    bool readPreset(const Line& first, ReverbPreset* p) {
        int64_t send[2], delayA, gainB[2], delayB, gainA[2];
        Line line;
        bool ok = values(first, send, 2) && nextLine(&line) && values(line, &delayA, 1) && nextLine(&line) &&
                  values(line, gainB, 2) && nextLine(&line) && values(line, &delayB, 1) && nextLine(&line) &&
                  values(line, gainA, 2);
        if (!ok) return false;
        p->send[0] = gainWord(send[0]);
        p->send[1] = gainWord(send[1]);
        p->send[2] = p->send[3] = 0;
        p->tapA = tapOffset(delayA);
        p->tapB = tapOffset(delayB);
        p->tapGain[0] = gainWord(gainA[0]);
        p->tapGain[1] = gainWord(gainA[1]);
        p->tapGain[2] = gainWord(gainB[0]);
        p->tapGain[3] = gainWord(gainB[1]);
        return true;
    }
    // A value line that the text lacks is a number missing at the end of the text.
    bool nextLine(Line* line) {
        if (nextValueLine(line)) return true;
        if (failed_) return false;
        Line end{"", 0, line->number};
        int64_t unused;
        NumberReader(end).read(&unused, err_);
        return false;
    }

    LineReader lines_;
    ParseError err_;
    bool failed_ = false;
};

}  // namespace

int reverb_ParseText(const char* text, int32_t size, const char* fileName, ReverbPreset presets[20], char* error,
                     int errorCap) {
    ReverbPreset parsed[AUDIO_REVERB_PRESETS];
    std::copy(presets, presets + AUDIO_REVERB_PRESETS, parsed);
    ReverbParser parser(text, size, ParseError{error, errorCap, fileName});
    if (!parser.run(parsed)) return -1;
    std::copy(parsed, parsed + AUDIO_REVERB_PRESETS, presets);
    return 0;
}

int audio_ParseReverb() {
    static const char kFile[] = "reverb.def";
    std::fill(g_presets, g_presets + AUDIO_REVERB_PRESETS, ReverbPreset{});
    int32_t size = 0;
    char* text = audio_LoadReverb(kFile, &size);
    if (!text) return 0;
    char error[256];
    int rc = reverb_ParseText(text, size, kFile, g_presets, error, sizeof error);
    mem_Free(text);
    if (rc < 0) audio_ReportError(error);
    return rc;
}

static int32_t highProduct(int32_t a, int32_t b) { return (a * b) >> 16; }

void reverb_Frame(ReverbRing& ring, const ReverbPreset& p, uint32_t n, int32_t x, int32_t* left, int32_t* right) {
    const int32_t inL = highProduct(x, p.send[0]);
    const int32_t inR = highProduct(x, p.send[1]);
    const bool noInput = (inL | inR) == 0;
    if (ring.fixed && noInput && std::equal(p.tapGain, p.tapGain + 4, ring.fixedGains)) {
        *left = audio_Sat16(*left + ring.steady[0]);
        *right = audio_Sat16(*right + ring.steady[1]);
        return;
    }
    const int16_t* a = ring.frame[(n + static_cast<uint32_t>(p.tapA)) & 4095];
    const int16_t* b = ring.frame[(n + static_cast<uint32_t>(p.tapB)) & 4095];
    auto tap = [](int16_t v, int16_t g) { return static_cast<int16_t>(static_cast<uint32_t>(highProduct(v, g)) * 2u); };
    const int16_t sumL = audio_Sat16(tap(a[0], p.tapGain[0]) + tap(b[0], p.tapGain[2]));
    const int16_t sumR = audio_Sat16(tap(a[1], p.tapGain[1]) + tap(b[1], p.tapGain[3]));
    const int16_t newL = audio_Sat16(sumR + inL);
    const int16_t newR = audio_Sat16(sumL + inR);
    ring.frame[n & 4095][0] = newL;
    ring.frame[n & 4095][1] = newR;
    if (newL == ring.steady[0] && newR == ring.steady[1]) {
        ring.fixed = noInput && ring.steadyFrames >= kReverbRingFrames;
        std::copy(p.tapGain, p.tapGain + 4, ring.fixedGains);
        ring.steadyFrames = std::min(ring.steadyFrames + 1, kReverbRingFrames + 1);
    } else {
        ring.steady[0] = newL;
        ring.steady[1] = newR;
        ring.steadyFrames = 1;
        ring.fixed = false;
    }
    *left = audio_Sat16(*left + newL);
    *right = audio_Sat16(*right + newR);
}

bool reverb_IsSettled(const ReverbRing& ring) { return ring.fixed; }
