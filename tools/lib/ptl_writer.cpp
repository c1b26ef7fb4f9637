/*
 * Serialises section structs to text in the order given. The three builders only fill in
 * PtlSection values, which a caller may extend before handing the list to makePtl. Names, keys and
 * items are copied as they stand, without check or escaping, so malformed input gives malformed
 * text.
 */
#include "ptl_writer.h"

namespace fixtures {

std::string makePtl(const std::vector<PtlSection>& sections, PtlSpacing spacing) {
    const bool hostile = spacing == PtlSpacing::Hostile;
    const std::string eol = hostile ? "\r\n" : "\n";
    std::string out;
    for (const PtlSection& s : sections) {
        if (hostile) out += "comment text between sections" + eol;
        out += "[" + std::string(hostile ? "  " : "") + s.name + "]" + eol + "{" + eol;
        for (const PtlStatement& st : s.statements) {
            out += hostile ? "\t" + st.key + "  =\t " : st.key + " = ";
            for (size_t i = 0; i < st.items.size(); ++i) {
                if (i) out += hostile ? " ,  " : ", ";
                out += st.items[i];
            }
            // The quoted item comes last and needs a comma only behind other items.
            if (!st.quoted.empty()) out += (st.items.empty() ? "\"" : ", \"") + st.quoted + "\"";
            out += hostile ? "  ;" + eol : ";" + eol;
        }
        out += "}" + eol;
    }
    return out;
}

PtlSection ptlParticle(const std::string& id, std::vector<PtlStatement> statements) {
    PtlSection s{"particledef", {{"id", {id}, {}}}};
    s.statements.insert(s.statements.end(), statements.begin(), statements.end());
    return s;
}

PtlSection ptlEffect(const std::string& id, std::vector<std::string> pdefs) {
    return {"effectdef", {{"id", {id}, {}}, {"pdefs", std::move(pdefs), {}}}};
}

PtlSection ptlTable(const std::string& id, const std::vector<int>& entries) {
    PtlSection s{"tabledef", {{"id", {id}, {}}}};
    // Ten entries give "tl1" with eight numbers and "tl2" with two. An empty list leaves only the
    // id, and entries past the 256th are dropped.
    for (size_t line = 0; line * 8 < entries.size() && line < 32; ++line) {
        PtlStatement st{"tl" + std::to_string(line + 1), {}, {}};
        for (size_t i = line * 8; i < entries.size() && i < line * 8 + 8; ++i)
            st.items.push_back(std::to_string(entries[i]));
        s.statements.push_back(st);
    }
    return s;
}

}  // namespace fixtures
