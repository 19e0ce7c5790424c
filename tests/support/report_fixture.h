// A small board for the writers' tests: a temporary directory mapped as drive
// C:, a clock fixed at a known moment, a
// configuration whose colour codes all differ (one of them five characters
// long), and helpers to split a written file into lines and to measure box
// lines without their colour codes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/config.h"
#include "fsys/clock.h"
#include "fsys/disk.h"
#include "fsys/file_system.h"
#include "support/temp_dir.h"

namespace trelk::test_support {

// n copies of the character with code page 437 code c.
inline std::string Rep(int n, int c) {
  return std::string(static_cast<std::size_t>(n), static_cast<char>(c));
}
inline std::string Blanks(int n) { return Rep(n, ' '); }

// The colour codes of the test configuration, "@X" + back + fore.
inline constexpr const char* kCode[20] = {
    "",     "@X11", "@X12", "@X13", "@X14", "@X15", "@X16",  "@X110", "@X18",  // 1..8
    "",     "",     "",     "",                                                // 9..12
    "@X0D", "@X0E", "@X4F", "@X21", "@X22", "@X23", "@X1A1",                   // 13..19
};

inline Configuration TestConfig() {
  Configuration c;
  c.board_title = "Sunrise BBS";  // 11 characters
  c.display_path = "C:\\DISP\\" + std::string(32, ' ');
  c.bulletin_path = "C:\\BULLET" + std::string(31, ' ');
  c.make_bulletin = c.make_dir_list = c.make_all_files = 'Y';
  c.title_include = 'N';
  const struct {
    int k;
    const char* back;
    const char* fore;
  } colours[] = {{1, "1", "1"},  {2, "1", "2"},  {3, "1", "3"},  {4, "1", "4"},  {5, "1", "5"},
                 {6, "1", "6"},  {7, "1", "10"}, {8, "1", "8"},  {13, "0", "D"}, {14, "0", "E"},
                 {15, "4", "F"}, {16, "2", "1"}, {17, "2", "2"}, {18, "2", "3"}, {19, "1", "A1"}};
  for (const auto& e : colours) {
    const auto i = static_cast<std::size_t>(e.k);
    c.back_colour[i] = e.back;
    c.fore_colour[i] = e.fore;
  }
  return c;
}

inline std::string C(int k) { return kCode[k]; }

// A line without the test configuration's colour codes (entries 1 to 8 and 13
// to 19). At each position the longest code that matches is removed, so that
// "@X110" is not taken for "@X11" followed by a 0.
inline std::string StripCodes(std::string_view line) {
  std::vector<std::string> codes;
  for (const char* code : kCode) {
    if (*code != '\0') codes.emplace_back(code);
  }
  std::sort(codes.begin(), codes.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  std::string out;
  std::size_t i = 0;
  while (i < line.size()) {
    bool matched = false;
    for (const std::string& code : codes) {
      if (line.substr(i, code.size()) == code) {
        i += code.size();
        matched = true;
        break;
      }
    }
    if (!matched) out += line[i++];
  }
  return out;
}

// The lines of a written file; every line must end with CR LF and no other
// CR or LF may occur.
inline std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) {
      ADD_FAILURE() << "text does not end with CR LF: " << Escaped(text.substr(start));
      break;
    }
    const std::string_view line = text.substr(start, end - start);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string_view::npos) << Escaped(line);
    lines.emplace_back(line);
    start = end + 2;
  }
  return lines;
}

// Lines joined, each followed by CR LF.
inline std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// Expects lines[first .. first + count) to be 79 characters without codes.
inline void ExpectBoxWidths(const std::vector<std::string>& lines, std::size_t first,
                            std::size_t count) {
  ASSERT_GE(lines.size(), first + count);
  for (std::size_t i = first; i < first + count; ++i) {
    EXPECT_EQ(StripCodes(lines[i]).size(), 79u)
        << "line " << i + 1 << ": " << Escaped(StripCodes(lines[i]));
  }
}

// A temporary board mapped as drive C:, with a fixed clock.
struct TestBoard {
  TestBoard() : fs(disk, Drives(dir.path()), dir.path()) {}

  static DriveMap Drives(const std::string& host) {
    DriveMap map;
    map.Set('C', host);
    return map;
  }

  TempDir dir;
  PosixDisk disk;
  FileSystem fs;
  // 7 March 2024, 09:05:03.
  FixedClock clock{ClockReading{2024, 3, 7, 9, 5, 3, 0}};
};

inline constexpr std::string_view kUpdated = "Last Updated on: 03-07-2024 at 09:05:03";

}  // namespace trelk::test_support
