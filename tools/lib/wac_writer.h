// Mission script texts of our own: the common script and scripts that use every reader rule and
// argument form, for the compiler's tests, its fuzz seeds and the sample data.
#pragma once

#include <string>

namespace fixtures {

// A common "game.wac": counts the runs in V10, ends the mission's wait through V11.
std::string wacGameScript();
// The sample mission's own "sample.wac": after three runs of the common script it sets V1, which the
// mission's delayed event waits for, shows a text, plays "radio1.wav", sends group 1 to a waypoint
// and answers a squad event.
std::string wacSampleScript();
// Every keyword and join, NOT, nesting, ELSE, calls outside IF, both comment forms, every argument
// form, CR, LF and CR LF line ends.
std::string wacSyntaxScript();
// Every built-in once with its argument count, numbers for arguments.
std::string wacBuiltinsScript();

}  // namespace fixtures
