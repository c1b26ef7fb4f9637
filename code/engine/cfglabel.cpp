// Configuration label files.
//
// Text form: lines end at a line feed (a carriage return before it is dropped); tabs count as
// blanks. "[NAME" with NAME of "A"-"Z", "_", "0"-"9" starts a label (stored in lower case; the rest
// of the line is ignored). Any line that starts with "[" and a non-blank character ends the label
// before it. Inside a label, "name = values" lines (name and values both non-empty, ";" starts a
// comment) are its elements; the values are separated by commas and blanks and classified as
// integer, float or text.
//
// Compiled form, little-endian 32-bit words:
//   0   "CBIN"
//   4   offset of the string table from the start of the file
//   8   size of the string table in bytes
//   12  number of strings
//   16  descrambling key
//   20  label count L (the scrambled body runs from here to the end of the string table)
//   24  L label records {name string number, element count E}
//   then, for each label with E > 0: E + 1 element records {name string number, value count V}
//   then, for each of those element records in order: V value records {value, type}; type 1
//        integer, 2 float bits, 4 string number
//   string table: NUL-terminated strings numbered from 1; number 0 means none
// The body is descrambled in place (cfglabel_Unscramble) and the header key replaced by the final
// key. Every count, offset and string number is checked against the file.
#include "engine/cfglabel.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/bytes.h"
#include "engine/mem.h"
#include "engine/util_local.h"

namespace {

constexpr uint32_t kLabelHeaderSize = 20;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool isLabelChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// Arrays and string buffers are named tables of "SYSMEM".
template <typename T>
T* allocArray(size_t count, const char* name) {
    if (count == 0) return nullptr;
    void* p = mem_AllocSys(sizeof(T) * count, name);
    if (p) std::memset(p, 0, sizeof(T) * count);
    return static_cast<T*>(p);
}

// Integer conversion of a float value: truncated toward zero, saturated, NaN as 0.
int32_t floatToInt(float f) {
    if (!(f == f)) return 0;
    if (f >= 2147483647.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(f);
}

float bitsToFloat(int32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

int32_t floatToBits(float f) {
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

int32_t valueAsInt(const CfgValue& v) {
    if (v.type == kCfgInteger) return v.bits;
    if (v.type == kCfgFloat) return floatToInt(bitsToFloat(v.bits));
    return 0;
}

// The value as text: "%d", "%f" or the text itself.
size_t formatValue(const CfgValue& v, char* out, size_t cap) {
    if (v.type == kCfgInteger) return str_Format(out, cap, "%d", v.bits);
    if (v.type == kCfgFloat) return str_Format(out, cap, "%f", static_cast<double>(bitsToFloat(v.bits)));
    return str_Copy(out, cap, v.text);
}

// ---------------------------------------------------------------------------------------------
// Record building shared by both forms: a first run only counts (into the file's counts and
// string sizes), a second one fills the arrays through the file's fill positions.

struct Builder {
    CfgLabelFile* file;
    bool fill = false;
    CfgLabel* label = nullptr;  // the open label (fill run)
    int32_t labelElements = 0;
    bool labelOpen = false;

    // Keeps a copy of the text at a string buffer's fill position (text form); counts its bytes
    // on the first run.
    const char* keep(char*& at, int32_t& bytes, const char* s, size_t n, bool lower) const {
        if (!fill) {
            bytes += static_cast<int32_t>(n + 1);
            return nullptr;
        }
        char* out = at;
        for (size_t i = 0; i < n; ++i) out[i] = lower ? util_LowerAscii(s[i]) : s[i];
        out[n] = '\0';
        at += n + 1;
        return out;
    }
    const char* keepLabelName(const char* s, size_t n) const {
        return keep(file->labelNameFill, file->labelNameBytes, s, n, true);
    }
    const char* keepElementName(const char* s, size_t n) const {
        return keep(file->elementNameFill, file->elementNameBytes, s, n, false);
    }
    const char* keepTextValue(const char* s, size_t n) const {
        return keep(file->textValueFill, file->textValueBytes, s, n, false);
    }

    void openLabel(const char* name, int32_t lineIndex, const char* lineText) {
        closeLabel();
        labelOpen = true;
        if (!fill) {
            ++file->labelCount;
            return;
        }
        label = label ? label + 1 : file->labels;
        *label = {name, lineIndex, lineText, 0, nullptr, nullptr, nullptr};
    }

    void addElement(const char* name, int32_t lineIndex, const char* lineText) {
        ++labelElements;
        if (!fill) {
            ++file->elementRecords;
            return;
        }
        CfgElement* e = file->elementFill++;
        *e = {name, lineIndex, lineText, 0, nullptr};
        if (!label->elements) label->elements = label->cursor = e;
        ++label->elementCount;
    }

    void addValue(int32_t type, int32_t bits, const char* text) {
        if (!fill) {
            ++file->valueCount;
            return;
        }
        CfgElement* e = file->elementFill - 1;
        CfgValue* v = file->valueFill++;
        *v = {bits, text, label->name, e->name, type};
        if (e->valueCount++ == 0) e->values = v;
    }

    // A label with elements owns one more, empty (zeroed), element record.
    void closeLabel() {
        if (labelOpen && labelElements > 0) {
            if (fill) ++file->elementFill;
            else ++file->elementRecords;
        }
        labelOpen = false;
        labelElements = 0;
    }

    // Takes the arrays (and, named, the string buffers) for what the first run counted and turns
    // to filling; false without memory.
    struct Names {
        const char *labels, *elements, *values, *labelNames, *elementNames, *textValues;
    };
    bool allocate(const Names& names) {
        CfgLabelFile* f = file;
        f->labels = allocArray<CfgLabel>(static_cast<size_t>(f->labelCount), names.labels);
        f->elements = f->elementFill = allocArray<CfgElement>(static_cast<size_t>(f->elementRecords), names.elements);
        f->values = f->valueFill = allocArray<CfgValue>(static_cast<size_t>(f->valueCount), names.values);
        bool ok = (f->labels || !f->labelCount) && (f->elements || !f->elementRecords) && (f->values || !f->valueCount);
        if (names.labelNames) {
            f->labelNames = f->labelNameFill =
                allocArray<char>(static_cast<size_t>(f->labelNameBytes), names.labelNames);
            f->elementNames = f->elementNameFill =
                allocArray<char>(static_cast<size_t>(f->elementNameBytes), names.elementNames);
            f->textValues = f->textValueFill =
                allocArray<char>(static_cast<size_t>(f->textValueBytes), names.textValues);
            ok = ok && (f->labelNames || !f->labelNameBytes) && (f->elementNames || !f->elementNameBytes) &&
                 (f->textValues || !f->textValueBytes);
        }
        *this = Builder{f, true};
        return ok;
    }
};

// ---------------------------------------------------------------------------------------------
// Text form

// "[NAME": the label's name run, or an empty run.
size_t labelNameLength(const char* line) {
    if (line[0] != '[') return 0;
    size_t n = 0;
    while (isLabelChar(line[1 + n])) ++n;
    return n;
}

bool endsLabel(const char* line) {
    if (line[0] != '[') return false;
    for (const char* p = line + 1; *p; ++p)
        if (!isBlank(*p)) return true;
    return false;
}

void addValues(Builder& b, const char* values, size_t length) {
    char token[256];
    for (size_t i = 0; i < length;) {
        while (i < length && (values[i] == ',' || values[i] == ' ')) ++i;
        const size_t start = i;
        while (i < length && values[i] != ',' && values[i] != ' ') ++i;
        if (i == start) break;
        const size_t n = i - start;
        // Numbers are read from a bounded copy; a text value is kept whole.
        str_Copy(token, n + 1 < sizeof token ? n + 1 : sizeof token, values + start);
        const int32_t kind = n < sizeof token ? cfglabel_ClassifyValue(token) : kCfgText;
        if (kind == kCfgInteger) {
            long v = std::strtol(token, nullptr, 10);
            b.addValue(kCfgInteger,
                       static_cast<int32_t>(v < INT32_MIN   ? INT32_MIN
                                            : v > INT32_MAX ? INT32_MAX
                                                            : v),
                       nullptr);
        } else if (kind == kCfgFloat) {
            b.addValue(kCfgFloat, floatToBits(std::strtof(token, nullptr)), nullptr);
        } else {
            b.addValue(kCfgString, 0, b.keepTextValue(values + start, n));
        }
    }
}

// "name = values": both parts non-empty, the name up to the first ";", "=", the values up to ";".
void parseElement(Builder& b, const char* line, int32_t lineIndex) {
    const size_t nameEnd = std::strcspn(line, ";=\r");
    if (nameEnd == 0 || line[nameEnd] != '=') return;
    const char* values = line + nameEnd + 1;
    const size_t valuesLength = std::strcspn(values, ";\r");
    if (valuesLength == 0) return;
    size_t first = 0, last = nameEnd;
    while (first < last && line[first] == ' ') ++first;
    while (last > first && line[last - 1] == ' ') --last;
    if (first == last) return;  // a name of blanks names nothing
    b.addElement(b.keepElementName(line + first, last - first), lineIndex, line);
    addValues(b, values, valuesLength);
}

void parseLines(Builder& b, const char* text, const char* end) {
    CfgLabelFile* f = b.file;
    f->lineIndex = 0;
    for (f->lineText = text; f->lineText < end; f->lineText += std::strlen(f->lineText) + 1, ++f->lineIndex) {
        const char* line = f->lineText;
        const int32_t index = static_cast<int32_t>(f->lineIndex);
        if (size_t n = labelNameLength(line)) {
            const char* next = line + std::strlen(line) + 1;
            b.openLabel(b.keepLabelName(line + 1, n), index + 1, next < end ? next : nullptr);
        } else if (endsLabel(line)) {
            b.closeLabel();
        } else if (b.labelOpen) {
            parseElement(b, line, index);
        }
    }
    b.closeLabel();
}

bool parseText(CfgLabelFile* f) {
    // Lines become NUL-terminated strings in place; stray NUL bytes and tabs become blanks.
    char* text = f->text;
    const int32_t size = f->size;
    f->lineCount = 1;
    for (int32_t i = 0; i < size; ++i) {
        if (text[i] == '\n') {
            text[i] = '\0';
            if (i > 0 && text[i - 1] == '\r') text[i - 1] = '\0';
            ++f->lineCount;
        } else if (text[i] == '\t' || text[i] == '\0') {
            text[i] = ' ';
        }
    }
    text[size] = '\0';  // the added line feed ends the last line
    const char* end = text + size + 1;
    Builder b{f};
    parseLines(b, text, end);
    if (!b.allocate(
            {"config labels", "element structs", "data structs", "label strings", "element strings", "data strings"}))
        return false;
    parseLines(b, text, end);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Compiled form

struct Compiled {
    uint8_t* image;
    uint32_t tableAt, tableEnd, stringCount;
    const char** strings = nullptr;  // index 1..stringCount

    // String number n, null for 0; false for a number beyond the table.
    bool string(uint32_t n, const char** out) const {
        if (n > stringCount) return false;
        *out = n ? strings[n] : nullptr;
        return true;
    }

    bool indexStrings() {
        if (stringCount > tableEnd - tableAt) return false;  // every string takes a byte at least
        strings = allocArray<const char*>(static_cast<size_t>(stringCount) + 1, "string table");
        if (!strings) return stringCount == 0;
        uint32_t pos = tableAt;
        for (uint32_t n = 1; n <= stringCount; ++n) {
            const void* nul = std::memchr(image + pos, 0, tableEnd - pos);
            if (!nul) return false;
            strings[n] = reinterpret_cast<const char*>(image + pos);
            pos = static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - image) + 1;
        }
        return true;
    }

    // Walks the records once to count (b.fill false) or to fill. False for a malformed body.
    bool walk(Builder& b) const {
        ByteReader r(image + kLabelHeaderSize, tableAt - kLabelHeaderSize);
        const uint32_t labelCount = r.u32();
        if (static_cast<uint64_t>(labelCount) * 8 > r.remaining()) return false;
        ByteReader labels(r.take(8ull * labelCount), 8ull * labelCount);
        // Element records follow the labels; the value records follow all the element records.
        uint64_t elementRecords = 0;
        for (uint32_t l = 0; l < labelCount; ++l) {
            labels.u32();
            const uint64_t e = labels.u32();
            elementRecords += e ? e + 1 : 0;
        }
        if (elementRecords * 8 > r.remaining()) return false;
        ByteReader elements(r.take(elementRecords * 8), elementRecords * 8);
        ByteReader values(image + kLabelHeaderSize + r.pos, r.remaining());

        labels.pos = 0;
        for (uint32_t l = 0; l < labelCount; ++l) {
            const char* name;
            if (!string(labels.u32(), &name) || !name) return false;
            if (b.fill)
                for (char* p = const_cast<char*>(name); *p; ++p) *p = util_LowerAscii(*p);
            b.openLabel(name, 0, nullptr);
            const uint32_t count = labels.u32();
            for (uint64_t e = 0; count && e <= count; ++e) {
                const char* elementName;
                if (!string(elements.u32(), &elementName)) return false;
                const uint32_t valueCount = elements.u32();
                if (static_cast<uint64_t>(valueCount) * 8 > values.remaining()) return false;
                // The closing record never carries a name, so no search runs past it.
                if (e < count) b.addElement(elementName, 0, nullptr);
                else b.closeLabel();
                for (uint32_t v = 0; v < valueCount; ++v) {
                    const int32_t bits = values.i32();
                    const uint32_t type = values.u32();
                    const char* text = nullptr;
                    if (type == kCfgString ? !string(static_cast<uint32_t>(bits), &text)
                                           : type != kCfgInteger && type != kCfgFloat)
                        return false;
                    if (e < count) b.addValue(static_cast<int32_t>(type), type == kCfgString ? 0 : bits, text);
                }
            }
        }
        b.closeLabel();
        return true;
    }
};

bool parseCompiled(CfgLabelFile* f) {
    uint8_t* image = reinterpret_cast<uint8_t*>(f->text);
    const uint64_t size = static_cast<uint64_t>(f->size);
    if (size < kLabelHeaderSize + 4) return false;
    const uint64_t tableAt = get_u32le(image + 4);
    const uint64_t tableEnd = tableAt + get_u32le(image + 8);
    if (tableAt < kLabelHeaderSize + 4 || tableEnd > size) return false;
    put_u32le(image + 16,
              cfglabel_Unscramble(image + kLabelHeaderSize, tableEnd - kLabelHeaderSize, get_u32le(image + 16)));

    Compiled c{image, static_cast<uint32_t>(tableAt), static_cast<uint32_t>(tableEnd), get_u32le(image + 12)};
    bool ok = c.indexStrings();
    Builder b{f};
    ok = ok && c.walk(b) &&
         b.allocate({"config labels", "config elements", "config elements", nullptr, nullptr, nullptr}) && c.walk(b);
    mem_Free(c.strings);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Forward search and value delivery

// Moves through the current label to the next element of that name (the search of
// cfglabel_GetElement and cfglabel_FindValue); null when none can be reached.
CfgElement* searchForward(CfgLabel* label, const char* name, bool clearNextWhenEmpty) {
    CfgElement* e = label->next ? label->next : label->cursor;
    if (!e || !e->name || !name) return nullptr;
    while (!util_EqualNoCase(e->name, name)) {
        label->cursor = e;
        if (e->valueCount == 0) {
            if (clearNextWhenEmpty) label->next = nullptr;
            return nullptr;
        }
        label->next = ++e;
        if (!e->name) return nullptr;
    }
    return e;
}

void clearNumber(void* number, int32_t type) {
    if (!number) return;
    if (type == kCfgFloat) *static_cast<float*>(number) = 0.0f;
    else *static_cast<int32_t*>(number) = 0;
}

void deliver(const CfgValue& v, char* text, size_t textSize, void* number, int32_t type) {
    if (number) {
        if (type == kCfgFloat) {
            const float f = v.type == kCfgInteger ? static_cast<float>(v.bits)
                            : v.type == kCfgFloat ? bitsToFloat(v.bits)
                                                  : 0.0f;
            *static_cast<float*>(number) = f;
        } else {
            *static_cast<int32_t*>(number) = valueAsInt(v);
        }
    }
    if (text && textSize) formatValue(v, text, textSize);
}

CfgLabelFile g_default;

}  // namespace

uint32_t cfglabel_Unscramble(uint8_t* body, size_t length, uint32_t key) {
    for (size_t i = 0; i < length; ++i) {
        key = (key << 7) | (key >> 25);
        body[i] ^= static_cast<uint8_t>(key);
    }
    return key;
}

int32_t cfglabel_ClassifyValue(const char* token) {
    const char* p = token;
    while (*p == ' ') ++p;
    if (*p == '+' || *p == '-') ++p;
    int digits = 0, dots = 0;
    for (; *p; ++p) {
        if (*p >= '0' && *p <= '9') ++digits;
        else if (*p == '.' && ++dots == 1) continue;
        else return kCfgText;
    }
    if (digits == 0) return kCfgText;
    return dots ? kCfgFloat : kCfgInteger;
}

int cfglabel_Open(const char* path, CfgLabelFile* file) {
    if (!file) return 0;
    std::memset(file, 0, sizeof *file);
    if (!path) return 0;
    // The image comes from "TEMPMEM" with a line feed and a 0 added, then a copy of the path that
    // names the block for as long as it lives.
    const size_t pathBytes = std::strlen(path) + 1;
    if (pathBytes > INT32_MAX - 2) return 0;
    uint8_t* block;
    int32_t size;
    const int32_t extra = static_cast<int32_t>(pathBytes) + 2;
    if (util_LoadWhole(path, extra, nullptr, &block, &size, [](size_t n, const char*) { return mem_AllocTemp(n); }) !=
        0)
        return 0;
    if (size == 0) {
        mem_Free(block);
        return 0;
    }
    std::memcpy(block + size + 2, path, pathBytes);
    mem_SetName(block, reinterpret_cast<const char*>(block + size + 2));
    file->text = reinterpret_cast<char*>(block);
    file->size = size;
    file->text[size] = '\n';
    file->lineCount = 1;
    file->compiled = size >= 4 && std::memcmp(block, "CBIN", 4) == 0;
    const bool ok = file->compiled ? parseCompiled(file) : parseText(file);
    if (!ok) {
        cfglabel_Close(file);
        return 0;
    }
    file->parsed = 1;
    return 1;
}

int cfglabel_Close(CfgLabelFile* file) {
    if (!file) return 0;
    mem_Free(file->text);
    mem_Free(file->labels);
    mem_Free(file->elements);
    mem_Free(file->values);
    mem_Free(file->textValues);
    mem_Free(file->labelNames);
    mem_Free(file->elementNames);
    std::memset(file, 0, sizeof *file);
    return 1;
}

int cfglabel_FindLabel(const char* name, CfgLabelFile* file) {
    if (!file) return 0;
    file->current = nullptr;
    for (int32_t i = 0; name && i < file->labelCount; ++i) {
        CfgLabel* label = &file->labels[i];
        if (!util_EqualNoCase(label->name, name)) continue;
        file->current = label;
        label->cursor = label->elements;
        label->next = nullptr;
        return 1;
    }
    return 0;
}

int cfglabel_GetElement(const char* name, char* text, size_t textSize, int32_t* integer, CfgLabelFile* file) {
    if (integer) *integer = 0;
    CfgLabel* label = file ? file->current : nullptr;
    if (!label) return 0;
    CfgElement* e = searchForward(label, name, true);
    if (!e) return 0;
    if (integer && e->valueCount > 0) *integer = valueAsInt(e->values[0]);
    if (text && textSize) {
        text[0] = '\0';
        size_t n = 0;
        for (int32_t i = 0; i < e->valueCount && n + 1 < textSize; ++i) {
            if (i) n = str_Append(text, textSize, ", ");
            n += formatValue(e->values[i], text + n, textSize - n);
        }
        while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
    }
    label->next = e + 1;
    return 1;
}

int cfglabel_FindValue(const char* name, char* text, size_t textSize, void* number, int32_t type, int32_t position,
                       CfgLabelFile* file) {
    clearNumber(number, type);
    CfgLabel* label = file ? file->current : nullptr;
    if (!label || position < 1) return 0;
    CfgElement* e = searchForward(label, name, false);
    if (!e) return 0;
    label->cursor = e;
    label->next = e + 1;
    if (e->valueCount < position) return 0;
    deliver(e->values[position - 1], text, textSize, number, type);
    return 1;
}

int cfglabel_GetValue(const char* name, char* text, size_t textSize, void* number, int32_t type, int32_t position,
                      CfgLabelFile* file) {
    clearNumber(number, type);
    CfgLabel* label = file ? file->current : nullptr;
    CfgElement* e = label ? label->cursor : nullptr;
    if (!e || !e->name || !name || !util_EqualNoCase(e->name, name) || position < 1) return 0;
    label->next = e + 1;
    if (e->valueCount < position) return 0;
    deliver(e->values[position - 1], text, textSize, number, type);
    return 1;
}

int cfglabel_GetLabelValue(const char* label, const char* name, char* text, size_t textSize, void* number, int32_t type,
                           int32_t position, CfgLabelFile* file) {
    clearNumber(number, type);
    return cfglabel_FindLabel(label, file) && cfglabel_FindValue(name, text, textSize, number, type, position, file);
}

int cfglabel_OpenDefault(const char* path) { return cfglabel_Open(path, &g_default); }
int cfglabel_CloseDefault() { return cfglabel_Close(&g_default); }
int cfglabel_FindLabelDefault(const char* name) { return cfglabel_FindLabel(name, &g_default); }

int cfglabel_GetValueDefault(const char* name, char* text, size_t textSize, void* number, int32_t type,
                             int32_t position) {
    return cfglabel_GetValue(name, text, textSize, number, type, position, &g_default);
}

int cfglabel_FindValueDefault(const char* name, char* text, size_t textSize, void* number, int32_t type,
                              int32_t position) {
    return cfglabel_FindValue(name, text, textSize, number, type, position, &g_default);
}

int cfglabel_GetLabelElementDefault(const char* label, const char* name, char* text, size_t textSize,
                                    int32_t* integer) {
    if (integer) *integer = 0;
    return cfglabel_FindLabel(label, &g_default) && cfglabel_GetElement(name, text, textSize, integer, &g_default);
}

int cfglabel_GetLabelValueDefault(const char* label, const char* name, char* text, size_t textSize, void* number,
                                  int32_t type, int32_t position) {
    return cfglabel_GetLabelValue(label, name, text, textSize, number, type, position, &g_default);
}
