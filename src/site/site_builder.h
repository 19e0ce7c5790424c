// trelk-view --site: the board's listings, Bulletin and directory lists as a
// static web site (index.html, one page set per file, a shared stylesheet),
// built beside the site's folder and put in its place when complete.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fsys/file_system.h"

namespace trelk {

struct SiteOptions {
  std::string site_dir;              // host path; relative to the start directory
  std::optional<std::string> title;  // instead of the configuration's BoardTitle (UTF-8)
  // Where the notes on include lines go as they come; when empty, they are
  // kept in SiteResult::notes.
  std::function<void(const std::string& note)> note = nullptr;
  // The threads that render the pages: with more than one, a big file's
  // pages are cut into parts rendered side by side (the site stays byte for
  // byte the same). With one, everything is done on the calling thread, one
  // file after the other.
  int threads = 1;
  // The files of the last `days` days (up to one day ahead) make the page
  // of new files and the feed.
  int days = 14;
};

// The threads trelk-view renders a site on: one a core, at most 16.
int DefaultSiteThreads();

struct SiteResult {
  std::string site_dir;           // the site's host path
  int files = 0;                  // board files shown
  int pages = 0;                  // pages shown, index.html included
  int html_files = 0;             // HTML files written, index.html included
  int directory_pages = 0;        // the directories' pages (their parts counted)
  std::int64_t listed_files = 0;  // the files on them
  std::int64_t new_files = 0;     // of them, those of the last days
  std::vector<std::string>
      notes;  // include lines passed over, and why (without a SiteOptions::note)
};

// Builds the site of the board whose main directory is the file system's
// start directory. Throws Failure when the site cannot be built; the old
// site then stays as it was.
SiteResult BuildSite(const FileSystem& fs, const SiteOptions& options);

}  // namespace trelk
