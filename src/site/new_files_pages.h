// The files of the last days: newfiles.html (newest first, with their
// directories) and the Atom feed newfiles.atom (one entry a file, its id made
// of its directory, name and date, so that a reader never takes an old
// entry for a new one).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/calendar.h"
#include "fsys/clock.h"
#include "fsys/disk.h"
#include "site/directory_pages.h"

namespace trelk {

struct NewFile {
  ShownFile file;          // with its date
  std::string href;        // its directory page (the part it is on)
  std::string directory;   // the directory's description (UTF-8)
  std::string conference;  // its conference's name (UTF-8)
  std::string key;         // "1-3", "1-uploads": its conference and directory
};

struct NewFilesHeading {
  std::string site_title;  // UTF-8
  CalendarDate since;      // the window's first date
  int days = 14;
  ClockReading updated;  // the run's moment: the feed's date
};

// The feed's entry id of a file: urn:trelk:file:KEY:NAME:YYYY-MM-DD, NAME
// percent-encoded where it holds anything but letters, digits, "-", "." and
// "_".
std::string NewFileId(const NewFile& file);

// Writes both files into folder; the files are sorted newest first here
// (files of one date keep their order).
void WriteNewFilesPages(Disk& disk, const std::string& folder, const NewFilesHeading& heading,
                        std::vector<NewFile> files);

}  // namespace trelk
