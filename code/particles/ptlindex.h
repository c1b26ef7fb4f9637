// The particle manager's name lookups: a load asks them tens of thousands of times (every id a
// definition names, every frame texture), so they hash once with a cheap hash and probe one flat
// table instead of chasing bucket lists.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// A 64-bit hash of a name, for the particle code's lookup tables (which take its low bits as
// the slot). It reads a name eight characters at a time: keys and ids are short, and a hash
// taken a character at a time spends most of its time waiting on its own chain of multiplies.
constexpr uint64_t ptl_HashName(std::string_view key) {
    constexpr uint64_t kOdd = 0x9E3779B97F4A7C15ull;
    uint64_t h = kOdd ^ key.size();
    size_t i = 0;
    for (; i + 8 <= key.size(); i += 8) {
        uint64_t word = 0;
        if (std::is_constant_evaluated() || std::endian::native != std::endian::little) {
            for (size_t j = 0; j < 8; ++j) word |= uint64_t(static_cast<unsigned char>(key[i + j])) << (8 * j);
        } else {
            std::memcpy(&word, key.data() + i, 8);  // the same little-endian word
        }
        h = (h ^ word) * kOdd;
        h ^= h >> 29;
    }
    uint64_t tail = 0;
    for (size_t j = 0; i + j < key.size(); ++j) tail |= uint64_t(static_cast<unsigned char>(key[i + j])) << (8 * j);
    h = (h ^ tail) * kOdd;
    // The finishing mix of splitmix64: every character reaches the low bits.
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    return h ^ (h >> 31);
}

// A map from a name to a value, searched by a view (no string is made for a lookup). Open
// addressing over a power-of-two table kept at most half full, probed linearly; each slot keeps
// its key's hash, so a probe past another key rarely compares text. Erasing shifts the probe run
// back, so no marker is left behind.
template <typename T>
class PtlNameIndex {
public:
    static uint64_t Hash(std::string_view key) { return ptl_HashName(key); }

    // The value under `key` (whose hash is `hash`), or null.
    const T* Find(std::string_view key, uint64_t hash) const {
        if (slots_.empty()) return nullptr;
        const size_t mask = slots_.size() - 1;
        for (size_t at = hash & mask; slots_[at].used; at = (at + 1) & mask)
            if (slots_[at].hash == hash && slots_[at].key == key) return &slots_[at].value;
        return nullptr;
    }
    T* Find(std::string_view key, uint64_t hash) { return const_cast<T*>(std::as_const(*this).Find(key, hash)); }
    T* Find(std::string_view key) { return Find(key, Hash(key)); }

    // The value under `key`, made from `value` when the key is absent (an existing value stays).
    T& Insert(std::string_view key, uint64_t hash, T value) {
        if (T* found = Find(key, hash)) return *found;
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        Slot& s = Place(hash);
        s.key.assign(key);
        s.value = std::move(value);
        ++count_;
        return s.value;
    }
    T& Insert(std::string_view key, T value) { return Insert(key, Hash(key), std::move(value)); }

    // Removes `key` (whose hash is `hash`); false when it is absent.
    bool Erase(std::string_view key) { return Erase(key, Hash(key)); }
    bool Erase(std::string_view key, uint64_t hash) {
        if (slots_.empty()) return false;
        const size_t mask = slots_.size() - 1;
        size_t hole = hash & mask;
        for (;; hole = (hole + 1) & mask) {
            if (!slots_[hole].used) return false;
            if (slots_[hole].hash == hash && slots_[hole].key == key) break;
        }
        // Each later slot of the run moves into the hole unless its home lies cyclically after
        // the hole and at or before the slot itself.
        for (size_t next = (hole + 1) & mask; slots_[next].used; next = (next + 1) & mask) {
            const size_t home = slots_[next].hash & mask;
            const bool stays = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
            if (stays) continue;
            slots_[hole] = std::move(slots_[next]);
            hole = next;
        }
        slots_[hole] = Slot{};
        --count_;
        return true;
    }

    size_t Size() const { return count_; }

    // Makes room for `count` keys in all, so that inserting up to that many never regrows.
    void Reserve(size_t count) {
        while (count * 2 > slots_.size()) Grow();
    }

private:
    struct Slot {
        uint64_t hash = 0;
        bool used = false;
        std::string key;
        T value{};
    };
    std::vector<Slot> slots_;
    size_t count_ = 0;

    // A free slot for `hash` (the table has room).
    Slot& Place(uint64_t hash) {
        const size_t mask = slots_.size() - 1;
        size_t at = hash & mask;
        while (slots_[at].used) at = (at + 1) & mask;
        slots_[at].used = true;
        slots_[at].hash = hash;
        return slots_[at];
    }

    void Grow() {
        std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2);
        old.swap(slots_);
        for (Slot& s : old) {
            if (!s.used) continue;
            Slot& to = Place(s.hash);
            to.key = std::move(s.key);
            to.value = std::move(s.value);
        }
    }
};
