// A shared object that faults on purpose, as a library of the system's
// might: each fault happens inside its own lock, as one inside iconv_open
// happens inside the C library's conversion lock. Code that passed an
// exception out through such a fault would leave the lock held, and the
// next call that takes the lock (ForeignTakeLock) would wait for ever.
#ifndef NEJVETSI_TESTS_RUNTIME_FOREIGN_FAULTS_H_
#define NEJVETSI_TESTS_RUNTIME_FOREIGN_FAULTS_H_

#include <cstdint>

extern "C" {

// Each takes the lock, faults and would release the lock after.
void ForeignReadNull();         // reads address 0
void ForeignDivideByZero();     // an integer division by a volatile zero
void ForeignStackOverflow();    // recurses until the stack runs out

// Takes the lock and releases it.
void ForeignTakeLock();

// An address of the shared object's own code.
uintptr_t ForeignCodeAddress();

}  // extern "C"

#endif  // NEJVETSI_TESTS_RUNTIME_FOREIGN_FAULTS_H_
