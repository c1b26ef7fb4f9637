/*
 * Compiles a parsed label file into one binary image. compileLabels walks labels, elements and
 * values once, filling three tables of 8-byte pairs and a shared string table, then joins them
 * behind a 24-byte header and scrambles the body. Records name their strings by number, not by
 * offset.
 */
#include "cfglabel_writer.h"

#include <map>

#include "engine/bytes.h"
#include "textbank_writer.h"

namespace fixtures {

namespace {
// Strings numbered from 1 in order of first use; 0 stands for none.
struct StringTable {
    std::map<std::string, uint32_t> numbers;
    std::vector<uint8_t> bytes;

    // The bytes grow only for a new string and include its ending zero: "a", "b", "a" gives 1, 2,
    // 1 and four bytes.
    uint32_t number(const char* s) {
        if (!s) return 0;
        auto [it, added] = numbers.emplace(s, static_cast<uint32_t>(numbers.size() + 1));
        if (added) bytes.insert(bytes.end(), s, s + it->first.size() + 1);
        return it->second;
    }
};

void appendPair(std::vector<uint8_t>& out, uint32_t a, uint32_t b) {
    const size_t at = out.size();
    out.resize(at + 8);
    put_u32le(out.data() + at, a);
    put_u32le(out.data() + at + 4, b);
}
}  // namespace

std::vector<uint8_t> compileLabels(const CfgLabelFile& parsed, uint32_t key) {
    StringTable strings;
    std::vector<uint8_t> labels, elements, values;
    for (int32_t l = 0; l < parsed.labelCount; ++l) {
        const CfgLabel& label = parsed.labels[l];
        appendPair(labels, strings.number(label.name), static_cast<uint32_t>(label.elementCount));
        if (label.elementCount == 0) continue;
        // A label with two elements therefore writes three records, while one with none writes
        // none.
        for (int32_t e = 0; e <= label.elementCount; ++e) {  // the closing record included
            const CfgElement& element = label.elements[e];
            appendPair(elements, strings.number(element.name), static_cast<uint32_t>(element.valueCount));
            for (int32_t v = 0; v < element.valueCount; ++v) {
                const CfgValue& value = element.values[v];
                const uint32_t word =
                    value.type == kCfgString ? strings.number(value.text) : static_cast<uint32_t>(value.bits);
                appendPair(values, word, static_cast<uint32_t>(value.type));
            }
        }
    }

    std::vector<uint8_t> out(24);
    std::memcpy(out.data(), "CBIN", 4);
    put_u32le(out.data() + 20, static_cast<uint32_t>(parsed.labelCount));
    out.insert(out.end(), labels.begin(), labels.end());
    out.insert(out.end(), elements.begin(), elements.end());
    out.insert(out.end(), values.begin(), values.end());
    // Taken before the strings are appended, so this size is also the offset where they start.
    put_u32le(out.data() + 4, static_cast<uint32_t>(out.size()));
    put_u32le(out.data() + 8, static_cast<uint32_t>(strings.bytes.size()));
    put_u32le(out.data() + 12, static_cast<uint32_t>(strings.numbers.size()));
    put_u32le(out.data() + 16, key);
    out.insert(out.end(), strings.bytes.begin(), strings.bytes.end());
    // Has to come last, once the body is complete. The first 20 bytes, key included, stay plain;
    // the label count at 20 is covered.
    cfglabel_Unscramble(out.data() + 20, out.size() - 20, key);
    return out;
}

bool writeCompiledLabels(const std::string& textPath, const std::string& compiledPath, uint32_t key) {
    CfgLabelFile parsed;
    // The parsed file stays open until compileLabels has read its records and strings.
    if (!cfglabel_Open(textPath.c_str(), &parsed)) return false;
    const bool ok = writeBytes(compiledPath, compileLabels(parsed, key));
    cfglabel_Close(&parsed);
    return ok;
}

}  // namespace fixtures
