// The particle part of the sample data: "ptl_sample.ptl" and its textures in "tga/".
#pragma once

#include <string>
#include <vector>

namespace fixtures {

// The names of the stock effects the game resolves at mission start.
const std::vector<std::string>& stockEffectNames();

// Writes "ptl_sample.ptl" (smoke, fire, spark, splash and bump-blended debris definitions with
// their tables and effects, a small effect for every stock effect name and "stockeffect") into
// `dir` and its TGA textures into `dir`/tga. False when a file cannot be written.
bool sample_AddParticles(const std::string& dir);

}  // namespace fixtures
