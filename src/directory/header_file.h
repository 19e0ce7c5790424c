// Writing a directory's HeaderFile (what it says is report/header_box.h's):
// the file, the include lines whose files are there, the moment of the
// update, and the progress mark.
#pragma once

#include <string>
#include <string_view>

#include "base/config.h"
#include "directory/directory_outcome.h"
#include "fsys/clock.h"
#include "fsys/file_system.h"
#include "plan/planned_file.h"
#include "report/header_box.h"
#include "screen/status_screen.h"

namespace trelk {

// A file's host path and what a look at it found there.
struct HostFileSeen {
  std::string host_path;
  FileInfo info;
};

// What writing a HeaderFile uses: the file system, the clock that dates the
// update, the screen whose progress mark it moves, the configuration.
struct HeaderFileTools {
  const FileSystem& fs;
  Clock& clock;
  StatusScreen& screen;
  const Configuration& config;
};

// Creates (replaces) the file at header_path and writes it whole. Right after
// creating it, moves the progress mark to row 19. Returns what the file
// created was (its identity, for the HeaderRegistry); *written (when given)
// is its host path and size.
// include, when given, is the directory's numbered include file as the plan
// found it; one that was there then is not looked up again.
// seen, when given and found there, is the HeaderFile as a look made just
// before found it at its host path: the name is not looked up again.
FileInfo WriteHeaderFile(const HeaderFileTools& tools, std::string_view header_path,
                         const HeaderFileContent& content, HostFile* written = nullptr,
                         const PlannedFile* include = nullptr, const HostFileSeen* seen = nullptr);

}  // namespace trelk
