// Maps keyed by name that are searched without making a string: the hash and the comparison take
// views, and a lower-cased key for a case-blind lookup is built on the stack.
#pragma once

#include <cctype>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

template <typename T>
using NameMap = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

// std::tolower of the current locale for one byte. Only an upper-case letter or a byte above the
// plain character set can change, so the others skip the library call.
inline char name_LowerChar(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x80 && (u < 'A' || u > 'Z')) return c;
    return static_cast<char>(std::tolower(u));
}

// The lower-case form of a name of at most N - 1 characters; `fits` is false for a longer name,
// whose view holds only its first N - 1 characters.
template <size_t N>
struct LowerName {
    char text[N];
    size_t size = 0;
    bool fits = true;
    explicit LowerName(const char* name) {
        for (; name[size]; ++size) {
            if (size == N - 1) {
                fits = false;
                break;
            }
            text[size] = name_LowerChar(name[size]);
        }
    }
    std::string_view view() const { return {text, size}; }
};
