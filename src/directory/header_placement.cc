/*
 * Turns a listing's path into its header file's path, making the TRELK folder on the way, and
 * tells what stands at a path now. Where the plan resolved a path and found something there, the
 * functions work on the host path directly; otherwise they mostly look the DOS path up. A planned
 * entry is used only when resolved() holds, and its missing flag then picks the branch.
 */
#include "directory/header_placement.h"

#include <string>

#include "base/names.h"
#include "base/text_rules.h"
#include "fsys/dos_text.h"
#include "fsys/failure.h"
#include "fsys/helpers.h"

namespace trelk {

std::string PlaceHeaderFile(const FileSystem& fs, StatusScreen& screen,
                            std::string_view listing_path, const PlannedFile* folder,
                            MadeFolders* made) {
  const std::string subdirectory = HeaderSubdirectoryPath(listing_path);
  if (folder != nullptr && folder->resolved() && folder->missing && made != nullptr) {
    // Not there when the plan was made, in any spelling: there now only if
    // this run made it.
    const std::string folded = UpperAscii(folder->host_path);
    // A failed attempt is not recorded, so the next listing that shares the folder tries again and
    // shows the message again.
    if (!made->Has(folded)) {
      if (MakeDirectoryAt(fs, folder->host_path) == DirectoryMade::kNotMade) {
        screen.WriteMessageLine("Subdirectory could not be created");
      } else {
        made->Add(folded);
      }
    }
    return HeaderFilePath(listing_path);
  }
  const bool planned = folder != nullptr && folder->resolved() && !folder->missing;
  // The header file would be written wherever the link points: outside the
  // board, perhaps, or over a file of another listing.
  std::string host;
  // The planned branch sets host within the call, because the failure below names the host path
  // whichever branch ran.
  const bool link = planned ? fs.StatEntry(host = folder->host_path).is_symlink
                            : IsSymbolicLink(fs, subdirectory, &host);
  // The link test stands before the presence test: a link that leads to a folder could count as
  // present there and pass unnoticed.
  if (link) {
    throw Failure(kPathFileAccessError,
                  "the TRELK folder is a symbolic link; no header file is written through it",
                  subdirectory, host);
  }
  const Presence there =
      planned ? DirectoryExistsAt(fs, folder->host_path) : DirectoryExists(fs, subdirectory);
  // Any answer but kPresent leads to an attempt, so a planned folder that has gone since is made
  // again, this time by its DOS path.
  if (there != Presence::kPresent && MakeDirectory(fs, subdirectory) == DirectoryMade::kNotMade) {
    screen.WriteMessageLine("Subdirectory could not be created");
  }
  return HeaderFilePath(listing_path);
}

FileProbe ProbeFile(const FileSystem& fs, std::string_view path, FileInfo* info) {
  FileInfo opened;
  // The size is needed below even when the caller wants no info, so a local one stands in.
  if (info == nullptr) info = &opened;
  if (FileExists(fs, path, info) == Presence::kMissing) return FileProbe::kMissing;
  return info->size > 0 ? FileProbe::kWithContent : FileProbe::kEmpty;
}

std::unique_ptr<TextReader> ProbeListing(const FileSystem& fs, std::string_view path, bool* empty,
                                         const PlannedFile* planned) {
  std::unique_ptr<TextReader> listing;
  if (planned != nullptr && planned->resolved() && !planned->missing) {
    listing =
        TextReader::OpenExistingAt(fs, TrimRight(path), planned->host_path, kListingBlockSize);
    // A reader dropped here, like one that did not open, leads to the lookup below, so null is not
    // yet the answer.
    if (listing != nullptr && !planned->SameIdentity(listing->opened())) listing.reset();
  }
  if (listing == nullptr) {
    listing = TextReader::OpenExisting(fs, TrimRight(path), kListingBlockSize);
  }
  // Set before the reader is dropped: afterwards an empty listing and one that is not there both
  // give nullptr.
  if (empty != nullptr) *empty = listing != nullptr && listing->FileSize() <= 0;
  if (listing != nullptr && listing->FileSize() <= 0) listing.reset();
  return listing;
}

DirectoryState TestHeaderFreshness(const FileSystem& fs, const HeaderRegistry& headers,
                                   std::string_view header_path, const PlannedFile* planned,
                                   FileInfo* seen) {
  FileInfo info;
  if (planned != nullptr && planned->resolved() && !planned->missing) {
    // Only a regular file this run wrote counts, which its identity shows
    // without opening it; one this run is still to put in place is put first.
    fs.Settle(planned->host_path);
    info = fs.Stat(planned->host_path);
    // Filled before the size test, so the caller has the look even when the answer is kProcessed.
    // The other branch leaves *seen as it was.
    if (seen != nullptr) *seen = info;
    if (!info.exists || info.size <= 0) return DirectoryState::kProcessed;
  } else if (ProbeFile(fs, header_path, &info) != FileProbe::kWithContent) {
    return DirectoryState::kProcessed;
  }
  return headers.WrittenThisRun(info) ? DirectoryState::kHandled : DirectoryState::kProcessed;
}

}  // namespace trelk
