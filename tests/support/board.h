// Building small boards for tests: the binary records of the configuration,
// the conference table and the directory list files, from readable values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace trelk::test_support {

// A field of width bytes: text, then blanks.
std::string Field(std::string_view text, std::size_t width);

struct ConfigValues {
  std::string board_title = "The Test Board";
  std::string display_path = "DISPLAY\\";
  std::string bulletin_path = "BULLETIN.TXT";
  char make_bulletin = 'N', make_dir_list = 'N', title_include = 'N', recent_uploads = 'N',
       private_uploads = 'N', unused = ' ', make_all_files = 'N', keep_backups = 'Y';
  // Colour pairs 1..8 and 13..19 (index k); fore then back.
  int fore[20] = {0, 15, 14, 11, 10, 12, 13, 7, 9, 0, 0, 0, 0, 15, 14, 11, 10, 12, 13, 7};
  int back[20] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1};
};
std::string ConfigRecordBytes(const ConfigValues& values);

struct ConferenceValues {
  std::string name;
  std::string upload_path;
  std::string private_path;
  std::string dir_list_out;   // the DirectoryListFile to write
  std::string dir_list_file;  // the directory list file to read
};
std::string ConferenceRecordBytes(const ConferenceValues& values);

struct DirValues {
  std::string listing_path;
  std::string description;
};
std::string DirListRecordBytes(const DirValues& values);
std::string DirListFileBytes(const std::vector<DirValues>& dirs);

// A listing line with the name in columns 1-12, size right-aligned in 15-21,
// the date or status from column 24, then the description from column 33.
std::string ListingLine(std::string_view name, std::string_view size, std::string_view date,
                        std::string_view description);

// Lines joined with CR LF after each.
std::string CrLf(const std::vector<std::string>& lines);

}  // namespace trelk::test_support
