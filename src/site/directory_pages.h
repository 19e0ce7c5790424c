// A directory's own page: its banner and totals in the board's colours,
// then its files as a table (name, size, date, description with its
// continuation lines joined), from its listing's lines as the run reads
// them. A big directory goes on in parts (d1-3-2.html, ...), each ending at
// about kDirectoryPartLimit bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/calendar.h"
#include "base/config.h"
#include "base/tallies.h"
#include "fsys/file_system.h"
#include "site/site_sources.h"

namespace trelk {

// d<conference>-<directory>.html (d<conference>-uploads.html for the recent
// uploads), and d<conference>-<directory>-<part>.html for the parts after
// the first.
std::string DirectoryPageName(const SiteDirectory& directory, int part = 1);

struct DirectoryPageHeading {
  std::string site_title;       // UTF-8
  std::string conference_name;  // UTF-8
  std::string conference_href;  // its directory list's page; index.html when it has none
  std::string text_name;        // the listing text the directory is shown in (UTF-8)
  std::string text_href;        // the page of it that holds the directory; empty: none
  bool new_files = false;       // the site has a page of new files
};

// A file of the listing, as its page shows it.
struct ShownFile {
  std::string name;        // UTF-8
  std::string size;        // the size column, as written
  std::int64_t bytes = 0;  // its value, as the run counts it
  FileStatus status = FileStatus::kOnline;
  std::string when;                  // the date column, or DELETED / OFF-LINE
  std::optional<CalendarDate> date;  // the date, when it reads as one
  std::string description;           // UTF-8, its continuation lines joined
};

// Reads a listing line for the page: nothing for a line that is no file.
std::optional<ShownFile> ReadShownFile(std::string_view line);
// The same into file (its strings' room used again); false for a line that
// is no file.
bool ReadShownFile(std::string_view line, ShownFile& file);
// The text of a description's continuation line: without blanks around it,
// the "|" it may begin with, nor colour codes; UTF-8.
std::string ContinuationText(std::string_view line);
void AppendContinuationText(std::string& out, std::string_view line);

inline constexpr std::size_t kDirectoryPartLimit = 1024 * 1024;
// A listing up to this size is read once for its page (its lines held
// while the totals are counted); a longer one twice.
inline constexpr std::size_t kOnePassLimit = 1024 * 1024;

// Writes the directory's pages into folder (new files) and hands each file
// to `each` with the page it is on, once its description is whole. Gives the
// number of pages written. The configuration gives the banner's colours.
int WriteDirectoryPages(const FileSystem& fs, const std::string& folder,
                        const SiteDirectory& directory, const DirectoryPageHeading& heading,
                        const Configuration& config,
                        const std::function<void(const ShownFile&, const std::string& href)>& each);

}  // namespace trelk
