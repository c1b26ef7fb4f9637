/*
 * Builds vehicle AI profiles as ordered key and value lines and renders them as text. The sample
 * functions and fullAip only fill an AipFile in memory; writeAip passes it through aipText and
 * puts the result on disk. Values are strings throughout, so a number appears in the file exactly
 * as it is spelled here.
 */
#include "aip_writer.h"

#include <cstdint>

#include "write_bytes.h"

namespace fixtures {

// Lines keep their order and repeated keys are not merged. An empty value leaves the key alone
// with no trailing space, which is how the samples' "//" lines come out intact; "type" with "HELO"
// becomes "type HELO" and CR LF.
std::string aipText(const AipFile& file) {
    std::string out;
    for (const AipLine& l : file.lines) {
        out += l.key;
        if (!l.values.empty()) out += " " + l.values;
        out += "\r\n";
    }
    return out;
}

// The text is handed over byte for byte with no terminating zero, and the result is whatever
// writeBytes reports.
bool writeAip(const std::string& path, const AipFile& file) {
    const std::string text = aipText(file);
    return writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// An armed helicopter with a primary and a secondary weapon, radar and target priorities. The
// secondary weapon has no flags line, so this profile also covers a file that omits that key.
AipFile sampleHeliAip() {
    AipFile f;
    f.add("// sample helicopter", "")
        .add("type", "HELO")
        .add("default_state", "HELO_FOLLOWWP")
        .add("alert", "RED")
        .add("aim_skill", "3")
        .add("flight_skill", "3")
        .add("view_fov", "120")
        .add("view_dist", "600")
        .add("radar_fov", "60")
        .add("radar_dist", "900")
        .add("priority_air", "2")
        .add("priority_ground", "5")
        .add("priority_organics", "3")
        .add("priority_decorations", "0")
        .add("react_time", "1.5")
        .add("primary_weap", "AMMO_RIFLE")
        .add("primary_ammo", "400")
        .add("primary_rate", "0.1")
        .add("primary_fov", "40")
        .add("primary_range", "500")
        .add("primary_flags", "WEAPON_TURRET WEAPON_SLOW")
        .add("secondary_weap", "AMMO_ROCKET")
        .add("secondary_ammo", "8")
        .add("secondary_rate", "1.0")
        .add("secondary_fov", "10")
        .add("secondary_range", "800")
        .add("EVADE_FLAGS", "COUNTER")
        .add("COMBAT_FLAGS", "FOLLOW_WP")
        .add("patrol_speed", "120")
        .add("combat_speed", "90")
        .add("patrol_altitude", "40")
        .add("combat_altitude", "30")
        .add("patrol_climb", "4")
        .add("combat_climb", "6")
        .add("turn_rate", "45")
        .add("accel_time", "3")
        .add("min_agl", "10")
        .add("min_speed", "20");
    return f;
}

// Unlike the armed sample, this one has no weapon, radar, priority or manoeuvre flag lines. It
// turns more slowly (20 against 45), has a longer accel_time (8 against 3), sets use_waypoint_z
// and puts both minimums at 0.
AipFile sampleTransportAip() {
    AipFile f;
    f.add("// transport helicopter", "")
        .add("type", "HELO")
        .add("default_state", "HELO_FOLLOWWP")
        .add("alert", "GREEN")
        .add("flight_skill", "3")
        .add("view_fov", "120")
        .add("view_dist", "300")
        .add("patrol_speed", "120")
        .add("combat_speed", "90")
        .add("patrol_altitude", "40")
        .add("combat_altitude", "30")
        .add("patrol_climb", "4")
        .add("combat_climb", "6")
        .add("turn_rate", "20")
        .add("accel_time", "8")
        .add("use_waypoint_z", "1")
        .add("min_agl", "0")
        .add("min_speed", "0");
    return f;
}

// The ground counterpart: drive_skill replaces flight_skill, there are no altitude or climb keys,
// and only a primary weapon is given. It starts directly with the type line, without a comment
// line before it.
AipFile sampleJeepAip() {
    AipFile f;
    f.add("type", "GROUND")
        .add("default_state", "GROUND_FOLLOWWP")
        .add("alert", "YELLOW")
        .add("aim_skill", "2")
        .add("drive_skill", "2")
        .add("view_fov", "90")
        .add("view_dist", "300")
        .add("priority_ground", "2")
        .add("priority_organics", "4")
        .add("primary_weap", "AMMO_RIFLE")
        .add("primary_ammo", "200")
        .add("primary_rate", "0.2")
        .add("primary_fov", "60")
        .add("primary_range", "300")
        .add("primary_flags", "WEAPON_TURRET WEAPON_FAST")
        .add("COMBAT_FLAGS", "FOLLOW_WP")
        .add("patrol_speed", "40")
        .add("combat_speed", "30")
        .add("turn_rate", "60")
        .add("accel_time", "4");
    return f;
}

// Covers each key the three samples use and others they lack, such as tether_dist and hunt_limit.
// The helo argument changes only type, default_state and subtype, so a ground profile still
// carries flight_skill and the altitude keys.
AipFile fullAip(bool helo) {
    AipFile f;
    f.add("rank", "1").add("type", helo ? "HELO" : "GROUND");
    // The list names rank again, so the file holds "rank 1" before the type line and "rank 3"
    // after it.
    for (const char* k : {"rank", "priority_air", "priority_ground", "priority_organics", "priority_decorations",
                          "aim_skill", "drive_skill", "flight_skill", "primary_ammo", "secondary_ammo",
                          "use_waypoint_z", "radio_distance", "radio_delay", "turn_rate", "accel_time"})
        f.add(k, "3");
    // These keys get a value with a fraction, unlike the whole numbers in the groups before and
    // after.
    for (const char* k :
         {"view_fov",        "radar_fov",      "react_time",     "check_six_rate", "target_eval_rate", "primary_rate",
          "secondary_rate",  "primary_fov",    "secondary_fov",  "primary_facing", "secondary_facing", "primary_pitch",
          "secondary_pitch", "min_chase_dist", "max_chase_dist", "hunt_limit",     "patrol_speed",     "combat_speed",
          "min_speed",       "patrol_climb",   "combat_climb",   "min_agl"})
        f.add(k, "12.5");
    for (const char* k : {"view_dist", "radar_dist", "tether_dist", "primary_range", "secondary_range",
                          "patrol_altitude", "combat_altitude"})
        f.add(k, "250");
    // Several flags share one value, separated by spaces, and so stay on a single line.
    f.add("default_state", helo ? "HELO_PRETTY" : "GROUND_PRETTY")
        .add("primary_weap", "MG762")
        .add("secondary_weap", "HYDRA")
        .add("primary_flags", "WEAPON_TURRET WEAPON_SLOW WEAPON_PITCHLOCKED")
        .add("secondary_flags", "WEAPON_FAST WEAPON_PITCHLOCKED_MINUS45")
        .add("alert", "YELLOW")
        .add("EVADE_FLAGS", "FOLLOW_WP NO_ACTION FLEE NO_CAP COUNTER")
        .add("COMBAT_FLAGS", "ATEAM ATEAM_LOCK RC_FIRE")
        .add("hunt_flags", "MAINTAIN_SPEED")
        .add("subtype", helo ? "PLANE" : "BOAT");
    return f;
}

}  // namespace fixtures
