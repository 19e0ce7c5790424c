// The page copy: CopyListing taking a listing's lines through the 250-line
// page buffer into ListingOut, page by page, with the status screen's
// counters; once for a listing that already carries its include line (the
// copy alone) and once for a rewrite (backup, rewritten listing, copy).
#include <optional>
#include <string>

#include "bench_board.h"
#include "directory/listing_copy.h"
#include "directory/pass_context.h"
#include "fsys/clock.h"
#include "fsys/text_writer.h"
#include "screen/status_screen.h"

namespace trelk::bench {
namespace {

constexpr const char* kHeaderPath = "TRELK\\LISTING.TKL";

struct CopyBoard {
  ScratchBoard board;
  FixedClock clock{ClockReading{}};
  StatusScreen screen{nullptr};
  PassContext ctx{board.fs, clock, screen};
  ListingPages pages;
  std::string body;

  explicit CopyBoard(std::size_t lines) {
    ctx.config.make_all_files = 'Y';
    ctx.config.keep_backups = 'Y';
    body = ListingBytes(ListingLines(lines));
  }

  void CopyOnce() {
    TextWriter out(board.fs, "ALLFILES", TextWriter::Mode::kCreate);
    pages.page_line_count = 10;  // as the directory banner leaves it
    pages.Direct(&out, true);
    CopyListing(ctx, &pages, "LISTING", kHeaderPath);
    out.Close();
  }
};

void BM_CopyListingPages(benchmark::State& state) {
  CopyBoard copy(static_cast<std::size_t>(state.range(0)));
  copy.board.dir.Write("LISTING", std::string("%") + kHeaderPath + "\r\n" + copy.body);
  for (auto _ : state) copy.CopyOnce();
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(copy.body.size()));
}
BENCHMARK(BM_CopyListingPages)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CopyListingRewrite(benchmark::State& state) {
  CopyBoard copy(static_cast<std::size_t>(state.range(0)));
  const std::string old_listing = "Files of the area\r\n\r\n" + copy.body;
  for (auto _ : state) {
    state.PauseTiming();
    copy.board.dir.Write("LISTING", old_listing);
    state.ResumeTiming();
    copy.CopyOnce();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(copy.body.size()));
}
BENCHMARK(BM_CopyListingRewrite)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace trelk::bench
