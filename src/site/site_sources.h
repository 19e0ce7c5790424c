// What a board's site shows: the files a run wrote in the board's main
// directory, found from the board's configuration, conference table and
// selection file (TRELK.CNF, CNAMES.TKL, CONF.TKL).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fsys/file_system.h"

namespace trelk {

enum class SiteSourceKind {
  kMasterListing,      // ALLFILES.TXT
  kConferenceListing,  // <NAME>.TXT of a "Y" conference
  kBulletin,           // at the configuration's BulletinPath
  kDirectoryList,      // a conference's DirectoryListFile
  kNewFiles,           // NEWFILES.TXT
};

struct SiteSource {
  SiteSourceKind kind = SiteSourceKind::kMasterListing;
  std::string name;       // the DOS file name alone, as UTF-8: no host path
  std::string label;      // what it is ("SUPPORT conference listing"), UTF-8
  std::string host_path;  // where it is read from; never shown
  std::int64_t mtime_seconds = 0;
  std::int64_t size = 0;  // as found
};

struct BoardSources {
  std::string board_title;          // BoardTitle as UTF-8
  std::vector<SiteSource> sources;  // listings first, then the others
};

// The files of the board there now, each once (by file identity), in the
// order: master listing, conference listings, Bulletin, directory lists,
// new files. The configuration file must be there (code 53 otherwise).
BoardSources FindBoardSources(const FileSystem& fs);

// A board text (code page 437) as UTF-8.
std::string Cp437Text(std::string_view bytes);

}  // namespace trelk
