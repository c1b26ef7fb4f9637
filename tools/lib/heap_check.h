// Consistency check of a heap's block chain, lists, counters and search tree, for the tests and
// the heap fuzz target.
#pragma once

#include <string>

struct fastmemmanager;

namespace fixtures {

// Empty when the heap is consistent, else a description of the first fault found.
std::string heap_Check(const fastmemmanager* heap);

}  // namespace fixtures
