// The cross-host sweep: a fixed sequence of operations over every extended
// operation, both conversions and the status flags, each written as one line
// of text (operands, result and flags in hex, or the trap it raised), and
// the lines folded into one digest. The arithmetic is software so that every
// host gives the same bits; the digest checked into digest.txt is the proof,
// on every host the build supports.
//
// Where the digest differs, NEJVETSI_SWEEP_LINES=FILE writes the lines, so
// that the first differing one can be found against a host that agrees.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "runtime/fpu.h"
#include "runtime/system_exception.h"
#include "support/extended_text.h"
#include "support/operand_generator.h"
#include "textio/extended_arithmetic.h"
#include "textio/format_real.h"
#include "textio/powers_of_ten.h"
#include "textio/text_to_extended.h"

namespace nejvetsi::textio {
namespace {

using test_support::ExtendedText;
using test_support::OperandGenerator;
using Relation = OperandGenerator::Relation;

constexpr int kPairRounds = 24000;   // five operations each
constexpr int kUnaryRounds = 12000;  // five operations each
constexpr int kTokens = 15000;
constexpr int kFormats = 15000;

// All conditions masked: the default results and the sticky flags.
constexpr uint16_t kAllMasked = 0x137F;

std::string Hex(uint64_t value, int digits) {
  std::string text(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) {
    text[static_cast<size_t>(i)] = "0123456789ABCDEF"[value & 0xF];
  }
  return text;
}

// FNV-1a, 64 bits, over every line and its end.
class Digest {
 public:
  void Add(const std::string& line) {
    for (const char c : line) Byte(static_cast<uint8_t>(c));
    Byte('\n');
    ++lines_;
  }
  uint64_t value() const { return hash_; }
  int lines() const { return lines_; }

 private:
  void Byte(uint8_t byte) { hash_ = (hash_ ^ byte) * 0x100000001B3u; }
  uint64_t hash_ = 0xCBF29CE484222325u;
  int lines_ = 0;
};

class Sweep {
 public:
  Sweep() : random_(0x5EED0F11057u) {
    if (const char* path = std::getenv("NEJVETSI_SWEEP_LINES")) {
      lines_ = std::fopen(path, "wb");
    }
  }
  ~Sweep() {
    if (lines_ != nullptr) std::fclose(lines_);
  }

  void Run() {
    for (int i = 0; i < kPairRounds; ++i) PairRound();
    for (int i = 0; i < kUnaryRounds; ++i) UnaryRound();
    for (int i = 0; i < kTokens; ++i) Token();
    for (int i = 0; i < kFormats; ++i) Format();
  }

  const Digest& digest() const { return digest_; }

 private:
  // Runs one operation from cleared flags under a control word chosen here:
  // mostly all masked, now and then the start-up one, whose unmasked
  // conditions trap. The line ends with the flags, or the trap's code.
  template <typename Operation>
  void Line(std::string head, Operation operation) {
    runtime::FpuState& fpu = runtime::CurrentFpu();
    fpu.control_word =
        random_.Chance(75) ? kAllMasked : runtime::kStartupControlWord;
    fpu.status_flags = 0;
    head += " cw " + Hex(runtime::CurrentFpu().control_word, 4) + " = ";
    try {
      head += operation();
    } catch (const runtime::SystemExceptionSignal& signal) {
      head += "trap " + Hex(signal.record().code, 8);
    }
    head += " flags " + Hex(runtime::CurrentFpu().status_flags, 2);
    runtime::ResetFpu();
    digest_.Add(head);
    if (lines_ != nullptr) std::fprintf(lines_, "%s\n", head.c_str());
  }

  static std::string Text(Extended x) { return ExtendedText(x); }

  void PairRound() {
    const std::pair<Extended, Extended> sum = random_.Pair(Relation::kAdd);
    const Extended a = sum.first, b = sum.second;
    const std::string ab = Text(a) + " " + Text(b);
    Line("add " + ab, [&] { return Text(Add(a, b)); });
    Line("sub " + ab, [&] { return Text(Subtract(a, b)); });
    Line("cmp " + ab,
         [&] { return std::to_string(static_cast<int>(Compare(a, b))); });
    const std::pair<Extended, Extended> product =
        random_.Pair(Relation::kMultiply);
    const Extended c = product.first, d = product.second;
    Line("mul " + Text(c) + " " + Text(d),
         [&] { return Text(Multiply(c, d)); });
    const std::pair<Extended, Extended> quotient =
        random_.Pair(Relation::kDivide);
    const Extended e = quotient.first, f = quotient.second;
    Line("div " + Text(e) + " " + Text(f), [&] { return Text(Divide(e, f)); });
  }

  // A double's bits, biased to the specials and the edges of its range.
  uint64_t DoubleBits() {
    const uint64_t sign = random_.Chance(50) ? uint64_t{1} << 63 : 0;
    const uint64_t fraction = random_.Next() >> 12;
    uint64_t exponent = random_.Below(2048);
    switch (random_.Below(6)) {
      case 0:
        exponent = 0;  // zero or subnormal
        break;
      case 1:
        exponent = 2047;  // infinity or NaN
        break;
      default:
        break;
    }
    return sign | exponent << 52 | (random_.Chance(10) ? 0 : fraction);
  }

  void UnaryRound() {
    const Extended a = random_.Any();
    Line("rnd " + Text(a), [&] { return Text(RoundToInteger(a)); });
    Line("nar " + Text(a), [&] { return Hex(NarrowToDouble(a), 16); });
    const uint64_t bits = DoubleBits();
    Line("wid " + Hex(bits, 16), [&] { return Text(WidenDouble(bits)); });
    // Negated as unsigned: the draw may be the most negative integer.
    const uint64_t magnitude = random_.Next() >> random_.Below(64);
    const int64_t signed_integer =
        static_cast<int64_t>(random_.Chance(50) ? 0 - magnitude : magnitude);
    Line("int " + Hex(static_cast<uint64_t>(signed_integer), 16),
         [&] { return Text(FromInteger(signed_integer)); });
    const int32_t power = static_cast<int32_t>(random_.Below(10001)) - 5000;
    Line("p10 " + Text(a) + " " + std::to_string(power),
         [&] { return Text(ScaleByPowerOfTen(a, power)); });
  }

  std::string Digits(uint32_t count) {
    std::string run;
    for (uint32_t i = 0; i < count; ++i) {
      run += static_cast<char>('0' + random_.Below(10));
    }
    return run;
  }
  uint32_t DigitCount() {
    switch (random_.Below(6)) {
      case 0:
        return 0;
      case 1:
        return 20 + random_.Below(60);  // past 64 bits and the 64-byte token
      default:
        return 1 + random_.Below(19);
    }
  }

  // A number token of any shape the grammar allows, now and then one that
  // it does not.
  void Token() {
    std::string token;
    if (random_.Chance(30)) token += random_.Chance(50) ? '-' : '+';
    token += Digits(DigitCount());
    if (random_.Chance(50)) token += "." + Digits(DigitCount());
    if (random_.Chance(50)) {
      token += random_.Chance(50) ? 'E' : 'e';
      if (random_.Chance(50)) token += random_.Chance(50) ? '-' : '+';
      token +=
          random_.Chance(10) ? Digits(6) : std::to_string(random_.Below(5000));
    }
    if (random_.Chance(5) && !token.empty()) {
      token[random_.Below(static_cast<uint32_t>(token.size()))] =
          "x.+-e "[random_.Below(6)];
    }
    Line("txt " + token, [&] {
      const TextToExtendedResult result = TextToExtended(
          reinterpret_cast<const uint8_t*>(token.data()), token.size());
      return Text(result.value) + (result.valid ? " valid" : " invalid");
    });
  }

  // Every width and decimals that lead to a different text: the exponent
  // form (negative decimals) over widths that give 2 to 18 digits and past
  // both bounds, the fixed form from 0 to the most decimals and beyond.
  void Format() {
    Extended x = random_.Any();
    if (random_.Chance(40)) {
      // The magnitudes people write, near 10^-25 .. 10^45.
      x = Extended(static_cast<uint16_t>((x.sign_exponent() & 0x8000) |
                                         (16383 - 85 + random_.Below(235))),
                   x.significand() | Extended::kIntegerBit);
    }
    // The encodings the unit itself rejects (unnormals, pseudo-NaNs and
    // pseudo-infinities: exponent set, integer bit clear) are no value any
    // operation makes, and their text is not defined: they get the bit.
    if ((x.sign_exponent() & 0x7FFF) != 0) {
      x = Extended(x.sign_exponent(), x.significand() | Extended::kIntegerBit);
    }
    const int32_t width = static_cast<int32_t>(random_.Below(32)) - 2;
    int32_t decimals = 0;
    switch (random_.Below(4)) {
      case 0:
        decimals = -1 - static_cast<int32_t>(random_.Below(3));
        break;
      case 1:
        decimals = static_cast<int32_t>(random_.Below(230));
        break;
      default:
        decimals = static_cast<int32_t>(random_.Below(21));
        break;
    }
    Line("fmt " + Text(x) + " " + std::to_string(width) + " " +
             std::to_string(decimals),
         [&] {
           char text[kMaxRealTextLength];
           const size_t length = FormatReal(x, width, decimals, text);
           return std::string(text, length);
         });
  }

  OperandGenerator random_;
  Digest digest_;
  FILE* lines_ = nullptr;
};

TEST(CrossHostSweepTest, DigestIsTheCheckedInOne) {
  Sweep sweep;
  sweep.Run();
  const std::string got = std::to_string(sweep.digest().lines()) + " " +
                          Hex(sweep.digest().value(), 16);
  EXPECT_EQ(got, NEJVETSI_SWEEP_DIGEST)
      << "the lines differ from the checked-in sweep (tests/sweep/digest.txt);"
         " NEJVETSI_SWEEP_LINES=FILE writes them for a comparison";
}

}  // namespace
}  // namespace nejvetsi::textio
