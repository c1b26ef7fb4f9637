// Item definitions: the file reader with every conversion, the hit-point file, names, lookups,
// growth in stable storage, the consistency value and the weapon animation numbers.
#include "world/itemdef.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scramble.h"
#include "engine/sndtrig.h"
#include "engine/startup.h"
#include "engine/text.h"
#include "engine/util.h"
#include "engine/wsnd.h"
#include "itemdef_writer.h"
#include "scratch.h"
#include "sndtrig_writer.h"
#include "textbank_writer.h"
#include "wav_writer.h"
#include "world/dcb.h"

namespace {

using fixtures::ItemDefBlock;

// Feeds a definition text through the line callback, as the file reader does.
int32_t parseText(const std::string& text) {
    // Only the parser's state is reset here. Definitions already read stay, so two calls in a row
    // add to the same list.
    itemdef_ResetParser();
    std::istringstream in(text);
    std::string line;
    int32_t number = 0, result = 0;
    // The first nonzero result ends the reading. Blank lines and lines starting with '/' are not
    // passed on, but they still advance the number, so a reported line matches the text.
    while (result == 0 && std::getline(in, line)) {
        ++number;
        const TokenLine t = util_Tokenize(line.c_str());
        if (t.count > 0 && t.word[0][0] != '/') result = itemdef_ParseKeyword(&t, number);
    }
    // A null token line tells the parser that the text has ended. It is sent only if no earlier
    // line stopped the reading.
    if (result == 0) result = itemdef_ParseKeyword(nullptr, number + 1);
    return result;
}

// One definition (after the unused first one) made of the given key lines.
const ItemDef& parseOne(const std::string& keys) {
    // The probe is always at index 1, behind the unused definition. The returned reference points
    // into the definition storage, so it is good only until the next call, which frees everything
    // first.
    itemdef_FreeAll();
    parseText("begin unused\nend\nbegin probe\n" + keys + "\nend\n");
    EXPECT_EQ(2, itemdef_Count());
    return *itemdef_Get(1);
}

// Definitions and startup state are global, so they are cleared before and after each test. Some
// tests change main_State.looseFirst, which decides whether loose files are read.
struct ItemDefTest : ::testing::Test {
    testutil::ScratchDir dir;
    void SetUp() override {
        itemdef_FreeAll();
        main_Reset();
    }
    void TearDown() override {
        itemdef_FreeAll();
        main_Reset();
    }
};

// The worked example: a scrambled "items.def", its names and its hit-point row.
TEST_F(ItemDefTest, ScrambledFileNamesAndHitPointsGiveTheWorkedExample) {
    // Ids in a definition file carry an extra 100000, so 104500 is stored as 4500. That shorter
    // number is the one used by the text key STR_ITM4500 and by the hit-point row.
    const std::vector<ItemDefBlock> blocks = {
        {"first", {{"id", "100001"}}},
        {"trooper",
         {{"id", "104500"},
          {"type", "person"},
          {"attrib:", "Aidata NoTarget Door Good"},
          {"scale", "1.5"},
          {"destroy_timing", "1 2 0.5"},
          {"deathtime", "0"},
          {"husk_swap_at", "50"},
          {"armor", "5"},
          {"graphic", "trp01"},
          {"sid", "TRP"}}},
    };
    ASSERT_TRUE(fixtures::writeBytes("items.def", fixtures::itemDefFile(blocks, true)));
    ASSERT_TRUE(fixtures::writeBytes("hparmdta.csv",
                                     fixtures::hitPointFile({{4500, 250, 3, 4, 10}, {7777, 1, 1, 1, 1}}, false)));
    ASSERT_TRUE(fixtures::writeTextBank("text.bin", {{"Item Names", {{"STR_ITM4500", "Trooper"}}}}));

    EXPECT_EQ(1, itemdef_Load("items.def", kScrambleDefinitionSeed));
    ASSERT_EQ(2, itemdef_Count());
    EXPECT_EQ(1, itemdef_FindById(4500));
    const ItemDef& d = *itemdef_Get(1);
    EXPECT_EQ(ITEM_PERSON, d.category);
    // Four attribute words give three set bits here, so not every word has a bit of its own.
    EXPECT_EQ(0x100180u, d.attributes);
    EXPECT_EQ(1, d.kind.doors.numDoors);  // "Door" alone gives one door, sharing the person words
    // Scale is 16.16 fixed point: 1.5 * 65536 = 98304.
    EXPECT_EQ(98304, d.scale);
    // Seconds become steps at 62 per second, so 1, 2 and 0.5 give 62, 124 and 31.
    EXPECT_EQ(62, d.destroy_timing[0]);
    EXPECT_EQ(124, d.destroy_timing[1]);
    EXPECT_EQ(31, d.destroy_timing[2]);
    // The key takes a percentage, and 50 is stored as the fraction 0.5.
    EXPECT_FLOAT_EQ(0.5f, d.husk_swap_at);
    // A single armor number fills both values; the hit-point file later sets them apart.
    EXPECT_EQ(5, d.armor1);
    EXPECT_EQ(5, d.armor2);
    EXPECT_STREQ("trp01", d.graphic);
    EXPECT_STREQ("TRP", d.sid);
    EXPECT_STREQ("trooper", d.name);

    // "deathtime" shares the first word with the door count; read it alone.
    EXPECT_EQ(558, parseOne("deathtime 0").kind.person.deathTime);

    // parseOne has replaced all definitions, so the file must be loaded again, and the reference d
    // from above can no longer be used.
    itemdef_FreeAll();
    itemdef_Load("items.def", kScrambleDefinitionSeed);
    TextBank* bank = text_LoadBank("text.bin", 4096);
    ASSERT_NE(nullptr, bank);
    itemdef_LoadNames(bank);
    EXPECT_STREQ("Trooper", itemdef_Get(1)->name);
    EXPECT_STREQ("first", itemdef_Get(0)->name);  // no text: the name stays
    // The name search ignores case and returns -1 on a miss, unlike the search by id, which
    // returns 0.
    EXPECT_EQ(1, itemdef_FindByName("TROOPER"));
    EXPECT_EQ(-1, itemdef_FindByName("nobody"));

    // Rows are matched to definitions already loaded, so this must come after itemdef_Load. The
    // row replaces the armor of 5 read earlier with 3 and 4, and the id 7777 that no definition
    // has does not make the load fail.
    EXPECT_EQ(1, itemdef_LoadHitPointFile("hparmdta.csv", kScrambleDefinitionSeed));
    EXPECT_EQ(250, itemdef_Get(1)->hp);
    EXPECT_EQ(3, itemdef_Get(1)->armor1);
    EXPECT_EQ(4, itemdef_Get(1)->armor2);
    EXPECT_EQ(10, itemdef_Get(1)->score);
}

TEST_F(ItemDefTest, KeyConversions) {
    // Each entry is parsed alone as the body of one definition. The members of kind share storage,
    // so a check reads the member that its own keys wrote.
    struct Case {
        const char* lines;
        bool (*check)(const ItemDef&);
    };
    // Order counts for some keys. After husk_swap_at_sec, husk_swap_at means seconds, so 50
    // becomes 50 * 62 = 3100 instead of 0.5. Door counts are held between 0 and 30, and first_door
    // counts from 1, so 5 is stored as 4 while 0 stays 0. An open_rate of 2 seconds gives 65536 /
    // 124 = 528 per step, and 0 gives the whole 65536 at once.
    const Case cases[] = {
        {"deathtime 3", [](const ItemDef& d) { return d.kind.person.deathTime == 248; }},
        {"num_doors 40",
         [](const ItemDef& d) { return d.kind.doors.numDoors == 30 && (d.attributes & ITEMATTR_DOOR); }},
        {"num_doors -4", [](const ItemDef& d) { return d.kind.doors.numDoors == 0; }},
        {"first_door 0",
         [](const ItemDef& d) { return d.kind.doors.firstDoor == 0 && (d.attributes & ITEMATTR_DOOR); }},
        {"first_door 5", [](const ItemDef& d) { return d.kind.doors.firstDoor == 4; }},
        {"attrib: Door", [](const ItemDef& d) { return d.kind.doors.numDoors == 1 && d.attributes == ITEMATTR_DOOR; }},
        {"num_doors 3\nattrib: Door", [](const ItemDef& d) { return d.kind.doors.numDoors == 3; }},
        {"attrib: Parent Evil Unknown s&d",
         [](const ItemDef& d) { return d.parentFlag == 1 && d.attributes == ITEMATTR_SND; }},
        {"armor 5 7", [](const ItemDef& d) { return d.armor1 == 5 && d.armor2 == 7; }},
        {"husk_swap_at 50", [](const ItemDef& d) { return d.husk_swap_at == 0.5f; }},
        {"husk_swap_at_sec 2\nhusk_swap_at 50",
         [](const ItemDef& d) { return d.husk_swap_at == 3100.0f && d.husk_swap_at_sec == 124.0f; }},
        {"husk_swap_at_sec 0", [](const ItemDef& d) { return d.husk_swap_at_sec == 1.0f; }},
        {"open_rate 2", [](const ItemDef& d) { return d.kind.doors.openRate == 65536 / 124; }},
        {"open_rate 0", [](const ItemDef& d) { return d.kind.doors.openRate == 65536; }},
        {"sqb_rate 0", [](const ItemDef& d) { return d.kind.squib.rate == 1; }},
        {"sqb_rate 2\nsqb_distance 1.5\nsqb_error 0.25",
         [](const ItemDef& d) {
             // The rate is turned into steps between events: 62 / 2 = 31, and a rate of 0 gives 1.
             // Distance and error are 16.16 fixed point, so 1.5 is 0x18000 and 0.25 is 0x4000.
             return d.kind.squib.rate == 31 && d.kind.squib.distance == 0x18000 && d.kind.squib.error == 0x4000;
         }},
        {"max_angle 90", [](const ItemDef& d) { return d.kind.doors.maxAngle == 1073741823u; }},
        {"max_angle 180", [](const ItemDef& d) { return d.kind.doors.maxAngle == 2147483647u; }},
        {"max_angle 720", [](const ItemDef& d) { return d.kind.doors.maxAngle == 0xFFFFFFFEu; }},
        {"max_angle -90", [](const ItemDef& d) { return d.kind.doors.maxAngle == uint32_t(-1073741823); }},
        {"door_dir 1 0 1", [](const ItemDef& d) { return d.kind.doors.doorDir == 0xAu; }},
        {"door_type 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1",
         [](const ItemDef& d) {
             // Door bits start at bit 1, so "door_dir 1 0 1" sets bits 1 and 3, which is 0xA. Here
             // 29 words set bits 1 to 29. In the angle entries above, 180 degrees is 2147483647,
             // 720 is held to 360 (0xFFFFFFFE), and a negative angle is stored wrapped to
             // unsigned.
             return d.kind.doors.doorType == 0x3FFFFFFEu;
         }},  // the 30th word is the rest of the line
        {"rotor_parts 1 2 3 4\naux_parts 5 6 7 8",
         [](const ItemDef& d) {
             // The two keys fill different fields of the same struct, so the second line must
             // leave the rotor values of the first alone.
             const ItemHeloValues& h = d.kind.helo;
             return h.rotor1 == 1 && h.rotor2 == 2 && h.aux3 == 7 && h.aux4 == 8 && h.rotor3 == 3 && h.rotor4 == 4 &&
                    h.aux1 == 5 && h.aux2 == 6;
         }},
        {"husk_sub_part_types 1_WHEEL 17_ROCK_S 0_ROCK_S plain 3_chunk_m 2_nosuch",
         [](const ItemDef& d) {
             // The number before the underscore is a part counted from 1, and the word after it
             // selects the stored type, in either case. So 1_WHEEL sets slot 0 and 3_chunk_m sets
             // slot 2. An unknown type leaves its slot 0, and 17 is not pulled back into slot 15.
             return d.huskSubPartTypes[0] == 1 && d.huskSubPartTypes[2] == 3 && d.huskSubPartTypes[1] == 0 &&
                    d.huskSubPartTypes[15] == 0;
         }},
        {"type vehicle\ntype spaceship", [](const ItemDef& d) { return d.category == ITEM_VEHICLE; }},
        {"type FOLIAGE", [](const ItemDef& d) { return d.category == ITEM_DECORATION; }},
        {"default_aip", [](const ItemDef& d) { return d.attributes == ITEMATTR_AIDATA; }},
        {"powerupdef medkit_large",
         [](const ItemDef& d) {
             // Giving a name also marks the definition as a powerup, and the exact comparison
             // shows that no other bit is set.
             return !std::strcmp(d.kind.powerup.name, "medkit_large") && d.attributes == ITEMATTR_POWERUP;
         }},
        {"basetime 2\naddtime 0.5",
         [](const ItemDef& d) { return d.kind.timed.baseTime == 124 && d.kind.timed.addTime == 31; }},
        {"hp 70000\nunit_type 260",
         [](const ItemDef& d) { return d.hp == int16_t(70000 - 65536) && d.unit_type == 4; }},
        {"id 100042\nheatsig 7\nradarsig 8\nkz 2.5\nmana 9\nscore 3\nreverb 4\nmusic 5",
         [](const ItemDef& d) {
             // The id loses its 100000. In the entry above, hp keeps the low 16 bits, 70000 -
             // 65536 = 4464, and unit_type keeps the low 8, 260 - 256 = 4.
             return d.id == 42 && d.heatsig == 7 && d.radarsig == 8 && d.kz == 2.5f && d.mana == 9 && d.score == 3 &&
                    d.reverb == 4 && d.music == 5;
         }},
        {"shadow shd01 1 2.5 3 4",
         [](const ItemDef& d) {
             // The name is not counted among the values, so index 1 is the second number, 2.5.
             return !std::strcmp(d.shadow, "shd01") && d.shadowValues[1] == 2.5f && d.shadowValues[3] == 4.0f;
         }},
        {"particlefx first second",
         [](const ItemDef& d) { return !std::strcmp(d.particlefx, "first") && !std::strcmp(d.particlefx2, "second"); }},
        {"soundloop a\nsoundloop b\nsoundloop c\nsoundloop d\nsoundloop e\nsoundloop f\nsoundloop g\nsoundloop h",
         [](const ItemDef& d) { return !std::strcmp(d.soundloop[0], "a") && !std::strcmp(d.soundloop[6], "g"); }},
        {"addeweap gun1 104500\naddeweap gun2 104501\naddeweap g3 1\naddeweap g4 2\naddeweap g5 3",
         [](const ItemDef& d) {
             // A fifth line must not overwrite the fourth slot. The soundloop entry above checks
             // the same rule with an eighth line after seven slots.
             return d.addeweapIds[0] == 4500 && !std::strcmp(d.addeweapPoints[1], "gun2") &&
                    !std::strcmp(d.addeweapPoints[3], "g4");
         }},
        {"deathfx a b 25\ndeathfx c d 50\ndeathfx e f 1\ndeathfx g h 1\ndeathfx i j 1\ndeathfx k l 1",
         [](const ItemDef& d) {
             // The chance is a percentage stored as a fraction, 25 becoming 0.25. The sixth line
             // is dropped and leaves the fifth as it was.
             return d.deathfx[0].used && d.deathfx[0].chance == 0.25f && !std::strcmp(d.deathfx[4].first, "i");
         }},
        {"graphic abcdefghijklmnopqrstuvwxyz",
         [](const ItemDef& d) { return !std::strcmp(d.graphic, "abcdefghijklmno"); }},
        {"sid ABCDEFGHIJ", [](const ItemDef& d) { return !std::strcmp(d.sid, "ABCDEFG"); }},
        {"render_function org0xyz", [](const ItemDef& d) { return !std::memcmp(d.render_function, "org0", 4); }},
        {"ai_function targetlong", [](const ItemDef& d) { return !std::strcmp(d.ai_function, "targetl"); }},
        {"SSAudio6 last\nammo_marker3 mk\nlaunchups_rocket lr\ninterrupt_sound_id2 i2",
         [](const ItemDef& d) {
             // Numbered keys map to fixed slots: SSAudio6 is step sound 13, and ammo_marker3 is
             // slot 1, not 3. The entries above check text that is too long: graphic keeps 15
             // characters, sid and ai_function 7, and render_function is compared over four bytes
             // only, without expecting a terminator.
             return !std::strcmp(d.stepSounds[13], "last") && !std::strcmp(d.ammo[1], "mk") &&
                    !std::strcmp(d.launch[1], "lr") && !std::strcmp(d.interruptSound[1], "i2");
         }},
        {"foliagedebris pinedeb\nfoliagedebris nothing",
         [](const ItemDef& d) { return d.foliageDebrisKind == 5 && d.foliagedebris == 0; }},
        {"random_size 3\nfire_timer 2\nhp 9", [](const ItemDef& d) { return d.hp == 9; }},
        {"hp", [](const ItemDef& d) { return d.hp == 0; }},
        {"scale 1e30", [](const ItemDef& d) { return d.scale == INT32_MAX; }},
    };
    // An unknown key would stop the text, so reading hp 9 after random_size and fire_timer shows
    // that those keys are accepted. A key without its number reads as 0, and a scale too large for
    // 16.16 is held at INT32_MAX.
    for (const Case& c : cases) EXPECT_TRUE(c.check(parseOne(c.lines))) << c.lines;
}

TEST_F(ItemDefTest, LongNamesAreCutToThirtyCharacters) {
    parseText("begin " + std::string(40, 'n') + "\nend\n");
    EXPECT_EQ(std::string(30, 'n'), itemdef_Get(0)->name);
}

// The log hook is a plain function pointer and cannot carry a test object, so the captured lines
// go into a global that the test clears first.
std::vector<std::string> g_log;
int captureLog(const char* line) {
    g_log.push_back(line);
    return 0;
}

TEST_F(ItemDefTest, UnknownKeyStopsTheFileButKeepsWhatWasRead) {
    g_log.clear();
    itemdef_State.log = captureLog;
    const std::string text =
        "hp 5\nbegin a\nid 100001\nend\nnonsense outside\nbegin b\nid 100002\nfrobnicate 1\nid 100009\nend\n"
        "begin c\nid 100003\nend\n";
    ASSERT_TRUE(testutil::writeFile("items.def", text));
    itemdef_Load("items.def", kScrambleDefinitionSeed);
    ASSERT_EQ(2, itemdef_Count());
    EXPECT_EQ(1, itemdef_Get(0)->id);
    EXPECT_EQ(2, itemdef_Get(1)->id);  // the line after the unknown key is not read
    // A miss returns 0, the same value as a match at index 0, so a caller cannot tell them apart
    // by the result alone.
    EXPECT_EQ(0, itemdef_FindById(3));
    ASSERT_EQ(1u, g_log.size());
    EXPECT_EQ("Items: unknown key \"frobnicate\" on line 8; the rest of the file is not read", g_log[0]);
    EXPECT_NE(0, parseText("begin x\nbogus\n"));
    itemdef_Reset();
}

TEST_F(ItemDefTest, LooseNsiFilesComeFirstInNameOrder) {
    // The extension matches in either case, and a.NSI comes before b.nsi. The block left open at
    // the end of b.nsi still counts as a definition and takes index 2, which puts "main" at 3 and
    // "only_main" at 4.
    ASSERT_TRUE(testutil::writeFile("b.nsi", "begin from_b\nid 100007\nend\nbegin unterminated\nid 100008\n"));
    ASSERT_TRUE(testutil::writeFile("a.NSI", "begin from_a\nid 100007\nend\n"));
    ASSERT_TRUE(
        testutil::writeFile("items.def", "hp 3\nbegin main\nid 100007\nend\nbegin only_main\nid 100009\nend\n"));
    // With this set, the loose files are read before items.def. Cleared again further down, it
    // leaves only the two definitions of items.def.
    main_State.looseFirst = 1;
    itemdef_Load("items.def", kScrambleDefinitionSeed);
    ASSERT_EQ(5, itemdef_Count());
    EXPECT_STREQ("from_a", itemdef_Get(0)->name);
    EXPECT_STREQ("from_b", itemdef_Get(1)->name);
    EXPECT_STREQ("main", itemdef_Get(3)->name);
    EXPECT_EQ(0, itemdef_Get(3)->hp);   // each file starts with no open block
    EXPECT_EQ(0, itemdef_FindById(7));  // the first of equal ids wins
    EXPECT_EQ(4, itemdef_FindById(9));

    itemdef_FreeAll();
    main_State.looseFirst = 0;
    itemdef_Load("items.def", kScrambleDefinitionSeed);
    EXPECT_EQ(2, itemdef_Count());
}

TEST_F(ItemDefTest, HitPointFileRows) {
    // Definitions b and c share id 2 on purpose, to show which of them a row reaches.
    parseText("begin a\nid 100001\nhp 9\nend\nbegin b\nid 100002\nend\nbegin c\nid 100002\nend\n");
    // Ids in this file carry an extra 1000000, so 1000002 means id 2. The heading line and the row
    // for the unused id 9999 do not stop the reading, and the last row is cut short after its hit
    // points.
    ASSERT_TRUE(testutil::writeFile(
        "hparmdta.csv",
        "ITEM,HP,A1,A2,SCORE\r\n1000002,250,3,4,10\r\n1009999,1,1,1,1\r\n0,5,5,5,5\r\n1000001,70000\r\n"));
    EXPECT_EQ(1, itemdef_LoadHitPointFile("hparmdta.csv", kScrambleDefinitionSeed));
    EXPECT_EQ(250, itemdef_Get(1)->hp);
    EXPECT_EQ(3, itemdef_Get(1)->armor1);
    EXPECT_EQ(4, itemdef_Get(1)->armor2);
    EXPECT_EQ(10, itemdef_Get(1)->score);
    EXPECT_EQ(0, itemdef_Get(2)->hp);                       // only the first definition of the id
    EXPECT_EQ(int16_t(70000 - 65536), itemdef_Get(0)->hp);  // missing values read as 0
    EXPECT_EQ(0, itemdef_Get(0)->score);
    EXPECT_EQ(0, itemdef_LoadHitPointFile("missing.csv", 0));
}

TEST_F(ItemDefTest, GrowthKeepsEveryDefinitionInPlace) {
    std::string text;
    // Ids follow the index, with definition i getting id i, so any record can be checked by its
    // position.
    for (int i = 0; i < 1100; ++i)
        text += "begin d" + std::to_string(i) + "\nid " + std::to_string(100000 + i) + "\nend\n";
    parseText(text.substr(0, text.find("begin d500\n")));
    ASSERT_EQ(500, itemdef_Count());
    // This pointer is held while 600 more definitions are added. Code elsewhere may keep such
    // pointers only because growth never moves a record, so storage that reallocates would break
    // it.
    ItemDef* early = itemdef_Get(3);
    parseText(text.substr(text.find("begin d500\n")));
    ASSERT_EQ(1100, itemdef_Count());
    EXPECT_EQ(early, itemdef_Get(3));
    ItemDef* late = itemdef_Get(1049);
    // The new record goes at index 1100, right after the parsed ones, with its id at 0, and
    // earlier pointers stay good.
    ItemDef* grown = itemdef_Grow();
    EXPECT_EQ(grown, itemdef_Get(1100));
    EXPECT_EQ(late, itemdef_Get(1049));
    EXPECT_EQ(0, grown->id);
    for (int i = 0; i < 1100; i += 97) EXPECT_EQ(i, itemdef_Get(i)->id) << i;
    // The lookup by id crosses each chunk's first and last record, and misses ids past the count.
    for (int32_t id : {999, 1000, 1049, 1050, 1099}) EXPECT_EQ(id, itemdef_FindById(id)) << id;
    // Id 1100 belongs to no definition, so the search returns 0, while itemdef_Get returns null
    // for an index outside the list.
    EXPECT_EQ(0, itemdef_FindById(1100));
    EXPECT_EQ(nullptr, itemdef_Get(1101));
    EXPECT_EQ(nullptr, itemdef_Get(-1));
}

TEST_F(ItemDefTest, ChecksumAddsTheListedFields) {
    parseText("begin ab\nid 100005\nend\n");
    // The sum starts from the argument, 10. The name counts as a little-endian number, 'a' being
    // 0x61 and 'b' 0x62, which gives 0x6261, and then the id 5 is added.
    EXPECT_EQ(10u + 0x6261u + 5u, itemdef_Checksum(10));
    itemdef_FreeAll();
    parseText("begin ab\nid 100005\nend\nbegin c\nhp -2\ngraphic wxyz1\nscale 1\nradarsig -1\nSSAudio1 q\nend\n");
    // Each field adds at its own width: hp -2 is sign-extended to 32 bits, while radarsig -1 adds
    // only 0xFFFF. Of "wxyz1" just the first four bytes count, and scale 1 adds 65536. The sum is
    // unsigned and wraps.
    const uint32_t second = 0x63u + uint32_t(-2) + 0x7A797877u + 65536u + 0xFFFFu + 0x71u;
    EXPECT_EQ(0x6261u + 5u + second, itemdef_Checksum(0));
}

TEST_F(ItemDefTest, ElementSlotsRunOutAfter38400) {
    itemdef_ResetElementSlots();
    // Slots are handed out in order from 0 to 38399. ASSERT ends the test at the first wrong one
    // instead of reporting thousands of failures.
    for (int i = 0; i < 38400; ++i) ASSERT_EQ(i, itemdef_AllocElementSlot());
    EXPECT_EQ(-1, itemdef_AllocElementSlot());
    itemdef_ResetElementSlots();
    EXPECT_EQ(0, itemdef_AllocElementSlot());
}

TEST(WeaponAnim, Table) {
    struct Case {
        int32_t kind, weaponClass, stance, expected;
    };
    // The columns are kind, class, stance, while the call takes class, stance, kind. Kinds 0 and 9
    // give 178, as does class 40 under kind 1. The object is passed as null, so these results rest
    // on the three numbers alone.
    const Case cases[] = {{1, 5, 2, 192},  {1, 0, 3, 181}, {1, 40, 0, 178}, {1, 17, 1, 231},
                          {1, 31, 9, 182}, {2, 7, 1, 239}, {2, 0, 5, 238},  {3, 0, 0, 242},
                          {4, 9, 9, 243},  {5, 1, 1, 244}, {9, 3, 3, 178},  {0, 1, 1, 178}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, dcb_GetWeaponAnim(nullptr, c.weaponClass, c.stance, c.kind))
            << c.kind << " " << c.weaponClass << " " << c.stance;
}

}  // namespace

namespace {

// Sound names resolve against the loaded sound banks (the first bank, then the second).
TEST_F(ItemDefTest, SoundNamesResolveToLoadedSets) {
    const fixtures::Bytes wav = fixtures::wavPcm16(std::vector<int16_t>(64, 100), 1, 22050);
    testutil::writeFile("s.wav", wav.data(), wav.size());
    fixtures::SndTrigBankSpec a;
    a.sounds = {{"S", 1, "s.wav", {}}};
    fixtures::SndTrigLayerSpec layer;
    layer.members = {{0, 0x10000, 0, 255, 255}};
    a.sets = {{"ENGINE", 0x10000, 0, 100, 0, {layer}}, {"STEP_L", 0x10000, 0, 100, 0, {layer}}};
    // The second bank copies the first for its sound and then replaces the sets, so DEATH exists
    // only there and ENGINE and STEP_L only in the first. Finding DEATH proves that the second
    // bank is searched too.
    fixtures::SndTrigBankSpec b = a;
    b.sets = {{"DEATH", 0x10000, 0, 100, 0, {layer}}};
    const fixtures::Bytes bankA = fixtures::sndtrigBank(a), bankB = fixtures::sndtrigBank(b);
    testutil::writeFile("A.LWF", bankA.data(), bankA.size());
    testutil::writeFile("B.LWF", bankB.data(), bankB.size());
    wsnd_InitBanks("A.LWF", "B.LWF");

    parseText(
        "begin t\nsoundloop ENGINE\nsoundloop NOSUCH\nsounddeath DEATH\nSSLFootGND STEP_L\n"
        "interrupt_sound_id ENGINE\nend\n");
    // Parsing stores only names. The set pointers are filled in here, so the banks must be loaded
    // and the definitions read beforehand.
    itemdef_ResolveSounds();
    const ItemDef& d = *itemdef_Get(0);
    // This check comes first because the comparison after it would also pass if both sides were
    // null.
    EXPECT_NE(nullptr, d.soundloopSets[0]);
    EXPECT_EQ(sndtrig_FindSet("ENGINE", wsnd_BankA()), d.soundloopSets[0]);
    // A name found in neither bank leaves a null pointer and does not disturb the entries around
    // it.
    EXPECT_EQ(nullptr, d.soundloopSets[1]);
    // The first two entries belong to the interrupt sounds, of which only the first was named, and
    // entry 2 is the death sound. The step sounds follow from 3, with SSLFootGND at offset 3 among
    // them.
    EXPECT_EQ(sndtrig_FindSet("ENGINE", wsnd_BankA()), d.soundSets[0]);
    EXPECT_EQ(nullptr, d.soundSets[1]);
    EXPECT_NE(nullptr, d.soundSets[2]);
    EXPECT_EQ(sndtrig_FindSet("DEATH", wsnd_BankB()), d.soundSets[2]);
    EXPECT_EQ(sndtrig_FindSet("STEP_L", wsnd_BankA()), d.soundSets[3 + 3]);
    // The sets compared above come from these banks, so they are freed only after the last
    // comparison.
    sndtrig_Free(wsnd_BankA());
    sndtrig_Free(wsnd_BankB());
}

}  // namespace
