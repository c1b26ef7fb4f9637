// The particle part of the sample data: "ptl_sample.ptl", the extra "ptl_extra.ptu" (scrambled)
// and "ptl_extra.ptg" beside it, and their textures in "tga/".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pff_writer.h"

namespace fixtures {

// The names of the stock effects the game resolves at mission start.
const std::vector<std::string>& stockEffectNames();

// The definition files by name: "ptl_sample.ptl" (smoke, fire, spark, splash and bump-blended
// debris definitions with their tables and effects, a small effect for every stock effect name
// and "stockeffect"), "ptl_extra.ptu" (scrambled with the definition-file seed when asked) and
// "ptl_extra.ptg", which define "Effect_Extra" differently (smoke, resp. sparks). Only pack
// entries are unscrambled by the loader, so loose files are written plain.
std::vector<PffWriterEntry> sample_ParticleFiles(bool scramble);
// The TGA textures into `dir`/tga. False when a file cannot be written.
bool sample_AddParticleTextures(const std::string& dir);
// The definition files into the pack's entries (the ".ptu" scrambled).
void sample_AddParticleEntries(std::vector<PffWriterEntry>& entries);
// The definition files into `dir`/ptl and the textures into `dir`/tga: a particle folder as the
// tools read it. False when a file cannot be written.
bool sample_AddParticles(const std::string& dir);

}  // namespace fixtures
