// The board's record files: the selection file (one ConferenceFlag byte per
// conference), the conference table CNAMES.TKL (129-byte ConferenceRecords)
// and each conference's directory list file (96-byte DirListRecords). Text
// fields are CP437 filled with blanks; paths are used without their trailing
// blanks (the FileSystem drops them).
//
// ConferenceRecord:            DirListRecord:
//   offset width field           offset width field
//      0    13   name               0    30   listing path
//     13    28   upload listing    30    30   (not read)
//     41    28   private uploads   60    34   description
//     69    28   DirectoryListFile 94     2   (not read)
//     97    32   directory list file
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fsys/record_file.h"

namespace trelk {

inline constexpr std::size_t kConferenceRecordSize = 129;
inline constexpr std::size_t kDirListRecordSize = 96;

struct ConferenceRecord {
  std::string bytes;  // always 129 bytes (zero bytes past the table's end)

  std::string_view name_field() const { return Field(0, 13); }
  std::string_view upload_listing_path() const { return Field(13, 28); }
  std::string_view private_listing_path() const { return Field(41, 28); }
  std::string_view dir_list_out_path() const { return Field(69, 28); }
  std::string_view dir_list_file_path() const { return Field(97, 32); }
  // The name without its trailing blanks.
  std::string name() const;

 private:
  std::string_view Field(std::size_t offset, std::size_t width) const {
    return std::string_view(bytes).substr(offset, width);
  }
};

struct DirListRecord {
  std::string bytes;  // always 96 bytes

  std::string_view listing_path() const { return std::string_view(bytes).substr(0, 30); }
  std::string_view description() const { return std::string_view(bytes).substr(60, 34); }
};

// The code byte of conference k (1-based) of the selection file.
char ReadConferenceFlag(RecordFile& selection_file, std::int64_t k);
ConferenceRecord ReadConferenceRecord(RecordFile& conference_table, std::int64_t k);
DirListRecord ReadDirListRecord(RecordFile& dir_list_file, std::int64_t d);
// Whole 96-byte records in the directory list file; a shorter tail is not read.
std::int64_t DirectoryCount(const RecordFile& dir_list_file);

// The base name of a "Y" conference's listing files: the first 8 characters
// of the name field, trailing blanks removed, up to the first blank.
std::string ListingBaseName(std::string_view conference_name_field);

}  // namespace trelk
