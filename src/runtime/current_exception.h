// The exceptions being handled on this thread, innermost first.
//
// An entry lives in the frame of the handler that took the exception
// (exception_handling.h), so keeping the list allocates nothing.
#ifndef NEJVETSI_RUNTIME_CURRENT_EXCEPTION_H_
#define NEJVETSI_RUNTIME_CURRENT_EXCEPTION_H_

#include <cstdint>

#include "runtime/exception_classes.h"

namespace nejvetsi::runtime {

struct CurrentExceptionEntry {
  TObject* object = nullptr;
  uintptr_t raise_address = 0;
  CurrentExceptionEntry* outer = nullptr;
};

// Puts entry in front of the list; it stays there until FinishException or
// LeaveCurrentException takes it off.
void EnterCurrentException(CurrentExceptionEntry* entry);

// Takes the innermost entry off the list and returns its object (nullptr when
// the list is empty). The object is not freed.
TObject* LeaveCurrentException();

// Ends the exception that the running handler took: off the list, and its
// object freed unless it may not be (the two objects made in advance).
void FinishException();

// The innermost exception being handled, nullptr (and 0) when none is.
TObject* CurrentExceptionObject();
uintptr_t CurrentExceptionAddress();

}  // namespace nejvetsi::runtime

#endif  // NEJVETSI_RUNTIME_CURRENT_EXCEPTION_H_
