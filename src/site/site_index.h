// The site's first page, index.html: the board's title, the date of the run,
// and a link to each file's pages (with the page count of each listing).
#pragma once

#include <string>
#include <vector>

#include "fsys/disk.h"
#include "site/site_sources.h"

namespace trelk {

struct SiteIndexEntry {
  SiteSourceKind kind = SiteSourceKind::kMasterListing;
  std::string name;   // the DOS file name (UTF-8)
  std::string label;  // UTF-8
  std::string href;   // the first page of its set
  int pages = 0;      // pages after the text before the first page break
};

struct SiteIndexDirectory {
  std::string conference;  // UTF-8
  std::string label;       // UTF-8
  std::string href;        // its page
};

struct SiteIndex {
  std::string title;    // UTF-8
  std::string updated;  // "12-25-2026 at 05:42:24"; empty when nothing was found
  std::vector<SiteIndexEntry> entries;
  // The directories' pages, conference by conference.
  std::vector<SiteIndexDirectory> directories;
  // Whether the site has the pages that find a file (the names, the search,
  // the new files and their feed), which the index then links.
  bool finders = false;
};

// Writes index.html into folder (a new file). Every text is HTML-escaped.
void WriteSiteIndex(Disk& disk, const std::string& folder, const SiteIndex& index);

// The site's shared stylesheet, trelk.css: the board text's cells and
// colours, the page links and the index page.
std::string SiteStyleSheet();

}  // namespace trelk
