/*
 * Checks the text form of the configuration record in both directions: ConfigRecordText turns a
 * record into commented settings, and ApplyConfigText reads settings back over an old record. The
 * in-memory tests feed records or hand-written settings through that pair and compare bytes, shown
 * text, or the line and message of a refusal. A text with a bad line must leave the output record
 * as it was, so those tests preset it to a marker. The last tests run the trelk-config program on
 * files in a temporary directory, where init has to come first because show and a later write work
 * on the file it made.
 */
#include "base/config_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/config.h"
#include "fsys/disk.h"
#include "support/board.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::Escaped;
using test_support::TempDir;

// The bytes the system reads: all but the reserved fields 40-45 and 86-105.
bool IsReadByte(std::size_t offset) {
  // Both ranges are half-open: 46 and 106 are the first bytes read again after each reserved
  // stretch. Byte 106 is the MakeBulletin option, so an end one too high would hide a setting from
  // the round trip.
  return !(offset >= 40 && offset < 46) && !(offset >= 86 && offset < 106);
}

// The generator is taken by reference so that its state moves on; calls in a row give different
// records.
std::string RandomRecord(std::mt19937& random) {
  // The draw is made in int because the standard does not define this distribution for char types;
  // each number is then narrowed to one byte.
  std::uniform_int_distribution<int> byte(0, 255);
  std::string record(kConfigRecordSize, '\0');
  for (char& c : record) c = static_cast<char>(byte(random));
  return record;
}

// Records that stress the text: every kind of byte in the texts and options.
std::vector<std::string> SampleRecords() {
  std::vector<std::string> records;
  records.push_back(InitialConfigRecord());
  records.push_back(std::string(kConfigRecordSize, '\0'));
  records.push_back(std::string(kConfigRecordSize, ' '));
  records.push_back(std::string(kConfigRecordSize, '\xFF'));
  records.push_back(std::string(kConfigRecordSize, '"'));
  records.push_back(std::string(kConfigRecordSize, '{'));
  records.push_back(std::string(kConfigRecordSize, '#'));
  // Every byte value once, in the title, the paths and beyond.
  std::string all(kConfigRecordSize, ' ');
  // 7 and 256 share no factor, so no value comes twice within the record: offset 0 gets 3, offset
  // 36 gets 255, and offset 37 wraps round to 6.
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<char>((i * 7 + 3) % 256);
  records.push_back(all);
  std::string mixed = test_support::ConfigRecordBytes(test_support::ConfigValues{});
  // The new text is exactly 12 bytes long, so the offsets behind it do not move. It already
  // contains {7B}, the escape for an opening brace, so the brace itself has to be escaped or
  // reading would turn four characters into one.
  mixed.replace(0, 12, "  {7B} \"x\"\t\xC9");  // leading blanks, braces, quotes, a tab
  mixed[106] = 'y';                            // lower-case options are kept as they are
  mixed[149] = '\0';
  records.push_back(mixed);
  // A fixed seed gives the same records on each run of a build, so a failure can be repeated.
  std::mt19937 random(20260214);
  for (int i = 0; i < 300; ++i) records.push_back(RandomRecord(random));
  return records;
}

// A record goes to text and back over an unrelated old record. Using a different old record shows
// which bytes the text really carries: had the same record been used, a setting missing from the
// text would go unnoticed.
TEST(ConfigText, ShowThenWriteGivesBackEveryByteTheSystemReads) {
  std::mt19937 random(7);
  for (const std::string& record : SampleRecords()) {
    const std::string text = ConfigRecordText(record);
    // Written over a different old record: the reserved bytes are the old ones.
    const std::string old = RandomRecord(random);
    std::string written;
    ConfigTextError error;
    // ASSERT rather than EXPECT, because after a refusal there is no written record for the byte
    // checks below to look at.
    ASSERT_TRUE(ApplyConfigText(text, old, &written, &error))
        << "line " << error.line << ": " << error.message << "\n"
        << text;
    // The size is settled before the loop indexes up to the last byte.
    ASSERT_EQ(written.size(), kConfigRecordSize);
    for (std::size_t i = 0; i < kConfigRecordSize; ++i) {
      ASSERT_EQ(written[i], IsReadByte(i) ? record[i] : old[i])
          << "byte " << i << " of " << Escaped(record) << "\n"
          << text;
    }
    // The text of the written record is the same text.
    EXPECT_EQ(ConfigRecordText(written), text);
  }
}

TEST(ConfigText, ShowsEachSettingReadably) {
  test_support::ConfigValues values;
  // Byte 82 is é in code page 437 and comes out as UTF-8. Quotes and the opening brace are
  // escaped, as {22} and {7B}, since they delimit the value and start an escape; the closing brace
  // needs no escape and stays.
  values.board_title = "Caf\x82 \"Nine\" {live}";
  values.make_bulletin = 'y';
  values.keep_backups = 'N';
  // The colour code puts the background digit before the foreground one, while the value lists the
  // foreground first: 14 on 1 is shown as "14 1" and as @X1E.
  values.fore[2] = 14;
  values.back[2] = 1;
  // The field is 16 bits wide and shown unsigned, so -1 appears as 65535 and as FFFF in the code.
  // With background 16, hexadecimal 10, the code grows to @X10FFFF.
  values.fore[19] = -1;
  values.back[19] = 16;
  const std::string text = ConfigRecordText(test_support::ConfigRecordBytes(values));
  // Each entry is looked up as a piece of the whole text, so the order here does not matter.
  // Entries that end in a line break also pin the end of their line; the others check just its
  // beginning.
  for (std::string_view line : {
           "BoardTitle     = \"Café {22}Nine{22} {7B}live}\"\n",
           "DisplayPath    = \"DISPLAY\\\"\n",
           "MakeBulletin   = y       # on: the Bulletin of totals at BulletinPath (on only when "
           "Y)\n",
           "KeepBackups    = N       # off: the .BAK copy",
           "SpareOption    = \" \"     # held in the record; switches nothing\n",
           "Colour2        = 14 1    # @X1E yellow on blue; header files: the board title\n",
           "Colour19       = 65535 16 # @X10FFFF colour 65535 on colour 16;",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  // Entries 9 to 12 have no colour pair.
  EXPECT_EQ(text.find("Colour9"), std::string::npos);
}

// A record of 100 bytes is read as if zeros followed it. BulletinPath lies past byte 99 and so
// begins with escaped zeros, and colour pair 1 reads as black on black.
TEST(ConfigText, ShortRecordReadsAsZeroBytes) {
  const std::string text = ConfigRecordText(std::string(100, 'A'));
  EXPECT_NE(text.find("BulletinPath   = \"{00}{00}"), std::string::npos) << text;
  EXPECT_NE(text.find("Colour1        = 0 0     # @X00 black on black"), std::string::npos);
  std::string written;
  ConfigTextError error;
  ASSERT_TRUE(ApplyConfigText(text, std::string(100, 'A'), &written, &error));
  // The result has the full 214 bytes, 100 old and 114 new. Reserved bytes 86 to 99 come from the
  // old record, while 100 to 105 lie beyond its end and become zero.
  EXPECT_EQ(written, std::string(100, 'A') + std::string(114, '\0'));
}

TEST(ConfigText, SettingsLeftOutKeepTheirBytes) {
  const std::string old = InitialConfigRecord();
  std::string written;
  ConfigTextError error;
  // One text gathers the freedoms of the format: comment and empty lines, leading blanks, names in
  // any case, a CR before the line end, signed numbers, and a comment behind a value.
  ASSERT_TRUE(
      ApplyConfigText("# only two settings\n\n  makebulletin=n  \r\n"
                      "COLOUR14 = -1 +15 # comment\nboardtitle=\"\"\n",
                      old, &written, &error))
      << error.message;
  std::string expected = old;
  // The option letter is stored as typed; it is not raised to upper case.
  expected[106] = 'n';
  // Each colour is two bytes, low byte first: -1 is FF FF and 15 is 0F 00. The length of 4 must be
  // given, because the literal holds a zero byte at which a plain C string would end.
  expected.replace(ColourPairOffset(14), 4, "\xFF\xFF\x0F\x00", 4);
  // An empty title is stored as a field full of blanks, not as zeros.
  expected.replace(0, 40, std::string(40, ' '));
  EXPECT_EQ(Escaped(written), Escaped(expected));
  // The background 15 gives F and the foreground 65535 gives FFFF, hence five digits after @X.
  EXPECT_EQ(DecodeConfigRecord(written).ColourCode(14), "@XFFFFF");
}

TEST(ConfigText, RefusesTextThatCannotBeStored) {
  struct Case {
    std::string text;
    int line;
    // A fragment of the message is enough here; the tests further down compare whole messages.
    std::string_view message;
  } const cases[] = {
      {"BoardTitle = \"" + std::string(41, 'x') + "\"", 1,
       "41 characters long; it holds at most 40"},
      {"BoardTitle = \"" + std::string(40, 'x') + "\"\nDisplayPath = \"" + std::string(41, 'p') +
           "\"",
       2, "at most 40"},
      {"Colour1 = 65536 1", 1, "outside the 16-bit range"},
      {"Colour1 = 1 -32769", 1, "outside the 16-bit range"},
      {"Colour13 = 7", 1, "two whole numbers"},
      {"Colour9 = 7 1", 1, "unknown setting \"Colour9\""},
      {"# fine\nBoardTitel = \"x\"", 2, "unknown setting \"BoardTitel\""},
      {"\n\nMakeBulletin Y", 3, "no \"=\""},
      {"BoardTitle = MY BOARD", 1, "between double quotes"},
      {"BoardTitle = \"MY BOARD", 1, "no closing double quote"},
      {"BoardTitle = \"a{7G}\"", 1, "two hexadecimal digits"},
      {"BoardTitle = \"price 5\xE2\x82\xAC\"", 1, "not a character of code page 437"},
      {"BoardTitle = \"tab\there\"", 1, "control character: write it as {09}"},
      {"MakeBulletin = YES", 1, "expected Y or N (or a quoted text), not \"YES\""},
      {"MakeBulletin = \"YN\"", 1, "one character"},
      {"MakeBulletin =", 1, "one character"},
      {"MakeBulletin = Y\nKeepBackups = Y\nmakebulletin = N", 3, "set twice (first on line 1)"},
      {"Colour1 = 1 2 3", 1, "unexpected text after the value: 3"},
  };
  for (const Case& c : cases) {
    // The marker would be lost if a refused text wrote even part of a record.
    std::string record = "untouched";
    ConfigTextError error;
    EXPECT_FALSE(ApplyConfigText(c.text, InitialConfigRecord(), &record, &error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_NE(error.message.find(c.message), std::string::npos) << c.text << ": " << error.message;
    EXPECT_EQ(record, "untouched") << c.text;
  }
}

// Every bad line of a text is told at once, in order, each with its line;
// the good lines between them change nothing while any line is bad.
TEST(ConfigText, TellsEveryBadLineInOnePass) {
  const std::string text =
      "BoardTitle = \"FINE\"\n"
      "KeepBackup = N\n"
      "# a comment\n"
      "Colour3 = 70000 1\n"
      "MakeBulletin Y\n"
      "BoardTitle = \"AGAIN\"\n"
      "makebuletin = N\n"
      "Colour9 = 7 1\n";
  std::string record = "untouched";
  // The list starts with an entry that belongs to no line of the text, so the comparison fails if
  // errors are added to the list instead of replacing it.
  std::vector<ConfigTextError> errors = {{99, "stale"}};
  ASSERT_FALSE(ApplyConfigText(text, InitialConfigRecord(), &record, &errors));
  // As pairs in one vector, the number of errors, their order and their full wording are compared
  // in a single check.
  std::vector<std::pair<int, std::string>> told;
  for (const ConfigTextError& e : errors) told.emplace_back(e.line, e.message);
  EXPECT_EQ(told, (std::vector<std::pair<int, std::string>>{
                      {2, "unknown setting \"KeepBackup\" (did you mean KeepBackups?)"},
                      {4, "colour 70000 is outside the 16-bit range (0 to 65535, or -32768 to -1)"},
                      {5, "no \"=\": a setting is a name, \"=\" and its value"},
                      {6, "BoardTitle is set twice (first on line 1)"},
                      {7, "unknown setting \"makebuletin\" (did you mean MakeBulletin?)"},
                      {8, "unknown setting \"Colour9\""},
                  }));
  EXPECT_EQ(record, "untouched");
  // A good text clears the list.
  ASSERT_TRUE(ApplyConfigText("KeepBackups = N", InitialConfigRecord(), &record, &errors));
  EXPECT_TRUE(errors.empty());
  // The one-error form gives the first.
  ConfigTextError first;
  ASSERT_FALSE(ApplyConfigText(text, InitialConfigRecord(), &record, &first));
  EXPECT_EQ(first.line, 2);
}

// A misspelt name gets the setting it is nearest to, when one stands out.
TEST(ConfigText, SuggestsTheSettingAMisspeltNameMeant) {
  // Changed, dropped and swapped letters are tried. Colour9 is one character away from Colour1 to
  // Colour8 alike, so it gets no suggestion.
  struct Case {
    const char* name;
    const char* meant;  // "" for no suggestion
  } const cases[] = {
      {"KeepBackup", "KeepBackups"},
      {"keepbakcups", "KeepBackups"},
      {"BoardTitel", "BoardTitle"},
      {"BuletinPath", "BulletinPath"},
      {"PrivateUplaods", "PrivateUploads"},
      {"MakeAllFile", "MakeAllFiles"},
      {"Colur1", "Colour1"},
      {"Color14", "Colour14"},
      {"Colour9", ""},
      {"Colour20", ""},
      {"Title", ""},
      {"Backups", ""},
      {"KeepAllFiles", ""},
      {"BoardTitleBoardTitle", ""},
  };
  for (const Case& c : cases) {
    std::string record;
    ConfigTextError error;
    // The value Y would be wrong for a colour or a title, yet the message is about the name: an
    // unknown name is reported whatever its value.
    ASSERT_FALSE(
        ApplyConfigText(std::string(c.name) + " = Y", InitialConfigRecord(), &record, &error));
    // An empty meant string ends the message after the quoted name. The parentheses are needed
    // because + binds tighter than the conditional operator.
    const std::string expected = std::string("unknown setting \"") + c.name + "\"" +
                                 (*c.meant ? std::string(" (did you mean ") + c.meant + "?)" : "");
    EXPECT_EQ(error.message, expected);
  }
}

// Colours may be given by the names that show writes in its comments, in any
// case, with "on" between them; numbers and names mix.
TEST(ConfigText, ColourNamesAsShowWritesThem) {
  // Names of two words must be read whole: in "light grey dark grey", with no "on" between, the
  // split falls after the second word and gives 7 and 8.
  struct Case {
    const char* value;
    int fore, back;
  } const cases[] = {
      {"light cyan on blue", 11, 1},  {"Light Cyan  blue", 11, 1},
      {"YELLOW on 4", 14, 4},         {"7 on black", 7, 0},
      {"light grey dark grey", 7, 8}, {"white light magenta # a comment", 15, 13},
  };
  for (const Case& c : cases) {
    std::string record;
    ConfigTextError error;
    ASSERT_TRUE(ApplyConfigText(std::string("Colour2 = ") + c.value, InitialConfigRecord(), &record,
                                &error))
        << c.value << ": " << error.message;
    const Configuration config = DecodeConfigRecord(record);
    EXPECT_EQ(config.fore_number[2], c.fore) << c.value;
    EXPECT_EQ(config.back_number[2], c.back) << c.value;
  }
  // Every colour comment that show writes gives back its colours as a value.
  const std::string shown = ConfigRecordText(InitialConfigRecord());
  std::string named;
  // Searching with the line break in front finds the name only at the start of a line, not inside
  // a comment. The step of one moves past the match just handled.
  for (std::size_t pos = 0; (pos = shown.find("\nColour", pos)) != std::string::npos; ++pos) {
    const std::size_t end = shown.find('\n', pos + 1);
    const std::string line = shown.substr(pos + 1, end - pos - 1);
    const std::size_t code = line.find("# @X");
    // The search starts at the @, two characters into "# @X", so it finds the blank behind the
    // code. From "# @X1E yellow on blue; header files" the names are then what lies between that
    // blank and the semicolon, and the new line reads "Colour2 = yellow on blue" apart from
    // padding.
    const std::size_t names = line.find(' ', code + 2);
    named += line.substr(0, line.find('=')) + "= " +
             line.substr(names + 1, line.find(';') - names - 1) + "\n";
  }
  std::string record;
  ConfigTextError error;
  // The old record is all zeros, so colours that match afterwards must have come from the names.
  ASSERT_TRUE(ApplyConfigText(named, std::string(kConfigRecordSize, '\0'), &record, &error))
      << error.line << ": " << error.message << "\n"
      << named;
  for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 17, 18, 19}) {
    const std::size_t offset = ColourPairOffset(k);
    EXPECT_EQ(record.substr(offset, 4), InitialConfigRecord().substr(offset, 4)) << k;
  }
  // In turn: a name that does not exist, half of a two-word name, a missing second colour, and a
  // known name with more letters attached.
  for (const char* bad :
       {"Colour1 = purple 1", "Colour1 = light 1", "Colour1 = blue on", "Colour1 = blueish 1"}) {
    EXPECT_FALSE(ApplyConfigText(bad, InitialConfigRecord(), &record, &error)) << bad;
  }
}

// An option given as a word gets told what an option is.
TEST(ConfigText, OptionWordsAreRefusedWithWhatIsExpected) {
  for (const char* word : {"yes", "on", "no", "off", "true"}) {
    std::string record;
    ConfigTextError error;
    EXPECT_FALSE(ApplyConfigText(std::string("KeepBackups = ") + word, InitialConfigRecord(),
                                 &record, &error));
    // Searching backwards from position 0 can match at position 0 alone, so this tests how the
    // message begins and leaves its ending free.
    EXPECT_EQ(error.message.rfind(
                  "expected Y or N (or a quoted text), not \"" + std::string(word) + "\"", 0),
              0u)
        << error.message;
  }
}

TEST(ConfigText, InitialRecordIsASensibleBoard) {
  const Configuration config = DecodeConfigRecord(InitialConfigRecord());
  EXPECT_EQ(config.board_title, "MY BOARD");
  EXPECT_TRUE(config.MakeBulletin() && config.MakeDirList() && config.MakeAllFiles());
  EXPECT_TRUE(config.RecentUploads() && config.PrivateUploads() && config.KeepBackups());
  EXPECT_FALSE(config.TitleInclude());  // no TITLE file on a new board
  for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 17, 18, 19}) {
    // Four characters are @X and one digit for each colour, so both colours lie between 0 and 15.
    EXPECT_EQ(config.ColourCode(k).size(), 4u) << k;
    // Equal colours would make the text invisible on its background.
    EXPECT_NE(config.fore_number[static_cast<std::size_t>(k)],
              config.back_number[static_cast<std::size_t>(k)])
        << k;
  }
}

// The program itself, on files.
class ConfigTool : public ::testing::Test {
 protected:
  // The program runs inside the temporary directory, so the bare file names in the arguments mean
  // the files that dir reads and writes.
  test_support::ProgramResult Run(const std::vector<std::string>& args) {
    return test_support::RunProgram(test_support::BuiltProgram("trelk-config"), args, dir.path());
  }
  // The test framework builds a new fixture object for each test, so no test sees files left by
  // another.
  TempDir dir;
};

TEST_F(ConfigTool, InitShowWriteRoundTripOnDisk) {
  ASSERT_EQ(Run({"init", "TRELK.CNF"}).exit_status, 0);
  EXPECT_EQ(dir.Read("TRELK.CNF"), InitialConfigRecord());
  // A second init must refuse to overwrite the file unless --force is given.
  const auto again = Run({"init", "TRELK.CNF"});
  EXPECT_EQ(again.exit_status, 1);
  EXPECT_NE(again.err.find("exists"), std::string::npos) << again.err;
  EXPECT_EQ(Run({"init", "--force", "TRELK.CNF"}).exit_status, 0);

  // Reserved bytes and bytes past the record stay as they were.
  std::string old = InitialConfigRecord();
  // Six bytes replace six, which keeps the later offsets in place.
  old.replace(40, 6, "RESERV");
  old += "tail";
  dir.Write("TRELK.CNF", old);
  const auto shown = Run({"show", "TRELK.CNF"});
  ASSERT_EQ(shown.exit_status, 0) << shown.err;
  EXPECT_EQ(shown.out, ConfigRecordText(old));
  std::string edited = shown.out;
  // The 10 is the length of the old title with both quotes.
  edited.replace(edited.find("\"MY BOARD\""), 10, "\"NIGHT OWL BBS\"");
  dir.Write("settings.txt", edited);
  const auto written = Run({"write", "TRELK.CNF", "settings.txt"});
  ASSERT_EQ(written.exit_status, 0) << written.err;
  std::string expected = old;
  expected.replace(0, 40, test_support::Field("NIGHT OWL BBS", 40));
  // Only the title field may differ: the reserved bytes and the tail come through the write as
  // they were.
  EXPECT_EQ(Escaped(dir.Read("TRELK.CNF")), Escaped(expected));

  // A new file starts from the starting record.
  dir.Write("one.txt", "BoardTitle = \"NEW\"\n");
  ASSERT_EQ(Run({"write", "NEW.CNF", "one.txt"}).exit_status, 0);
  EXPECT_EQ(DecodeConfigRecord(dir.Read("NEW.CNF")).board_title, "NEW");
  // The text sets the title alone, so this option has to come from the starting record.
  EXPECT_TRUE(DecodeConfigRecord(dir.Read("NEW.CNF")).MakeAllFiles());
}

TEST_F(ConfigTool, RefusedTextLeavesTheFileUntouched) {
  const std::string old = InitialConfigRecord() + "x";
  dir.Write("TRELK.CNF", old);
  // The first line is valid, so the check below also shows that it is not applied on its own.
  dir.Write("bad.txt", "MakeBulletin = N\nColour3 = 70000 1\n");
  const auto result = Run({"write", "TRELK.CNF", "bad.txt"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "trelk-config: bad.txt line 2: colour 70000 is outside the 16-bit range (0 to 65535, "
            "or -32768 to -1); TRELK.CNF not changed\n");
  EXPECT_EQ(dir.Read("TRELK.CNF"), old);
  // No temporary is left beside it.
  PosixDisk disk;
  std::vector<std::string> names;
  ASSERT_EQ(disk.ListDirectory(dir.path(), &names), 0);
  // A directory gives its names in no fixed order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"TRELK.CNF", "bad.txt"}));

  EXPECT_EQ(Run({"show", "MISSING.CNF"}).exit_status, 1);
  // Status 2 marks an unknown command, 1 a command that could not be carried out.
  EXPECT_EQ(Run({"frob", "TRELK.CNF"}).exit_status, 2);
}

}  // namespace
}  // namespace trelk
