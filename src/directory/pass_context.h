// What every directory step works with, handed down from the run: the file
// system, the clock, the screen, the configuration, the HeaderFiles written
// so far, the copy's line buffer, and the trail the abort report shows.
#pragma once

#include <string>
#include <vector>

#include "base/config.h"
#include "base/names.h"
#include "directory/header_registry.h"
#include "directory/listing_counts.h"
#include "directory/listing_read_ahead.h"
#include "directory/made_folders.h"
#include "directory/rewritten_listings.h"
#include "fsys/clock.h"
#include "fsys/file_system.h"
#include "screen/status_screen.h"

namespace trelk {

// Where the run was: the listing it handled last, as its record stores it,
// and the BackupFile it made last. Written as each directory begins and as
// each backup is made; read only by the abort report.
struct RunTrail {
  std::string listing_path;
  std::string backup_path;
};

struct PassContext {
  PassContext(const FileSystem& file_system, Clock& run_clock, StatusScreen& status_screen)
      : fs(file_system), clock(run_clock), screen(status_screen) {}

  const FileSystem& fs;
  Clock& clock;
  StatusScreen& screen;

  Configuration config;
  std::string config_file_name{names::kConfigFile};
  HeaderRegistry headers;
  // The host paths (letter case folded) of the TRELK folders this run made.
  MadeFolders folders_made;
  RewrittenListings rewritten;           // each listing is rewritten at most once a run
  ListingCounts counts;                  // the listings counted, met again unchanged
  std::vector<std::string> page_buffer;  // the copy's block of lines, reused
  // The copy passes a block of plain lines on as one run where it can; off,
  // line by line (the plain path, which the tests hold the runs to).
  bool copy_line_runs = true;
  // Where set, each planned directory's listing is read and counted ahead,
  // while the directory before it is written; null: each when its turn comes.
  ListingReadAhead* read_ahead = nullptr;
  RunTrail trail;
};

}  // namespace trelk
