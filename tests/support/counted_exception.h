// An exception class that counts its frees, so that a test sees who frees
// an exception object, and when:
//
//   int frees = 0;
//   RaiseObject(new CountedException(&frees), 0);   ... frees == 1 once done
#ifndef NEJVETSI_TESTS_SUPPORT_COUNTED_EXCEPTION_H_
#define NEJVETSI_TESTS_SUPPORT_COUNTED_EXCEPTION_H_

#include "runtime/exception_classes.h"

namespace nejvetsi::test_support {

class CountedException : public runtime::Exception {
 public:
  static constexpr runtime::ClassInfo kClass{"CountedException",
                                             &runtime::Exception::kClass};
  explicit CountedException(int* frees)
      : Exception(u"counted"), frees_(frees) {}
  ~CountedException() override { ++*frees_; }
  const runtime::ClassInfo& ClassType() const override { return kClass; }

 private:
  int* frees_;
};

}  // namespace nejvetsi::test_support

#endif  // NEJVETSI_TESTS_SUPPORT_COUNTED_EXCEPTION_H_
