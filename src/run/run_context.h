// The run-wide state, in one object handed down from the top of the run: what
// the directory steps work with, and what the run alone needs besides.
#pragma once

#include <cstdint>
#include <string>

#include "base/names.h"
#include "directory/pass_context.h"

namespace trelk {

// The moment the run started, from one reading of the clock.
struct StartStamp {
  std::int32_t seconds = 0;  // since midnight
  std::int32_t day = 0, month = 0, year = 0;
};

struct RunContext : PassContext {
  using PassContext::PassContext;

  std::string command_suffix;
  std::string selection_file_name{names::kSelectionFile};
  StartStamp start;
  int new_files_days = 0;  // the list of new files covers these days; 0: none
  // The writers' frame characters, handed to them with the configuration.
  BoxChars boxes = kCp437Boxes;
};

}  // namespace trelk
