// The board read once, before the run writes anything: the configuration's
// files, the conference table and the selection file, and for every record of
// the table its conference's directory list and the files its paths name,
// each looked up once. The checks are functions over this value; the
// conference pass and the directory pass take their part of it and do not
// look up again a path it resolved.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/config.h"
#include "fsys/failure.h"
#include "fsys/file_system.h"
#include "plan/directory_kind.h"
#include "plan/packed_files.h"
#include "plan/planned_file.h"
#include "plan/records.h"

namespace trelk {

// A directory's files, all at once.
struct DirectoryFiles {
  PlannedFile listing, header_folder, header, backup, include;
};

// One directory of a conference as the run will pass it. Its files are
// derived from its record's listing field and held in a few bytes each
// (PackedFiles); each is given whole, as a PlannedFile, when asked for.
class DirectoryPlan {
 public:
  // Where the plan's paths lie (the plan's own); none for a plan made by
  // hand, whose files are then held whole.
  const PlanPlace* place = nullptr;
  int conference_number = 0;
  int number = 0;  // 1 up, 1000 or 1001
  DirectoryKind kind = DirectoryKind::kListed;

  // The record's fields as stored (trailing blanks included); for the
  // uploads the conference record's listing path, no description.
  std::string listing_field() const;
  std::string description_field() const;
  void SetFields(std::string_view listing_field, std::string_view description_field);

  PlannedFile listing() const;
  PlannedFile header() const;         // the HeaderFile as its kind places it
  PlannedFile header_folder() const;  // the TRELK subdirectory (listed directories only)
  PlannedFile backup() const;
  PlannedFile include() const;  // the numbered include file under DisplayPath
  // The five above, each derived once (for a walk over all of them).
  DirectoryFiles files() const;

  void SetListing(const PlannedFile& file) { Set(kListing, file); }
  void SetHeader(const PlannedFile& file) { Set(kHeader, file); }
  void SetHeaderFolder(const PlannedFile& file) { Set(kFolder, file); }
  void SetBackup(const PlannedFile& file) { Set(kBackup, file); }
  void SetInclude(const PlannedFile& file) { Set(kInclude, file); }
  // All five at once (as the planner finds them).
  void SetFiles(const PlannedFile& listing, const PlannedFile& header_folder,
                const PlannedFile& header, const PlannedFile& backup, const PlannedFile& include);

 private:
  enum Slot : std::size_t { kListing, kFolder, kHeader, kBackup, kInclude, kFileSlots };
  DerivedPath Derive(Slot slot, const std::string& base_host) const;
  PlannedFile Get(Slot slot) const;
  // A file derived from the listing's field, in the listing's folder or (a
  // listed directory's HeaderFile) in the TRELK folder, as planned.
  PlannedFile InFolderOf(Slot slot, const PlannedFile& listing, const PlannedFile& folder) const;
  void Set(Slot slot, const PlannedFile& file);

  // The fields' widths as stored; the text holds them without trailing blanks.
  std::uint8_t listing_width_ = 0, description_width_ = 0, listing_length_ = 0;
  PackedFiles files_;
};

// One record of the conference table (and the flag the selection file gives it).
class ConferencePlan {
 public:
  int number = 0;
  char selected = ' ';  // the selection file's byte; blank past its end
  // The flag the run passes it with: "X" or "Y" (conference 1 runs as "X"
  // when MakeAllFiles is "Y"); blank when the run passes it over.
  char flag = ' ';
  std::string name;  // trimmed
  // Its own listing's base name (empty when the name gives none), as the run
  // first spelt it: a later "Y" conference whose name gives the same base in
  // other letter case writes the earlier one's files.
  std::string listing_base;
  bool dir_list_present = false;  // FileExists: it opens for reading
  // A directory list file that is a FIFO, a socket or a device: the pass
  // stops there (it is no file of records).
  std::shared_ptr<const Failure> not_a_file;
  // The directories of its directory list file (when present). (Reserved
  // whole before it is filled: its elements stay where they are while the
  // plan is made.)
  std::vector<DirectoryPlan> directories;
  // Reading the directory list file failed after the directories above:
  // the pass meets this once it has passed them.
  std::shared_ptr<const Failure> list_failure;
  const PlanPlace* place = nullptr;  // as DirectoryPlan's

  // Its record of the table (held with its files).
  ConferenceRecord record() const;
  void SetRecord(const ConferenceRecord& record);

  // The files its record names (the directory list file with its size and date).
  PlannedFile dir_list_file() const;
  PlannedFile dir_list_out() const;
  PlannedFile upload_listing() const;
  PlannedFile private_listing() const;
  // The files of its own listing ("Y" with MakeAllFiles, after the first,
  // with a directory list file and a base name): the body, the index, the
  // joined listing, then its head and end files; none for the others.
  std::vector<PlannedFile> own() const;

  void SetDirListFile(const PlannedFile& file);
  void SetDirListOut(const PlannedFile& file);
  void SetUploadListing(const PlannedFile& file);
  void SetPrivateListing(const PlannedFile& file);
  void SetOwn(const std::vector<PlannedFile>& files);

  // Its recent or private uploads directory as the run passes it after its
  // directories (the configuration has it, and the conference is passed);
  // held with the conference's files, given as a DirectoryPlan.
  std::optional<DirectoryPlan> uploads(DirectoryKind kind) const;
  void SetUploads(const DirectoryPlan& directory);
  // Its directories in the run's order: those of the list, then the uploads.
  template <typename Visit>
  void ForEachDirectory(Visit visit) const {
    for (const DirectoryPlan& directory : directories) visit(directory);
    for (const DirectoryKind kind :
         {DirectoryKind::kRecentUploads, DirectoryKind::kPrivateUploads}) {
      if (const std::optional<DirectoryPlan> directory = uploads(kind)) visit(*directory);
    }
  }

  bool passed() const { return flag == 'X' || flag == 'Y'; }
  bool own_listing() const { return own_count_ > 0; }

 private:
  enum Slot : std::size_t {
    kDirList,
    kDirListOut,
    kUpload,
    kPrivate,
    kOwn,
    // Each uploads directory's HeaderFile, backup and include file.
    kUploadsFiles = kOwn + 5,
  };
  DerivedPath Derive(std::size_t slot) const;
  // The uploads directory of the field's kind, with its listing only.
  DirectoryPlan UploadsOf(DirectoryKind kind) const;
  std::uint8_t own_count_ = 0;
  std::uint8_t uploads_ = 0;  // the uploads directories held, a bit each
  PackedFiles files_;
};

struct PlanInputs {
  std::string config_file_name;
  std::string selection_file_name;
  bool new_files_list = false;    // --new-files: NEWFILES.TXT is made
  bool diagnose = false;          // note case ambiguities (--check)
  std::string summary_host_path;  // --summary FILE (a host path); empty for none
  // The records alone: the conference table, the selection file and the
  // directory lists read, nothing else looked up (the site, which shows the
  // run's outputs and its listings as they are).
  bool records_only = false;
};

struct BoardPlan {
  Configuration config;
  PlanInputs inputs;
  PlannedFile config_file, table, selection;
  bool tables_present = false;  // both record files open for reading
  std::int64_t table_records = 0;
  std::int64_t selected = 0;  // the selection file's length
  PlannedFile bulletin;
  PlannedFile master_body, master_index, master_listing, master_head, master_tail;
  PlannedFile new_files, new_files_head, new_files_tail;
  PlannedFile title_include, dir_head_include;
  PlannedFile summary;  // --summary's file, by its host path
  // Where its paths lie, for its conferences and directories.
  std::shared_ptr<const PlanPlace> place;
  // Every record of the table, in order; the run passes those whose flag is
  // "X" or "Y" (a conference selected past the table's end names no
  // directory list file and is passed over).
  // (A deque: the run takes each from the front as it passes it, and each
  // stays where it is while the plan is made.)
  std::deque<ConferencePlan> conferences;
  // Reading the conference table or the selection file failed: the run
  // meets this where it reads them.
  std::optional<Failure> tables_failure;
};

// Reads the plan of a run with this configuration. Throws nothing that a
// path or a record file can cause: a failure the run would meet is kept
// where the run would meet it.
BoardPlan ReadBoardPlan(const FileSystem& fs, const Configuration& config, PlanInputs inputs);

// Whether a plan read a while ago (before the board's lock was taken, by a
// run that stays root and examines its tree first) still holds: the record
// files and the outputs that every run replaces (the master listing, the
// Bulletin, the list of new files) are as it saw them, the same files of the
// same size and date, or still missing. Else another run has finished in
// between, and the plan is to be read again.
bool PlanStillHolds(const FileSystem& fs, const BoardPlan& plan);

// Throws the first failure met reading the record files (the conference
// table, the selection file, then each directory list file in the table's
// order): without their records the checks cannot be made, so the run stops
// there, before it writes anything.
void CheckRecordsRead(const BoardPlan& plan);

// The first failure the run would meet that the plan can tell, walking the
// conferences and directories in the run's order: a directory list file, a
// listing or an upload listing on a drive without a mapping (68), or a
// directory list file that is no file of records. early: the run can meet it
// before it writes anything, and so stops there (an unmapped drive); else the
// run meets it where the board's program would, leaving what it leaves (a
// directory list file that is a FIFO, a DirectoryListFile that cannot be
// made: the earlier conferences' files written). Nothing when the plan
// tells of none.
struct PlannedStop {
  Failure failure;
  bool early = false;
};
std::optional<PlannedStop> FirstPlannedStop(const BoardPlan& plan);

}  // namespace trelk
