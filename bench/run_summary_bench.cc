// The summary's JSON text for a board the size of summary_bench.sh's big one
// (24 conferences of about 94 directories, three files written each): the
// work done once at the end of a run with --summary.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "report/run_record.h"

namespace trelk::bench {
namespace {

// Builds 24 * 94 = 2256 directory entries, nested in their conferences, while the 2256 * 3 = 6768
// output records go into one flat list on the summary itself.
RunRecord BigSummary() {
  RunRecord summary;
  summary.configuration = "TRELK.CNF";
  summary.options = {{"MakeBulletin", true}, {"MakeAllFiles", true}, {"KeepBackups", true}};
  summary.user = RunRecordUser{"bbs", 1001, true};
  const std::string host = "/srv/bbs/board/FILES/";
  for (int c = 1; c <= 24; ++c) {
    RunRecordConference conference;
    conference.number = c;
    // The hex escape ends at the "t", which is no hex digit, so the name ends in the three bytes
    // 82 74 82.
    conference.name = "Conference " + std::to_string(c) + " \x82t\x82";
    conference.flag = 'Y';
    for (int d = 1; d <= 94; ++d) {
      RunRecordDirectory entry;
      entry.number = d;
      // One description in ten with a quote and a box character.
      entry.description =
          "Directory " + std::to_string(d) + (d % 10 ? " of things" : " \"x\" \xCD");
      const std::string name = "C" + std::to_string(c) + "\\DIR" + std::to_string(d);
      const std::string host_name = "C" + std::to_string(c) + "/DIR" + std::to_string(d);
      entry.listing = "C:\\FILES\\" + name;
      entry.listing_host = host + host_name;
      entry.header = "C:\\FILES\\" + name + "\\TRELK\\DIR.TKL";
      entry.state = "counted";
      entry.rewritten = true;
      // Derived from the listing path, so that must be set first; the output records below
      // dereference both this and listing_host.
      entry.backup = entry.listing + ".BAK";
      entry.online = {900, 123456789};
      entry.lines_copied = 1200;
      entry.first_page = d;
      const std::string header_host = host + host_name + "/TRELK/DIR.TKL";
      summary.outputs.push_back(RunRecordOutput{entry.header, header_host, 4096, true});
      summary.outputs.push_back(RunRecordOutput{entry.listing, *entry.listing_host, 90000, true});
      summary.outputs.push_back(
          RunRecordOutput{*entry.backup, *entry.listing_host + ".BAK", 90000, true});
      // Moved only after the three output records have copied its paths, since a moved-from
      // entry's strings are unspecified.
      conference.directories.push_back(std::move(entry));
    }
    summary.conferences.push_back(std::move(conference));
  }
  return summary;
}

// Adds up the length of each piece and drops the text, so the timing holds no cost of storing or
// printing it.
class Discard final : public RunRecordText {
 public:
  void Write(std::string_view piece) override { bytes += piece.size(); }
  std::size_t bytes = 0;
};

void BM_RunSummaryText(benchmark::State& state) {
  const RunRecord summary = BigSummary();
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A new sink for each pass keeps the count at one text's length instead of a running total.
    Discard out;
    WriteRunRecordJson(summary, out);
    bytes = out.bytes;
  }
  // The last pass's length stands for every pass, because the summary never changes between them.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_RunSummaryText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace trelk::bench
