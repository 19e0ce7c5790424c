// What the directory pass takes from its earlier looks, and where it looks
// again: a listing that records of several conferences name is read once a
// run while it stays the same file, and read again where it changed in
// between; a TRELK folder changed between two directories of a conference
// is refused as before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "directory/listing_counts.h"
#include "run/run.h"
#include "support/board_run.h"
#include "support/large_board.h"
#include "support/reliability_harness.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::BoardDisk;
using test_support::DirValues;
using test_support::TempDir;

// The board's disk, counting the opens for reading of one file and making a
// change to the tree as the first descriptor opened for reading on another
// is closed.
class ChangingDisk : public BoardDisk {
 public:
  ChangingDisk(std::string directory, std::string counted, std::string trigger,
               std::function<void()> change)
      : BoardDisk(std::move(directory)),
        counted_(std::move(counted)),
        trigger_(std::move(trigger)),
        change_(std::move(change)) {}
  using Disk::Open;
  int Open(const std::string& host_path, OpenMode mode, int* fd, FileInfo* info) override {
    const int err = BoardDisk::Open(host_path, mode, fd, info);
    if (mode == OpenMode::kRead) {
      if (host_path == trigger_ && err == 0 && trigger_fd_ < 0 && !fired_) trigger_fd_ = *fd;
      if (host_path == counted_) ++opens_;
    }
    return err;
  }
  int Close(int fd) override {
    const int err = BoardDisk::Close(fd);
    if (fd == trigger_fd_) {
      trigger_fd_ = -1;
      fired_ = true;
      if (change_) change_();
    }
    return err;
  }
  int opens() const { return opens_; }
  bool fired() const { return fired_; }

 private:
  std::string counted_;
  std::string trigger_;
  std::function<void()> change_;
  int trigger_fd_ = -1;
  int opens_ = 0;
  bool fired_ = false;
};

// The large board, whose second and fourth conferences name the first
// conference's second listing as their first directory.
void WriteSharingBoard(const TempDir& dir) {
  test_support::WriteLargeBoard(dir);
  for (const char* conference : {"2", "4"}) {
    std::vector<DirValues> dirs;
    for (int d = 1; d <= 12; ++d) {
      const std::string path =
          d == 1 ? "C:\\AREA1\\DIR2.TXT"
                 : "C:\\AREA" + std::string(conference) + "\\DIR" + std::to_string(d) + ".TXT";
      dirs.push_back({path, "Directory " + std::to_string(d)});
    }
    dir.Write("BBS/DIRS" + std::string(conference) + ".LST", test_support::DirListFileBytes(dirs));
  }
}

// Sets the file's modification time some seconds on (its change time moves
// with it).
void MoveModificationTime(const std::string& path, int seconds) {
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  times[1].tv_sec += seconds;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Puts the file's modification time back to what it was, after a change.
void SetModificationTime(const std::string& path, const struct timespec& mtime) {
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  struct timespec times[2] = {st.st_atim, mtime};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The first file's size in the listing, another of the same length: the
// listing keeps its size and counts other bytes.
void ChangeOneSize(const TempDir& dir) {
  std::string text = dir.Read("AREA1/DIR2.TXT");
  const std::size_t at = text.find("75000");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 5, "85000");
  test_support::WriteHostFile(dir.Path("AREA1/DIR2.TXT"), text);
}

struct Night {
  int status = -1;
  int opens = 0;
  bool fired = false;
  std::string second_list;  // the second conference's DirectoryListFile
};

// A first run, then a nightly run: before (if any) is made just before the
// nightly run, during (if any) once it has read the first conference's
// recent uploads, after that conference's directories and before the
// second's.
Night RunNight(const TempDir& dir, const std::function<void(const TempDir&)>& before,
               const std::function<void(const TempDir&)>& during) {
  WriteSharingBoard(dir);
  const RunOptions options{test_support::BoardLayout{}.Drives(dir.path()), ""};
  {
    BoardDisk disk(dir.Path("BBS"));
    FixedClock clock(test_support::TestMoment());
    test_support::RecordingOutput output;
    EXPECT_EQ(RunBoard(options, disk, clock, output, nullptr), kExitCompleted);
  }
  // The first run's listings settle: a listing's count is taken again only
  // where it last changed a moment (ListingCounts::kSettleNanoseconds) or more
  // before the run began.
  std::this_thread::sleep_for(std::chrono::nanoseconds(2 * ListingCounts::kSettleNanoseconds));
  if (before) before(dir);
  ChangingDisk disk(dir.Path("BBS"), dir.Path("AREA1/DIR2.TXT"), dir.Path("AREA1/UPLOAD.TXT"),
                    during ? std::function<void()>([&] { during(dir); }) : nullptr);
  FixedClock clock(test_support::TestMoment());
  test_support::RecordingOutput output;
  Night night;
  night.status = RunBoard(options, disk, clock, output, nullptr);
  night.opens = disk.opens();
  night.fired = disk.fired();
  night.second_list = dir.Read("BBS/DIRS2.TXT");
  return night;
}

TEST(ListingNamedAgainRun, IsReadOnceWhileUnchangedAndAgainOnceChanged) {
  // The later conferences' counts where the listing was changed before the
  // run, and where it was left alone.
  TempDir alone_dir, changed_dir;
  const Night alone = RunNight(alone_dir, nullptr, nullptr);
  const Night changed = RunNight(changed_dir, ChangeOneSize, nullptr);
  ASSERT_EQ(alone.status, kExitCompleted);
  ASSERT_EQ(changed.status, kExitCompleted);
  // The first conference reads it for its own directory; the second and the
  // fourth take that count.
  EXPECT_EQ(alone.opens, 1);
  ASSERT_NE(alone.second_list, changed.second_list);

  struct Case {
    const char* what;
    std::function<void(const TempDir&)> change;
    bool other_bytes;  // the later conferences count the changed bytes
  };
  const Case cases[] = {
      {"touched: the same bytes, another modification time",
       [](const TempDir& dir) { MoveModificationTime(dir.Path("AREA1/DIR2.TXT"), 10); }, false},
      {"the same size, other bytes, another modification time",
       [](const TempDir& dir) {
         ChangeOneSize(dir);
         MoveModificationTime(dir.Path("AREA1/DIR2.TXT"), 10);
       },
       true},
      {"other bytes, the modification time put back",
       [](const TempDir& dir) {
         struct stat st {};
         ASSERT_EQ(::stat(dir.Path("AREA1/DIR2.TXT").c_str(), &st), 0);
         ChangeOneSize(dir);
         SetModificationTime(dir.Path("AREA1/DIR2.TXT"), st.st_mtim);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const Night night = RunNight(dir, nullptr, c.change);
    ASSERT_EQ(night.status, kExitCompleted);
    EXPECT_TRUE(night.fired);
    // Read again by the second conference, and by the fourth: a file changed
    // since the run began may change again within the same tick of the
    // clock that stamps its times, so its times tell nothing.
    EXPECT_EQ(night.opens, 3);
    EXPECT_EQ(night.second_list, c.other_bytes ? changed.second_list : alone.second_list);
  }
}

TEST(HeaderFolderRun, ChangedBetweenTwoDirectoriesIsRefusedAsBefore) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> change;
    bool needs_another_user;  // root enters any folder
  };
  const Case cases[] = {
      {"replaced by a link to a folder outside",
       [](const TempDir& dir) {
         std::filesystem::remove_all(dir.Path("AREA1/TRELK"));
         std::filesystem::create_directory_symlink(dir.Path("OUTSIDE"), dir.Path("AREA1/TRELK"));
       },
       false},
      {"made unsearchable",
       [](const TempDir& dir) { ::chmod(dir.Path("AREA1/TRELK").c_str(), 0600); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_another_user && ::geteuid() == 0) continue;
    TempDir dir;
    WriteSharingBoard(dir);
    dir.MakeDir("OUTSIDE");
    const RunOptions options{test_support::BoardLayout{}.Drives(dir.path()), ""};
    {
      BoardDisk disk(dir.Path("BBS"));
      FixedClock clock(test_support::TestMoment());
      test_support::RecordingOutput output;
      ASSERT_EQ(RunBoard(options, disk, clock, output, nullptr), kExitCompleted);
    }
    // In the nightly run, between the first conference's third and fourth
    // directories.
    ChangingDisk disk(dir.Path("BBS"), "", dir.Path("AREA1/DIR3.TXT"), [&] { c.change(dir); });
    FixedClock clock(test_support::TestMoment());
    test_support::RecordingOutput output;
    const int status = RunBoard(options, disk, clock, output, nullptr);
    ::chmod(dir.Path("AREA1/TRELK").c_str(), 0755);
    EXPECT_TRUE(disk.fired());
    EXPECT_NE(status, kExitCompleted);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path("OUTSIDE")));
  }
}

}  // namespace
}  // namespace trelk
