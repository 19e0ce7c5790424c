// Bringing a listing into line with its HeaderFile (the include line at its
// top, a .BAK backup of the old text) and passing its lines, block by block,
// to the outputs that take them (the listing being assembled, among others).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "directory/directory_outcome.h"
#include "directory/listing_pages.h"
#include "directory/output_sink.h"
#include "directory/pass_context.h"
#include "fsys/helpers.h"
#include "fsys/text_reader.h"
#include "plan/listing_paths.h"

namespace trelk {

inline constexpr std::size_t kPageBufferLines = 250;

// Makes the BackupFile and records it in the run's trail; the CopyFile
// result ("File Not found" on the screen when not kCopied). *linked (when
// given) tells whether the BackupFile is a second name of the listing.
// held, backup_found and *backup_host as DeleteThenLinkOrCopyHeld takes and
// gives them: the listing read through a descriptor still open, the lookup
// of the BackupFile's name just made.
CopyStatus BackupListing(PassContext& ctx, std::string_view listing_path, bool* linked = nullptr,
                         const HeldSource* held = nullptr, const FoundPath* backup_found = nullptr,
                         std::string* backup_host = nullptr);

// What a copy did to the listing.
struct CopyResult {
  // kIncludePresent when the include line was already there (no backup
  // made), else kProcessed (a complete BackupFile made).
  DirectoryState state = DirectoryState::kProcessed;
  std::string backup_path;  // the BackupFile made, empty when none
  HostFile backup_file;     // as the copy read it
  bool rewritten = false;
  std::int64_t rewritten_size = 0;  // the listing's, when rewritten
  std::int64_t lines_copied = 0;    // from the first file line to the end
};

// Rewrites the listing (when its first line is not the include line) and
// passes its lines from the first file line on to lines (when not null).
// The rewrite replaces the listing by a rename only once it is whole; a
// listing without a first file line stays exactly as it was, and a backup
// that fails or falls short throws before the listing is touched.
CopyResult CopyListing(PassContext& ctx, CopiedLines* lines, std::string_view listing_path,
                       std::string_view header_path);
// The same, for the listing at listing_path opened as listing (read again
// from its start; closed once the copy no longer needs it).
CopyResult CopyListing(PassContext& ctx, CopiedLines* lines, TextReader& listing,
                       std::string_view listing_path, std::string_view header_path);

}  // namespace trelk
