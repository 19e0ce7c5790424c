// The files the run makes beside a listing, as DOS paths derived from the
// listing path as its record stores it.
#pragma once

#include <string>
#include <string_view>

namespace trelk {

// The HeaderFile path for a listing path: the listing's directory, "TRELK\",
// the listing's file name and ".TKL".
std::string HeaderFilePath(std::string_view listing_path);
// The TRELK subdirectory that HeaderFilePath puts the HeaderFile in.
std::string HeaderSubdirectoryPath(std::string_view listing_path);
// The HeaderFile of an uploads directory: beside its listing, the listing
// path (trailing blanks removed) and ".TKL".
std::string HeaderFileBeside(std::string_view listing_path);
// The listing path without trailing blanks and ".BAK".
std::string BackupFilePath(std::string_view listing_path);

}  // namespace trelk
