#include "conference/collisions.h"

#include <cstdint>
#include <string>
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

// A board file named by a record field: blank or unusable paths name
// nothing the run could overwrite.
void AddNamed(const FileSystem& fs, std::string_view field, const std::string& what,
              std::vector<NamedFile>& files) {
  const std::string path(TrimField(field));
  if (path.empty()) return;
  try {
    files.push_back(Examine(fs, path, what));
  } catch (const Failure& failure) {
    if (failure.code() == kDeviceUnavailable) throw;
  }
}

}  // namespace

void CheckConferenceListingNames(const FileSystem& fs, const Configuration& config,
                                 std::string_view config_file_name,
                                 std::string_view selection_file_name) {
  if (!config.MakeAllFiles()) return;
  if (FileExists(fs, "CNAMES.TKL") != -1 || FileExists(fs, selection_file_name) != -1) return;
  RecordFile table(fs, "CNAMES.TKL", kConferenceRecordSize, false);
  RecordFile selection(fs, selection_file_name, 1, false);

  std::vector<NamedFile> kept;  // files the board relies on
  for (const char* name : {"ALLFILES", "TEMP.NDX", "ALLFILES.TXT"}) {
    kept.push_back(Examine(fs, name, std::string("the MasterListing's ") + name));
  }
  kept.push_back(Examine(fs, std::string(config_file_name), "the configuration file"));
  kept.push_back(Examine(fs, "CNAMES.TKL", "the conference table"));
  kept.push_back(Examine(fs, std::string(selection_file_name), "the selection file"));

  struct Own {
    std::int64_t c;
    std::string base;
  };
  std::vector<Own> own;
  const std::int64_t selected = selection.FileLength();
  // A last record cut short is read, zero bytes filling it, as the pass reads it.
  const std::int64_t records =
      (table.FileLength() + static_cast<std::int64_t>(kConferenceRecordSize) - 1) /
      static_cast<std::int64_t>(kConferenceRecordSize);
  for (std::int64_t c = 1; c <= records; ++c) {
    const ConferenceRecord record = ReadConferenceRecord(table, c);
    const std::string conference = "conference " + std::to_string(c);
    AddNamed(fs, record.upload_listing_path(), "the upload listing of " + conference, kept);
    AddNamed(fs, record.private_listing_path(), "the private upload listing of " + conference,
             kept);
    if (FileExists(fs, record.dir_list_file_path()) != -1) continue;
    AddNamed(fs, record.dir_list_file_path(), "the directory list file of " + conference, kept);
    RecordFile dirs(fs, record.dir_list_file_path(), kDirListRecordSize, false);
    for (std::int64_t d = 1; d <= DirectoryCount(dirs); ++d) {
      AddNamed(fs, ReadDirListRecord(dirs, d).listing_path(),
               "the listing of directory " + std::to_string(d) + " of " + conference, kept);
    }
    dirs.Close();
    if (c > 1 && c <= selected && ReadConferenceFlag(selection, c) == 'Y') {
      own.push_back(Own{c, ListingBaseName(record.name_field())});
    }
  }
  table.Close();
  selection.Close();

  for (const Own& o : own) {
    const std::string conference = "conference " + std::to_string(o.c);
    if (o.base.empty()) {
      throw Failure(kBadFileName, "the name of " + conference + " gives no listing base name");
    }
    std::vector<NamedFile> made;
    for (const std::string& name : {o.base, o.base + ".NDX", o.base + ".TXT"}) {
      made.push_back(Examine(fs, name, "the own listing of " + conference));
    }
    for (const NamedFile& file : made) {
      for (const NamedFile& other : kept) {
        if (!SameFile(file, other)) continue;
        throw Failure(kBadFileName,
                      "the own listing of " + conference + " would replace " + other.what + " " +
                          other.dos_path,
                      file.dos_path, file.host_path);
      }
    }
    kept.insert(kept.end(), made.begin(), made.end());
  }
}

}  // namespace trelk
