/*
 * Builds the site's first page as one string in memory and gives out the stylesheet text its pages
 * link to. WriteSiteIndex goes from top to bottom: head, title and date, the links that find a
 * file, the entries sorted into sections by their kind, then the directories grouped by
 * conference. Names, labels and titles pass through AppendHtmlEscaped, while markup and links are
 * appended as they are. The page is written to the folder only when its whole text is ready.
 */
#include "site/site_index.h"

#include "fsys/host_file.h"
#include "site/site_page.h"
#include "view/html_text.h"

namespace trelk {

namespace {

// Both the page count of an entry and the "File listings" section depend on this test, so a kind
// added here gets both.
bool IsListing(SiteSourceKind kind) {
  return kind == SiteSourceKind::kMasterListing || kind == SiteSourceKind::kConferenceListing;
}

// The href goes into the attribute unescaped, so the caller must give one already fit for a URL in
// double quotes; name and label may hold any text.
void AppendEntry(std::string& html, const SiteIndexEntry& entry) {
  html += "<li><a href=\"" + entry.href + "\">";
  AppendHtmlEscaped(html, entry.name);
  html += "</a> ";
  AppendHtmlEscaped(html, entry.label);
  // Other kinds show no count, whatever their pages field holds. A listing with 1 gives "(1
  // page)", one with 0 gives "(0 pages)".
  if (IsListing(entry.kind)) {
    html += " <span class=\"pages\">(" + std::to_string(entry.pages) +
            (entry.pages == 1 ? " page)" : " pages)") + "</span>";
  }
  html += "</li>\n";
}

}  // namespace

// The shared board and colour rules come first, so that where a rule below has the same weight,
// the later one wins. For the same reason the narrow-screen block stays last: it overrides the
// table rules above it. The file table's rules go by column position: the first three columns are
// short fixed-width cells and the fourth onward is the description, so a change of column order
// must be made here too.
std::string SiteStyleSheet() {
  return BoardStyleRules() + CompactColourRules() +
         "nav,.index{font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",monospace;"
         "color:#AAAAAA;font-size:14px}\n"
         "nav{margin:6px 0}\n"
         "a{color:#55FFFF}\n"
         "pre.board a{color:inherit;text-decoration:underline}\n"
         ".index h1{color:#FFFF55;font-size:20px;margin:8px 0}\n"
         ".index h2{color:#55FF55;font-size:16px;margin:16px 0 4px}\n"
         ".index ul{margin:0;padding-left:24px}\n"
         ".index li{margin:3px 0}\n"
         ".pages{color:#FFFFFF}\n"
         // Phones: the text pages scroll sideways inside their block only;
         // tables and lists fit the screen's width.
         "pre.board{overflow-x:auto;max-width:100%}\n"
         "body.site{font-family:\"DejaVu Sans\",\"Liberation Sans\",Arial,sans-serif;"
         "color:#AAAAAA;font-size:16px;line-height:1.4;overflow-wrap:anywhere}\n"
         "body.site h1{font-size:22px;margin:8px 0;color:#FFFF55}\n"
         ".banner{border:3px double;padding:6px 10px;margin:8px 0;max-width:60em}\n"
         ".banner p,.banner h1{margin:4px 0}\n"
         "table{border-collapse:collapse}\n"
         "table.totals th,table.totals td{padding:2px 10px 2px 0;text-align:right;"
         "white-space:nowrap}\n"
         "table.totals th:first-child{text-align:left}\n"
         "table.files{width:100%;max-width:80em}\n"
         "table.files th{text-align:left;padding:4px 8px 4px 0}\n"
         "table.files td{padding:3px 8px 3px 0;vertical-align:top}\n"
         "table.files td:nth-child(-n+3){white-space:nowrap;"
         "font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",monospace;font-size:15px}\n"
         "table.files td:nth-child(2){text-align:right}\n"
         "table.files td:first-child{color:#FFFFFF}\n"
         "table.files tr.deleted td{color:#FF5555;text-decoration:line-through}\n"
         "table.files tr.deleted td:nth-child(3),table.files tr.offline td:nth-child(3)"
         "{text-decoration:none;font-weight:bold}\n"
         "table.files tr.offline td{color:#AA5500}\n"
         "table.files tbody tr:nth-child(even),table.files tr:nth-child(even){background:#111111}\n"
         "ul.names{list-style:none;padding-left:0}\n"
         "ul.names li{margin:2px 0}\n"
         "ul.names span,.index li span.where{color:#777777}\n"
         ".letters a{display:inline-block;min-width:2em;padding:4px;font-size:18px}\n"
         "form#search input{font-size:18px;width:70%;max-width:30em}\n"
         "form#search button{font-size:18px}\n"
         "ol#results li{margin:6px 0}\n"
         "a.dir{color:#55FF55}\n"
         // Narrow screens: each file a block of its own, the description
         // under its name.
         "@media (max-width:640px){"
         "table.files thead{display:none}"
         "table.files,table.files tbody,table.files tr{display:block;width:auto}"
         "table.files tr{padding:4px 0;border-bottom:1px solid #333333}"
         "table.files td{display:inline;padding:0 10px 0 0}"
         "table.files td:nth-child(n+4){display:block;white-space:normal}"
         "table.totals th,table.totals td{padding-right:6px}"
         "body{padding:4px}"
         "}\n";
}

void WriteSiteIndex(Disk& disk, const std::string& folder, const SiteIndex& index) {
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n" +
                     std::string(kViewportMeta) + "<title>";
  AppendHtmlEscaped(html, index.title);
  html += "</title>\n<link rel=\"stylesheet\" href=\"trelk.css\">\n";
  // Lets browsers and feed readers find the feed from the page's head; the visible link to it
  // comes further down.
  if (index.finders) {
    html += "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"New files\" href=\"" +
            std::string(kNewFilesFeed) + "\">\n";
  }
  html +=
      "</head>\n<body>\n"
      "<div class=\"index\">\n<h1>";
  AppendHtmlEscaped(html, index.title);
  html += "</h1>\n";
  if (!index.updated.empty()) {
    html += "<p>Last updated on ";
    AppendHtmlEscaped(html, index.updated);
    html += "</p>\n";
  }
  // The sections in the order shown, each with the test for the kinds it takes. The lambdas
  // capture nothing, which is what lets them be stored as plain function pointers. Every present
  // kind is taken by exactly one section; a new kind that no test takes would be left out of the
  // page silently.
  const struct {
    const char* heading;
    bool (*takes)(SiteSourceKind);
  } kSections[] = {
      {"File listings", [](SiteSourceKind kind) { return IsListing(kind); }},
      {"Bulletin and directories",
       [](SiteSourceKind kind) {
         return kind == SiteSourceKind::kBulletin || kind == SiteSourceKind::kDirectoryList;
       }},
      {"New files", [](SiteSourceKind kind) { return kind == SiteSourceKind::kNewFiles; }},
  };
  // Counts only the entries' sections: neither the finder links nor the directories set it.
  bool any = false;
  if (index.finders) {
    html += "<h2>Find a file</h2>\n<ul>\n<li><a href=\"" + std::string(kSearchPage) +
            "\">Search</a> by name or by words of the description</li>\n<li><a href=\"" +
            std::string(kNamesPage) + "\">Files from A to Z</a></li>\n<li><a href=\"" +
            std::string(kNewFilesPage) + "\">New files</a> (<a href=\"" +
            std::string(kNewFilesFeed) + "\">Atom feed</a>)</li>\n</ul>\n";
  }
  // The entries are gone through once per section, so within a section they keep the order they
  // have in the index.
  for (const auto& section : kSections) {
    std::string items;
    for (const SiteIndexEntry& entry : index.entries) {
      if (section.takes(entry.kind)) AppendEntry(items, entry);
    }
    // Items are gathered before the heading is written, so a section with none leaves no bare
    // heading or empty list.
    if (items.empty()) continue;
    any = true;
    html += "<h2>" + std::string(section.heading) + "</h2>\n<ul>\n" + items + "</ul>\n";
  }
  if (!any) html += "<p>No listings were found: run trelk first.</p>\n";
  if (!index.directories.empty()) {
    html += "<h2>Directories</h2>\n";
    // Points at the conference name of the group now open, inside the index itself, which doesn't
    // change during the loop; null means that no list is open yet.
    const std::string* conference = nullptr;
    for (const SiteIndexDirectory& directory : index.directories) {
      // Only neighbours are compared, so directories must come grouped: A, A, B gives two
      // headings, but A, B, A would give three.
      if (conference == nullptr || *conference != directory.conference) {
        if (conference != nullptr) html += "</ul>\n";
        conference = &directory.conference;
        html += "<h3>";
        AppendHtmlEscaped(html, directory.conference);
        html += "</h3>\n<ul>\n";
      }
      html += "<li><a href=\"" + directory.href + "\">";
      AppendHtmlEscaped(html, directory.label);
      html += "</a></li>\n";
    }
    // Closes the last group's list; the check for an empty vector above ensures that one was
    // opened.
    html += "</ul>\n";
  }
  html += "</div>\n</body>\n</html>\n";
  HostFileWriter file(disk, folder + "/index.html");
  file.Write(html);
  file.Close();
}

}  // namespace trelk
