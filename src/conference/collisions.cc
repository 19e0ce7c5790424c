#include "conference/collisions.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/names.h"
#include "conference/conference_pass.h"
#include "conference/records.h"
#include "fsys/dos_text.h"
#include "fsys/failure.h"
#include "fsys/helpers.h"
#include "fsys/record_file.h"

namespace trelk {

namespace {

// One file as the run would reach it.
struct NamedFile {
  std::string dos_path;
  std::string what;  // what the board keeps there, for the report
  std::string host_path;
  std::string folded;  // host path with ASCII letters upper-cased
  bool exists = false;
  std::uint64_t device = 0, inode = 0;
};

// Throws the path's own failures (an unmapped drive, an empty name) and a
// failed examination.
NamedFile Examine(const FileSystem& fs, std::string dos_path, std::string what) {
  NamedFile file;
  file.host_path = fs.HostPath(dos_path);
  const FileInfo info = fs.Examine(file.host_path, dos_path);
  file.dos_path = std::move(dos_path);
  file.what = std::move(what);
  file.folded = UpperAscii(file.host_path);
  file.exists = info.exists;
  file.device = info.device;
  file.inode = info.inode;
  return file;
}

// Two existing files are one when they are one file on the host; a name
// that does not exist yet is the same as another that differs only in
// letter case, since the lookup of either would find the other once made.
bool SameFile(const NamedFile& a, const NamedFile& b) {
  if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
  return a.folded == b.folded;
}

// The first failure a path gives, if any.
std::optional<Failure> TryExamine(const FileSystem& fs, std::string_view path,
                                  const std::string& what, std::optional<NamedFile>* file) {
  try {
    *file = Examine(fs, std::string(path), what);
  } catch (const Failure& failure) {
    return failure;
  }
  return std::nullopt;
}

// What the run would meet in one conference, in the order it meets it: a
// failure before its own listing is made (its directory list file on an
// unmapped drive), its own listing files ("Y" conferences after the first),
// then the first failure among its directories and upload listings.
struct ConferenceCheck {
  std::int64_t c = 0;  // 0: the list of new files
  std::string what;    // what it makes, for the report
  std::optional<Failure> stop_before;
  bool own = false;
  bool named = false;                  // the conference name gives a listing base name
  std::optional<Failure> own_failure;  // an own listing name that cannot be examined
  std::vector<NamedFile> made;
  // For each made file, the first kept file that it is, if any.
  std::vector<std::optional<NamedFile>> replaces;
  std::optional<Failure> stop_after;
};

// The conferences' checks and the files the board keeps, compared one at a
// time as the records name them: the board's files are not held, so that the
// check needs memory for the conferences only, whatever the number of
// directories.
class BoardFiles {
 public:
  explicit BoardFiles(const FileSystem& fs) : fs_(fs) {}

  // A deque: grown a conference at a time without copying them all, and
  // without the vector's doubling, which at 10,000 conferences was 8 MB.
  std::deque<ConferenceCheck> conferences;

  // Compares a kept file with every own listing file (but those of maker).
  void Keep(const NamedFile& kept, const ConferenceCheck* maker = nullptr) {
    for (ConferenceCheck& conference : conferences) {
      if (&conference == maker) continue;
      for (std::size_t i = 0; i < conference.made.size(); ++i) {
        if (!conference.replaces[i] && SameFile(conference.made[i], kept)) {
          conference.replaces[i] = kept;
        }
      }
    }
  }

  // A board file named by a record field. Blank paths, paths that do not
  // resolve and missing files name nothing the run could overwrite. Gives
  // the failure the run itself would meet on that path, when the run reads
  // it (used): an unmapped drive.
  std::optional<Failure> KeepNamed(std::string_view field, const std::string& what, bool used) {
    const std::string path(TrimField(field));
    if (path.empty()) return std::nullopt;
    std::optional<NamedFile> file;
    std::optional<Failure> failure = TryExamine(fs_, path, what, &file);
    if (file) Keep(*file);
    if (used && failure && failure->code() == kDeviceUnavailable) return failure;
    return std::nullopt;
  }

  // Throws what the run would meet first: a failure of its own or an own
  // listing file that would replace a file the board keeps.
  void Check() const {
    for (const ConferenceCheck& conference : conferences) {
      if (conference.stop_before) throw *conference.stop_before;
      if (conference.own) CheckOwn(conference);
      if (conference.stop_after) throw *conference.stop_after;
    }
  }

 private:
  static void CheckOwn(const ConferenceCheck& conference) {
    if (!conference.named) {
      throw Failure(kBadFileName, "the name of conference " + std::to_string(conference.c) +
                                      " gives no listing base name");
    }
    if (conference.own_failure) throw *conference.own_failure;
    for (std::size_t i = 0; i < conference.made.size(); ++i) {
      if (!conference.replaces[i]) continue;
      const NamedFile& file = conference.made[i];
      const NamedFile& other = *conference.replaces[i];
      throw Failure(kBadFileName,
                    conference.what + " would replace " + other.what + " " + other.dos_path,
                    file.dos_path, file.host_path);
    }
  }

  const FileSystem& fs_;
};

// Whether the directory list file is there; the run's own failure on its
// path when the run reads it.
bool DirListFileExists(const FileSystem& fs, std::string_view path, bool used,
                       std::optional<Failure>* stop) {
  try {
    return FileExists(fs, path) == Presence::kPresent;
  } catch (const Failure& failure) {
    if (used) *stop = failure;
    return false;
  }
}

}  // namespace

void CheckConferenceListingNames(const FileSystem& fs, const Configuration& config,
                                 std::string_view config_file_name,
                                 std::string_view selection_file_name, bool new_files_list) {
  if (!config.MakeAllFiles() && !new_files_list) return;
  if (FileExists(fs, names::kConferenceTable) != Presence::kPresent ||
      FileExists(fs, selection_file_name) != Presence::kPresent)
    return;
  RecordFile table(fs, names::kConferenceTable, kConferenceRecordSize, false);
  RecordFile selection(fs, selection_file_name, 1, false);
  const std::int64_t selected = selection.FileLength();
  // A last record cut short is read, zero bytes filling it, as the pass reads it.
  const std::int64_t records =
      (table.FileLength() + static_cast<std::int64_t>(kConferenceRecordSize) - 1) /
      static_cast<std::int64_t>(kConferenceRecordSize);

  // The conferences the run passes, their failures and their own listings'
  // names first; the conferences past the table have blank records, which
  // the run passes over.
  BoardFiles board(fs);
  bool any_own = false;
  if (new_files_list) {
    ConferenceCheck list;
    list.what = "the list of new files";
    list.own = list.named = any_own = true;
    list.made.push_back(Examine(fs, std::string(names::kNewFilesList), list.what));
    list.replaces.resize(1);
    board.conferences.push_back(std::move(list));
  }
  for (std::int64_t c = 1; c <= records && c <= selected; ++c) {
    const char flag = ReadConferenceFlag(selection, c);
    if (flag != 'X' && flag != 'Y') continue;
    const ConferenceRecord record = ReadConferenceRecord(table, c);
    ConferenceCheck conference;
    conference.c = c;
    if (DirListFileExists(fs, record.dir_list_file_path(), true, &conference.stop_before) &&
        flag == 'Y' && c > 1 && config.MakeAllFiles()) {
      conference.own = any_own = true;
      const std::string base = ListingBaseName(record.name_field());
      conference.named = !base.empty();
      conference.what = "the own listing of conference " + std::to_string(c);
      for (const std::string& name :
           {base, base + names::kOwnIndexExtension, base + names::kOwnListingExtension}) {
        if (!conference.named || conference.own_failure) break;
        std::optional<NamedFile> file;
        conference.own_failure = TryExamine(fs, name, conference.what, &file);
        if (file) conference.made.push_back(std::move(*file));
      }
      conference.replaces.resize(conference.made.size());
    }
    board.conferences.push_back(std::move(conference));
  }
  if (!any_own) return;

  // Then the files the board keeps: the fixed ones, then those every record
  // of the table names, passed over by the run or not.
  for (const char* name : {names::kMasterBody, names::kMasterIndex, names::kMasterListing}) {
    board.Keep(Examine(fs, name, std::string("the MasterListing's ") + name));
  }
  board.Keep(Examine(fs, std::string(config_file_name), "the configuration file"));
  board.Keep(Examine(fs, names::kConferenceTable, "the conference table"));
  board.Keep(Examine(fs, std::string(selection_file_name), "the selection file"));
  if (new_files_list) {
    const ConferenceCheck& list = board.conferences.front();
    board.Keep(list.made.front(), &list);
  }

  // the next passed conference's check (after the list of new files)
  std::size_t next = new_files_list ? 1 : 0;
  for (std::int64_t c = 1; c <= records; ++c) {
    ConferenceCheck* passed = nullptr;
    if (next < board.conferences.size() && board.conferences[next].c == c) {
      passed = &board.conferences[next++];
    }
    // The run reads a conference's paths once its directory list file is there.
    const ConferenceRecord record = ReadConferenceRecord(table, c);
    const std::string conference = "conference " + std::to_string(c);
    std::optional<Failure> ignored;
    const bool dir_list = DirListFileExists(fs, record.dir_list_file_path(), false, &ignored);
    const bool used = passed != nullptr && dir_list && !passed->stop_before;
    std::optional<Failure> stop_after;
    const auto note = [&](std::optional<Failure> failure) {
      if (failure && !stop_after) stop_after = std::move(failure);
    };
    if (dir_list) {
      board.KeepNamed(record.dir_list_file_path(), "the directory list file of " + conference,
                      false);
      std::optional<RecordFile> dirs;
      try {
        dirs.emplace(fs, record.dir_list_file_path(), kDirListRecordSize, false);
      } catch (const Failure&) {
        // The run meets this failure itself, after the conference's checks.
      }
      for (std::int64_t d = 1; dirs && d <= DirectoryCount(*dirs); ++d) {
        note(board.KeepNamed(ReadDirListRecord(*dirs, d).listing_path(),
                             "the listing of directory " + std::to_string(d) + " of " + conference,
                             used));
      }
      if (dirs) dirs->Close();
    }
    note(board.KeepNamed(record.upload_listing_path(), "the upload listing of " + conference,
                         used && config.RecentUploads()));
    note(board.KeepNamed(record.private_listing_path(),
                         "the private upload listing of " + conference,
                         used && config.PrivateUploads()));
    if (passed != nullptr) passed->stop_after = std::move(stop_after);
  }
  table.Close();
  selection.Close();
  board.Check();
}

}  // namespace trelk
