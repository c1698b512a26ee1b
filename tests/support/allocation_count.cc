#include "support/allocation_count.h"

#include <atomic>
#include <cstddef>

// The linker sends every call of malloc in the test program here, and
// __real_malloc names the C library's own.
extern "C" void* __real_malloc(std::size_t size);

namespace {

// Of every thread: a thread-local count would itself allocate on its first
// use where thread-local storage is emulated (mingw-w64), and so recurse.
// The test programs that read it run one thread. A word wide: lock-free on
// every host, where a 64-bit atomic needs libatomic on the 32-bit ones
// without 64-bit atomic instructions (armel, mipsel).
constinit std::atomic<std::size_t> allocation_count{0};

}  // namespace

extern "C" void* __wrap_malloc(std::size_t size) {
  allocation_count.fetch_add(1, std::memory_order_relaxed);
  return __real_malloc(size);
}

namespace nejvetsi::test_support {

uint64_t AllocationCount() {
  return allocation_count.load(std::memory_order_relaxed);
}

}  // namespace nejvetsi::test_support
