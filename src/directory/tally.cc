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
  if (reader.FileSize() > 0) {
    ShowCountBegun(screen);
    CountListingLines(reader, tallies);
  }
  ShowCountEnded(screen);
}

void CountListingLines(TextReader& reader, Tallies& tallies) {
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

void ShowCountBegun(StatusScreen& screen) {
  screen.MarkStep(StatusScreen::Mark::kMark, StatusScreen::Mark::kBlank,
                  StatusScreen::Mark::kBlank);
}

void ShowCountEnded(StatusScreen& screen) {
  screen.MarkStep(StatusScreen::Mark::kBlank, StatusScreen::Mark::kUnchanged,
                  StatusScreen::Mark::kUnchanged);
}

}  // namespace trelk
