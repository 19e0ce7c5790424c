// Bringing a listing into line with its HeaderFile (the include line at its
// top, a .BAK backup of the old text) and copying its lines, page by page,
// into the listing being assembled; and the directory's index line.
#pragma once

#include <string>
#include <string_view>

#include "fsys/text_reader.h"
#include "fsys/text_writer.h"
#include "run/run_context.h"

namespace trelk {

inline constexpr int kLinesPerPage = 57;
inline constexpr std::size_t kPageBufferLines = 250;

// The listing path without trailing blanks and ".BAK".
std::string BackupFilePath(std::string_view listing_path);
// Makes the BackupFile, sets ctx.backup_name; 0 when copied, else the
// CopyFile result (and "File Not found" on the screen). *linked (when given)
// tells whether the BackupFile is a second name of the listing.
int BackupListing(RunContext& ctx, std::string_view listing_path, bool* linked = nullptr);

// description (trailing blanks removed), dots to column 60, then the page
// number (page_number + 1) as a NumberString.
std::string IndexLine(std::string_view description, float page_number);
// Writes the index line to index_out when MakeAllFiles is "Y".
void WriteIndexLine(TextWriter* index_out, std::string_view description, float page_number,
                    bool make_all_files);

// The footer line of a listing page.
std::string FooterLine(std::string_view version_text, float page_number);

// Rewrites the listing (when its first line is not the include line) and
// copies its lines into listing_out (MakeAllFiles "Y", directory at most
// 1000). directory_state becomes 0 when the include line was already there
// (no backup made), else 1 (a complete BackupFile made). The rewrite replaces
// the listing by a rename only once it is whole; a listing without a first
// file line stays exactly as it was, and a backup that fails or falls short
// throws before the listing is touched. listing_out must be open when
// MakeAllFiles is "Y".
void CopyListing(RunContext& ctx, TextWriter* listing_out, std::string_view listing_path,
                 int& directory_state, int directory_number, std::string_view header_path);
// The same, for the listing at listing_path opened as listing (read again
// from its start; closed once the copy no longer needs it).
void CopyListing(RunContext& ctx, TextWriter* listing_out, TextReader& listing,
                 std::string_view listing_path, int& directory_state, int directory_number,
                 std::string_view header_path);

}  // namespace trelk
