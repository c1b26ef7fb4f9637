// Writer of particle definition texts for tests, fuzz seeds and the sample data, made from the
// section format itself: "[name]", "{", statements "key = items;", "}".
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fixtures {

struct PtlStatement {
    std::string key;
    std::vector<std::string> items;  // joined with ", "
    std::string quoted;              // appended as one "..." item when not empty
};

struct PtlSection {
    std::string name;  // "particledef", "effectdef", "tabledef" or anything else
    std::vector<PtlStatement> statements;
};

// Spacing of the written text: plain (LF, single blanks) or hostile (CR LF, tabs, blanks around
// every "=" and ",", comment text between sections).
enum class PtlSpacing { Plain, Hostile };

std::string makePtl(const std::vector<PtlSection>& sections, PtlSpacing spacing = PtlSpacing::Plain);

// A particle section of that id with the statements after it, and an effect of those particles.
PtlSection ptlParticle(const std::string& id, std::vector<PtlStatement> statements);
PtlSection ptlEffect(const std::string& id, std::vector<std::string> pdefs);

// A table section whose 256 entries are given (32 lines of 8).
PtlSection ptlTable(const std::string& id, const std::vector<int>& entries);

}  // namespace fixtures
