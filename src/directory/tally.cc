#include "directory/tally.h"

#include <string>

#include "base/text_rules.h"
#include "fsys/text_reader.h"
#include "report/listing_line.h"

namespace trelk {

void TallyListing(const FileSystem& fs, StatusScreen& screen, std::string_view listing_path,
                  Tallies& tallies) {
  TextReader reader(fs, TrimRight(listing_path), TextReader::kBulkBlockSize);
  TallyListing(reader, screen, tallies);
  reader.Close();
}

void TallyListing(TextReader& reader, StatusScreen& screen, Tallies& tallies) {
  using Mark = StatusScreen::Mark;
  if (reader.FileSize() > 0) {
    screen.MarkStep(Mark::kMark, Mark::kBlank, Mark::kBlank);
    // The file is known not to be empty, so the first line is read without
    // asking: a file that begins with Ctrl-Z holds no line and fails (62).
    std::string line;
    do {
      reader.ReadTextLine(line);
      const FileStatus status = FileLineStatus(line);
      if (status == FileStatus::kNotAFile) continue;
      TallyEntry& entry = tallies.For(status);
      entry.file_count += 1;
      // Each size is added in floating point and the sum stored rounded, ties
      // to even, so that fractional sizes add up as the board's totals did.
      entry.byte_sum = RoundHalfEven64(static_cast<double>(entry.byte_sum) +
                                       FieldValue(LineColumns(line, 15, 7)));
    } while (!reader.AtTextEnd());
  }
  screen.MarkStep(Mark::kBlank, Mark::kUnchanged, Mark::kUnchanged);
}

}  // namespace trelk
