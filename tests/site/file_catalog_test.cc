// The files of a board as the site finds them: a listing's lines read for a
// directory's page, the words a file is found by, and the search's data
// and the names from A to Z written from parts made side by side.
#include "site/file_catalog.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "fsys/disk.h"
#include "site/directory_pages.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::TempDir;

TEST(ShownFile, ALineReadAsTheDirectorysPageShowsIt) {
  const struct {
    const char* line;
    const char* name;
    const char* size;
    const char* when;
    const char* description;
    FileStatus status;
    bool dated;
  } kLines[] = {
      {"DOOM1_9.ZIP   2394109  12-10-94  Doom shareware episode", "DOOM1_9.ZIP", "2394109",
       "12-10-94", "Doom shareware episode", FileStatus::kOnline, true},
      {"COMKEEN.ZIP    381022  DELETED   Commander Keen", "COMKEEN.ZIP", "381022", "DELETED",
       "Commander Keen", FileStatus::kDeleted, false},
      {"LORD350.ZIP   1204430  OFF-LINE  Red Dragon (on tape)", "LORD350.ZIP", "1204430",
       "OFF-LINE", "Red Dragon (on tape)", FileStatus::kOffLine, false},
      // Colour codes go; code page 437 becomes UTF-8; a date that is no date
      // is shown as it stands and not taken as one.
      {"TETRIS.ZIP      38112  02-30-89  @X0EFalling \x84 blocks", "TETRIS.ZIP", "38112",
       "02-30-89", "Falling \xC3\xA4 blocks", FileStatus::kOnline, false},
      {"X.ZIP              12  01-02-03", "X.ZIP", "12", "01-02-03", "", FileStatus::kOnline, true},
      // (past the first eight bytes too, where they are looked at eight at a time)
      {"LONG.ZIP            1  01-02-95  plain words then \x7F, \x01 and \xB0\xB0 at the end",
       "LONG.ZIP", "1", "01-02-95",
       "plain words then \xE2\x8C\x82, \xE2\x98\xBA and \xE2\x96\x91\xE2\x96\x91 at the end",
       FileStatus::kOnline, true},
  };
  for (const auto& c : kLines) {
    const std::optional<ShownFile> file = ReadShownFile(c.line);
    ASSERT_TRUE(file) << c.line;
    EXPECT_EQ(file->name, c.name);
    EXPECT_EQ(file->size, c.size);
    EXPECT_EQ(file->when, c.when);
    EXPECT_EQ(file->description, c.description);
    EXPECT_EQ(file->status, c.status) << c.line;
    EXPECT_EQ(file->date.has_value(), c.dated) << c.line;
  }
  for (const char* no_file :
       {"", "                                 | more text", "%C:\\X\\Y.TKL"}) {
    EXPECT_FALSE(ReadShownFile(no_file)) << no_file;
  }
  EXPECT_EQ(ContinuationText("                                 | three levels  "), "three levels");
  EXPECT_EQ(ContinuationText("  VGA @X0Bthe game"), "VGA the game");
  EXPECT_EQ(ContinuationText("   |   "), "");
}

TEST(SearchWords, LettersAndDigitsInLowerCaseEachOnce) {
  const struct {
    const char* name;
    const char* description;
    std::vector<std::string> words;
  } kCases[] = {
      {"DOOM1_9.ZIP", "Doom shareware, DOOM v1.9", {"doom1", "zip", "doom", "shareware", "v1"}},
      {"A.B", "a C++ \x84tool x", {"tool"}},
      {"README", "", {"readme"}},
  };
  for (const auto& c : kCases) EXPECT_EQ(SearchWords(c.name, c.description), c.words) << c.name;
}

// The ids a word's gaps give, read as the search reads them.
std::vector<std::int64_t> GapIds(std::string_view gaps) {
  std::vector<std::int64_t> ids;
  std::int64_t id = 0, high = 0;
  for (char c : gaps) {
    const auto d = static_cast<std::int64_t>(kGapDigits.find(c));
    if (d < 0) ADD_FAILURE() << "not a digit of a gap: " << c;
    if (d >= 64) {
      high = high * 27 + d - 64;
    } else {
      id += high * 64 + d;
      ids.push_back(id);
      high = 0;
    }
  }
  return ids;
}

// The ids of each word in a search's file of words: a line each,
// "word":"gaps" (a comma after all but the last).
std::map<std::string, std::vector<std::int64_t>> Words(const std::string& js) {
  std::map<std::string, std::vector<std::int64_t>> words;
  std::istringstream in(js);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] != '"') continue;
    if (line.back() == ',') line.pop_back();
    const std::size_t colon = line.find("\":\"");
    EXPECT_NE(colon, std::string::npos) << line;
    EXPECT_EQ(line.back(), '"') << line;
    if (colon == std::string::npos) continue;
    words[line.substr(1, colon - 1)] = GapIds(line.substr(colon + 3, line.size() - colon - 4));
  }
  return words;
}

TEST(SearchWords, GapsOfEverySizeReadBackAsTheyWereWritten) {
  // One character below 64; then a digit of base 27 more for each 27 times.
  const struct {
    std::uint64_t gap;
    std::size_t characters;
  } kGaps[] = {{0, 1},           {1, 1},       {63, 1},        {64, 2},
               {27 * 64 - 1, 2}, {27 * 64, 3}, {1'000'000, 4}, {std::uint64_t{1} << 40, 9}};
  std::string all;
  std::vector<std::int64_t> expected;
  std::int64_t id = 0;
  for (const auto& c : kGaps) {
    std::string one;
    AppendIdGap(one, c.gap);
    EXPECT_EQ(one.size(), c.characters) << c.gap;
    EXPECT_EQ(one.find_first_of("\"\\ "), std::string::npos) << c.gap;
    EXPECT_EQ(GapIds(one), std::vector<std::int64_t>{static_cast<std::int64_t>(c.gap)}) << c.gap;
    all += one;
    id += static_cast<std::int64_t>(c.gap);
    expected.push_back(id);
  }
  // One after the other, without separators.
  EXPECT_EQ(GapIds(all), expected);
}

// The search's records of a chunk: each file's name, directory and part of
// its page, from trelkFiles(k,"NAME\tNAME...",[files,directory,part,...]).
struct Record {
  std::string name;
  int directory = 0, part = 0;
};
std::vector<Record> Records(const std::string& js) {
  std::vector<Record> records;
  const std::regex chunk("trelkFiles\\([0-9]+,\"([^\"]*)\",\\[([0-9,]*)\\]\\);\n");
  std::smatch m;
  if (!std::regex_search(js, m, chunk)) {
    ADD_FAILURE() << "no chunk: " << js.substr(0, 200);
    return records;
  }
  std::vector<std::string> names;
  std::istringstream list(m[1].str());
  for (std::string name; std::getline(list, name, '\t');) names.push_back(name);
  std::vector<int> runs;
  std::istringstream numbers(m[2].str());
  for (std::string n; std::getline(numbers, n, ',');) runs.push_back(std::stoi(n));
  EXPECT_EQ(runs.size() % 3, 0u);
  std::size_t at = 0;
  for (std::size_t r = 0; r + 2 < runs.size(); r += 3) {
    for (int n = 0; n < runs[r] && at < names.size(); ++n) {
      records.push_back({names[at++], runs[r + 1], runs[r + 2]});
    }
  }
  EXPECT_EQ(at, names.size());
  return records;
}

TEST(FileCatalog, PartsMadeSideBySideMakeOneIndexInTheirOrder) {
  TempDir dir;
  PosixDisk disk;
  constexpr int kFiles = 5000;
  // Parts of unequal size, one of them empty: the ids of a part follow
  // those before it, across the chunks of the search's records (the second
  // chunk begins in the first part and ends in the last).
  const int part_end[] = {2100, 2100, 2101, kFiles};
  FileCatalog catalog(disk, dir.path(), "Board", true, 4);
  const int directory = catalog.AddDirectory("d1-1.html", "Games", "MAIN");
  for (int i = 0, part = 0; i < kFiles; ++i) {
    while (i >= part_end[part]) ++part;
    ShownFile file;
    file.name = (i % 2 ? "b" : "A") + std::to_string(i) + ".ZIP";
    file.description = std::string(i % 2 ? "odd" : "even") + (i % 3 == 0 ? " third" : "");
    catalog.Add(part, file, directory, i < 4000 ? "d1-1.html" : "d1-1-2.html");
  }
  EXPECT_EQ(catalog.files(), kFiles);
  EXPECT_EQ(catalog.Finish(3), 3);  // names.html, names-a.html, names-b.html
  EXPECT_FALSE(dir.Exists(".names-1.0"));

  const auto words = Words(dir.Read("search-we.js"));
  const auto odd = Words(dir.Read("search-wo.js")).at("odd");
  const auto third = Words(dir.Read("search-wt.js")).at("third");
  ASSERT_EQ(words.at("even").size(), kFiles / 2u);
  for (std::size_t k = 0; k < words.at("even").size(); ++k) {
    EXPECT_EQ(words.at("even")[k], 2 * static_cast<std::int64_t>(k));
    EXPECT_EQ(odd[k], 2 * static_cast<std::int64_t>(k) + 1);
  }
  EXPECT_EQ(third.size(), (kFiles + 2) / 3u);
  EXPECT_EQ(third.back(), 4998);
  EXPECT_EQ(Words(dir.Read("search-wb.js")).at("b2101"), std::vector<std::int64_t>{2101});

  // The records: a chunk of 2048 a file, in the ids' order, the part of
  // the directory's page after its first.
  std::vector<Record> records;
  for (int k = 0; k < 3; ++k) {
    const std::vector<Record> chunk = Records(dir.Read("search-f" + std::to_string(k) + ".js"));
    EXPECT_EQ(chunk.size(), k < 2 ? kSearchChunk : kFiles - 2 * kSearchChunk) << k;
    records.insert(records.end(), chunk.begin(), chunk.end());
  }
  EXPECT_FALSE(dir.Exists("search-f3.js"));
  ASSERT_EQ(records.size(), static_cast<std::size_t>(kFiles));
  for (int id = 0; id < kFiles; ++id) {
    const Record& record = records[static_cast<std::size_t>(id)];
    EXPECT_EQ(record.name, (id % 2 ? "b" : "A") + std::to_string(id) + ".ZIP");
    EXPECT_EQ(record.directory, directory);
    EXPECT_EQ(record.part, id >= 4000 ? 2 : 0) << id;
  }
  EXPECT_NE(dir.Read("search-dirs.js").find("[\"d1-1\",\"Games\",\"MAIN\"]\n],2048,5000);"),
            std::string::npos);

  // Every name once in the names, sorted ignoring case.
  const std::string a = dir.Read("names-a.html");
  const std::string b = dir.Read("names-b.html");
  EXPECT_LT(a.find(">A0.ZIP<"), a.find(">A10.ZIP<"));
  EXPECT_LT(b.find(">b1.ZIP<"), b.find(">b11.ZIP<"));
  EXPECT_NE(b.find("<li><a href=d1-1-2.html>b4999.ZIP</a>\n"), std::string::npos);
  EXPECT_NE(dir.Read("names.html").find("5,000 files in all."), std::string::npos);
}

TEST(FileCatalog, ALetterOfManyNamesGoesOnInPartsOfAFewMegabytes) {
  TempDir dir;
  PosixDisk disk;
  constexpr int kNames = 70000;
  FileCatalog catalog(disk, dir.path(), "Board", false, 2);
  const int directory = catalog.AddDirectory("d1-1.html", "Games", "MAIN");
  for (int i = 0; i < kNames; ++i) {
    ShownFile file;
    file.name = "S" + std::to_string(kNames - i) + ".ZIP";  // not in order
    catalog.Add(i < kNames / 2 ? 0 : 1, file, directory, "d1-1.html");
  }
  catalog.Finish(2);
  const std::string first = dir.Read("names-s.html");
  const std::string second = dir.Read("names-s-2.html");
  EXPECT_FALSE(dir.Exists("names-s-3.html"));
  for (const std::string* page : {&first, &second}) {
    EXPECT_LE(page->size(), kNamesPartLimit + 4096);
  }
  EXPECT_NE(first.find("<a href=\"names-s-2.html\" rel=\"next\">continued</a>"), std::string::npos);
  // Each name once, in order across the parts (ignoring case, as text).
  const std::regex entry(">(S[0-9]+\\.ZIP)</a>");
  std::vector<std::string> names;
  for (const std::string* page : {&first, &second}) {
    for (std::sregex_iterator it(page->begin(), page->end(), entry), end; it != end; ++it) {
      names.push_back((*it)[1]);
    }
  }
  ASSERT_EQ(names.size(), static_cast<std::size_t>(kNames));
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  // The index of names gives each part's range.
  const std::string index = dir.Read("names.html");
  EXPECT_NE(index.find("<a href=\"names-s.html\">S: S1.ZIP to "), std::string::npos) << index;
  EXPECT_NE(index.find("<a href=\"names-s-2.html\">S: "), std::string::npos) << index;
  EXPECT_NE(index.find(" to S9999.ZIP</a>"), std::string::npos) << index;
  // Each part's words, too many for one run, spilled in several and
  // joined again: "zip" in every file, in order, each name's word in its own.
  for (const auto& left : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_NE(left.path().filename().string()[0], '.') << left.path();  // no work file left
  }
  std::vector<std::int64_t> every(kNames);
  for (int i = 0; i < kNames; ++i) every[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(Words(dir.Read("search-wz.js")).at("zip"), every);
  // (the words of S one by one: a map of them all would grow this test's
  // own memory, which the memory test run after it in this process sees)
  const std::string s_words = dir.Read("search-ws.js");
  EXPECT_EQ(std::count(s_words.begin(), s_words.end(), '\n'), kNames + 2);
  for (int i : {0, 1, kNames / 2 - 1, kNames / 2, kNames - 1}) {
    const std::string key = "\n\"s" + std::to_string(kNames - i) + "\":\"";
    const std::size_t at = s_words.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    const std::size_t from = at + key.size();
    EXPECT_EQ(GapIds(std::string_view(s_words).substr(from, s_words.find('"', from) - from)),
              std::vector<std::int64_t>{i})
        << i;
  }
}

// The files of one name share its entry: the name links the first, numbers
// the rest, in the order of the directories, the numbers going on when the
// entry goes on in the next part of the letter.
TEST(FileCatalog, TheFilesOfOneNameShareAnEntry) {
  TempDir dir;
  PosixDisk disk;
  constexpr int kCopies = 120000;  // more than a part of the names holds
  FileCatalog catalog(disk, dir.path(), "Board", false, 2);
  const int directory = catalog.AddDirectory("d1-1.html", "Games", "MAIN");
  const auto href = [](int i) {
    return "d" + std::to_string(i % 2 + 1) + "-" + std::to_string(i) + ".html";
  };
  const auto add = [&](int part, const std::string& name, const std::string& page) {
    ShownFile file;
    file.name = name;
    catalog.Add(part, file, directory, page);
  };
  add(0, "SA.ZIP", "d1-1.html");
  for (int i = 0; i < kCopies; ++i) add(i < kCopies / 2 ? 0 : 1, "S.ZIP", href(i));
  add(1, "SA.ZIP", "d2-1.html");
  add(1, "s.zip", "d1-1.html");  // another spelling: an entry of its own
  add(1, "T&T.ZIP", "d1-&.html");
  catalog.Finish(2);
  std::string pages;
  for (const char* name : {"names-s.html", "names-s-2.html", "names-t.html"}) {
    ASSERT_TRUE(dir.Exists(name)) << name;
    pages += dir.Read(name);
  }
  EXPECT_FALSE(dir.Exists("names-s-3.html"));
  std::vector<std::string> entries;  // each entry's line
  std::istringstream in(pages);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("<li>")) entries.push_back(line);
  }
  ASSERT_EQ(entries.size(), 5u);  // S.ZIP twice (a part each), s.zip, SA.ZIP, T&T.ZIP
  int copy = 0;
  const std::regex link("(^<li>| )<a href=([^ >]+)>([^<]+)</a>");
  for (const std::string* line : {&entries[0], &entries[1]}) {
    bool first = true;
    for (std::sregex_iterator it(line->begin(), line->end(), link), end; it != end; ++it, ++copy) {
      ASSERT_LT(copy, kCopies);
      EXPECT_EQ((*it)[2], href(copy)) << copy;
      EXPECT_EQ((*it)[3], first ? "S.ZIP" : std::to_string(copy + 1)) << copy;
      first = false;
    }
  }
  EXPECT_EQ(copy, kCopies);
  EXPECT_EQ(entries[2], "<li><a href=d1-1.html>s.zip</a>");
  EXPECT_EQ(entries[3], "<li><a href=d1-1.html>SA.ZIP</a> <a href=d2-1.html>2</a>");
  // A page's name that a bare value cannot hold is quoted, and the name escaped.
  EXPECT_EQ(entries[4], "<li><a href=\"d1-&amp;.html\">T&amp;T.ZIP</a>");
  EXPECT_NE(dir.Read("names.html").find("120,004 files in all"), std::string::npos);
}

// The files this process has open.
std::size_t OpenFiles() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// A catalogue spilled in many runs is made under a limit of open files far
// below their number: its merges hold no run open between the blocks they
// read, whatever the runs and the threads.
TEST(FileCatalog, ManyRunsAreMergedUnderALowLimitOfOpenFiles) {
  TempDir dir;
  PosixDisk disk;
  constexpr int kFiles = 100000;
  FileCatalog catalog(disk, dir.path(), "Board", false, 2);
  const int directory = catalog.AddDirectory("d1-1.html", "Games", "MAIN");
  for (int i = 0; i < kFiles; ++i) {
    ShownFile file;
    file.name = "S" + std::to_string(i) + ".ZIP";
    file.description = "word" + std::to_string(i % 5000) + " sound" + std::to_string(i % 97);
    catalog.Add(i % 2, file, directory, "d1-1.html");
  }
  for (int part : {0, 1}) catalog.EndPart(part);
  std::size_t runs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    runs += name.starts_with(".names.") || name.starts_with(".words.");
  }
  ASSERT_GE(runs, 30u);
  struct rlimit was {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &was), 0);
  struct rlimit low = was;
  low.rlim_cur = OpenFiles() + 12;  // the outputs and a read at a time on each thread
  ASSERT_LT(low.rlim_cur, runs);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  struct Restore {
    rlimit limit;
    ~Restore() { ::setrlimit(RLIMIT_NOFILE, &limit); }
  } restore{was};
  EXPECT_NO_THROW(catalog.Finish(2));
  ::setrlimit(RLIMIT_NOFILE, &was);
  EXPECT_NE(dir.Read("names.html").find("100,000 files in all."), std::string::npos);
  EXPECT_EQ(Words(dir.Read("search-wz.js")).at("zip").size(), static_cast<std::size_t>(kFiles));
}

}  // namespace
}  // namespace trelk
