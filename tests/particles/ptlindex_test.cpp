// The particle manager's name index: finds, inserts that keep the first value, and erases that
// leave every other key findable, through growth and through runs of keys that share a slot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "particles/ptlindex.h"

namespace {

TEST(ParticleNameIndex, InsertFindAndErase) {
    PtlNameIndex<int> index;
    EXPECT_EQ(index.Find("absent"), nullptr);
    EXPECT_FALSE(index.Erase("absent"));
    const int count = 500;  // grows the table several times
    for (int i = 0; i < count; ++i) index.Insert("name" + std::to_string(i), i);
    EXPECT_EQ(index.Insert("name7", -1), 7);  // the first value stays
    EXPECT_EQ(index.Size(), size_t(count));
    // Erase every third key, some twice; the others stay findable wherever their runs moved them.
    for (int i = 0; i < count; i += 3) EXPECT_TRUE(index.Erase("name" + std::to_string(i)));
    EXPECT_FALSE(index.Erase("name0"));
    for (int i = 0; i < count; ++i) {
        const int* found = index.Find("name" + std::to_string(i));
        if (i % 3 == 0) {
            EXPECT_EQ(found, nullptr) << i;
        } else {
            ASSERT_NE(found, nullptr) << i;
            EXPECT_EQ(*found, i);
        }
    }
    EXPECT_EQ(index.Size(), size_t(count - (count + 2) / 3));
    EXPECT_EQ(index.Find("name"), nullptr);
    EXPECT_EQ(index.Find(""), nullptr);
}

// Keys whose hashes share slots make one probe run, which may wrap past the table's end (it starts
// with 64 slots): erasing any key of it must move the later keys back so that every other key is
// still found. Each case lists the hashes given to keys k0, k1, ...
TEST(ParticleNameIndex, ErasingFromRunsThatWrap) {
    const std::vector<std::vector<uint64_t>> cases = {
        {5, 5, 5, 5, 5, 5}, {62, 62, 62, 62, 62}, {63, 63, 63, 63}, {63, 0, 63, 0, 1, 62}, {62, 63, 0, 62, 1, 63}};
    for (const std::vector<uint64_t>& hashes : cases) {
        for (size_t gone = 0; gone < hashes.size(); ++gone) {
            PtlNameIndex<int> index;
            for (size_t i = 0; i < hashes.size(); ++i) index.Insert("k" + std::to_string(i), hashes[i], int(i));
            ASSERT_TRUE(index.Erase("k" + std::to_string(gone), hashes[gone])) << gone;
            for (size_t i = 0; i < hashes.size(); ++i) {
                const int* found = index.Find("k" + std::to_string(i), hashes[i]);
                if (i == gone) {
                    EXPECT_EQ(found, nullptr) << hashes[0] << " gone " << gone;
                } else {
                    ASSERT_NE(found, nullptr) << hashes[0] << " gone " << gone << " key " << i;
                    EXPECT_EQ(*found, int(i));
                }
            }
        }
    }
}

}  // namespace
