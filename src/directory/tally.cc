#include "directory/tally.h"

#include <cstddef>
#include <string>

#include "base/text_rules.h"
#include "directory/header_placement.h"
#include "fsys/line_run.h"
#include "fsys/text_reader.h"
#include "report/listing_line.h"

namespace trelk {

void TallyListing(const FileSystem& fs, StatusScreen& screen, std::string_view listing_path,
                  Tallies& tallies) {
  TextReader reader(fs, TrimRight(listing_path), kListingBlockSize);
  TallyListing(reader, screen, tallies);
  reader.Close();
}

void TallyListing(TextReader& reader, StatusScreen& screen, Tallies& tallies) {
  using Mark = StatusScreen::Mark;
  if (reader.FileSize() > 0) {
    screen.MarkStep(Mark::kMark, Mark::kBlank, Mark::kBlank);
    // The file is known not to be empty, so the first line is read without
    // asking: a file that begins with Ctrl-Z holds no line and fails (62).
    // Runs of plain lines are counted where they stand in the reader's
    // block; any other line is read on its own.
    std::string line;
    LineRun run;
    do {
      reader.ReadLineRun(run, LineRun::kMaxLines);
      if (run.count == 0) {
        reader.ReadTextLine(line);
        CountFileLine(line, tallies);
      }
      for (std::size_t i = 0; i < run.count; ++i) CountFileLine(run.Line(i), tallies);
    } while (!reader.AtTextEnd());
  }
  screen.MarkStep(Mark::kBlank, Mark::kUnchanged, Mark::kUnchanged);
}

}  // namespace trelk
