/*
 * Fills one zeroed buffer of the format's full size by writing fields at fixed offsets from each
 * section's start. Whatever is not set stays 0, and the text fields depend on that for their ends.
 * Regular fields come first, then the damage to the first mission's name, and the change of size
 * last, since the writes before it need the full buffer.
 */
#include "autores_writer.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"

namespace fixtures {

namespace {

// The format's offsets: header 15, count 4, session image 4916, settings 1336, pilot 4, then 128
// mission entries of 1840 bytes.
constexpr size_t kArSession = 19, kArSettings = 4935, kArPilot = 6271, kArMissions = 6275, kArEntry = 1840;
// The mission table ends the file: 6275 + 128 * 1840 = 241795.
constexpr size_t kArSize = 241795;

// Copies at most width - 1 bytes and writes no terminator; the zero already in the buffer ends the
// text.
void arText(uint8_t* p, size_t width, const std::string& s) { std::memcpy(p, s.data(), std::min(s.size(), width - 1)); }

}  // namespace

std::vector<uint8_t> autoResFile(const AutoResFixture& f) {
    std::vector<uint8_t> b(kArSize, 0);
    std::memcpy(b.data(), "autorestartV0.0", 15);
    // -1 is taken as "use the list's size", so it cannot itself be written as a count.
    put_i32le(&b[15], f.count != -1 ? f.count : int32_t(f.missions.size()));
    uint8_t* s = &b[kArSession];
    put_u32le(s, f.networked);
    put_u32le(s + 4, f.hosting);
    put_u32le(s + 8, f.localPlayer);
    put_i32le(s + 12, f.connectionType);
    put_i32le(s + 16, f.gameType);
    put_i32le(s + 20, f.maxPlayers);
    arText(s + 28, 36, f.missionFile);
    uint8_t* g = &b[kArSettings];
    put_i32le(g, f.playerIndex);
    put_i32le(g + 12, 8);  // version
    put_i32le(g + 480, f.gamePort);
    arText(g + 492, 17, f.hostPassword);
    if (f.unterminatedGameName) {
        std::memset(g + 611, 'n', 32);
    } else {
        arText(g + 611, 32, f.gameName);
    }
    put_i32le(g + 712, f.settingsGameType);
    put_i32le(g + 716, f.settingsMaxPlayers);
    put_i32le(g + 720, f.dedicated);
    put_i32le(g + 736, f.killLimit);
    put_i32le(g + 764, f.timeLimitMinutes);
    put_i32le(g + 776, f.settingsService);
    // Sixty words of 1 from 1096 reach 1096 + 240 = 1336, exactly the end of the settings.
    for (size_t i = 0; i < 60; ++i) put_i32le(g + 1096 + 4 * i, 1);
    put_i32le(&b[kArPilot], f.pilot);
    for (size_t i = 0; i < f.missions.size() && i < 128; ++i) {
        uint8_t* e = &b[kArMissions + i * kArEntry];
        arText(e, 260, f.missions[i].fileName);
        // The name is stored a second time in a narrower field, where it is cut at 254 characters
        // instead of 259.
        arText(e + 527, 255, f.missions[i].fileName);
        arText(e + 1044, 256, f.missions[i].title);
        put_i32le(e + 1808, f.missions[i].loose);
    }
    // Must follow the loop, which would otherwise write the real name over it. It works with no
    // missions too.
    if (f.unterminatedMissionName) std::memset(&b[kArMissions], 'm', 260);
    // The cut is limited to the whole file, so a larger one gives an empty result.
    if (f.sizeChange < 0) b.resize(kArSize - std::min<size_t>(kArSize, size_t(-f.sizeChange)));
    if (f.sizeChange > 0) b.resize(kArSize + size_t(f.sizeChange), 0);
    return b;
}

}  // namespace fixtures
