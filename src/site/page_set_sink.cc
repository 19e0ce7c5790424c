#include "site/page_set_sink.h"

#include <algorithm>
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

// The first CR or LF at or after pos (a line's end), or npos.
std::size_t LineEndAt(std::string_view block, std::size_t pos) {
  const char* const data = block.data();
  const char* const end = data + block.size();
  const void* lf = std::memchr(data + pos, '\n', block.size() - pos);
  const char* stop = lf ? static_cast<const char*>(lf) : end;
  // A CR before the LF ends the line there (CR LF, or a lone CR).
  const void* cr = std::memchr(data + pos, '\r', static_cast<std::size_t>(stop - (data + pos)));
  if (cr) stop = static_cast<const char*>(cr);
  return stop == end ? std::string_view::npos : static_cast<std::size_t>(stop - data);
}

}  // namespace

std::string PageFileName(std::string_view stem, int page, int part) {
  std::string name(stem);
  if (page > 0 || part > 1) name += "-" + std::to_string(page);
  if (part > 1) name += "-" + std::to_string(part);
  return name + ".html";
}

int PagesPerFile(const PageCount& count) {
  if (count.footers <= 0 || count.bytes == 0) return 1;
  const std::uint64_t pages = kFileText * static_cast<std::uint64_t>(count.footers) / count.bytes;
  return static_cast<int>(std::clamp<std::uint64_t>(pages, 1, kMaxPagesPerFile));
}

std::string PageHref(const PageSetHeading& heading, int page) {
  if (page <= 0) return PageFileName(heading.stem, 0, 1);
  const int per_file = std::max(heading.pages_per_file, 1);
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

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The footers among the lines of text, which begins at a line's start (the
// first line passed over when skip_first). A footer holds "Page :", so only
// the lines around a colon are looked at.
int FootersIn(std::string_view text, bool skip_first) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  int footers = 0;
  std::size_t pos = 0;  // a line's start
  if (skip_first) {
    const std::size_t end = LineEndAt(text, 0);
    if (end == std::string_view::npos) return 0;
    pos = end + 1;
  }
  while (pos < size) {
    const void* found = std::memchr(data + pos, ':', size - pos);
    if (found == nullptr) break;
    const auto colon = static_cast<std::size_t>(static_cast<const char*>(found) - data);
    std::size_t start = colon;
    while (start > pos && !IsLineEnd(data[start - 1])) --start;
    std::size_t end = colon;
    while (end < size && end - start <= kIndexLineLimit && !IsLineEnd(data[end])) ++end;
    if (end - start > kIndexLineLimit) {
      // No footer: on to the line after this one.
      const std::size_t line_end = LineEndAt(text, end);
      if (line_end == std::string_view::npos) break;
      pos = line_end + 1;
      continue;
    }
    if (IsPageFooter(text.substr(start, end - start))) ++footers;
    pos = end + 1;
  }
  return footers;
}

}  // namespace

PageCount CountPageFooters(Disk& disk, const std::string& host_path) {
  HostFileReader reader(disk, host_path);
  // The start of the line the last block ended in (when short enough to be
  // a footer), then the next block.
  const auto buffer = std::make_unique<char[]>(kIndexLineLimit + kCountBlock);
  PageCount count;
  std::size_t carried = 0;
  bool skip_first = false;  // the text's first line began too long ago to be a footer
  for (bool last = false; !last;) {
    const std::size_t got = reader.Read(buffer.get() + carried, kCountBlock);
    std::string_view block(buffer.get() + carried, got);
    const std::size_t ctrl_z = block.find(kCtrlZ);
    if (ctrl_z != std::string_view::npos) block = block.substr(0, ctrl_z);
    count.bytes += block.size();
    last = got == 0 || ctrl_z != std::string_view::npos;
    const std::string_view text(buffer.get(), carried + block.size());
    // The complete lines: all of the text at its end, else up to its last
    // line end.
    std::size_t complete = text.size();
    if (!last) {
      while (complete > 0 && !IsLineEnd(text[complete - 1])) --complete;
    }
    count.footers += FootersIn(text.substr(0, complete), skip_first);
    if (complete > 0) skip_first = false;
    const std::size_t rest = text.size() - complete;
    if (rest <= kIndexLineLimit) {
      std::memmove(buffer.get(), text.data() + complete, rest);
      carried = rest;
    } else {
      carried = 0;
      skip_first = true;
    }
  }
  return count;
}

PageSetSink::PageSetSink(Disk& disk, std::string folder, PageSetHeading heading)
    : disk_(disk), folder_(std::move(folder)), heading_(std::move(heading)) {
  heading_.pages_per_file = std::max(heading_.pages_per_file, 1);
  BeginPage(0);
}

PageSetSink::~PageSetSink() = default;

std::string PageSetSink::Where(int page, int part) const {
  std::string where;
  if (page > 0) where = " · page " + std::to_string(page);
  if (part > 1) where += ", part " + std::to_string(part);
  return where;
}

std::unique_ptr<HostFileWriter> PageSetSink::OpenFile(const std::string& name,
                                                      std::string_view where) {
  auto file = std::make_unique<HostFileWriter>(disk_, folder_ + "/" + name);
  ++files_;
  std::string head =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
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

void PageSetSink::BeginPage(int page) {
  page_ = page;
  part_number_ = 1;
  const int per_file = heading_.pages_per_file;
  if (page == 0 || (page - 1) % per_file == 0 || !file_) {
    if (file_) CloseFile(*file_);
    file_.reset();
    const std::string where =
        page == 0 || per_file == 1 ? Where(page, 1) : " · pages from " + std::to_string(page);
    file_ = OpenFile(PageFileName(heading_.stem, page, 1), where);
  }
  std::string head = "<nav><a href=\"index.html\">";
  AppendHtmlEscaped(head, heading_.site_title);
  head += "</a> · ";
  AppendHtmlEscaped(head, heading_.name);
  head += Where(page, 1);
  if (page > 0) {
    head += " · <a href=\"" + PageHref(heading_, 0) + "\">start</a>";
    head += " · <a href=\"" + PageHref(heading_, page - 1) + "\" rel=\"prev\">previous</a>";
    // The next page is known to come only as far as the footers counted
    // beforehand reach; the foot of the page always links it.
    if (page < heading_.footers) {
      head += " · <a href=\"" + PageHref(heading_, page + 1) + "\" rel=\"next\">next</a>";
    }
  }
  head += "</nav>\n";
  // The newline after <pre> is dropped by HTML parsers, so that an empty
  // first line still shows.
  head += "<pre class=\"board\" id=\"p" + std::to_string(page) + "\">\n";
  Emit(head);
  page_open_ = true;
  // A file already full keeps only the page's anchor and its way on.
  if (file_->size() >= kPartLimit) NextPart();
}

void PageSetSink::NextPart() {
  const std::string name = PageFileName(heading_.stem, page_, part_number_ + 1);
  std::string foot = "</pre>\n<nav>";
  AppendHtmlEscaped(foot, heading_.name);
  foot +=
      Where(page_, part_number_) + " · <a href=\"" + name + "\" rel=\"next\">continued</a></nav>\n";
  Emit(foot);
  if (part_) CloseFile(*part_);
  part_.reset();
  ++part_number_;
  const std::string where = Where(page_, part_number_);
  part_ = OpenFile(name, where);
  std::string head = "<nav><a href=\"index.html\">";
  AppendHtmlEscaped(head, heading_.site_title);
  head += "</a> · ";
  AppendHtmlEscaped(head, heading_.name);
  head += where + " · <a href=\"" + PageHref(heading_, page_) + "\">page start</a></nav>\n";
  head += "<pre class=\"board\">\n";
  Emit(head);
}

void PageSetSink::EndPage(int next) {
  std::string foot = "</pre>\n<nav>";
  AppendHtmlEscaped(foot, heading_.name);
  foot += Where(page_, part_number_);
  if (next > 0)
    foot += " · <a href=\"" + PageHref(heading_, next) + "\" rel=\"next\">next page</a>";
  foot += " · <a href=\"index.html\">index</a></nav>\n";
  Emit(foot);
  if (part_) CloseFile(*part_);
  part_.reset();
  page_open_ = false;
}

void PageSetSink::EnsureOpen() {
  if (!page_open_) BeginPage(page_ + 1);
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
  // A line without end: the page goes on in the next part.
  if (Out().size() >= 2 * kPartLimit) NextPart();
}

void PageSetSink::EndFrontLine() {
  const int page = IndexLinePage(line_text_);
  if (page >= 1 && page <= heading_.footers) {
    Emit("<a href=\"" + PageHref(heading_, page) + "\">");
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
    EndPage(page_ + 1);
    return;
  }
  if (Out().size() >= kPartLimit) NextPart();
}

void PageSetSink::PageBreak() {
  if (page_open_) {
    if (line_held_) EndFrontLine();
    line_text_.clear();
    EndPage(page_ + 1);
  }
  BeginPage(page_ + 1);
  after_break_ = true;
}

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
