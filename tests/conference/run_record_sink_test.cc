#include "conference/run_record_sink.h"

#include <gtest/gtest.h>

namespace trelk {
namespace {

DirectoryOutcome Outcome(int number, std::string listing, bool found, DirectoryState state) {
  DirectoryOutcome o;
  o.number = number;
  o.listing_path = std::move(listing) + "   ";  // as a record field stores it
  o.description = "Directory " + std::to_string(number) + "     ";
  o.header_path = "C:\\F\\TRELK\\" + std::to_string(number) + ".TKL";
  o.found = found;
  o.state = state;
  return o;
}

// A contributor as the new-files list would be one.
class NewFiles final : public RunRecordContributor {
 public:
  void AddFigures(const DirectoryOutcome& outcome, RunRecordDirectory& entry) const override {
    entry.more.emplace_back("new_files", outcome.number * 10);
  }
  std::vector<std::string> FilesWritten() const override { return {"NEWFILES.TXT"}; }
};

TEST(RunRecordSink, EntriesStatesFiguresAndFilesWritten) {
  Configuration config;
  config.make_bulletin = 'Y';
  config.bulletin_path = "C:\\BBS\\BULLETIN.TXT   ";
  config.make_dir_list = 'Y';
  config.make_all_files = 'N';
  config.keep_backups = 'Y';
  RunRecord summary;
  RunFigures figures;
  RunRecordSink sink(config, &summary, &figures);
  NewFiles new_files;
  sink.AddContributor(&new_files);

  sink.BeginRun();
  ConferenceStart conference;
  conference.number = 1;
  conference.name = "Main";
  conference.dir_list_out_path = "C:\\BBS\\MAIN.TXT";
  sink.BeginConference(conference);

  DirectoryOutcome counted = Outcome(1, "C:\\F\\ONE.LST", true, DirectoryState::kProcessed);
  counted.tallies.online = {3, 3000};
  counted.tallies.deleted = {1, 1500};
  counted.header_written = true;
  counted.rewritten = true;
  counted.backup_path = "C:\\F\\ONE.LST.BAK";
  counted.backup_kept = true;
  counted.lines_copied = 12;
  EXPECT_EQ(sink.BeginCopy(counted), nullptr);  // it never asks for the lines
  sink.EndDirectory(counted);

  DirectoryOutcome shared = Outcome(2, "C:\\F\\ONE.LST", true, DirectoryState::kHandled);
  shared.tallies.online = {3, 3000};
  sink.EndDirectory(shared);
  DirectoryOutcome present = Outcome(3, "C:\\F\\THREE.LST", true, DirectoryState::kIncludePresent);
  present.tallies.off_line = {2, 100};
  present.indexed_page = 7;  // as the listing being assembled indexed it
  sink.EndDirectory(present);
  DirectoryOutcome empty = Outcome(4, "C:\\F\\EMPTY.LST", false, DirectoryState::kProcessed);
  empty.empty = true;
  sink.EndDirectory(empty);
  sink.EndDirectory(Outcome(5, "C:\\F\\GONE.LST", false, DirectoryState::kProcessed));
  DirectoryOutcome private_uploads =
      Outcome(1001, "C:\\F\\PRIV.LST", true, DirectoryState::kProcessed);
  private_uploads.kind = DirectoryKind::kPrivateUploads;
  private_uploads.tallies.online = {1, 50};
  sink.EndDirectory(private_uploads);
  sink.EndConference(conference);
  sink.EndRun();

  ASSERT_EQ(summary.conferences.size(), 1u);
  const auto& d = summary.conferences[0].directories;
  ASSERT_EQ(d.size(), 6u);
  const char* states[] = {"counted", "already_handled", "counted", "empty", "missing", "counted"};
  for (std::size_t i = 0; i < d.size(); ++i) EXPECT_EQ(d[i].state, states[i]) << i;
  EXPECT_EQ(d[0].listing, "C:\\F\\ONE.LST");
  EXPECT_EQ(d[0].description, "Directory 1");
  EXPECT_EQ(d[0].backup, std::optional<std::string>("C:\\F\\ONE.LST.BAK"));
  EXPECT_EQ(d[2].backup, std::nullopt);
  EXPECT_EQ(d[0].lines_copied, 12);
  EXPECT_EQ(d[0].deleted.bytes, 1500);
  EXPECT_EQ(d[0].first_page, std::nullopt);  // no listing assembled
  EXPECT_EQ(d[2].first_page, std::optional<std::int64_t>(7));
  EXPECT_EQ(d[4].more, (std::vector<std::pair<std::string, std::int64_t>>{{"new_files", 50}}));

  // The Bulletin's totals: the counted directories handled the first time,
  // not the shared listing counted again, not the private uploads.
  const RunRecordTotals& totals = summary.conferences[0].totals;
  EXPECT_EQ(totals.online.files, 3);
  EXPECT_EQ(totals.online.kilobytes, 2);
  EXPECT_EQ(totals.deleted.files, 1);
  EXPECT_EQ(totals.offline.files, 2);

  // --stats: listings counted the first time, all their files.
  EXPECT_EQ(figures.conferences, 1);
  EXPECT_EQ(figures.directories, 3);
  EXPECT_EQ(figures.files, 3 + 1 + 2 + 1);
  EXPECT_EQ(figures.bytes, 3000 + 1500 + 100 + 50);
  EXPECT_EQ(figures.rewritten, 1);

  // The files written, once each, trailing blanks removed, in order.
  std::vector<std::string> written;
  for (const RunRecordOutput& output : summary.outputs) written.push_back(output.dos_path);
  EXPECT_EQ(written, (std::vector<std::string>{"C:\\BBS\\BULLETIN.TXT", "C:\\BBS\\MAIN.TXT",
                                               "C:\\F\\TRELK\\1.TKL", "C:\\F\\ONE.LST",
                                               "C:\\F\\ONE.LST.BAK", "NEWFILES.TXT"}));
}

// The files of a directory are named as the pass opened and wrote them, not
// looked up again; the run's own files are left to be looked up. A file
// written again keeps its first place and takes its last size.
TEST(RunRecordSink, HostPathsAndSizesAsTheRunWroteThem) {
  Configuration config;
  config.make_bulletin = 'Y';
  config.bulletin_path = "C:\\BBS\\BULLETIN.TXT";
  config.keep_backups = 'Y';
  RunRecord summary;
  RunRecordSink sink(config, &summary, nullptr);
  sink.BeginRun();
  sink.BeginConference(ConferenceStart{});

  DirectoryOutcome first = Outcome(1, "C:\\F\\ONE.LST", true, DirectoryState::kProcessed);
  first.listing_file = HostFile{"/srv/f/one.lst", 900};
  first.header_file = HostFile{"/srv/f/trelk/one.lst.tkl", 1200};
  first.backup_file = HostFile{"/srv/f/one.lst.BAK", 800};
  first.header_written = true;
  first.rewritten = true;
  first.backup_path = "C:\\F\\ONE.LST.BAK";
  first.backup_kept = true;
  sink.BeginCopy(first);
  sink.EndDirectory(first);
  // The same listing again in this conference: its HeaderFile is written
  // again (another description, another size); the listing is not.
  DirectoryOutcome again = Outcome(1, "C:\\F\\ONE.LST", true, DirectoryState::kIncludePresent);
  again.listing_file = first.listing_file;
  again.header_file = HostFile{"/srv/f/trelk/one.lst.tkl", 1250};
  again.header_written = true;
  sink.BeginCopy(again);
  sink.EndDirectory(again);
  DirectoryOutcome gone = Outcome(2, "C:\\F\\GONE.LST", false, DirectoryState::kProcessed);
  sink.EndDirectory(gone);
  sink.EndConference(ConferenceStart{});
  sink.EndRun();

  const auto& d = summary.conferences[0].directories;
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].listing_host, std::optional<std::string>("/srv/f/one.lst"));
  EXPECT_TRUE(d[0].listing_opened);
  EXPECT_EQ(d[2].listing_host, std::nullopt);  // looked up when completed
  EXPECT_FALSE(d[2].listing_opened);

  const struct {
    const char* dos_path;
    const char* host_path;
    std::int64_t size;
    bool as_written;
  } expected[] = {
      {"C:\\BBS\\BULLETIN.TXT", "", 0, false},
      {"C:\\F\\TRELK\\1.TKL", "/srv/f/trelk/one.lst.tkl", 1250, true},
      {"C:\\F\\ONE.LST", "/srv/f/one.lst", 900, true},
      {"C:\\F\\ONE.LST.BAK", "/srv/f/one.lst.BAK", 800, true},
  };
  ASSERT_EQ(summary.outputs.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const RunRecordOutput& output = summary.outputs[i];
    EXPECT_EQ(output.dos_path, expected[i].dos_path) << i;
    EXPECT_EQ(output.host_path, expected[i].host_path) << i;
    EXPECT_EQ(output.size, expected[i].size) << i;
    EXPECT_EQ(output.as_written, expected[i].as_written) << i;
  }
}

// --stats alone keeps no entries.
TEST(RunRecordSink, FiguresOnly) {
  Configuration config;
  RunFigures figures;
  RunRecordSink sink(config, nullptr, &figures);
  sink.BeginRun();
  sink.BeginConference(ConferenceStart{});
  DirectoryOutcome o = Outcome(1, "C:\\A.LST", true, DirectoryState::kProcessed);
  o.tallies.online = {2, 10};
  sink.EndDirectory(o);
  sink.EndConference(ConferenceStart{});
  sink.EndRun();
  EXPECT_EQ(figures.directories, 1);
  EXPECT_EQ(figures.files, 2);
}

}  // namespace
}  // namespace trelk
