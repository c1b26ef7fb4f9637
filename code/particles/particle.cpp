// The particle definition text: the section reader and the readers of the three section kinds.
//
// Text layout (CR LF or LF line ends):
//   anything outside sections is ignored, "[" starts a header
//   "[" name "]"  then "{" body "}"         the body ends at its first "}"
//   body: statements  key "=" items ";"     a value ends at its line end; later keys win
//   items: plain items split on ",", each starting at a letter, digit, "-" or "+";
//          a double-quoted tail is one more item, quotes kept, commas not splitting it.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/util.h"
#include "particles/ptldef.h"

namespace {

// Letters and digits of the plain character set are the same in every locale: only bytes above it
// ask the library.
bool startsItem(unsigned char c) {
    if (c >= 0x80) return std::isalnum(c);
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '-' || c == '+';
}
bool isBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r') || (c >= 0x80 && std::isspace(c)); }

// "%d": blanks, a sign and the digits that follow, whatever comes after them ("2.5" reads 2); 0
// when no digit stands there. A number beyond 32 bits is logged and kept to the nearest limit.
int32_t readInt(std::string_view t) {
    // The common plain form ("255") is read here; every other form goes through the full reader.
    if (!t.empty() && t.size() <= 9) {
        int32_t v = 0;
        size_t i = 0;
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) v = v * 10 + (t[i] - '0');
        if (i == t.size()) return v;
    }
    const UtilInt n = util_ReadInt(t.data(), t.size());
    if (n.form == UtilIntForm::OutOfRange) {
        char line[200];
        std::snprintf(line, sizeof line, "particle item \"%.*s\": %s, kept to %d",
                      static_cast<int>(std::min<size_t>(t.size(), 64)), t.data(), util_IntProblem(n.form),
                      static_cast<int>(n.value));
        util_ErrLog(line);
    }
    return n.value;
}

// The common short decimal ("12", "2.5", "0.125") read exactly: a whole number below 2^24 divided
// by a power of ten up to 10^10 is two exact floats, and one division rounds their quotient
// correctly, as the full reader does. False for every other form.
bool readShortDecimal(std::string_view t, size_t i, float* out) {
    static constexpr float kTens[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    uint32_t m = 0;
    int digits = 0, fraction = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            if (++digits > 8) return false;
            m = m * 10 + uint32_t(c - '0');
            fraction += point;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            if (c == 'e' || c == 'E') return false;  // an exponent may follow
            break;
        }
    }
    if (digits == 0 || m > (1u << 24) || fraction > 10) return false;
    *out = float(m) / kTens[fraction];
    return true;
}

// "%f" in the C locale; 0 when the text is not a number.
float readReal(std::string_view t) {
    size_t i = 0;
    while (i < t.size() && isBlank(static_cast<unsigned char>(t[i]))) ++i;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    float v = 0.0f;
    if (!readShortDecimal(t, i, &v)) {
        auto r = std::from_chars(t.data() + i, t.data() + t.size(), v, std::chars_format::general);
        if (r.ec != std::errc()) return 0.0f;
    }
    return neg ? -v : v;
}

// a < b byte for byte (as unsigned characters), a shorter text first on a tie: the order of
// std::string_view, without a library call for the few bytes a key has.
bool keyLess(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    return a.size() < b.size();
}

// The characters that end a plain item: ",", the double quote and the line ends.
bool ptlIsValueMark(char c) {
    static constexpr auto kMarks = [] {
        std::array<bool, 256> t{};
        for (unsigned char m : {',', '"', '\r', '\n'}) t[m] = true;
        return t;
    }();
    return kMarks[static_cast<unsigned char>(c)];
}
bool ptlIsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The position of the first `c` in `text` from `from`, or text.size().
size_t findIn(std::string_view text, size_t from, char c) {
    if (from >= text.size()) return text.size();
    const void* at = std::memchr(text.data() + from, c, text.size() - from);
    return at ? size_t(static_cast<const char*>(at) - text.data()) : text.size();
}

}  // namespace

std::string_view particle_TrimView(std::string_view text) {
    size_t b = 0;
    while (b < text.size() && text[b] == ' ') ++b;
    size_t e = text.size();
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    return text.substr(b, e - b);
}

std::string particle_Trim(const std::string& text) { return std::string(particle_TrimView(text)); }

int32_t DefItem::integer() const { return readInt(text); }
float DefItem::real() const { return readReal(text); }

void DefValue::Read(std::string_view key, std::string_view tail, DefText& store) {
    name = particle_TrimView(key);
    hash = DefKey::Hash(name);
    first = static_cast<uint32_t>(store.items.size());
    // The value is the tail up to its first line end. Plain items up to the first double quote,
    // found in the same pass that finds where the value ends.
    const size_t size = tail.size();
    size_t i = 0;
    size_t quote = std::string_view::npos;
    for (;;) {
        while (i < size && !ptlIsValueMark(tail[i]) && !startsItem(static_cast<unsigned char>(tail[i]))) ++i;
        if (i >= size || tail[i] != '"') {
            if (i >= size || ptlIsLineEnd(tail[i])) break;
            if (tail[i] == ',') {
                ++i;
                continue;
            }
        } else {
            quote = i;
            break;
        }
        size_t end = i;
        while (end < size && !ptlIsValueMark(tail[end])) ++end;
        size_t to = i + std::min<size_t>(end - i, 511);
        while (to > i && (tail[to - 1] == ' ' || tail[to - 1] == '\t')) --to;
        store.items.emplace_back().Parse(tail.substr(i, to - i));
        if (end >= size || ptlIsLineEnd(tail[end])) break;
        if (tail[end] == '"') {
            quote = end;
            break;
        }
        i = end;
    }
    if (quote != std::string_view::npos) {
        // The quoted part runs to its closing quote, or else to the line end.
        size_t close = quote + 1;
        while (close < size && tail[close] != '"' && !ptlIsLineEnd(tail[close])) ++close;
        const bool closed = close < size && tail[close] == '"';
        const std::string_view inner = tail.substr(quote + 1, close - quote - 1);
        if (!inner.empty()) {
            // The item is the quoted part with its quotes: the text itself when both quotes stand
            // there and nothing is cut, otherwise a made copy.
            if (closed && inner.size() <= 1021) {
                store.items.emplace_back().Parse(tail.substr(quote, inner.size() + 2));
            } else {
                std::string& made = store.made.emplace_back();
                made.reserve(std::min<size_t>(inner.size(), 1021) + 2);
                made += '"';
                made += inner.substr(0, 1021);
                made += '"';
                store.items.emplace_back().Parse(made);
            }
        }
    }
    count = static_cast<uint32_t>(store.items.size()) - first;
    items = {};
}

void DefSection::Read(std::string_view header, DefStream& in, DefText& store) {
    name = particle_TrimView(header);
    // The body: after the next "{" up to the first "}" (or the end of the text).
    const std::string_view rest(in.data + in.pos, in.size - in.pos);
    const size_t open = findIn(rest, 0, '{');
    const size_t from = open < rest.size() ? open + 1 : rest.size();
    const size_t to = findIn(rest, from, '}');
    const std::string_view body = rest.substr(from, to - from);
    in.pos += to < rest.size() ? to + 1 : rest.size();
    firstValue = static_cast<uint32_t>(store.values.size());
    const size_t n = body.size();
    size_t i = 0;
    while (i < n) {
        while (i < n && !startsItem(static_cast<unsigned char>(body[i]))) ++i;
        if (i >= n) break;
        // The key runs to the first "=" or ";"; a value from the "=" to the ";" (the value
        // reader stops at its line end).
        size_t eq = i;
        while (eq < n && body[eq] != '=' && body[eq] != ';') ++eq;
        size_t end = eq;
        std::string_view tail;
        if (eq < n && body[eq] == '=') {
            end = findIn(body, eq + 1, ';');
            tail = body.substr(eq + 1, end - eq - 1);
        }
        store.values.emplace_back().Read(body.substr(i, std::min<size_t>(eq - i, 511)), tail, store);
        i = end + 1;
    }
    // One value per key, the one read last. A section of few keys finds its keys through the slot
    // table, which also finds the duplicates while it is built; a larger one is first sorted by
    // key (stable, so the last of equal keys stands last) and is searched in order unless few keys
    // are left.
    DefValue* read = store.values.data() + firstValue;
    size_t count = store.values.size() - firstValue;
    std::memset(slots, 0, sizeof slots);
    if (count > kSlots / 2) {
        std::stable_sort(read, read + count,
                         [](const DefValue& a, const DefValue& b) { return keyLess(a.name, b.name); });
        size_t kept = 0;
        for (size_t k = 0; k < count; ++k)
            if (k + 1 == count || read[k + 1].name != read[k].name) read[kept++] = read[k];
        count = kept;
    }
    size_t out = count;
    if (count <= kSlots / 2) {
        out = 0;
        for (size_t k = 0; k < count; ++k) {
            size_t at = read[k].hash % kSlots;
            for (; slots[at]; at = (at + 1) % kSlots) {
                const DefValue& listed = read[slots[at] - 1];
                if (listed.hash == read[k].hash && listed.name == read[k].name) break;
            }
            if (slots[at]) {
                read[slots[at] - 1] = read[k];
                continue;
            }
            read[out] = read[k];
            slots[at] = static_cast<uint8_t>(++out);
        }
    }
    store.values.resize(firstValue + out);
    valueCount = static_cast<uint32_t>(out);
    values = {};
}

namespace {

// Reads the sections of store->text from `pos` on into `sections`; answers where reading stopped.
size_t ptlReadStore(const std::shared_ptr<DefText>& store, size_t pos, std::vector<DefSection>* sections) {
    // Room for more items and values than a definition file holds (about one item in ten
    // characters and one key in thirty), so that neither list moves while it fills; room never
    // filled is never touched.
    store->items.reserve(store->text.size() / 6);
    store->values.reserve(store->text.size() / 16);
    DefStream in{store->text.data(), store->text.size(), pos};
    const std::string_view text = store->text;
    for (;;) {
        const size_t open = findIn(text, in.pos, '[');
        if (open == text.size()) {
            in.pos = in.size;
            break;
        }
        in.pos = open + 1;
        const size_t end = findIn(text, in.pos, ']');
        const std::string_view header = text.substr(in.pos, std::min<size_t>(end - in.pos, 1023));
        in.pos = end < text.size() ? end + 1 : in.size;
        sections->emplace_back().Read(header, in, *store);
    }
    // Every value and item is read and stays where it is: point each section at its values and
    // each value at its items.
    const DefItem* items = store->items.data();
    for (DefValue& v : store->values) v.items = std::span<const DefItem>(items + v.first, v.count);
    for (DefSection& s : *sections) {
        s.values = std::span<const DefValue>(store->values.data() + s.firstValue, s.valueCount);
        s.source = store;
    }
    return in.pos;
}

}  // namespace

std::vector<DefSection> particle_ReadSections(DefStream& stream) {
    auto store = std::make_shared<DefText>();
    store->text.assign(stream.data, stream.size);
    std::vector<DefSection> sections;
    stream.pos = ptlReadStore(store, stream.pos, &sections);
    return sections;
}

std::vector<DefSection> particle_ReadSections(const char* text, size_t length) {
    DefStream in{text, length};
    return particle_ReadSections(in);
}

std::vector<DefSection> particle_ReadSections(std::string&& text) {
    auto store = std::make_shared<DefText>();
    store->text = std::move(text);
    std::vector<DefSection> sections;
    ptlReadStore(store, 0, &sections);
    return sections;
}

// ---- lookups

const DefValue* DefSection::Value(const DefKey& key) const {
    if (values.size() > kSlots / 2) {
        auto it = std::lower_bound(values.begin(), values.end(), key.text,
                                   [](const DefValue& v, std::string_view k) { return v.name < k; });
        return it != values.end() && it->name == key.text ? &*it : nullptr;
    }
    for (size_t at = key.hash % kSlots; slots[at]; at = (at + 1) % kSlots) {
        const DefValue& v = values[slots[at] - 1];
        if (v.hash == key.hash && v.name == key.text) return &v;
    }
    return nullptr;
}

namespace {

// The forms of one value. Each answers false (the destination unchanged) for an absent value;
// items a form needs but the value lacks read as 0.
bool ptlvText(const DefValue* v, char* out, size_t capacity) {
    if (!v) return false;
    particle_CopyText(out, capacity, v->items.empty() ? std::string_view() : v->items[0].text);
    return true;
}

bool ptlvReal(const DefValue* v, float* out) {
    if (!v) return false;
    *out = v->items.empty() ? 0.0f : v->items[0].real();
    return true;
}

bool ptlvInteger(const DefValue* v, int32_t* out) {
    if (!v) return false;
    *out = v->items.empty() ? 0 : v->items[0].integer();
    return true;
}

bool ptlvReals3(const DefValue* v, float out[3]) {
    if (!v) return false;
    for (size_t i = 0; i < 3; ++i) out[i] = i < v->items.size() ? v->items[i].real() : 0.0f;
    return true;
}

bool ptlvColor(const DefValue* v, uint32_t* out) {
    if (!v) return false;
    uint32_t c = 0;
    for (size_t i = 0; i < 3; ++i) {
        uint32_t part = i < v->items.size() ? static_cast<uint32_t>(v->items[i].integer()) & 0xFF : 0;
        c = c * 256 + part;
    }
    *out = c;
    return true;
}

}  // namespace

bool DefSection::Text(const DefKey& key, char* out, size_t capacity) const {
    return ptlvText(Value(key), out, capacity);
}
bool DefSection::Real(const DefKey& key, float* out) const { return ptlvReal(Value(key), out); }
bool DefSection::Integer(const DefKey& key, int32_t* out) const { return ptlvInteger(Value(key), out); }
bool DefSection::Reals3(const DefKey& key, float out[3]) const { return ptlvReals3(Value(key), out); }
bool DefSection::Color(const DefKey& key, uint32_t* out) const { return ptlvColor(Value(key), out); }

// ---- words

namespace {

struct Word {
    uint32_t mask;
    const char* name;
};
const Word kFlagWords[] = {
    {0x1, "NOVISNOUPDATE"},
    {0x2, "INITIALYCLIP"},
    {0x4, "NEVERAGE"},
    {0x8, "TOPALIGN"},
    {0x10, "ONMYDEATH"},
    {0x20, "USEPARENTSCALE"},
    {0x40, "USEPARENTCOLOR"},
    {0x80, "USEPARENTALPHA"},
    {0x100, "YAWANDPITCH"},
    {0x200, "HAZE"},
    {0x400, "GLOBALWIND"},
    {0x800, "FOCALWIND"},
    {0x1000, "FOCALWINDFORCEAGING"},
    {0x2000, "COLLIDEBOUNCE"},
    {0x4000, "COLLIDESLIDE"},
    {0x8000, "COLLIDEKILL"},
    {0x10000, "EMITVECTOR"},
    {0x20000, "POSITIONINTERPOLATE"},
    {0x40000, "FOREVEREMIT"},
    {0x80000, "POSITIONRELATIVE"},
    {0x100000, "USEPARENTROTATIONS"},
    {0x200000, "GFXFLIPRAND"},
    {0x400000, "CONTROLEDALLIGNMENT"},
    {0x800000, "SIGNEDROTATIONS"},
    {0x1000000, "ONEFRAME"},
    {0x2000000, "BURSTDISTRIBUTE"},
    {0x4000000, "AMBIENTCOLOR"},
};
const Word kMoveWords[] = {
    {0x1, "NORMAL"}, {0x2, "GRAVITATE"}, {0x8, "WANDER"}, {0x10, "BUBBLE"}, {0x4, "ORBIT"},
};
const char* const kBlendWords[] = {"blend", "additive", "premult", "bump", "mod", "mod2x", "bumpadd"};

// The words of a table by their first two letters (every word is two capitals or more), so that
// one pass over a text finds each word wherever it stands, trying at each place only the words
// that begin with the two letters standing there.
template <size_t N>
struct WordIndex {
    static constexpr int kPairs = 26 * 26;
    uint8_t first[kPairs + 1] = {};  // where the words of a letter pair start in `order`
    uint8_t order[N] = {};           // word numbers sorted by letter pair
    uint8_t length[N] = {};
    static int Pair(const char* p) { return (p[0] - 'A') * 26 + (p[1] - 'A'); }
    explicit WordIndex(const Word (&table)[N]) {
        uint8_t count[kPairs] = {};
        for (const Word& w : table) ++count[Pair(w.name)];
        for (int c = 0; c < kPairs; ++c) first[c + 1] = static_cast<uint8_t>(first[c] + count[c]);
        uint8_t at[kPairs];
        std::memcpy(at, first, sizeof at);
        for (size_t i = 0; i < N; ++i) {
            order[at[Pair(table[i].name)]++] = static_cast<uint8_t>(i);
            length[i] = static_cast<uint8_t>(std::strlen(table[i].name));
        }
    }
};

template <size_t N>
uint32_t parseWords(const char* text, const Word (&table)[N]) {
    static const WordIndex<N> index(table);
    uint32_t bits = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < 'A' || *p > 'Z' || p[1] < 'A' || p[1] > 'Z') continue;
        const int pair = WordIndex<N>::Pair(p);
        for (int k = index.first[pair]; k < index.first[pair + 1]; ++k) {
            const Word& w = table[index.order[k]];
            // The text stops at its end, where no letter of a word matches.
            const size_t length = index.length[index.order[k]];
            size_t at = 2;
            while (at < length && p[at] == w.name[at]) ++at;
            if (at == length) bits |= w.mask;
        }
    }
    return bits;
}

template <size_t N>
std::string writeWords(uint32_t bits, const Word (&table)[N]) {
    std::string out = " ";
    for (const Word& w : table)
        if (bits & w.mask) out += std::string(w.name) + " ";
    return out;
}

}  // namespace

uint32_t particle_ParseFlags(const char* text) { return parseWords(text, kFlagWords); }
uint32_t particle_ParseMove(const char* text) { return parseWords(text, kMoveWords); }
std::string particle_FlagText(uint32_t flags) { return writeWords(flags, kFlagWords); }
std::string particle_MoveText(uint32_t move) { return writeWords(move, kMoveWords); }

int32_t particle_ParseModifier(const char* text) {
    return (std::strstr(text, "reverse") ? 2 : 0) + (std::strstr(text, "invert") ? 1 : 0);
}

int32_t particle_ParseBlendKind(const char* word) {
    static const struct {
        const char* name;
        int32_t kind;
    } order[] = {{"additive", 1}, {"blend", 0}, {"premult", 2}, {"bumpadd", 6}, {"bump", 3}, {"mod2x", 5}, {"mod", 4}};
    for (const auto& o : order)
        if (std::strstr(word, o.name)) return o.kind;
    return 0;
}

const char* particle_BlendWord(int32_t kind) { return kind >= 0 && kind <= 6 ? kBlendWords[kind] : "blend"; }

// Cuts a function value at its first blank: the id before it, the modifier words after it.
void particle_SplitFunction(ParticleFunc* func) {
    char* blank = std::strchr(func->table_id, ' ');
    func->modifier = 0;
    if (!blank) return;
    *blank = '\0';
    func->modifier = particle_ParseModifier(blank + 1);
}

void particle_CopyText(char* out, size_t capacity, std::string_view text) {
    if (capacity == 0) return;
    const size_t n = std::min(findIn(text, 0, '\0'), capacity - 1);
    if (n) std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// ---- section readers

namespace {

// A fixed list of key names, numbered in order, with a table of them by hash. A reader walks the
// values a section holds once and learns which known key each is, instead of asking the section
// for every key it knows: the particle reader knows well over a hundred keys, a section holds a
// dozen. A section holds one value per key, so each known key is found at most once.
class PtlKeySet {
public:
    explicit PtlKeySet(const std::vector<std::string>& names) {
        index_.Reserve(names.size());
        for (size_t i = 0; i < names.size(); ++i) index_.Insert(names[i], static_cast<uint16_t>(i));
    }
    // The values a section holds of the first N keys (N at least the set's size); keys outside
    // the set are passed over.
    template <size_t N>
    struct Found {
        const DefValue* value[N];  // set where `present` says so
        uint64_t present[(N + 63) / 64] = {};
        const DefValue* operator[](size_t i) const { return (present[i / 64] >> (i % 64)) & 1 ? value[i] : nullptr; }
    };
    template <size_t N>
    void Find(const DefSection& s, Found<N>* found) const {
        for (const DefValue& v : s.values) {
            const uint16_t* known = index_.Find(v.name, v.hash);
            if (!known || *known >= N) continue;
            found->value[*known] = &v;
            found->present[*known / 64] |= uint64_t(1) << (*known % 64);
        }
    }

private:
    PtlNameIndex<uint16_t> index_;  // a key's name to its number (DefValue::hash is the index's hash)
};

// The particle reader's keys. First those read one by one, then the plain reals and three-real
// keys of the tables below, "collide_sound0".."collide_sound19", "graphic1".."graphic4", and the
// look keys of the particle (graphic 0: "scale", "alpha", ...) and of each graphic ("g1_scale", ...).
enum PtlOwnKey {
    pkId,
    pkChildId,
    pkFlags,
    pkMove,
    pkEmitRateFunc,
    pkEmitBurst,
    pkEmitMaxOverride,
    pkEmitShape,
    pkOrbitalAxis,
    pkOwnKeys
};
const char* const kPtlOwnKeyNames[pkOwnKeys] = {
    "id",         "child_id",         "flags",      "move",        "emit_rate_func",
    "emit_burst", "emit_maxoverride", "emit_shape", "orbital_axis"};

const struct {
    const char* name;
    float ParticleDefData::*field;
} kPtlRealKeys[] = {
    {"emit_dur", &ParticleDefData::emit_dur},
    {"emit_dur_adj", &ParticleDefData::emit_dur_adj},
    {"emit_rate", &ParticleDefData::emit_rate},
    {"emit_rate_adj", &ParticleDefData::emit_rate_adj},
    {"emit_delay", &ParticleDefData::emit_delay},
    {"y_offset", &ParticleDefData::y_offset},
    {"z_offset", &ParticleDefData::z_offset},
    {"age", &ParticleDefData::age},
    {"age_adj", &ParticleDefData::age_adj},
    {"bump_scale", &ParticleDefData::bump_scale},
    {"spread", &ParticleDefData::spread},
    {"spread_skip", &ParticleDefData::spread_skip},
    {"yaw_rot", &ParticleDefData::yaw_rot},
    {"pitch_rot", &ParticleDefData::pitch_rot},
    {"roll_rot", &ParticleDefData::roll_rot},
    {"yaw_rot_adj", &ParticleDefData::yaw_rot_adj},
    {"pitch_rot_adj", &ParticleDefData::pitch_rot_adj},
    {"roll_rot_adj", &ParticleDefData::roll_rot_adj},
    {"speed", &ParticleDefData::speed},
    {"speed_adj", &ParticleDefData::speed_adj},
    {"elastic", &ParticleDefData::elastic},
    {"gravity", &ParticleDefData::gravity},
    {"drag", &ParticleDefData::drag},
    {"orbitalspeed", &ParticleDefData::orbitalspeed},
    {"orbitalspeed_adj", &ParticleDefData::orbitalspeed_adj},
};
constexpr size_t kPtlReals = std::size(kPtlRealKeys);

const struct {
    const char* name;
    float (ParticleDefData::*field)[3];
} kPtlReals3Keys[] = {
    {"emit_shape_size", &ParticleDefData::emit_shape_size},
    {"emit_shape_size_skip", &ParticleDefData::emit_shape_size_skip},
    {"orientation", &ParticleDefData::orientation},
    {"orientationadj", &ParticleDefData::orientationadj},
    {"gravity_mask", &ParticleDefData::gravity_mask},
};
constexpr size_t kPtlReals3 = std::size(kPtlReals3Keys);

enum PtlLookKey {
    lkFlipFrames,
    lkFlipRate,
    lkScale,
    lkScaleAdj,
    lkScaleFunc,
    lkAlphaFunc,
    lkRedFunc,
    lkGreenFunc,
    lkBlueFunc,
    lkAlpha,
    lkColor1,
    lkLookKeys = lkColor1 + 4
};
const char* const kPtlLookKeyNames[lkLookKeys] = {"flip_frames", "flip_rate", "scale",      "scale_adj", "scale_func",
                                                  "alpha_func",  "red_func",  "green_func", "blue_func", "alpha",
                                                  "color1",      "color2",    "color3",     "color4"};

constexpr size_t kPkReals = pkOwnKeys;
constexpr size_t kPkReals3 = kPkReals + kPtlReals;
constexpr size_t kPkSounds = kPkReals3 + kPtlReals3;
constexpr size_t kPkGraphics = kPkSounds + kParticleSounds;  // graphic n at kPkGraphics + n - 1
constexpr size_t kPkLooks = kPkGraphics + 4;                 // graphic n's look keys (n 0..4)
constexpr size_t kPkCount = kPkLooks + 5 * lkLookKeys;

const PtlKeySet& ptlParticleKeys() {
    static const PtlKeySet set = [] {
        std::vector<std::string> names(kPtlOwnKeyNames, kPtlOwnKeyNames + pkOwnKeys);
        for (const auto& k : kPtlRealKeys) names.emplace_back(k.name);
        for (const auto& k : kPtlReals3Keys) names.emplace_back(k.name);
        for (int i = 0; i < kParticleSounds; ++i) names.push_back("collide_sound" + std::to_string(i));
        for (int n = 1; n <= 4; ++n) names.push_back("graphic" + std::to_string(n));
        for (int n = 0; n <= 4; ++n)
            for (const char* k : kPtlLookKeyNames) names.push_back(n ? "g" + std::to_string(n) + "_" + k : k);
        return PtlKeySet(names);
    }();
    return set;
}

void ptlReadFunc(const DefValue* v, ParticleFunc* f) {
    if (ptlvText(v, f->table_id, sizeof f->table_id)) particle_SplitFunction(f);
}

using PtlParticleFound = PtlKeySet::Found<kPkCount>;

// The keys a particle and each of its graphics share, over what the record already holds (`look`
// is a ParticleDefData or a ParticleGraphic, its look keys found from `first` on).
template <typename Look>
void ptlReadLook(const PtlParticleFound& found, size_t first, Look* look) {
    auto k = [&](PtlLookKey key) { return found[first + key]; };
    ptlvReal(k(lkScale), &look->scale);
    ptlvReal(k(lkScaleAdj), &look->scale_adj);
    ptlReadFunc(k(lkScaleFunc), &look->scale_func);
    ptlReadFunc(k(lkAlphaFunc), &look->alpha_func);
    ptlReadFunc(k(lkRedFunc), &look->red_func);
    ptlReadFunc(k(lkGreenFunc), &look->green_func);
    ptlReadFunc(k(lkBlueFunc), &look->blue_func);
    ptlvReal(k(lkAlpha), &look->alpha);
    uint32_t* colors[4] = {&look->color1, &look->color2, &look->color3, &look->color4};
    for (int i = 0; i < 4; ++i) ptlvColor(k(PtlLookKey(lkColor1 + i)), colors[i]);
}

}  // namespace

void particle_ReadParticleSection(const DefSection& s, ParticleDefData* r) {
    ParticleDefData::SetDefaults(r);
    PtlParticleFound k;
    ptlParticleKeys().Find(s, &k);
    ptlvText(k[pkId], r->id, sizeof r->id);
    r->has_child = ptlvText(k[pkChildId], r->child_id, sizeof r->child_id) ? 1 : 0;
    char words[1024];  // the longest item fits whole
    if (ptlvText(k[pkFlags], words, sizeof words)) r->flags = particle_ParseFlags(words);
    if (ptlvText(k[pkMove], words, sizeof words)) r->move = particle_ParseMove(words);
    for (size_t i = 0; i < kPtlReals; ++i) ptlvReal(k[kPkReals + i], &(r->*kPtlRealKeys[i].field));
    for (size_t i = 0; i < kPtlReals3; ++i) ptlvReals3(k[kPkReals3 + i], r->*kPtlReals3Keys[i].field);
    ptlReadFunc(k[pkEmitRateFunc], &r->emit_rate_func);
    if (ptlvInteger(k[pkEmitBurst], &r->emit_burst) && r->emit_burst <= 0) r->emit_burst = 1;
    ptlvInteger(k[pkEmitMaxOverride], &r->emit_maxoverride);
    ptlvInteger(k[pkEmitShape], &r->emit_shape);
    ptlReadLook(k, kPkLooks, r);
    if (!ptlvReals3(k[pkOrbitalAxis], r->orbital_axis)) {
        r->orbital_axis[0] = 0.0f;
        r->orbital_axis[1] = 1.0f;
        r->orbital_axis[2] = 0.0f;
    }
    for (int i = 0; i < kParticleSounds; ++i)
        ptlvText(k[kPkSounds + i], r->collide_sound[i], sizeof r->collide_sound[i]);

    // Graphics last: each starts from the particle-level look read above. The count is the number
    // of graphic keys present, so a gap leaves the last present graphic beyond the count.
    r->graphic_count = 0;
    for (int n = 1; n <= 4; ++n) {
        const DefValue* v = k[kPkGraphics + n - 1];
        if (!v) continue;
        r->graphic_count++;
        if (n > r->graphic_count) {
            char line[160];
            std::snprintf(line, sizeof line, "particledef %s: graphic%d follows a gap and is not used", r->id, n);
            util_ErrLog(line);
        }
        ParticleGraphic& g = r->graphics[n - 1];
        particle_CopyText(g.file, sizeof g.file, v->items.empty() ? std::string_view() : v->items[0].text);
        g.blend_word[0] = '\0';
        g.blend_kind = 0;
        if (v->items.size() > 1) {
            particle_CopyText(g.blend_word, sizeof g.blend_word, v->items[1].text);
            for (char* p = g.blend_word; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
            g.blend_kind = particle_ParseBlendKind(g.blend_word);
        }
        g.color1 = r->color1;
        g.color2 = r->color2;
        g.color3 = r->color3;
        g.color4 = r->color4;
        g.alpha = r->alpha;
        g.scale = r->scale;
        g.scale_adj = r->scale_adj;
        g.scale_func = r->scale_func;
        g.alpha_func = r->alpha_func;
        g.red_func = r->red_func;
        g.green_func = r->green_func;
        g.blue_func = r->blue_func;

        const size_t look = kPkLooks + size_t(n) * lkLookKeys;
        g.flip_frames = 1;
        if (ptlvInteger(k[look + lkFlipFrames], &g.flip_frames)) {
            ptlvInteger(k[look + lkFlipRate], &g.flip_rate);
            int32_t given = g.flip_frames;
            g.flip_frames = std::clamp(given, 1, kParticleMaxFrames);
            if (given != g.flip_frames) {
                char line[160];
                std::snprintf(line, sizeof line, "particledef %s: g%d_flip_frames %d kept to %d", r->id, n, given,
                              g.flip_frames);
                util_ErrLog(line);
            }
        }
        ptlReadLook(k, look, &g);
    }
}

void particle_ReadEffectSection(const DefSection& s, EffectDefData* r) {
    s.Text("id", r->id, sizeof r->id);
    const DefValue* v = s.Value("pdefs");
    if (!v) return;
    r->count = 0;
    for (const DefItem& item : v->items) {
        if (r->count == kEffectMaxNames) {
            char line[160];
            std::snprintf(line, sizeof line, "effectdef %s: more than %d pdefs, the rest dropped", r->id,
                          kEffectMaxNames);
            util_ErrLog(line);
            break;
        }
        particle_CopyText(r->names[r->count++], kParticleIdLen, item.text);
    }
}

void particle_ReadTableSection(const DefSection& s, TableDef* t) {
    static const PtlKeySet keys = [] {
        std::vector<std::string> names{"id"};
        for (int line = 1; line <= 32; ++line) names.push_back("tl" + std::to_string(line));
        return PtlKeySet(names);
    }();
    PtlKeySet::Found<33> k;
    keys.Find(s, &k);
    ptlvText(k[0], t->id, sizeof t->id);
    int at = 0;
    for (int line = 1; line <= 32 && k[line]; ++line) {
        const DefValue* v = k[line];
        for (size_t i = 0; i < v->items.size() && i < 8 && at < 256; ++i)
            t->table[at++] = static_cast<uint8_t>(v->items[i].integer() & 0xFF);
    }
}
