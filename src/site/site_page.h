// The frame of the site's own pages (the directory pages, the index of file
// names, the new files, the search): the head with the viewport and the
// shared stylesheet, and the bar of links every such page has.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trelk {

// "<!DOCTYPE html>" up to and including "<body>": the title (UTF-8, escaped
// here), the viewport, trelk.css, and `extra_head` as it is.
std::string SitePageHead(std::string_view title, std::string_view extra_head = {});
inline constexpr std::string_view kSitePageEnd = "</body>\n</html>\n";

// The viewport line every page of the site has.
inline constexpr std::string_view kViewportMeta =
    "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n";

// The links to the site's index pages: the board's index, the names from A
// to Z, the new files and the search (the new files only when there is a
// page of them).
std::string SiteLinks(std::string_view site_title, bool new_files);

// The names of the site's own pages.
inline constexpr std::string_view kNamesPage = "names.html";
inline constexpr std::string_view kNewFilesPage = "new.html";
inline constexpr std::string_view kNewFilesFeed = "newfiles.atom";
inline constexpr std::string_view kSearchPage = "search.html";
inline constexpr std::string_view kSearchScript = "search.js";

// A number grouped by thousands: 3,227,993.
std::string GroupedNumber(std::int64_t n);

// A text as a JavaScript string literal (in double quotes), safe inside an
// HTML script element's source file.
void AppendScriptString(std::string& out, std::string_view utf8);
// The same without the quotes around it.
void AppendScriptText(std::string& out, std::string_view utf8);

}  // namespace trelk
