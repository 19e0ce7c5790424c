// trelk-view --site on the sample board after a run: every link of the site
// leads to a file and an anchor that are there, the index lines lead to the
// pages of their directories, no page names a path of this machine or loads
// anything, and a new build takes the old one's place.
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/board.h"
#include "support/html_links.h"
#include "support/sample_site.h"

namespace trelk {
namespace {

using test_support::TempDir;

// Each test starts from a board that has been copied, run and built into a site, in that order, as
// the site is made from the listings the run writes. If a step fails, its ASSERT ends SetUp and
// the test body is not run.
class SampleSite : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::CopySampleBoard(dir_);
    const auto run = test_support::RunBoard(dir_);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const auto site = test_support::BuildSampleSite(dir_);
    ASSERT_EQ(site.exit_status, 0) << site.err;
    // A copy of the site as first built. A test that builds again has to read the folder anew, as
    // files_ does not change with it.
    files_ = test_support::FolderFiles(dir_.Path("site"));
  }

  std::string Page(const std::string& name) {
    // A missing page reads as empty text, so a check that something is absent from a page means
    // little unless the page is known to be there.
    const auto it = files_.find(name);
    return it == files_.end() ? "" : it->second;
  }

  TempDir dir_;
  std::map<std::string, std::string> files_;
};

// The markup of one page of a set, by its link (file#pN): from its anchor to
// the end of its text; the whole file for a link without an anchor.
std::string PageAt(const std::map<std::string, std::string>& files, const std::string& href) {
  // Without a # the position is npos, and substr then takes the whole link as the file's name.
  const std::size_t hash = href.find('#');
  const auto file = files.find(href.substr(0, hash));
  if (file == files.end()) return "";
  if (hash == std::string::npos) return file->second;
  const std::size_t at = test_support::FindHtmlId(file->second, href.substr(hash + 1));
  if (at == std::string::npos) return "";
  // Ends at the first end tag of a text block after the anchor, so the pages that follow in the
  // same file are left out.
  return file->second.substr(at, file->second.find("</pre>", at) - at);
}

// The plain text of a page: tags dropped, the few entities put back.
std::string TextOf(std::string html) {
  // Tags go first, while the escaped angle brackets of the board's own text are still entities;
  // put back earlier, they would be dropped as tags.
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
  // A walk over the links from the index: to_visit holds pages found but not yet read, reached
  // those found so far, and anchors_reached each file and anchor that some link names.
  std::set<std::string> reached = {"index.html"};
  std::set<std::string> anchors_reached;
  std::vector<std::string> to_visit = {"index.html"};
  int links = 0;
  while (!to_visit.empty()) {
    const std::string from = to_visit.back();
    to_visit.pop_back();
    const std::string html = Page(from);
    // The page's own name goes along for links that are an anchor alone, which lead into the page
    // itself.
    for (const auto& [target, anchor] : test_support::HtmlLinks(html, from)) {
      ++links;
      // Ends the test at the first missing file, before its text is searched for the anchor.
      ASSERT_TRUE(files_.count(target)) << from << " links to a missing " << target;
      if (!anchor.empty()) {
        EXPECT_NE(test_support::FindHtmlId(Page(target), anchor), std::string::npos)
            << from << " links to " << target << "#" << anchor;
        anchors_reached.insert(target + "#" + anchor);
      }
      // Only HTML files are followed. The insert reports whether the name is new, so a page is
      // queued once and the walk ends although pages link back to each other.
      if (target.ends_with(".html") && reached.insert(target).second) to_visit.push_back(target);
    }
  }
  EXPECT_GT(links, 40);
  // Every page of the site is reached from index.html.
  for (const auto& [name, bytes] : files_) {
    // The other way round: a page that was built but that no chain of links leads to.
    if (name.ends_with(".html")) {
      EXPECT_TRUE(reached.count(name)) << name << " is not linked";
    }
  }
  // Named one by one, so that a site lacking one of these pages altogether does not pass.
  for (const char* page :
       {"allfiles-1.html", "support-1.html", "bulletin.html", "maindirs.html", "supdirs.html"}) {
    EXPECT_TRUE(reached.count(page)) << page;
  }
  // Every page after a set's first is linked by its anchor.
  const std::regex page_anchor("id=(p[1-9][0-9]*)>");
  // Counts the anchors found, so that the check of each one cannot pass by finding none.
  int pages = 0;
  for (const auto& [name, html] : files_) {
    // The pattern takes p1 and up. Each match is joined with its file's name, such as
    // allfiles-1.html#p5, the form in which the walk noted the anchors.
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
  // The front page of the master listing, which holds its index lines.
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
    // The three escaped dots tie the title to an index line, so the same words elsewhere on the
    // page do not match. The group takes the link's unquoted target.
    const std::regex link("<a href=([^ >]*)>" + std::string(line.directory) + "\\.\\.\\.");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(front, found, link)) << line.directory;
    EXPECT_EQ(found[1], line.page) << line.directory;
    // For the private uploads only the target of the link is checked, not a banner.
    if (std::string(line.directory).find("Private") == std::string::npos) {
      // The page holds the directory's banner: its title framed by ─.
      EXPECT_NE(TextOf(PageAt(files_, line.page)).find("─" + std::string(line.directory) + "─"),
                std::string::npos)
          << line.page;
    }
  }
  // The count in the index leaves out the front page: five pages, p1 to p5.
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
  // Makes sure the loop below has a site to look through.
  ASSERT_GT(files_.size(), 6u);
  for (const auto& [name, text] : files_) {
    // The search page and its data are the site's one script; the feed
    // names the namespace of Atom. Nothing else runs or loads anything.
    std::string bytes = text;
    if (name == "newfiles.atom") {
      // The namespace is the one address the feed may hold. It is cut once from a copy of the
      // text, so the search for "://" below still finds a second one.
      const std::string ns = "xmlns=\"http://www.w3.org/2005/Atom\"";
      ASSERT_NE(bytes.find(ns), std::string::npos);
      bytes.erase(bytes.find(ns), ns.size());
    }
    // The search page and its script files may hold script tags; they are still checked for paths,
    // addresses and imports like the rest.
    const bool search =
        name == "search.html" || (name.starts_with("search") && name.ends_with(".js"));
    EXPECT_EQ(bytes.find(dir_.path()), std::string::npos) << name;
    EXPECT_EQ(bytes.find("/tmp"), std::string::npos) << name;
    if (!search) {
      EXPECT_EQ(bytes.find("<script"), std::string::npos) << name;
    }
    EXPECT_EQ(bytes.find("://"), std::string::npos) << name;
    // Narrower than the exception for script tags: only the search page itself may name a source,
    // not its data files.
    if (name != "search.html") {
      EXPECT_EQ(bytes.find("src="), std::string::npos) << name;
    }
    EXPECT_EQ(bytes.find("@import"), std::string::npos) << name;
    // The style sheet is named without a folder or a host, so it is taken from beside the page.
    if (name.ends_with(".html")) {
      EXPECT_NE(bytes.find("<link rel=\"stylesheet\" href=\"trelk.css\">"), std::string::npos)
          << name;
      EXPECT_NE(bytes.find("<meta name=\"viewport\""), std::string::npos) << name;
    }
  }
}

TEST_F(SampleSite, ABuildTakesTheOldSitesPlaceAndTheTitleCanBeGiven) {
  const auto again = test_support::BuildSampleSite(dir_, {"--title", "Night <Owls> & Co"});
  ASSERT_EQ(again.exit_status, 0) << again.err;
  const auto rebuilt = test_support::FolderFiles(dir_.Path("site"));
  // The title changes the text of pages but not which files there are. A file left from the old
  // site would show here as one too many.
  EXPECT_EQ(rebuilt.size(), files_.size());
  EXPECT_NE(rebuilt.at("index.html").find("<h1>Night &lt;Owls&gt; &amp; Co</h1>"),
            std::string::npos);
  // Nothing is left beside the site.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    // A build works in folders beside the site, such as .site.trelk-site-new, whose names hold
    // this text.
    EXPECT_EQ(entry.path().filename().string().find(".trelk-site"), std::string::npos)
        << entry.path();
  }
}

TEST_F(SampleSite, AFolderOfOtherFilesIsNeverReplaced) {
  // Two targets that are no site: a folder with a file of someone's own, and a plain file where a
  // folder is wanted.
  dir_.Write("mine/notes.txt", "keep me");
  dir_.Write("afile", "a file");
  for (const char* target : {"mine", "afile"}) {
    // The program is run directly here, as each case needs a target folder of its own.
    const auto run = test_support::RunProgram(
        test_support::BuiltProgram("trelk-view"),
        {"--drive", "C:=" + dir_.path(), "--site", dir_.Path(target)}, dir_.Path("BBS"));
    EXPECT_EQ(run.exit_status, 1) << target;
    EXPECT_NE(run.err.find("the site was not built"), std::string::npos) << run.err;
  }
  // The refusal alone is not enough: both files must still hold what was written to them.
  EXPECT_EQ(dir_.Read("mine/notes.txt"), "keep me");
  EXPECT_EQ(dir_.Read("afile"), "a file");
}

// The file names of a listing: its file lines' first words.
std::vector<std::string> ListedNames(const std::string& listing) {
  std::vector<std::string> names;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);) {
    // Not file lines: a blank in the first column continues a description, % includes a file, @
    // starts a colour code, and a lone CR is an empty line.
    if (line.empty() || line[0] == ' ' || line[0] == '%' || line[0] == '@' || line[0] == '\r') {
      continue;
    }
    // Too short to hold the columns of a file line, so it is other text.
    if (line.size() < 32) continue;
    names.push_back(line.substr(0, line.find(' ')));
  }
  return names;
}

// The entries of the pages from A to Z, a (name, page) for each file: a
// name's line links its first file by the name, each further one by its
// number, counting on from 2.
std::multiset<std::pair<std::string, std::string>> NameEntries(const std::string& names) {
  // A multiset, so that an entry written twice is counted twice and shows up as one too many.
  std::multiset<std::pair<std::string, std::string>> entries;
  const std::regex first("^<li><a href=([^ >]+)>([^<]+)</a>");
  const std::regex more(" <a href=([^ >]+)>([0-9]+)</a>");
  std::istringstream in(names);
  for (std::string line; std::getline(in, line);) {
    std::smatch found;
    if (!std::regex_search(line, found, first)) {
      // A line without a first link may be anything but a list item; an item of an unexpected form
      // is an error, not something to pass over.
      EXPECT_FALSE(line.starts_with("<li>")) << line;
      continue;
    }
    // Copied out now, as the loop below searches again with the same match object.
    const std::string name = found[2];
    entries.emplace(name, found[1]);
    std::string rest = found.suffix();
    // Takes the numbered links one after another. A line with a link "A.ZIP" to d1-1.html and then
    // a link "2" to d1-2.html gives the entries (A.ZIP, d1-1.html) and (A.ZIP, d1-2.html).
    for (int copy = 2; std::regex_search(rest, found, more); ++copy) {
      // Nothing may stand between one link and the next.
      EXPECT_EQ(found.prefix().length(), 0) << line;
      EXPECT_EQ(found[2], std::to_string(copy)) << line;
      entries.emplace(name, found[1]);
      // Done last in the round, as the match points into rest and is of no use once rest has
      // changed.
      rest = found.suffix();
    }
    // Nothing may be left over behind the last link.
    EXPECT_EQ(rest, "") << line;
  }
  return entries;
}

TEST_F(SampleSite, EveryFileIsOnItsDirectorysPageAndInTheNamesFromAToZ) {
  // The listing of UTILS is in both conferences, as d1-2.html and d2-2.html, so its files are
  // expected once for each.
  const struct {
    const char* listing;
    const char* page;
    const char* conference_page;
  } kDirectories[] = {
      {"FILES/GAMES/FILES.LST", "d1-1.html", "maindirs.html"},
      {"FILES/UTILS/FILES.LST", "d1-2.html", "maindirs.html"},
      {"FILES/ARCHIVE/FILES.LST", "d1-3.html", "maindirs.html"},
      {"FILES/UPLOADS/MAIN.UPL", "d1-uploads.html", "maindirs.html"},
      {"FILES/SUPPORT/FILES.LST", "d2-1.html", "supdirs.html"},
      {"FILES/UTILS/FILES.LST", "d2-2.html", "supdirs.html"},
      {"FILES/UPLOADS/SUPPORT.UPL", "d2-uploads.html", "supdirs.html"},
  };
  // The letter pages are joined into one text, since it does not matter here which of them holds a
  // name.
  std::string names;
  for (const auto& [name, html] : files_) {
    if (name.starts_with("names-")) names += html;
  }
  std::multiset<std::pair<std::string, std::string>> entries = NameEntries(names);
  // Taken before the loop, which removes entries as it finds them.
  const std::size_t all_entries = entries.size();
  int files = 0;
  for (const auto& d : kDirectories) {
    const std::string page = Page(d.page);
    ASSERT_FALSE(page.empty()) << d.page;
    EXPECT_NE(page.find("<a href=\"" + std::string(d.conference_page) + "\">"), std::string::npos)
        << d.page;
    for (const std::string& file : ListedNames(dir_.Read(d.listing))) {
      ++files;
      EXPECT_NE(page.find("><td>" + file + "<td>"), std::string::npos) << d.page << " " << file;
      const auto entry = entries.find({file, d.page});
      ASSERT_NE(entry, entries.end()) << file << " " << d.page;
      // Removes just the one entry found, so a second file of the same name on the same page needs
      // an entry of its own.
      entries.erase(entry);
    }
  }
  EXPECT_GT(files, 20);
  // Each file once, and nothing else.
  EXPECT_EQ(all_entries, static_cast<std::size_t>(files));
  // The private uploads have no page and are in no index.
  int pages = 0;
  // Adds 1 for each directory page. The seven expected are those of the table above, which leaves
  // none for the private uploads.
  for (const auto& [name, html] : files_) pages += name.starts_with("d") && name.ends_with(".html");
  EXPECT_EQ(pages, 7);
  // The private listing is read from the board itself, so the names looked for are the ones that
  // must not appear.
  for (const std::string& file : ListedNames(dir_.Read("FILES/UPLOADS/MAIN.PRV"))) {
    EXPECT_EQ(names.find(">" + file + "<"), std::string::npos) << file;
  }
  // The joined description, and the status words.
  const std::string games = Page("d1-1.html");
  // The description runs over two lines in the listing and has to come out as one, joined by a
  // blank.
  EXPECT_NE(
      games.find("<td>Doom shareware episode, version 1.9 three levels of the first episode\n"),
      std::string::npos);
  // A status word stands where the date would be, and it also gives the row its class.
  EXPECT_NE(games.find("<tr class=\"deleted\"><td>COMKEEN.ZIP<td>381022<td>DELETED<td>"),
            std::string::npos);
  EXPECT_NE(games.find("<tr class=\"offline\"><td>LORD350.ZIP<td>1204430<td>OFF-LINE<td>"),
            std::string::npos);
  EXPECT_NE(games.find("<td class=\"f15 b1\">3,227,993"), std::string::npos);
  // It links to its text: the page of the master listing with its banner.
  EXPECT_NE(games.find("<a href=\"allfiles-1.html#p1\">ALLFILES.TXT</a>"), std::string::npos);
  // The link names the page by its anchor, p1 being the first page after the front page.
  EXPECT_NE(Page("d2-1.html").find("<a href=\"support-1.html#p1\">SUPPORT.TXT</a>"),
            std::string::npos);
  // The directory lists' lines and the master listing's index lines lead to the pages.
  EXPECT_NE(Page("maindirs.html").find("<a class=dir href=d1-2.html>"), std::string::npos);
  // The recent uploads of the second conference are reached from its directory list like a
  // numbered directory.
  EXPECT_NE(Page("supdirs.html").find("<a class=dir href=d2-uploads.html>"), std::string::npos);
  EXPECT_NE(Page("allfiles.html").find("</a> <a class=dir href=d1-3.html>files</a>"),
            std::string::npos);
}

// Two kinds of failure are told apart by exit status: 2 for a command line that is refused, 1 for
// a build that cannot be done.
TEST(SiteProgram, UsageErrorsAndAMissingConfiguration) {
  TempDir dir;
  const std::string view = test_support::BuiltProgram("trelk-view");
  // Options of the site given without --site, values that are missing or out of range, and options
  // that exclude each other. The first entry spells out its type, which lets the compiler take the
  // braced ones after it as vectors too.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--site"},
                                               {"--site", "s", "FILE"},
                                               {"--site", "s", "--html"},
                                               {"--title", "x", "FILE"},
                                               {"--days", "3", "FILE"},
                                               {"--quiet", "FILE"},
                                               {"--site", "s", "--days", "0"},
                                               {"--site", "s", "--days", "3651"},
                                               {"--site", "s", "--days", "x"},
                                               {"--site", "s", "--quiet", "--verbose"},
                                               {"--user", "nobody", "FILE"},
                                               {"--site", "s", "--user"}}) {
    EXPECT_EQ(test_support::RunProgram(view, args, dir.path()).exit_status, 2) << args[0];
  }
  // A proper command line in a folder without a configuration: the message names the file that is
  // missing, and no site folder is begun.
  const auto run = test_support::RunProgram(view, {"--site", "site"}, dir.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.err.find("TRELK.CNF"), std::string::npos) << run.err;
  EXPECT_FALSE(dir.Exists("site"));
}

// A date some days before today, as a listing writes it (MM-DD-YY).
std::string DaysAgo(int days) {
  // Counts back in steps of 86,400 seconds, then takes the date in local time.
  const std::time_t when = std::time(nullptr) - static_cast<std::time_t>(days) * 86400;
  std::tm local{};
  localtime_r(&when, &local);
  char text[16];
  // Eight characters, as long as the date it replaces in the listing, so the columns after it keep
  // their places.
  std::strftime(text, sizeof text, "%m-%d-%y", &local);
  return text;
}

// The new files' page and feed: newest first, the window of --days, and a
// feed that a strict XML parser reads with every element Atom requires.
TEST(SiteProgram, TheNewFilesAndTheirFeed) {
  TempDir dir;
  test_support::CopySampleBoard(dir);
  std::string games = dir.Read("FILES/GAMES/FILES.LST");
  // These two dates belong to DOOM1_9.ZIP, now five days old, and WOLF3D.ZIP, now one day old.
  // Were a date not in the listing, replace would throw. The change comes before the board is run,
  // so its listings and the site agree.
  games.replace(games.find("12-10-94"), 8, DaysAgo(5));
  games.replace(games.find("05-05-92"), 8, DaysAgo(1));
  dir.Write("FILES/GAMES/FILES.LST", games);
  ASSERT_EQ(test_support::RunBoard(dir).exit_status, 0);
  ASSERT_EQ(test_support::BuildSampleSite(dir).exit_status, 0);
  const std::string page = dir.Read("site/new.html");
  const std::size_t wolf = page.find(">WOLF3D.ZIP</a>");
  const std::size_t doom = page.find(">DOOM1_9.ZIP</a>");
  ASSERT_NE(wolf, std::string::npos) << page;
  // Compares where the two names stand on the page. A missing DOOM1_9.ZIP would give npos and pass
  // here, so the next check looks for its link.
  EXPECT_LT(wolf, doom);  // the newer first
  EXPECT_NE(page.find("<a href=\"d1-1.html\">DOOM1_9.ZIP</a>"), std::string::npos);
  EXPECT_NE(dir.Read("site/index.html")
                .find("<link rel=\"alternate\" type=\"application/atom+xml\" title=\"New files\" "
                      "href=\"newfiles.atom\">"),
            std::string::npos);

  // The script reads the feed with Python's own XML parser, which stops at markup that is not well
  // formed. A failed assert ends it with a status other than 0. It prints the titles in the order
  // of the feed on one line and the id of the first entry on the next.
  dir.Write("check_feed.py", R"(import sys, re, xml.etree.ElementTree as ET
A = '{http://www.w3.org/2005/Atom}'
feed = ET.parse(sys.argv[1]).getroot()
assert feed.tag == A + 'feed', feed.tag
when = re.compile(r'^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)$')
for tag in ('id', 'title', 'updated'):
    assert feed.find(A + tag) is not None, tag
assert when.match(feed.find(A + 'updated').text)
assert feed.find(A + 'author/' + A + 'name') is not None
ids = []
for entry in feed.findall(A + 'entry'):
    for tag in ('id', 'title', 'updated', 'summary'):
        assert entry.find(A + tag) is not None, tag
    assert when.match(entry.find(A + 'updated').text)
    assert entry.find(A + 'link').get('href').startswith('d'), 'link'
    ids.append(entry.find(A + 'id').text)
assert len(ids) == len(set(ids)), ids
print(' '.join(e.find(A + 'title').text for e in feed.findall(A + 'entry')))
print(ids[0])
)");
  // Both files are given by their full paths, the script first and the feed as its argument.
  const auto checked = test_support::RunProgram(
      "/usr/bin/python3", {dir.Path("check_feed.py"), dir.Path("site/newfiles.atom")}, dir.path());
  ASSERT_EQ(checked.exit_status, 0) << checked.err;
  // The same order as on the page, newest first.
  EXPECT_EQ(checked.out.substr(0, checked.out.find('\n')), "WOLF3D.ZIP DOOM1_9.ZIP");
  // The id is the file's own: the same in the next build.
  const std::string first_id = checked.out.substr(checked.out.find('\n') + 1);
  // The first entry is the newer file. Its id names the directory as 1-1, like the page d1-1.html,
  // and then the file.
  EXPECT_TRUE(first_id.starts_with("urn:trelk:file:1-1:WOLF3D.ZIP:")) << first_id;

  // --days 2: only the file of yesterday.
  ASSERT_EQ(test_support::BuildSampleSite(dir, {"--days", "2"}).exit_status, 0);
  EXPECT_NE(dir.Read("site/new.html").find(">WOLF3D.ZIP</a>"), std::string::npos);
  EXPECT_EQ(dir.Read("site/new.html").find(">DOOM1_9.ZIP</a>"), std::string::npos);
  // The window holds for the feed as well as for the page.
  EXPECT_EQ(dir.Read("site/newfiles.atom").find("DOOM1_9.ZIP"), std::string::npos);
}

// Include lines that name no file: one line without --verbose, each with
// it, nothing with --quiet.
TEST(SiteProgram, MissingIncludeFilesAreCountedListedOrNotShown) {
  TempDir dir;
  test_support::CopySampleBoard(dir);
  ASSERT_EQ(test_support::RunBoard(dir).exit_status, 0);
  // Added after the board has run, so that the run does not read these lines and the site build is
  // the first to meet them.
  dir.Write("BBS/BULLETIN.TXT",
            dir.Read("BBS/BULLETIN.TXT") + "%C:\\BBS\\DISPLAY\\GONE1\r\n%C:\\BBS\\GONE\\TWO\r\n");
  const struct {
    std::vector<std::string> options;
    // The whole error output is compared, so the count of 2 also says that the sample board has no
    // other include without a file.
    std::string err;
    bool out;
  } kCases[] = {
      {{},
       "trelk-view: 2 include lines name files that do not exist; --verbose lists them\n",
       true},
      {{"--quiet"}, "", false},
  };
  for (const auto& c : kCases) {
    const auto built = test_support::BuildSampleSite(dir, c.options);
    ASSERT_EQ(built.exit_status, 0) << built.err;
    EXPECT_EQ(built.err, c.err);
    // Without options the program also reports on standard output; --quiet silences both.
    EXPECT_EQ(!built.out.empty(), c.out) << built.out;
  }
  // Kept out of the table because its error output is searched for parts, not compared as a whole.
  const auto verbose = test_support::BuildSampleSite(dir, {"--verbose"});
  ASSERT_EQ(verbose.exit_status, 0);
  EXPECT_NE(verbose.err.find("BULLETIN.TXT line "), std::string::npos) << verbose.err;
  // The two lines fail with different numbers, 53 for GONE1 in the folder DISPLAY and 76 for TWO
  // in the folder GONE, and each is shown with the line as it was written.
  EXPECT_NE(verbose.err.find("%C:\\BBS\\DISPLAY\\GONE1: failure 53"), std::string::npos)
      << verbose.err;
  EXPECT_NE(verbose.err.find("%C:\\BBS\\GONE\\TWO: failure 76"), std::string::npos) << verbose.err;
  EXPECT_NE(verbose.out.find(" directory pages of "), std::string::npos) << verbose.out;
}

// A directory list of more than 999 records: its directory 1000 and the
// recent uploads each have a page of their own; the private uploads none.
TEST(SiteProgram, ADirectoryNumberedLikeTheUploadsHasAPageOfItsOwn) {
  TempDir dir;
  test_support::ConfigValues config;
  config.make_all_files = 'Y';
  config.recent_uploads = 'Y';
  config.private_uploads = 'Y';
  dir.Write("TRELK.CNF", test_support::ConfigRecordBytes(config));
  dir.Write("CONF.TKL", "X");
  dir.Write("CNAMES.TKL", test_support::ConferenceRecordBytes(
                              {"MAIN BOARD", "FILES\\RECENT", "FILES\\PRIVATE", "", "DIRS1.DIR"}));
  // 999 records of filler, all naming the same listing, so that the next one added is number 1000.
  std::vector<test_support::DirValues> dirs(999,
                                            test_support::DirValues{"GONE\\NONE", "Nothing here"});
  // Directories 1000 and 1001 each list one file named for their number, F1000.ZIP and F1001.ZIP,
  // so that pages mixed up with each other would show it.
  for (int d = 1000; d <= 1001; ++d) {
    const std::string n = std::to_string(d);
    dirs.push_back({"FILES\\D" + n, "Area " + n});
    dir.Write("FILES/D" + n, test_support::CrLf({test_support::ListingLine(
                                 "F" + n + ".ZIP", "10", "01-01-91", "in " + n)}));
  }
  dir.Write("DIRS1.DIR", test_support::DirListFileBytes(dirs));
  // The folder is made but not the listing NONE in it, so the filler directories have no files.
  dir.MakeDir("GONE");
  dir.Write("FILES/RECENT",
            test_support::CrLf({test_support::ListingLine("NEW.ZIP", "20", "01-01-91", "recent")}));
  dir.Write(
      "FILES/PRIVATE",
      test_support::CrLf({test_support::ListingLine("SECRET.ZIP", "30", "01-01-91", "private")}));
  // The board is run first, as allfiles.html, looked at below, is made from the listing this run
  // writes.
  ASSERT_EQ(test_support::RunProgram(test_support::BuiltProgram("trelk"), {"--quiet"}, dir.path())
                .exit_status,
            0);
  const auto built = test_support::RunProgram(test_support::BuiltProgram("trelk-view"),
                                              {"--site", "site"}, dir.path());
  ASSERT_EQ(built.exit_status, 0) << built.err;
  const auto site = test_support::FolderFiles(dir.Path("site"));
  // Checked first because at() throws on a name that is not there.
  ASSERT_TRUE(site.count("d1-1000.html") && site.count("d1-1001.html") &&
              site.count("d1-uploads.html"));
  EXPECT_NE(site.at("d1-1000.html").find("<td>F1000.ZIP<td>"), std::string::npos);
  EXPECT_NE(site.at("d1-1001.html").find("<td>F1001.ZIP<td>"), std::string::npos);
  EXPECT_NE(site.at("d1-uploads.html").find("<td>NEW.ZIP<td>"), std::string::npos);
  // The index lines too must tell the two apart: directory 1000 leads to its own page and the
  // recent uploads to theirs.
  EXPECT_NE(site.at("allfiles.html").find("<a class=dir href=d1-1000.html>files</a>"),
            std::string::npos);
  EXPECT_NE(site.at("allfiles.html").find("<a class=dir href=d1-uploads.html>files</a>"),
            std::string::npos);
  // Goes through the whole site, the search data and the feed included, although the configuration
  // turns the private uploads on.
  for (const auto& [name, bytes] : site) {
    EXPECT_EQ(bytes.find("SECRET"), std::string::npos) << name;
  }
}

// A board with nothing selected yet: the pages that find a file are there,
// empty, and linked.
TEST(SiteProgram, ABoardWithoutDirectoriesStillLinksThePagesThatFindAFile) {
  TempDir dir;
  // A configuration of default values is all there is: no conferences or listings are written, and
  // the board is not run before the site is built.
  dir.Write("TRELK.CNF", test_support::ConfigRecordBytes(test_support::ConfigValues{}));
  const auto built = test_support::RunProgram(test_support::BuiltProgram("trelk-view"),
                                              {"--site", "site"}, dir.path());
  ASSERT_EQ(built.exit_status, 0) << built.err;
  const std::string index = dir.Read("site/index.html");
  // Each of these has to be there as a file and be linked from the index, the feed as well, though
  // it has no file to tell of.
  for (const char* page : {"names.html", "search.html", "new.html", "newfiles.atom"}) {
    EXPECT_TRUE(dir.Exists(std::string("site/") + page)) << page;
    EXPECT_NE(index.find(std::string("href=\"") + page + "\""), std::string::npos) << page;
  }
  // The page gives its count as 0 and is not left out.
  EXPECT_NE(dir.Read("site/names.html").find("0 files in all."), std::string::npos);
}

}  // namespace
}  // namespace trelk
