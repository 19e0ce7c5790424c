// The links of a web page as a browser reads them, for the tests that
// follow a site's links: href values quoted or bare, split at the anchor.
#pragma once

#include <regex>
#include <string>
#include <vector>

namespace trelk::test_support {

struct HtmlLink {
  std::string file;    // the page linked; the page itself for a bare "#anchor"
  std::string anchor;  // after the "#", or empty
};

// The links of html, the page named self.
inline std::vector<HtmlLink> HtmlLinks(const std::string& html, const std::string& self) {
  static const std::regex href("href=(\"([^\"]*)\"|([^\"'=<>`\\s]+))");
  std::vector<HtmlLink> links;
  for (std::sregex_iterator it(html.begin(), html.end(), href), end; it != end; ++it) {
    const std::string value = (*it)[2].matched ? (*it)[2].str() : (*it)[3].str();
    const std::size_t hash = value.find('#');
    HtmlLink link{value.substr(0, hash), hash == std::string::npos ? "" : value.substr(hash + 1)};
    if (link.file.empty()) link.file = self;
    links.push_back(std::move(link));
  }
  return links;
}

// Where html has an element whose id is id (quoted or bare), else npos.
inline std::size_t FindHtmlId(const std::string& html, const std::string& id) {
  for (const std::string& attribute : {"id=\"" + id + "\"", "id=" + id + ">", "id=" + id + " "}) {
    if (const std::size_t at = html.find(attribute); at != std::string::npos) return at;
  }
  return std::string::npos;
}

}  // namespace trelk::test_support
