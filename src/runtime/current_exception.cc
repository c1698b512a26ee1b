/*
 * Keeps a per-thread stack of handled exceptions by linking entries that the callers own, so an
 * entry must outlive its place in the list.
 */
#include "runtime/current_exception.h"

namespace nejvetsi::runtime {
namespace {

thread_local CurrentExceptionEntry* innermost = nullptr;

}  // namespace

void EnterCurrentException(CurrentExceptionEntry* entry) {
  // Read before innermost changes, or the entry would link to itself.
  entry->outer = innermost;
  innermost = entry;
}

TObject* LeaveCurrentException() {
  CurrentExceptionEntry* entry = innermost;
  if (entry == nullptr) return nullptr;
  innermost = entry->outer;
  entry->outer = nullptr;
  return entry->object;
}

void FinishException() { FreeObject(LeaveCurrentException()); }

TObject* CurrentExceptionObject() {
  return innermost != nullptr ? innermost->object : nullptr;
}

uintptr_t CurrentExceptionAddress() {
  return innermost != nullptr ? innermost->raise_address : 0;
}

}  // namespace nejvetsi::runtime
