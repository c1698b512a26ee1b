// Steps acc = round(acc * 10) of the digit accumulator, one to four of them
// at once, with the very bits of doing them one by one: each rounded by
// itself to a 64-bit significand, to nearest with ties to even
// (RoundKeptBits). Once acc is 2^65 or more a digit added after the product
// rounds back to it, so that a run of digits is a run of these steps.
//
// Used by the digit accumulator (decimal_accumulator.h); not part of the
// interface of textio.
#ifndef NEJVETSI_TEXTIO_TENFOLD_STEPS_H_
#define NEJVETSI_TEXTIO_TENFOLD_STEPS_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "textio/extended_rounding.h"
#include "textio/wide_integer.h"

namespace nejvetsi::textio::internal {

// A significand (top bit set), its biased exponent, and what its steps have
// met since the last report: non-zero after an inexact one.
struct TenfoldAcc {
  uint64_t significand;
  uint32_t exponent;
  uint64_t inexact;
};

// The least significand s for which 10 s has 68 bits rather than 67:
// ceil(2^67 / 10). A step from it on gains 4 places, below it 3.
inline constexpr uint64_t kTenfoldGains4 = 0xCCCCCCCCCCCCCCCDu;

// One step, round(s * 10) for a significand s: the significand of the
// result, the places that the value moved up by, and the bits rounded away,
// at the top of rest. No step carries into a next binade: the one tenfold
// value whose top 64 of 67 bits are all ones, 2^67 - 8, is kept exactly.
struct TenfoldStep {
  uint64_t significand;
  uint32_t places;
  uint64_t rest;
};
constexpr TenfoldStep OneTenfoldStep(Uint128 product) {
  const auto places = static_cast<uint32_t>(3 + (product.high >> 3));
  const uint64_t kept =
      (product.low >> places) | (product.high << (64 - places));
  const uint64_t rest = product.low << (64 - places);
  return {RoundKeptBits(kept, rest, 0), places, rest};
}
constexpr TenfoldStep OneTenfoldStep(uint64_t s) {
  return OneTenfoldStep(MultiplyWidePortable(s, 10));
}
// The same step, its precision condition recorded. 10 s has 67 bits, or 68
// from kTenfoldGains4 on: times 2^58 or 2^57 its top bit is bit 124, and
// the 64 bits from bit 61 up are kept.
inline void TenfoldStepTracked(TenfoldAcc& acc) {
  const uint32_t gains4 = acc.significand >= kTenfoldGains4 ? 1 : 0;
  const Uint128 kept =
      MultiplyAddFromBit(acc.significand, uint64_t{10} << (58 - gains4), 0, 61);
  acc.significand = RoundKeptBits(kept.high, kept.low, 0);
  acc.exponent += 3 + gains4;
  acc.inexact |= kept.low;
}

// The constants of kSteps steps at once (TenfoldSteps).
//
// Let s be the significand, y_j the significand after j steps and A_j the
// places gained by then. Then y_j 2^A_j = Q_j + r_j, where Q_j is the exact
// product of step j scaled by 2^A_(j-1), Q_j = 10 (Q_(j-1) + r_(j-1)), Q_1 =
// 10 s, and r_j the small amount that its rounding added. So
//
//   Q_k = 10^k s + c, c = sum over j < k of 10^(k-j) r_j,
//
// and since scaling by a power of two leaves the top 64 bits and whether any
// bit below them is set as they were, rounding Q_k once at its top 64 bits
// gives step k's very bits.
//
// r_j depends only on the bits of Q_j up to its last kept place, that is on
// Q_j mod 2^(A_j + 1), and on A_j. Q_j mod 2^(A_j + 1) is fixed by s mod
// 2^(A_j + 1 - j) (10^j s = 2^j 5^j s) and the earlier r. A step that gains 4
// leaves y below 2^64 * 10 / 16, and the next two then gain 3 (the first
// leaves y below 2^64 * 0.79), so of the first three steps at most one gains
// 4: A_j <= 3 j + 1 for j <= 3, and s mod 2^(2k) fixes every r_j for j < k.
//
// Which steps gain 4 depends on s: step j does when y_(j-1) is at least
// kTenfoldGains4. Where the steps before it gain the same, y_(j-1) grows
// with s, and so reaches that bound at one significand at most. These
// significands, for the steps 1 to k, cut the significands into ranges, in
// each of which every step gains the same: A_k, the bit length of Q_k, is
// the range's. The table of the corrections has the range and s mod 2^(2k)
// for its index.
template <int kSteps>
struct TenfoldConstants {
  static_assert(kSteps >= 1 && kSteps <= 4);
  static constexpr uint64_t kMultiplier = kSteps == 1   ? 10
                                          : kSteps == 2 ? 100
                                          : kSteps == 3 ? 1000
                                                        : 10000;
  static constexpr int kLowBits = kSteps == 1 ? 0 : 2 * kSteps;
  static constexpr uint64_t kLowMask = (uint64_t{1} << kLowBits) - 1;

  // y_j for a significand s, j steps on, and the places gained.
  static constexpr TenfoldStep After(uint64_t s, int steps) {
    TenfoldStep after = {s, 0, 0};
    for (int j = 0; j < steps; ++j) {
      const TenfoldStep step = OneTenfoldStep(after.significand);
      after = {step.significand, after.places + step.places,
               after.rest | step.rest};
    }
    return after;
  }

  // The significands at which the gain of one of the steps changes, sorted,
  // so that the number of them that a significand reaches names its range:
  // found by halving, range by range.
  struct Cuts {
    std::array<uint64_t, 8> at{};
    size_t count = 0;
  };
  static constexpr Cuts MakeCuts() {
    Cuts cuts;
    for (int j = 1; j <= kSteps; ++j) {
      Cuts next = cuts;
      for (size_t range = 0; range <= cuts.count; ++range) {
        uint64_t low = range == 0 ? uint64_t{1} << 63 : cuts.at[range - 1];
        uint64_t high = range == cuts.count ? ~uint64_t{0} : cuts.at[range] - 1;
        const auto gains4 = [j](uint64_t s) {
          return After(s, j - 1).significand >= kTenfoldGains4;
        };
        if (gains4(low) || !gains4(high)) continue;
        while (low + 1 < high) {  // gains4(low) is false, gains4(high) true
          const uint64_t middle = low + (high - low) / 2;
          (gains4(middle) ? high : low) = middle;
        }
        next.at[next.count++] = high;  // no constant beyond 8
      }
      for (size_t i = 1; i < next.count; ++i) {
        for (size_t k = i; k > 0 && next.at[k] < next.at[k - 1]; --k) {
          const uint64_t swap = next.at[k];
          next.at[k] = next.at[k - 1];
          next.at[k - 1] = swap;
        }
      }
      cuts = next;
    }
    return cuts;
  }
  static constexpr Cuts kCuts = MakeCuts();
  static constexpr size_t kRanges = kCuts.count + 1;

  // The range of a significand by its top bits: a bucket of the
  // significands with the same top kBucketBits bits holds one cut at most,
  // so that the range is the bucket's first one, or the next from its cut
  // on. kBucketBits is the fewest bits that do that.
  static constexpr int FewestBucketBits() {
    for (int bits = 1;; ++bits) {
      bool apart = true;
      for (size_t i = 1; i < kCuts.count; ++i) {
        apart = apart && (kCuts.at[i] >> (64 - bits)) !=
                             (kCuts.at[i - 1] >> (64 - bits));
      }
      if (apart) return bits;
    }
  }
  static constexpr int kBucketBits = FewestBucketBits();
  // Indexed by the top kBucketBits bits (the lower half, whose top bit is
  // clear, is not used): the last significand before the bucket's cut (all
  // ones when it holds none), and its first range. Apart, as all the tables
  // here, so that each is read with its index scaled by the addressing.
  using BucketTable = std::array<uint64_t, (size_t{1} << kBucketBits)>;
  static constexpr BucketTable MakeBucketTable(bool ranges) {
    BucketTable table{};
    for (size_t b = table.size() / 2; b < table.size(); ++b) {
      const uint64_t first = uint64_t{b} << (64 - kBucketBits);
      const uint64_t last = first | (~uint64_t{0} >> kBucketBits);
      size_t range = 0;
      while (range < kCuts.count && kCuts.at[range] <= first) ++range;
      const bool cut = range < kCuts.count && kCuts.at[range] <= last;
      table[b] = ranges ? range : cut ? kCuts.at[range] - 1 : ~uint64_t{0};
    }
    return table;
  }
  static constexpr BucketTable kLastBeforeCut = MakeBucketTable(false);
  static constexpr BucketTable kFirstRange = MakeBucketTable(true);

  static constexpr uint64_t FirstOf(size_t range) {
    return range == 0 ? uint64_t{1} << 63 : kCuts.at[range - 1];
  }
  static constexpr uint64_t LastOf(size_t range) {
    return range == kRanges - 1 ? ~uint64_t{0} : kCuts.at[range] - 1;
  }

  // What TenfoldSteps keeps of a range: Q_k has 64 + places bits, and is
  // formed times 2^(61 - places), so that its top bit is bit 124 of the
  // product for every range: the multiplier, 10^k 2^(61 - places).
  static constexpr std::array<uint32_t, kRanges> MakePlaces() {
    std::array<uint32_t, kRanges> places{};
    for (size_t range = 0; range < kRanges; ++range) {
      places[range] = After(FirstOf(range), kSteps).places;
    }
    return places;
  }
  static constexpr std::array<uint32_t, kRanges> kPlaces = MakePlaces();
  static constexpr std::array<uint64_t, kRanges> MakeMultipliers() {
    std::array<uint64_t, kRanges> multipliers{};
    for (size_t range = 0; range < kRanges; ++range) {
      multipliers[range] = kMultiplier << (61 - kPlaces[range]);
    }
    return multipliers;
  }
  static constexpr std::array<uint64_t, kRanges> kMultipliers =
      MakeMultipliers();
  static constexpr uint32_t MostPlaces() {
    uint32_t most = 0;
    for (const uint32_t places : kPlaces) most = places > most ? places : most;
    return most;
  }

  // The steps one by one from s: their result, the places they gained, and
  // the addend for s, made on the way: Q_k = 10^k (s - 2) + (c + 2 10^k),
  // both terms positive (c is 19520 at most, for four steps), the second
  // times 2^(61 - places) like the first.
  struct Walk {
    uint64_t significand;
    uint32_t places;
    uint64_t addend;
  };
  static constexpr Walk WalkFrom(uint64_t s) {
    const TenfoldStep before_last = After(s, kSteps - 1);
    const TenfoldStep last = OneTenfoldStep(before_last.significand);
    const uint32_t places = before_last.places + last.places;
    // Q_k - 10^k s, in the low words, where it is whole.
    const uint64_t q_low = (before_last.significand * 10) << before_last.places;
    const auto c =
        static_cast<int64_t>(q_low - MultiplyWidePortable(s, kMultiplier).low);
    const auto addend =
        static_cast<uint64_t>(c + 2 * static_cast<int64_t>(kMultiplier));
    return {last.significand, places, addend << (61 - places)};
  }

  // The rule of TenfoldSteps: Q_k times 2^(61 - places), whose top bit is
  // bit 124, rounded at the 64 bits from bit 61 up.
  static constexpr uint64_t ByProduct(uint64_t s, uint64_t multiplier,
                                      uint64_t addend) {
    const Uint128 kept = MultiplyAddFromBit(s - 2, multiplier, addend, 61);
    return RoundKeptBits(kept.high, kept.low, 0);
  }

  // Each addend made from the least significand of its range with its low
  // bits. For it, the greatest and one between, the steps one by one and the
  // rule of TenfoldSteps must agree, in the result, the places and the addend
  // (else this is no constant): a check of the premises at every entry.
  // For four steps the tables take some 10 KB, nearly all of it addends.
  static constexpr std::array<uint64_t, (kRanges << kLowBits)> MakeAddends() {
    std::array<uint64_t, (kRanges << kLowBits)> addends{};
    for (size_t range = 0; range < kRanges; ++range) {
      const uint64_t first = FirstOf(range);
      const uint64_t last = LastOf(range);
      for (uint64_t low = 0; low <= kLowMask; ++low) {
        const uint64_t lowest = first + ((low - first) & kLowMask);
        const uint64_t highest = last - ((last - low) & kLowMask);
        const uint64_t between =
            lowest + (((highest - lowest) / 2) & ~kLowMask);
        const uint64_t addend = WalkFrom(lowest).addend;
        for (const uint64_t s : {lowest, between, highest}) {
          const Walk walk = WalkFrom(s);
          if (lowest > highest || walk.addend != addend ||
              walk.places != kPlaces[range] ||
              ByProduct(s, kMultipliers[range], addend) != walk.significand) {
            throw "steps at once that differ from steps one by one";
          }
        }
        addends[(range << kLowBits) | low] = addend;
      }
    }
    return addends;
  }
  static constexpr std::array<uint64_t, (kRanges << kLowBits)> kAddends =
      MakeAddends();
};

// acc = round(... round(acc * 10) ... * 10), kSteps times, by one product
// and one rounding (TenfoldConstants). The precision condition of the steps
// is not recorded: the caller knows it already.
template <int kSteps>
class TenfoldSteps {
  using Constants = TenfoldConstants<kSteps>;

 public:
  // The most places the steps add to the exponent: from an exponent of at
  // most 7FFE - kMostPlaces they need no range check.
  static constexpr uint32_t kMostPlaces = Constants::MostPlaces();

  static void Apply(TenfoldAcc& acc) {
    const uint64_t s = acc.significand;
    const uint64_t bucket = s >> (64 - Constants::kBucketBits);
    const uint64_t range = Constants::kFirstRange[bucket] +
                           (s > Constants::kLastBeforeCut[bucket] ? 1 : 0);
    acc.significand = Constants::ByProduct(
        s, Constants::kMultipliers[range],
        Constants::kAddends[(range << Constants::kLowBits) |
                            (s & Constants::kLowMask)]);
    acc.exponent += Constants::kPlaces[range];
  }
};

}  // namespace nejvetsi::textio::internal

#endif  // NEJVETSI_TEXTIO_TENFOLD_STEPS_H_
