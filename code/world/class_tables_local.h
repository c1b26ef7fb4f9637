// The builders of the class tables, one a file that holds tables (class.cpp, think.cpp, objdraw.cpp,
// itemdef.cpp, action.cpp), and the built tables' accessor.
#pragma once

struct ClassState;

// The tables of class_State, built on first use.
const ClassState& class_Tables();
void think_BuildTables(ClassState& state);
void objdraw_BuildTables(ClassState& state);
void itemdef_BuildInputTables(ClassState& state);
void action_BuildTable(ClassState& state);
