// FakeConsoleTest: a gtest fixture whose tests run on a FakeConsole
// (fake_console.h), installed before the test body and removed after it,
// with the console streams closed, IoStatus 0 and TextCodePage UTF-8.
// A test of several cases calls StartAfresh before each one.
#ifndef NEJVETSI_TESTS_SUPPORT_FAKE_CONSOLE_FIXTURE_H_
#define NEJVETSI_TESTS_SUPPORT_FAKE_CONSOLE_FIXTURE_H_

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "runtime/io_status.h"
#include "support/fake_console.h"
#include "textio/text_stream.h"

namespace nejvetsi::test_support {

class FakeConsoleTest : public ::testing::Test {
 protected:
  FakeConsole console_;

  // A new fake in place of console_, and the streams as at the test's start.
  void StartAfresh() {
    console_ = FakeConsole();
    textio::MarkConsoleStreamsClosed();
    runtime::IoStatus = 0;
    textio::TextCodePage = platform::kCodePageUtf8;
  }

 private:
  ScopedFakeConsole installed_{console_};
};

}  // namespace nejvetsi::test_support

#endif  // NEJVETSI_TESTS_SUPPORT_FAKE_CONSOLE_FIXTURE_H_
