// Writer of AI vehicle parameter files (".aip"): plain text, one key and its values a line, CR LF
// line ends. The reader also takes a scrambled form, but this writer has no seed for it and never
// writes one.
#pragma once

#include <string>
#include <vector>

namespace fixtures {

struct AipLine {
    std::string key;
    std::string values;  // as written after the key ("" for a line with the key alone)
};

// A parameter file: its lines in order (the "type" line is an ordinary line, so a test can put keys
// before it).
struct AipFile {
    std::vector<AipLine> lines;
    AipFile& add(const std::string& key, const std::string& values) {
        lines.push_back({key, values});
        return *this;
    }
    // Gives a key new values in its place, or adds it at the end.
    AipFile& set(const std::string& key, const std::string& values) {
        for (AipLine& line : lines)
            if (line.key == key) {
                line.values = values;
                return *this;
            }
        return add(key, values);
    }
    // Takes a key's line out.
    AipFile& drop(const std::string& key) {
        std::erase_if(lines, [&](const AipLine& line) { return line.key == key; });
        return *this;
    }
};

// The file's text.
std::string aipText(const AipFile& file);
// Writes the file; false when it cannot be written (writeFailure says why).
bool writeAip(const std::string& path, const AipFile& file);

// The sample's helicopter: HELO, patrolling its path, a turret gun ("AMMO_RIFLE") and rockets
// ("AMMO_ROCKET"), RED, two flare points on its model.
AipFile sampleHeliAip();
// The transport helicopter's: unarmed and calm, it keeps to the route a run gives it and may set down.
AipFile sampleTransportAip();
// The sample's jeep: GROUND, driving its road, a turret gun, YELLOW.
AipFile sampleJeepAip();
// A file that touches every key of both vehicle types (fuzz seeds).
AipFile fullAip(bool helo);

}  // namespace fixtures
