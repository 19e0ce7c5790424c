// The listing copy on any listing, by runs of plain lines and line by line:
// both must leave the same rewritten listing and backup, write the same
// listing pages, hand a second sink the same lines and fail (if at all)
// with the same code.
//
// Input: one control byte, then the listing's bytes. The control byte's low
// bit says whether the directory's lines are listed, the next six the line
// count of the page being filled (0 to 63, past the page's 57 too), and the
// top bit whether the bytes are repeated until the listing passes 300,000
// bytes (many blocks of the copy, pages and runs).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "directory/listing_copy.h"
#include "directory/listing_pages.h"
#include "directory/output_sink.h"
#include "fsys/clock.h"
#include "fsys/failure.h"
#include "fsys/file_system.h"
#include "fuzz_support.h"
#include "screen/status_screen.h"

namespace trelk::fuzz {
namespace {

class Recorded final : public CopiedLines {
 public:
  void FirstLine(std::string_view line) override { Add('F', line); }
  void Line(std::string_view line) override { Add('L', line); }
  void EndOfLines() override { calls += 'E'; }
  std::string calls;

 private:
  void Add(char kind, std::string_view line) {
    calls += kind;
    calls += std::to_string(line.size());
    calls += ':';
    calls += line;
  }
};

class Giving final : public OutputSink {
 public:
  explicit Giving(CopiedLines* lines) : lines_(lines) {}
  CopiedLines* BeginCopy(const DirectoryOutcome&) override { return lines_; }

 private:
  CopiedLines* lines_;
};

std::string ReadHostFile(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Outcome {
  int failure = 0;
  CopyResult result;
  std::string listing, backup, pages, lines;
};

Outcome Copy(const std::string& listing, bool runs, bool listed, float page_line_count) {
  const ScratchDir& scratch = ScratchDir::Get();
  scratch.Clear();
  const std::string listing_host = scratch.Write("DIR1", listing);
  SandboxDisk disk(scratch.path(), scratch.path());
  const FileSystem fs(disk, DriveMap{}, scratch.path());
  FixedClock clock(ClockReading{});
  StatusScreen screen(nullptr);
  PassContext ctx(fs, clock, screen);
  ctx.copy_line_runs = runs;
  ListingPages pages;
  pages.page_line_count = page_line_count;
  Recorded recorded;
  Giving to_pages(&pages);
  Giving to_record(&recorded);
  OutputSinks sinks({&to_pages, &to_record});
  Outcome outcome;
  {
    TextWriter out(fs, "ALLFILES", TextWriter::Mode::kCreate, TextWriter::kBulkBufferSize);
    pages.Direct(&out, listed);
    try {
      outcome.result = CopyListing(ctx, sinks.BeginCopy(DirectoryOutcome{}), "DIR1", "DIR1.TKL");
    } catch (const Failure& failure) {
      outcome.failure = failure.code();
    }
    out.Close();
  }
  outcome.listing = ReadHostFile(listing_host);
  outcome.backup = ReadHostFile(listing_host + ".BAK");
  outcome.pages = ReadHostFile(scratch.path() + "/ALLFILES") + "@" +
                  std::to_string(pages.page_number) + "/" + std::to_string(pages.page_line_count);
  outcome.lines = recorded.calls;
  return outcome;
}

void RunOne(std::string_view input) {
  if (input.empty()) return;
  const auto control = static_cast<unsigned char>(input[0]);
  std::string listing(input.substr(1));
  if ((control & 0x80) != 0 && !listing.empty()) {
    while (listing.size() <= 300000) listing += listing;
  }
  const bool listed = (control & 1) != 0;
  const auto page_line_count = static_cast<float>((control >> 1) & 0x3F);
  const Outcome plain = Copy(listing, false, listed, page_line_count);
  const Outcome runs = Copy(listing, true, listed, page_line_count);
  Check(runs.failure == plain.failure, "the same failure");
  Check(runs.result.state == plain.result.state, "the same state");
  Check(runs.result.rewritten == plain.result.rewritten, "rewritten alike");
  Check(runs.result.lines_copied == plain.result.lines_copied, "the same lines copied");
  Check(runs.listing == plain.listing, "the same rewritten listing");
  Check(runs.backup == plain.backup, "the same backup");
  Check(runs.pages == plain.pages, "the same listing pages");
  Check(runs.lines == plain.lines, "the same lines to a second sink");
}

}  // namespace
}  // namespace trelk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trelk::fuzz::RunOne(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
