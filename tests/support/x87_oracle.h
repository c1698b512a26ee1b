// The host's own x87 unit as an oracle for the software arithmetic, on x86
// hosts whose long double is the 80-bit format.
//
// NEJVETSI_HAVE_X87_LONG_DOUBLE (host_long_double.h) is 1 where it exists;
// elsewhere tests should skip (GTEST_SKIP) and say why. Each function runs the
// one x87 instruction named on raw 80-bit operands, in inline assembly so that
// the compiler can neither fold it nor keep a value in another format, and
// returns the result with the six condition flags (the runtime::FpuCondition
// bits) that the instruction raised.
//
// Use an X87Session around the calls: it loads the control word 0x037F (all
// conditions masked, 64-bit precision, round to nearest), which the host's
// default need not be (Windows starts with 53-bit precision), and restores
// the previous one at its end.
#ifndef NEJVETSI_TESTS_SUPPORT_X87_ORACLE_H_
#define NEJVETSI_TESTS_SUPPORT_X87_ORACLE_H_

#include <cstdint>

#include "support/host_long_double.h"
#include "textio/extended.h"

#if NEJVETSI_HAVE_X87_LONG_DOUBLE
namespace nejvetsi::test_support {

template <typename T>
struct X87Result {
  T value;
  uint16_t flags;  // runtime::FpuCondition bits
};

// The FCOM outcome as condition codes C3 C2 C0 of the status word.
enum class X87Ordering : uint8_t { kLess, kEqual, kGreater, kUnordered };

namespace x87_internal {

// The memory image of an 80-bit value (fldt/fstpt).
struct alignas(16) Raw80 {
  uint64_t significand;
  uint16_t sign_exponent;
  uint16_t padding[3];
};

inline Raw80 ToRaw(textio::Extended x) {
  return {x.significand(), x.sign_exponent(), {0, 0, 0}};
}
inline textio::Extended FromRaw(const Raw80& raw) {
  return textio::Extended(raw.sign_exponent, raw.significand);
}

// st(0) = a, st(1) = b, then `instruction` (which leaves its result in
// st(0)); the result is stored and both registers popped. Neither the loads
// of 80-bit values nor their stores raise any condition.
#define NEJVETSI_X87_BINARY(instruction)                \
  Raw80 raw_a = ToRaw(a), raw_b = ToRaw(b), raw_result; \
  uint16_t status;                                      \
  __asm__ volatile(                                     \
      "fnclex\n\t"                                      \
      "fldt %[b]\n\t"                                   \
      "fldt %[a]\n\t" instruction                       \
      "\n\t"                                            \
      "fstpt %[r]\n\t"                                  \
      "fstp %%st(0)\n\t"                                \
      "fnstsw %[s]"                                     \
      : [r] "=m"(raw_result), [s] "=m"(status)          \
      : [a] "m"(raw_a), [b] "m"(raw_b)                  \
      : "st", "st(1)");                                 \
  return { FromRaw(raw_result), static_cast<uint16_t>(status & 0x3F) }

}  // namespace x87_internal

// FADD, FSUB, FMUL, FDIV with a in st(0) as the destination, b in st(1).
inline X87Result<textio::Extended> X87Add(textio::Extended a,
                                          textio::Extended b) {
  using namespace x87_internal;
  NEJVETSI_X87_BINARY("fadd %%st(1), %%st");
}
inline X87Result<textio::Extended> X87Subtract(textio::Extended a,
                                               textio::Extended b) {
  using namespace x87_internal;
  NEJVETSI_X87_BINARY("fsub %%st(1), %%st");
}
inline X87Result<textio::Extended> X87Multiply(textio::Extended a,
                                               textio::Extended b) {
  using namespace x87_internal;
  NEJVETSI_X87_BINARY("fmul %%st(1), %%st");
}
inline X87Result<textio::Extended> X87Divide(textio::Extended a,
                                             textio::Extended b) {
  using namespace x87_internal;
  NEJVETSI_X87_BINARY("fdiv %%st(1), %%st");
}
#undef NEJVETSI_X87_BINARY

// FRNDINT.
inline X87Result<textio::Extended> X87RoundToInteger(textio::Extended a) {
  using namespace x87_internal;
  Raw80 raw_a = ToRaw(a), raw_result;
  uint16_t status;
  __asm__ volatile(
      "fnclex\n\t"
      "fldt %[a]\n\t"
      "frndint\n\t"
      "fstpt %[r]\n\t"
      "fnstsw %[s]"
      : [r] "=m"(raw_result), [s] "=m"(status)
      : [a] "m"(raw_a)
      : "st");
  return {FromRaw(raw_result), static_cast<uint16_t>(status & 0x3F)};
}

// FCOMPP with a in st(0), b in st(1).
inline X87Result<X87Ordering> X87Compare(textio::Extended a,
                                         textio::Extended b) {
  using namespace x87_internal;
  Raw80 raw_a = ToRaw(a), raw_b = ToRaw(b);
  uint16_t status;
  __asm__ volatile(
      "fnclex\n\t"
      "fldt %[b]\n\t"
      "fldt %[a]\n\t"
      "fcompp\n\t"
      "fnstsw %[s]"
      : [s] "=m"(status)
      : [a] "m"(raw_a), [b] "m"(raw_b)
      : "st", "st(1)");
  const uint16_t codes = status & 0x4500;  // C3, C2, C0
  X87Ordering ordering = X87Ordering::kUnordered;
  if (codes == 0x0000) ordering = X87Ordering::kGreater;
  if (codes == 0x0100) ordering = X87Ordering::kLess;
  if (codes == 0x4000) ordering = X87Ordering::kEqual;
  return {ordering, static_cast<uint16_t>(status & 0x3F)};
}

// FILD m64.
inline X87Result<textio::Extended> X87FromInteger(int64_t value) {
  using namespace x87_internal;
  Raw80 raw_result;
  uint16_t status;
  __asm__ volatile(
      "fnclex\n\t"
      "fildll %[v]\n\t"
      "fstpt %[r]\n\t"
      "fnstsw %[s]"
      : [r] "=m"(raw_result), [s] "=m"(status)
      : [v] "m"(value)
      : "st");
  return {FromRaw(raw_result), static_cast<uint16_t>(status & 0x3F)};
}

// FLD m64.
inline X87Result<textio::Extended> X87WidenDouble(uint64_t double_bits) {
  using namespace x87_internal;
  Raw80 raw_result;
  uint16_t status;
  __asm__ volatile(
      "fnclex\n\t"
      "fldl %[v]\n\t"
      "fstpt %[r]\n\t"
      "fnstsw %[s]"
      : [r] "=m"(raw_result), [s] "=m"(status)
      : [v] "m"(double_bits)
      : "st");
  return {FromRaw(raw_result), static_cast<uint16_t>(status & 0x3F)};
}

// FSTP m64.
inline X87Result<uint64_t> X87NarrowToDouble(textio::Extended a) {
  using namespace x87_internal;
  Raw80 raw_a = ToRaw(a);
  uint64_t result;
  uint16_t status;
  __asm__ volatile(
      "fnclex\n\t"
      "fldt %[a]\n\t"
      "fstpl %[r]\n\t"
      "fnstsw %[s]"
      : [r] "=m"(result), [s] "=m"(status)
      : [a] "m"(raw_a)
      : "st");
  return {result, static_cast<uint16_t>(status & 0x3F)};
}

class X87Session {
 public:
  X87Session() {
    __asm__ volatile("fnstcw %0" : "=m"(saved_));
    const uint16_t all_masked = 0x037F;
    __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(all_masked));
  }
  ~X87Session() { __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(saved_)); }
  X87Session(const X87Session&) = delete;
  X87Session& operator=(const X87Session&) = delete;

 private:
  uint16_t saved_;
};

}  // namespace nejvetsi::test_support
#endif  // NEJVETSI_HAVE_X87_LONG_DOUBLE

#endif  // NEJVETSI_TESTS_SUPPORT_X87_ORACLE_H_
