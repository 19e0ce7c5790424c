// One board text file as a set of web pages: the text before its first page
// break (a listing's head and page index) in the set's first file, and the
// pages of a listing a few hundred to a file, each an anchor with links to
// the previous and the next page and to the site's index.
//
// A listing's page N ends with its footer line ("... listing. ... Page : N");
// the next page begins with what follows (a form feed line, or the fill
// lines of a page without a banner). A form feed elsewhere begins a page
// too. The text after the last footer (the listing's end file) stays on the
// last page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fsys/disk.h"
#include "fsys/host_file.h"
#include "site/page_set_plan.h"
#include "view/view_sink.h"

namespace trelk {

// The file names of a page set, inside the site's folder: stem.html (the
// text before the first page break), stem-N.html (the file whose first page
// is N, holding the pages up to the next such file) and stem-N-J.html (part
// J of page N, for a page too large for one file; stem-0-J.html for the
// text before the first page break).
std::string PageFileName(std::string_view stem, int page, int part);

// The page a line of a listing's page index points to: the line ends with
// at least three dots, a blank and the page number (trailing blanks aside);
// 0 for any other line.
int IndexLinePage(std::string_view line);

// Whether a line is a listing page's footer: it holds " listing." and ends
// with "Page :", a blank and the page number (trailing blanks aside).
bool IsPageFooter(std::string_view line);

// Lines of the text before the first page break that lead to a page of
// their own (a directory's): key gives a line's key (empty for a line that
// leads nowhere), href the page of the nth line (from 0) of that key in the
// file (empty for none). Both are called from the thread that renders the
// text, and keep no state.
struct LineLinks {
  std::function<std::string(std::string_view line_text)> key;
  std::function<std::string(const std::string& key, int nth)> href;
};

struct PageSetHeading {
  std::string site_title;  // the board's name, on every page (UTF-8)
  std::string name;        // the file's DOS name alone, on every page (UTF-8)
  std::string stem;
  // The footers the file holds (CountPageFooters): pages 1 to this many are
  // sure to come, so index lines before the first page break that name one
  // become links to it.
  int footers = 0;
  // Pages 1 to N go into the first file, N+1 to 2N into the next, and so on:
  // where a page is known before it is written.
  int pages_per_file = 1;
  // With a key function, each line that leads to a page of its own links
  // to it: the whole line when it links nowhere else, else by a mark after
  // it.
  LineLinks line_links;
};

// Where page N of a set is: its file and the page's anchor ("#pN"); page 0
// is the file of the text before the first page break.
std::string PageHref(const PageSetHeading& heading, int page);

// Writes the pages as the text comes, so that memory stays bounded whatever
// the file's size. Each page is an anchor in its file; a page that finds its
// file grown past kPartLimit goes on in files of its own (its parts), each
// ending at about that size, and the page after it comes back to the file
// it belongs in. The files are created new in folder.
class PageSetSink : public ViewSink {
 public:
  // Each file is created under its name with name_prefix in front (a name
  // of its own for a part of the set rendered on its own, until the part is
  // known to be right), and then its name is kept (names()).
  PageSetSink(Disk& disk, std::string folder, PageSetHeading heading, std::string name_prefix = "");
  // Where the pages of a part of the set (rendered on its own) begin: page
  // `page` has just ended at its footer, the footers' `footers_seen`, and
  // the page after it begins a file (page % pages_per_file == 0).
  struct Resume {
    int page = 0;
    int footers_seen = 0;
    friend bool operator==(const Resume&, const Resume&) = default;
  };
  // Writes the pages from that point on.
  PageSetSink(Disk& disk, std::string folder, PageSetHeading heading, const Resume& resume,
              std::string name_prefix);
  ~PageSetSink() override;

  void Text(std::string_view utf8, CellColour colour) override;
  void TextPiece(std::string_view utf8, CellColour colour) override;
  void LineEnd() override;
  void PageBreak() override;
  // Ends the last page; reports a failure to write it.
  void Finish();

  // Ends a part of the set where the next page begins a file: the file
  // written is closed and the point reached is given, as the part after it
  // resumes from. Nothing when the text has not come to such a point (the
  // last page is still open, or the next one goes in the same file); the
  // sink is then as it was.
  std::optional<Resume> EndAtFileBreak();
  // Where EndAtFileBreak would end, if it would.
  std::optional<Resume> AtFileBreak() const;

  // Pages begun so far (the text before the first page break not counted).
  int pages() const { return page_; }
  // HTML files written so far.
  int files() const { return files_; }
  // The names (without the prefix) of the files created, with a name prefix.
  const std::vector<std::string>& names() const { return names_; }

  static constexpr std::size_t kPartLimit = 2 * 1024 * 1024;

 private:
  HostFileWriter& Out() { return part_ ? *part_ : *file_; }
  // The link to a page from where the markup goes now: its anchor alone
  // when it is in the same file.
  std::string HrefFromHere(int page) const;
  static void AppendLink(std::string& out, std::string_view href, std::string_view rel,
                         std::string_view text);
  void Emit(std::string_view html) { Out().Write(html); }
  std::unique_ptr<HostFileWriter> OpenFile(const std::string& name, std::string_view where);
  void CloseFile(HostFileWriter& file);
  void BeginPage(int page);
  // Ends the page being written, linking on to page next (none when 0).
  void EndPage(int next);
  // Goes on with the page in a new part.
  void NextPart();
  void EndFrontLine();
  // Text and TextPiece: goes_on for a piece of a run that goes on.
  void AddRun(std::string_view utf8, CellColour colour, bool goes_on);
  void EnsureOpen();
  std::string Where(int page, int part) const;

  Disk& disk_;
  std::string folder_;
  PageSetHeading heading_;
  std::unique_ptr<HostFileWriter> file_;  // the file the page being written begins in
  std::string file_name_;                 // its name
  std::unique_ptr<HostFileWriter> part_;  // the part it goes on in, if any
  bool page_open_ = false;
  int page_ = 0;
  int part_number_ = 1;
  int files_ = 0;
  // The line being shown, held back in the text before the first page
  // break, where it may be an index line that becomes a link.
  std::string line_html_;
  std::string line_text_;
  bool line_held_ = false;
  bool line_unheld_ = false;  // this line grew too long to be held
  bool after_break_ = false;  // a page break came, and no text since
  int footers_seen_ = 0;
  bool finished_ = false;
  std::string name_prefix_;
  std::vector<std::string> names_;
  std::string run_;                                 // scratch for one run's markup
  bool span_open_ = false;                          // a coloured run given in pieces goes on
  CellColour span_colour_;                          // the colours of that run
  std::unordered_map<std::string, int> link_keys_;  // the lines of each key so far
};

}  // namespace trelk
