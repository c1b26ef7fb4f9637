// The sample data's text banks hold every text the program looks up: each key that the code names
// in a lookup (found by reading the code itself, so that a new lookup is checked as soon as it is
// written), each key of the code's key tables, and each key of the naming families the code builds
// lookups from, resolves in the bank the lookup reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ai/wing.h"
#include "engine/mem.h"
#include "engine/text.h"
#include "overlay_shot.h"
#include "scratch.h"
#include "server/stats.h"
#include "textbank_writer.h"

namespace {

enum SampleTextBank { kGameBank, kMissionBank, kKeyHelpBank, kErrorBank };
using SampleTextKey = std::tuple<SampleTextBank, std::string, std::string>;  // bank, section, key

// Every key the code's own sources name, by the shape of the lookup. Each shape starts with a fixed
// text (its anchor), so the pattern is tried only where the anchor stands, on the few hundred
// characters from there: running every pattern over every whole file took most of a minute.
std::set<SampleTextKey> keysNamedInCode() {
    struct Form {
        const char* anchor;  // the text every match starts with (lower case when `anyCase`)
        bool anyCase;
        std::regex pattern;
        SampleTextBank bank;
        const char* section;  // null: the lookup names its section (group 1), the key is group 2
    };
    const std::string lit = "\"([^\"]+)\"", sep = "\\s*,\\s*";
    const std::vector<Form> forms = {
        {"text_Get", false, std::regex("text_Get(?:Or)?\\(" + lit + sep + lit), kGameBank, nullptr},
        {"text_GetMission", false, std::regex("text_GetMission(?:Alt)?\\(" + lit + sep + lit), kMissionBank, nullptr},
        {"text_GetKeyHelp", false, std::regex("text_GetKeyHelp\\(" + lit + sep + lit), kKeyHelpBank, nullptr},
        {"chatLine(", false, std::regex("chatLine\\(" + lit + sep + lit), kGameBank, nullptr},
        {"ovlText(", false, std::regex("ovlText\\(" + lit), kGameBank, "Overlays"},
        {"cmap_Text(", false, std::regex("cmap_Text\\(" + lit), kGameBank, "Cmap"},
        // The naming families of the game bank's multiplayer, overlay and loading-screen texts,
        // wherever the code keeps them (tables, helpers taking a key).
        {"\"strcli", true, std::regex("\"(STRCLI[0-9]+)\"", std::regex::icase), kGameBank, "client"},
        {"\"STRSRV", false, std::regex("\"(STRSRV[A-Z0-9_]+)\""), kGameBank, "Server"},
        {"\"STRCND", false, std::regex("\"(STRCND[A-Z0-9_]+)\""), kGameBank, "Canned Msg"},
        {"\"STRMISC", false, std::regex("\"(STRMISC[A-Z0-9_]+)\""), kGameBank, "Misc"},
        {"\"STROVR_", false, std::regex("\"(STROVR_[A-Z_]+)\""), kGameBank, "Overlays"},
        {"\"VIRAVIV", false, std::regex("\"(VIRAVIV[A-Z0-9_]+)\""), kGameBank, "Overlays"},
        {"\"LT_", false, std::regex("\"(LT_[A-Z_]+)\""), kGameBank, "LoadingText"},
        // The error bank: the pre-game screen's progress and failure texts.
        {"premenuShow(", false, std::regex("premenuShow\\(" + lit + sep + lit), kErrorBank, nullptr},
        {"premenuFail(", false, std::regex("premenuFail\\(" + lit + sep + lit), kErrorBank, nullptr},
        {"fe_TextOrMissing(text_State.errorBank", false,
         std::regex("fe_TextOrMissing\\(text_State\\.errorBank" + sep + lit + sep + lit), kErrorBank, nullptr},
        {"\"CV", false, std::regex("\"(CV[A-Z]+)\""), kErrorBank, "MP Errors"},
        {"\"STRE_", false, std::regex("\"(STRE_[A-Z]+)\""), kErrorBank, "Generic Error Strings"},
    };
    constexpr size_t kLongestMatch = 400;  // a lookup with its two literals, spread over lines
    std::set<SampleTextKey> keys;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(testutil::sourceDir() + "/code")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        std::string lower = source;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const Form& form : forms) {
            const std::string& haystack = form.anyCase ? lower : source;
            size_t end = 0;  // matches do not overlap: the next one starts after the last one's end
            for (size_t at = haystack.find(form.anchor); at != std::string::npos;
                 at = haystack.find(form.anchor, at + 1)) {
                if (at < end) continue;
                std::smatch m;
                const auto from = source.begin() + static_cast<std::ptrdiff_t>(at);
                const auto to =
                    source.begin() + static_cast<std::ptrdiff_t>(std::min(source.size(), at + kLongestMatch));
                if (!std::regex_search(from, to, m, form.pattern, std::regex_constants::match_continuous)) continue;
                end = at + static_cast<size_t>(m.length(0));
                if (form.section) keys.insert({form.bank, form.section, m[1].str()});
                else keys.insert({form.bank, m[1].str(), m[2].str()});
            }
        }
    }
    return keys;
}

// Keys the code keeps in tables of its own and looks up through a variable.
std::set<SampleTextKey> keysOfTables() {
    std::set<SampleTextKey> keys;
    for (int32_t i = 0; i < kWingTexts; ++i) keys.insert({kGameBank, "hud", wing_TextKey(i)});
    for (const char* k : {"L_NONE", "L_HPHF", "L_HPCM", "L_HP", "S_NONE", "S_HPHF", "S_HPCM", "S_HP"})
        keys.insert({kGameBank, "TeamOrders", k});
    for (const char* k : {"title", "briefing", "briefing2"}) keys.insert({kMissionBank, "info", k});
    // The end-of-game pages title a column by its statistics field: every field a score table may
    // name, in the standard and the advanced view.
    for (const StatsField* f = stats_FieldTable(); f->name; ++f) {
        if (f->id < 1) continue;
        char key[40];
        std::snprintf(key, sizeof key, "VIRAVIV_STATFIELD%02d", int(f->id));
        keys.insert({kGameBank, "Overlays", key});
        std::snprintf(key, sizeof key, "VIRAVIV_STATFIELDSMALL%02d", int(f->id));
        keys.insert({kGameBank, "Overlays", key});
    }
    return keys;
}

struct SampleTexts : ::testing::Test {
    testutil::ScratchDir dir;
    TextBank* banks[4] = {};

    void SetUp() override {
        ASSERT_TRUE(fixtures::writeStartupTextBanks(dir.path()));
        ASSERT_TRUE(fixtures::overlayShot_AddMissionTexts(dir.path()));
        const char* files[4] = {"gametext.bin", "sample.bin", "keyhelp.bin", "gameerr.bin"};
        for (int b = 0; b < 4; ++b) {
            banks[b] = text_LoadBank(dir.file(files[b]).c_str(), 0);
            ASSERT_NE(nullptr, banks[b]) << files[b];
        }
    }
    void TearDown() override {
        for (TextBank* b : banks)
            if (b) mem_Free(b);
    }
};

TEST_F(SampleTexts, EveryKeyTheCodeLooksUpResolvesInTheSampleBanks) {
    const std::set<SampleTextKey> named = keysNamedInCode();
    // The reading finds the lookups it is meant to (a lookup with its section, a helper's key, a
    // family member kept in a table).
    for (const SampleTextKey& k :
         {SampleTextKey{kGameBank, "hud", "mto"}, SampleTextKey{kGameBank, "Overlays", "PAGE"},
          SampleTextKey{kKeyHelpBank, "Keys", "MWHLUP"}, SampleTextKey{kGameBank, "client", "STRCLI07"},
          SampleTextKey{kGameBank, "Canned Msg", "STRCND_SSKBX"},
          SampleTextKey{kErrorBank, "Generic Strings", "PRE_CONNECTED"},
          SampleTextKey{kErrorBank, "MP Errors", "CVBADSPASS"}})
        EXPECT_EQ(1u, named.count(k)) << std::get<1>(k) << "/" << std::get<2>(k);
    std::set<SampleTextKey> all = named;
    for (const SampleTextKey& k : keysOfTables()) all.insert(k);
    const char* bankNames[4] = {"gametext.bin", "sample.bin", "keyhelp.bin", "gameerr.bin"};
    for (const auto& [bank, section, key] : all) {
        const TextEntry* entry = text_Find(banks[bank], section.c_str(), key.c_str());
        EXPECT_TRUE(entry && entry->text && entry->text[0])
            << bankNames[bank] << " has no text for [" << section << "] " << key;
    }
}

}  // namespace
