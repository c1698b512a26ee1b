// FakeConsoleTest: a gtest fixture whose tests run on a FakeConsole
// (fake_console.h), installed before the test body and removed after it,
// with the console streams closed, IoStatus 0 and TextCodePage UTF-8.
#ifndef NEJVETSI_TESTS_SUPPORT_FAKE_CONSOLE_FIXTURE_H_
#define NEJVETSI_TESTS_SUPPORT_FAKE_CONSOLE_FIXTURE_H_

#include <gtest/gtest.h>

#include "support/fake_console.h"

namespace nejvetsi::test_support {

class FakeConsoleTest : public ::testing::Test {
 protected:
  FakeConsole console_;

 private:
  ScopedFakeConsole installed_{console_};
};

}  // namespace nejvetsi::test_support

#endif  // NEJVETSI_TESTS_SUPPORT_FAKE_CONSOLE_FIXTURE_H_
