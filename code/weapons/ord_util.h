// Small pieces the ordnance think functions share: 16.16 products, impact effects with the round as
// their source, and the trace of a flight segment through decorations and items.
#pragma once

#include <cstdint>

struct DCB;
struct Round;
struct RoundTrace;

// a x b for two 16.16 numbers (64-bit product shifted right 16).
inline int32_t ord_Mul(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t(a) * b) >> 16); }

// The impact of the tag with the round's own ammunition at the point, the round as its source.
void ord_RoundImpact(const Round* round, int32_t tag, uint32_t flags, DCB* object, const int32_t at[3]);

// Traces the filled-in segment through the decorations and then the items (both sides); a hit
// strictly nearer than the best so far wins. The object hit (null for none), with the trace's hit
// fields of that object and its material.
DCB* ord_TraceScenery(RoundTrace* trace, int32_t* material);
