// The --summary record written to a file keeps what the run has finished in
// work files beside it: the record comes out byte for byte as the one kept
// in memory (written to a descriptor), first, at night and after a stop; a
// work file that cannot be written stops the run, and none is left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "conference/run_record_sink.h"
#include "run/run_record_file.h"
#include "support/board.h"
#include "support/board_run.h"
#include "support/faulty_disk.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using Json = nlohmann::json;
using test_support::ConferenceValues;
using test_support::ConfigValues;
using test_support::CrLf;
using test_support::DirValues;
using test_support::ListingLine;
using test_support::TempDir;

// Three conferences: the first ("Y", its own listing) lists kListings
// listings and a missing one, and one listing again in other letters; the
// second and third ("X") write one DirectoryListFile between them, and the
// third lists a listing of the first and another missing one. Its outputs
// are more than the spool's places apart, its text more than a block.
constexpr int kListings = 120;
void WriteBoard(const TempDir& dir) {
  ConfigValues config;
  config.make_bulletin = 'Y';
  config.make_dir_list = 'Y';
  config.make_all_files = 'Y';
  dir.Write("BBS/TRELK.CNF", test_support::ConfigRecordBytes(config));
  dir.Write("BBS/CNAMES.TKL",
            test_support::ConferenceRecordBytes(
                ConferenceValues{"Main", "", "", "C:\\BBS\\DIRS1.TXT", "C:\\BBS\\DIRS1.LST"}) +
                test_support::ConferenceRecordBytes(ConferenceValues{
                    "Second", "", "", "C:\\BBS\\SHARED.TXT", "C:\\BBS\\DIRS2.LST"}) +
                test_support::ConferenceRecordBytes(ConferenceValues{
                    "Third", "", "", "C:\\BBS\\SHARED.TXT", "C:\\BBS\\DIRS3.LST"}));
  dir.Write("BBS/CONF.TKL", "YXX");
  std::vector<DirValues> first;
  for (int i = 0; i < kListings; ++i) {
    const std::string name = "D" + std::to_string(i) + ".LST";
    first.push_back({"C:\\FILES\\" + name, "Directory " + std::to_string(i)});
    dir.Write(
        "FILES/" + name,
        CrLf({"   Files", ListingLine("A" + std::to_string(i) + ".ZIP", "1000", "03-01-94", "A"),
              ListingLine("B.ZIP", "2500", "DELETED", "B")}));
  }
  first.push_back({"C:\\FILES\\GONE.LST", "Not there"});
  first.push_back({"c:\\files\\d7.lst", "Seven again"});
  dir.Write("BBS/DIRS1.LST", test_support::DirListFileBytes(first));
  dir.Write("BBS/DIRS2.LST",
            test_support::DirListFileBytes({DirValues{"C:\\MORE\\M.LST", "More"}}));
  dir.Write("MORE/M.LST", CrLf({ListingLine("M.ZIP", "700", "03-04-94", "M")}));
  dir.Write("BBS/DIRS3.LST",
            test_support::DirListFileBytes({DirValues{"C:\\FILES\\D3.LST", "Three, shared"},
                                            DirValues{"C:\\NOWHERE\\LOST.LST", "Nowhere"}}));
}

// A run of the board in dir with the fixed clock; the summary to a file
// (summary_path) or to a descriptor (summary_fd).
int RunWithSummary(const TempDir& dir, Disk& disk, const std::string& summary_path, int summary_fd,
                   std::string* notice) {
  FixedClock clock(test_support::TestMoment());
  DriveMap drives;
  drives.Set('C', dir.path());
  RunOptions options(drives, "");
  options.summary_path = summary_path;
  options.summary_fd = summary_fd;
  test_support::RecordingOutput output;
  return RunBoard(options, disk, clock, output, notice);
}

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A file whose host path holds needle cannot be written or renamed to
// (empty: every file can): the run stops in the first conference, in the
// second or at its end, at the same place with either summary.
class StoppingDisk : public test_support::BoardDisk {
 public:
  StoppingDisk(std::string directory, std::string needle)
      : BoardDisk(std::move(directory)), needle_(std::move(needle)) {}
  int Open(const std::string& host_path, OpenMode mode, int* fd, FileInfo* info) override {
    if (!needle_.empty() && mode != OpenMode::kRead &&
        host_path.find(needle_) != std::string::npos) {
      return EIO;
    }
    return BoardDisk::Open(host_path, mode, fd, info);
  }
  int Rename(const std::string& from, const std::string& to) override {
    if (!needle_.empty() && to.find(needle_) != std::string::npos) return EIO;
    return BoardDisk::Rename(from, to);
  }

 private:
  std::string needle_;
};

TEST(SummarySpool, TheRecordIsTheOneKeptInMemory) {
  const struct {
    const char* label;
    int runs;                 // the last one's record is compared
    const char* stopping_at;  // in the last run
    std::size_t conferences;
  } cases[] = {
      {"first run", 1, "", 3},
      {"nightly run", 2, "", 3},
      {"run stopped in the first conference", 1, "/.D5.LST.trelk", 1},
      {"run stopped in the second", 1, "/MORE/", 2},
      {"run stopped at its end", 1, "/ALLFILES.TXT", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string records[2];
    TempDir dir, out;
    for (const bool to_file : {true, false}) {
      // Both runs in the same folders, so that their host paths are alike.
      for (const TempDir* folder : {&dir, &out}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder->path())) {
          std::filesystem::remove_all(entry.path());
        }
      }
      WriteBoard(dir);
      const std::string path = out.Path("run.json");
      for (int run = 1; run <= c.runs; ++run) {
        const bool stops = run == c.runs && *c.stopping_at != '\0';
        StoppingDisk disk(dir.Path("BBS"), stops ? c.stopping_at : "");
        std::string notice;
        int fd = -1;
        if (!to_file) {
          fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
          ASSERT_GE(fd, 0);
        }
        const int status = RunWithSummary(dir, disk, to_file ? path : "", fd, &notice);
        if (fd >= 0) ::close(fd);
        EXPECT_EQ(status, stops ? 1 : 0);
        EXPECT_EQ(notice, "");
      }
      // Nothing but the record beside it.
      EXPECT_EQ(NamesIn(out.path()), std::set<std::string>{"run.json"});
      records[to_file ? 0 : 1] = test_support::ReadHostFile(path);
    }
    ASSERT_FALSE(records[0].empty());
    const Json record = Json::parse(records[0]);
    EXPECT_EQ(record["conferences"].size(), c.conferences);
    if (*c.stopping_at == '\0') {
      // The shared DirectoryListFile is named once.
      int shared = 0;
      for (const Json& output : record["outputs"]) {
        shared += output["dos_path"] == "C:\\BBS\\SHARED.TXT";
      }
      EXPECT_EQ(shared, 1);
      EXPECT_GT(record["outputs"].size(), 64u);
      EXPECT_GT(records[0].size(), 64u * 1024);
    }
    EXPECT_EQ(records[0], records[1]);
  }
}

// The first write to a work file fails: the run stops there, with the
// disk's failure, where conference 1 ended; the old summary stays as it
// was, said apart, and nothing else is left beside it.
class SpoolFullDisk : public test_support::BoardDisk {
 public:
  using BoardDisk::BoardDisk;
  int Open(const std::string& host_path, OpenMode mode, int* fd, FileInfo* info) override {
    const int err = BoardDisk::Open(host_path, mode, fd, info);
    if (err == 0 && mode != OpenMode::kRead &&
        host_path.find(".trelk-spool-") != std::string::npos) {
      spool_fds_.insert(*fd);
    }
    return err;
  }
  int Write(int fd, const char* buffer, std::size_t size) override {
    if (spool_fds_.count(fd) != 0 && !failed_) {
      failed_ = true;
      return ENOSPC;
    }
    return BoardDisk::Write(fd, buffer, size);
  }
  int Close(int fd) override {
    spool_fds_.erase(fd);
    return BoardDisk::Close(fd);
  }
  bool failed() const { return failed_; }

 private:
  std::set<int> spool_fds_;
  bool failed_ = false;
};

TEST(SummarySpool, AWorkFileThatCannotBeWrittenCostsTheSummaryNotTheRun) {
  TempDir dir, out;
  WriteBoard(dir);
  out.Write("run.json", "old");
  SpoolFullDisk disk(dir.Path("BBS"));
  std::string notice;
  FixedClock clock(test_support::TestMoment());
  DriveMap drives;
  drives.Set('C', dir.path());
  RunOptions options(drives, "");
  options.summary_path = out.Path("run.json");
  test_support::RecordingOutput output;
  // The board is run through as without a summary (every conference's
  // DirectoryListFile and the master listing are there); the summary's
  // write at the end names the disk's failure, as a failed write of the
  // summary itself would.
  EXPECT_EQ(RunBoard(options, disk, clock, output, &notice), 1);
  EXPECT_TRUE(disk.failed());
  EXPECT_TRUE(dir.Exists("BBS/DIRS1.TXT"));
  EXPECT_TRUE(dir.Exists("BBS/SHARED.TXT"));
  EXPECT_TRUE(dir.Exists("ALLFILES.TXT") || dir.Exists("BBS/ALLFILES.TXT"));
  EXPECT_EQ(
      notice.rfind("trelk: the summary " + out.Path("run.json") + " could not be written: ", 0), 0u)
      << notice;
  EXPECT_NE(notice.find("write the summary's work file: No space left on device"),
            std::string::npos)
      << notice;
  EXPECT_EQ(out.Read("run.json"), "old");
  EXPECT_EQ(NamesIn(out.path()), std::set<std::string>{"run.json"});
}

// A summary's folder gone since the run's first check of it: the work
// files cannot be made there, the record stays in memory, and the run goes
// through the board as without them; the summary's write at the end fails
// as it would have (the abort report, a line said apart).
TEST(SummarySpool, NoFolderForTheWorkFilesKeepsTheRecordInMemory) {
  TempDir dir, out;
  WriteBoard(dir);
  test_support::BoardDisk disk(dir.Path("BBS"));
  std::string notice;
  const std::string path = out.Path("gone/run.json");
  EXPECT_EQ(RunWithSummary(dir, disk, path, -1, &notice), 1);
  EXPECT_TRUE(dir.Exists("BBS/SHARED.TXT"));
  EXPECT_TRUE(dir.Exists("ALLFILES.TXT") || dir.Exists("BBS/ALLFILES.TXT"));
  EXPECT_EQ(notice.rfind("trelk: the summary " + path + " could not be written: ", 0), 0u)
      << notice;
  EXPECT_TRUE(NamesIn(out.path()).empty());
}

DirectoryOutcome Outcome(int number, const std::string& listing, bool found) {
  DirectoryOutcome o;
  o.number = number;
  o.listing_path = listing + "   ";
  o.description = "Directory " + std::to_string(number);
  o.header_path = "C:\\F\\TRELK\\" + std::to_string(number) + ".TKL";
  o.found = found;
  o.state = DirectoryState::kProcessed;
  if (found) {
    o.listing_file = HostFile{"/srv/f/" + std::to_string(number) + ".lst", 900 + number};
    o.header_file = HostFile{"/srv/f/trelk/" + std::to_string(number) + ".tkl", 1200};
    o.header_written = true;
    o.rewritten = true;
    o.backup_path = listing + ".BAK";
    o.backup_file = HostFile{"/srv/f/" + std::to_string(number) + ".bak", 800};
    o.backup_kept = true;
  }
  return o;
}

// The same events into a record kept in memory and one with the spool: the
// same text; and the spool holds a few bytes an output, whatever their
// number (the conferences' text is all in its work file).
TEST(SummarySpool, HoldsAFewBytesAnOutput) {
  TempDir dir;
  Configuration config;
  config.make_dir_list = 'Y';
  test_support::BoardDisk disk(dir.path());
  DriveMap drives;
  drives.Set('C', dir.path());
  const FileSystem fs(disk, drives, dir.path());
  for (const int directories : {1000, 8000}) {
    SCOPED_TRACE(directories);
    RunRecord kept, spooled;
    RunRecordSpool spool(disk, fs, dir.Path("run.json"));
    spooled.store = &spool;
    for (RunRecord* record : {&kept, &spooled}) {
      RunRecordSink sink(config, record, nullptr);
      sink.BeginRun();
      for (int c = 1; c <= 20; ++c) {
        ConferenceStart start;
        start.number = c;
        start.name = "Conference " + std::to_string(c);
        // Every fifth conference's DirectoryListFile is the first's.
        start.dir_list_out_path = "C:\\LISTS\\" + std::to_string(c % 5 == 0 ? 1 : c) + ".TXT";
        sink.BeginConference(start);
        for (int d = 1; d <= directories / 20; ++d) {
          const int number = c * 100000 + d;
          DirectoryOutcome outcome =
              Outcome(number, "C:\\F\\" + std::to_string(number) + ".LST", d % 50 != 0);
          if (d % 70 == 0) {  // a header of the conference before, written again
            outcome.header_path = "C:\\F\\TRELK\\" + std::to_string(number - 100000) + ".TKL";
          }
          sink.BeginCopy(outcome);
          sink.EndDirectory(outcome);
        }
        sink.EndConference(start);
      }
      sink.EndRun();
      RunEnding ending;
      CompleteRunRecord(*record, fs, ending);
    }
    EXPECT_TRUE(spooled.conferences.empty());
    EXPECT_TRUE(spooled.outputs.empty());
    const std::string text = RunRecordJson(kept);
    EXPECT_EQ(RunRecordJson(spooled), text);
    const std::size_t outputs = kept.outputs.size();
    EXPECT_GT(outputs, 2u * static_cast<std::size_t>(directories));
    EXPECT_LT(spool.bytes(), 10 * outputs) << outputs << " outputs";
    EXPECT_GT(text.size(), 500u * static_cast<std::size_t>(directories));
  }
}

}  // namespace
}  // namespace trelk
