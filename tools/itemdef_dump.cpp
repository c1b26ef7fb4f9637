// itemdef_dump <folder>: reads the item definitions of a data folder as the program does at
// start-up (its pack files mounted, "items.def", the "Item Names" of "gametext.bin",
// "hparmdta.csv", class binding), enables every item type on the null device, and prints one line
// per definition: its index, id, category, attributes, hit points, armour, score, name and the
// class rows it is bound to. Definition indices are table indices, never pointers.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/file.h"
#include "engine/mem.h"
#include "engine/pff.h"
#include "engine/scramble.h"
#include "engine/text.h"
#include "program/main.h"
#include "tool_folder.h"
#include "world/dcb.h"

namespace {

const char* orNull(const char* tag) { return tag[0] ? tag : "Null"; }

std::string codeName(uint32_t code) {
    std::string s;
    for (int i = 3; i >= 0; --i) {
        const char c = static_cast<char>((code >> (8 * i)) & 0xFF);
        if (c) s += c;
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    main_RegisterClasses();  // the item classes and models bind the game's functions
    if (argc != 2) {
        std::fprintf(stderr, "usage: itemdef_dump <folder>\n");
        return 2;
    }
    fixtures::ToolFolder folder;
    if (!folder.open("itemdef_dump", argv[1])) return 1;

    itemdef_Load("items.def", kScrambleDefinitionSeed);
    TextBank* bank = text_LoadBank("gametext.bin", 4096);
    itemdef_LoadNames(bank);
    itemdef_LoadHitPointFile("hparmdta.csv", kScrambleDefinitionSeed);
    itemdef_BindClasses();
    for (int32_t i = 1; i < itemdef_Count(); ++i) dcb_EnableItemType(i);

    std::printf("definitions %d checksum 0x%08X\n", itemdef_Count(), itemdef_Checksum(0));
    for (int32_t i = 0; i < itemdef_Count(); ++i) {
        const ItemDef& d = *itemdef_Get(i);
        const std::string object = class_FindObjectClass(orNull(d.ai_function))->tag;
        const std::string think = think_FindClass(orNull(d.move_function))->tag;
        const std::string input = itemdef_FindInputClass(orNull(d.input_function))->tag;
        uint32_t code = 0;
        for (int c = 0; c < 4; ++c) code |= uint32_t(uint8_t(d.render_function[c])) << (24 - 8 * c);
        const std::string visual = d.render_function[0] ? codeName(objdraw_FindVisualRow(code)->code) : "-";
        const DiskClass* disk = class_FindDiskClass(d.disk_function);
        std::printf(
            "index %d id %d category %d attributes 0x%08X hp %d armor %d/%d score %d name \"%s\" "
            "object %s think %s visual %s input %s disk %s models %d\n",
            i, d.id, d.category, d.attributes, d.hp, d.armor1, d.armor2, d.score, d.name, object.c_str(), think.c_str(),
            visual.c_str(), input.c_str(), disk ? disk->name : "-",
            int(d.models[0] != nullptr) + int(d.models[1] != nullptr) + int(d.models[2] != nullptr) +
                int(d.models[3] != nullptr));
    }
    return 0;
}
