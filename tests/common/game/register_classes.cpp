// The game's test programs start with the world's class tables complete, as the program does after
// main_RegisterClasses: the item classes, models and saves they build bind the functions of the
// people, vehicles and ordnance. A test of the registration itself forgets and registers again.
#include "program/main.h"

namespace {
struct GameTestClassTables {
    GameTestClassTables() { main_RegisterClasses(); }
} gameTestClassTables;
}  // namespace
