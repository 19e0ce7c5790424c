// trelk-view --site on the sample board after a run: every link of the site
// leads to a file and an anchor that are there, the index lines lead to the
// pages of their directories, no page names a path of this machine or loads
// anything, and a new build takes the old one's place.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>

#include "site/sample_site.h"

namespace trelk {
namespace {

using testing::TempDir;

class SampleSite : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::CopySampleBoard(dir_);
    const auto run = testing::RunBoard(dir_);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const auto site = testing::BuildSampleSite(dir_);
    ASSERT_EQ(site.exit_status, 0) << site.err;
    files_ = testing::FolderFiles(dir_.Path("site"));
  }

  std::string Page(const std::string& name) {
    const auto it = files_.find(name);
    return it == files_.end() ? "" : it->second;
  }

  TempDir dir_;
  std::map<std::string, std::string> files_;
};

// The markup of one page of a set, by its link (file#pN): from its anchor to
// the end of its text; the whole file for a link without an anchor.
std::string PageAt(const std::map<std::string, std::string>& files, const std::string& href) {
  const std::size_t hash = href.find('#');
  const auto file = files.find(href.substr(0, hash));
  if (file == files.end()) return "";
  if (hash == std::string::npos) return file->second;
  const std::size_t at = file->second.find("id=\"" + href.substr(hash + 1) + "\"");
  if (at == std::string::npos) return "";
  return file->second.substr(at, file->second.find("</pre>", at) - at);
}

// The plain text of a page: tags dropped, the few entities put back.
std::string TextOf(std::string html) {
  html = std::regex_replace(html, std::regex("<[^>]*>"), "");
  for (const auto& [entity, c] : std::map<std::string, std::string>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
    for (std::size_t at; (at = html.find(entity)) != std::string::npos;)
      html.replace(at, entity.size(), c);
  }
  return html;
}

TEST_F(SampleSite, EveryLinkFromTheIndexLeadsToAFileAndAnchorThatAreThere) {
  ASSERT_FALSE(Page("index.html").empty());
  const std::regex href("href=\"([^\"#]*)(#([^\"]*))?\"");
  std::set<std::string> reached = {"index.html"};
  std::set<std::string> anchors_reached;
  std::vector<std::string> to_visit = {"index.html"};
  int links = 0;
  while (!to_visit.empty()) {
    const std::string from = to_visit.back();
    to_visit.pop_back();
    const std::string html = Page(from);
    for (std::sregex_iterator it(html.begin(), html.end(), href), end; it != end; ++it) {
      const std::string target = (*it)[1];
      const std::string anchor = (*it)[3];
      ++links;
      ASSERT_TRUE(files_.count(target)) << from << " links to a missing " << target;
      if (!anchor.empty()) {
        EXPECT_NE(Page(target).find("id=\"" + anchor + "\""), std::string::npos)
            << from << " links to " << target << "#" << anchor;
        anchors_reached.insert(target + "#" + anchor);
      }
      if (target.ends_with(".html") && reached.insert(target).second) to_visit.push_back(target);
    }
  }
  EXPECT_GT(links, 40);
  // Every page of the site is reached from index.html.
  for (const auto& [name, bytes] : files_) {
    if (name.ends_with(".html")) {
      EXPECT_TRUE(reached.count(name)) << name << " is not linked";
    }
  }
  for (const char* page :
       {"allfiles-1.html", "support-1.html", "bulletin.html", "maindirs.html", "supdirs.html"}) {
    EXPECT_TRUE(reached.count(page)) << page;
  }
  // Every page after a set's first is linked by its anchor.
  const std::regex page_anchor("id=\"(p[1-9][0-9]*)\"");
  int pages = 0;
  for (const auto& [name, html] : files_) {
    for (std::sregex_iterator it(html.begin(), html.end(), page_anchor), end; it != end; ++it) {
      ++pages;
      EXPECT_TRUE(anchors_reached.count(name + "#" + std::string((*it)[1])))
          << name << "#" << (*it)[1] << " is not linked";
    }
  }
  EXPECT_EQ(pages, 5 + 2);  // ALLFILES.TXT and SUPPORT.TXT
  EXPECT_TRUE(anchors_reached.count("allfiles-1.html#p5"));
  EXPECT_TRUE(anchors_reached.count("support-1.html#p2"));
}

TEST_F(SampleSite, IndexLinesLeadToThePagesOfTheirDirectories) {
  const std::string front = Page("allfiles.html");
  const struct {
    const char* directory;
    const char* page;
  } kLines[] = {{"Games and demos", "allfiles-1.html#p1"},
                {"Utilities", "allfiles-1.html#p2"},
                {"Old files", "allfiles-1.html#p3"},
                {"MAIN BOARD Recent Uploads", "allfiles-1.html#p4"},
                {"MAIN BOARD Private Uploads", "allfiles-1.html#p5"}};
  for (const auto& line : kLines) {
    const std::regex link("<a href=\"([^\"]*)\">" + std::string(line.directory) + "\\.\\.\\.");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(front, found, link)) << line.directory;
    EXPECT_EQ(found[1], line.page) << line.directory;
    if (std::string(line.directory).find("Private") == std::string::npos) {
      // The page holds the directory's banner: its title framed by ─.
      EXPECT_NE(TextOf(PageAt(files_, line.page)).find("─" + std::string(line.directory) + "─"),
                std::string::npos)
          << line.page;
    }
  }
  EXPECT_NE(Page("index.html").find("ALLFILES.TXT</a> All files <span class=\"pages\">(5 pages)"),
            std::string::npos)
      << Page("index.html");
  // The end file stays on the last page.
  EXPECT_NE(TextOf(PageAt(files_, "allfiles-1.html#p5")).find("End of the list of all files."),
            std::string::npos);
  // A page holds its own directory's banner and not the next one's.
  EXPECT_EQ(TextOf(PageAt(files_, "allfiles-1.html#p1")).find("─Utilities─"), std::string::npos);
}

TEST_F(SampleSite, NoPageNamesAPathOfThisMachineOrLoadsAnything) {
  ASSERT_GT(files_.size(), 6u);
  for (const auto& [name, bytes] : files_) {
    EXPECT_EQ(bytes.find(dir_.path()), std::string::npos) << name;
    EXPECT_EQ(bytes.find("/tmp"), std::string::npos) << name;
    EXPECT_EQ(bytes.find("<script"), std::string::npos) << name;
    EXPECT_EQ(bytes.find("://"), std::string::npos) << name;
    EXPECT_EQ(bytes.find("src="), std::string::npos) << name;
    EXPECT_EQ(bytes.find("@import"), std::string::npos) << name;
    if (name.ends_with(".html")) {
      EXPECT_NE(bytes.find("<link rel=\"stylesheet\" href=\"trelk.css\">"), std::string::npos)
          << name;
    }
  }
}

TEST_F(SampleSite, ABuildTakesTheOldSitesPlaceAndTheTitleCanBeGiven) {
  const auto again = testing::BuildSampleSite(dir_, {"--title", "Night <Owls> & Co"});
  ASSERT_EQ(again.exit_status, 0) << again.err;
  const auto rebuilt = testing::FolderFiles(dir_.Path("site"));
  EXPECT_EQ(rebuilt.size(), files_.size());
  EXPECT_NE(rebuilt.at("index.html").find("<h1>Night &lt;Owls&gt; &amp; Co</h1>"),
            std::string::npos);
  // Nothing is left beside the site.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".trelk-site"), std::string::npos)
        << entry.path();
  }
}

TEST_F(SampleSite, AFolderOfOtherFilesIsNeverReplaced) {
  dir_.Write("mine/notes.txt", "keep me");
  dir_.Write("afile", "a file");
  for (const char* target : {"mine", "afile"}) {
    const auto run = testing::RunProgram(
        testing::BuiltProgram("trelk-view"),
        {"--drive", "C:=" + dir_.path(), "--site", dir_.Path(target)}, dir_.Path("BBS"));
    EXPECT_EQ(run.exit_status, 1) << target;
    EXPECT_NE(run.err.find("the site was not built"), std::string::npos) << run.err;
  }
  EXPECT_EQ(dir_.Read("mine/notes.txt"), "keep me");
  EXPECT_EQ(dir_.Read("afile"), "a file");
}

TEST(SiteProgram, UsageErrorsAndAMissingConfiguration) {
  TempDir dir;
  const std::string view = testing::BuiltProgram("trelk-view");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--site"},
                                               {"--site", "s", "FILE"},
                                               {"--site", "s", "--html"},
                                               {"--title", "x", "FILE"},
                                               {"--user", "nobody", "FILE"},
                                               {"--site", "s", "--user"}}) {
    EXPECT_EQ(testing::RunProgram(view, args, dir.path()).exit_status, 2) << args[0];
  }
  const auto run = testing::RunProgram(view, {"--site", "site"}, dir.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.err.find("TRELK.CNF"), std::string::npos) << run.err;
  EXPECT_FALSE(dir.Exists("site"));
}

}  // namespace
}  // namespace trelk
