#include "site/page_set_sink.h"

#include <cstring>
#include <memory>
#include <utility>

#include "fsys/dos_text.h"
#include "report/html_text.h"

namespace trelk {

namespace {

// A line of the text before the first page break longer than this is no
// index line, and is shown as it comes.
constexpr std::size_t kIndexLineLimit = 512;

constexpr std::size_t kCountBlock = 1024 * 1024;

bool IsDefault(CellColour colour) { return colour == CellColour{}; }

}  // namespace

std::string PageFileName(std::string_view stem, int page, int part) {
  std::string name(stem);
  if (page > 0) name += "-" + std::to_string(page);
  if (part > 1) name += "-" + std::to_string(part);
  return name + ".html";
}

int IndexLinePage(std::string_view line) {
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  std::size_t digits = 0;
  while (digits < line.size() && line[line.size() - 1 - digits] >= '0' &&
         line[line.size() - 1 - digits] <= '9') {
    ++digits;
  }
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
  if (digits == 0) return false;
  line.remove_suffix(digits);
  return line.ends_with("Page : ") && line.find(" listing.") != std::string_view::npos;
}

int CountPageFooters(Disk& disk, const std::string& host_path) {
  HostFileReader reader(disk, host_path);
  const auto buffer = std::make_unique<char[]>(kCountBlock);
  int footers = 0;
  std::string carry;  // the start of a line that goes on in the next block
  bool carry_too_long = false;
  const auto line = [&](std::string_view text) {
    if (IsPageFooter(text)) ++footers;
  };
  for (;;) {
    const std::size_t got = reader.Read(buffer.get(), kCountBlock);
    if (got == 0) break;
    std::string_view block(buffer.get(), got);
    const std::size_t ctrl_z = block.find(kCtrlZ);
    if (ctrl_z != std::string_view::npos) block = block.substr(0, ctrl_z);
    std::size_t pos = 0;
    for (std::size_t end; (end = block.find_first_of("\r\n", pos)) != std::string_view::npos;
         pos = end + 1) {
      if (!carry.empty() || carry_too_long) {
        if (!carry_too_long && carry.size() + (end - pos) <= kIndexLineLimit) {
          carry.append(block.substr(pos, end - pos));
          line(carry);
        }
        carry.clear();
        carry_too_long = false;
      } else if (end - pos <= kIndexLineLimit) {
        line(block.substr(pos, end - pos));
      }
    }
    // A footer is short: a longer line is not kept across blocks.
    if (carry.size() + (block.size() - pos) <= kIndexLineLimit) {
      carry.append(block.substr(pos));
    } else {
      carry.clear();
      carry_too_long = true;
    }
    if (ctrl_z != std::string_view::npos) break;
  }
  if (!carry_too_long) line(carry);
  return footers;
}

PageSetSink::PageSetSink(Disk& disk, std::string folder, PageSetHeading heading)
    : disk_(disk), folder_(std::move(folder)), heading_(std::move(heading)) {
  Open(0, 1);
}

PageSetSink::~PageSetSink() = default;

void PageSetSink::Open(int page, int part) {
  page_ = page;
  part_ = part;
  const std::string previous = file_name_;
  file_name_ = PageFileName(heading_.stem, page, part);
  file_ = std::make_unique<HostFileWriter>(disk_, folder_ + "/" + file_name_);

  std::string where;
  if (page > 0) where = " · page " + std::to_string(page);
  if (part > 1) where += ", part " + std::to_string(part);
  std::string head =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  AppendHtmlEscaped(head, heading_.site_title + " · " + heading_.name + where);
  head +=
      "</title>\n<link rel=\"stylesheet\" href=\"trelk.css\">\n</head>\n<body>\n<nav><a "
      "href=\"index.html\">";
  AppendHtmlEscaped(head, heading_.site_title);
  head += "</a> · ";
  AppendHtmlEscaped(head, heading_.name);
  head += where;
  if (page > 0) {
    head += " · <a href=\"" + PageFileName(heading_.stem, 0, 1) + "\">start</a>";
    head += " · <a href=\"" + previous + "\" rel=\"prev\">previous</a>";
    // The next page is known to come only as far as the footers counted
    // beforehand reach; the foot of the page always links it.
    if (page < heading_.footers) {
      head +=
          " · <a href=\"" + PageFileName(heading_.stem, page + 1, 1) + "\" rel=\"next\">next</a>";
    }
  }
  head += "</nav>\n";
  // The newline after <pre> is dropped by HTML parsers, so that an empty
  // first line still shows.
  head += "<pre class=\"board\" id=\"p" + std::to_string(page) + "\">\n";
  Emit(head);
}

void PageSetSink::Close(const std::string& next, std::string_view next_label) {
  std::string foot = "</pre>\n<nav>";
  AppendHtmlEscaped(foot, heading_.name);
  if (!next.empty())
    foot += " · <a href=\"" + next + "\" rel=\"next\">" + std::string(next_label) + "</a>";
  foot += " · <a href=\"index.html\">index</a></nav>\n</body>\n</html>\n";
  Emit(foot);
  file_->Close();
}

void PageSetSink::EnsureOpen() {
  if (!file_) Open(page_ + 1, 1);
}

void PageSetSink::Text(std::string_view utf8, CellColour colour) {
  after_break_ = false;
  EnsureOpen();
  if (line_text_.size() <= kIndexLineLimit) line_text_ += utf8;
  if (!line_held_ && !line_unheld_ && page_ == 0 && heading_.footers > 0) line_held_ = true;
  std::string& out = line_held_ ? line_html_ : run_;
  if (IsDefault(colour)) {
    AppendHtmlEscaped(out, utf8);
  } else {
    AppendColouredRun(out, utf8, colour);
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
  if (file_->size() >= 2 * kPartLimit) {
    // A line without end: its file is continued in the next part.
    Close(PageFileName(heading_.stem, page_, part_ + 1), "continued");
    Open(page_, part_ + 1);
  }
}

void PageSetSink::EndFrontLine() {
  const int page = IndexLinePage(line_text_);
  if (page >= 1 && page <= heading_.footers) {
    const std::string target = PageFileName(heading_.stem, page, 1);
    Emit("<a href=\"" + target + "#p" + std::to_string(page) + "\">");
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
  Emit("\n");
  const bool footer = line_text_.size() <= kIndexLineLimit && IsPageFooter(line_text_);
  line_text_.clear();
  if (footer && ++footers_seen_ < heading_.footers) {
    // The page ends here; the next one begins with whatever comes next.
    Close(PageFileName(heading_.stem, page_ + 1, 1), "next page");
    file_.reset();
    return;
  }
  if (file_->size() >= kPartLimit) {
    Close(PageFileName(heading_.stem, page_, part_ + 1), "continued");
    Open(page_, part_ + 1);
  }
}

void PageSetSink::PageBreak() {
  if (file_) {
    if (line_held_) EndFrontLine();
    line_text_.clear();
    Close(PageFileName(heading_.stem, page_ + 1, 1), "next page");
  }
  Open(page_ + 1, 1);
  after_break_ = true;
}

void PageSetSink::Finish() {
  if (finished_) return;
  finished_ = true;
  // A page that the last footer promised comes, if empty.
  EnsureOpen();
  if (line_held_) EndFrontLine();
  Close("", "");
}

}  // namespace trelk
