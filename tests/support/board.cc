/*
 * Turns readable values into the fixed-width byte records and listing lines that tests write to
 * disk. The text columns go through Field, which gives exactly the asked width, so the offsets
 * after them hold whatever the text's length. Numbers occur only in the configuration record, as
 * two-byte integers.
 */
#include "support/board.h"

namespace trelk::test_support {

// Longer text is cut without notice: width 3 makes "abcd" into "abc" and "a" into "a" and two
// blanks.
std::string Field(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

namespace {

// Low byte first: 300 is stored as 0x2C, 0x01. Both bytes must already exist in record.
void PutInt16(std::string& record, std::size_t offset, int value) {
  const auto v = static_cast<std::uint16_t>(value);
  record[offset] = static_cast<char>(v & 0xFF);
  record[offset + 1] = static_cast<char>(v >> 8);
}

}  // namespace

std::string ConfigRecordBytes(const ConfigValues& v) {
  // Each replace below puts in as many bytes as it takes out, so the record stays 214 bytes long.
  std::string r(214, '\0');
  r.replace(0, 40, Field(v.board_title, 40));
  r.replace(40, 6, std::string(6, ' '));
  r.replace(46, 40, Field(v.display_path, 40));
  r.replace(86, 20, std::string(20, ' '));
  r[106] = v.make_bulletin;
  r.replace(107, 40, Field(v.bulletin_path, 40));
  r[147] = v.make_dir_list;
  r[148] = v.title_include;
  r[149] = v.recent_uploads;
  r[150] = v.private_uploads;
  r[151] = v.unused;
  r[152] = v.make_all_files;
  r[153] = v.keep_backups;
  for (int k = 1; k <= 8; ++k) {
    const auto at = static_cast<std::size_t>(154 + 4 * (k - 1));
    PutInt16(r, at, v.fore[k]);
    PutInt16(r, at + 2, v.back[k]);
  }
  // Pairs 9 to 12 are not stored: pair 8 ends at byte 185, pair 13 starts at 186 and pair 19 ends
  // at 213, the last byte.
  for (int k = 13; k <= 19; ++k) {
    const auto at = static_cast<std::size_t>(186 + 4 * (k - 13));
    PutInt16(r, at, v.fore[k]);
    PutInt16(r, at + 2, v.back[k]);
  }
  return r;
}

std::string ConferenceRecordBytes(const ConferenceValues& v) {
  return Field(v.name, 13) + Field(v.upload_path, 28) + Field(v.private_path, 28) +
         Field(v.dir_list_out, 28) + Field(v.dir_list_file, 32);
}

// 96 bytes: 30, 30 blanks, 34 and 2 blanks, with no line end, so records follow each other
// directly.
std::string DirListRecordBytes(const DirValues& v) {
  return Field(v.listing_path, 30) + std::string(30, ' ') + Field(v.description, 34) + "  ";
}

std::string DirListFileBytes(const std::vector<DirValues>& dirs) {
  std::string out;
  for (const DirValues& d : dirs) out += DirListRecordBytes(d);
  return out;
}

std::string ListingLine(std::string_view name, std::string_view size, std::string_view date,
                        std::string_view description) {
  std::string line = Field(name, 14);
  // Right-aligns the size: "1234" gets three blanks before it. Seven characters or more get none,
  // and the substr below keeps the first seven.
  std::string size_field(7 > size.size() ? 7 - size.size() : 0, ' ');
  size_field += size;
  line += size_field.substr(0, 7);  // columns 15-21
  line += "  ";                     // 22-23
  line += Field(date, 9);           // 24-32
  line += description;
  return line;
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

}  // namespace trelk::test_support
