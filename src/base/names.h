// The board's fixed file names: the records the run reads, the parts and the
// result of the MasterListing and of the list of new files, and the run's own
// lock and subdirectory.
#pragma once

#include <string_view>

namespace trelk::names {

inline constexpr std::string_view kConferenceTable = "CNAMES.TKL";
inline constexpr std::string_view kConfigFile = "TRELK.CNF";    // TRELK<WORD>.CNF with a word
inline constexpr std::string_view kSelectionFile = "CONF.TKL";  // CONF<WORD>.TKL with a word
inline constexpr std::string_view kLockFile = "TRELK.LCK";
inline constexpr std::string_view kHeaderSubdirectory = "TRELK";  // beside each listing

// The MasterListing: its head, index, body and tail, joined into kMasterListing.
inline constexpr std::string_view kMasterHead = "ALLFILES.TKL";
inline constexpr std::string_view kMasterIndex = "TEMP.NDX";
inline constexpr std::string_view kMasterBody = "ALLFILES";
inline constexpr std::string_view kMasterTail = "ALLFILES.END";
inline constexpr std::string_view kMasterListing = "ALLFILES.TXT";

// The list of new files (--new-files): the operator's head and tail around it.
inline constexpr std::string_view kNewFilesHead = "NEWFILES.TKL";
inline constexpr std::string_view kNewFilesTail = "NEWFILES.END";
inline constexpr std::string_view kNewFilesList = "NEWFILES.TXT";

// The include files looked for in the DisplayPath.
inline constexpr std::string_view kTitleInclude = "TITLE";
inline constexpr std::string_view kDirHeadInclude = "DIRHEAD";

}  // namespace trelk::names
