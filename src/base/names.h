// The board's fixed file names: the records the run reads, the parts and the
// result of the MasterListing, of a conference's own listing and of the list
// of new files, the files made beside each listing, and the run's own lock and
// subdirectory.
#pragma once

#include <string>
#include <string_view>

namespace trelk::names {

inline constexpr char kConferenceTable[] = "CNAMES.TKL";
inline constexpr char kConfigFile[] = "TRELK.CNF";    // TRELK<WORD>.CNF with a word
inline constexpr char kSelectionFile[] = "CONF.TKL";  // CONF<WORD>.TKL with a word
inline constexpr char kLockFile[] = "TRELK.LCK";
inline constexpr char kHeaderSubdirectory[] = "TRELK";  // beside each listing

// The configuration and selection files of a run whose command tail holds a
// word (upper case, no blanks): TRELK<WORD>.CNF and CONF<WORD>.TKL.
inline std::string ConfigFileFor(std::string_view word) {
  return "TRELK" + std::string(word) + ".CNF";
}
inline std::string SelectionFileFor(std::string_view word) {
  return "CONF" + std::string(word) + ".TKL";
}

// A listing's HeaderFile and BackupFile: its name and these extensions.
inline constexpr char kHeaderExtension[] = ".TKL";
inline constexpr char kBackupExtension[] = ".BAK";

// The MasterListing: its head, index, body and tail, joined into kMasterListing.
inline constexpr char kMasterHead[] = "ALLFILES.TKL";
inline constexpr char kMasterIndex[] = "TEMP.NDX";
inline constexpr char kMasterBody[] = "ALLFILES";
inline constexpr char kMasterTail[] = "ALLFILES.END";
inline constexpr char kMasterListing[] = "ALLFILES.TXT";

// A conference's own listing BASE: the head BASE.TKL, the index BASE.NDX, the
// body BASE and the tail BASE.END, joined into BASE.TXT.
inline constexpr char kOwnHeadExtension[] = ".TKL";
inline constexpr char kOwnIndexExtension[] = ".NDX";
inline constexpr char kOwnTailExtension[] = ".END";
inline constexpr char kOwnListingExtension[] = ".TXT";

// The list of new files (--new-files): the operator's head and tail around it.
inline constexpr char kNewFilesHead[] = "NEWFILES.TKL";
inline constexpr char kNewFilesTail[] = "NEWFILES.END";
inline constexpr char kNewFilesList[] = "NEWFILES.TXT";

// The include files looked for in the DisplayPath.
inline constexpr char kTitleInclude[] = "TITLE";
inline constexpr char kDirHeadInclude[] = "DIRHEAD";

}  // namespace trelk::names
