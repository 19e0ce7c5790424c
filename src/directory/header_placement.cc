#include "directory/header_placement.h"

#include <string>

#include "base/names.h"
#include "base/text_rules.h"
#include "fsys/failure.h"
#include "fsys/helpers.h"

namespace trelk {

std::string PlaceHeaderFile(const FileSystem& fs, StatusScreen& screen,
                            std::string_view listing_path) {
  const std::string subdirectory = HeaderSubdirectoryPath(listing_path);
  // The header file would be written wherever the link points: outside the
  // board, perhaps, or over a file of another listing.
  if (std::string host; IsSymbolicLink(fs, subdirectory, &host)) {
    throw Failure(kPathFileAccessError,
                  "the TRELK folder is a symbolic link; no header file is written through it",
                  subdirectory, host);
  }
  if (DirectoryExists(fs, subdirectory) != Presence::kPresent &&
      MakeDirectory(fs, subdirectory) == 1) {
    screen.WriteMessageLine("Subdirectory could not be created");
  }
  return HeaderFilePath(listing_path);
}

FileProbe ProbeFile(const FileSystem& fs, std::string_view path, FileInfo* info) {
  FileInfo opened;
  if (info == nullptr) info = &opened;
  if (FileExists(fs, path, info) == Presence::kMissing) return FileProbe::kMissing;
  return info->size > 0 ? FileProbe::kWithContent : FileProbe::kEmpty;
}

std::unique_ptr<TextReader> ProbeListing(const FileSystem& fs, std::string_view path, bool* empty) {
  std::unique_ptr<TextReader> listing =
      TextReader::OpenExisting(fs, TrimRight(path), TextReader::kBulkBlockSize);
  if (empty != nullptr) *empty = listing != nullptr && listing->FileSize() <= 0;
  if (listing != nullptr && listing->FileSize() <= 0) listing.reset();
  return listing;
}

DirectoryState TestHeaderFreshness(const FileSystem& fs, const HeaderRegistry& headers,
                                   std::string_view header_path) {
  FileInfo info;
  if (ProbeFile(fs, header_path, &info) != FileProbe::kWithContent)
    return DirectoryState::kProcessed;
  return headers.WrittenThisRun(info) ? DirectoryState::kHandled : DirectoryState::kProcessed;
}

}  // namespace trelk
