// The configuration decode on any record, of any length.
//
// Properties beyond "no crash, no sanitizer report":
//  - a short record decodes as if padded with zero bytes, and bytes past 214
//    are not read;
//  - the file read through ReadConfiguration decodes as the bytes do;
//  - the title has at most 40 characters and no trailing blank, the two
//    paths exactly 40; option bytes are upper-cased a to z only;
//  - every colour entry's code is "@X", its back and fore hex texts; an entry
//    outside 0..19 fails with code 9.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/config.h"
#include "base/text_rules.h"
#include "fsys/failure.h"
#include "fsys/file_system.h"
#include "fuzz_support.h"
#include "run/run.h"

namespace trelk::fuzz {
namespace {

bool SameConfiguration(const Configuration& a, const Configuration& b) {
  return a.board_title == b.board_title && a.display_path == b.display_path &&
         a.bulletin_path == b.bulletin_path && a.make_bulletin == b.make_bulletin &&
         a.make_dir_list == b.make_dir_list && a.title_include == b.title_include &&
         a.recent_uploads == b.recent_uploads && a.private_uploads == b.private_uploads &&
         a.unused_option == b.unused_option && a.make_all_files == b.make_all_files &&
         a.keep_backups == b.keep_backups && a.fore_number == b.fore_number &&
         a.back_number == b.back_number && a.fore_colour == b.fore_colour &&
         a.back_colour == b.back_colour;
}

char UpperOption(std::string_view record, std::size_t offset) {
  const auto c = offset < record.size() ? static_cast<unsigned char>(record[offset]) : 0u;
  return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
}

void RunOne(std::string_view record) {
  const Configuration config = DecodeConfigRecord(record);

  std::string padded(record.substr(0, kConfigRecordSize));
  padded.resize(kConfigRecordSize, '\0');
  Check(SameConfiguration(DecodeConfigRecord(padded), config), "a short record reads zeros");

  Check(config.board_title.size() <= config_offset::kTitleWidth, "title width");
  Check(config.board_title.empty() || config.board_title.back() != ' ', "title trimmed");
  Check(config.board_title == TrimRight(padded.substr(0, config_offset::kTitleWidth)),
        "title is the first 40 bytes");
  Check(config.display_path == padded.substr(config_offset::kDisplayPath, 40), "display path");
  Check(config.bulletin_path == padded.substr(config_offset::kBulletinPath, 40), "bulletin path");
  Check(config.make_bulletin == UpperOption(record, config_offset::kMakeBulletin) &&
            config.make_all_files == UpperOption(record, config_offset::kMakeAllFiles) &&
            config.keep_backups == UpperOption(record, config_offset::kKeepBackups),
        "options upper-cased");
  Check(config.KeepBackups() == (config.keep_backups != 'N'), "KeepBackups unless N");
  Check(config.MakeAllFiles() == (config.make_all_files == 'Y'), "MakeAllFiles only Y");

  for (int k = 0; k <= 19; ++k) {
    const auto i = static_cast<std::size_t>(k);
    if (IsColourEntry(k)) {
      const std::size_t at = ColourPairOffset(k);
      const auto fore = static_cast<std::int16_t>(
          static_cast<std::uint16_t>(static_cast<unsigned char>(padded[at]) |
                                     static_cast<unsigned char>(padded[at + 1]) << 8));
      Check(config.fore_number[i] == fore, "colour numbers low byte first");
      Check(config.ColourCode(k) ==
                "@X" + HexText(config.back_number[i]) + HexText(config.fore_number[i]),
            "ColourCode is back then fore");
    } else {
      Check(config.fore_number[i] == 0 && config.back_colour[i].empty(), "no pair, no colour");
      (void)config.ColourCode(k);
    }
  }
  for (const int k : {-1, 20}) {
    try {
      (void)config.ColourCode(k);
      Broken("a colour entry outside 0..19 must fail");
    } catch (const Failure& failure) {
      Check(failure.code() == kSubscriptOutOfRange, "colour entry out of range: code 9");
    }
  }

  // The same bytes as the board's file.
  const ScratchDir& scratch = ScratchDir::Get();
  scratch.Clear();
  scratch.Write("TRELK.CNF", record);
  SandboxDisk disk(scratch.path(), scratch.path());
  const FileSystem fs(disk, DriveMap{}, scratch.path());
  Check(SameConfiguration(ReadConfiguration(fs, "TRELK.CNF"), config), "the file decodes alike");
}

}  // namespace
}  // namespace trelk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trelk::fuzz::RunOne(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
