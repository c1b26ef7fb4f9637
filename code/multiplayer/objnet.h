// Object network state codecs bound by the object class tables. (Stand-in until the object
// network events exist: no class state is carried.)
#pragma once

#include <cstdint>

struct DCB;

int32_t objnet_GenericState(DCB* object, int32_t mode, uint8_t* data, int32_t capacity);
int32_t objnet_PlayerState(DCB* object, int32_t mode, uint8_t* data, int32_t capacity);
int32_t objnet_SgulState(DCB* object, int32_t mode, uint8_t* data, int32_t capacity);
int32_t objnet_PrnhState(DCB* object, int32_t mode, uint8_t* data, int32_t capacity);
int32_t objnet_SlgtState(DCB* object, int32_t mode, uint8_t* data, int32_t capacity);
int32_t objnet_PengState(DCB* object, int32_t mode, uint8_t* data, int32_t capacity);
