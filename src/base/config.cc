/*
 * Decodes the fixed-size configuration record into a Configuration and words the finding about a
 * record file that is too short. Decoding goes through RecordBytes, which pads what is missing, so
 * each field is read at its fixed offset whatever the input's length. ShortRecordFinding never
 * sees the bytes: it works out from the size alone what that padding does to options and colours.
 */
#include "base/config.h"

#include <cstring>
#include <utility>

#include "base/text_rules.h"
#include "fsys/dos_text.h"
#include "fsys/failure.h"

namespace trelk {

namespace {

// The record as a bounds-checked view: every byte past the end of what the
// file held reads as zero.
class RecordBytes {
 public:
  explicit RecordBytes(std::string_view record) {
    // Bytes past the record's size are dropped, so a longer file decodes like its first 214 bytes.
    const std::size_t n = record.size() < kConfigRecordSize ? record.size() : kConfigRecordSize;
    std::memcpy(bytes_.data(), record.data(), n);
  }

  unsigned char At(std::size_t offset) const {
    return static_cast<unsigned char>(bytes_.at(offset));
  }
  // Unlike At, this does not check its range: offset + width must stay within the record. Zero
  // bytes are kept, because the length is given.
  std::string Text(std::size_t offset, std::size_t width) const {
    return std::string(bytes_.data() + offset, width);
  }
  // 16-bit two's complement, low byte first.
  std::int16_t Int16(std::size_t offset) const {
    return static_cast<std::int16_t>(
        RecordWord(std::string_view(bytes_.data(), bytes_.size()), offset));
  }
  // Options are upper-cased on reading: a to z only.
  char Option(std::size_t offset) const { return AsciiUpper(static_cast<char>(At(offset))); }

 private:
  std::array<char, kConfigRecordSize> bytes_{};
};

}  // namespace

// The two runs lie back to back: pair 8 starts at 182, pair 13 at 186, and pair 19 at 210 ends
// exactly at the record's 214 bytes.
std::size_t ColourPairOffset(int k) {
  if (k >= 1 && k <= 8) return config_offset::kColoursLow + 4 * static_cast<std::size_t>(k - 1);
  if (k >= 13 && k <= 19) return config_offset::kColoursHigh + 4 * static_cast<std::size_t>(k - 13);
  throw Failure(kSubscriptOutOfRange, "colour entry " + std::to_string(k) + " has no colour pair");
}

// The check guards the arrays, not the gap in the numbering: in a decoded record entries 0 and 9
// to 12 have empty texts and give a bare "@X".
std::string Configuration::ColourCode(int k) const {
  if (k < 0 || static_cast<std::size_t>(k) >= fore_colour.size()) {
    throw Failure(kSubscriptOutOfRange, "colour entry " + std::to_string(k) + " out of range");
  }
  const auto i = static_cast<std::size_t>(k);
  // Background comes before foreground here, the reverse of the order in the record.
  return "@X" + back_colour[i] + fore_colour[i];
}

Configuration DecodeConfigRecord(std::string_view record) {
  namespace off = config_offset;
  const RecordBytes bytes(record);
  Configuration config;

  config.board_title = std::string(TrimRight(bytes.Text(off::kBoardTitle, off::kTitleWidth)));
  config.display_path = bytes.Text(off::kDisplayPath, off::kPathWidth);
  config.bulletin_path = bytes.Text(off::kBulletinPath, off::kPathWidth);

  config.make_bulletin = bytes.Option(off::kMakeBulletin);
  config.make_dir_list = bytes.Option(off::kMakeDirList);
  config.title_include = bytes.Option(off::kTitleInclude);
  config.recent_uploads = bytes.Option(off::kRecentUploads);
  config.private_uploads = bytes.Option(off::kPrivateUploads);
  config.unused_option = bytes.Option(off::kUnusedOption);
  config.make_all_files = bytes.Option(off::kMakeAllFiles);
  config.keep_backups = bytes.Option(off::kKeepBackups);

  // Entries 9 to 12 have no pair: their numbers stay 0 and their texts empty.
  for (int k = 1; k <= 19; ++k) {
    if (!IsColourEntry(k)) continue;
    const std::size_t offset = ColourPairOffset(k);
    const auto i = static_cast<std::size_t>(k);
    config.fore_number[i] = bytes.Int16(offset);
    config.back_number[i] = bytes.Int16(offset + 2);
    config.fore_colour[i] = HexText(config.fore_number[i]);
    config.back_colour[i] = HexText(config.back_number[i]);
  }
  return config;
}

std::vector<std::string_view> OptionsOffInShortRecord(std::int64_t size) {
  namespace off = config_offset;
  // The options that a zero byte turns off.
  constexpr std::pair<std::size_t, std::string_view> kOnlyWhenYes[] = {
      {off::kMakeBulletin, "MakeBulletin"},
      {off::kMakeDirList, "MakeDirList"},
      {off::kTitleInclude, "TitleInclude"},
      {off::kMakeAllFiles, "MakeAllFiles"},
  };
  std::vector<std::string_view> names;
  for (const auto& [offset, name] : kOnlyWhenYes) {
    // A byte exists only when size is greater than its offset: a file of 106 bytes lacks
    // MakeBulletin at offset 106, one of 107 has it.
    if (size <= static_cast<std::int64_t>(offset)) names.push_back(name);
  }
  return names;
}

std::string ShortRecordFinding(std::string_view file_name, std::int64_t size) {
  if (size <= 0 || size >= static_cast<std::int64_t>(kConfigRecordSize)) return {};
  std::string line = std::string(file_name) + " is " + std::to_string(size) + " bytes, not the " +
                     std::to_string(kConfigRecordSize) +
                     " of a configuration record: the bytes it lacks read as zero";
  const std::vector<std::string_view> off = OptionsOffInShortRecord(size);
  if (!off.empty()) {
    line += ", which turns off ";
    for (std::size_t i = 0; i < off.size(); ++i) {
      // Joins the names as "A", "A and B" or "A, B and C".
      if (i > 0) line += i + 1 == off.size() ? " and " : ", ";
      line += off[i];
    }
  }
  // The first colour pair that is not whole, and every one after it.
  int first = 0;
  for (int k = 1; k <= 19 && first == 0; ++k) {
    // A pair counts as lost when its last byte is missing: at 160 bytes pair 1 ends at 158 and is
    // whole, pair 2 needs 162, so first is 2. Some pair is always found, as pair 19 needs all 214
    // bytes.
    if (IsColourEntry(k) && static_cast<std::int64_t>(ColourPairOffset(k)) + 4 > size) first = k;
  }
  line += off.empty() ? ", which sets " : ", and sets ";
  // Sizes up to 185 come here, 186 to 209 give 13 to 18 in the next branch, and 210 to 213 leave
  // pair 19 alone.
  if (first <= 8) {
    line += "colour pairs " + std::to_string(first) + " to 8 and 13 to 19 to 0";
  } else if (first < 19) {
    line += "colour pairs " + std::to_string(first) + " to 19 to 0";
  } else {
    line += "colour pair 19 to 0";
  }
  return line;
}

}  // namespace trelk
