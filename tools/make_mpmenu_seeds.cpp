// Writes the seed corpora of the multiplayer screens' readers: make_mpmenu_seeds <corpus folder>.
// "autores_file" gets the start of auto-restart files (the fuzz target pads an even-length input
// with zeros to the file's size) and one whole file; "html_page" gets lobby pages.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "autores_writer.h"
#include "page_writer.h"
#include "write_bytes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_mpmenu_seeds <corpus folder>\n");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    std::error_code ec;
    for (const char* d : {"autores_file", "html_page"}) std::filesystem::create_directories(root / d, ec);
    fixtures::AutoResFixture host;
    host.missionFile = "sample.bms";
    host.missions = {{"sample.bms", "Sample", 1}, {"other.bms", "", 0}};
    fixtures::AutoResFixture client = host;
    client.localPlayer = 1;
    const size_t start = 6275 + 2 * 1840 + 1;  // header, session, settings and two entries, even
    bool ok = true;
    auto cut = [&](std::vector<uint8_t> b) {
        b.resize(start);
        return b;
    };
    ok &= fixtures::writeBytes((root / "autores_file" / "dedicated.bin").string(), cut(fixtures::autoResFile(host)));
    ok &= fixtures::writeBytes((root / "autores_file" / "player.bin").string(), cut(fixtures::autoResFile(client)));
    fixtures::AutoResFixture odd = host;
    odd.sizeChange = -241794;
    ok &= fixtures::writeBytes((root / "autores_file" / "tiny.bin").string(), fixtures::autoResFile(odd));
    fixtures::PageSpec page;
    page.title = "NK=bcdkef&CK=cd&NI=1&NP=2&BK=3";
    page.metas = {{"GOODCRC", "good.htm"}, {"BADCRC", "bad.htm"}};
    page.heading = "Lobby";
    page.text = "Games &amp; players &lt;today&gt;";
    page.picture = "logo.tga";
    page.links = {{"join.htm", "Join"}, {"http://example.invalid/", "Away"}};
    ok &= fixtures::writePage((root / "html_page" / "lobby.htm").string(), page);
    ok &= fixtures::writePage((root / "html_page" / "update.htm").string(), {"UC=1&UK=1234abcd", {}, "", "x", "", {}});
    if (!ok) {
        std::fprintf(stderr, "make_mpmenu_seeds: %s\n", fixtures::writeFailure().c_str());
        return 1;
    }
    return 0;
}
