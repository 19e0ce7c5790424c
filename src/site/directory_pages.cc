/*
 * Turns one directory's listing into HTML pages and passes each file found to a callback.
 * WriteDirectoryPages goes through the lines once for the totals, since the banner precedes the
 * rows, then once more for the rows, from memory or from the listing again. ReadShownFile decides
 * whether a line starts a file; other lines become continuation text of the file before. A
 * finished file goes to PageWriter, which starts a new part when the current one is full, and then
 * to the callback with that part's name. Text becomes UTF-8 while a line is parsed and is
 * HTML-escaped when written.
 */
#include "site/directory_pages.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "base/cp437.h"
#include "base/text_rules.h"
#include "fsys/dos_text.h"
#include "fsys/host_file.h"
#include "fsys/text_reader.h"
#include "report/listing_audit.h"
#include "report/listing_line.h"
#include "site/site_page.h"
#include "view/byte_scan.h"
#include "view/cell_colour.h"
#include "view/html_text.h"

namespace trelk {

namespace {

// Code page 437 text appended as UTF-8 (printable ASCII, most of a
// listing, as it is).
void AppendCp437(std::string& out, std::string_view bytes) {
  const char* const end = bytes.data() + bytes.size();
  for (const char* at = bytes.data(); at < end;) {
    // Both tests must accept the same bytes, 0x20 to 0x7E: the first judges a whole word at once,
    // the second a single byte. Runs of these are copied in one append, and the byte that stops a
    // run goes through Cp437Glyph.
    const char* const plain = SkipClean(
        at, end,
        [](std::uint64_t word) {
          return !(byte_scan::HasByteBelow(word, 0x20) | (word & byte_scan::kHighBits) |
                   byte_scan::HasByte(word, 0x7F));
        },
        [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
    out.append(at, static_cast<std::size_t>(plain - at));
    if (plain == end) return;
    out += Cp437Glyph(static_cast<unsigned char>(*plain));
    at = plain + 1;
  }
}

// Text appended without blanks around it nor colour codes (a table cell
// has one colour), as UTF-8.
void AppendCp437Plain(std::string& out, std::string_view bytes) {
  // Without an '@' there can be no colour code, so the text needs no intermediate copy.
  if (bytes.find('@') == std::string_view::npos) {
    AppendCp437(out, Trim(bytes));
    return;
  }
  std::string kept;
  kept.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    // An '@' that begins no colour code is kept as ordinary text.
    if (bytes[i] == '@' && ColourCodeAt(bytes, i)) {
      i += kColourCodeLength;
      continue;
    }
    kept += bytes[i++];
  }
  // Trimming comes after the codes are gone, so that blanks which stood between a code and the
  // text go too.
  AppendCp437(out, Trim(kept));
}

// The classes of configuration colour k: "fF bB".
std::string ColourClass(const Configuration& config, int k) {
  // k indexes the colour arrays directly; this code uses 1 to 8. The mask keeps the class numbers
  // within 0 to 15.
  const auto at = static_cast<std::size_t>(k);
  return "f" + std::to_string(config.fore_number[at] & 15) + " b" +
         std::to_string(config.back_number[at] & 15);
}

// Takes unescaped UTF-8 and escapes it here. The cell is left open because HTML lets the end tag
// of a td be omitted.
void AppendCell(std::string& html, std::string_view utf8) {
  html += "<td>";
  AppendHtmlEscaped(html, utf8);
}

// Writes the parts of one directory, with one file open at a time. Call Begin once, then Row for
// each file, then End. The directory, heading and configuration are held by reference and must
// outlive the writer.
class PageWriter {
 public:
  PageWriter(Disk& disk, std::string folder, const SiteDirectory& directory,
             const DirectoryPageHeading& heading, const Configuration& config)
      : disk_(disk),
        folder_(std::move(folder)),
        directory_(directory),
        heading_(heading),
        config_(config) {}

  // The part opened last. Row may move on to a new part, so this names a file's page only after
  // its Row call.
  const std::string& href() const { return href_; }
  int parts() const { return part_; }

  void Begin(const Tallies& tallies, int files) {
    Open();
    std::string html = "<header class=\"banner " + ColourClass(config_, 1) + "\">\n";
    html += "<p class=\"" + ColourClass(config_, 2) + "\">";
    AppendHtmlEscaped(html, heading_.site_title);
    html += "</p>\n<h1 class=\"" + ColourClass(config_, 3) + "\">";
    AppendHtmlEscaped(html, directory_.label);
    html += "</h1>\n<p class=\"" + ColourClass(config_, 4) + "\">";
    AppendHtmlEscaped(html, heading_.conference_name);
    html += " conference · ";
    AppendHtmlEscaped(html, directory_.listing_name);
    html += " · " + std::to_string(files) + (files == 1 ? " file" : " files") + "</p>\n";
    html += "<table class=\"totals\">\n<tr><th><th class=\"" + ColourClass(config_, 5) +
            "\">ONLINE<th class=\"" + ColourClass(config_, 5) + "\">OFF-LINE<th class=\"" +
            ColourClass(config_, 5) + "\">DELETED\n";
    // The value parameter is generic because each row passes a different lambda, one for counts
    // and one for bytes.
    const auto row = [&](const char* label, auto value) {
      html += "<tr><th class=\"" + ColourClass(config_, 6) + "\">" + label;
      for (const TallyEntry* entry : {&tallies.online, &tallies.off_line, &tallies.deleted}) {
        html += "<td class=\"" + ColourClass(config_, 7) + "\">" + GroupedNumber(value(*entry));
      }
      html += "\n";
    };
    row("Total Files", [](const TallyEntry& e) { return RoundHalfEven64(e.file_count); });
    row("Total Bytes", [](const TallyEntry& e) { return e.byte_sum; });
    html += "</table>\n</header>\n";
    out_->Write(html);
    BeginTable();
  }

  void Row(const ShownFile& file) {
    // Checked before a row, so a row is never split and a new part always has one to hold. At
    // 1,048,575 bytes the row still goes here and may pass the limit; at 1,048,576 it opens the
    // next part.
    if (out_->size() >= kDirectoryPartLimit) NextPart();
    row_.clear();
    switch (file.status) {
      case FileStatus::kDeleted:
        row_ = "<tr class=\"deleted\">";
        break;
      case FileStatus::kOffLine:
        row_ = "<tr class=\"offline\">";
        break;
      default:
        row_ = "<tr>";
        break;
    }
    AppendCell(row_, file.name);
    AppendCell(row_, file.size);
    AppendCell(row_, file.when);
    AppendCell(row_, file.description);
    row_ += '\n';
    out_->Write(row_);
  }

  void End() {
    out_->Write("</table>\n" + Links() + std::string(kSitePageEnd));
    out_->Close();
  }

 private:
  void Open() {
    // Counted up first, because the page name, the title and Links all use the new number; the
    // first part is 1.
    ++part_;
    href_ = DirectoryPageName(directory_, part_);
    out_ = std::make_unique<HostFileWriter>(disk_, folder_ + "/" + href_);
    std::string title = heading_.site_title + " · " + directory_.label;
    if (part_ > 1) title += ", part " + std::to_string(part_);
    std::string html = SitePageHead(title);
    html += Links();
    out_->Write(html);
  }

  void BeginTable() {
    out_->Write("<table class=\"files\">\n<thead><tr class=\"" + ColourClass(config_, 8) +
                "\"><th>File<th>Size<th>Date<th>Description</thead>\n");
  }

  void NextPart() {
    // This must be the name that Open will form once it has raised part_, or the link would lead
    // nowhere.
    const std::string next = DirectoryPageName(directory_, part_ + 1);
    out_->Write("</table>\n<nav class=\"more\"><a href=\"" + next +
                "\" rel=\"next\">continued</a></nav>\n" + std::string(kSitePageEnd));
    // Closed before Open, which replaces the writer in out_.
    out_->Close();
    Open();
    std::string html = "<h1>";
    AppendHtmlEscaped(html, directory_.label);
    html += ", part " + std::to_string(part_) + "</h1>\n";
    out_->Write(html);
    BeginTable();
  }

  // Up to the board's index, the conference, the listing text and the
  // site's indexes.
  std::string Links() const {
    // Visible texts are escaped here, but the hrefs go in as given, so the heading must supply
    // them ready for an attribute.
    std::string nav = "<nav><a href=\"index.html\">";
    AppendHtmlEscaped(nav, heading_.site_title);
    nav += "</a> · <a href=\"" + heading_.conference_href + "\">";
    AppendHtmlEscaped(nav, heading_.conference_name);
    nav += "</a>";
    if (!heading_.text_href.empty()) {
      nav += " · <a href=\"" + heading_.text_href + "\">";
      AppendHtmlEscaped(nav, heading_.text_name);
      nav += "</a>";
    }
    if (part_ > 1) nav += " · <a href=\"" + DirectoryPageName(directory_, 1) + "\">first part</a>";
    nav += " · <a href=\"" + std::string(kNamesPage) + "\">A to Z</a>";
    if (heading_.new_files)
      nav += " · <a href=\"" + std::string(kNewFilesPage) + "\">New files</a>";
    nav += " · <a href=\"" + std::string(kSearchPage) + "\">Search</a></nav>\n";
    return nav;
  }

  Disk& disk_;
  std::string folder_;
  const SiteDirectory& directory_;
  const DirectoryPageHeading& heading_;
  const Configuration& config_;
  std::unique_ptr<HostFileWriter> out_;
  std::string href_;
  // A member so that its room is used again from row to row.
  std::string row_;
  int part_ = 0;
};

// May give null; callers then read no lines, and the page still comes out with its banner and an
// empty table.
std::unique_ptr<TextReader> OpenListing(const FileSystem& fs, const SiteDirectory& directory) {
  return TextReader::OpenExisting(fs, directory.listing_path, TextReader::kBulkBlockSize);
}

}  // namespace

// Conference 1, directory 3 gives d1-3.html, and its part 2 d1-3-2.html. FileCatalog reads the
// part back from between the last dash and the five characters of ".html", so the two must change
// together.
std::string DirectoryPageName(const SiteDirectory& directory, int part) {
  std::string name =
      "d" + std::to_string(directory.conference) + "-" +
      (directory.recent_uploads ? std::string("uploads") : std::to_string(directory.number));
  if (part > 1) name += "-" + std::to_string(part);
  return name + ".html";
}

bool ReadShownFile(std::string_view line, ShownFile& file) {
  // The name, status, size and date as the audit reads them too.
  const std::optional<ListedFile> listed = ReadListedFile(line);
  // Returns before anything is assigned, so a line that is no file leaves the caller's object as
  // it was.
  if (!listed) return false;
  file.status = listed->status;
  file.name.clear();
  AppendCp437(file.name, listed->name);
  file.bytes = listed->size;
  file.size.clear();
  AppendCp437(file.size, Trim(LineColumns(line, 13, 10)));
  file.when.clear();
  if (file.status == FileStatus::kOnline) {
    file.date = listed->date;
    AppendCp437(file.when, Trim(LineColumns(line, 23, 10)));
  } else {
    // The object may still hold an earlier file's values, so every field has to be set or cleared
    // on each path.
    file.date.reset();
    file.when = file.status == FileStatus::kDeleted ? "DELETED" : "OFF-LINE";
  }
  file.description.clear();
  // The description starts after the first 32 characters. A shorter line has none, and the test
  // also keeps substr from throwing on an offset past the end.
  if (line.size() > 32) AppendCp437Plain(file.description, line.substr(32));
  return true;
}

std::optional<ShownFile> ReadShownFile(std::string_view line) {
  ShownFile file;
  if (!ReadShownFile(line, file)) return std::nullopt;
  return file;
}

void AppendContinuationText(std::string& out, std::string_view line) {
  std::string_view text = Trim(line);
  // One bar is dropped: "  | second disk" gives "second disk", while "||x" gives "|x".
  if (text.starts_with('|')) text = Trim(text.substr(1));
  AppendCp437Plain(out, text);
}

std::string ContinuationText(std::string_view line) {
  std::string text;
  AppendContinuationText(text, line);
  return text;
}

int WriteDirectoryPages(
    const FileSystem& fs, const std::string& folder, const SiteDirectory& directory,
    const DirectoryPageHeading& heading, const Configuration& config,
    const std::function<void(const ShownFile&, const std::string& href)>& each) {
  // The banner's totals are counted as the run counts them, before the
  // rows: a listing that fits in kOnePassLimit is read once and its lines
  // kept for the rows; a longer one is read again.
  Tallies tallies;
  int files = 0;
  std::string line;
  std::string kept;               // the lines read, one after the other
  std::vector<std::size_t> ends;  // where each ends in kept (a line may hold a line feed)
  bool whole = true;              // kept holds every line
  if (auto reader = OpenListing(fs, directory)) {
    while (!reader->AtTextEnd()) {
      reader->ReadTextLine(line);
      // Counting goes on for every line, even after the lines are no longer being kept.
      if (CountFileLine(line, tallies)) ++files;
      if (!whole) continue;
      if (kept.size() + line.size() >= kOnePassLimit) {
        whole = false;
        // Swapping with an empty string gives the memory back, which clear() need not do.
        std::string().swap(kept);
        std::vector<std::size_t>().swap(ends);
        continue;
      }
      kept += line;
      ends.push_back(kept.size());
    }
    reader->Close();
  }
  PageWriter page(fs.disk(), folder, directory, heading, config);
  page.Begin(tallies, files);
  // The file being read (its description may go on in the lines after
  // it) and the one read next, their strings used again and again.
  ShownFile file, next;
  bool open = false;
  std::string more;
  // Hands on the pending file, if there is one. Row comes before the callback because it may
  // change the page's name, and clearing open makes a second call harmless.
  const auto done = [&] {
    if (!open) return;
    page.Row(file);
    each(file, page.href());
    open = false;
  };
  const auto take = [&](std::string_view text) {
    if (ReadShownFile(text, next)) {
      done();
      // The pending file must be handed on before this swap, which leaves its old strings in next
      // for the following line to refill.
      std::swap(file, next);
      open = true;
    } else if (open) {
      more.clear();
      AppendContinuationText(more, text);
      // A blank continuation line adds nothing, not even the joining blank.
      if (more.empty()) return;
      if (!file.description.empty()) file.description += ' ';
      file.description += more;
    }
  };
  if (whole) {
    std::size_t at = 0;
    // Lines "AB" and "CDE" are held as "ABCDE" with ends 2 and 5, giving the slices 0 to 2 and 2
    // to 5.
    for (const std::size_t end : ends) {
      take(std::string_view(kept).substr(at, end - at));
      at = end;
    }
  } else if (auto reader = OpenListing(fs, directory)) {
    while (!reader->AtTextEnd()) {
      reader->ReadTextLine(line);
      take(line);
    }
    reader->Close();
  }
  // The last file has no later file line to hand it on, so it is done here, before the table is
  // closed.
  done();
  page.End();
  return page.parts();
}

}  // namespace trelk
