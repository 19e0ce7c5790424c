// What the reliability tests share: a sample board with every feature a run
// touches, whole-tree snapshots, and the check of what a stopped run may
// leave behind.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "conference/conference_pass.h"
#include "fsys/failure.h"
#include "fsys/file_system.h"
#include "fsys/record_file.h"
#include "plan/records.h"
#include "support/board.h"
#include "support/board_run.h"
#include "support/temp_dir.h"

namespace trelk::test_support {

// Every file under a directory: path relative to it ("/" separated) -> bytes.
using Tree = std::map<std::string, std::string>;

inline Tree SnapshotTree(const std::string& root) {
  namespace fs = std::filesystem;
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    tree[fs::relative(entry.path(), root).generic_string()] = ReadHostFile(entry.path().string());
  }
  return tree;
}

// Copies the contents of from into the existing directory to.
inline void CopyTree(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// An environment variable as a whole number, or fallback.
inline long EnvNumber(const char* name, long fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  return std::strtol(value, nullptr, 10);
}

// Where a board stands in its directory tree: the board's main directory
// (the current directory of a run) and the drive letters mapped onto it.
struct BoardLayout {
  std::string main_directory = "BBS";                              // relative to the tree's root
  std::vector<std::pair<char, std::string>> drives = {{'C', ""}};  // letter, relative dir

  DriveMap Drives(const std::string& root) const {
    DriveMap map;
    for (const auto& [letter, dir] : drives) map.Set(letter, dir.empty() ? root : root + "/" + dir);
    return map;
  }
  std::vector<std::string> ProgramArgs(const std::string& root) const {
    std::vector<std::string> args;
    for (const auto& [letter, dir] : drives) {
      args.push_back("--drive");
      args.push_back(std::string(1, letter) + ":=" + (dir.empty() ? root : root + "/" + dir));
    }
    return args;
  }
};

// A listing: heading lines, then count file lines numbered from first.
inline std::string SampleListing(const std::string& heading, int first, int count) {
  std::vector<std::string> lines = {"  " + heading, "  =========================", ""};
  for (int i = first; i < first + count; ++i) {
    const std::string n = std::to_string(i);
    const char* date = i % 11 == 0 ? "DELETED" : i % 13 == 0 ? "OFF-LINE" : "03-01-94";
    lines.push_back(ListingLine("FILE" + n + ".ZIP", std::to_string(1000 + 37 * i), date,
                                "Sample file number " + n));
    if (i % 7 == 0) lines.push_back("                                 continued description");
  }
  return CrLf(lines);
}

// The sample board, on drive C: (the tree's root), main directory C:\BBS:
//  1 "Main Board" X: FILES\DIR1 (60 files, two pages), FILES\DIR2 (already
//    carries its include line), recent and private uploads.
//  2 "Games" Y: its own listing GAMES.TXT (head and end files); GAMES\ARCADE
//    (300 files: two PageBuffer blocks) and FILES\DIR1 again (already done).
//  3 passed over (blank flag).
//  4 "Utilities" X: UTILS\TOOLS (a stale .BAK), FILES\DIR2 again, no upload
//    paths.
//  5 "Misc" Y: its directory list file is missing.
// All outputs are on: Bulletin, DirectoryListFiles, TITLE include, uploads,
// the MasterListing with head and end file; backups are kept (or not).
inline void WriteSampleBoard(const TempDir& dir, bool keep_backups = true) {
  ConfigValues config;
  config.display_path = "C:\\DISPLAY\\";
  config.make_bulletin = 'Y';
  config.make_dir_list = 'Y';
  config.title_include = 'Y';
  config.recent_uploads = 'Y';
  config.private_uploads = 'Y';
  config.make_all_files = 'Y';
  config.keep_backups = keep_backups ? 'Y' : 'N';
  dir.Write("BBS/TRELK.CNF", ConfigRecordBytes(config));
  dir.Write(
      "BBS/CNAMES.TKL",
      ConferenceRecordBytes({"Main Board", "C:\\FILES\\UPLOAD.TXT", "C:\\FILES\\PRIVATE.TXT",
                             "C:\\BBS\\DIRS1.TXT", "C:\\BBS\\DIRS1.LST"}) +
          ConferenceRecordBytes(
              {"Games", "C:\\GAMES\\UPLOAD.TXT", "", "C:\\BBS\\DIRS2.TXT", "C:\\BBS\\DIRS2.LST"}) +
          ConferenceRecordBytes({"Skipped", "", "", "C:\\BBS\\DIRS3.TXT", "C:\\BBS\\DIRS1.LST"}) +
          ConferenceRecordBytes({"Utilities", "", "", "C:\\BBS\\DIRS4.TXT", "C:\\BBS\\DIRS4.LST"}) +
          ConferenceRecordBytes({"Misc", "", "", "C:\\BBS\\DIRS5.TXT", "C:\\BBS\\DIRS5.LST"}));
  dir.Write("BBS/CONF.TKL", "XY XY");
  dir.Write("BBS/DIRS1.LST", DirListFileBytes({{"C:\\FILES\\DIR1.TXT", "First directory"},
                                               {"C:\\FILES\\DIR2.TXT", "Second directory"}}));
  dir.Write("BBS/DIRS2.LST", DirListFileBytes({{"C:\\GAMES\\ARCADE.TXT", "Arcade games"},
                                               {"C:\\FILES\\DIR1.TXT", "First directory again"}}));
  dir.Write("BBS/DIRS4.LST", DirListFileBytes({{"C:\\UTILS\\TOOLS.TXT", "Tools"},
                                               {"C:\\FILES\\DIR2.TXT", "Second again"}}));
  dir.Write("BBS/ALLFILES.TKL", "All files of the board\r\n");
  dir.Write("BBS/ALLFILES.END", "End of all files\r\n");
  dir.Write("BBS/ALLFILES.TXT", "Last night's listing\r\n");
  dir.Write("BBS/GAMES.TKL", "Games head\r\n");
  dir.Write("BBS/GAMES.END", "Games end\r\n");
  dir.Write("BBS/GAMES.TXT", "Last night's games listing\r\n");
  dir.Write("BBS/BULLETIN.TXT", "Last night's bulletin\r\n");

  dir.Write("FILES/DIR1.TXT", SampleListing("Files of the first directory", 1, 60));
  dir.Write("FILES/TRELK/DIR1.TXT.TKL", "an old header\r\n");
  dir.Write("FILES/DIR2.TXT", "%C:\\FILES\\TRELK\\DIR2.TXT.TKL\r\n" +
                                  CrLf({ListingLine("KEEP.ZIP", "5000", "02-01-94", "Kept")}));
  dir.Write("FILES/UPLOAD.TXT", SampleListing("Recent uploads", 500, 8));
  dir.Write("FILES/PRIVATE.TXT", SampleListing("Private uploads", 600, 3));
  dir.Write("GAMES/ARCADE.TXT", SampleListing("Arcade games", 1000, 300));
  dir.Write("GAMES/UPLOAD.TXT", SampleListing("Game uploads", 2000, 4));
  dir.Write("UTILS/TOOLS.TXT", SampleListing("Tools", 3000, 20));
  dir.Write("UTILS/TOOLS.TXT.BAK", "a stale backup\r\n");
}

// The files of a board that must never be lost, found from its own records.
struct BoardFiles {
  std::set<std::string> listings;  // the board's ListingFiles (relative to the root)
  // The listings a run assembles (ALLFILES.TXT, B.TXT) and their end files.
  std::vector<std::pair<std::string, std::string>> assembled;
  // The parts a listing is joined from (ALLFILES, TEMP.NDX, B, B.NDX), which
  // never stand under their names.
  std::set<std::string> parts;
};

inline BoardFiles FindBoardFiles(const std::string& root, const BoardLayout& layout) {
  namespace stdfs = std::filesystem;
  PosixDisk disk;
  const std::string main_dir = root + "/" + layout.main_directory;
  FileSystem fs(disk, layout.Drives(root), main_dir);
  const auto relative = [&](std::string_view dos_path) -> std::string {
    try {
      const std::string host = fs.HostPath(dos_path);
      return stdfs::relative(stdfs::path(host).lexically_normal(), root).generic_string();
    } catch (const Failure&) {
      return {};
    }
  };
  BoardFiles files;
  const auto main_file = [&](const std::string& name) { return relative(name); };
  files.assembled.emplace_back(main_file("ALLFILES.TXT"), main_file("ALLFILES.END"));
  files.parts = {main_file("ALLFILES"), main_file("TEMP.NDX")};

  RecordFile table(fs, "CNAMES.TKL", kConferenceRecordSize, false);
  RecordFile selection(fs, "CONF.TKL", 1, false);
  for (std::int64_t c = 1; c <= table.WholeRecords(); ++c) {
    const ConferenceRecord record = ReadConferenceRecord(table, c);
    for (std::string_view upload : {record.upload_listing_path(), record.private_listing_path()}) {
      const std::string rel = relative(upload);
      if (!rel.empty() && stdfs::is_regular_file(root + "/" + rel)) files.listings.insert(rel);
    }
    const std::string list = relative(record.dir_list_file_path());
    if (list.empty() || !stdfs::is_regular_file(root + "/" + list)) continue;
    RecordFile dirs(fs, record.dir_list_file_path(), kDirListRecordSize, false);
    for (std::int64_t d = 1; d <= DirectoryCount(dirs); ++d) {
      const std::string rel = relative(ReadDirListRecord(dirs, d).listing_path());
      if (!rel.empty() && stdfs::is_regular_file(root + "/" + rel)) files.listings.insert(rel);
    }
    const char flag = c <= selection.FileLength() ? ReadConferenceFlag(selection, c) : ' ';
    if (flag == 'Y' && c > 1) {
      const std::string base = ListingBaseName(record.name_field());
      if (base.empty()) continue;
      files.assembled.emplace_back(main_file(base + ".TXT"), main_file(base + ".END"));
      files.parts.insert(main_file(base));
      files.parts.insert(main_file(base + ".NDX"));
    }
  }
  return files;
}

// The board before a run, and after a clean run on an untouched copy.
struct RunExpectation {
  Tree before;
  Tree clean;
  BoardFiles files;
};

struct StopCheck {
  bool completed = false;  // the run ended with exit status 0
  // A temporary that may stay: the one whose removal was the failed operation.
  std::string allowed_temporary;
  // A killed run may leave a cut-off .BAK beside a listing it never touched.
  bool backup_may_be_cut = false;
  // A completed run whose failed operation was answered through a result
  // (a probe, a deletion) may have passed a directory over: its assembled
  // listings are then whole but differ from the clean run's.
  bool assembled_may_differ = false;
};

inline bool IsTemporary(const std::string& rel) {
  return rel.find(".trelk-tmp-") != std::string::npos;
}

// A listing's .BAK (checked above; it may stay when the run stopped before
// deleting it).
inline bool IsListingBackup(const BoardFiles& files, const std::string& rel) {
  return rel.ends_with(".BAK") && files.listings.count(rel.substr(0, rel.size() - 4)) > 0;
}

inline std::string Text(const Tree& tree, const std::string& rel) {
  const auto it = tree.find(rel);
  return it == tree.end() ? std::string() : it->second;
}

// The text of an end file as the join takes it (up to its first Ctrl-Z).
inline std::string JoinedPart(const Tree& tree, const std::string& rel) {
  std::string text = Text(tree, rel);
  text.resize(std::min(text.size(), text.find('\x1A')));
  return text;
}

// Dates (MM-DD-YYYY) and times (HH:MM:SS) as the generated files write
// them, masked.
inline std::string MaskDates(std::string text) {
  const auto digits = [&](std::size_t at, std::string_view form) {
    if (at + form.size() > text.size()) return false;
    for (std::size_t i = 0; i < form.size(); ++i) {
      const char c = text[at + i];
      if (form[i] == '9' ? (c < '0' || c > '9') : c != form[i]) return false;
    }
    return true;
  };
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (digits(at, "99-99-9999")) {
      text.replace(at, 10, "MM-DD-YYYY");
      at += 9;
    } else if (digits(at, "99:99:99")) {
      text.replace(at, 8, "HH:MM:SS");
      at += 7;
    }
  }
  return text;
}

// What may be left after a run stopped at any point (or completed despite a
// failed operation). Each message names one file that breaks the rules.
inline std::vector<std::string> CheckStoppedRun(const RunExpectation& e, const Tree& after,
                                                const StopCheck& how) {
  std::vector<std::string> problems;
  const auto has = [](const Tree& t, const std::string& rel) { return t.count(rel) > 0; };

  // Every listing is either its old or its complete new self.
  for (const std::string& listing : e.files.listings) {
    if (!has(after, listing)) {
      problems.push_back(listing + ": listing lost");
      continue;
    }
    const std::string& now = after.at(listing);
    if (now != Text(e.before, listing) && now != Text(e.clean, listing)) {
      problems.push_back(listing + ": listing neither old nor complete new (" +
                         std::to_string(now.size()) + " bytes)");
    }
    // A .BAK the run made holds the listing's old text whole.
    const std::string bak = listing + ".BAK";
    if (has(after, bak) && (!has(e.before, bak) || e.before.at(bak) != after.at(bak))) {
      const std::string& old = Text(e.before, listing);
      const std::string& made = after.at(bak);
      const bool cut_but_unused =
          how.backup_may_be_cut && now == old && old.compare(0, made.size(), made) == 0;
      if (made != old && !cut_but_unused) {
        problems.push_back(bak + ": backup is not the listing's old text (" +
                           std::to_string(made.size()) + " of " + std::to_string(old.size()) +
                           " bytes)");
      }
    }
  }
  for (const auto& [listing, end_file] : e.files.assembled) {
    if (!has(after, listing)) {
      if (has(e.before, listing)) problems.push_back(listing + ": assembled listing lost");
      continue;
    }
    const std::string& now = after.at(listing);
    if (now == Text(e.before, listing) && has(e.before, listing)) continue;
    if (now == Text(e.clean, listing)) continue;
    const std::string end = JoinedPart(e.before, end_file);
    const bool whole =
        now.size() >= end.size() && now.compare(now.size() - end.size(), end.size(), end) == 0;
    if (!(how.assembled_may_differ && whole)) {
      problems.push_back(listing + ": assembled listing neither old nor complete new (" +
                         std::to_string(now.size()) + " bytes)");
    }
  }
  // Files a clean run leaves alone stay as they were: the board's records,
  // the operator's head and end files, listings that need no rewrite.
  for (const auto& [rel, bytes] : e.before) {
    if (Text(e.clean, rel) != bytes || !has(e.clean, rel)) continue;
    if (!has(after, rel)) {
      problems.push_back(rel + ": board file lost");
    } else if (after.at(rel) != bytes) {
      problems.push_back(rel + ": board file changed");
    }
  }
  // Every other file the run writes (the Bulletin, the directory lists, the
  // header files) is its old or its complete new self: one the run was
  // still writing when it stopped stays as it was.
  const auto assembled = [&](const std::string& rel) {
    return std::any_of(e.files.assembled.begin(), e.files.assembled.end(),
                       [&](const auto& listing) { return listing.first == rel; });
  };
  for (const auto& [rel, bytes] : after) {
    if (how.completed || IsTemporary(rel) || e.files.listings.count(rel) > 0 ||
        IsListingBackup(e.files, rel) || assembled(rel) || !has(e.clean, rel)) {
      continue;
    }
    // (A run on the real clock dates its files apart from the clean one.)
    const std::string masked = MaskDates(bytes);
    if (masked != MaskDates(e.clean.at(rel)) &&
        !(has(e.before, rel) && bytes == e.before.at(rel))) {
      problems.push_back(rel + ": output neither old nor complete new (" +
                         std::to_string(bytes.size()) + " bytes)");
    }
  }
  for (const auto& [rel, bytes] : after) {
    if (IsTemporary(rel)) {
      if (rel != how.allowed_temporary) problems.push_back(rel + ": temporary left behind");
    } else if (e.files.parts.count(rel) > 0 && !has(e.before, rel)) {
      problems.push_back(rel + ": part of a listing left behind");
    } else if (!has(e.before, rel) && !has(e.clean, rel) && !IsListingBackup(e.files, rel)) {
      problems.push_back(rel + ": unexpected file");
    }
  }
  return problems;
}

// The failure codes of the abort report's table.
inline bool IsTableCode(int code) {
  static const std::set<int> kCodes = {5,  6,  7,  9,  14, 52, 53, 54, 55, 57, 61,
                                       62, 63, 64, 67, 68, 70, 71, 72, 75, 76};
  return kCodes.count(code) > 0;
}

// The code of a report's last line "Error  N  occured", or -1.
inline int ReportedCode(const std::string& line) {
  const std::string head = "Error ", tail = "  occured";
  if (!line.starts_with(head) || !line.ends_with(tail)) return -1;
  std::string number = line.substr(head.size(), line.size() - head.size() - tail.size());
  if (!number.empty() && number.front() == ' ') number.erase(0, 1);
  if (number.empty() || number.find_first_not_of("-0123456789") != std::string::npos) return -1;
  return std::stoi(number);
}

}  // namespace trelk::test_support
