// The run-wide state, in one object handed down from the top of the run to
// the conference pass and the directory steps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "directory/header_registry.h"
#include "base/tallies.h"
#include "fsys/clock.h"
#include "fsys/file_system.h"
#include "fsys/text_writer.h"
#include "base/config.h"
#include "screen/status_screen.h"

namespace trelk {

// The moment the run started, from one reading of the clock.
struct StartStamp {
  std::int32_t seconds = 0;  // since midnight
  std::int32_t day = 0, month = 0, year = 0;
};

struct RunContext {
  RunContext(const FileSystem& file_system, Clock& run_clock, StatusScreen& status_screen)
      : fs(file_system), clock(run_clock), screen(status_screen) {}

  const FileSystem& fs;
  Clock& clock;
  StatusScreen& screen;

  Configuration config;
  std::string command_suffix;
  std::string config_file_name = "TRELK.CNF";
  std::string selection_file_name = "CONF.TKL";
  StartStamp start;
  int conference_number = 0;

  // Page state of ListingOut: pages completed, lines on the page being filled.
  float page_number = 0;
  float saved_page_number = 0;  // the MasterListing's PageNumber between its conferences
  float page_line_count = 0;

  std::string backup_name;   // the BackupFile made most recently
  std::string listing_path;  // the listing handled last, as stored in its record
  Tallies tallies;
  HeaderRegistry headers;
  std::vector<std::string> page_buffer;  // up to 250 lines, reused

  TextWriter* bulletin_out = nullptr;  // the whole run, when MakeBulletin is "Y"
};

}  // namespace trelk
