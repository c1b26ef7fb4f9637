// Class tables and binding: the tables' rows, the binders' search order and defaults, and the
// binding of models when an item type is enabled.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/util.h"

#include "ai/ai.h"
#include "ai/ai_classes.h"
#include "character/character_classes.h"
#include "character/organic.h"
#include "character/player.h"
#include "model_seed.h"
#include "program/main.h"
#include "terrain/noop.h"
#include "weapons/ord.h"
#include "weapons/weapon_classes.h"
#include "world/class_fns.h"
#include "world/class_register.h"
#include "world/dcb.h"

namespace {

const ItemDef& bindOne(const char* ai, const char* render, const char* move, const char* input) {
    itemdef_FreeAll();
    itemdef_Grow();
    ItemDef* def = itemdef_Grow();
    std::strncpy(def->ai_function, ai, sizeof def->ai_function - 1);
    std::memcpy(def->render_function, render, std::min<size_t>(4, std::strlen(render)));
    std::strncpy(def->move_function, move, sizeof def->move_function - 1);
    std::strncpy(def->input_function, input, sizeof def->input_function - 1);
    itemdef_BindClasses();
    return *itemdef_Get(1);
}

TEST(ClassTables, RowsInOrder) {
    EXPECT_EQ(32u, class_ObjectClasses().size());
    EXPECT_EQ(13u, class_VehicleClasses().size());
    EXPECT_EQ(15u, think_MoveClasses().size());
    EXPECT_EQ(23u, think_ThinkClasses().size());
    EXPECT_EQ(6u, objdraw_VehicleVisuals().size());
    EXPECT_EQ(13u, objdraw_Visuals().size());
    EXPECT_EQ(1u, itemdef_VehicleInputs().size());
    EXPECT_EQ(2u, itemdef_PersonInputs().size());
    EXPECT_EQ(9u, class_DiskClasses().size());
    EXPECT_STREQ("null", class_ObjectClasses()[0].tag);
    EXPECT_STREQ("lndm", class_ObjectClasses()[31].tag);
    EXPECT_STREQ("tvrk", class_VehicleClasses()[0].tag);
    EXPECT_STREQ("chld", think_MoveClasses()[14].tag);
    EXPECT_STREQ("null", think_ThinkClasses()[0].tag);
    EXPECT_EQ(0x676E7263u, objdraw_Visuals()[0].code);  // "gnrc"
    EXPECT_EQ(objdraw_Visuals()[0].code, objdraw_Visuals()[3].code);
    EXPECT_STREQ("MARKER", class_DiskClasses()[8].name);
    EXPECT_EQ(nullptr, class_ObjectClasses()[28].event);  // "nade" has no event
    EXPECT_TRUE(class_IsNoOp(think_ThinkClasses()[0].think));
    EXPECT_TRUE(class_IsNoOp(class_VehicleClasses()[11].event));  // "aflr"
    EXPECT_FALSE(class_IsNoOp(think_ThinkClasses()[15].think));
    EXPECT_TRUE(class_IsNoOp(class_ObjectClasses()[12].query));  // "ewep"
    EXPECT_TRUE(class_IsNoOp(static_cast<DrawPrepFn>(objdraw_Visuals()[0].second)));
}

TEST(ClassBinding, Cases) {
    // Object classes: the vehicle table first, case-insensitive, default "null".
    EXPECT_EQ(aiveh_HeloThink, bindOne("CHel", "", "", "").event);
    EXPECT_EQ(aiveh_HeloInit, bindOne("chel", "", "", "").spawn);
    EXPECT_EQ(class_null_event, bindOne("nosuch", "", "", "").event);
    EXPECT_EQ(class_null_event, bindOne("", "", "", "").event);
    EXPECT_EQ(class_target_event, bindOne("TARGET", "", "", "").event);
    EXPECT_EQ(class_null_event, bindOne("targetxy", "", "", "").event);  // 8+ characters never match
    const ItemDef& player = bindOne("plyr", "org0", "org2", "troop");
    EXPECT_EQ(class_plyr_event, player.event);
    EXPECT_EQ(organic_PlayerSpawn, player.spawn);
    EXPECT_EQ(organic_PlayerThink, player.think);
    EXPECT_EQ(nullptr, player.think2);
    EXPECT_EQ(objdraw_SkinDraw, player.draw);
    EXPECT_EQ(objdraw_SetSkinLighting, player.second);
    EXPECT_EQ(player_TroopCommand, player.inputCommand);
    EXPECT_EQ(player_GetView, player.inputView);

    // Think: move classes first; unknown binds the shared empty function.
    const ItemDef& gunship = bindOne("tvrk", "tvrk", "TVRK", "pilot");
    EXPECT_EQ(gunship_Move, gunship.think);
    EXPECT_EQ(gunship_Move, gunship.think2);
    EXPECT_EQ(gunship_Draw, gunship.draw);
    EXPECT_EQ(gunship_PilotCommand, gunship.inputCommand);
    EXPECT_TRUE(class_IsNoOp(bindOne("", "", "whatever", "").think));
    EXPECT_EQ(nullptr, bindOne("", "", "whatever", "").think2);

    // Visual codes compare as whole numbers: "chel" has a row, "CHel" does not.
    EXPECT_EQ(aiveh_HeloDraw, bindOne("", "chel", "", "").draw);
    EXPECT_EQ(objdraw_GenericDraw, bindOne("", "CHel", "", "").draw);
    EXPECT_EQ(objdraw_GenericDraw, bindOne("", "gnrc", "", "").draw);
    EXPECT_EQ(round_TracerDrawPrep, bindOne("", "trcr", "", "").second);
    EXPECT_EQ(nullptr, bindOne("", "", "", "").draw);
    EXPECT_EQ(objdraw_GetMatrixFn(objdraw_PackCode("zzzz")), objdraw_GetMatrixFn(objdraw_PackCode("gnrc")));
    EXPECT_EQ(gunship_RenderMatrix, objdraw_GetMatrixFn(objdraw_PackCode("aitv")));
    EXPECT_EQ(static_cast<MatricesFn>(wpn_std_null), objdraw_GetMatrixFn(objdraw_PackCode("pwp0")));

    // Input: vehicle table, person table, "pilot" when nothing matches; empty looks up "Null".
    EXPECT_EQ(gunship_PilotCommand, bindOne("", "", "", "nosuch").inputCommand);
    EXPECT_EQ(static_cast<InputCommandFn>(wpn_std_null), bindOne("", "", "", "").inputCommand);
    EXPECT_EQ(player_TroopFrame, bindOne("", "", "", "TROOP").inputFrame);

    // Save fix-ups by name; empty or unknown calls nothing.
    EXPECT_EQ(nullptr, class_FindDiskClass(""));
    EXPECT_EQ(nullptr, class_FindDiskClass("nosuch"));
    EXPECT_EQ(dcb_SaveFixMarker, class_FindDiskClass("marker")->fixup);
    itemdef_FreeAll();
}

// The rows of people, vehicles and ordnance take their functions from the three registration
// calls: binding refuses (nothing bound, the missing call named) until all three are complete.
TEST(ClassRegistry, BindingWaitsForEveryRegistration) {
    struct Case {
        void (*registerFolders)();
        const char* missing;
    } cases[] = {
        {[] {}, "character_RegisterClasses"},
        {[] { character_RegisterClasses(); }, "ai_RegisterClasses"},
        {[] {
             character_RegisterClasses();
             ai_RegisterClasses();
         },
         "weapons_RegisterClasses"},
        {[] {
             ai_RegisterClasses();
             weapons_RegisterClasses();
         },
         "character_RegisterClasses"},
        // A record with one slot left empty counts as not registered.
        {[] {
             main_RegisterClasses();
             WeaponClassFns weapons = class_State.weapons;
             weapons.explosiveFixup = nullptr;
             class_RegisterWeapons(weapons);
         },
         "weapons_RegisterClasses"},
        {[] {
             main_RegisterClasses();
             WeaponDefReaders readers = class_State.readers;
             readers.weaponGet = nullptr;
             class_RegisterWeaponReaders(readers);
         },
         "weapons_RegisterClasses"},
        {main_RegisterClasses, nullptr},
    };
    for (const Case& c : cases) {
        class_ResetRegistry();
        c.registerFolders();
        EXPECT_STREQ(c.missing, class_MissingRegistration());
        itemdef_FreeAll();
        itemdef_Grow();
        ItemDef* def = itemdef_Grow();
        std::strcpy(def->ai_function, "plyr");
        testing::internal::CaptureStderr();
        const int bound = itemdef_BindClasses();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.missing ? 0 : 1, bound);
        if (c.missing) {
            EXPECT_NE(std::string::npos, err.find(c.missing)) << err;
            EXPECT_EQ(nullptr, itemdef_Get(1)->event);
        } else {
            EXPECT_EQ("", err);
            EXPECT_EQ(organic_PlayerSpawn, itemdef_Get(1)->spawn);
        }
    }
    // Before registration the world's own rows are there and the others' slots are empty.
    class_ResetRegistry();
    EXPECT_EQ(class_null_event, class_ObjectClasses()[0].event);
    EXPECT_EQ(nullptr, class_ObjectClasses()[6].spawn);  // "plyr"
    EXPECT_EQ(nullptr, objdraw_GetMatrixFn(objdraw_PackCode("aitv")));
    main_RegisterClasses();
    EXPECT_EQ(gunship_RenderMatrix, objdraw_GetMatrixFn(objdraw_PackCode("aitv")));
    itemdef_FreeAll();
}

// Enabling an item type binds a newly loaded model's levels and its matrices function, loads the
// "xb" final husk of an "xa" husk, and gives a husk shadow the shadow draw of its owner's kind.
TEST(EnableItemType, BindsModelsOnFirstLoad) {
    model_SeedClear();
    ModelSeed body{};
    std::strcpy(body.name, "sold01");
    body.levelCount = 2;
    body.levelTags[0] = objdraw_PackCode("org0");
    body.levelTags[1] = objdraw_PackCode("tree");
    model_SeedAdd(body);
    ModelSeed husk{};
    std::strcpy(husk.name, "sold01xa");
    model_SeedAdd(husk);
    std::strcpy(husk.name, "SOLD01XB");
    model_SeedAdd(husk);
    ModelSeed shadow{};
    std::strcpy(shadow.name, "sold01sh");
    shadow.levelCount = 1;
    shadow.levelTags[0] = objdraw_PackCode("bldg");
    model_SeedAdd(shadow);

    itemdef_FreeAll();
    itemdef_Grow();
    ItemDef* def = itemdef_Grow();
    std::strcpy(def->graphic, "sold01");
    std::strcpy(def->husk, "sold01xa");
    std::strcpy(def->huskshadow, "sold01sh");
    def->category = ITEM_EFFECT;
    dcb_EnableItemType(1);
    ASSERT_NE(nullptr, def->models[0]);
    EXPECT_NE(nullptr, def->models[1]);
    ASSERT_NE(nullptr, def->models[2]);
    EXPECT_EQ(60, def->effectLifetime);
    EXPECT_EQ(static_cast<ModelDrawFn>(objdraw_SkinDraw), model_GetLevelDraw(def->models[0], 0));
    EXPECT_EQ(static_cast<ModelDrawFn>(objdraw_tree_draw), model_GetLevelDraw(def->models[0], 1));
    EXPECT_EQ(static_cast<ModelMatricesFn>(objdraw_SkinMatrices), model_GetMatricesFn(def->models[0]));
    EXPECT_EQ(static_cast<ModelDrawFn>(objdraw_GenericDraw), model_GetLevelDraw(def->huskShadowModel, 3));
    EXPECT_EQ(static_cast<ModelMatricesFn>(objdraw_bldg_matrices), model_GetMatricesFn(def->huskShadowModel));

    // Enabling again changes nothing; clearing the run-time state forgets the models.
    ModelNode* first = def->models[0];
    dcb_EnableItemType(1);
    EXPECT_EQ(first, def->models[0]);
    itemdef_ClearRuntime();
    EXPECT_EQ(nullptr, def->models[0]);
    EXPECT_EQ(nullptr, def->models[2]);

    // Out of range: ignored; missing models leave the definition usable, reported once.
    static std::vector<std::string> log;
    itemdef_State.log = [](const char* line) {
        log.push_back(line);
        return 0;
    };
    dcb_EnableItemType(7);
    dcb_EnableItemType(-1);
    std::strcpy(def->graphic, "nosuch");
    std::strcpy(def->name, "soldier");
    dcb_EnableItemType(1);
    EXPECT_EQ(nullptr, def->models[0]);
    const std::vector<std::string> expected = {"Illegal Item Type, dcb_EnableItemType",
                                               "Illegal Item Type, dcb_EnableItemType",
                                               "Missing 3di(s) from soldier/n"};
    EXPECT_EQ(expected, log);
    itemdef_Reset();

    // The squad marker is item 1904; the fixed items are enabled by id.
    std::strcpy(def->graphic, "sold01");
    itemdef_ClearRuntime();
    def->id = 1904;
    itemdef_EnableSquadMarker();
    EXPECT_EQ(1, itemdef_State.squadMarkerIndex);
    EXPECT_NE(nullptr, def->models[0]);
    itemdef_ClearRuntime();
    def->id = 4403;
    itemdef_PreloadFixed();
    EXPECT_NE(nullptr, def->models[0]);
    itemdef_FreeAll();
    model_SeedClear();
}

}  // namespace
