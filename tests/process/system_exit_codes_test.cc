#include "runtime/system_exception_classes.h"

#include <gtest/gtest.h>

namespace nejvetsi::runtime {
namespace {

TEST(SystemExitCodesTest, EveryRowAndAnOtherCode) {
  // Several codes may share a number, as 0xC0000094 and 0xC000008E do with 200; zero and
  // 0xE0000001 both expect 255.
  const struct {
    uint32_t system_code;
    int32_t run_error_code;
  } cases[] = {
      {0xC0000094, 200}, {0xC000008E, 200}, {0xC000008C, 201},
      {0xC00000FD, 202}, {0xC0000091, 205}, {0xC0000093, 206},
      {0xC000008D, 206}, {0xC0000090, 207}, {0xC000008F, 207},
      {0xC0000092, 207}, {0xC0000095, 215}, {0xC0000005, 216},
      {0xC000013A, 217}, {0xC0000096, 218}, {0xC000001D, 255},
      {0x00000000, 255}, {0xE0000001, 255},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunErrorCodeOfSystemCode(c.system_code), c.run_error_code)
        << std::hex << c.system_code;
  }
}

}  // namespace
}  // namespace nejvetsi::runtime
