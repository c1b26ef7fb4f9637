// The sample data folder (tools/make_sample_data's output), made once and shared by the tests that
// need it instead of each suite running the builder into a scratch folder of its own.
//
// Under ctest the fixture test "sample.data" makes it once for the run and every test program's
// shards receive its path in BRANNOCH_SAMPLE_DATA; a test program run by itself makes it on first
// use in a temporary folder of its own, removed when the program ends.
//
// The shared folder is only read. A test whose code or programs write in their data folder (logs,
// saves, markers, a changed file) works on its own copy: copySampleData into its scratch folder.
#pragma once

#include <string>

namespace testutil {

// The shared folder's path; empty (and the reason printed) when it cannot be made.
const std::string& sampleData();

// Copies the shared folder's files into `dest` (made when missing; files already there are
// replaced). False, with the reason printed, when the folder cannot be made or copied.
bool copySampleData(const std::string& dest);

// Sets a line "KEY = VALUE" of the settings file "kqv.cfg" in `folder`, as the options screens set
// one; false when the file has no line for the key.
bool setSetting(const std::string& folder, const std::string& key, const std::string& value);

// Writes into `folder` the settings of a player who keeps the program in a 640x480 window without
// anti-aliasing. The first start on a machine runs the video test, which recommends a mode for the
// machine and writes "kqv.cfg"; a start in a scratch folder makes that file once for the test
// program and the mode is then changed as the options screen changes it. The runs that play a whole
// mission draw at that size: the game they play is the same at any size (the digest says so), and
// the software GL driver draws 640x480 at about half the cost of the video test's choice.
// False when the first start failed.
bool usePlainSettings(const std::string& folder);

}  // namespace testutil
