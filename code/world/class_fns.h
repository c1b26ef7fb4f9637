// The world's own object classes, drawers and save fix-ups that the class tables bind.
// Scenery lives in class_scenery.cpp, moving scenery and towers in class_motion.cpp, the animals
// and the searchlight in class_animal.cpp, the skin registers in objdraw_skin.cpp; the doors,
// targets and elevators in door.cpp; the save fix-ups and dcb_Drop in services.cpp; the drawers
// and their matrices in objdraw_draw.cpp and objdraw_matrices.cpp.
#pragma once

#include <cstdint>

struct DCB;
struct FixMatrix;
struct RenderModel;

int32_t class_null_event(DCB* object, int32_t event, int32_t param);
int32_t class_bld2_event(DCB* object, int32_t event, int32_t param);
int32_t class_cran_event(DCB* object, int32_t event, int32_t param);
int32_t class_loco_event(DCB* object, int32_t event, int32_t param);
int32_t class_organic_event(DCB* object, int32_t event, int32_t param);
int32_t class_plyr_event(DCB* object, int32_t event, int32_t param);
int32_t class_brrl_event(DCB* object, int32_t event, int32_t param);
int32_t class_schg_event(DCB* object, int32_t event, int32_t param);
int32_t class_ibom_event(DCB* object, int32_t event, int32_t param);
int32_t class_smok_event(DCB* object, int32_t event, int32_t param);
int32_t class_envs_event(DCB* object, int32_t event, int32_t param);
int32_t class_slgt_event(DCB* object, int32_t event, int32_t param);
int32_t class_tree_event(DCB* object, int32_t event, int32_t param);
int32_t class_ele0_event(DCB* object, int32_t event, int32_t param);
int32_t class_sgul_event(DCB* object, int32_t event, int32_t param);
int32_t class_prnh_event(DCB* object, int32_t event, int32_t param);
int32_t class_gnrc_event(DCB* object, int32_t event, int32_t param);
int32_t class_gnrl_event(DCB* object, int32_t event, int32_t param);
int32_t class_gnl2_event(DCB* object, int32_t event, int32_t param);
int32_t class_bldg_event(DCB* object, int32_t event, int32_t param);
int32_t class_peng_event(DCB* object, int32_t event, int32_t param);
int32_t class_flag_event(DCB* object, int32_t event, int32_t param);
int32_t class_door_event(DCB* object, int32_t event, int32_t param);
int32_t class_towr_event(DCB* object, int32_t event, int32_t param);
int32_t class_target_event(DCB* object, int32_t event, int32_t param);
int32_t class_squib_event(DCB* object, int32_t event, int32_t param);
int32_t class_tgrp_event(DCB* object, int32_t event, int32_t param);

void class_squib_spawn(DCB* object);
void class_tgrp_spawn(DCB* object);
void class_AttachToBelow(DCB* object);
void class_envs_think(DCB* object);
void class_carg_think(DCB* object);
void class_loco_think(DCB* object);
void class_slgt_think(DCB* object);
void class_ele0_think(DCB* object);
void class_sgul_think(DCB* object);
void class_prnh_think(DCB* object);
void class_para_think(DCB* object);
void class_peng_think(DCB* object);
void class_door_think(DCB* object);
void class_genx_think(DCB* object);
void class_upfx_think(DCB* object);
void class_squib_think(DCB* object);
void class_TowerPieceFall(DCB* object);

void objdraw_GenericDraw(RenderModel* level, void* rendererArg, DCB* object, int32_t lod);
void objdraw_bldg_draw(RenderModel* level, void* rendererArg, DCB* object, int32_t lod);
void objdraw_ewpn_draw(RenderModel* level, void* rendererArg, DCB* object, int32_t lod);
void objdraw_SkinDraw(RenderModel* level, void* rendererArg, DCB* object, int32_t lod);
void objdraw_pwp0_draw(RenderModel* level, void* rendererArg, DCB* object, int32_t lod);
void objdraw_door_draw(RenderModel* level, void* rendererArg, DCB* object, int32_t lod);
void objdraw_tree_draw(RenderModel* level, void* rendererArg, DCB* object, int32_t lod);
void objdraw_bfst_draw(RenderModel* level, void* rendererArg, DCB* object, int32_t lod);
void objdraw_tgrp_draw(RenderModel* level, void* rendererArg, DCB* object, int32_t lod);
void objdraw_SetSkinLighting(DCB* object);
FixMatrix* objdraw_GenericMatrices(void* renderData, DCB* object, int32_t zero);
FixMatrix* objdraw_bldg_matrices(void* renderData, DCB* object, int32_t zero);
FixMatrix* objdraw_ewpn_matrices(void* renderData, DCB* object, int32_t zero);
FixMatrix* objdraw_SkinMatrices(void* renderData, DCB* object, int32_t zero);
FixMatrix* objdraw_door_matrices(void* renderData, DCB* object, int32_t zero);
FixMatrix* objdraw_tree_matrices(void* renderData, DCB* object, int32_t zero);
FixMatrix* objdraw_bfst_matrices(void* renderData, DCB* object, int32_t zero);
FixMatrix* objdraw_tgrp_matrices(void* renderData, DCB* object, int32_t zero);

// The "GENERIC" kind: the standard snapshot is built before and restored after every kind's fix-up,
// so the generic kind has nothing to add in either direction.
int32_t save_GenericFixup(DCB* object, uint8_t* record, int32_t direction);
int32_t dcb_SaveFixOrganic(DCB* object, uint8_t* record, int32_t direction);
int32_t dcb_SaveFixPlayer(DCB* object, uint8_t* record, int32_t direction);
int32_t dcb_SaveFixHelo(DCB* object, uint8_t* record, int32_t direction);
int32_t dcb_SaveFixEmplace(DCB* object, uint8_t* record, int32_t direction);
int32_t dcb_SaveFixMarker(DCB* object, uint8_t* record, int32_t direction);

// Drops what the person carries where it stands.
void dcb_Drop(DCB* person);
