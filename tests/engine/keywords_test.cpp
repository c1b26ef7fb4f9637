// The keyword table finds what a case-blind comparison against each keyword in turn would find.
#include "engine/keywords.h"

#include <gtest/gtest.h>

#include <strings.h>
#include <iterator>
#include <string>

namespace {

// Each word is looked up twice, by the table and by a plain scan of the names, and both must give
// the same index. The scan defines the right answer, so new names or words need no hand-written
// results.
TEST(KeywordTable, FindsAsTheCaseBlindSearchInTurn) {
    // Near misses matter here: targetpitchmax and targetpitchmin part only after twelve
    // characters, MF_Light and mf_LIGHT differ in case alone, and the last two names are 31 and 32
    // characters long. The empty name still takes up index 0, so "pos" is found at 1.
    const std::string_view names[] = {"",
                                      "pos",
                                      "tpos",
                                      "MF_Light",
                                      "gfx1",
                                      "gfx3",
                                      "gfx1a",
                                      "gfx1_sa",
                                      "mf_LIGHT",
                                      "targetpitchmax",
                                      "targetpitchmin",
                                      "x",
                                      "abcdefghijklmnopqrstuvwxyz01234",
                                      "abcdefghijklmnopqrstuvwxyz012345"};
    const int32_t count = static_cast<int32_t>(std::size(names));
    const KeywordTable table(names, count);
    // The first name a word equals without regard to case; names past the longest are never found.
    auto inTurn = [&](const char* word) {
        for (int32_t i = 0; i < count; ++i)
            if (!names[i].empty() && names[i].size() <= KeywordTable::kLongest &&
                strcasecmp(word, std::string(names[i]).c_str()) == 0)
                return i;
        return -1;
    };
    // The empty word must give -1 although an empty name is in the list. The last word holds a
    // byte outside ASCII, which is negative where char is signed, so a lookup that indexes by
    // character has to allow for it.
    const char* words[] = {"pos",
                           "POS",
                           "Pos",
                           "tpos",
                           "post",
                           "po",
                           "mf_light",
                           "MF_LIGHT",
                           "gfx1",
                           "GFX3",
                           "gfx2",
                           "gfx1A",
                           "gfx1_SA",
                           "gfx1_sb",
                           "targetpitchMIN",
                           "targetpitchmid",
                           "x",
                           "X",
                           "y",
                           "",
                           "abcdefghijklmnopqrstuvwxyz01234",
                           "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234",
                           "abcdefghijklmnopqrstuvwxyz012345",
                           "p\xe9s"};
    for (const char* w : words) EXPECT_EQ(inTurn(w), table.Find(w)) << '"' << w << '"';
    EXPECT_EQ(3, table.Find("mF_lIgHt"));  // the first of two names equal but for case
    EXPECT_EQ(-1, table.Find(nullptr));
}

}  // namespace
