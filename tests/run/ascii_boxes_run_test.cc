// Whole runs with --ascii-boxes: every box and rule the run generates is
// drawn with + - | =, the board's own text is copied as it is, and nothing
// else of any file changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "support/board.h"
#include "support/board_run.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::BoardRun;
using test_support::ConfigValues;
using test_support::CrLf;
using test_support::ListingLine;
using test_support::TempDir;

// A board whose every output is on: header files, banners and pages of the
// MasterListing and of the "Y" conference's own listing, the Bulletin, the
// directory lists, the list of new files. own_text puts code page 437 bytes
// into the board's own text (title, descriptions, listing lines).
void WriteBoard(const TempDir& dir, bool own_text) {
  ConfigValues config;
  config.board_title = own_text ? "Caf\x82 \xCD\xCD Board" : "Cafe Board";
  config.make_all_files = 'Y';
  config.make_bulletin = 'Y';
  config.make_dir_list = 'Y';
  config.recent_uploads = 'Y';
  config.private_uploads = 'Y';
  dir.Write("TRELK.CNF", test_support::ConfigRecordBytes(config));
  dir.Write("CNAMES.TKL",
            test_support::ConferenceRecordBytes(
                {"MAIN", "FILES\\UPLOADS", "FILES\\PRIVATE", "DIRS1.TXT", "MAIN.DIR"}) +
                test_support::ConferenceRecordBytes(
                    {"GAMES", "GAMEDIR\\UPLOADS", "GAMEDIR\\PRIVATE", "DIRS2.TXT", "GAMES.DIR"}));
  dir.Write("CONF.TKL", "XY");
  dir.Write("MAIN.DIR", test_support::DirListFileBytes(
                            {{"FILES\\DIR1", own_text ? "Utilit\x82s" : "Utilities"}}));
  dir.Write("GAMES.DIR", test_support::DirListFileBytes({{"GAMEDIR\\ARCADE", "Arcade"}}));
  const std::string own = own_text ? "\xC9\xCD\xCD\xBB the sysop's own box" : "the sysop's line";
  dir.Write("FILES/DIR1", CrLf({ListingLine("UTIL.ZIP", "1024", "03-01-94", "New utility"), own,
                                ListingLine("OLD.ZIP", "300", "01-15-91", "Old one")}));
  dir.Write("FILES/UPLOADS", CrLf({ListingLine("UP.ZIP", "100", "03-07-94", "Today")}));
  dir.Write("FILES/PRIVATE", CrLf({ListingLine("SECRET.ZIP", "10", "03-06-94", "Private")}));
  std::vector<std::string> arcade;
  // More than a page, so that the pages' rules and footers come in.
  for (int i = 0; i < 70; ++i) {
    arcade.push_back(ListingLine("GAME" + std::to_string(i) + ".ZIP", "5000", "02-21-94", "Game"));
  }
  dir.Write("GAMEDIR/ARCADE", CrLf(arcade));
}

void RunWith(const TempDir& dir, BoardRun& run, bool ascii_boxes) {
  test_support::BoardDisk disk(dir.path());
  FixedClock clock(test_support::TestMoment());
  RunOptions options;
  options.new_files_days = 14;
  options.ascii_boxes = ascii_boxes;
  run.status = RunBoard(options, disk, clock, run.output, nullptr);
}

std::map<std::string, std::string> Files(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = std::filesystem::relative(entry.path(), dir.path()).string();
    if (relative != "TRELK.LCK")
      files[relative] = test_support::ReadHostFile(entry.path().string());
  }
  return files;
}

// The plain character that stands for a code page 437 frame character; 0
// for any other byte.
char AsciiFor(unsigned char c) {
  switch (c) {
    case 196:
      return '-';
    case 179:
    case 186:
      return '|';
    case 205:
      return '=';
    case 201:
    case 187:
    case 200:
    case 188:
    case 199:
    case 182:
    case 204:
    case 185:
    case 203:
    case 202:
      return '+';
    default:
      return 0;
  }
}

// Each file the run writes that holds a frame, by its path in the tree.
const char* const kFramedFiles[] = {
    "FILES/TRELK/DIR1.TKL",      // header files: a listed directory's,
    "GAMEDIR/TRELK/ARCADE.TKL",  // a "Y" conference's,
    "FILES/UPLOADS.TKL",         // the recent uploads',
    "FILES/PRIVATE.TKL",         // the private uploads'
    "ALLFILES.TXT",              // banners and page rules
    "GAMES.TXT",                 // the "Y" conference's own listing
    "BULLETIN.TXT",              // the Bulletin
    "DIRS1.TXT",                 // the directory lists
    "DIRS2.TXT",
    "NEWFILES.TXT",  // the list of new files
};

TEST(AsciiBoxesRun, NoGeneratedFrameByteIsAboveAscii) {
  TempDir dir;
  WriteBoard(dir, false);
  BoardRun run;
  RunWith(dir, run, true);
  ASSERT_EQ(run.status, 0) << run.report_line(5) << run.report_line(7) << run.report_line(9);
  const std::map<std::string, std::string> files = Files(dir);
  for (const char* name : kFramedFiles) {
    ASSERT_EQ(files.count(name), 1u) << name;
    const std::string& text = files.at(name);
    for (std::size_t i = 0; i < text.size(); ++i) {
      ASSERT_LT(static_cast<unsigned char>(text[i]), 0x80) << name << " byte " << i;
    }
    EXPECT_NE(text.find("+==="), std::string::npos) << name;
  }
}

TEST(AsciiBoxesRun, OnlyTheFrameBytesDifferFromARunWithout) {
  TempDir without, with;
  WriteBoard(without, true);
  WriteBoard(with, true);
  BoardRun plain, ascii;
  RunWith(without, plain, false);
  RunWith(with, ascii, true);
  ASSERT_EQ(plain.status, 0) << plain.report_line(9);
  ASSERT_EQ(ascii.status, 0) << ascii.report_line(9);

  const std::map<std::string, std::string> expected = Files(without);
  const std::map<std::string, std::string> actual = Files(with);
  ASSERT_EQ(actual.size(), expected.size());
  std::set<std::string> framed;
  for (const auto& [name, before] : expected) {
    ASSERT_EQ(actual.count(name), 1u) << name;
    const std::string& after = actual.at(name);
    ASSERT_EQ(after.size(), before.size()) << name;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (after[i] == before[i]) continue;
      ++changed;
      ASSERT_EQ(after[i], AsciiFor(static_cast<unsigned char>(before[i])))
          << name << " byte " << i << " was "
          << static_cast<int>(static_cast<unsigned char>(before[i]));
    }
    if (changed > 0) framed.insert(name);
  }
  EXPECT_EQ(framed, std::set<std::string>(std::begin(kFramedFiles), std::end(kFramedFiles)));

  // The board's own frame characters and accents pass through untouched.
  EXPECT_NE(actual.at("ALLFILES.TXT").find("\xC9\xCD\xCD\xBB the sysop's own box"),
            std::string::npos);
  EXPECT_NE(actual.at("FILES/TRELK/DIR1.TKL").find("Caf\x82 \xCD\xCD Board"), std::string::npos);
  EXPECT_NE(actual.at("DIRS1.TXT").find("Utilit\x82s"), std::string::npos);
}

// The viewer shows a header file of either kind as its frame reads.
TEST(AsciiBoxesRun, TheViewerShowsEitherFrame) {
  std::string double_rule;
  for (int i = 0; i < 77; ++i) double_rule += "\u2550";
  struct Case {
    bool ascii_boxes;
    std::string top;  // the box's first line as the viewer shows it
    std::string bar;  // the frame's sides
  } const cases[] = {
      {false, "\u2554" + double_rule + "\u2557", "\u2551"},
      {true, "+" + std::string(77, '=') + "+", "|"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteBoard(dir, false);
    BoardRun run;
    RunWith(dir, run, c.ascii_boxes);
    ASSERT_EQ(run.status, 0) << run.report_line(9);
    const auto shown =
        test_support::RunProgram(test_support::BuiltProgram("trelk-view"),
                                 {"--color=never", "FILES/TRELK/DIR1.TKL"}, dir.path());
    ASSERT_EQ(shown.exit_status, 0) << shown.err;
    EXPECT_EQ(shown.out.substr(0, shown.out.find('\n')), c.top) << c.ascii_boxes;
    EXPECT_NE(shown.out.find(c.bar + std::string(20, ' ') + "ONLINE"), std::string::npos)
        << shown.out;
  }
}

}  // namespace
}  // namespace trelk
