// Writes the seed corpus of the character attribute fuzz target: make_charattr_seeds <folder>.
#include <cstdio>
#include <string>
#include <vector>

#include "charattr_writer.h"
#include "textbank_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_charattr_seeds <corpus folder>\n");
        return 2;
    }
    // The slash at the end lets the file names be appended directly. The charattr_file folder
    // itself has to exist before the run.
    const std::string dir = std::string(argv[1]) + "/charattr_file/";
    const auto sample = fixtures::sample_CharAttrSections();
    const std::string text = fixtures::charAttrText(sample);
    // Two sections numbered 1 and 3, leaving out 2.
    std::vector<fixtures::CharAttrSection> odd(2);
    odd[0].number = 1;
    // Twenty attributes of 200 letters each, 4000 characters in one section, to try long lines and
    // long lists.
    odd[0].attributes = std::vector<std::string>(20, std::string(200, 'W'));
    odd[1].number = 3;  // after a gap: never read
    const std::string oddText = fixtures::charAttrText(odd);
    // The braces build a byte vector from the characters of the string, without a closing zero.
    // sample.def and compiled.cbn come from the same sections, so the text and compiled seeds
    // should be changed together through sample.
    const bool ok = fixtures::writeBytes(dir + "sample.def", {text.begin(), text.end()}) &&
                    fixtures::writeBytes(dir + "compiled.cbn", fixtures::charAttrCompiled(sample, 0x5EED1234)) &&
                    fixtures::writeBytes(dir + "odd.def", {oddText.begin(), oddText.end()});
    if (!ok) {
        std::fprintf(stderr, "make_charattr_seeds: cannot write %s\n", fixtures::writeFailure().c_str());
        return 1;
    }
    return 0;
}
