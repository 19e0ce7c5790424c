// The board's configuration record (TRELK.CNF): 214 bytes, decoded once.
//
//  offset width  field
//     0    40    board title (trailing blanks removed)
//    40     6    reserved
//    46    40    display path (kept whole; users trim it)
//    86    20    reserved
//   106     1    MakeBulletin option
//   107    40    bulletin file path (kept whole)
//   147     1    MakeDirList     148  TitleInclude   149  RecentUploads
//   150     1    PrivateUploads  151  (held, unused) 152  MakeAllFiles
//   153     1    KeepBackups
//   154    32    colour pairs 1 to 8: pair k at 154 + 4(k-1)
//   186    28    colour pairs 13 to 19: pair k at 186 + 4(k-13)
// A colour pair is two 16-bit integers, low byte first: foreground, then
// background. A short file reads as zero bytes where it has none.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_rules.h"

namespace trelk {

inline constexpr std::size_t kConfigRecordSize = 214;

namespace config_offset {
inline constexpr std::size_t kBoardTitle = 0, kDisplayPath = 46, kMakeBulletin = 106,
                             kBulletinPath = 107, kMakeDirList = 147, kTitleInclude = 148,
                             kRecentUploads = 149, kPrivateUploads = 150, kUnusedOption = 151,
                             kMakeAllFiles = 152, kKeepBackups = 153, kColoursLow = 154,
                             kColoursHigh = 186;
inline constexpr std::size_t kTitleWidth = 40, kPathWidth = 40;
}  // namespace config_offset

// A 16-bit field of a record (at least offset + 2 bytes long), low byte
// first; and writing one.
inline std::uint16_t RecordWord(std::string_view record, std::size_t offset) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(record[offset]) |
                                    (static_cast<unsigned char>(record[offset + 1]) << 8));
}
inline void PutRecordWord(std::string& record, std::size_t offset, std::uint16_t value) {
  record[offset] = static_cast<char>(value & 0xFFu);
  record[offset + 1] = static_cast<char>(value >> 8);
}

// The byte offset of colour pair k's foreground (k = 1..8 or 13..19).
std::size_t ColourPairOffset(int k);
inline bool IsColourEntry(int k) { return (k >= 1 && k <= 8) || (k >= 13 && k <= 19); }

struct Configuration {
  std::string board_title;    // 0 to 40 characters
  std::string display_path;   // 40 characters, trailing blanks included
  std::string bulletin_path;  // 40 characters, trailing blanks included

  // Option bytes, upper-cased (a to z only).
  char make_bulletin = 0, make_dir_list = 0, title_include = 0, recent_uploads = 0,
       private_uploads = 0, unused_option = 0, make_all_files = 0, keep_backups = 0;

  // Colour numbers as stored (16-bit), indexed by entry 1..19 (9..12 unused).
  std::array<std::int16_t, 20> fore_number{};
  std::array<std::int16_t, 20> back_number{};
  // ForeColour(k) / BackColour(k): HexText of the numbers.
  std::array<std::string, 20> fore_colour;
  std::array<std::string, 20> back_colour;

  // Four options are on only when "Y", three unless "N".
  bool MakeBulletin() const { return make_bulletin == 'Y'; }
  bool MakeDirList() const { return make_dir_list == 'Y'; }
  bool TitleInclude() const { return title_include == 'Y'; }
  bool MakeAllFiles() const { return make_all_files == 'Y'; }
  bool RecentUploads() const { return recent_uploads != 'N'; }
  bool PrivateUploads() const { return private_uploads != 'N'; }
  bool KeepBackups() const { return keep_backups != 'N'; }

  // "@X", BackColour(k), ForeColour(k).
  std::string ColourCode(int k) const;

  // Not from the record: the characters the writers frame their boxes with,
  // code page 437 unless the run asks for plain ASCII (--ascii-boxes).
  BoxChars boxes = kCp437Boxes;
};

// Decodes a record; bytes beyond record's end read as zero.
Configuration DecodeConfigRecord(std::string_view record);

// A record file shorter than the record (1 to 213 bytes) reads as zero bytes
// where it has none, which quietly turns off the options that are on only
// when "Y". The names of the options a file of size bytes turns off so, in
// the record's order; none for a file of the record's size or longer.
std::vector<std::string_view> OptionsOffInShortRecord(std::int64_t size);

// One line for the sysop about a short record file: its size, the options it
// turns off and the colour pairs it leaves at 0; empty when the file is not
// short (or empty: that file is no configuration at all).
std::string ShortRecordFinding(std::string_view file_name, std::int64_t size);

}  // namespace trelk
