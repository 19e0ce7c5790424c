// The search page: search.html and its one script, search.js, which loads
// the data the site's FileCatalog wrote (search-dirs.js, a search-wX.js for
// each first character of a word, the chunks search-fN.js) by script
// elements as a query needs them, so that it works from file:// as from a
// web server. A query finds the files that have every one of its words (a
// word of the name or the description, or the beginning of one).
#pragma once

#include <string>

#include "fsys/disk.h"

namespace trelk {

void WriteSearchPage(Disk& disk, const std::string& folder, const std::string& site_title,
                     bool new_files);

// The script's text.
std::string SearchScript();

inline constexpr int kSearchResultLimit = 200;

}  // namespace trelk
