// A file's page set: what the board's text becomes in the pages, escaped;
// which lines are index lines and footers; pages that grow too large.
#include "site/page_set_sink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "report/board_text_renderer.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using testing::TempDir;

// Answers each request alike, so the pages depend on the given bytes alone.
IncludedFile NoFile(std::string_view) { return {"", "", "not here", nullptr}; }

// Renders bytes into the page set "t" in dir, with footers as counted.
int RenderSet(const TempDir& dir, const std::string& bytes, int footers) {
  PosixDisk disk;
  // The fields left out keep their defaults: one page a file and no line links. With footers 0 as
  // well, no line of the text before the first page break is held back.
  PageSetSink sink(disk, dir.path(), PageSetHeading{"Board", "T.TXT", "t", footers});
  BoardTextRenderer renderer(NoFile, sink);
  renderer.Render("T.TXT", "T.TXT", bytes);
  sink.Finish();
  // The text before the first page break is not counted, so a text without a break gives 0.
  return sink.pages();
}

TEST(PageSetSink, BoardTextIsEscapedWhateverItHolds) {
  const struct {
    const char* board;
    const char* shown;
  } kCases[] = {
      {"EVIL.ZIP  <script>alert(1)</script>", "EVIL.ZIP  &lt;script&gt;alert(1)&lt;/script&gt;"},
      {"Tom & Jerry", "Tom &amp; Jerry"},
      {"say \"hi\" > all", "say &quot;hi&quot; &gt; all"},
      {"&amp; stays text", "&amp;amp; stays text"},
      {"@X1F<b>bold</b>", "<span class=\"f15 b1\">&lt;b&gt;bold&lt;/b&gt;</span>"},
      {"\x82t\xE9 \xCD", "ét\xCE\x98 ═"},  // code page 437 as UTF-8
  };
  for (const auto& c : kCases) {
    TempDir dir;
    RenderSet(dir, std::string(c.board) + "\r\n", 0);
    const std::string page = dir.Read("t.html");
    // The newline and closing tag after the text pin its end: nothing may come between the line
    // and the page's foot.
    EXPECT_NE(page.find(std::string(c.shown) + "\n</pre>"), std::string::npos) << c.board << "\n"
                                                                               << page;
    EXPECT_EQ(page.find("<script"), std::string::npos) << c.board;
  }
}

TEST(PageSetSink, IndexLinesAndFooters) {
  // Both functions are tried on each line, so a case also shows that an index line is not taken
  // for a footer, nor a footer for an index line.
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
  for (const auto& c : kCases) {
    EXPECT_EQ(IndexLinePage(c.line), c.index_page) << c.line;
    EXPECT_EQ(IsPageFooter(c.line), c.footer) << c.line;
  }
}

TEST(PageSetSink, APageTooLargeForOneFileGoesOnInParts) {
  TempDir dir;
  // The form feed stands on a line of its own, whose line end is dropped, so page 1 begins with
  // the first long line.
  std::string text = "head\r\n\f\r\n";
  // Each line is 80 bytes in and 79 out (78 and a newline). About 3 MiB of them passes the 2 MiB
  // limit once but not twice, so page 1 gets exactly two parts.
  const std::string line(78, 'x');
  while (text.size() < PageSetSink::kPartLimit * 3 / 2) text += line + "\r\n";
  // A second form feed ends page 1 while it is in its part; page 2 must then get a file of its
  // own.
  text += "\f\r\nlast\r\n";
  EXPECT_EQ(RenderSet(dir, text, 0), 2);
  for (const char* name : {"t.html", "t-1.html", "t-1-2.html", "t-2.html"}) {
    ASSERT_TRUE(dir.Exists(name)) << name;
    // The size is checked at line ends, so a file passes the limit by up to a line and its foot;
    // the 64 KiB leaves room for that.
    EXPECT_LT(std::filesystem::file_size(dir.Path(name)), PageSetSink::kPartLimit + 64 * 1024)
        << name;
  }
  EXPECT_NE(dir.Read("t-1.html").find("<a href=\"t-1-2.html\" rel=\"next\">continued</a>"),
            std::string::npos);
  EXPECT_NE(dir.Read("t-1-2.html").find("<a href=\"t-2.html\" rel=\"next\">next page</a>"),
            std::string::npos);
  EXPECT_NE(dir.Read("t-2.html").find("<a href=\"t-1-2.html\" rel=\"prev\">previous</a>"),
            std::string::npos);
}

}  // namespace
}  // namespace trelk
