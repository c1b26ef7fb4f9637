// Writes the fuzz seeds of the profile and key-binding readers: a profile file (whole, short and
// with a binding count beyond the table), key files with and without their version line, and
// "def_keys.bin" files. Usage: make_pilot_seeds <corpus folder>
#include <cstdio>
#include <filesystem>
#include <string>

#include "pilot_writer.h"
#include "write_bytes.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_pilot_seeds <corpus folder>\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path root = argv[1];
    // This form of the call takes no error code, so a folder that can't be created throws and ends
    // the run before any seed is written.
    for (const char* sub : {"profile_file", "key_file", "def_keys"}) fs::create_directories(root / sub);
    using fixtures::BindingFixture;
    const BindingFixture fire{0x12, 3, 0x4000800, 1, 2, 0x41, 16, 1, -1, 3, 0, "FIRE"};
    const BindingFixture jump{0x13, 4, 0x4000000, 2, 0, 0x20, 0, 0, 0, 0, 129, "JUMP"};
    fixtures::PilotFixture pilot;
    pilot.name = "Rook";
    pilot.macros = {"Cover me", "Moving"};
    pilot.loadout0 = {"WPN_M60", "WPN_KNIFE"};
    pilot.bindings = {fire, jump};
    // Copied once the pilot is fully set up, so it differs only in the stated count: 5000
    // bindings, while the list still holds two.
    fixtures::PilotFixture overCount = pilot;
    overCount.bindingCount = 5000;
    bool ok = true;
    // Reports a failed write and carries on, so one bad path doesn't hold back the other seeds. ok
    // is never set back to true, so a single failure is enough for exit status 1.
    auto bytes = [&](const fs::path& path, const std::vector<uint8_t>& data) {
        if (!fixtures::writeBytes(path.string(), data)) {
            std::fprintf(stderr, "make_pilot_seeds: %s\n", fixtures::writeFailure().c_str());
            ok = false;
        }
    };
    // Passes the characters on to the writer above, so text seeds share its failure handling.
    auto text = [&](const fs::path& path, const std::string& data) { bytes(path, {data.begin(), data.end()}); };
    // The whole file holds the same pilot twice; the short and overcount files hold one each.
    bytes(root / "profile_file/whole.sav", fixtures::pilotFileBytes({pilot, pilot}, 1));
    bytes(root / "profile_file/short.sav", fixtures::pilotFileBytes({pilot}, 0, fixtures::PilotFileForm::Short));
    bytes(root / "profile_file/overcount.sav", fixtures::pilotFileBytes({overCount}, 0));
    text(root / "key_file/version.key",
         fixtures::keyFileText({fixtures::keyLineOf(0, fire), fixtures::keyLineOf(1, jump)}));
    // The false argument leaves out the version line. The fields are written by hand so that they
    // can mix decimal, hexadecimal and a leading zero, and include "zz", which is no number in
    // either base.
    text(root / "key_file/plain.key", fixtures::keyFileText({{"1", "0x13", "01", "1", "0x0400", "zz", "0x81", "0"},
                                                             {"190", "0x12", "0x41", "0", "0", "0", "0", "0"}},
                                                            false));
    bytes(root / "def_keys/two.bin", fixtures::defKeysBytes({fire, jump}));
    // States 1000 entries but supplies only one, so a reader that follows the count reaches the
    // end of the data early.
    bytes(root / "def_keys/overcount.bin", fixtures::defKeysBytes({fire}, 1000));
    return ok ? 0 : 1;
}
