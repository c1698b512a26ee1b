// An LD_PRELOAD library over the C library's allocator that fails chosen
// allocations of a dynamically linked program, counted from the process's
// first allocation (the loader's and the C++ run-time's included):
//
//   FAIL_ALLOCATION=N         the Nth allocation fails, no other
//   FAIL_ALLOCATIONS_FROM=N   the Nth and every later one fail
//   FAILED_ALLOCATION_MARK=P  the file P is made when the first allocation
//                             is failed, so the caller knows there was an
//                             Nth one at all
//
// Every entry of the allocator counts: malloc, calloc, realloc, the aligned
// ones. free is the C library's own.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

uint64_t fail_at = 0;    // 0: none
uint64_t fail_from = 0;  // 0: none
const char* mark_path = nullptr;
uint64_t count = 0;
bool read_settings = false;
bool marked = false;

uint64_t Number(const char* text) {
  uint64_t value = 0;
  if (text == nullptr) return 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + static_cast<uint64_t>(*text - '0');
  }
  return value;
}

// True when this allocation is to fail. getenv allocates nothing.
bool FailThisOne() {
  if (!read_settings) {
    read_settings = true;
    fail_at = Number(getenv("FAIL_ALLOCATION"));
    fail_from = Number(getenv("FAIL_ALLOCATIONS_FROM"));
    mark_path = getenv("FAILED_ALLOCATION_MARK");
  }
  ++count;
  const bool fail =
      count == fail_at || (fail_from != 0 && count >= fail_from);
  if (fail && !marked && mark_path != nullptr) {
    marked = true;
    const int fd = open(mark_path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
  }
  if (fail) errno = ENOMEM;
  return fail;
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
  return FailThisOne() ? nullptr : __libc_malloc(size);
}

void* calloc(size_t count_of, size_t size) {
  return FailThisOne() ? nullptr : __libc_calloc(count_of, size);
}

void* realloc(void* block, size_t size) {
  return FailThisOne() ? nullptr : __libc_realloc(block, size);
}

void* memalign(size_t alignment, size_t size) {
  return FailThisOne() ? nullptr : __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
  return memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size) {
  void* block = memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *result = block;
  return 0;
}

}  // extern "C"
