// The game's test programs run the game commands, the characters and the world tick as the program
// does: the game-command record is filled with the program's calls
// before any test starts. A test that wants fakes fills the record itself and puts the program's
// calls back when it ends.
#include <gtest/gtest.h>

#include "program/game_commands.h"

namespace {
class GameRecordsInstalled : public ::testing::Environment {
public:
    void SetUp() override { program_InstallGameCommands(); }
};
const ::testing::Environment* const gameRecordsEnv = ::testing::AddGlobalTestEnvironment(new GameRecordsInstalled);
}  // namespace
