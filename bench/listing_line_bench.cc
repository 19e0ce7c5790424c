// FieldValue and the two file-line tests, on the fields and lines of a
// realistic listing: the work done for every line of every listing.
#include <string>
#include <string_view>
#include <vector>

#include "bench_board.h"
#include "report/listing_line.h"

namespace trelk::bench {
namespace {

// The fields FieldValue reads: sizes (columns 15 to 21) and dates or status
// words (24 to 31) of file lines, and the same columns of other lines.
std::vector<std::string> Fields(int columns_from, int width) {
  std::vector<std::string> fields;
  for (const std::string& line : ListingLines(4096)) {
    fields.emplace_back(LineColumns(line, columns_from, width));
  }
  return fields;
}

void BM_FieldValueSize(benchmark::State& state) {
  const std::vector<std::string> fields = Fields(15, 7);
  for (auto _ : state) {
    for (const std::string& field : fields) benchmark::DoNotOptimize(FieldValue(field));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(fields.size()));
}
BENCHMARK(BM_FieldValueSize);

void BM_FieldValueDate(benchmark::State& state) {
  const std::vector<std::string> fields = Fields(24, 8);
  for (auto _ : state) {
    for (const std::string& field : fields) benchmark::DoNotOptimize(FieldValue(field));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(fields.size()));
}
BENCHMARK(BM_FieldValueDate);

// The less common forms: signs, points, exponents, blanks between digits,
// base 16 and base 8.
void BM_FieldValueForms(benchmark::State& state) {
  const std::vector<std::string> fields = {"  -12.5E3", "1 234", "1,234",   "&H1F", "&O17",
                                           "   .5D-2",  "+7",    "DELETED", "",     "12-31-90"};
  for (auto _ : state) {
    for (const std::string& field : fields) benchmark::DoNotOptimize(FieldValue(field));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(fields.size()));
}
BENCHMARK(BM_FieldValueForms);

void BM_FileLineStatus(benchmark::State& state) {
  const std::vector<std::string> lines = ListingLines(4096);
  for (auto _ : state) {
    for (const std::string& line : lines) benchmark::DoNotOptimize(FileLineStatus(line));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(BM_FileLineStatus);

void BM_IsFirstFileLine(benchmark::State& state) {
  const std::vector<std::string> lines = ListingLines(4096);
  for (auto _ : state) {
    for (const std::string& line : lines) benchmark::DoNotOptimize(IsFirstFileLine(line));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(BM_IsFirstFileLine);

}  // namespace
}  // namespace trelk::bench
