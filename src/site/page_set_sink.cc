/*
 * Turns a stream of rendered text, line ends and page breaks into linked HTML files, writing
 * markup out as it comes. Runs gather into a line, whose plain text decides at the line end
 * whether it is a footer that closes the page. The next page is opened only when something
 * follows, so between pages there is a closed state in which a set can be cut and resumed. Two
 * writers may be open at once: the file a page begins in, and the part its overflow goes to, which
 * takes all output while it exists. Finish or EndAtFileBreak must come last.
 */
#include "site/page_set_sink.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "site/site_page.h"
#include "view/html_text.h"

namespace trelk {

namespace {

// A line of the text before the first page break longer than this is no
// index line, and is shown as it comes.
constexpr std::size_t kIndexLineLimit = 512;

bool IsDefault(CellColour colour) { return colour == CellColour{}; }

}  // namespace

// For stem "t": page 0 gives t.html, page 5 gives t-5.html, its second part t-5-2.html. Page 0 is
// named only from part 2 on, as t-0-2.html.
std::string PageFileName(std::string_view stem, int page, int part) {
  std::string name(stem);
  if (page > 0 || part > 1) name += "-" + std::to_string(page);
  if (part > 1) name += "-" + std::to_string(part);
  return name + ".html";
}

std::string PageHref(const PageSetHeading& heading, int page) {
  if (page <= 0) return PageFileName(heading.stem, 0, 1);
  const int per_file = std::max(heading.pages_per_file, 1);
  // Integer division rounds down to the first page of the group: with 3 pages a file, page 5 gives
  // 4 / 3 * 3 + 1 = 4, so t-4.html#p5.
  const int first = (page - 1) / per_file * per_file + 1;
  return PageFileName(heading.stem, first, 1) + "#p" + std::to_string(page);
}

int IndexLinePage(std::string_view line) {
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  std::size_t digits = 0;
  while (digits < line.size() && line[line.size() - 1 - digits] >= '0' &&
         line[line.size() - 1 - digits] <= '9') {
    ++digits;
  }
  // Nine digits at most keep the number within an int, and the length check leaves room for the
  // four characters compared next.
  if (digits == 0 || digits > 9 || line.size() < digits + 4) return 0;
  const std::string_view before = line.substr(0, line.size() - digits);
  if (before.substr(before.size() - 4) != "... ") return 0;
  int page = 0;
  for (char c : line.substr(line.size() - digits)) page = page * 10 + (c - '0');
  return page;
}

bool IsPageFooter(std::string_view line) {
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  std::size_t digits = 0;
  while (digits < line.size() && line[line.size() - 1 - digits] >= '0' &&
         line[line.size() - 1 - digits] <= '9') {
    ++digits;
  }
  // The number's value is not used, so unlike an index line a footer may have any count of digits.
  if (digits == 0) return false;
  line.remove_suffix(digits);
  return line.ends_with("Page : ") && line.find(" listing.") != std::string_view::npos;
}

PageSetSink::PageSetSink(Disk& disk, std::string folder, PageSetHeading heading,
                         std::string name_prefix)
    : disk_(disk),
      folder_(std::move(folder)),
      heading_(std::move(heading)),
      name_prefix_(std::move(name_prefix)) {
  // At least 1, since BeginPage divides by it; so this comes before the call, which already
  // creates the first file.
  heading_.pages_per_file = std::max(heading_.pages_per_file, 1);
  BeginPage(0);
}

PageSetSink::PageSetSink(Disk& disk, std::string folder, PageSetHeading heading,
                         const Resume& resume, std::string name_prefix)
    : disk_(disk),
      folder_(std::move(folder)),
      heading_(std::move(heading)),
      page_(resume.page),
      footers_seen_(resume.footers_seen),
      name_prefix_(std::move(name_prefix)) {
  // No file is open yet, so Out() must not be used until EnsureOpen has begun page resume.page +
  // 1.
  heading_.pages_per_file = std::max(heading_.pages_per_file, 1);
}

PageSetSink::~PageSetSink() = default;

std::optional<PageSetSink::Resume> PageSetSink::AtFileBreak() const {
  // Closed after a footer, the next page beginning a file: all that is left
  // of the file is its end, which the next page would write first.
  if (finished_ || page_open_ || page_ % heading_.pages_per_file != 0) return std::nullopt;
  return Resume{page_, footers_seen_};
}

// Setting finished_ makes a later Finish do nothing. A resumed sink that got no text has no file
// to close and gives back the point it started from.
std::optional<PageSetSink::Resume> PageSetSink::EndAtFileBreak() {
  if (!AtFileBreak()) return std::nullopt;
  finished_ = true;
  if (file_) CloseFile(*file_);
  file_.reset();
  return Resume{page_, footers_seen_};
}

std::string PageSetSink::Where(int page, int part) const {
  std::string where;
  if (page > 0) where = " · page " + std::to_string(page);
  if (part > 1) where += ", part " + std::to_string(part);
  return where;
}

std::unique_ptr<HostFileWriter> PageSetSink::OpenFile(const std::string& name,
                                                      std::string_view where) {
  auto file = std::make_unique<HostFileWriter>(disk_, folder_ + "/" + name_prefix_ + name);
  if (!name_prefix_.empty()) names_.push_back(name);
  ++files_;
  std::string head = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  head += kViewportMeta;
  head += "<title>";
  AppendHtmlEscaped(head, heading_.site_title);
  head += " · ";
  AppendHtmlEscaped(head, heading_.name);
  head += where;
  head += "</title>\n<link rel=\"stylesheet\" href=\"trelk.css\">\n</head>\n<body>\n";
  file->Write(head);
  return file;
}

void PageSetSink::CloseFile(HostFileWriter& file) {
  file.Write("</body>\n</html>\n");
  file.Close();
}

// With 3 pages a file, page 5 in t-4.html links to page 6 as "#p6" but to page 3 as "t-1.html#p3".
// From a part the full name is needed, as the anchor is in another file.
std::string PageSetSink::HrefFromHere(int page) const {
  // A page of the file being written (not of a part after it) is its anchor.
  if (page > 0 && !part_ && file_ && PageHref(heading_, page).starts_with(file_name_ + "#")) {
    return "#p" + std::to_string(page);
  }
  return PageHref(heading_, page);
}

// Only href is escaped; rel and text go in as they are, so callers pass fixed words.
void PageSetSink::AppendLink(std::string& out, std::string_view href, std::string_view rel,
                             std::string_view text) {
  out += "<a href=";
  AppendAttributeValue(out, href);
  if (!rel.empty()) {
    out += " rel=";
    out += rel;
  }
  out += '>';
  out += text;
  out += "</a>";
}

// Expects the page before to be ended, so that no part is open and the markup goes to file_. The
// file before is closed here, not in EndPage, since more pages may belong in it.
void PageSetSink::BeginPage(int page) {
  page_ = page;
  part_number_ = 1;
  const int per_file = heading_.pages_per_file;
  if (page == 0 || (page - 1) % per_file == 0 || !file_) {
    if (file_) CloseFile(*file_);
    file_.reset();
    const std::string where =
        page == 0 || per_file == 1 ? Where(page, 1) : " · pages from " + std::to_string(page);
    file_name_ = PageFileName(heading_.stem, page, 1);
    file_ = OpenFile(file_name_, where);
  }
  std::string head = "<nav><a href=index.html>";
  AppendHtmlEscaped(head, heading_.site_title);
  head += "</a> · ";
  AppendHtmlEscaped(head, heading_.name);
  head += Where(page, 1);
  if (page > 0) {
    head += " · ";
    AppendLink(head, PageHref(heading_, 0), "", "start");
    head += " · ";
    AppendLink(head, HrefFromHere(page - 1), "prev", "previous");
    // The next page is known to come only as far as the footers counted
    // beforehand reach; the foot of the page always links it.
    if (page < heading_.footers) {
      head += " · ";
      AppendLink(head, HrefFromHere(page + 1), "next", "next");
    }
  }
  head += "</nav>\n";
  // The newline after <pre> is dropped by HTML parsers, so that an empty
  // first line still shows.
  head += "<pre class=board id=p" + std::to_string(page) + ">\n";
  Emit(head);
  page_open_ = true;
  // A file already full keeps only the page's anchor and its way on.
  if (file_->size() >= kPartLimit) NextPart();
}

// The foot goes to the old file or part and the head to the new one, so the switch of part_ must
// stay between the two Emit calls. file_ is left open: later pages come back to it.
void PageSetSink::NextPart() {
  const std::string name = PageFileName(heading_.stem, page_, part_number_ + 1);
  std::string foot = "</pre>\n<nav>";
  AppendHtmlEscaped(foot, heading_.name);
  foot += Where(page_, part_number_) + " · ";
  AppendLink(foot, name, "next", "continued");
  foot += "</nav>\n";
  Emit(foot);
  if (part_) CloseFile(*part_);
  part_.reset();
  ++part_number_;
  const std::string where = Where(page_, part_number_);
  part_ = OpenFile(name, where);
  std::string head = "<nav><a href=index.html>";
  AppendHtmlEscaped(head, heading_.site_title);
  head += "</a> · ";
  AppendHtmlEscaped(head, heading_.name);
  head += where + " · ";
  AppendLink(head, PageHref(heading_, page_), "", "page start");
  head += "</nav>\n<pre class=board>\n";
  Emit(head);
}

// The links are made while part_ is still set, so that a foot written in a part names the full
// file. page_ is left alone; callers count on from it.
void PageSetSink::EndPage(int next) {
  std::string foot = "</pre>\n<nav>";
  AppendHtmlEscaped(foot, heading_.name);
  foot += Where(page_, part_number_);
  if (next > 0) {
    foot += " · ";
    AppendLink(foot, HrefFromHere(next), "next", "next page");
  }
  foot += " · <a href=index.html>index</a></nav>\n";
  Emit(foot);
  if (part_) CloseFile(*part_);
  part_.reset();
  page_open_ = false;
}

// Called wherever output may follow a footer; even an empty line there begins the next page.
void PageSetSink::EnsureOpen() {
  if (!page_open_) BeginPage(page_ + 1);
}

void PageSetSink::Text(std::string_view utf8, CellColour colour) { AddRun(utf8, colour, false); }

void PageSetSink::TextPiece(std::string_view utf8, CellColour colour) {
  AddRun(utf8, colour, true);
}

void PageSetSink::AddRun(std::string_view utf8, CellColour colour, bool goes_on) {
  // Text on the form feed's own line makes that line a real one, so its line end must be shown.
  after_break_ = false;
  EnsureOpen();
  // Gathering stops once the limit is passed; a size above it then marks the line as too long for
  // the footer and index checks.
  if (line_text_.size() <= kIndexLineLimit) line_text_ += utf8;
  if (!line_held_ && !line_unheld_ && page_ == 0 &&
      (heading_.footers > 0 || heading_.line_links.key)) {
    line_held_ = true;
  }
  std::string& out = line_held_ ? line_html_ : run_;
  if (IsDefault(colour)) {
    AppendHtmlEscaped(out, utf8);
  } else if (goes_on || span_open_) {
    if (!span_open_) {
      AppendCompactSpanStart(out, colour);
      span_colour_ = colour;
    }
    AppendHtmlEscaped(out, utf8);
    // Pieces share one span: the first opens it, and the piece with goes_on false closes it with
    // the colour it was opened with.
    span_open_ = goes_on;
    if (!goes_on) AppendCompactSpanEnd(out, span_colour_);
  } else {
    AppendCompactColouredRun(out, utf8, colour);
  }
  if (line_held_) {
    if (line_text_.size() <= kIndexLineLimit) return;
    // Too long for an index line: shown as it is, the rest of it unheld.
    Emit(line_html_);
    line_html_.clear();
    line_held_ = false;
    line_unheld_ = true;
    return;
  }
  Emit(run_);
  run_.clear();
  // A line without end: the page goes on in the next part (never inside a
  // span).
  if (!span_open_ && Out().size() >= 2 * kPartLimit) NextPart();
}

// Leaves line_text_ for the caller to clear, as LineEnd still checks it for a footer.
void PageSetSink::EndFrontLine() {
  std::string own;
  if (heading_.line_links.key && line_text_.size() <= kIndexLineLimit) {
    // The count goes up with each line of the key, so the first asks href for 0 and the second for
    // 1, even when href gives nothing.
    if (std::string key = heading_.line_links.key(line_text_); !key.empty()) {
      own = heading_.line_links.href(key, link_keys_[key]++);
    }
  }
  const int page = IndexLinePage(line_text_);
  // A number beyond the counted footers gets no link: with 2 footers, a line ending in "... 3" is
  // not linked as an index line.
  if (page >= 1 && page <= heading_.footers) {
    std::string link = "<a href=";
    AppendAttributeValue(link, PageHref(heading_, page));
    link += '>';
    Emit(link);
    Emit(line_html_);
    Emit("</a>");
    if (!own.empty()) {
      link = " <a class=dir href=";
      AppendAttributeValue(link, own);
      Emit(link + ">files</a>");
    }
  } else if (!own.empty()) {
    std::string link = "<a class=dir href=";
    AppendAttributeValue(link, own);
    Emit(link + '>');
    Emit(line_html_);
    Emit("</a>");
  } else {
    Emit(line_html_);
  }
  line_html_.clear();
  line_held_ = false;
}

void PageSetSink::LineEnd() {
  if (after_break_) {
    // The line end of the form feed's own line: the new page begins there.
    after_break_ = false;
    return;
  }
  EnsureOpen();
  if (line_held_) EndFrontLine();
  line_unheld_ = false;
  // Written before the footer check, so that the footer's line end stays on the page it closes.
  Emit("\n");
  const bool footer = line_text_.size() <= kIndexLineLimit && IsPageFooter(line_text_);
  line_text_.clear();
  // The last footer does not end its page: with 3 footers the first two do, and what follows the
  // third stays with it. With 0 footers only page breaks end pages.
  if (footer && ++footers_seen_ < heading_.footers) {
    // The page ends here; the next one begins with whatever comes next.
    EndPage(page_ + 1);
    return;
  }
  if (Out().size() >= kPartLimit) NextPart();
}

// After a footer the page is closed already, so the form feed begins the page that was due: page
// 3's footer and then a form feed give page 4, not 5.
void PageSetSink::PageBreak() {
  if (page_open_) {
    if (line_held_) EndFrontLine();
    line_text_.clear();
    EndPage(page_ + 1);
  }
  BeginPage(page_ + 1);
  after_break_ = true;
}

// EnsureOpen also gives a resumed sink its file, so file_ is set when it is closed below.
void PageSetSink::Finish() {
  if (finished_) return;
  finished_ = true;
  // A page that the last footer promised comes, if empty.
  EnsureOpen();
  if (line_held_) EndFrontLine();
  EndPage(0);
  CloseFile(*file_);
}

}  // namespace trelk
