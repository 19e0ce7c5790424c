#include "report/run_record.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "report/run_figures.h"

namespace trelk {
namespace {

using Json = nlohmann::json;

RunRecordDirectory Directory(std::string description, std::string listing) {
  RunRecordDirectory d;
  d.number = 1;
  d.description = std::move(description);
  d.listing = std::move(listing);
  d.header = "C:\\FILES\\TRELK\\A.TKL";
  d.state = "counted";
  return d;
}

// Board text in code page 437 (accents, box characters, control codes,
// quotes and backslashes) comes out as UTF-8 in valid JSON, and reads back
// as the characters the board shows.
TEST(RunRecordJson, BoardTextIsUtf8AndEscaped) {
  RunRecord summary;
  summary.configuration = "TRELK.CNF";
  RunRecordConference conference;
  conference.number = 2;
  conference.name = "Caf\x82 \"Bob's\" \\ \xCD\xCD";
  conference.flag = 'Y';
  conference.directories.push_back(Directory("Tab\there \x01 \x9B", "C:\\FILES\\A\x8E.LST"));
  conference.directories.back().listing_host = std::string("/srv/bbs/FILES/A\x8E.LST");
  conference.directories.back().backup = "C:\\FILES\\A\x8E.LST.BAK";
  summary.conferences.push_back(conference);
  RunRecordOutput output;
  output.dos_path = "C:\\FILES\\A\x8E.LST";
  output.host_path = "/srv/bbs/files/a\xC3\xA9.lst";  // already UTF-8 on the host
  output.size = 12;
  summary.outputs.push_back(output);

  const std::string text = RunRecordJson(summary);
  ASSERT_EQ(text.back(), '\n');
  const Json json = Json::parse(text);
  const Json& c = json["conferences"][0];
  EXPECT_EQ(c["name"], "Café \"Bob's\" \\ ══");
  EXPECT_EQ(c["flag"], "Y");
  const Json& d = c["directories"][0];
  EXPECT_EQ(d["description"], "Tab○here ☺ ¢");
  EXPECT_EQ(d["listing"], "C:\\FILES\\AÄ.LST");
  EXPECT_EQ(d["listing_host"], "/srv/bbs/FILES/AÄ.LST");  // not UTF-8: as code page 437
  EXPECT_EQ(d["backup"], "C:\\FILES\\AÄ.LST.BAK");
  EXPECT_EQ(json["outputs"][0]["host_path"], "/srv/bbs/files/aé.lst");
  // No raw control byte reaches the text.
  for (char ch : text) EXPECT_TRUE(static_cast<unsigned char>(ch) >= 32 || ch == '\n') << text;
}

TEST(RunRecordJson, KeysInOrderAndNulls) {
  RunRecord summary;
  summary.started = ClockReading{1994, 3, 7, 21, 5, 9, 0, 3600};
  summary.finished = ClockReading{1994, 3, 7, 21, 6, 0, 0, 3600};
  summary.seconds = 51.23456;
  summary.exit_status = 0;
  summary.configuration = "TRELKWEST.CNF";
  RunRecordConference conference;
  conference.directories.push_back(Directory("Missing", "C:\\NONE.LST"));
  conference.directories.back().state = "missing";
  summary.conferences.push_back(conference);
  const Json json = Json::parse(RunRecordJson(summary));

  // The text keeps the keys in the schema's order.
  const std::string text = RunRecordJson(summary);
  std::size_t at = 0;
  for (const char* key : {"\"schema\"", "\"version\"", "\"started\"", "\"finished\"", "\"seconds\"",
                          "\"exit_status\"", "\"failure\"", "\"configuration\"", "\"options\"",
                          "\"conferences\"", "\"totals\"", "\"outputs\""}) {
    const std::size_t found = text.find(key);
    ASSERT_NE(found, std::string::npos) << key;
    EXPECT_GT(found, at) << key << " out of order";
    at = found;
  }
  EXPECT_EQ(json.size(), 12u);
  EXPECT_EQ(json["schema"], 1);
  EXPECT_EQ(json["version"], "3.55");
  EXPECT_EQ(json["started"], "1994-03-07T21:05:09+01:00");
  EXPECT_EQ(json["seconds"], 51.235);
  EXPECT_TRUE(json["failure"].is_null());
  EXPECT_TRUE(json["options"].is_null());  // the configuration was never read
  const Json& d = json["conferences"][0]["directories"][0];
  EXPECT_TRUE(d["listing_host"].is_null());
  EXPECT_TRUE(d["backup"].is_null());
  EXPECT_TRUE(d["first_page"].is_null());
  EXPECT_EQ(d["online"], (Json{{"files", 0}, {"bytes", 0}}));

  summary.failure =
      RunRecordFailure{76, "create: No such file or directory", "C:\\X\\Y.TXT", "/srv/X/Y.TXT"};
  summary.options = {{"MakeBulletin", true}, {"KeepBackups", false}};
  const Json failed = Json::parse(RunRecordJson(summary));
  EXPECT_EQ(failed["failure"], (Json{{"code", 76},
                                     {"message", "create: No such file or directory"},
                                     {"dos_path", "C:\\X\\Y.TXT"},
                                     {"host_path", "/srv/X/Y.TXT"}}));
  EXPECT_EQ(failed["options"], (Json{{"MakeBulletin", true}, {"KeepBackups", false}}));
}

// Figures that another output adds to a directory's entry stand as keys of
// their own after the directory's own.
TEST(RunRecordJson, MoreFiguresOfADirectory) {
  RunRecord summary;
  summary.conferences.emplace_back();
  summary.conferences[0].directories.push_back(Directory("New", "C:\\N.LST"));
  summary.conferences[0].directories[0].more = {{"new_files", 7}, {"new_bytes", 9000}};
  const Json json = Json::parse(RunRecordJson(summary));
  EXPECT_EQ(json["conferences"][0]["directories"][0]["new_files"], 7);
  EXPECT_EQ(json["conferences"][0]["directories"][0]["new_bytes"], 9000);
}

// The text is made a piece at a time; it is laid out exactly as the
// library lays out the same document (so a reader sees what a whole
// document's dump gives), with every kind of value: nulls, empty and full
// objects and arrays, text that needs escaping and text that does not,
// negative and large numbers, other outputs' figures, a failure and the user.
TEST(RunRecordJson, LaidOutAsTheLibraryDumpsIt) {
  RunRecord summary;
  summary.started = ClockReading{2024, 5, 2, 4, 30, 0, 0, 7200};
  summary.finished = ClockReading{2024, 5, 2, 4, 30, 3, 0, 7200};
  summary.seconds = 2.9144;
  summary.exit_status = 1;
  summary.failure = RunRecordFailure{76, "create: \x01 \"no\"", "C:\\X\\Y.TXT", ""};
  summary.configuration = "TRELK.CNF";
  summary.options = {{"MakeBulletin", true}, {"KeepBackups", false}};
  summary.user = RunRecordUser{"b\"bs", 4294967294u, true};
  summary.conferences.emplace_back();  // no directories: []
  RunRecordConference conference;
  conference.number = 2;
  conference.name = "Plain name";
  conference.flag = 'Y';
  conference.directories.push_back(Directory("Plain", "C:\\A.LST"));
  RunRecordDirectory& d = conference.directories.back();
  d.listing_host = std::string("/srv/bbs/A.LST");
  d.backup = "C:\\A.LST.BAK";
  d.online = {-1, 9007199254740993};
  d.first_page = 0;
  d.more = {{"new_files", 3}, {"we\"ird", -4}};
  conference.directories.push_back(Directory("Tab\tand \x82", "C:\\B\x8E.LST"));
  conference.totals.online = {5, 6, 7};
  summary.conferences.push_back(conference);
  summary.totals.offline = {1, 2, 3};
  summary.outputs.push_back(RunRecordOutput{"C:\\A.LST", "/srv/bbs/A.LST", 505, true});
  summary.outputs.push_back(RunRecordOutput{"ALLFILES.TXT", "/srv/bbs/a\xE9", 0, false});

  const std::string text = RunRecordJson(summary);
  const auto document = nlohmann::ordered_json::parse(text);
  EXPECT_EQ(document.dump(2) + "\n", text);
  EXPECT_EQ(document["user"],
            (nlohmann::ordered_json{{"name", "b\"bs"}, {"uid", 4294967294u}, {"switched", true}}));
  EXPECT_EQ(document["conferences"][1]["directories"][0]["online"]["bytes"], 9007199254740993);
  EXPECT_EQ(document["conferences"][1]["directories"][0]["we\"ird"], -4);
  EXPECT_EQ(document["outputs"][1]["host_path"], "/srv/bbs/aΘ");  // not UTF-8: code page 437

  // Without a user (a summary not made by the program), no key.
  summary.user.reset();
  summary.outputs.clear();
  const auto without = nlohmann::ordered_json::parse(RunRecordJson(summary));
  EXPECT_FALSE(without.contains("user"));
  EXPECT_EQ(without.dump(2) + "\n", RunRecordJson(summary));
  EXPECT_EQ(without["outputs"].dump(), "[]");
}

// Kilobytes as the Bulletin adds them: per directory, rounded down.
TEST(RunRecordTotals, KilobytesPerDirectoryRoundedDown) {
  RunRecordTotals totals;
  for (std::int64_t bytes : {1023, 2048, 5000}) {
    Tallies t;
    t.online = {2, bytes};
    t.deleted = {1, -1};  // a negative sum rounds toward minus infinity
    totals.Add(t);
  }
  EXPECT_EQ(totals.online.files, 6);
  EXPECT_EQ(totals.online.bytes, 1023 + 2048 + 5000);
  EXPECT_EQ(totals.online.kilobytes, 0 + 2 + 4);
  EXPECT_EQ(totals.deleted.kilobytes, -3);
  RunRecordTotals twice = totals;
  twice.Add(totals);
  EXPECT_EQ(twice.online.kilobytes, 12);
  EXPECT_EQ(twice.offline.files, 0);
}

TEST(IsoText, OffsetsEastWestAndOdd) {
  const struct {
    int offset;
    const char* text;
  } cases[] = {
      {0, "2024-01-02T03:04:05+00:00"},
      {7200, "2024-01-02T03:04:05+02:00"},
      {-5 * 3600, "2024-01-02T03:04:05-05:00"},
      {5 * 3600 + 1800, "2024-01-02T03:04:05+05:30"},
      {-(9 * 3600 + 1800), "2024-01-02T03:04:05-09:30"},
  };
  for (const auto& c : cases) {
    ClockReading moment{2024, 1, 2, 3, 4, 5, 0, c.offset};
    EXPECT_EQ(IsoText(moment), c.text);
  }
}

TEST(RunFiguresLine, CountsAndSingulars) {
  EXPECT_EQ(RunFiguresLine(RunFigures{2, 9, 57, 1234567, 6, 0.125}),
            "2 confs, 9 dirs, 57 files, 1.23M bytes, 6 rewritten, 0.12 s");
  EXPECT_EQ(RunFiguresLine(RunFigures{1, 1, 1, 1, 1, 1}),
            "1 conf, 1 dir, 1 file, 1 byte, 1 rewritten, 1.00 s");
  EXPECT_EQ(RunFiguresLine(RunFigures{}), "0 confs, 0 dirs, 0 files, 0 bytes, 0 rewritten, 0.00 s");
}

// Large figures keep three significant digits, so that the line stays
// within 79 columns whatever the run counted and however long it took.
TEST(RunFiguresLine, LargeFiguresStayWithinTheLine) {
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  const struct {
    RunFigures figures;
    std::string line;
  } cases[] = {
      {{99999, 99999, 99999, 99999, 99999, 99.994},
       "99999 confs, 99999 dirs, 99999 files, 99999 bytes, 99999 rewritten, 99.99 s"},
      {{100000, 999499, 1000000, 7104275, 12345678, 999.94},
       "100k confs, 999k dirs, 1.00M files, 7.10M bytes, 12.3M rewritten, 999.9 s"},
      {{1, 2, 3, 123456789012, 0, 12345.4},
       "1 conf, 2 dirs, 3 files, 123G bytes, 0 rewritten, 12345 s"},
      {{kMost, kMost, kMost, kMost, kMost, 1e300},
       "9.22E confs, 9.22E dirs, 9.22E files, 9.22E bytes, 9.22E rewritten, 9.20E s"},
  };
  for (const auto& c : cases) {
    const std::string line = RunFiguresLine(c.figures);
    EXPECT_EQ(line, c.line);
    EXPECT_LE(line.size(), 79u) << line;
  }
}

}  // namespace
}  // namespace trelk
