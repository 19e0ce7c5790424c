#include "view/view.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fsys/disk.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::Escaped;
using test_support::TempDir;

// Include files from a table: DOS path -> content; the key is the path
// upper-cased, so that two spellings of one file are one file.
IncludeResolver TableIncludes(std::map<std::string, std::string> files) {
  return [files = std::move(files)](std::string_view dos_path) {
    IncludedFile file;
    std::string key;
    for (char c : dos_path) key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    auto it = files.find(key);
    if (it == files.end()) {
      file.error = "not found";
    } else {
      file.key = key;
      file.bytes = it->second;
    }
    return file;
  };
}

const IncludeResolver kNoIncludes = TableIncludes({});

// ESC [ 0 ; fore ; back m for light grey on black, the caller's starting colours.
const std::string kGreyOnBlack = "\x1b[0;37;40m";
const std::string kReset = "\x1b[0m";

TEST(ColourCodeAt, ReadsExactlyTwoHexDigits) {
  struct Case {
    std::string_view text;
    std::optional<CellColour> colour;
  } const cases[] = {
      {"@X1E", CellColour{1, 14}},
      {"@X0f", CellColour{0, 15}},  // either case of digit
      {"@XF0", CellColour{15, 0}},
      {"@X110", CellColour{1, 1}},  // a longer code: the third digit
                                    // is text
      {"@x1E", std::nullopt},       // the X is upper case
      {"@X1", std::nullopt},        // too short
      {"@X1G", std::nullopt},
      {"X1E", std::nullopt},
      {"@ X1E", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<CellColour> got = ColourCodeAt(c.text, 0);
    ASSERT_EQ(got.has_value(), c.colour.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(got->back, c.colour->back) << c.text;
      EXPECT_EQ(got->fore, c.colour->fore) << c.text;
    }
  }
  EXPECT_FALSE(ColourCodeAt("ab@X1", 2).has_value());
  EXPECT_TRUE(ColourCodeAt("ab@X1E", 2).has_value());
}

TEST(RenderAnsi, ColourCodesBecomeSgrColoursThatCarryAcrossLines) {
  struct Case {
    std::string_view name;
    std::string_view bytes;
    std::string expected;
  } const cases[] = {
      // Yellow (14) on blue (1): bright foreground 90 + 3, background 40 + 4.
      {"yellow on blue", "@X1EHi\r\n", "\x1b[0;93;44mHi" + kReset + "\n"},
      {"no code: light grey on black", "ab", kGreyOnBlack + "ab" + kReset + "\n"},
      // White (15) on red (4); the colour stands on the next line too.
      {"carried to the next line", "@X4FA\r\nB\r\n",
       "\x1b[0;97;41mA" + kReset + "\n\x1b[0;97;41mB" + kReset + "\n"},
      {"two colours on one line", "a@X02b", kGreyOnBlack + "a\x1b[0;32;40mb" + kReset + "\n"},
      // Brown (6) on light cyan (11): brown is ANSI 3, light cyan bright 6.
      {"bright background", "@XB6x", "\x1b[0;33;106mx" + kReset + "\n"},
      // "@X110" is the code 11 and the text 0.
      {"longer code", "@X110", "\x1b[0;34;44m0" + kReset + "\n"},
      {"a code with nothing after it", "@X1E\r\n", "\n"},
      {"not a code", "@X1 @x1E", kGreyOnBlack + "@X1 @x1E" + kReset + "\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Escaped(RenderAnsi(c.bytes, "TOP", kNoIncludes)), Escaped(c.expected)) << c.name;
  }
}

TEST(RenderAnsi, CodePage437BecomesUtf8) {
  const std::string bytes = std::string("\xC9\xCD\xBB \x82\x01\x9B\xB0\xFF", 9) + "\r\n";
  EXPECT_EQ(RenderAnsi(bytes, "TOP", kNoIncludes), kGreyOnBlack + "╔═╗ é☺¢░\u00A0" + kReset + "\n");
}

TEST(RenderAnsi, LinesEndAtCrLfCrOrLfAndTheTextAtCtrlZ) {
  // NUL bytes are dropped; a last line needs no line end; a Ctrl-Z ends the
  // text; an empty line stays.
  const std::string bytes(
      "a\r\nb\rc\n\r\nd\0e\x1A"
      "after\r\n",
      18);
  const std::string line = kGreyOnBlack;
  EXPECT_EQ(Escaped(RenderAnsi(bytes, "TOP", kNoIncludes)),
            Escaped(line + "a" + kReset + "\n" + line + "b" + kReset + "\n" + line + "c" + kReset +
                    "\n\n" + line + "de" + kReset + "\n"));
  EXPECT_EQ(RenderAnsi("", "TOP", kNoIncludes), "");
}

TEST(RenderAnsi, TabsMoveToTheNextMultipleOfEightCells) {
  // The colour code takes no cell.
  EXPECT_EQ(RenderAnsi("ab\tc\t\x82\td", "TOP", kNoIncludes),
            kGreyOnBlack + "ab      c       é       d" + kReset + "\n");
  EXPECT_EQ(RenderAnsi("@X07abcdefgh\tx", "TOP", kNoIncludes),
            kGreyOnBlack + "abcdefgh        x" + kReset + "\n");
}

TEST(RenderAnsi, FormFeedIsAPageBreak) {
  std::string rule = "\x1b[0;90;40m";
  for (int i = 0; i < 79; ++i) rule += "─";
  rule += kReset + "\n";
  EXPECT_EQ(Escaped(RenderAnsi("\f\r\nx\fy", "TOP", kNoIncludes)),
            Escaped(rule + "\n" + kGreyOnBlack + "x" + kReset + "\n" + rule + kGreyOnBlack + "y" +
                    kReset + "\n"));
}

TEST(RenderAnsi, IncludeLinesShowTheFileInTheirPlace) {
  const IncludeResolver files = TableIncludes({
      {"C:\\BBS\\TITLE", "@X1ETitle\r\n"},
      {"C:\\BBS\\HEAD.TKL", "%C:\\BBS\\TITLE\r\nhead\r\n"},  // nested include
  });
  std::vector<std::string> notes;
  const std::string shown =
      RenderAnsi("%c:\\bbs\\head.tkl  \r\nFILE.ZIP\r\n", "TOP", files, &notes);
  // The colour set by the title carries on into the including file.
  EXPECT_EQ(Escaped(shown), Escaped("\x1b[0;93;44mTitle" + kReset + "\n\x1b[0;93;44mhead" + kReset +
                                    "\n\x1b[0;93;44mFILE.ZIP" + kReset + "\n"));
  EXPECT_TRUE(notes.empty());
}

TEST(RenderAnsi, EachFileIsShownOnceSoIncludeLoopsEnd) {
  const IncludeResolver files = TableIncludes({
      {"A", "a1\r\n%B\r\na2\r\n"},
      {"B", "b1\r\n%A\r\n%B\r\n%TOP\r\n"},
      {"C", "c\r\n"},
      {"TOP", "never read: the file being rendered is already shown"},
  });
  std::vector<std::string> notes;
  const std::string shown = RenderAnsi("%A\r\n%C\r\n%C\r\n%MISSING\r\nend", "TOP", files, &notes);
  std::string expected;
  for (std::string_view text : {"a1", "b1", "a2", "c", "end"}) {
    expected += kGreyOnBlack + std::string(text) + kReset + "\n";
  }
  EXPECT_EQ(Escaped(shown), Escaped(expected));
  const std::vector<std::string> want = {
      "B line 2: %A: already shown; not shown again",
      "B line 3: %B: already shown; not shown again",
      "B line 4: %TOP: already shown; not shown again",
      "TOP line 3: %C: already shown; not shown again",
      "TOP line 4: %MISSING: not found",
  };
  EXPECT_EQ(notes, want);
}

TEST(RenderAnsi, APercentSignAloneIsText) {
  EXPECT_EQ(RenderAnsi("%\r\n%  \r\n", "TOP", kNoIncludes),
            kGreyOnBlack + "%" + kReset + "\n" + kGreyOnBlack + "%  " + kReset + "\n");
}

TEST(RenderHtmlPage, IsOneSelfContainedPageOfColouredCells) {
  const std::string page =
      RenderHtmlPage("HEAD <1> & co", "@X1E<Hi> & \xC9\r\n\r\n@X4Fx\fy", "TOP", kNoIncludes);
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(page.find("<title>HEAD &lt;1&gt; &amp; co</title>"), std::string::npos);
  // The DOS palette.
  EXPECT_NE(page.find(".f14{color:#FFFF55}"), std::string::npos);
  EXPECT_NE(page.find(".b1{background-color:#0000AA}"), std::string::npos);
  EXPECT_NE(page.find(".f6{color:#AA5500}"), std::string::npos);
  // The text, escaped; the empty line stays; the form feed is a rule.
  EXPECT_NE(page.find("<span class=\"f14 b1\">&lt;Hi&gt; &amp; ╔</span>\n\n"
                      "<span class=\"f15 b4\">x</span>\n</pre>\n<hr class=\"page\">\n"
                      "<pre class=\"board\">\n<span class=\"f15 b4\">y</span>\n</pre>"),
            std::string::npos)
      << page;
  EXPECT_TRUE(page.ends_with("</pre>\n</body>\n</html>\n")) << page;
  // Nothing is loaded from elsewhere.
  for (std::string_view outside : {"<script", "<link", "src=", "url(", "@import", "http"}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
}

TEST(RenderHtmlPage, KeepsAnEmptyFirstLine) {
  // HTML drops one newline right after <pre>: the page writes one more.
  const std::string page = RenderHtmlPage("T", "\r\nx", "TOP", kNoIncludes);
  EXPECT_NE(page.find("<pre class=\"board\" title=\"T\">\n\n<span class=\"f7 b0\">x</span>\n"),
            std::string::npos)
      << page;
}

TEST(FileSystemIncludes, FindsFilesThroughTheDriveMapIgnoringCase) {
  TempDir dir;
  dir.Write("c/Bbs/Display/Title", "@X1Eboard\r\n");
  dir.Write("c/Bbs/Head",
            "%C:\\BBS\\DISPLAY\\TITLE\r\n%c:\\bbs\\display\\title\r\n"
            "%D:\\X\r\n%C:\\BBS\\NONE\r\n%C:\\BBS\\HEAD\r\n");
  PosixDisk disk;
  DriveMap drives;
  drives.Set('C', dir.Path("c"));
  FileSystem fs(disk, drives, dir.Path("c/Bbs"));
  std::vector<std::string> notes;
  const std::string shown =
      RenderAnsi(dir.Read("c/Bbs/Head"), FileIdentity(disk, dir.Path("c/Bbs/Head")),
                 FileSystemIncludes(fs), &notes);
  EXPECT_EQ(Escaped(shown), Escaped("\x1b[0;93;44mboard" + kReset + "\n"));
  ASSERT_EQ(notes.size(), 4u);
  EXPECT_NE(notes[0].find("already shown"), std::string::npos) << notes[0];
  EXPECT_NE(notes[1].find("68"), std::string::npos) << notes[1];  // drive D: is not mapped
  EXPECT_NE(notes[2].find("53"), std::string::npos) << notes[2];  // file not found
  // The file itself, named by its DOS path, is the file being shown.
  EXPECT_NE(notes[3].find("already shown"), std::string::npos) << notes[3];
}

}  // namespace
}  // namespace trelk
