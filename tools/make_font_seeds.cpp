// Writes the small seed corpus of the font-file fuzz target: make_font_seeds <corpus folder>.
// The seeds hold the header and glyph table only (the target supplies the pages they declare).
#include <cstdio>
#include <string>
#include <vector>

#include "font_writer.h"
#include "textbank_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_font_seeds <corpus folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    for (int pages : {1, 2}) {
        fixtures::FontLayout layout = fixtures::blockFont(7, 9, pages == 2 ? 'a' : 0);
        layout.spacing = 2;
        std::vector<uint8_t> bytes = fixtures::makeFont(layout);
        bytes.resize(4512);
        ok = ok && fixtures::writeBytes(dir + "/blocks" + std::to_string(pages), bytes);
    }
    if (!ok) std::fprintf(stderr, "make_font_seeds: cannot write %s\n", fixtures::writeFailure().c_str());
    return ok ? 0 : 1;
}
