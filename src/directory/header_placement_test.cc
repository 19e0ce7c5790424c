/*
 * Checks where a listing's header file goes, what happens when its folder cannot be made, and
 * which headers count as written by this run. The path cases need no disk; the others work on a
 * board directory that dir_ reaches by host path and fs_ by DOS path, so a test can set up a file
 * on one side and examine it through the other. The freshness tests write a header, remember its
 * identity and then ask about it by path.
 */
#include "directory/header_placement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "directory/test_board.h"
#include "fsys/text_writer.h"

namespace trelk {
namespace {

using testing::ScreenShows;

constexpr std::string_view kNotCreated = "Subdirectory could not be created";

TEST(HeaderFilePath, PutsTheHeaderInTrelkBesideTheListing) {
  struct Case {
    const char* listing;
    const char* header;
  };
  // The path is split after its last separator: "D:\A\B\LIST" keeps 7 characters, then comes
  // "TRELK\" and the name. With no separator nothing is kept, so TRELK goes in front of the whole
  // text, drive included. Trailing blanks go before the extension is added.
  const Case cases[] = {
      {"C:\\BBS\\DIR1                   ", "C:\\BBS\\TRELK\\DIR1.TKL"},
      {"D:\\A\\B\\LIST", "D:\\A\\B\\TRELK\\LIST.TKL"},  // the deepest directory
      {"C:\\BBS\\DIR1.LST  ", "C:\\BBS\\TRELK\\DIR1.LST.TKL"},
      {"DIR1      ", "TRELK\\DIR1.TKL"},
      {"C:DIR1", "TRELK\\C:DIR1.TKL"},  // a drive without backslash is part of the name
      {"\\DIR1", "\\TRELK\\DIR1.TKL"},
      {"FILES/DIR1", "FILES/TRELK\\DIR1.TKL"},
  };
  for (const Case& c : cases) EXPECT_EQ(HeaderFilePath(c.listing), c.header) << c.listing;
}

class HeaderPlacementTest : public testing::BoardTest {};

TEST_F(HeaderPlacementTest, CreatesTheSubdirectoryInTheDeepestDirectory) {
  dir_.MakeDir("A/B");
  EXPECT_EQ(PlaceHeaderFile(fs_, screen_, "D:\\A\\B\\LIST    "), "D:\\A\\B\\TRELK\\LIST.TKL");
  EXPECT_TRUE(dir_.Exists("A/B/TRELK"));
  EXPECT_FALSE(dir_.Exists("A/TRELK"));
  EXPECT_FALSE(ScreenShows(screen_.model(), kNotCreated));
}

TEST_F(HeaderPlacementTest, WithoutBackslashUsesTheCurrentDirectory) {
  EXPECT_EQ(PlaceHeaderFile(fs_, screen_, "DIR1"), "TRELK\\DIR1.TKL");
  EXPECT_TRUE(dir_.Exists("TRELK"));
}

TEST_F(HeaderPlacementTest, ExistingSubdirectoryIsNotReported) {
  dir_.Write("BBS/TRELK/OLD.TKL", "old header");
  EXPECT_EQ(PlaceHeaderFile(fs_, screen_, "D:\\BBS\\DIR1"), "D:\\BBS\\TRELK\\DIR1.TKL");
  EXPECT_EQ(dir_.Read("BBS/TRELK/OLD.TKL"), "old header");
  EXPECT_FALSE(ScreenShows(screen_.model(), kNotCreated));
}

TEST_F(HeaderPlacementTest, ReportsASubdirectoryThatCannotBeMade) {
  struct Case {
    const char* why;
    const char* listing;
  };
  dir_.Write("BBS/TRELK", "a file in the way");
  const Case cases[] = {
      {"a file named TRELK", "D:\\BBS\\DIR1"},
      {"a missing parent", "D:\\NOPE\\DIR1"},
  };
  for (const Case& c : cases) {
    // A screen for each case, since the first case's message would otherwise satisfy the check in
    // the second.
    StatusScreen screen(nullptr);
    EXPECT_EQ(PlaceHeaderFile(fs_, screen, c.listing), HeaderFilePath(c.listing)) << c.why;
    EXPECT_TRUE(ScreenShows(screen.model(), kNotCreated)) << c.why;
  }
  EXPECT_EQ(dir_.Read("BBS/TRELK"), "a file in the way");
}

TEST_F(HeaderPlacementTest, ProbeTellsMissingEmptyAndContent) {
  dir_.Write("EMPTY", "");
  dir_.Write("FULL", "x");
  dir_.MakeDir("SUB");
  EXPECT_EQ(ProbeFile(fs_, "MISSING"), FileProbe::kMissing);
  EXPECT_EQ(ProbeFile(fs_, "EMPTY"), FileProbe::kEmpty);
  EXPECT_EQ(ProbeFile(fs_, "FULL    "), FileProbe::kWithContent);
  EXPECT_EQ(ProbeFile(fs_, "SUB"), FileProbe::kMissing);  // a directory cannot be opened as a file
}

class FreshnessTest : public testing::BoardTest {
 protected:
  // Writes a HeaderFile as the header writer does, and remembers it.
  void WriteHeader(std::string_view path, std::string_view text) {
    TextWriter out(fs_, path, TextWriter::Mode::kCreate);
    out.Write(text);
    out.Close();
    // Remember takes the file's identity from the moment of opening and ignores its size, so text
    // written after that does not matter.
    headers_.Remember(out.opened());
  }
  DirectoryState Freshness(std::string_view path) {
    return TestHeaderFreshness(fs_, headers_, path);
  }

  HeaderRegistry headers_;
};

TEST_F(FreshnessTest, OnlyHeadersOfThisRunAreFresh) {
  dir_.MakeDir("BBS/TRELK");
  // Goes through dir_ and not WriteHeader, so the registry never hears of it.
  dir_.Write("BBS/TRELK/OLD.TKL", "written by an earlier run");
  WriteHeader("D:\\BBS\\TRELK\\DIR1.TKL", "header");

  EXPECT_EQ(Freshness("D:\\BBS\\TRELK\\DIR1.TKL"), DirectoryState::kHandled);
  // The same file through other spellings.
  EXPECT_EQ(Freshness("d:\\bbs\\trelk\\dir1.tkl"), DirectoryState::kHandled);
  EXPECT_EQ(Freshness("E:\\BBS\\TRELK\\DIR1.TKL"), DirectoryState::kHandled);
  EXPECT_EQ(Freshness("BBS\\TRELK\\DIR1.TKL"), DirectoryState::kHandled);
  // A header this run did not write, however new, and a missing one.
  EXPECT_EQ(Freshness("D:\\BBS\\TRELK\\OLD.TKL"), DirectoryState::kProcessed);
  EXPECT_EQ(Freshness("D:\\BBS\\TRELK\\DIR2.TKL"), DirectoryState::kProcessed);
}

TEST_F(FreshnessTest, EmptyHeaderCountsAsMissing) {
  dir_.MakeDir("TRELK");
  // The file is remembered, but the probe finds it empty and the answer is given before the
  // registry is asked.
  WriteHeader("TRELK\\DIR1.TKL", "");
  EXPECT_EQ(Freshness("TRELK\\DIR1.TKL"), DirectoryState::kProcessed);
}

TEST_F(FreshnessTest, HeaderReplacedByAnotherFileIsNotFresh) {
  dir_.MakeDir("TRELK");
  WriteHeader("TRELK\\DIR1.TKL", "header");
  // Another program puts a file of its own in its place.
  dir_.Write("TRELK/OTHER.TKL", "not ours");
  // OTHER.TKL was made while DIR1.TKL still existed, so the two have different inodes. Deleting
  // DIR1.TKL first could let the new file reuse its inode and pass for the remembered one.
  std::filesystem::rename(dir_.Path("TRELK/OTHER.TKL"), dir_.Path("TRELK/DIR1.TKL"));
  EXPECT_EQ(Freshness("TRELK\\DIR1.TKL"), DirectoryState::kProcessed);
}

}  // namespace
}  // namespace trelk
