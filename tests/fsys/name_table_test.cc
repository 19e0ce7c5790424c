#include "fsys/name_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace trelk {
namespace {

std::vector<std::string> Found(const NameTable& table, std::string_view name) {
  std::vector<std::string> found;
  table.Find(name, &found);
  std::sort(found.begin(), found.end());
  return found;
}

TEST(NameTable, FindsEverySpellingOfAName) {
  NameTable table;
  for (const char* name : {"Games.Txt", "GAMES.TXT", "games.txt", "GAMES.BAK", "GAMES.TXT", "g"}) {
    table.Add(name);
  }
  struct Case {
    const char* name;
    std::vector<std::string> found;
  } cases[] = {
      {"games.TXT", {"GAMES.TXT", "Games.Txt", "games.txt"}},
      {"games.bak", {"GAMES.BAK"}},
      {"G", {"g"}},
      {"GAMES.TX", {}},
      {"", {}},
      // Only ASCII letters fold: code page 437 bytes match only themselves.
      {"GAMES.TXT\x81", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Found(table, c.name), c.found) << c.name;
  EXPECT_EQ(table.size(), 5u);  // the second GAMES.TXT was not added again

  table.Drop("games.txt");
  table.Drop("GAMES.txt");  // no such spelling: nothing leaves
  EXPECT_EQ(Found(table, "GAMES.TXT"), (std::vector<std::string>{"GAMES.TXT", "Games.Txt"}));
  EXPECT_EQ(table.size(), 4u);
}

// Many names come and go, as in a folder where a run makes a backup and a
// header file for each of thousands of listings: the table grows, is made
// anew without the names that left, and keeps every answer.
TEST(NameTable, KeepsItsAnswersThroughGrowthAndDrops) {
  NameTable table;
  const int n = 30000;
  for (int i = 0; i < n; ++i) table.Add("DIR" + std::to_string(i));
  for (int i = 0; i < n; i += 3) table.Drop("DIR" + std::to_string(i));
  for (int i = 0; i < n; i += 3) table.Add("dir" + std::to_string(i) + ".bak");
  EXPECT_EQ(table.size(), static_cast<std::size_t>(n + n / 3 - n / 3));
  for (int i = 0; i < n; ++i) {
    const std::string name = "dir" + std::to_string(i);
    if (i % 3 == 0) {
      EXPECT_TRUE(Found(table, name).empty()) << name;
      EXPECT_EQ(Found(table, name + ".BAK"), std::vector<std::string>{name + ".bak"});
    } else {
      EXPECT_EQ(Found(table, name), std::vector<std::string>{"DIR" + std::to_string(i)});
    }
  }
  // Well under a hundred bytes a name, whatever came and went.
  EXPECT_LT(table.bytes(), static_cast<std::size_t>(n) * 48);
  for (int i = 0; i < n; ++i) {
    table.Drop("DIR" + std::to_string(i));
    table.Drop("dir" + std::to_string(i) + ".bak");
  }
  EXPECT_EQ(table.size(), 0u);
  EXPECT_TRUE(Found(table, "DIR1").empty());
  EXPECT_LT(table.bytes(), 4096u);
}

}  // namespace
}  // namespace trelk
