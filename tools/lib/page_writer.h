// A writer of small local pages for the lobby screen's browser: a title, meta values, a heading,
// a paragraph of text, a picture and links, in plain HTML.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fixtures {

struct PageSpec {
    std::string title;
    std::vector<std::pair<std::string, std::string>> metas;  // name, content
    std::string heading;                                     // <h1>, left out when empty
    std::string text;                                        // a paragraph, as written (entities allowed)
    std::string picture;                                     // <img src>, left out when empty
    std::vector<std::pair<std::string, std::string>> links;  // href, text
};

std::string pageText(const PageSpec& page);
bool writePage(const std::string& path, const PageSpec& page);

}  // namespace fixtures
