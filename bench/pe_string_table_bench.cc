// The string-table reader on files crowded with sections and block entries:
// its time must grow in proportion to the file, not to sections times blocks.
//
//   build/release/bench/pe_string_table_bench
#include <benchmark/benchmark.h>

#include "platform/pe/pe_string_table.h"
#include "resources/pe_image_builder.h"

namespace {

// range(0) sections and as many block entries; the last, 65,535 of each, is
// the most a file can hold.
void BM_ParseCrowdedFile(benchmark::State& state) {
  const auto count = static_cast<uint32_t>(state.range(0));
  const std::vector<uint8_t> file =
      nejvetsi::test_support::BuildCrowdedPeImage(count, count, false);
  for (auto _ : state) {
    auto table = nejvetsi::platform::pe::PeStringTable::Parse(file);
    if (!table) state.SkipWithError("the file does not parse");
    benchmark::DoNotOptimize(table);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(file.size()));
  state.SetComplexityN(count);
}
BENCHMARK(BM_ParseCrowdedFile)
    ->RangeMultiplier(4)
    ->Range(1024, 65535)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
