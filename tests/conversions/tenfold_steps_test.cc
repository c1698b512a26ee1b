// Steps by ten at once against the general Multiply by ten, one at a time,
// bit for bit: around every cut between the ranges of their tables, every
// bucket boundary, the ends of the significands, and at random.
#include "textio/tenfold_steps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/fpu.h"
#include "support/extended_text.h"
#include "support/operand_generator.h"
#include "textio/extended_arithmetic.h"

namespace nejvetsi::textio::internal {
namespace {

using test_support::ExtendedText;

// Far from both ends of the range.
constexpr uint32_t kExponent = Extended::kExponentBias + 100;

class TenfoldStepsTest : public ::testing::Test {
 protected:
  void SetUp() override { runtime::ResetFpu(); }
  void TearDown() override { runtime::ResetFpu(); }
};

// The significands worth trying for kSteps at once.
template <int kSteps>
std::vector<uint64_t> Significands() {
  using Constants = TenfoldConstants<kSteps>;
  std::vector<uint64_t> around = {uint64_t{1} << 63, ~uint64_t{0}};
  for (size_t i = 0; i < Constants::kCuts.count; ++i) {
    around.push_back(Constants::kCuts.at[i]);
  }
  for (uint64_t b = 1; b < (uint64_t{1} << (Constants::kBucketBits - 1)); ++b) {
    around.push_back((uint64_t{1} << 63) |
                     (b << (64 - Constants::kBucketBits)));
  }
  std::vector<uint64_t> out;
  for (const uint64_t at : around) {
    // Every pattern of the low bits the tables are indexed by, both sides,
    // within the significands.
    const uint64_t first =
        at - (uint64_t{1} << 63) < 300 ? uint64_t{1} << 63 : at - 300;
    const uint64_t last = ~uint64_t{0} - at < 300 ? ~uint64_t{0} : at + 300;
    for (uint64_t s = first; s != last; ++s) out.push_back(s);
  }
  test_support::OperandGenerator random(1000 + kSteps);
  for (int i = 0; i < 100000; ++i) {
    out.push_back(i % 2 == 0 ? random.Significand()
                             : random.Next() | (uint64_t{1} << 63));
  }
  return out;
}

template <int kSteps>
void ExpectSameAsOneByOne() {
  int mismatches = 0;
  for (const uint64_t s : Significands<kSteps>()) {
    if ((s >> 63) == 0) continue;  // a generator's denormal pattern
    TenfoldAcc acc = {s, kExponent, 0};
    TenfoldSteps<kSteps>::Apply(acc);
    Extended expected(static_cast<uint16_t>(kExponent), s);
    for (int step = 0; step < kSteps; ++step) {
      expected = Multiply(expected, FromUnsigned(10));
    }
    const Extended actual(static_cast<uint16_t>(acc.exponent), acc.significand);
    if (actual != expected && ++mismatches <= 5) {
      ADD_FAILURE() << kSteps << " steps from " << std::hex << s
                    << ": expected " << ExtendedText(expected) << ", got "
                    << ExtendedText(actual);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(TenfoldStepsTest, OneStep) { ExpectSameAsOneByOne<1>(); }
TEST_F(TenfoldStepsTest, TwoStepsAtOnce) { ExpectSameAsOneByOne<2>(); }
TEST_F(TenfoldStepsTest, ThreeStepsAtOnce) { ExpectSameAsOneByOne<3>(); }
TEST_F(TenfoldStepsTest, FourStepsAtOnce) { ExpectSameAsOneByOne<4>(); }

// The step that records its precision condition: the same bits, and the
// condition exactly when Multiply reports one.
TEST_F(TenfoldStepsTest, TrackedStepRecordsWhatMultiplyReports) {
  int mismatches = 0;
  for (const uint64_t s : Significands<1>()) {
    if ((s >> 63) == 0) continue;
    TenfoldAcc acc = {s, kExponent, 0};
    TenfoldStepTracked(acc);
    runtime::ResetFpu();
    const Extended expected = Multiply(
        Extended(static_cast<uint16_t>(kExponent), s), FromUnsigned(10));
    const bool inexact =
        (runtime::CurrentFpu().status_flags & runtime::kPrecision) != 0;
    const Extended actual(static_cast<uint16_t>(acc.exponent), acc.significand);
    if ((actual != expected || (acc.inexact != 0) != inexact) &&
        ++mismatches <= 5) {
      ADD_FAILURE() << "from " << std::hex << s << ": expected "
                    << ExtendedText(expected) << " inexact " << inexact
                    << ", got " << ExtendedText(actual) << " inexact "
                    << acc.inexact;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace nejvetsi::textio::internal
