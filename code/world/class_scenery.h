// Helpers of the scenery classes that other code installs or reads.
#pragma once

#include "world/dcb.h"

#include <cstdint>

struct DCB;
struct ModelNode;

// A "tgrp" object keeps one model per named point of its model, in point order. The class state
// holds 1-based numbers into a table of the models loaded this way (0 none), so 36 of them fit
// whatever the pointer size.
constexpr int32_t kTgrpModels = 36;
struct TgrpState {
    int32_t count;
    uint16_t models[kTgrpModels];
};
// The model of a kept number; null for 0 or a number not given out.
ModelNode* class_TgrpModel(uint16_t number);
// Forgets the table (mission end; the model cache owns the models).
void class_TgrpForget();
static_assert(sizeof(TgrpState) <= sizeof(DcbClassState::raw), "the models fit the class state");
// The typed view of a "tgrp" object's class state.
TgrpState* class_TgrpState(DCB* object);

// Breaks a tree: flags, death tick and the terrain tiles around it rebuilt.
void class_tree_Destroy(DCB* object);
// Think of the released crane half: falls until it rests on the ground, then burns as a wreck.
void class_CranePieceFall(DCB* object);
