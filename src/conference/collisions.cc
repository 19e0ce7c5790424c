#include "conference/collisions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "conference/conference_pass.h"
#include "conference/records.h"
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

std::string Folded(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Throws the path's own failures (an unmapped drive, an empty name) and a
// failed examination.
NamedFile Examine(const FileSystem& fs, std::string dos_path, std::string what) {
  NamedFile file;
  file.host_path = fs.HostPath(dos_path);
  FileInfo info;
  if (int err = fs.disk().Stat(file.host_path, &info); err != 0) {
    fs.Fail(err, "examine", dos_path, file.host_path);
  }
  file.dos_path = std::move(dos_path);
  file.what = std::move(what);
  file.folded = Folded(file.host_path);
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

// A record field without the blanks (or zero bytes) that fill it.
std::string_view TrimField(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

// The files that the "Y" conferences' own listings would be, checked against
// every file the board keeps, one at a time: the board's files are examined
// as the records name them and not held, so that the check needs memory for
// the conferences only, whatever the number of directories.
class OwnListings {
 public:
  struct Group {
    std::int64_t c = 0;
    bool named = false;  // the conference name gives a listing base name
    std::vector<NamedFile> made;
    // For each made file, the first kept file that it is, if any.
    std::vector<std::optional<NamedFile>> replaces;
  };

  OwnListings(const FileSystem& fs, std::vector<Group> groups) : fs_(fs), groups_(std::move(groups)) {}

  // Compares a kept file with every own listing file.
  void Keep(const NamedFile& kept) {
    for (Group& group : groups_) {
      for (std::size_t i = 0; i < group.made.size(); ++i) {
        if (!group.replaces[i] && SameFile(group.made[i], kept)) group.replaces[i] = kept;
      }
    }
  }

  // A board file named by a record field: blank or unusable paths name
  // nothing the run could overwrite.
  void KeepNamed(std::string_view field, const std::string& what) {
    const std::string path(TrimField(field));
    if (path.empty()) return;
    std::optional<NamedFile> file;
    try {
      file = Examine(fs_, path, what);
    } catch (const Failure& failure) {
      if (failure.code() == kDeviceUnavailable) throw;
    }
    if (file) Keep(*file);
  }

  // Throws for the first conference, in their order, whose own listing files
  // would replace a file the board keeps or an earlier conference's own.
  void Check() const {
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      const Group& group = groups_[g];
      const std::string conference = "conference " + std::to_string(group.c);
      if (!group.named) {
        throw Failure(kBadFileName, "the name of " + conference + " gives no listing base name");
      }
      for (std::size_t i = 0; i < group.made.size(); ++i) {
        const NamedFile& file = group.made[i];
        const NamedFile* other = group.replaces[i] ? &*group.replaces[i] : nullptr;
        for (std::size_t e = 0; other == nullptr && e < g; ++e) {
          for (const NamedFile& earlier : groups_[e].made) {
            if (SameFile(file, earlier)) {
              other = &earlier;
              break;
            }
          }
        }
        if (other == nullptr) continue;
        throw Failure(kBadFileName,
                      "the own listing of " + conference + " would replace " + other->what + " " +
                          other->dos_path,
                      file.dos_path, file.host_path);
      }
    }
  }

 private:
  const FileSystem& fs_;
  std::vector<Group> groups_;
};

}  // namespace

void CheckConferenceListingNames(const FileSystem& fs, const Configuration& config,
                                 std::string_view config_file_name,
                                 std::string_view selection_file_name) {
  if (!config.MakeAllFiles()) return;
  if (FileExists(fs, "CNAMES.TKL") != -1 || FileExists(fs, selection_file_name) != -1) return;
  RecordFile table(fs, "CNAMES.TKL", kConferenceRecordSize, false);
  RecordFile selection(fs, selection_file_name, 1, false);
  const std::int64_t selected = selection.FileLength();
  // A last record cut short is read, zero bytes filling it, as the pass reads it.
  const std::int64_t records =
      (table.FileLength() + static_cast<std::int64_t>(kConferenceRecordSize) - 1) /
      static_cast<std::int64_t>(kConferenceRecordSize);

  // The board's own files first, then the own listings' names.
  std::vector<NamedFile> fixed;
  for (const char* name : {"ALLFILES", "TEMP.NDX", "ALLFILES.TXT"}) {
    fixed.push_back(Examine(fs, name, std::string("the MasterListing's ") + name));
  }
  fixed.push_back(Examine(fs, std::string(config_file_name), "the configuration file"));
  fixed.push_back(Examine(fs, "CNAMES.TKL", "the conference table"));
  fixed.push_back(Examine(fs, std::string(selection_file_name), "the selection file"));

  std::vector<OwnListings::Group> groups;
  for (std::int64_t c = 2; c <= records && c <= selected; ++c) {
    if (ReadConferenceFlag(selection, c) != 'Y') continue;
    const ConferenceRecord record = ReadConferenceRecord(table, c);
    if (FileExists(fs, record.dir_list_file_path()) != -1) continue;
    OwnListings::Group group;
    group.c = c;
    const std::string base = ListingBaseName(record.name_field());
    group.named = !base.empty();
    if (group.named) {
      const std::string conference = "conference " + std::to_string(c);
      for (const std::string& name : {base, base + ".NDX", base + ".TXT"}) {
        group.made.push_back(Examine(fs, name, "the own listing of " + conference));
      }
    }
    group.replaces.resize(group.made.size());
    groups.push_back(std::move(group));
  }
  if (groups.empty()) return;
  OwnListings own(fs, std::move(groups));
  for (const NamedFile& file : fixed) own.Keep(file);

  for (std::int64_t c = 1; c <= records; ++c) {
    const ConferenceRecord record = ReadConferenceRecord(table, c);
    const std::string conference = "conference " + std::to_string(c);
    own.KeepNamed(record.upload_listing_path(), "the upload listing of " + conference);
    own.KeepNamed(record.private_listing_path(), "the private upload listing of " + conference);
    if (FileExists(fs, record.dir_list_file_path()) != -1) continue;
    own.KeepNamed(record.dir_list_file_path(), "the directory list file of " + conference);
    RecordFile dirs(fs, record.dir_list_file_path(), kDirListRecordSize, false);
    for (std::int64_t d = 1; d <= DirectoryCount(dirs); ++d) {
      own.KeepNamed(ReadDirListRecord(dirs, d).listing_path(),
                    "the listing of directory " + std::to_string(d) + " of " + conference);
    }
    dirs.Close();
  }
  table.Close();
  selection.Close();
  own.Check();
}

}  // namespace trelk
