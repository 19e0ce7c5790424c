/*
 * Builds the index page as one string in memory and only then opens index.html, so no part of the
 * page is on disk before the whole of it is ready. Entries are sorted into sections by a test on
 * their kind, and each section keeps the order the entries came in. The stylesheet text is
 * returned to the caller and not written here.
 */
#include "site/site_index.h"

#include "fsys/host_file.h"
#include "report/html_text.h"

namespace trelk {

namespace {

bool IsListing(SiteSourceKind kind) {
  return kind == SiteSourceKind::kMasterListing || kind == SiteSourceKind::kConferenceListing;
}

void AppendEntry(std::string& html, const SiteIndexEntry& entry) {
  html += "<li><a href=\"" + entry.href + "\">";
  AppendHtmlEscaped(html, entry.name);
  html += "</a> ";
  AppendHtmlEscaped(html, entry.label);
  // The count is shown even when it is 0, as "(0 pages)"; only 1 takes the singular, "(1 page)".
  if (IsListing(entry.kind)) {
    html += " <span class=\"pages\">(" + std::to_string(entry.pages) +
            (entry.pages == 1 ? " page)" : " pages)") + "</span>";
  }
  html += "</li>\n";
}

}  // namespace

std::string SiteStyleSheet() {
  // The board's rules come first, so that a rule below wins over one of equal weight there.
  return BoardStyleRules() +
         "nav,.index{font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",monospace;"
         "color:#AAAAAA;font-size:14px}\n"
         "nav{margin:6px 0}\n"
         "a{color:#55FFFF}\n"
         "pre.board a{color:inherit;text-decoration:underline}\n"
         ".index h1{color:#FFFF55;font-size:20px;margin:8px 0}\n"
         ".index h2{color:#55FF55;font-size:16px;margin:16px 0 4px}\n"
         ".index ul{margin:0;padding-left:24px}\n"
         ".index li{margin:3px 0}\n"
         ".pages{color:#FFFFFF}\n";
}

void WriteSiteIndex(Disk& disk, const std::string& folder, const SiteIndex& index) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  AppendHtmlEscaped(html, index.title);
  html +=
      "</title>\n<link rel=\"stylesheet\" href=\"trelk.css\">\n</head>\n<body>\n"
      "<div class=\"index\">\n<h1>";
  AppendHtmlEscaped(html, index.title);
  html += "</h1>\n";
  if (!index.updated.empty()) {
    html += "<p>Last updated on ";
    AppendHtmlEscaped(html, index.updated);
    html += "</p>\n";
  }
  // Page order is table order. An entry whose kind no test here takes is left off the page, so a
  // new SiteSourceKind needs a place in this table.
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
  bool any = false;
  for (const auto& section : kSections) {
    std::string items;
    for (const SiteIndexEntry& entry : index.entries) {
      if (section.takes(entry.kind)) AppendEntry(items, entry);
    }
    // The items are built before the heading, so a section without entries leaves no empty list.
    if (items.empty()) continue;
    any = true;
    html += "<h2>" + std::string(section.heading) + "</h2>\n<ul>\n" + items + "</ul>\n";
  }
  if (!any) html += "<p>No listings were found: run trelk first.</p>\n";
  html += "</div>\n</body>\n</html>\n";
  HostFileWriter file(disk, folder + "/index.html");
  file.Write(html);
  file.Close();
}

}  // namespace trelk
