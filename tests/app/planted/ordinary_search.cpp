// Linked into the planted-DLL test's second installer only: the program
// loads system DLLs through the ordinary search, as a program that imports
// them does, so the test shows that it can fail. Runs before the
// application object limits the search.
#include "common/system_dll/system_dll.h"

namespace {
struct OrdinarySearch {
    OrdinarySearch() { SysDllSetOrdinarySearchForTests(TRUE); }
};
__attribute__((init_priority(101))) OrdinarySearch g_ordinarySearch;
}
