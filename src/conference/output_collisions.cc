/*
 * Finds a file that one run would both write and read, and throws a Failure naming the two. The
 * outputs that exist are gathered first in a map keyed by device and inode, then the inputs are
 * looked up in it, so two spellings of a path, or two links to one file, count as the same file.
 * WalkConference names both sorts of files for one conference and is run in two passes over the
 * records, one for each sort. The first match is held and thrown only at the end.
 */
#include "conference/output_collisions.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "base/names.h"
#include "base/text_rules.h"
#include "conference/conference_pass.h"
#include "directory/header_placement.h"
#include "fsys/dos_text.h"
#include "fsys/failure.h"
#include "fsys/helpers.h"
#include "fsys/record_file.h"
#include "plan/records.h"

namespace trelk {

namespace {

struct Named {
  std::string dos_path;
  std::string what;  // what the file is to the run, for the report
  std::string host_path;
};

using Identity = std::pair<std::uint64_t, std::uint64_t>;

// The identity of an existing file a DOS path names; nothing for a path that
// is blank, does not resolve or names no file.
std::optional<Identity> Find(const FileSystem& fs, std::string_view dos_path,
                             std::string* host_path) {
  const std::string path(TrimField(dos_path));
  if (path.empty()) return std::nullopt;
  try {
    bool missing = false;
    const std::optional<std::string> host = fs.FindHostPath(path, &missing);
    // No host path and a path reported as missing both mean that there is no file to compare.
    if (!host || missing) return std::nullopt;
    const FileInfo info = fs.Stat(*host);
    // A directory has a device and an inode too, so without this test it could match as if it were
    // a file.
    if (!info.exists || info.is_directory) return std::nullopt;
    *host_path = *host;
    // An inode number is unique only within its device, so neither half identifies a file alone.
    return Identity{info.device, info.inode};
  } catch (const Failure&) {
    return std::nullopt;  // an unmapped drive: the run stops there itself
  }
}

// Calls visit(path, what) for each file of a conference the run touches:
// output says whether the run writes it (else reads it). Conferences whose
// directory list file is missing are walked for their upload listings only.
using Visit = std::function<void(std::string_view path, const std::string& what, bool output)>;

// Flags 'X' and 'Y' mark a conference the run passes over in full. With another flag its listings
// and directory list file are still visited as inputs, since an output of some other conference
// could replace them, but it has no outputs of its own.
void WalkConference(const FileSystem& fs, const Configuration& config,
                    const ConferenceRecord& record, std::int64_t c, char flag, const Visit& visit) {
  const std::string conference = "conference " + std::to_string(c);
  const bool passed = flag == 'X' || flag == 'Y';
  const std::string display(TrimRight(config.display_path));
  // Include files are numbered from conference 0: directory 2 of conference 3 gives the display
  // path followed by "2.2", and its upload listing, as directory 1000, gives "2.1000".
  const auto numbered = [&](int directory) {
    return display + std::to_string(c - 1) + "." + std::to_string(directory);
  };
  const auto upload = [&](std::string_view path, bool on, int directory, const std::string& what) {
    path = TrimField(path);
    if (Trim(path).empty()) return;
    visit(path, "the " + what + " of " + conference, false);
    // The listing itself is visited above whatever the options say; its header and include files
    // matter only when the conference is passed and the option is on.
    if (!passed || !on) return;
    visit(std::string(TrimRight(path)) + names::kHeaderExtension,
          "the header file of the " + what + " of " + conference, true);
    visit(numbered(directory), "the include file of the " + what + " of " + conference, false);
  };
  upload(record.upload_listing_path(), config.RecentUploads(), 1000, "upload listing");
  upload(record.private_listing_path(), config.PrivateUploads(), 1001, "private upload listing");

  bool dir_list = false;
  // A failed look counts as an absent file, so the walk ends after the upload listings.
  try {
    dir_list = FileExists(fs, record.dir_list_file_path()) == Presence::kPresent;
  } catch (const Failure&) {
  }
  if (!dir_list) return;
  visit(record.dir_list_file_path(), "the directory list file of " + conference, false);
  if (passed && config.MakeDirList()) {
    visit(record.dir_list_out_path(), "the directory list of " + conference, true);
  }
  // Conference 1 has no listing of its own here, even with flag 'Y'.
  if (passed && config.MakeAllFiles() && flag == 'Y' && c > 1) {
    const std::string base = ListingBaseName(record.name_field());
    // Without this test a name that leaves no base would give paths made of bare extensions.
    if (!base.empty()) {
      const std::string own = "the own listing of " + conference;
      for (const char* part : {"", names::kOwnIndexExtension, names::kOwnListingExtension})
        visit(base + part, own, true);
      visit(base + names::kOwnHeadExtension, "the head file of " + own, false);
      visit(base + names::kOwnTailExtension, "the end file of " + own, false);
    }
  }
  // The optional lets the file be opened inside the try block and still be in use after it.
  std::optional<RecordFile> dirs;
  try {
    dirs.emplace(fs, record.dir_list_file_path(), kDirListRecordSize, false);
  } catch (const Failure&) {
    return;  // the run meets this itself
  }
  for (std::int64_t d = 1; d <= DirectoryCount(*dirs); ++d) {
    const std::string listing(TrimField(ReadDirListRecord(*dirs, d).listing_path()));
    // A blank record is skipped without shifting the numbers: if record 1 is blank, record 2 still
    // has the include file ending in ".2".
    if (Trim(listing).empty()) continue;
    const std::string what = "directory " + std::to_string(d) + " of " + conference;
    visit(listing, "the listing of " + what, false);
    if (!passed) continue;
    visit(HeaderFilePath(listing), "the header file of " + what, true);
    visit(numbered(static_cast<int>(d)), "the include file of " + what, false);
  }
}

}  // namespace

// The order of the steps matters: every output must be in the map before the first input is looked
// up, or a collision with a later output would be missed.
void CheckOutputsOverInputs(const FileSystem& fs, const Configuration& config,
                            std::string_view config_file_name, std::string_view selection_file_name,
                            bool new_files_list) {
  // The outputs that exist already, by identity: a file not there yet cannot
  // be one the run reads.
  std::map<Identity, Named> outputs;
  const auto output = [&](std::string_view path, const std::string& what) {
    std::string host;
    if (const std::optional<Identity> id = Find(fs, path, &host)) {
      // emplace keeps the first entry of an identity, so two outputs that are one file are no
      // collision, and a report names the one met first.
      outputs.emplace(*id, Named{std::string(TrimRight(path)), what, host});
    }
  };
  std::optional<Failure> collision;
  const auto input = [&](std::string_view path, const std::string& what) {
    // Only the first collision is reported, and with no existing output nothing can match, so the
    // file lookups are spared.
    if (collision || outputs.empty()) return;
    std::string host;
    const std::optional<Identity> id = Find(fs, path, &host);
    if (!id) return;
    const auto it = outputs.find(*id);
    if (it == outputs.end()) return;
    // A BulletinPath that names the listing of directory 1 of conference 2 reads "the Bulletin
    // <path> would replace the listing of directory 1 of conference 2 <path>".
    collision = Failure(kBadFileName,
                        it->second.what + " " + it->second.dos_path + " would replace " + what +
                            " " + std::string(TrimRight(path)),
                        it->second.dos_path, it->second.host_path);
  };

  if (config.MakeBulletin()) output(config.bulletin_path, "the Bulletin");
  if (config.MakeAllFiles()) {
    for (const char* name : {names::kMasterBody, names::kMasterIndex, names::kMasterListing}) {
      output(name, std::string("the MasterListing's ") + name);
    }
  }
  if (new_files_list) output(names::kNewFilesList, "the list of new files");

  // If either file is absent no conference is walked, but the fixed inputs below are still
  // compared.
  const bool tables = FileExists(fs, names::kConferenceTable) == Presence::kPresent &&
                      FileExists(fs, selection_file_name) == Presence::kPresent;
  // Two walks over the records, the outputs first: memory for the outputs
  // that exist, nothing for the inputs.
  for (int walk = 0; walk < 2 && tables; ++walk) {
    RecordFile table(fs, names::kConferenceTable, kConferenceRecordSize, false);
    RecordFile selection(fs, selection_file_name, 1, false);
    // Rounds up, so a cut-off last record is walked too: a file one byte longer than two records
    // counts as three.
    const std::int64_t records =
        (table.FileLength() + static_cast<std::int64_t>(kConferenceRecordSize) - 1) /
        static_cast<std::int64_t>(kConferenceRecordSize);
    for (std::int64_t c = 1; c <= records && !collision; ++c) {
      // A selection file shorter than the table leaves the remaining conferences with a blank
      // flag, so only their inputs are visited.
      const char flag = c <= selection.FileLength() ? ReadConferenceFlag(selection, c) : ' ';
      WalkConference(fs, config, ReadConferenceRecord(table, c), c, flag,
                     [&](std::string_view path, const std::string& what, bool is_output) {
                       if (walk == 0 && is_output) output(path, what);
                       if (walk == 1 && !is_output) input(path, what);
                     });
    }
  }

  input(config_file_name, "the configuration file");
  input(names::kConferenceTable, "the conference table");
  input(selection_file_name, "the selection file");
  if (config.MakeAllFiles()) {
    input(names::kMasterHead, "the MasterListing's head file");
    input(names::kMasterTail, "the MasterListing's end file");
  }
  if (new_files_list) {
    input(names::kNewFilesHead, "the head file of the list of new files");
    input(names::kNewFilesTail, "the end file of the list of new files");
  }
  const std::string display(TrimRight(config.display_path));
  if (config.TitleInclude()) input(display + names::kTitleInclude, "the include file TITLE");
  if (config.MakeDirList()) input(display + names::kDirHeadInclude, "the include file DIRHEAD");
  if (collision) throw *collision;
}

}  // namespace trelk
