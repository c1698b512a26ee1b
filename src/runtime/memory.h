// The program's allocation functions (the global operator new and delete in
// all their forms) replace the standard library's, so that exhausted memory
// is run-time error 1 rather than std::bad_alloc.
#ifndef NEJVETSI_RUNTIME_MEMORY_H_
#define NEJVETSI_RUNTIME_MEMORY_H_

#include <cstdint>

namespace nejvetsi::runtime {

// How many blocks the allocation functions have handed out on this thread so
// far: tests compare two readings to show that a stretch of work allocated
// nothing.
uint64_t AllocationCount();

}  // namespace nejvetsi::runtime

#endif  // NEJVETSI_RUNTIME_MEMORY_H_
