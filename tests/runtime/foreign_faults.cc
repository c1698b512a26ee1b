#include "runtime/foreign_faults.h"

#include <pthread.h>

namespace {

pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

volatile int sink;
int* volatile null_pointer = nullptr;
// Both volatile: a known dividend lets the compiler do without the divide
// (1 / x needs none).
volatile int one = 1;
volatile int zero = 0;
volatile int stop_depth = -1;

// Out of line, so that the recursion really makes a frame each time.
__attribute__((noinline)) int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth == stop_depth) return 0;
  return Recurse(depth + 1) + frame[0];
}

__attribute__((noinline)) void LocalCode() { sink = 0; }

}  // namespace

extern "C" {

void ForeignReadNull() {
  pthread_mutex_lock(&lock);
  sink = *null_pointer;
  pthread_mutex_unlock(&lock);
}

void ForeignDivideByZero() {
  pthread_mutex_lock(&lock);
  sink = one / zero;
  pthread_mutex_unlock(&lock);
}

void ForeignStackOverflow() {
  pthread_mutex_lock(&lock);
  sink = Recurse(0);
  pthread_mutex_unlock(&lock);
}

void ForeignTakeLock() {
  pthread_mutex_lock(&lock);
  pthread_mutex_unlock(&lock);
}

// Internal, so reached relative to the code: an exported function's address
// taken by the program could be a stub of the program's own.
uintptr_t ForeignCodeAddress() { return reinterpret_cast<uintptr_t>(&LocalCode); }

}  // extern "C"
