// Small pieces the ordnance think functions share: 16.16 products, impact effects with the round as
// their source, and the trace of a flight segment through decorations and items.
#pragma once

#include <cstdint>

#include "weapons/round_trace.h"

struct DCB;
struct Round;

// a x b for two 16.16 numbers (64-bit product shifted right 16).
inline int32_t ord_Mul(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t(a) * b) >> 16); }

// The impact of the tag with the round's own ammunition at the point, the round as its source.
void ord_RoundImpact(const Round* round, int32_t tag, uint32_t flags, DCB* object, const int32_t at[3]);

// The trace of this tick's flight, from the previous position to the position: direction = velocity
// / speed (each component times 2^16 / speed, so the direction is scaled by that speed, not
// normalised), length = speed (non-zero), the shooter ignored.
RoundTrace ord_FlightTrace(const Round* round, int32_t speed, uint32_t ammoFlags);

// Traces the filled-in segment through the decorations and then the items (both sides); a hit
// strictly nearer than the best so far wins. The object hit (null for none), with the trace's hit
// fields of that object and its material.
DCB* ord_TraceScenery(RoundTrace* trace, int32_t* material);
