#include "conference/new_files_sink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/config.h"
#include "fsys/file_system.h"
#include "support/board.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::CrLf;
using test_support::Escaped;
using test_support::ListingLine;
using test_support::TempDir;

std::string B(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
std::string R(int n, char c) { return std::string(static_cast<std::size_t>(n), c); }

// The test board's colours: entry 13 is 15 on 1, 14 is 14 on 1, and so on.
const std::string kFrame = "@X1F", kTitle = "@X1E", kPeriod = "@X1B", kNumbers = "@X1A",
                  kConference = "@X1C", kDescription = "@X1D", kLines = "@X17";
const std::string kTop = kFrame + "\xC9" + R(77, '\xCD') + "\xBB";
const std::string kBottom = kFrame + "\xC8" + R(77, '\xCD') + "\xBC";
const std::string kBar = "\xBA";

// The six head lines of "The Test Board" (14 characters: 31 and 32 blanks)
// and "Files new since MM-DD-YYYY" (26: 25 and 26 of code 196).
std::vector<std::string> Head(const std::string& since, const std::string& date,
                              const std::string& time) {
  return {
      kTop,
      kFrame + kBar + B(31) + kTitle + "The Test Board" + kFrame + B(32) + kBar,
      kFrame + "\xC7" + R(77, '\xC4') + "\xB6",
      kFrame + kBar + R(25, '\xC4') + kPeriod + "Files new since " + since + kFrame +
          R(26, '\xC4') + kBar,
      kFrame + kBar + B(18) + kNumbers + "Last Updated on: " + date + " at " + time + B(20) +
          kFrame + kBar,
      kBottom,
  };
}

// A directory's heading: its description from the left, the conference's
// title at the right.
std::vector<std::string> Heading(const std::string& description, const std::string& title) {
  const int gap = 77 - 2 - static_cast<int>(description.size() + title.size());
  return {"", kTop,
          kFrame + kBar + kDescription + " " + description + kConference + B(gap) + title + " " +
              kFrame + kBar,
          kBottom + kLines};
}

// The closing box around a text of the given fills.
std::vector<std::string> Closing(const std::string& text, int left, int right) {
  return {"", kTop, kFrame + kBar + B(left) + kNumbers + text + kFrame + B(right) + kBar, kBottom};
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

class NewFilesSinkTest : public ::testing::Test {
 protected:
  NewFilesSinkTest() : config(DecodeConfigRecord(test_support::ConfigRecordBytes({}))) {}

  // 12-18-2026 at 03:30:05.
  static ClockReading Moment(int year = 2026, int month = 12, int day = 18) {
    return ClockReading{year, month, day, 3, 30, 5, 0};
  }

  static void Conference(NewFilesSink& sink, int number, const std::string& name) {
    ConferenceStart conference;
    conference.number = number;
    conference.name = name;
    sink.BeginConference(conference);
  }

  // One directory's pass as the conference pass gives it: its lines (from
  // the first file line on) when the copy asks for them.
  static NewFilesCount Directory(NewFilesSink& sink, const std::string& description,
                                 const std::vector<std::string>& lines,
                                 DirectoryKind kind = DirectoryKind::kListed) {
    DirectoryOutcome outcome;
    outcome.kind = kind;
    outcome.description = description;
    outcome.found = true;
    if (CopiedLines* copied = sink.BeginCopy(outcome); copied != nullptr && !lines.empty()) {
      copied->FirstLine(lines.front());
      for (std::size_t i = 1; i < lines.size(); ++i) copied->Line(lines[i]);
      copied->EndOfLines();
    }
    sink.EndDirectory(outcome);
    return sink.last_directory();
  }

  void ExpectList(const std::string& expected) {
    const std::string actual = dir.Read("NEWFILES.TXT");
    if (actual == expected) return;
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    const std::size_t from = at < 60 ? 0 : at - 60;
    ADD_FAILURE() << "NEWFILES.TXT differs at byte " << at
                  << "\n  got:      " << Escaped(actual.substr(from, 160))
                  << "\n  expected: " << Escaped(expected.substr(from, 160));
  }

  TempDir dir;
  PosixDisk disk;
  FileSystem fs{disk, DriveMap{}, dir.path()};
  Configuration config;
};

// Which lines are new files: online file lines whose columns 24 to 31 hold
// a date of the window, from DAYS days before the run's date to one day
// after it.
TEST_F(NewFilesSinkTest, DateFieldsOfTheWindow) {
  struct Case {
    ClockReading run;
    int days;
    std::string line;
    bool listed;
  };
  const ClockReading dec18 = Moment();
  const ClockReading jan5 = Moment(2000, 1, 5);
  const ClockReading mar5 = Moment(2026, 3, 5);
  const ClockReading jul10 = Moment(2026, 7, 10);
  const ClockReading last = Moment(2079, 12, 31);
  const Case cases[] = {
      {dec18, 14, ListingLine("TODAY.ZIP", "10", "12-18-26", "the run's date"), true},
      {dec18, 14, ListingLine("FIRST.ZIP", "10", "12-04-26", "14 days before"), true},
      {dec18, 14, ListingLine("BEFORE.ZIP", "10", "12-03-26", "15 days before"), false},
      {dec18, 14, ListingLine("AHEAD.ZIP", "10", "12-19-26", "a clock a day ahead"), true},
      {dec18, 14, ListingLine("FUTURE.ZIP", "10", "12-20-26", "two days ahead"), false},
      {dec18, 14, ListingLine("OLD.ZIP", "10", "12-18-96", "1996"), false},
      {dec18, 14, ListingLine("FAR.ZIP", "10", "12-18-76", "2076"), false},
      {dec18, 1, ListingLine("YESTER.ZIP", "10", "12-17-26", "one day"), true},
      {dec18, 1, ListingLine("TWO.ZIP", "10", "12-16-26", "two days"), false},
      // The century rule across its turn: 99 is 1999, 00 is 2000.
      {jan5, 10, ListingLine("Y1999.ZIP", "10", "12-27-99", "1999"), true},
      {jan5, 10, ListingLine("Y1999B.ZIP", "10", "12-25-99", "1999, too early"), false},
      {jan5, 10, ListingLine("Y2000.ZIP", "10", "01-06-00", "2000"), true},
      {jan5, 10, ListingLine("Y1980.ZIP", "10", "01-05-80", "1980"), false},
      {last, 1, ListingLine("Y2079.ZIP", "10", "12-31-79", "2079"), true},
      {last, 1, ListingLine("Y2080.ZIP", "10", "01-01-80", "1980, not 2080"), false},
      // Status words and dates that do not read.
      {dec18, 14, ListingLine("TAPE.ZIP", "10", "OFF-LINE", "12-18-26"), false},
      {dec18, 14, ListingLine("GONE.ZIP", "10", "DELETED", "12-18-26"), false},
      {dec18, 14, ListingLine("BAD.ZIP", "10", "1X-18-26", "no date"), false},
      {dec18, 14, ListingLine("SLASH.ZIP", "10", "12/18/26", "no date"), false},
      {mar5, 14, ListingLine("FEB30.ZIP", "10", "02-30-26", "no such day"), false},
      {mar5, 14, ListingLine("MAR1.ZIP", "10", "03-01-26", "the window holds it"), true},
      // A month of one digit after a blank; a day of one digit does not read.
      {jul10, 14, ListingLine("JULY.ZIP", "10", " 7-04-26", "blank month digit"), true},
      {jul10, 14, ListingLine("LEFT.ZIP", "10", "7-04-26", "month pushed left"), false},
      {jul10, 14, ListingLine("DAY.ZIP", "10", "07- 4-26", "blank day digit"), false},
      // An 8-digit size from column 14 leaves the date in its place; one
      // that starts in column 15 pushes the date a column to the right.
      {dec18, 14, "BIG.ZIP      12345678  12-18-26  8 digits from 14", true},
      {dec18, 14, "PUSHED.ZIP    12345678  12-18-26  8 digits from 15", false},
      // Not file lines at all.
      {dec18, 14, " INDENT.ZIP       10  12-18-26  a blank first", false},
      {dec18, 14, "zebra.zip         10  12-18-26  z first", false},
      {dec18, 14, ListingLine("NODATE.ZIP", "10", "", ""), false},
  };
  for (const Case& c : cases) {
    NewFilesSink sink(fs, config, c.run, c.days);
    sink.BeginRun();
    Conference(sink, 1, "MAIN");
    const NewFilesCount count = Directory(sink, "Files", {c.line});
    sink.EndRun();
    EXPECT_EQ(count.files, c.listed ? 1 : 0) << c.line;
    EXPECT_EQ(dir.Read("NEWFILES.TXT").find(c.line + "\r\n") != std::string::npos, c.listed)
        << c.line;
  }
}

// A size counts as the tally reads it: columns 15 to 21 only.
TEST_F(NewFilesSinkTest, BytesAreTheTallysSizes) {
  NewFilesSink sink(fs, config, Moment(), 14);
  sink.BeginRun();
  Conference(sink, 1, "MAIN");
  const NewFilesCount count = Directory(
      sink, "Files",
      {"BIG.ZIP      12345678  12-18-26  8 digits", ListingLine("A", "1 234", "12-17-26", ""),
       ListingLine("B", "1,234", "12-17-26", ""), ListingLine("C", "", "12-17-26", "")});
  EXPECT_EQ(count.files, 4);
  EXPECT_EQ(count.bytes, 2345678 + 1234 + 1 + 0);
  sink.EndRun();
  EXPECT_EQ(sink.total().bytes, count.bytes);
}

// A new file brings the lines after it up to the next file line of any
// status, or the end of the listing: blank lines and separators too.
TEST_F(NewFilesSinkTest, DescriptionLinesFollowTheirFile) {
  const std::string new1 = ListingLine("NEW1.ZIP", "100", "12-10-26", "First new");
  const std::string old1 = ListingLine("OLD1.ZIP", "200", "01-10-91", "Old");
  const std::string gone = ListingLine("GONE.ZIP", "300", "DELETED", "Deleted");
  const std::string new2 = ListingLine("NEW2.ZIP", "400", "12-11-26", "Second new");
  const std::string tape = ListingLine("TAPE.ZIP", "500", "OFF-LINE", "Off-line");
  const std::string new3 = ListingLine("NEW3.ZIP", "600", "12-12-26", "Last one");
  NewFilesSink sink(fs, config, Moment(), 14);
  sink.BeginRun();
  Conference(sink, 1, "MAIN");
  Directory(sink, "Files",
            {new1, "  continued", B(31) + "| more", old1, "  old's own line", gone,
             "  deleted's line", new2, "", "---- a separator ----", tape, "  off-line's line", new3,
             "  to the end", "  of the listing"});
  // The next directory starts afresh: its first line is no continuation.
  Directory(sink, "More", {"  heading of its own", old1, "  not new"});
  sink.EndRun();
  ExpectList(CrLf(Join({
      Head("12-04-2026", "12-18-2026", "03:30:05"),
      Heading("Files", "MAIN Conference"),
      {new1, "  continued", B(31) + "| more", new2, "", "---- a separator ----", new3,
       "  to the end", "  of the listing"},
      Closing("3 new files, 1,100 bytes", 26, 27),
  })));
}

// The whole list: the operator's head file (up to its Ctrl-Z), the head,
// each directory with new files under its heading in the run's order, the
// recent uploads too, never the private uploads; the closing box; the end
// file.
TEST_F(NewFilesSinkTest, WholeListByteForByte) {
  dir.Write("NEWFILES.TKL",
            "New on the board\r\n\x1A"
            "saved after the mark");
  dir.Write("NEWFILES.END", "Happy downloading\r\n");
  dir.Write("NEWFILES.TXT", "last night's list\r\n");
  const std::string util = ListingLine("UTIL.ZIP", "1024", "12-17-26", "A utility");
  const std::string upload = ListingLine("UPLOAD.ZIP", "2048", "12-18-26", "An upload");
  const std::string secret = ListingLine("SECRET.ZIP", "4096", "12-18-26", "Private");
  const std::string game = ListingLine("GAME.ZIP", "12000", "12-05-26", "A game");
  NewFilesSink sink(fs, config, Moment(), 14);
  sink.BeginRun();
  Conference(sink, 1, "Main Board");
  EXPECT_EQ(Directory(sink, "Utilities                         ", {util, "  for DOS"}).files, 1);
  EXPECT_EQ(Directory(sink, "Old Stuff", {ListingLine("OLD.ZIP", "1", "05-05-95", "")}).files, 0);
  Directory(sink, "Main Board Recent Uploads", {upload}, DirectoryKind::kRecentUploads);
  EXPECT_EQ(
      Directory(sink, "Main Board Private Uploads", {secret}, DirectoryKind::kPrivateUploads).files,
      0);
  sink.EndConference({});
  Conference(sink, 2, "GAMES");
  Directory(sink, "Arcade", {game});
  sink.EndRun();
  EXPECT_EQ(sink.total().files, 3);
  EXPECT_EQ(sink.total().bytes, 1024 + 2048 + 12000);
  ExpectList(CrLf(Join({
      {"New on the board"},
      Head("12-04-2026", "12-18-2026", "03:30:05"),
      Heading("Utilities", "Main Board"),
      {util, "  for DOS"},
      Heading("Main Board Recent Uploads", "Main Board"),
      {upload},
      Heading("Arcade", "GAMES Conference"),
      {game},
      Closing("3 new files, 15,072 bytes", 26, 26),
      {"Happy downloading"},
  })));
}

// Nothing new: the list still has its head and its closing box.
TEST_F(NewFilesSinkTest, EmptyListKeepsItsHeadAndClosing) {
  NewFilesSink sink(fs, config, Moment(2026, 3, 1), 7);
  sink.BeginRun();
  Conference(sink, 1, "MAIN");
  Directory(sink, "Files", {ListingLine("OLD.ZIP", "1", "05-05-95", ""), "  line"});
  Directory(sink, "Empty", {});
  sink.EndRun();
  // 7 days before 03-01-2026 is 02-22-2026.
  ExpectList(CrLf(Join(
      {Head("02-22-2026", "03-01-2026", "03:30:05"), Closing("0 new files, 0 bytes", 28, 29)})));
}

// A run that stops before its end leaves last night's list and no temporary.
TEST_F(NewFilesSinkTest, StoppedRunKeepsTheOldList) {
  dir.Write("NEWFILES.TXT", "last night's list\r\n");
  {
    NewFilesSink sink(fs, config, Moment(), 14);
    sink.BeginRun();
    Conference(sink, 1, "MAIN");
    Directory(sink, "Files", {ListingLine("NEW.ZIP", "1", "12-18-26", "")});
  }
  EXPECT_EQ(dir.Read("NEWFILES.TXT"), "last night's list\r\n");
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string(), "NEWFILES.TXT");
  }
}

// Every box line is 79 characters wide without its colour codes, however
// long the names.
TEST_F(NewFilesSinkTest, BoxLinesStay79Wide) {
  config.board_title = R(40, 'T');
  NewFilesSink sink(fs, config, Moment(), 3650);
  sink.BeginRun();
  for (const std::string& name : {std::string(""), std::string("C"), R(13, 'N')}) {
    Conference(sink, 1, name);
    for (int length : {0, 1, 34, 60, 75, 76, 77, 90}) {
      Directory(sink, R(length, 'D'), {ListingLine("NEW.ZIP", "9999999", "12-18-26", "")});
    }
  }
  sink.EndRun();
  const std::string list = dir.Read("NEWFILES.TXT");
  std::size_t start = 0, boxes = 0;
  while (start < list.size()) {
    const std::size_t end = list.find("\r\n", start);
    std::string line = list.substr(start, end - start);
    start = end + 2;
    if (line.rfind("@X", 0) != 0) continue;
    for (std::size_t at; (at = line.find("@X")) != std::string::npos;) line.erase(at, 4);
    EXPECT_EQ(line.size(), 79u) << Escaped(line);
    ++boxes;
  }
  EXPECT_EQ(boxes, 6u + 3 * 8 * 3 + 3);
}

}  // namespace
}  // namespace trelk
