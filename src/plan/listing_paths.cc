#include "plan/listing_paths.h"

#include "base/names.h"
#include "base/text_rules.h"

namespace trelk {

namespace {

// Characters before the listing's file name: up to and including its last
// separator, none when it has no separator. The board's paths use "\"; "/"
// is taken too, as everywhere else a DOS path is resolved.
std::size_t DirectoryPartLength(std::string_view listing_path) {
  const std::size_t last = listing_path.find_last_of("\\/");
  return last == std::string_view::npos ? 0 : last + 1;
}

}  // namespace

std::string HeaderSubdirectoryPath(std::string_view listing_path) {
  return std::string(listing_path.substr(0, DirectoryPartLength(listing_path))) +
         names::kHeaderSubdirectory;
}

std::string HeaderFilePath(std::string_view listing_path) {
  const std::size_t k = DirectoryPartLength(listing_path);
  std::string path = HeaderSubdirectoryPath(listing_path) + "\\";
  path += listing_path.substr(k);
  path.resize(TrimRight(path).size());
  return path + names::kHeaderExtension;
}

std::string HeaderFileBeside(std::string_view listing_path) {
  return std::string(TrimRight(listing_path)) + names::kHeaderExtension;
}

std::string BackupFilePath(std::string_view listing_path) {
  return std::string(TrimRight(listing_path)) + names::kBackupExtension;
}

}  // namespace trelk
