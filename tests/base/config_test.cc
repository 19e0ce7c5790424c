/*
 * Checks how a 214-byte configuration record is decoded into texts, one-letter options and colour
 * pairs, and what is reported when the file is shorter. The tests build records with RecordBuilder
 * at fixed offsets, change or cut them, and compare the decoded fields with plain values or,
 * through ExpectSameDecoding, with a second decoding. Options lie between bytes 106 and 153, and
 * the colour pairs run from 154 to the end.
 */
#include "base/config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fsys/failure.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::Escaped;

// A record built field by field from the byte table, so that a wrong offset
// in the decoder shows as a wrong value.
struct RecordBuilder {
  // Starts as zero bytes, so a field that a test leaves unset reads as zero, not as blanks.
  std::string bytes = std::string(kConfigRecordSize, '\0');

  // Fills exactly width bytes: shorter text gets blanks, longer text is cut. A field inside the
  // record thus never changes its length, and later offsets hold. "The Board" at width 40 gets 31
  // blanks.
  RecordBuilder& Text(std::size_t offset, std::string_view text, std::size_t width) {
    std::string field(text);
    field.resize(width, ' ');
    bytes.replace(offset, width, field);
    return *this;
  }
  RecordBuilder& Byte(std::size_t offset, char c) {
    bytes[offset] = c;
    return *this;
  }
  RecordBuilder& Int16(std::size_t offset, int value) {
    // Low byte first, negative numbers in two's complement: 0x305 is stored as 05 03 and -1 as FF
    // FF.
    const auto u = static_cast<unsigned>(value) & 0xFFFFu;
    bytes[offset] = static_cast<char>(u & 0xFFu);
    bytes[offset + 1] = static_cast<char>(u >> 8);
    return *this;
  }
  RecordBuilder& Pair(std::size_t offset, int fore, int back) {
    return Int16(offset, fore).Int16(offset + 2, back);
  }
};

// Every option byte set, every colour pair distinct: fore k, back 0x40 + k.
RecordBuilder FullRecord() {
  RecordBuilder r;
  // Each option with an effect is set against its default: Y where a blank means off, N at bytes
  // 149, 150 and 153, where a blank means on. A decoder that ignored one of them would be caught.
  r.Text(0, "The Board", 40)
      .Text(40, "RSRVD!", 6)
      .Text(46, "C:\\BBS\\DISP\\", 40)
      .Text(86, "reserved area twenty", 20)
      .Byte(106, 'Y')
      .Text(107, "C:\\BBS\\BULLET1", 40)
      .Byte(147, 'Y')
      .Byte(148, 'Y')
      .Byte(149, 'N')
      .Byte(150, 'N')
      .Byte(151, 'Y')
      .Byte(152, 'Y')
      .Byte(153, 'N');
  // Entries 9 to 12 have no bytes: entry 8 lies at 182 to 185 and entry 13 follows at 186. Entry
  // 19 ends at 213, the record's last byte.
  for (int k = 1; k <= 8; ++k) r.Pair(154 + 4 * static_cast<std::size_t>(k - 1), k, 0x40 + k);
  for (int k = 13; k <= 19; ++k) r.Pair(186 + 4 * static_cast<std::size_t>(k - 13), k, 0x40 + k);
  return r;
}

// All decoded fields equal (the unused option byte only when asked).
void ExpectSameDecoding(const Configuration& a, const Configuration& b, bool with_unused,
                        const std::string& context) {
  SCOPED_TRACE(context);
  EXPECT_EQ(Escaped(a.board_title), Escaped(b.board_title));
  EXPECT_EQ(Escaped(a.display_path), Escaped(b.display_path));
  EXPECT_EQ(Escaped(a.bulletin_path), Escaped(b.bulletin_path));
  EXPECT_EQ(a.make_bulletin, b.make_bulletin);
  EXPECT_EQ(a.make_dir_list, b.make_dir_list);
  EXPECT_EQ(a.title_include, b.title_include);
  EXPECT_EQ(a.recent_uploads, b.recent_uploads);
  EXPECT_EQ(a.private_uploads, b.private_uploads);
  EXPECT_EQ(a.make_all_files, b.make_all_files);
  EXPECT_EQ(a.keep_backups, b.keep_backups);
  // Only the test of byte 151 passes false, because there the byte itself differs.
  if (with_unused) {
    EXPECT_EQ(a.unused_option, b.unused_option);
  }
  for (int k = 1; k <= 19; ++k) {
    if (!IsColourEntry(k)) continue;
    EXPECT_EQ(a.ColourCode(k), b.ColourCode(k)) << "entry " << k;
  }
}

TEST(ConfigRecord, DecodesEveryField) {
  const Configuration c = DecodeConfigRecord(FullRecord().bytes);
  EXPECT_EQ(c.board_title, "The Board");
  // Paths keep their padding, here 12 characters and 28 blanks, while the title above has lost its
  // own.
  EXPECT_EQ(c.display_path, "C:\\BBS\\DISP\\" + std::string(28, ' '));
  EXPECT_EQ(c.bulletin_path, "C:\\BBS\\BULLET1" + std::string(26, ' '));
  EXPECT_TRUE(c.MakeBulletin());
  EXPECT_TRUE(c.MakeDirList());
  EXPECT_TRUE(c.TitleInclude());
  EXPECT_FALSE(c.RecentUploads());
  EXPECT_FALSE(c.PrivateUploads());
  EXPECT_TRUE(c.MakeAllFiles());
  EXPECT_FALSE(c.KeepBackups());
  for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 17, 18, 19}) {
    SCOPED_TRACE(k);
    const auto i = static_cast<std::size_t>(k);
    EXPECT_EQ(c.fore_number[i], k);
    EXPECT_EQ(c.back_number[i], 0x40 + k);
  }
  // Spot checks of the hexadecimal texts and codes.
  EXPECT_EQ(c.fore_colour[1], "1");
  EXPECT_EQ(c.back_colour[1], "41");
  // A code is "@X", the background, then the foreground: 41 and 1 for entry 1. Entry 19 has 0x13
  // on 0x53, which gives "@X5313".
  EXPECT_EQ(c.ColourCode(1), "@X411");
  EXPECT_EQ(c.ColourCode(13), "@X4DD");
  EXPECT_EQ(c.ColourCode(19), "@X5313");
}

TEST(ConfigRecord, ColourPairOffsets) {
  const struct {
    int k;
    std::size_t offset;
  } cases[] = {{1, 154}, {2, 158}, {8, 182}, {13, 186}, {14, 190}, {19, 210}};
  for (const auto& c : cases) EXPECT_EQ(ColourPairOffset(c.k), c.offset) << c.k;
  for (int k : {0, 9, 12, 20}) {
    EXPECT_FALSE(IsColourEntry(k));
    EXPECT_THROW(ColourPairOffset(k), Failure) << k;
  }
}

TEST(ConfigRecord, LowerCaseOptionsActAsUpperCase) {
  RecordBuilder r;
  r.Byte(106, 'y').Byte(147, 'y').Byte(148, 'y').Byte(149, 'n').Byte(150, 'n').Byte(152, 'y').Byte(
      153, 'n');
  const Configuration c = DecodeConfigRecord(r.bytes);
  // The stored letter itself is upper-cased, not only the accessor's answer.
  EXPECT_EQ(c.make_bulletin, 'Y');
  EXPECT_EQ(c.keep_backups, 'N');
  EXPECT_TRUE(c.MakeBulletin());
  EXPECT_TRUE(c.MakeDirList());
  EXPECT_TRUE(c.TitleInclude());
  EXPECT_TRUE(c.MakeAllFiles());
  EXPECT_FALSE(c.RecentUploads());
  EXPECT_FALSE(c.PrivateUploads());
  EXPECT_FALSE(c.KeepBackups());
}

TEST(ConfigRecord, UpperCasingTouchesOnlyLettersAToZ) {
  // 0xE4 (a CP437 letter) and '{' (just past 'z') stay as they are.
  const struct {
    char in, out;
  } cases[] = {{'a', 'A'}, {'z', 'Z'}, {'{', '{'}, {'`', '`'}, {'\xE4', '\xE4'}, {'1', '1'}};
  // Clearing bit 0x20 without a range check would turn '{' into '[' and 0xE4 into 0xC4. The
  // backquote lies just before 'a'.
  for (const auto& c : cases) {
    const Configuration config = DecodeConfigRecord(RecordBuilder().Byte(106, c.in).bytes);
    EXPECT_EQ(config.make_bulletin, c.out) << Escaped(std::string(1, c.in));
  }
}

TEST(ConfigRecord, BlankZeroOrOtherOptionBytesGiveTheDefaults) {
  // Bytes that are neither Y nor N leave four options off and three on, so the first group has to
  // be tested for Y and the second for not being N.
  for (char b : {' ', '\0', 'X', 'm'}) {
    SCOPED_TRACE(Escaped(std::string(1, b)));
    RecordBuilder r;
    for (int offset : {106, 147, 148, 149, 150, 151, 152, 153}) {
      r.Byte(static_cast<std::size_t>(offset), b);
    }
    const Configuration c = DecodeConfigRecord(r.bytes);
    EXPECT_FALSE(c.MakeBulletin());
    EXPECT_FALSE(c.MakeDirList());
    EXPECT_FALSE(c.TitleInclude());
    EXPECT_FALSE(c.MakeAllFiles());
    EXPECT_TRUE(c.RecentUploads());
    EXPECT_TRUE(c.PrivateUploads());
    EXPECT_TRUE(c.KeepBackups());
  }
}

TEST(ConfigRecord, ColourTextsAreHexadecimalWithoutLeadingZeros) {
  // The numbers are spelled as unsigned 16-bit values, so -1 gives "FFFF". Each part is only as
  // long as its digits need, so the length of a code varies: 14 on 1 takes four characters, 16 on
  // 0 takes five.
  const struct {
    int fore, back;
    const char* fore_text;
    const char* back_text;
    const char* code;
  } cases[] = {
      {14, 1, "E", "1", "@X1E"},    {7, 1, "7", "1", "@X17"},
      {16, 0, "10", "0", "@X010"},  // five characters
      {15, 16, "F", "10", "@X10F"}, {-1, 255, "FFFF", "FF", "@XFFFFFF"},
      {0, 0, "0", "0", "@X00"},     {0x1234, 0xABC, "1234", "ABC", "@XABC1234"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const Configuration config =
        DecodeConfigRecord(RecordBuilder().Pair(ColourPairOffset(3), c.fore, c.back).bytes);
    EXPECT_EQ(config.fore_colour[3], c.fore_text);
    EXPECT_EQ(config.back_colour[3], c.back_text);
    EXPECT_EQ(config.ColourCode(3), c.code);
  }
}

TEST(ConfigRecord, HundredByteFileReadsTheRestAsZeroBytes) {
  const std::string full = FullRecord().bytes;
  // The cut falls in the reserved bytes 86 to 105: the title and the display path are whole, and
  // everything from byte 106 on is missing. The bulletin path still comes out 40 long, as zero
  // bytes and not blanks.
  const Configuration c = DecodeConfigRecord(full.substr(0, 100));
  EXPECT_EQ(c.board_title, "The Board");
  EXPECT_EQ(c.display_path, "C:\\BBS\\DISP\\" + std::string(28, ' '));
  EXPECT_EQ(c.bulletin_path, std::string(40, '\0'));
  EXPECT_EQ(c.make_bulletin, '\0');
  EXPECT_FALSE(c.MakeBulletin());
  EXPECT_FALSE(c.MakeDirList());
  EXPECT_FALSE(c.TitleInclude());
  EXPECT_FALSE(c.MakeAllFiles());
  EXPECT_TRUE(c.RecentUploads());
  EXPECT_TRUE(c.PrivateUploads());
  EXPECT_TRUE(c.KeepBackups());
  for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 17, 18, 19}) {
    const auto i = static_cast<std::size_t>(k);
    EXPECT_EQ(c.fore_colour[i], "0") << k;
    EXPECT_EQ(c.back_colour[i], "0") << k;
    EXPECT_EQ(c.ColourCode(k), "@X00") << k;
  }
}

TEST(ConfigRecord, BoardTitleLosesTrailingBlanksOnly) {
  // Texts with a zero byte are built with their length, since a plain literal would end at that
  // byte. For "AB", a blank and a zero, trimming takes the 36 blanks of padding and stops at the
  // zero.
  const struct {
    std::string field;  // padded to 40 with blanks
    std::string title;
  } cases[] = {
      {"", ""},  // 40 blanks
      {"  Two Leading", "  Two Leading"},
      {std::string("AB\0", 3), std::string("AB\0", 3)},    // a zero byte stays
      {std::string("AB \0", 4), std::string("AB \0", 4)},  // blank before it too
      {"Tab\t", "Tab\t"},
      {std::string(40, 'W'), std::string(40, 'W')},
  };
  for (const auto& c : cases) {
    const Configuration config = DecodeConfigRecord(RecordBuilder().Text(0, c.field, 40).bytes);
    EXPECT_EQ(Escaped(config.board_title), Escaped(c.title));
  }
  // A title field of zero bytes (a short file) is 40 zero bytes, not empty.
  EXPECT_EQ(DecodeConfigRecord("").board_title, std::string(40, '\0'));
}

TEST(ConfigRecord, OptionByte151HasNoEffect) {
  const Configuration base = DecodeConfigRecord(FullRecord().bytes);
  for (char b : {'Y', 'N', 'y', '\0', ' ', '\xFF'}) {
    const Configuration c = DecodeConfigRecord(FullRecord().Byte(151, b).bytes);
    ExpectSameDecoding(c, base, false, "byte 151 = " + Escaped(std::string(1, b)));
  }
}

TEST(ConfigRecord, ReservedBytesAreNotRead) {
  const Configuration base = DecodeConfigRecord(FullRecord().bytes);
  // Each byte is changed alone, so a failure names the offset that was read. None of them holds Q
  // beforehand, so each write is a real change.
  for (std::size_t offset = 40; offset < 46; ++offset) {
    ExpectSameDecoding(DecodeConfigRecord(FullRecord().Byte(offset, 'Q').bytes), base, true,
                       "offset " + std::to_string(offset));
  }
  for (std::size_t offset = 86; offset < 106; ++offset) {
    ExpectSameDecoding(DecodeConfigRecord(FullRecord().Byte(offset, 'Q').bytes), base, true,
                       "offset " + std::to_string(offset));
  }
}

TEST(ConfigRecord, EveryTruncationReadsAsZeroBytes) {
  const std::string full = FullRecord().bytes;
  // Both ends count: 0 is an empty file and 214 the whole record. A cut through a path still has
  // to give 40 bytes.
  for (std::size_t n = 0; n <= kConfigRecordSize; ++n) {
    const std::string prefix = full.substr(0, n);
    const Configuration short_file = DecodeConfigRecord(prefix);
    const Configuration padded =
        DecodeConfigRecord(prefix + std::string(kConfigRecordSize - n, '\0'));
    ExpectSameDecoding(short_file, padded, true, "length " + std::to_string(n));
    EXPECT_EQ(short_file.display_path.size(), 40u);
    EXPECT_EQ(short_file.bulletin_path.size(), 40u);
  }
  // Files ending inside pair 1 (fore 0x305, back 0x102): the low byte of an
  // integer without its high byte.
  const std::string pair = FullRecord().Pair(154, 0x305, 0x102).bytes;
  // Of the pair only byte 154 is left, 05, so the foreground is 5 and the background 0.
  const Configuration cut155 = DecodeConfigRecord(pair.substr(0, 155));
  EXPECT_EQ(cut155.ColourCode(1), "@X05");
  // Bytes 154 to 156 are left, 05 03 02: the foreground is whole, 0x305, and the background is its
  // low byte alone, 2.
  const Configuration cut157 = DecodeConfigRecord(pair.substr(0, 157));
  EXPECT_EQ(cut157.ColourCode(1), "@X2305");
  EXPECT_EQ(cut157.keep_backups, 'N');
  // Bytes after the record are ignored.
  ExpectSameDecoding(DecodeConfigRecord(full + std::string(50, 'y')), DecodeConfigRecord(full),
                     true, "longer file");
}

TEST(ConfigRecord, ColourCodeOfAnEntryOutsideTheTableFails) {
  const Configuration c = DecodeConfigRecord(FullRecord().bytes);
  for (int k : {-1, 20}) {
    try {
      (void)c.ColourCode(k);
      // Reached only when the call returns; the loop then still tries the next entry.
      ADD_FAILURE() << "no failure for entry " << k;
    } catch (const Failure& f) {
      EXPECT_EQ(f.code(), kSubscriptOutOfRange);
    }
  }
}

// A record file shorter than the record: which options its missing bytes
// turn off, and the line that says so.
TEST(ShortRecordFinding, NamesTheOptionsTurnedOffAndTheColours) {
  // An option is listed when its byte is missing and zero turns it off. A file of 106 bytes lacks
  // byte 106, MakeBulletin; one of 107 has it. At 150 bytes PrivateUploads and KeepBackups are
  // missing too, but zero leaves them on, so only MakeAllFiles is named.
  const struct {
    std::int64_t size;
    std::string finding;  // after "TRELK.CNF is N bytes, not the 214 of a ... read as zero"
  } cases[] = {
      {1,
       ", which turns off MakeBulletin, MakeDirList, TitleInclude and MakeAllFiles, and sets "
       "colour pairs 1 to 8 and 13 to 19 to 0"},
      {106,
       ", which turns off MakeBulletin, MakeDirList, TitleInclude and MakeAllFiles, and sets "
       "colour pairs 1 to 8 and 13 to 19 to 0"},
      {107,
       ", which turns off MakeDirList, TitleInclude and MakeAllFiles, and sets colour pairs "
       "1 to 8 and 13 to 19 to 0"},
      {150, ", which turns off MakeAllFiles, and sets colour pairs 1 to 8 and 13 to 19 to 0"},
      {153, ", which sets colour pairs 1 to 8 and 13 to 19 to 0"},
      {158, ", which sets colour pairs 2 to 8 and 13 to 19 to 0"},
      {187, ", which sets colour pairs 13 to 19 to 0"},
      {190, ", which sets colour pairs 14 to 19 to 0"},
      {212, ", which sets colour pair 19 to 0"},
  };
  // A colour pair is listed as soon as one of its four bytes is missing: 187 bytes hold just the
  // first byte of pair 13, 190 hold all of it, so the list then starts at 14.
  for (const auto& c : cases) {
    EXPECT_EQ(ShortRecordFinding("TRELK.CNF", c.size),
              "TRELK.CNF is " + std::to_string(c.size) +
                  " bytes, not the 214 of a configuration record: the bytes it lacks read as "
                  "zero" +
                  c.finding);
    // What the decoder makes of such a file agrees.
    const Configuration config =
        DecodeConfigRecord(std::string(static_cast<std::size_t>(c.size), 'Y'));
    // The file decoded above is all Y, so one of these four options can be off there only because
    // its byte is missing, and the list has to say the same.
    const std::vector<std::string_view> off = OptionsOffInShortRecord(c.size);
    const auto turned_off = [&](std::string_view name) {
      return std::find(off.begin(), off.end(), name) != off.end();
    };
    EXPECT_EQ(config.MakeBulletin(), !turned_off("MakeBulletin")) << c.size;
    EXPECT_EQ(config.MakeDirList(), !turned_off("MakeDirList")) << c.size;
    EXPECT_EQ(config.TitleInclude(), !turned_off("TitleInclude")) << c.size;
    EXPECT_EQ(config.MakeAllFiles(), !turned_off("MakeAllFiles")) << c.size;
  }
  // A whole record, a longer file and an empty one (no configuration at all)
  // are no finding.
  for (const std::int64_t size : {214, 300, 0}) {
    EXPECT_EQ(ShortRecordFinding("TRELK.CNF", size), "") << size;
    // For size 0 only the finding is compared, not the list of options.
    if (size > 0) {
      EXPECT_TRUE(OptionsOffInShortRecord(size).empty()) << size;
    }
  }
}

}  // namespace
}  // namespace trelk
