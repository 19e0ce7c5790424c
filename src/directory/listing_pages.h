// The pages of the listing being assembled (the MasterListing's body or a
// ConferenceListing): a directory's lines broken into pages of 57 counted
// lines, each closed by a separator and a footer with its number; and the
// index line that names the page a directory starts on.
#pragma once

#include <string>
#include <string_view>

#include "base/text_rules.h"
#include "directory/output_sink.h"
#include "fsys/text_writer.h"

namespace trelk {

inline constexpr int kLinesPerPage = 57;

// description (trailing blanks removed), dots to column 60, then the page
// number (page_number + 1) as a NumberString.
std::string IndexLine(std::string_view description, float page_number);
// Writes the index line to index_out when MakeAllFiles is "Y".
void WriteIndexLine(TextWriter* index_out, std::string_view description, float page_number,
                    bool make_all_files);

// The footer line of a listing page.
std::string FooterLine(std::string_view version_text, float page_number);

// ListingOut's page state and the lines that break and close its pages. The
// first file line is written uncounted; a directory whose lines are not
// listed (the private uploads) only closes its page.
class ListingPages final : public CopiedLines {
 public:
  // Pages completed, and lines on the page being filled.
  float page_number = 0;
  float page_line_count = 0;
  // The character of the rule that closes each page (code 205, or "=" with
  // plain-ASCII boxes).
  char page_rule = static_cast<char>(box::kHorizontal);

  // The stream the pages go to, and whether this directory's lines go in.
  void Direct(TextWriter* out, bool lines_listed) {
    out_ = out;
    lines_listed_ = lines_listed;
  }

  void FirstLine(std::string_view line) override {
    if (lines_listed_) out_->WriteLine(line);
  }
  void Line(std::string_view line) override {
    if (lines_listed_) PageLine(line);
  }
  // Each stretch of the run that fits the page being filled goes out as one
  // piece.
  void Lines(const LineRun& run) override;
  // Fills the page being filled up to its 57 counted lines and closes it;
  // the line count stays (the next banner sets it anew).
  void EndOfLines() override;

 private:
  void PageLine(std::string_view line) {
    if (page_line_count < static_cast<float>(kLinesPerPage)) {
      out_->WriteLine(line);
      page_line_count += 1;
      return;
    }
    BreakPage(line);
  }
  void BreakPage(std::string_view line);

  TextWriter* out_ = nullptr;
  bool lines_listed_ = true;
};

}  // namespace trelk
