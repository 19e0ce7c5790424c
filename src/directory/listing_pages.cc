/*
 * Lays out a directory's lines as numbered pages and formats the index line for them. Lines go out
 * while the page count has room; the one that overflows goes through BreakPage, which closes the
 * full page and starts the next with it. EndOfLines pads and closes the last page. page_number
 * counts closed pages, so it goes up just before each footer.
 */
#include "directory/listing_pages.h"

#include "base/text_rules.h"
#include "base/version.h"
#include "fsys/failure.h"

namespace trelk {

namespace {

constexpr int kSeparatorWidth = 78;
constexpr int kFooterGap = 35;
constexpr int kIndexDotsEnd = 60;

std::string SeparatorLine(char rule) { return std::string(kSeparatorWidth, rule); }

std::string FormFeedLine() { return std::string(1, static_cast<char>(box::kFormFeed)); }

}  // namespace

std::string IndexLine(std::string_view description, float page_number) {
  const std::string_view name = TrimRight(description);
  std::string line(name);
  // The cast keeps the subtraction signed: a name longer than 60 gives a negative count, not a
  // huge one.
  line += RepeatChar(kIndexDotsEnd - static_cast<int>(name.size()), '.');
  line += NumberString(page_number + 1);
  return line;
}

void WriteIndexLine(TextWriter* index_out, std::string_view description, float page_number,
                    bool make_all_files) {
  if (!make_all_files) return;
  if (index_out == nullptr) throw Failure(kBadFileNameOrNumber, "write the index line");
  index_out->WriteLine(IndexLine(description, page_number));
}

std::string FooterLine(std::string_view version_text, float page_number) {
  std::string line(TrimLeft(version_text));
  line += " Allfiles listing.";
  line.append(kFooterGap, ' ');
  line += " Page :";
  line += NumberText(page_number);
  return line;
}

void ListingPages::BreakPage(std::string_view line) {
  // 1, not 0: the overflowing line, written last here, is the new page's first.
  page_line_count = 1;
  page_number += 1;
  out_->WriteLine(SeparatorLine(page_rule));
  out_->WriteLine(FooterLine(kVersionText, page_number));
  out_->WriteLine(FormFeedLine());
  out_->WriteLine(line);
}

void ListingPages::Lines(const LineRun& run) {
  if (!lines_listed_) return;
  std::size_t i = 0;
  while (i < run.count) {
    // The lines that still fit, counted as PageLine() counts them.
    std::size_t fit = i;
    float count = page_line_count;
    // With 55 lines counted, a run of 60 goes out as 2 lines, a break with the third, 56 more, and
    // a break with the last.
    while (fit < run.count && count < static_cast<float>(kLinesPerPage)) {
      count += 1;
      ++fit;
    }
    if (fit > i) {
      out_->Write(run.Bytes(i, fit));
      page_line_count = count;
      i = fit;
    }
    if (i < run.count) BreakPage(run.Line(i++));
  }
}

void ListingPages::EndOfLines() {
  for (float n = page_line_count; n < static_cast<float>(kLinesPerPage); n += 1) {
    out_->WriteLine(" ");
  }
  out_->WriteLine(" ");
  page_number += 1;
  out_->WriteLine(SeparatorLine(page_rule));
  out_->WriteLine(FooterLine(kVersionText, page_number));
}

}  // namespace trelk
