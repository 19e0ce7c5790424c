// Where a directory's HeaderFile lives (a TRELK subdirectory beside the
// listing), probing a file, and whether a HeaderFile was written in this run.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "directory/directory_outcome.h"
#include "directory/header_registry.h"
#include "directory/made_folders.h"
#include "fsys/file_system.h"
#include "fsys/text_reader.h"
#include "plan/listing_paths.h"
#include "plan/planned_file.h"
#include "screen/status_screen.h"

namespace trelk {

// The HeaderFile path (DOS form) for a listing path (HeaderFilePath). Creates the TRELK
// subdirectory when missing; when it cannot be made, writes "Subdirectory
// could not be created" at the screen's cursor and goes on. A TRELK folder
// that is a symbolic link stops the run (Failure 75, naming it).
// With folder, the TRELK subdirectory as the plan found it: a folder that was
// there then is there still (the run removes none), and is not looked up
// again; one missing then in every spelling is made at the host path the plan
// gave it, unless this run made it already (made: the made folders' host
// paths, letter case folded, which a lookup in other letters would find).
std::string PlaceHeaderFile(const FileSystem& fs, StatusScreen& screen,
                            std::string_view listing_path, const PlannedFile* folder = nullptr,
                            MadeFolders* made = nullptr);

// What ProbeFile finds at a path.
enum class FileProbe {
  kMissing,      // cannot be opened for reading
  kEmpty,        // opens and holds no byte
  kWithContent,  // opens and holds at least one byte
};

// info, when given, is what the file opened is.
FileProbe ProbeFile(const FileSystem& fs, std::string_view path, FileInfo* info = nullptr);

// A listing of up to this many bytes is read into one block, which the count
// and the copy both take their lines from: it is read from the disk once. A
// longer one is read in blocks of this size, once for each.
inline constexpr std::size_t kListingBlockSize = 4 * 1024 * 1024;

// The listing at path (trailing blanks do not matter) opened for reading
// where ProbeFile finds it with content, else nullptr. *empty (when given)
// tells whether a listing that is there holds nothing (kEmpty).
// With planned, the listing as the plan found it: one that was there then is
// opened at its host path, and looked up again only when the file there now
// is not the one the plan saw (a rewritten shared listing is looked up anew).
std::unique_ptr<TextReader> ProbeListing(const FileSystem& fs, std::string_view path,
                                         bool* empty = nullptr,
                                         const PlannedFile* planned = nullptr);

// kHandled when this run itself wrote the HeaderFile (and it is not empty),
// else kProcessed.
// With planned, the HeaderFile as the plan found it: one that was there then
// keeps its host path (the run replaces it under the same name), and *seen
// (when given) is what the look at it found there (exists false where it
// did not look, or found nothing), for its replacement to go on from.
DirectoryState TestHeaderFreshness(const FileSystem& fs, const HeaderRegistry& headers,
                                   std::string_view header_path,
                                   const PlannedFile* planned = nullptr, FileInfo* seen = nullptr);

}  // namespace trelk
