/*
 * Builds a page as one string and writes its bytes to a file.
 */
#include "page_writer.h"

#include "write_bytes.h"

namespace fixtures {

// Nothing is escaped: a quote in a link or a "<" in the title goes into the markup as it is, so
// callers supply entities themselves. The title element is written even when empty.
std::string pageText(const PageSpec& page) {
    std::string out = "<html>\n<head>\n<title>" + page.title + "</title>\n";
    for (const auto& m : page.metas) out += "<meta name=\"" + m.first + "\" content=\"" + m.second + "\">\n";
    out += "</head>\n<body>\n";
    if (!page.heading.empty()) out += "<h1>" + page.heading + "</h1>\n";
    if (!page.text.empty()) out += "<p>" + page.text + "\n";
    if (!page.picture.empty()) out += "<p><img src=\"" + page.picture + "\">\n";
    for (const auto& l : page.links) out += "<br><a href=\"" + l.first + "\">" + l.second + "</a>\n";
    out += "</body>\n</html>\n";
    return out;
}

bool writePage(const std::string& path, const PageSpec& page) {
    const std::string text = pageText(page);
    return writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace fixtures
