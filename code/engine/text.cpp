// Text banks.
//
// Bank file, little-endian 32-bit words:
//   0   (not read)
//   4   offset of the section table from the start of the file
//   8   (not read)
//   12  string count N
//   16  N string entries of 16 bytes: text offset from the start of the text area, 12 bytes not read
//   16 + 16 N  the text area: NUL-terminated texts
// Section table, at its offset:
//   section count S
//   S records of 8 bytes: key-list offset (from the section table's start + 4), key count
//   the S section names, NUL-terminated, one after another in record order
// Each section's key names lie NUL-terminated one after another at its key-list offset. String i
// belongs to the i-th key overall: key j of section s is string (keys of the sections before s) + j.
//
// Every offset and count is checked against the file's size when the bank is loaded; the file image
// is kept with one NUL byte appended, so every name and text inside it is terminated.
#include "engine/text.h"

#include <cstring>
#include <new>

#include "engine/bytes.h"
#include "engine/mem.h"
#include "engine/util_local.h"

TextState text_State;

void text_Reset() { text_State = TextState{}; }
void text_SetErrorBank(TextBank* bank) { text_State.errorBank = bank; }
void text_SetGameBank(TextBank* bank) { text_State.gameBank = bank; }
void text_SetKeyHelpBank(TextBank* bank) { text_State.keyHelpBank = bank; }
void text_SetMissionBank(TextBank* bank) { text_State.missionBank = bank; }

namespace {

constexpr uint64_t kTextHeaderSize = 16;
constexpr uint64_t kEntrySize = 16;

// Walks a bank image (terminated by an extra NUL at image[size]). With null tables it only checks
// the image and counts the keys; with tables it fills them. False for a malformed image.
struct BankWalk {
    const uint8_t* image;
    uint64_t size;
    uint32_t count = 0;
    uint32_t sectionCount = 0;
    uint32_t keyCount = 0;

    // Offset just past the NUL-terminated name at pos, or 0 when pos lies outside the image.
    uint64_t skipName(uint64_t pos) const {
        if (pos >= size) return 0;
        return pos + std::strlen(reinterpret_cast<const char*>(image + pos)) + 1;
    }
    const char* at(uint64_t pos) const { return reinterpret_cast<const char*>(image + pos); }

    bool walk(TextSection* sections, const char** keys, TextEntry* entries) {
        if (size < kTextHeaderSize) return false;
        count = get_u32le(image + 12);
        const uint64_t textArea = kTextHeaderSize + kEntrySize * count;
        const uint64_t table = get_u32le(image + 4);
        if (textArea > size || table + 4 > size) return false;
        sectionCount = get_u32le(image + table);
        uint64_t namePos = table + 4 + 8ull * sectionCount;
        if (namePos > size) return false;

        uint64_t totalKeys = 0;
        for (uint32_t s = 0; s < sectionCount; ++s) {
            const uint8_t* record = image + table + 4 + 8ull * s;
            const uint32_t keysHere = get_u32le(record + 4);
            if (sections) sections[s] = {at(namePos), static_cast<uint32_t>(totalKeys), keysHere};
            if (!(namePos = skipName(namePos))) return false;
            uint64_t keyPos = table + 4 + get_u32le(record);
            for (uint32_t j = 0; j < keysHere; ++j) {
                if (totalKeys >= size) return false;  // every key takes at least one byte
                if (keys) keys[totalKeys] = at(keyPos);
                ++totalKeys;
                if (!(keyPos = skipName(keyPos))) return false;
            }
        }
        keyCount = static_cast<uint32_t>(totalKeys);

        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t text = textArea + get_u32le(image + kTextHeaderSize + kEntrySize * i);
            if (text >= size) return false;
            if (entries) entries[i] = {at(text), i < keyCount ? keys[i] : nullptr};
        }
        return true;
    }
};

}  // namespace

TextBank* text_LoadBank(const char* path, int32_t id) {
    uint8_t* file;
    int32_t size;
    if (util_LoadWhole(path, 1, nullptr, &file, &size) != 0) return nullptr;
    BankWalk check{file, static_cast<uint64_t>(size)};
    if (!check.walk(nullptr, nullptr, nullptr)) {
        mem_Free(file);
        return nullptr;
    }

    // One block: the record, the section, key and entry tables, then the image with its NUL.
    const size_t sectionsAt = sizeof(TextBank);
    const size_t keysAt = sectionsAt + sizeof(TextSection) * check.sectionCount;
    const size_t entriesAt = keysAt + sizeof(const char*) * check.keyCount;
    const size_t imageAt = entriesAt + sizeof(TextEntry) * check.count;
    uint8_t* block = static_cast<uint8_t*>(mem_AllocEx(imageAt + size + 1, 16, 0, "TEXTMGR Resource", id));
    if (!block) {
        mem_Free(file);
        return nullptr;
    }
    std::memcpy(block + imageAt, file, static_cast<size_t>(size) + 1);
    mem_Free(file);

    auto* sections = reinterpret_cast<TextSection*>(block + sectionsAt);
    auto* keys = reinterpret_cast<const char**>(block + keysAt);
    auto* entries = reinterpret_cast<TextEntry*>(block + entriesAt);
    BankWalk fill{block + imageAt, static_cast<uint64_t>(size)};
    fill.walk(sections, keys, entries);
    return new (block) TextBank{check.count, check.sectionCount, check.keyCount, sections, keys, entries};
}

const TextEntry* text_Find(const TextBank* bank, const char* section, const char* key) {
    if (!bank || !section || !key) return nullptr;
    for (uint32_t s = 0; s < bank->sectionCount; ++s) {
        const TextSection& sec = bank->sections[s];
        if (!util_EqualNoCase(sec.name, section)) continue;
        for (uint32_t j = 0; j < sec.keyCount; ++j) {
            const uint32_t index = sec.firstKey + j;
            if (util_EqualNoCase(bank->keys[index], key)) return index < bank->count ? &bank->entries[index] : nullptr;
        }
        return nullptr;  // later sections of the same name are not searched
    }
    return nullptr;
}

const TextEntry* text_GetEntry(const TextBank* bank, uint32_t n) {
    return bank && n < bank->count ? &bank->entries[n] : nullptr;
}

const char* text_GetKeyName(const TextBank* bank, uint32_t n) {
    const TextEntry* entry = text_GetEntry(bank, n);
    return entry ? entry->key : nullptr;
}

uint32_t text_GetCount(const TextBank* bank) { return bank ? bank->count : 0; }

static const char* bankLookup(const TextBank* bank, const char* section, const char* key, const char* fallback) {
    const TextEntry* entry = text_Find(bank, section, key);
    return entry ? entry->text : fallback;
}

const char* text_Get(const char* section, const char* key) { return bankLookup(text_State.gameBank, section, key, ""); }

const char* text_GetOr(const char* section, const char* key, const char* fallback) {
    return bankLookup(text_State.gameBank, section, key, fallback);
}

const char* text_GetMission(const char* section, const char* key) {
    return bankLookup(text_State.missionBank, section, key, "");
}

const char* text_GetMissionAlt(const char* section, const char* key) {
    static const char kEmptyAlt[] = "";
    return bankLookup(text_State.missionBank, section, key, kEmptyAlt);
}

const char* text_GetKeyHelp(const char* section, const char* key, const char* fallback) {
    return text_State.gameBank ? bankLookup(text_State.keyHelpBank, section, key, fallback) : fallback;
}

const char* text_FillTemplate(const char* templ, const char* a, const char* b, const char* c) {
    static char buffer[256];
    size_t n = 0;
    buffer[0] = '\0';
    for (const char* p = templ ? templ : ""; *p && n + 1 < sizeof buffer; ++p) {
        if (p[0] == '$' && p[1] >= 'A' && p[1] <= 'C') {
            const char* argument = p[1] == 'A' ? a : p[1] == 'B' ? b : c;
            n = str_Append(buffer, sizeof buffer, argument ? argument : "");
            ++p;
        } else {
            buffer[n++] = *p;
            buffer[n] = '\0';
        }
    }
    return buffer;
}
