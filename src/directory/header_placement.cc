#include "directory/header_placement.h"

#include <string>

#include "base/names.h"
#include "base/text_rules.h"
#include "fsys/failure.h"
#include "fsys/helpers.h"

namespace trelk {

namespace {

// Characters before the listing's file name: up to and including its last
// separator, none when it has no separator. The board's paths use "\"; "/"
// is taken too, as everywhere else a DOS path is resolved.
std::size_t DirectoryPartLength(std::string_view listing_path) {
  const std::size_t last = listing_path.find_last_of("\\/");
  return last == std::string_view::npos ? 0 : last + 1;
}

std::string SubdirectoryPath(std::string_view listing_path) {
  return std::string(listing_path.substr(0, DirectoryPartLength(listing_path))) +
         names::kHeaderSubdirectory;
}

}  // namespace

std::string HeaderFilePath(std::string_view listing_path) {
  const std::size_t k = DirectoryPartLength(listing_path);
  std::string path = SubdirectoryPath(listing_path) + "\\";
  path += listing_path.substr(k);
  path.resize(TrimRight(path).size());
  return path + names::kHeaderExtension;
}

std::string PlaceHeaderFile(const FileSystem& fs, StatusScreen& screen,
                            std::string_view listing_path) {
  const std::string subdirectory = SubdirectoryPath(listing_path);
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

std::string HeaderFileBeside(std::string_view listing_path) {
  return std::string(TrimRight(listing_path)) + names::kHeaderExtension;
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
