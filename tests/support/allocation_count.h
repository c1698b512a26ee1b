// How many blocks the C library's malloc has handed out so far: tests
// compare two readings to show that a stretch of work allocated nothing. The
// program's allocation functions take every block from malloc, so this sees
// them all, and the C library's own allocations besides.
//
// A test program that reads it links nejvetsi_allocation_count, which wraps
// malloc at link time (the linker's --wrap): nothing in the program counts.
#ifndef NEJVETSI_TESTS_SUPPORT_ALLOCATION_COUNT_H_
#define NEJVETSI_TESTS_SUPPORT_ALLOCATION_COUNT_H_

#include <cstdint>

namespace nejvetsi::test_support {

uint64_t AllocationCount();

}  // namespace nejvetsi::test_support

#endif  // NEJVETSI_TESTS_SUPPORT_ALLOCATION_COUNT_H_
