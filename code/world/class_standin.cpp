#include "world/class_fns.h"

int32_t class_prnh_event(DCB*, int32_t, int32_t) { return 0; }

void class_prnh_think(DCB*) {}

void objdraw_GenericDraw(RenderModel*, void*, DCB*, int32_t) {}
void objdraw_bldg_draw(RenderModel*, void*, DCB*, int32_t) {}
void objdraw_ewpn_draw(RenderModel*, void*, DCB*, int32_t) {}
void objdraw_SkinDraw(RenderModel*, void*, DCB*, int32_t) {}
void objdraw_pwp0_draw(RenderModel*, void*, DCB*, int32_t) {}
void objdraw_door_draw(RenderModel*, void*, DCB*, int32_t) {}
void objdraw_tree_draw(RenderModel*, void*, DCB*, int32_t) {}
void objdraw_bfst_draw(RenderModel*, void*, DCB*, int32_t) {}
void objdraw_tgrp_draw(RenderModel*, void*, DCB*, int32_t) {}
FixMatrix* objdraw_GenericMatrices(void*, DCB*, int32_t) { return nullptr; }
FixMatrix* objdraw_bldg_matrices(void*, DCB*, int32_t) { return nullptr; }
FixMatrix* objdraw_ewpn_matrices(void*, DCB*, int32_t) { return nullptr; }
FixMatrix* objdraw_SkinMatrices(void*, DCB*, int32_t) { return nullptr; }
FixMatrix* objdraw_door_matrices(void*, DCB*, int32_t) { return nullptr; }
FixMatrix* objdraw_tree_matrices(void*, DCB*, int32_t) { return nullptr; }
FixMatrix* objdraw_bfst_matrices(void*, DCB*, int32_t) { return nullptr; }
FixMatrix* objdraw_tgrp_matrices(void*, DCB*, int32_t) { return nullptr; }

void world_RebuildNeighbours() {}
