// One board text file as a set of web pages: the text before its first page
// break (a listing's head and page index) on the set's first page, and each
// page of a listing on a page of its own, with links to the previous and the
// next page and to the site's index.
//
// A listing's page N ends with its footer line ("... listing. ... Page : N");
// the next page begins with what follows (a form feed line, or the fill
// lines of a page without a banner). A form feed elsewhere begins a page
// too. The text after the last footer (the listing's end file) stays on the
// last page.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "fsys/disk.h"
#include "fsys/host_file.h"
#include "report/view_sink.h"

namespace trelk {

// The file names of a page set, inside the site's folder: stem.html (the
// text before the first page break), stem-N.html (page N) and stem-N-J.html
// (part J of page N, for a page too large for one file).
std::string PageFileName(std::string_view stem, int page, int part);

// The page a line of a listing's page index points to: the line ends with
// at least three dots, a blank and the page number (trailing blanks aside);
// 0 for any other line.
int IndexLinePage(std::string_view line);

// Whether a line is a listing page's footer: it holds " listing." and ends
// with "Page :", a blank and the page number (trailing blanks aside).
bool IsPageFooter(std::string_view line);

// The footer lines in a file's text (before its first Ctrl-Z), read in
// large blocks: the number of pages its page index may point to.
int CountPageFooters(Disk& disk, const std::string& host_path);

struct PageSetHeading {
  std::string site_title;  // the board's name, on every page (UTF-8)
  std::string name;        // the file's DOS name alone, on every page (UTF-8)
  std::string stem;
  // The footers the file holds (CountPageFooters): pages 1 to this many are
  // sure to come, so index lines before the first page break that name one
  // become links to it.
  int footers = 0;
};

// Writes the pages as the text comes, so that memory stays bounded whatever
// the file's size; a page's file is continued in a further part once it has
// grown past kPartLimit. The files are created new in folder.
class PageSetSink : public ViewSink {
 public:
  PageSetSink(Disk& disk, std::string folder, PageSetHeading heading);
  ~PageSetSink() override;

  void Text(std::string_view utf8, CellColour colour) override;
  void LineEnd() override;
  void PageBreak() override;
  // Ends the last page; reports a failure to write it.
  void Finish();

  // Pages begun so far (the text before the first page break not counted).
  int pages() const { return page_; }

  static constexpr std::size_t kPartLimit = 2 * 1024 * 1024;

 private:
  void Open(int page, int part);
  // Ends the file open, linking on to the file named next (none when empty).
  void Close(const std::string& next, std::string_view next_label);
  void Emit(std::string_view html) { file_->Write(html); }
  void EndFrontLine();
  void EnsureOpen();

  Disk& disk_;
  std::string folder_;
  PageSetHeading heading_;
  std::unique_ptr<HostFileWriter> file_;
  std::string file_name_;
  int page_ = 0;
  int part_ = 1;
  // The line being shown, held back in the text before the first page
  // break, where it may be an index line that becomes a link.
  std::string line_html_;
  std::string line_text_;
  bool line_held_ = false;
  bool line_unheld_ = false;  // this line grew too long to be held
  bool after_break_ = false;  // a page break came, and no text since
  int footers_seen_ = 0;
  bool finished_ = false;
  std::string run_;  // scratch for one run's markup
};

}  // namespace trelk
