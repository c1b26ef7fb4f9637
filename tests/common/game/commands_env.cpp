// The game's test programs run the game commands and the characters as the program does: the
// game-command record is filled with the program's calls before any test starts. A test that wants
// fakes fills the record itself and puts the program's calls back when it ends.
#include <gtest/gtest.h>

#include "program/game_commands.h"

namespace {
class GameCommandsInstalled : public ::testing::Environment {
public:
    void SetUp() override { program_InstallGameCommands(); }
};
const ::testing::Environment* const gameCommandsEnv = ::testing::AddGlobalTestEnvironment(new GameCommandsInstalled);
}  // namespace
