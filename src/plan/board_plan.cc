/*
 * Plans which files a run will use: each path is looked up, the tables and directory lists are
 * read, and the results go into a BoardPlan that later checks consult without repeating the work.
 * ReadBoardPlan drives a Planner through the board's own files, then the two tables, then one
 * ConferencePlan for each table record, each with its DirectoryPlans. Both plan classes hold their
 * text and their files in one packed store. Each Put and Get on it is given the path that Derive
 * works out from that text, so the text, number, kind and place must be set before the files. Read
 * failures are stored in the plan, and CheckRecordsRead and FirstPlannedStop bring them out later.
 */
#include "plan/board_plan.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "base/include_paths.h"
#include "base/names.h"
#include "base/text_rules.h"
#include "fsys/dos_text.h"
#include "fsys/helpers.h"
#include "fsys/host_path.h"
#include "fsys/record_file.h"
#include "plan/listing_paths.h"

namespace trelk {

namespace {

// A field without its trailing blanks (its NULs kept: the field comes back
// byte for byte with the blanks put back to its width).
std::string_view WithoutBlanks(std::string_view field) {
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  return field;
}

// Undoes WithoutBlanks: "LIST" with width 8 gets four blanks back. Text already as long as the
// width, or longer, is returned unchanged.
std::string Padded(std::string_view text, std::size_t width) {
  std::string field(text);
  if (field.size() < width) field.append(width - field.size(), ' ');
  return field;
}

// The DOS path a derived path is planned as: its filling dropped.
std::string AsPlanned(std::string_view dos_path) { return std::string(TrimField(dos_path)); }

// Where dos_path's last component lies in a host folder: the folder of a
// planned file's siblings.
std::optional<std::string> InFolder(const std::string& folder_host, std::string_view dos_path) {
  // An empty folder stands for one that was not resolved, so there is no host path to derive from
  // it.
  if (folder_host.empty()) return std::nullopt;
  const std::size_t separator = dos_path.find_last_of("\\/");
  // With no separator the whole path is the name; otherwise it is what follows the last one, so
  // "C:\GEN\DIR1" gives "DIR1".
  const std::string_view name =
      separator == std::string_view::npos ? dos_path : dos_path.substr(separator + 1);
  // A path ending in a separator, or in a dot entry, names no file inside the folder, so nothing
  // is derived.
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  // The root already is a slash; dropping it here gives "/DIR1" and not "//DIR1".
  return (folder_host == "/" ? std::string() : folder_host) + "/" + std::string(name);
}

// Without a place there are no drives or start directory to resolve against, so just the DOS path
// is derived.
std::optional<std::string> Spelt(const PlanPlace* place, std::string_view dos_path) {
  if (place == nullptr) return std::nullopt;
  return SpeltHostPath(*place, dos_path);
}

}  // namespace

// The store's text is the listing and the description back to back, both without trailing blanks.
// listing_length_ marks the border between them, and the stored width restores the blanks.
std::string DirectoryPlan::listing_field() const {
  return Padded(files_.text().substr(0, listing_length_), listing_width_);
}

std::string DirectoryPlan::description_field() const {
  return Padded(files_.text().substr(listing_length_), description_width_);
}

// Keeps each field as its trimmed text plus its former width. A listing field of "C:\DIR1" and
// three blanks is stored with length 7 and width 10, from which listing_field() rebuilds all ten
// characters.
void DirectoryPlan::SetFields(std::string_view listing_field, std::string_view description_field) {
  // The cut at 255 comes before the trimming, so that the length as well as the width fits the one
  // byte kept for it.
  const std::string_view listing = WithoutBlanks(listing_field.substr(0, 255));
  const std::string_view description = WithoutBlanks(description_field.substr(0, 255));
  listing_width_ = static_cast<std::uint8_t>(std::min<std::size_t>(listing_field.size(), 255));
  description_width_ =
      static_cast<std::uint8_t>(std::min<std::size_t>(description_field.size(), 255));
  listing_length_ = static_cast<std::uint8_t>(listing.size());
  // Both parts go in as one string, so listing_length_ has to be set from the same trimmed
  // listing, or the border between the fields would be off.
  files_.SetText(std::string(listing) + std::string(description));
}

// Works out where a slot's file would be from the fields alone, without touching the disk.
// base_host is the host folder for the folder, header and backup slots; the listing and include
// slots ignore it and are resolved through place.
DerivedPath DirectoryPlan::Derive(Slot slot, const std::string& base_host) const {
  // The field without its trailing blanks: each path below drops them.
  const std::string_view field = files_.text().substr(0, listing_length_);
  DerivedPath derived;
  switch (slot) {
    case kListing:
      derived.dos_path = AsPlanned(field);
      derived.host_path = Spelt(place, derived.dos_path);
      return derived;
    case kFolder:
      // A kind that keeps its header beside the listing has no such folder, and its derived path
      // stays empty.
      if (!RulesFor(kind).header_in_subdirectory) return derived;
      derived.dos_path = AsPlanned(HeaderSubdirectoryPath(field));
      break;
    case kHeader:
      derived.dos_path = AsPlanned(RulesFor(kind).header_in_subdirectory ? HeaderFilePath(field)
                                                                         : HeaderFileBeside(field));
      break;
    case kBackup:
      derived.dos_path = AsPlanned(BackupFilePath(field));
      break;
    case kInclude:
      // The include path is built from the configuration, which is reached through place; without
      // it nothing can be derived.
      if (place == nullptr) return derived;
      derived.dos_path = AsPlanned(NumberedIncludePath(place->config, conference_number, number));
      derived.host_path = Spelt(place, derived.dos_path);
      return derived;
    case kFileSlots:
      return derived;
  }
  // The folder, header and backup slots end up here. They take their host folder as given, so an
  // unresolved one leaves a DOS path without a host path.
  derived.host_path = InFolder(base_host, derived.dos_path);
  return derived;
}

// The folder a derived file's host path lies in: the listing's for the
// TRELK folder and the backup (and an uploads HeaderFile), the TRELK
// folder's for a listed directory's HeaderFile.
PlannedFile DirectoryPlan::InFolderOf(Slot slot, const PlannedFile& listing,
                                      const PlannedFile& folder) const {
  // The folder argument matters in this case alone; for other slots and kinds callers may pass an
  // empty one. An unresolved folder becomes an empty base, which gives no host path.
  if (slot == kHeader && RulesFor(kind).header_in_subdirectory) {
    return files_.Get(slot, Derive(slot, folder.resolved() ? folder.host_path : std::string()));
  }
  return files_.Get(
      slot, Derive(slot, listing.resolved() ? HostParentOf(listing.host_path) : std::string()));
}

// Rebuilds what the slot depends on first: the listing for its parent folder, and the header
// folder where the header lies inside it. The nested call asks for kListing, which returns on the
// first line, so the recursion is one level deep.
PlannedFile DirectoryPlan::Get(Slot slot) const {
  if (slot == kListing || slot == kInclude) return files_.Get(slot, Derive(slot, {}));
  const PlannedFile listing = Get(kListing);
  const bool in_folder = slot == kHeader && RulesFor(kind).header_in_subdirectory;
  const PlannedFile folder = in_folder ? InFolderOf(kFolder, listing, {}) : PlannedFile{};
  return InFolderOf(slot, listing, folder);
}

PlannedFile DirectoryPlan::listing() const { return Get(kListing); }
PlannedFile DirectoryPlan::header() const { return Get(kHeader); }
PlannedFile DirectoryPlan::header_folder() const { return Get(kFolder); }
PlannedFile DirectoryPlan::backup() const { return Get(kBackup); }
PlannedFile DirectoryPlan::include() const { return Get(kInclude); }

// Gives the same files as the five getters, but unpacks the listing and the header folder once and
// reuses them. The order follows the dependencies: listing, folder, then the header that may lie
// in it.
DirectoryFiles DirectoryPlan::files() const {
  DirectoryFiles all;
  all.listing = Get(kListing);
  all.header_folder = InFolderOf(kFolder, all.listing, {});
  all.header = InFolderOf(kHeader, all.listing, all.header_folder);
  all.backup = InFolderOf(kBackup, all.listing, {});
  all.include = Get(kInclude);
  return all;
}

// Stores all five files at once. The bases for Derive come from the arguments, not from what the
// store held before, and are chosen by the same rule as InFolderOf uses on reading; the two must
// stay in step. The kind and the fields have to be set already.
void DirectoryPlan::SetFiles(const PlannedFile& listing, const PlannedFile& header_folder,
                             const PlannedFile& header, const PlannedFile& backup,
                             const PlannedFile& include) {
  const std::string beside = listing.resolved() ? HostParentOf(listing.host_path) : std::string();
  const std::string in_folder = header_folder.resolved() ? header_folder.host_path : std::string();
  files_.Put(kListing, listing, Derive(kListing, {}));
  files_.Put(kFolder, header_folder, Derive(kFolder, beside));
  files_.Put(kHeader, header,
             Derive(kHeader, RulesFor(kind).header_in_subdirectory ? in_folder : beside));
  files_.Put(kBackup, backup, Derive(kBackup, beside));
  files_.Put(kInclude, include, Derive(kInclude, {}));
}

// Replacing one file can move the base of others: a new listing host path changes the folder that
// the header folder and the backup are derived from. So all five are unpacked against the old
// bases first and then stored again against the new ones.
void DirectoryPlan::Set(Slot slot, const PlannedFile& file) {
  // This order has to follow the Slot values, because the entries are picked by slot below. The
  // slot must be a real one, less than kFileSlots.
  PlannedFile files[kFileSlots] = {listing(), header_folder(), header(), backup(), include()};
  files[slot] = file;
  SetFiles(files[kListing], files[kFolder], files[kHeader], files[kBackup], files[kInclude]);
}

namespace {

// Which of a conference's two uploads directories: its place among the
// slots and the bits.
std::size_t UploadsIndex(DirectoryKind kind) {
  // A listed directory would also get 1 here, so callers must not pass that kind; SetUploads turns
  // it away beforehand.
  return kind == DirectoryKind::kRecentUploads ? 0 : 1;
}

}  // namespace

// Builds an uploads directory from the conference's record, with no files stored in it yet. Derive
// needs just its number and listing field, while uploads() goes on to fill in the files.
DirectoryPlan ConferencePlan::UploadsOf(DirectoryKind kind) const {
  const bool recent = kind == DirectoryKind::kRecentUploads;
  DirectoryPlan directory;
  directory.kind = kind;
  directory.conference_number = number;
  directory.number = recent ? kRecentUploadsNumber : kPrivateUploadsNumber;
  directory.place = place;
  const ConferenceRecord r = record();
  // The path fields are read from a full-length record only; with a shorter one the directory's
  // fields stay empty.
  if (r.bytes.size() >= kConferenceRecordSize) {
    directory.SetFields(recent ? r.upload_listing_path() : r.private_listing_path(), {});
  }
  return directory;
}

// Puts the directory together again from the conference's store. Its listing is the conference's
// own upload or private listing, and there is no header folder. Nothing is returned until
// SetUploads has set the bit for this kind.
std::optional<DirectoryPlan> ConferencePlan::uploads(DirectoryKind kind) const {
  const std::size_t u = UploadsIndex(kind);
  if ((uploads_ & (1u << u)) == 0) return std::nullopt;
  DirectoryPlan directory = UploadsOf(kind);
  // Each uploads directory owns three slots in a row: header, backup, include. The recent uploads
  // start at kUploadsFiles, the private ones three further on.
  const std::size_t at = kUploadsFiles + 3 * u;
  directory.SetFiles(kind == DirectoryKind::kRecentUploads ? upload_listing() : private_listing(),
                     {}, files_.Get(at, Derive(at)), files_.Get(at + 1, Derive(at + 1)),
                     files_.Get(at + 2, Derive(at + 2)));
  return directory;
}

// The listing is not stored here, since the conference has it already. SetUploadListing or
// SetPrivateListing must have run before, because Derive places the header and the backup beside
// that listing.
void ConferencePlan::SetUploads(const DirectoryPlan& directory) {
  if (directory.kind == DirectoryKind::kListed) return;
  const std::size_t u = UploadsIndex(directory.kind);
  uploads_ = static_cast<std::uint8_t>(uploads_ | (1u << u));
  const std::size_t at = kUploadsFiles + 3 * u;
  files_.Put(at, directory.header(), Derive(at));
  files_.Put(at + 1, directory.backup(), Derive(at + 1));
  files_.Put(at + 2, directory.include(), Derive(at + 2));
}

// The record's bytes are the store's text, and each call makes a new copy of them. A caller that
// reads several fields should hold on to one copy.
ConferenceRecord ConferencePlan::record() const {
  return ConferenceRecord{std::string(files_.text())};
}

// Must come before any file is stored, as Derive reads the paths for its slots from this text.
void ConferencePlan::SetRecord(const ConferenceRecord& record) { files_.SetText(record.bytes); }

// Sorts the slots into three ranges: the uploads directories' files, the conference's own files
// named after listing_base, and the four paths written in the record itself.
DerivedPath ConferencePlan::Derive(std::size_t slot) const {
  DerivedPath derived;
  // This range is tested first because its slots would pass the kOwn test below too.
  if (slot >= kUploadsFiles) {
    // As the uploads directory itself derives them, beside its listing.
    const std::size_t u = (slot - kUploadsFiles) / 3;
    const DirectoryKind kind =
        u == 0 ? DirectoryKind::kRecentUploads : DirectoryKind::kPrivateUploads;
    const DirectoryPlan directory = UploadsOf(kind);
    const std::string field = directory.listing_field();
    // These getters derive slots below kUploadsFiles, so they take the other branch and the
    // recursion ends there.
    const PlannedFile listing = u == 0 ? upload_listing() : private_listing();
    const std::string beside = listing.resolved() ? HostParentOf(listing.host_path) : std::string();
    // The quotient chose the directory and the remainder chooses the file: for slot kUploadsFiles
    // + 4, u is 1 and the remainder 1, which is the private uploads' backup.
    switch ((slot - kUploadsFiles) % 3) {
      case 0:
        derived.dos_path = AsPlanned(HeaderFileBeside(field));
        derived.host_path = InFolder(beside, derived.dos_path);
        break;
      case 1:
        derived.dos_path = AsPlanned(BackupFilePath(field));
        derived.host_path = InFolder(beside, derived.dos_path);
        break;
      default:
        if (place != nullptr) {
          derived.dos_path =
              AsPlanned(NumberedIncludePath(place->config, number, directory.number));
          derived.host_path = Spelt(place, derived.dos_path);
        }
        break;
    }
    return derived;
  }
  const ConferenceRecord record = this->record();
  if (slot >= kOwn) {
    // The order must match the one in which Planner::Conference collects the own files, since own
    // file number i is derived with part number i. The empty first part stands for the base name
    // itself.
    static constexpr const char* kParts[] = {"", names::kOwnIndexExtension,
                                             names::kOwnListingExtension, names::kOwnHeadExtension,
                                             names::kOwnTailExtension};
    derived.dos_path = AsPlanned(listing_base + kParts[slot - kOwn]);
  } else if (record.bytes.size() >= kConferenceRecordSize) {
    switch (slot) {
      case kDirList:
        derived.dos_path = AsPlanned(record.dir_list_file_path());
        break;
      case kDirListOut:
        derived.dos_path = AsPlanned(record.dir_list_out_path());
        break;
      case kUpload:
        derived.dos_path = AsPlanned(record.upload_listing_path());
        break;
      default:
        derived.dos_path = AsPlanned(record.private_listing_path());
        break;
    }
  }
  derived.host_path = Spelt(place, derived.dos_path);
  return derived;
}

PlannedFile ConferencePlan::dir_list_file() const { return files_.Get(kDirList, Derive(kDirList)); }
PlannedFile ConferencePlan::dir_list_out() const {
  return files_.Get(kDirListOut, Derive(kDirListOut));
}
PlannedFile ConferencePlan::upload_listing() const { return files_.Get(kUpload, Derive(kUpload)); }
PlannedFile ConferencePlan::private_listing() const {
  return files_.Get(kPrivate, Derive(kPrivate));
}

std::vector<PlannedFile> ConferencePlan::own() const {
  std::vector<PlannedFile> files;
  for (std::size_t i = 0; i < own_count_; ++i)
    files.push_back(files_.Get(kOwn + i, Derive(kOwn + i)));
  return files;
}

void ConferencePlan::SetDirListFile(const PlannedFile& file) {
  files_.Put(kDirList, file, Derive(kDirList), true);
}
void ConferencePlan::SetDirListOut(const PlannedFile& file) {
  files_.Put(kDirListOut, file, Derive(kDirListOut));
}
void ConferencePlan::SetUploadListing(const PlannedFile& file) {
  files_.Put(kUpload, file, Derive(kUpload));
}
void ConferencePlan::SetPrivateListing(const PlannedFile& file) {
  files_.Put(kPrivate, file, Derive(kPrivate));
}

// listing_base must have its final value by now, because Derive builds these names from it both
// here and in own().
void ConferencePlan::SetOwn(const std::vector<PlannedFile>& files) {
  const std::size_t count = std::min<std::size_t>(files.size(), PackedFiles::kSlots - kOwn);
  for (std::size_t i = 0; i < count; ++i) files_.Put(kOwn + i, files[i], Derive(kOwn + i));
  // Empties the slots left over from a longer earlier list. own_count_ still holds the old count
  // here, so it may be updated only after this loop.
  for (std::size_t i = count; i < own_count_; ++i) files_.Put(kOwn + i, {}, {});
  own_count_ = static_cast<std::uint8_t>(count);
}

namespace {

// Whether a planned file opens for reading, as FileExists tells it.
bool Opens(const FileSystem& fs, const PlannedFile& file) {
  // A file that the plan could not resolve, or found missing, is not looked at again.
  if (!file.resolved() || file.missing) return false;
  FileInfo info;
  return FileExistsAt(fs, file.host_path, &info) == Presence::kPresent;
}

// The record file at a planned path, opened for reading.
RecordFile OpenRecords(const FileSystem& fs, const PlannedFile& file, std::size_t record_size) {
  return RecordFile(fs, file.dos_path, file.host_path, record_size, false);
}

// The listings the planner keeps for a later record that names one again.
constexpr std::size_t kSharedListingsLimit = 8192;

// Fills the plan it is given by reference, one conference at a time. It carries over between
// conferences what saves repeated lookups, and the spelling of base names already met.
class Planner {
 public:
  Planner(const FileSystem& fs, BoardPlan& plan) : fs_(fs), plan_(plan) {}

  PlannedFile Plan(std::string_view dos_path) const {
    return PlanFile(fs_, dos_path, plan_.inputs.diagnose);
  }

  // Notes where a listed directory's files are, for a later record naming
  // the same listing: its listing, folder, HeaderFile and backup are looked
  // up once, however many records name it. The earlier lookups stay where
  // they are, in the plan's directories (one entry a listing, by the hash
  // of its DOS path: the entry itself tells whether it is the same path).
  void Share(const DirectoryPlan& directory) {
    if (directory.kind != DirectoryKind::kListed) return;
    const std::string path = AsPlanned(directory.listing_field());
    // Blank listing fields would otherwise all share one entry.
    if (path.empty()) return;
    // Bounded: a listing named again far from its first record is looked up
    // once more, as the plan of a board of any size stays small.
    if (shared_.size() >= kSharedListingsLimit) shared_.clear();
    // The first directory with a given hash keeps the entry. If another path has the same hash it
    // is simply not noted, and Directory, which compares the paths, looks it up afresh. The
    // pointer leads into a conference's directories, so those elements must not move while the
    // planner works.
    shared_.try_emplace(std::hash<std::string>{}(path), &directory);
  }

  // The selection file's flags and the table's records, as far as they read.
  void ReadTables(std::string* flags, std::vector<ConferenceRecord>* records) {
    // Both files have to open; with one of them absent no conference is planned at all.
    plan_.tables_present = Opens(fs_, plan_.table) && Opens(fs_, plan_.selection);
    if (!plan_.tables_present) return;
    try {
      RecordFile selection = OpenRecords(fs_, plan_.selection, 1);
      // The selection file has records of one byte, one flag for each conference, so its length is
      // the number of conferences it covers.
      plan_.selected = selection.FileLength();
      for (std::int64_t c = 1; c <= plan_.selected; ++c) *flags += ReadConferenceFlag(selection, c);
      selection.Close();
      RecordFile table = OpenRecords(fs_, plan_.table, kConferenceRecordSize);
      // Rounds up, so that a cut-off last record still counts: two full records and one byte more
      // give 3.
      plan_.table_records =
          (table.FileLength() + static_cast<std::int64_t>(kConferenceRecordSize) - 1) /
          static_cast<std::int64_t>(kConferenceRecordSize);
      for (std::int64_t c = 1; c <= plan_.table_records; ++c) {
        records->push_back(ReadConferenceRecord(table, c));
      }
      table.Close();
    } catch (const Failure& failure) {
      // Half-read tables are discarded as a whole, leaving a plan without conferences. The failure
      // is kept for CheckRecordsRead to throw.
      plan_.tables_failure = failure;
      plan_.tables_present = false;
      flags->clear();
      records->clear();
      plan_.selected = plan_.table_records = 0;
    }
  }

  // Plans one conference in a fixed order: record and base name, directory list file, listings,
  // own files, directories, uploads. Later steps derive paths from what earlier ones stored.
  ConferencePlan Conference(int c, char selected, ConferenceRecord record) {
    const Configuration& config = plan_.config;
    ConferencePlan conference;
    conference.place = plan_.place.get();
    conference.number = c;
    conference.selected = selected;
    if (selected == 'X' || selected == 'Y') {
      // When all files are made, conference 1 is always treated as "X", even if selected with "Y".
      // It therefore takes no part in the base names and own files handled below for "Y".
      conference.flag = config.MakeAllFiles() && c == 1 ? 'X' : selected;
    }
    conference.SetRecord(record);
    const ConferenceRecord& r = record;
    conference.name = r.name();
    conference.listing_base = ListingBaseName(r.name_field());
    const PlannedFile list = Plan(r.dir_list_file_path());
    conference.SetDirListFile(list);
    conference.dir_list_present = Opens(fs_, list);
    // For the records alone, no file of the conference but its directory list file is looked up.
    if (plan_.inputs.records_only) {
      if (conference.dir_list_present && conference.passed()) {
        ReadDirectories(conference, list, false);
      }
      return conference;
    }
    // Something is there under the name, but it is neither a regular file nor a directory, a pipe
    // for example. The failure is prepared here and handed out by FirstPlannedStop.
    if (!conference.dir_list_present && list.exists() && !list.info.is_regular &&
        !list.info.is_directory) {
      conference.not_a_file = std::make_shared<const Failure>(
          kPathFileAccessError, "open for reading", std::string(TrimRight(r.dir_list_file_path())),
          list.host_path, kNotRegularFile);
    }
    conference.SetDirListOut(Plan(r.dir_list_out_path()));
    // Looked up once here and passed on to the uploads directories below, which use the same
    // listings.
    const PlannedFile upload_listing = Plan(r.upload_listing_path());
    const PlannedFile private_listing = Plan(r.private_listing_path());
    conference.SetUploadListing(upload_listing);
    conference.SetPrivateListing(private_listing);
    if (!conference.dir_list_present) return conference;

    const bool passed = conference.passed();
    // Two conferences whose names differ in case alone share one set of files. If "GAMES" came
    // first, a later "Games" takes over the spelling "GAMES", so that a host that tells case apart
    // does not end up with two sets.
    if (passed && config.MakeAllFiles() && conference.flag == 'Y') {
      const auto earlier = std::find_if(bases_.begin(), bases_.end(), [&](const std::string& base) {
        return SameIgnoringAsciiCase(base, conference.listing_base);
      });
      if (earlier != bases_.end()) {
        conference.listing_base = *earlier;
      } else {
        bases_.push_back(conference.listing_base);
      }
    }
    if (passed && config.MakeAllFiles() && conference.flag == 'Y' && c > 1 &&
        !conference.listing_base.empty()) {
      const std::string& base = conference.listing_base;
      std::vector<PlannedFile> own;
      // Same parts in the same order as kParts in ConferencePlan::Derive; change both together.
      for (const char* part : {"", names::kOwnIndexExtension, names::kOwnListingExtension,
                               names::kOwnHeadExtension, names::kOwnTailExtension}) {
        own.push_back(Plan(base + part));
      }
      conference.SetOwn(own);
    }
    ReadDirectories(conference, list, passed);
    if (!passed) return conference;
    if (config.RecentUploads()) {
      conference.SetUploads(Directory(conference, DirectoryKind::kRecentUploads,
                                      kRecentUploadsNumber, r.upload_listing_path(), {}, true,
                                      &upload_listing));
    }
    if (config.PrivateUploads()) {
      conference.SetUploads(Directory(conference, DirectoryKind::kPrivateUploads,
                                      kPrivateUploadsNumber, r.private_listing_path(), {}, true,
                                      &private_listing));
    }
    return conference;
  }

 private:
  // The directories of the conference's directory list file, with their
  // files (for the records alone, none).
  void ReadDirectories(ConferencePlan& conference, const PlannedFile& list, bool passed) {
    // The conference's directories share their folders: each folder's path
    // is checked once for the conference's plan.
    const LookupRound round(fs_);
    // The folders are remembered for one conference at a time.
    folders_.clear();
    const bool records_only = plan_.inputs.records_only;
    try {
      RecordFile dirs = OpenRecords(fs_, list, kDirListRecordSize);
      const std::int64_t count = DirectoryCount(dirs);
      // Share keeps pointers to the elements added below. Room for all of them is taken in
      // advance, because a vector that grew in the loop would move them and leave those pointers
      // dangling.
      conference.directories.reserve(static_cast<std::size_t>(count));
      for (std::int64_t d = 1; d <= count; ++d) {
        const DirListRecord entry = ReadDirListRecord(dirs, d);
        if (records_only) {
          // Number, place and fields are all that is filled in; no path is looked up and no file
          // stored.
          DirectoryPlan& directory = conference.directories.emplace_back();
          directory.conference_number = conference.number;
          directory.number = static_cast<int>(d);
          directory.place = conference.place;
          directory.SetFields(entry.listing_path(), entry.description());
          continue;
        }
        // The directory is put into the vector first and shared from there, so the pointer kept is
        // to the lasting element and not to the temporary.
        Share(conference.directories.emplace_back(
            Directory(conference, DirectoryKind::kListed, static_cast<int>(d), entry.listing_path(),
                      entry.description(), passed, nullptr)));
      }
      dirs.Close();
    } catch (const Failure& failure) {
      // The directories read before the failure stay in the plan, and planning goes on.
      // CheckRecordsRead throws the stored failure later.
      conference.list_failure = std::make_shared<const Failure>(failure);
    }
  }

  // A directory's files; for a conference the run passes over, its listing
  // only. An uploads directory's listing is the conference's, as planned.
  DirectoryPlan Directory(const ConferencePlan& conference, DirectoryKind kind, int number,
                          std::string_view listing_field, std::string_view description_field,
                          bool passed, const PlannedFile* uploads_listing) {
    // A directory's files share their folders (within the conference's
    // round, where there is one), and are looked up as they stand at the
    // plan's first lookup: nothing is written meanwhile.
    const LookupRound round(fs_, LookupRound::kSnapshot);
    DirectoryPlan directory;
    directory.kind = kind;
    directory.conference_number = conference.number;
    directory.number = number;
    directory.place = conference.place;
    // Has to precede SetFiles, which derives its paths from these fields.
    directory.SetFields(listing_field, description_field);
    const std::string_view field = listing_field;
    const DirectoryPlan* earlier = nullptr;
    PlannedFile listing;
    if (uploads_listing != nullptr) {
      listing = *uploads_listing;
    } else {
      const std::string path = AsPlanned(field);
      // The map is keyed by hash alone, so the path is compared as well; two paths with the same
      // hash must not swap files.
      if (const auto it = shared_.find(std::hash<std::string>{}(path));
          it != shared_.end() && AsPlanned(it->second->listing_field()) == path) {
        earlier = it->second;
        listing = earlier->listing();
      } else {
        listing = Plan(field);
      }
    }
    if (!passed) {
      directory.SetFiles(listing, {}, {}, {}, {});
      return directory;
    }
    // This name depends on the conference and directory numbers, so it is looked up even when the
    // other files are taken from an earlier directory.
    const PlannedFile include = Plan(NumberedIncludePath(plan_.config, conference.number, number));
    if (earlier != nullptr) {
      // An earlier directory from a conference that was passed over has just its listing stored,
      // and its blank header shows this. The remaining files are then looked up below.
      if (PlannedFile header = earlier->header(); !header.blank()) {
        directory.SetFiles(listing, earlier->header_folder(), header, earlier->backup(), include);
        return directory;
      }
    }
    PlannedFile folder, header;
    if (RulesFor(kind).header_in_subdirectory) {
      folder = HeaderFolder(HeaderSubdirectoryPath(field));
      header = Plan(HeaderFilePath(field));
    } else {
      header = Plan(HeaderFileBeside(field));
    }
    directory.SetFiles(listing, folder, header, Plan(BackupFilePath(field)), include);
    return directory;
  }

  // The TRELK folder of a directory: the conference's directories mostly
  // share a few, each looked at once for the conference (nothing is written
  // while the plan is read).
  PlannedFile HeaderFolder(const std::string& dos_path) {
    // Keyed by the trimmed path, so that filling in the field does not make two entries of one
    // folder.
    const std::string planned = AsPlanned(dos_path);
    if (const auto it = folders_.find(planned); it != folders_.end()) return it->second;
    PlannedFile folder = Plan(planned);
    // Starts again from empty when full: a folder met later costs one more lookup, and memory
    // stays bounded.
    if (folders_.size() >= kFoldersKept) folders_.clear();
    folders_.emplace(planned, folder);
    return folder;
  }

  const FileSystem& fs_;
  BoardPlan& plan_;
  // Points into the plan's directories and owns nothing.
  std::unordered_map<std::size_t, const DirectoryPlan*> shared_;
  // The conference's TRELK folders, by their DOS path as planned.
  static constexpr std::size_t kFoldersKept = 256;
  std::unordered_map<std::string, PlannedFile> folders_;
  // The "Y" conferences' base names, each as the run first spells it.
  mutable std::vector<std::string> bases_;
};

}  // namespace

// Plans the board's own files first, then reads the tables, then plans the conferences. Files
// belonging to options that are switched off are not looked up, and their entries stay as
// default-made.
BoardPlan ReadBoardPlan(const FileSystem& fs, const Configuration& config, PlanInputs inputs) {
  BoardPlan plan;
  plan.config = config;
  plan.inputs = std::move(inputs);
  // Conferences and directories hold plain pointers to this object. It lives on the heap under the
  // plan's shared ownership, so its address stays the same when the plan itself is moved.
  auto place = std::make_shared<PlanPlace>();
  place->start_directory = fs.start_directory();
  place->drives = fs.drives();
  place->config = config;
  plan.place = std::move(place);
  // Nothing is written while the plan is read: the folders' names as they
  // are at its first lookup serve all of it, their changes read once.
  const LookupRound round(fs, LookupRound::kSnapshot);
  Planner planner(fs, plan);
  plan.config_file = planner.Plan(plan.inputs.config_file_name);
  if (config.TitleInclude()) plan.title_include = planner.Plan(TitleIncludePath(config));
  if (config.MakeBulletin()) plan.bulletin = planner.Plan(config.bulletin_path);
  plan.master_body = planner.Plan(names::kMasterBody);
  plan.master_index = planner.Plan(names::kMasterIndex);
  plan.master_listing = planner.Plan(names::kMasterListing);
  plan.master_head = planner.Plan(names::kMasterHead);
  plan.master_tail = planner.Plan(names::kMasterTail);
  if (config.MakeDirList()) {
    plan.dir_head_include =
        planner.Plan(std::string(TrimRight(config.display_path)) + names::kDirHeadInclude);
  }
  if (plan.inputs.new_files_list) {
    plan.new_files = planner.Plan(names::kNewFilesList);
    plan.new_files_head = planner.Plan(names::kNewFilesHead);
    plan.new_files_tail = planner.Plan(names::kNewFilesTail);
  }
  if (!plan.inputs.summary_host_path.empty()) {
    // The summary is given as a host path, so it goes without the DOS name lookup and is examined
    // directly.
    plan.summary.dos_path = plan.summary.host_path = plan.inputs.summary_host_path;
    plan.summary.info = fs.Stat(plan.summary.host_path);
  }
  plan.table = planner.Plan(names::kConferenceTable);
  plan.selection = planner.Plan(plan.inputs.selection_file_name);

  std::string flags;
  std::vector<ConferenceRecord> records;
  planner.ReadTables(&flags, &records);
  // The table's records; a conference selected past the table's end has a
  // record of zero bytes, which names no directory list file: the run passes
  // it over, and the plan holds nothing for it (a long selection file costs
  // no memory).
  for (std::size_t k = 0; k < records.size(); ++k) {
    // Conference numbers start at 1. A table longer than the selection file gives its extra
    // conferences a blank flag: with 5 records and 3 flags, conferences 4 and 5 get ' '.
    plan.conferences.push_back(planner.Conference(
        static_cast<int>(k + 1), k < flags.size() ? flags[k] : ' ', std::move(records[k])));
  }
  return plan;
}

// Looks again at six of the board's files and compares them with what was planned. Changes in the
// conferences' own files or directory lists are not noticed here.
bool PlanStillHolds(const FileSystem& fs, const BoardPlan& plan) {
  const auto as_planned = [&](const PlannedFile& file) {
    // A path without a host path has nothing to compare and counts as unchanged.
    if (!file.resolved()) return true;
    const FileInfo now = fs.Stat(file.host_path);
    // If the file is absent on either side, the plan holds only when it is absent on both: a file
    // that has appeared since breaks it just as one that has gone.
    if (!file.exists() || !now.exists) return file.exists() == now.exists;
    return file.SameIdentity(now) && now.size == file.info.size &&
           now.mtime_seconds == file.info.mtime_seconds &&
           now.mtime_nanoseconds == file.info.mtime_nanoseconds;
  };
  for (const PlannedFile* file : {&plan.config_file, &plan.table, &plan.selection,
                                  &plan.master_listing, &plan.bulletin, &plan.new_files}) {
    if (!as_planned(*file)) return false;
  }
  return true;
}

// Throws the first stored failure, the tables' before any conference's. Planning itself does not
// throw these, so a caller that relies on complete records has to call this.
void CheckRecordsRead(const BoardPlan& plan) {
  if (plan.tables_failure) throw *plan.tables_failure;
  for (const ConferencePlan& conference : plan.conferences) {
    if (conference.list_failure) throw *conference.list_failure;
  }
}

// Goes through the conferences in order and returns the first stop found, without opening
// anything. The second member of the result is true for a path whose device is unavailable and
// false for the other stops.
std::optional<PlannedStop> FirstPlannedStop(const BoardPlan& plan) {
  const auto unmapped = [](const PlannedFile& file) {
    return file.failure && file.failure->code() == kDeviceUnavailable;
  };
  for (const ConferencePlan& conference : plan.conferences) {
    // The conferences are in number order, so once one lies beyond the selection file all later
    // ones do too.
    if (conference.number > plan.selected) break;
    if (!conference.passed()) continue;
    if (const PlannedFile list = conference.dir_list_file(); unmapped(list)) {
      return PlannedStop{*list.failure, true};
    }
    if (conference.not_a_file) return PlannedStop{*conference.not_a_file, false};
    if (!conference.dir_list_present) continue;
    if (plan.config.MakeDirList()) {
      // An unresolved output path stops the run even if the lookup left no failure; a bad file
      // name failure is then made up for it.
      if (const PlannedFile out = conference.dir_list_out(); !out.resolved()) {
        return PlannedStop{
            out.failure ? *out.failure : Failure(kBadFileName, "create", out.dos_path), false};
      }
    }
    std::optional<PlannedStop> stop;
    conference.ForEachDirectory([&](const DirectoryPlan& directory) {
      // The walk over the directories is not broken off from in here, so the test of stop keeps
      // the first one from being overwritten.
      if (const PlannedFile listing = directory.listing(); !stop && unmapped(listing)) {
        stop = PlannedStop{*listing.failure, true};
      }
    });
    if (stop) return stop;
  }
  return std::nullopt;
}

}  // namespace trelk
