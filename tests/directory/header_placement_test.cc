#include "directory/header_placement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "fsys/failure.h"
#include "fsys/text_writer.h"
#include "plan/planned_file.h"
#include "support/directory_board.h"
#include "support/faulty_disk.h"

namespace trelk {
namespace {

using test_support::ScreenShows;

constexpr std::string_view kNotCreated = "Subdirectory could not be created";

TEST(HeaderFilePath, PutsTheHeaderInTrelkBesideTheListing) {
  struct Case {
    const char* listing;
    const char* header;
  };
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

class HeaderPlacementTest : public test_support::BoardTest {};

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

class FreshnessTest : public test_support::BoardTest {
 protected:
  // Writes a HeaderFile as the header writer does, and remembers it.
  void WriteHeader(std::string_view path, std::string_view text) {
    TextWriter out(fs_, path, TextWriter::Mode::kCreate);
    out.Write(text);
    out.Close();
    headers_.Remember(out.opened());
  }
  DirectoryState Freshness(std::string_view path) {
    return TestHeaderFreshness(fs_, headers_, path);
  }

  HeaderRegistry headers_;
};

TEST_F(FreshnessTest, OnlyHeadersOfThisRunAreFresh) {
  dir_.MakeDir("BBS/TRELK");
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
  WriteHeader("TRELK\\DIR1.TKL", "");
  EXPECT_EQ(Freshness("TRELK\\DIR1.TKL"), DirectoryState::kProcessed);
}

TEST_F(FreshnessTest, HeaderReplacedByAnotherFileIsNotFresh) {
  dir_.MakeDir("TRELK");
  WriteHeader("TRELK\\DIR1.TKL", "header");
  // Another program puts a file of its own in its place.
  dir_.Write("TRELK/OTHER.TKL", "not ours");
  std::filesystem::rename(dir_.Path("TRELK/OTHER.TKL"), dir_.Path("TRELK/DIR1.TKL"));
  EXPECT_EQ(Freshness("TRELK\\DIR1.TKL"), DirectoryState::kProcessed);
}

// The steps given what the plan found: a path the plan found is used as it
// found it, and what changed since (a listing replaced, a folder made by this
// run) is seen.
class PlannedPlacementTest : public test_support::BoardTest {};

TEST_F(PlannedPlacementTest, AListingReplacedAfterThePlanIsOpenedAsItIsNow) {
  dir_.Write("FILES/DIR1", "planned\r\n");
  const PlannedFile planned = PlanFile(fs_, "D:\\FILES\\DIR1");
  ASSERT_TRUE(planned.exists());
  struct Case {
    const char* what;
    bool replace;  // a new file under the name (another identity)
    const char* text;
  };
  for (const Case& c : {Case{"the file the plan saw", false, "planned\r\n"},
                        Case{"a file put in its place since", true, "replaced\r\n"}}) {
    SCOPED_TRACE(c.what);
    if (c.replace) {
      dir_.Write("FILES/DIR1.NEW", c.text);
      std::filesystem::rename(dir_.Path("FILES/DIR1.NEW"), dir_.Path("FILES/DIR1"));
    }
    const std::uint64_t before = fs_.lookups();
    const std::unique_ptr<TextReader> listing =
        ProbeListing(fs_, "D:\\FILES\\DIR1", nullptr, &planned);
    ASSERT_NE(listing, nullptr);
    std::string line;
    listing->ReadTextLine(line);
    EXPECT_EQ(line + "\r\n", c.text);
    EXPECT_EQ(fs_.lookups() - before, c.replace ? 1u : 0u);
  }
}

// A header file the plan found is fresh only when this run wrote it, as the
// file under its name is when asked (one this run is still to put in place
// is put first), and it is told without opening the file.
TEST(PlannedFreshness, OnlyTheFileThisRunWroteUnderTheNameIsFresh) {
  struct Case {
    const char* what;
    bool ours;        // this run replaced the header (its rename may wait)
    const char* now;  // then the name holds: "keep", "empty", "gone", "folder"
    DirectoryState state;
  };
  const Case cases[] = {
      {"written this run", true, "keep", DirectoryState::kHandled},
      {"an earlier run's", false, "keep", DirectoryState::kProcessed},
      {"written this run, then emptied", true, "empty", DirectoryState::kProcessed},
      {"removed since the plan", false, "gone", DirectoryState::kProcessed},
      {"a folder in its place", false, "folder", DirectoryState::kProcessed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempDir dir;
    PosixDisk posix;
    FaultyDisk disk(posix);
    const FileSystem fs(disk, test_support::BoardDrives(dir.path()), dir.path());
    fs.DeferReplacements(true);  // as the run puts its header files in place
    dir.Write("BBS/TRELK/DIR1.TKL", "an earlier run's header");
    const PlannedFile planned = PlanFile(fs, "D:\\BBS\\TRELK\\DIR1.TKL");
    ASSERT_TRUE(planned.exists());
    HeaderRegistry headers;
    std::optional<TextWriter> out;
    if (c.ours) {
      out.emplace(fs, "D:\\BBS\\TRELK\\DIR1.TKL", TextWriter::Mode::kReplace);
      out->Write("this run's header");
      out->Commit();
      headers.Remember(out->opened());
    }
    const std::string path = dir.Path("BBS/TRELK/DIR1.TKL");
    if (std::string_view(c.now) != "keep") {
      fs.FinishWaitingReplacements();
      std::filesystem::remove(path);
      if (std::string_view(c.now) == "empty") dir.Write("BBS/TRELK/DIR1.TKL", "");
      if (std::string_view(c.now) == "folder") std::filesystem::create_directory(path);
    }
    const int opens = disk.count(DiskOp::kOpen);
    EXPECT_EQ(TestHeaderFreshness(fs, headers, "D:\\BBS\\TRELK\\DIR1.TKL", &planned), c.state);
    EXPECT_EQ(disk.count(DiskOp::kOpen), opens);
    if (c.ours && std::string_view(c.now) == "keep") {
      EXPECT_EQ(dir.Read("BBS/TRELK/DIR1.TKL"), "this run's header");
    }
  }
}

TEST_F(PlannedPlacementTest, AFolderMissingAtThePlanIsMadeOnceForAllItsListings) {
  dir_.MakeDir("FILES");
  MadeFolders made;
  const PlannedFile upper = PlanFile(fs_, HeaderSubdirectoryPath("D:\\FILES\\DIR1"));
  const PlannedFile lower = PlanFile(fs_, HeaderSubdirectoryPath("D:\\files\\dir2"));
  ASSERT_TRUE(upper.missing);
  ASSERT_TRUE(lower.missing);
  const std::uint64_t before = fs_.lookups();
  EXPECT_EQ(PlaceHeaderFile(fs_, screen_, "D:\\FILES\\DIR1", &upper, &made),
            "D:\\FILES\\TRELK\\DIR1.TKL");
  EXPECT_EQ(fs_.lookups(), before);  // made where the plan said, not looked up
  EXPECT_TRUE(dir_.Exists("FILES/TRELK"));
  // The second listing (its folder spelt in other letters) finds the one just made.
  EXPECT_EQ(PlaceHeaderFile(fs_, screen_, "D:\\files\\dir2", &lower, &made),
            "D:\\files\\TRELK\\dir2.TKL");
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path("FILES"))) {
    entries.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(entries, std::vector<std::string>{"TRELK"});
  EXPECT_FALSE(ScreenShows(screen_.model(), kNotCreated));
}

TEST_F(PlannedPlacementTest, APlannedFolderThatIsALinkStopsTheRun) {
  dir_.MakeDir("FILES");
  dir_.MakeDir("ELSEWHERE");
  std::filesystem::create_directory_symlink(dir_.Path("ELSEWHERE"), dir_.Path("FILES/TRELK"));
  const PlannedFile folder = PlanFile(fs_, HeaderSubdirectoryPath("D:\\FILES\\DIR1"));
  MadeFolders made;
  try {
    PlaceHeaderFile(fs_, screen_, "D:\\FILES\\DIR1", &folder, &made);
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), kPathFileAccessError);
  }
}

}  // namespace
}  // namespace trelk
