// The line reader: ReadTextLine over a listing of realistic lines, as the
// counting pass and the copy pass read every listing.
#include <string>

#include "bench_board.h"
#include "fsys/text_reader.h"

namespace trelk::bench {
namespace {

void BM_ReadTextLine(benchmark::State& state) {
  ScratchBoard board;
  const std::string bytes = ListingBytes(ListingLines(static_cast<std::size_t>(state.range(0))));
  board.dir.Write("LISTING", bytes);
  std::int64_t lines = 0;
  for (auto _ : state) {
    TextReader reader(board.fs, "LISTING");
    std::string line;
    while (!reader.AtTextEnd()) {
      reader.ReadTextLine(line);
      benchmark::DoNotOptimize(line.data());
      ++lines;
    }
  }
  state.SetItemsProcessed(lines);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadTextLine)->Arg(1000)->Arg(100000);

}  // namespace
}  // namespace trelk::bench
