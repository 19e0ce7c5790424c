// PictureField in the pictures the header files, banners and summary lines
// use, and NumberText, which the status screen's line counters call for every
// line copied.
#include <cstdint>
#include <string_view>

#include "base/text_rules.h"
#include "bench_board.h"

namespace trelk::bench {
namespace {

constexpr std::string_view kPictures[] = {"####", "#####", "############,", "############,        ",
                                          "############, "};

void BM_PictureFieldInteger(benchmark::State& state) {
  std::int32_t value = 1;
  for (auto _ : state) {
    for (std::string_view picture : kPictures) {
      benchmark::DoNotOptimize(PictureField(value, picture));
    }
    // Values of every width, up to 10 digits.
    value = static_cast<std::int32_t>((static_cast<std::int64_t>(value) * 7 + 13) % 2000000000);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(kPictures)));
}
BENCHMARK(BM_PictureFieldInteger);

void BM_PictureFieldSingle(benchmark::State& state) {
  float value = 1;
  for (auto _ : state) {
    for (std::string_view picture : kPictures) {
      benchmark::DoNotOptimize(PictureField(value, picture));
    }
    value = value * 3.5f + 0.25f;
    if (value > 1e9f) value = 1;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(kPictures)));
}
BENCHMARK(BM_PictureFieldSingle);

// The counters show whole numbers that grow by one.
void BM_NumberTextCounter(benchmark::State& state) {
  float line = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(NumberText(line));
    line += 1;
    if (line > 1e6f) line = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumberTextCounter);

void BM_NumberTextFraction(benchmark::State& state) {
  float value = 0.001f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(NumberText(value));
    value *= 1.37f;
    if (value > 1e12f) value = 0.001f;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumberTextFraction);

}  // namespace
}  // namespace trelk::bench
