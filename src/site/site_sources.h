// What a board's site shows: the files a run wrote in the board's main
// directory, found from the board's configuration, conference table and
// selection file (TRELK.CNF, CNAMES.TKL, CONF.TKL).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/config.h"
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

// A directory whose files the site shows in a page of their own: one of a
// selected conference's directory list file, or its recent uploads (the
// private uploads never).
struct SiteDirectory {
  int conference = 0;           // its number in the conference table
  int number = 0;               // 1 to the directory count; 1000 for the recent uploads
  bool recent_uploads = false;  // (a list of 1000 directories or more has a 1000 too)
  int summary_number = 0;       // its number in the conference's directory list lines
  std::string description;      // the record's, trimmed (CP437): the index line's text
  std::string label;            // the same as UTF-8
  std::string listing_path;     // DOS path of its listing, trimmed (CP437)
  std::string listing_name;     // the listing's DOS name alone, as UTF-8
  std::string host_path;        // where the listing is read from; never shown
  std::int64_t size = 0;        // the listing's size as found
};

struct SiteConference {
  int number = 0;
  char flag = 'X';    // as the run takes it: "Y" for a conference listing of its own
  std::string name;   // UTF-8
  int dir_list = -1;  // its DirectoryListFile among the sources, if shown
  int listing = -1;   // the listing that holds its directories, if shown
};

struct BoardSources {
  std::string board_title;  // BoardTitle as UTF-8
  Configuration config;
  std::vector<SiteSource> sources;          // listings first, then the others
  std::vector<SiteConference> conferences;  // the selected ones, in order
  // The directories with a listing there, conference by conference, in the
  // run's order.
  std::vector<SiteDirectory> directories;
};

// The files of the board there now, each once (by file identity), in the
// order: master listing, conference listings, Bulletin, directory lists,
// new files. The configuration file must be there (code 53 otherwise). The
// directories' listings are looked up on up to `threads` threads.
BoardSources FindBoardSources(const FileSystem& fs, int threads = 1);

// A board text (code page 437) as UTF-8.
std::string Cp437Text(std::string_view bytes);

}  // namespace trelk
