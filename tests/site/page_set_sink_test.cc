// A file's page set: what the board's text becomes in the pages, escaped;
// which lines are index lines and footers; pages that grow too large.
#include "site/page_set_sink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "support/html_links.h"
#include "support/temp_dir.h"
#include "view/board_text_renderer.h"

namespace trelk {
namespace {

using test_support::TempDir;

// Answers each include with the same result, the text "not here" and a null last member, whatever
// name is asked for, so that what is rendered depends on no file but the bytes a test passes in.
IncludedFile NoFile(std::string_view) { return {"", "", "not here", nullptr}; }

// Renders bytes into the page set "t" in dir, with footers as counted.
int RenderSet(const TempDir& dir, const std::string& bytes, int footers, int pages_per_file = 1) {
  PosixDisk disk;
  // The sink is told the number of footers before it sees the first line. The tests pass 0 for
  // texts whose pages are parted by form feeds alone, and the true count where the lines hold
  // footers.
  PageSetSink sink(disk, dir.path(),
                   PageSetHeading{"Board", "T.TXT", "t", footers, pages_per_file, {}});
  BoardTextRenderer renderer(NoFile, sink);
  renderer.Render("T.TXT", "T.TXT", bytes);
  sink.Finish();
  return sink.pages();
}

TEST(PageSetSink, BoardTextIsEscapedWhateverItHolds) {
  // An ampersand that already begins an entity is escaped again, so it shows as it was typed. A
  // colour code turns into an element, @X1F into c-v1 and @X4E into c-u4, and a closing tag in the
  // text after it cannot end that element early.
  const struct {
    const char* board;
    const char* shown;
  } kCases[] = {
      {"EVIL.ZIP  <script>alert(1)</script>", "EVIL.ZIP  &lt;script&gt;alert(1)&lt;/script&gt;"},
      {"Tom & Jerry", "Tom &amp; Jerry"},
      {"say \"hi\" > all", "say &quot;hi&quot; &gt; all"},
      {"&amp; stays text", "&amp;amp; stays text"},
      {"@X1F<b>bold</b>", "<c-v1>&lt;b&gt;bold&lt;/b&gt;</c-v1>"},
      {"@X4E</c-ee>", "<c-u4>&lt;/c-ee&gt;</c-u4>"},
      {"\x82t\xE9 \xCD", "ét\xCE\x98 ═"},  // code page 437 as UTF-8
  };
  for (const auto& c : kCases) {
    // A folder for each case, so that the t.html read below cannot be one left by the case before.
    TempDir dir;
    RenderSet(dir, std::string(c.board) + "\r\n", 0);
    const std::string page = dir.Read("t.html");
    // Finding the text with the newline and the end tag behind it shows that CR LF became one
    // newline and that nothing was added after the line.
    EXPECT_NE(page.find(std::string(c.shown) + "\n</pre>"), std::string::npos) << c.board << "\n"
                                                                               << page;
    EXPECT_EQ(page.find("<script"), std::string::npos) << c.board;
  }
}

// The cases mark the limits of both forms. An index line has at least three dots, then a blank,
// then the number, and may end in blanks: two dots, or a number right after the dots, give 0. A
// footer needs a digit after its "Page : ".
TEST(PageSetSink, IndexLinesAndFooters) {
  const struct {
    const char* line;
    int index_page;
    bool footer;
  } kCases[] = {
      {"Games.................................................. 3", 3, false},
      {"Games.................................................. 12  ", 12, false},
      {"Games.. 3", 0, false},
      {"Games... 3", 3, false},
      {"Games....3", 0, false},
      {"Games...................................................", 0, false},
      {"     Directory                                             Page", 0, false},
      {"TRELK v:3.55  Allfiles listing.                                    Page : 3 ", 0, true},
      {"TRELK v:3.55  Allfiles listing.                                    Page : 1234", 0, true},
      {"TRELK v:3.55  Allfiles listing.                                    Page : ", 0, false},
      {"The page : 3", 0, false},
  };
  // Both functions are asked about each line, so a footer must also not pass for an index line,
  // nor an index line for a footer.
  for (const auto& c : kCases) {
    EXPECT_EQ(IndexLinePage(c.line), c.index_page) << c.line;
    EXPECT_EQ(IsPageFooter(c.line), c.footer) << c.line;
  }
}

TEST(PageSetSink, APageTooLargeForOneFileGoesOnInParts) {
  TempDir dir;
  // The text before the first form feed is the front page, t.html, which pages() does not count:
  // the two form feeds here make pages 1 and 2.
  std::string text = "head\r\n\f\r\n";
  // Each line is 80 bytes with its CR LF. Filling up to one and a half times the limit makes page
  // 1 need a second file but not a third.
  const std::string line(78, 'x');
  while (text.size() < PageSetSink::kPartLimit * 3 / 2) text += line + "\r\n";
  text += "\f\r\nlast\r\n";
  EXPECT_EQ(RenderSet(dir, text, 0), 2);
  for (const char* name : {"t.html", "t-1.html", "t-1-2.html", "t-2.html"}) {
    ASSERT_TRUE(dir.Exists(name)) << name;
    // A file may run past the limit by some markup and text, but by less than 64 KiB.
    EXPECT_LT(std::filesystem::file_size(dir.Path(name)), PageSetSink::kPartLimit + 64 * 1024)
        << name;
  }
  // The links between files: a part leads to the next part without an anchor, the last part leads
  // to the next page's anchor, and the way back from page 2 goes to the start of page 1, not to
  // its last part.
  EXPECT_NE(dir.Read("t-1.html").find("<a href=t-1-2.html rel=next>continued</a>"),
            std::string::npos);
  EXPECT_NE(dir.Read("t-1-2.html").find("<a href=t-2.html#p2 rel=next>next page</a>"),
            std::string::npos);
  EXPECT_NE(dir.Read("t-2.html").find("<a href=t-1.html#p1 rel=prev>previous</a>"),
            std::string::npos);
}

TEST(PageSetSink, WhereEachPageIs) {
  // A file is named for the first page in it. With 3 pages to a file, pages 1 to 3 are in t-1.html
  // and 4 to 6 in t-4.html, so page 7 opens t-7.html. The front page has a file to itself and no
  // anchor, and 0 pages to a file counts as 1.
  const struct {
    int page;
    int per_file;
    const char* href;
  } kCases[] = {
      {0, 1, "t.html"},
      {0, 100, "t.html"},
      {1, 1, "t-1.html#p1"},
      {2, 1, "t-2.html#p2"},
      {1, 3, "t-1.html#p1"},
      {3, 3, "t-1.html#p3"},
      {4, 3, "t-4.html#p4"},
      {7, 3, "t-7.html#p7"},
      {256, 256, "t-1.html#p256"},
      {257, 256, "t-257.html#p257"},
      {5, 0, "t-5.html#p5"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(PageHref(PageSetHeading{"B", "T.TXT", "t", 0, c.per_file, {}}, c.page), c.href)
        << c.page << " of " << c.per_file;
  }
  // Parts never take the name of a file of pages.
  EXPECT_EQ(PageFileName("t", 0, 2), "t-0-2.html");
  // Part 2 of the front page keeps its 0, since t-2.html is the file of page 2; part 2 of page 4
  // has the same form.
  EXPECT_EQ(PageFileName("t", 4, 2), "t-4-2.html");

  // No footers or no bytes give 1, as does a single huge page. Otherwise the mean page decides:
  // 4,000,000 bytes over 1000 footers are 4,000 a page, and 131 of those are 524,000 bytes. Pages
  // of 1,000 bytes reach the cap instead.
  const struct {
    int footers;
    std::uint64_t bytes;
    int per_file;
  } kCounts[] = {
      {0, 1000, 1},
      {0, 0, 1},
      {10, 0, 1},
      {1, 10'000'000, 1},
      {100, 100'000, kMaxPagesPerFile},
      {1000, 4'000'000, 131},
      {40000, 160'000'000, 131},
  };
  for (const auto& c : kCounts) {
    EXPECT_EQ(PagesPerFile(PageCount{c.footers, c.bytes}), c.per_file)
        << c.footers << " " << c.bytes;
  }
}

// The footers of a text counted line by line: what CountPageFooters must
// find, reading in blocks.
int FootersByLines(std::string_view text) {
  // Without a Ctrl-Z, find gives npos and substr keeps the whole text.
  text = text.substr(0, text.find('\x1A'));
  int footers = 0;
  std::size_t start = 0;
  // One step past the last byte, so that a last line without a line end is looked at too. CR LF
  // yields an empty line between its two bytes, which is no footer.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
    const std::string_view line = text.substr(start, i - start);
    // A line over 512 bytes does not count, even if it ends like a footer; the piece of 600 y's
    // below makes such lines.
    if (line.size() <= 512 && IsPageFooter(line)) ++footers;
    start = i + 1;
  }
  return footers;
}

TEST(PageSetSink, FootersAreCountedWhereverTheBlocksEnd) {
  const std::string footer = "TRELK v:3.55  Allfiles listing.             Page : ";
  // A fixed seed: the same texts in each run, so a failing round can be repeated.
  std::mt19937 random(7);
  // Scraps of footers and line ends, which join into near misses and into footers with something
  // before them.
  const std::string kPieces[] = {
      "\r\n", "\n", "\r", ":", " ", "x", "7", "Page : 3", " listing.", std::string(600, 'y') + ":"};
  for (int round = 0; round < 6; ++round) {
    std::string text;
    // At least 3 MiB, and 200,000 bytes more with each round, so the end of the text falls
    // elsewhere each time.
    while (text.size() < 3 * 1024 * 1024 + 200'000 * static_cast<std::size_t>(round)) {
      // 0 to 9 pick a piece, 10 to 13 a whole footer: 10 with blanks after its number, 12 ended by
      // a lone CR.
      const auto pick = random() % 14;
      if (pick < 10) {
        text += kPieces[pick];
      } else {
        text += footer + std::to_string(random() % 1000) + (pick == 10 ? "  " : "") +
                (pick == 12 ? "\r" : "\r\n");
      }
    }
    if (round % 2 == 1) text += "\x1A" + footer + "1\r\n";  // not counted after a Ctrl-Z
    if (round == 4) text += footer + "5";                   // a last line without its end
    TempDir dir;
    dir.Write("t.txt", text);
    PosixDisk disk;
    const PageCount count = CountPageFooters(disk, dir.Path("t.txt"));
    // Keeps the comparison below from passing on a text with hardly a footer in it.
    EXPECT_GT(count.footers, 1000) << round;
    EXPECT_EQ(count.footers, FootersByLines(text)) << round;
    // The bytes stop before the Ctrl-Z, as the footers do.
    EXPECT_EQ(count.bytes,
              text.find('\x1A') == std::string::npos ? text.size() : text.find('\x1A'));
  }
}

// Every link in the files of dir: its target file is there and, with an
// anchor, holds it. Returns the links.
int CheckLinks(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    files[entry.path().filename().string()] = dir.Read(entry.path().filename().string());
  }
  int links = 0;
  for (const auto& [name, html] : files) {
    for (const auto& [target, anchor] : test_support::HtmlLinks(html, name)) {
      // Links to these two are neither checked nor counted.
      if (target == "index.html" || target == "trelk.css") continue;
      ++links;
      EXPECT_TRUE(files.count(target)) << name << " links to a missing " << target;
      // EXPECT_TRUE goes on after a failure, so the target is looked up again: files[target] would
      // add an empty entry to the map being walked.
      if (!anchor.empty() && files.count(target)) {
        EXPECT_NE(test_support::FindHtmlId(files[target], anchor), std::string::npos)
            << name << " links to " << target << "#" << anchor;
      }
    }
  }
  return links;
}

TEST(PageSetSink, PagesShareFilesAndAPageTooLargeGoesOnInPartsOfItsOwn) {
  TempDir dir;
  const auto footer = [](int page) {
    return "TRELK v:3.55  T listing.                     Page : " + std::to_string(page) + "\r\n";
  };
  std::string text = "Head\r\n";
  for (int page = 1; page <= 7; ++page)
    text += "Page " + std::to_string(page) + "... " + std::to_string(page) + "\r\n";
  text += "\f\r\n";
  const std::string line(78, 'x');
  for (int page = 1; page <= 7; ++page) {
    text += "Banner of page " + std::to_string(page) + "\r\n";
    // Page 2 is filled until the text is two and a half times the limit: it takes the rest of
    // t-1.html, then one full part and about half of another.
    if (page == 2) {
      while (text.size() < PageSetSink::kPartLimit * 5 / 2) text += line + "\r\n";
    }
    text += footer(page);
    // No form feed after page 7, so the closing line stays on it.
    if (page < 7) text += "\f\r\n";
  }
  text += "The end.\r\n";
  EXPECT_EQ(RenderSet(dir, text, 7, 3), 7);
  // Pages 1 to 3 in t-1.html, page 2 going on in two parts of its own, and
  // page 3, finding the file full, in one; 4 to 6 in t-4.html; 7 in t-7.html.
  for (const char* name :
       {"t.html", "t-1.html", "t-2-2.html", "t-2-3.html", "t-3-2.html", "t-4.html", "t-7.html"}) {
    ASSERT_TRUE(dir.Exists(name)) << name;
    EXPECT_LT(std::filesystem::file_size(dir.Path(name)), PageSetSink::kPartLimit + 64 * 1024)
        << name;
  }
  // Page 2 begins in t-1.html, so it has no file under its own number alone, and its text ends in
  // part 3.
  EXPECT_FALSE(dir.Exists("t-2.html"));
  EXPECT_FALSE(dir.Exists("t-2-4.html"));
  // A lower bound, so that finding no links at all does not pass for finding no broken ones.
  EXPECT_GT(CheckLinks(dir), 30);
  const std::string first = dir.Read("t-1.html");
  // Page 3's anchor follows page 2's start in the file of its pages, after
  // the link to the rest of page 2, and leads on to its own text.
  const std::size_t p2 = first.find("<pre class=board id=p2>\nBanner of page 2\n");
  const std::size_t p3 = first.find("<pre class=board id=p3>\n</pre>");
  ASSERT_NE(p2, std::string::npos);
  ASSERT_NE(p3, std::string::npos);
  // A link that is missing gives npos, the largest value, and fails this comparison as well.
  EXPECT_LT(first.find("<a href=t-2-2.html rel=next>continued</a>", p2), p3);
  EXPECT_NE(first.find("<a href=t-3-2.html rel=next>continued</a>", p3), std::string::npos);
  // Within the file of its pages a page links the others there by their
  // anchors alone; from a part of its own, by the file's name.
  EXPECT_NE(first.find("page 1 · <a href=t.html>start</a> · <a href=t.html rel=prev>previous</a> "
                       "· <a href=#p2 rel=next>next</a>"),
            std::string::npos);
  EXPECT_NE(first.find("page 3 · <a href=t.html>start</a> · <a href=#p2 rel=prev>previous</a> "
                       "· <a href=t-4.html#p4 rel=next>next</a>"),
            std::string::npos);
  EXPECT_NE(dir.Read("t-3-2.html").find("<pre class=board>\nBanner of page 3\n"),
            std::string::npos);
  // The footer is compared without its CR LF. Behind it, the last part of page 2 leads back into
  // the shared file, to the anchor of page 3.
  EXPECT_NE(dir.Read("t-2-3.html")
                .find(footer(2).substr(0, footer(2).size() - 2) +
                      "\n</pre>\n<nav>T.TXT · page 2, part 3 · <a href=t-1.html#p3 "
                      "rel=next>next page</a>"),
            std::string::npos);
  EXPECT_NE(dir.Read("t-4.html").find("<a href=t-1.html#p3 rel=prev>previous</a>"),
            std::string::npos);
  EXPECT_NE(dir.Read("t.html").find("<a href=t-7.html#p7>Page 7... 7</a>"), std::string::npos);
  EXPECT_NE(dir.Read("t-7.html").find("The end.\n</pre>"), std::string::npos);
}

}  // namespace
}  // namespace trelk
