// A small board built from one fuzz input, and a whole run on it. Shared by
// the board_run fuzz target and the regression tests that replay what it
// found.
//
// The board stands in a tree: the main directory BBS, drive C: on the tree's
// root and D: on its FILES directory; records can name the listings through
// either drive, relatively or not at all. Every operation outside the tree
// fails (EACCES) instead of reaching the host.
//
// Input: sections separated by the bytes FE FF FE, in the order of
// kBoardSections; a missing or empty section leaves its file out, a section
// of the single byte FF makes an empty file. The section after the files is
// the command-line tail (at most 40 bytes of it).
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "conference/conference_pass.h"
#include "fsys/clock.h"
#include "fsys/failure.h"
#include "fsys/file_system.h"
#include "fuzz_support.h"
#include "plan/records.h"
#include "report/listing_line.h"
#include "run/run.h"
#include "screen/screen_output.h"

namespace trelk::fuzz {

inline constexpr std::string_view kBoardSeparator = "\xFE\xFF\xFE";

inline constexpr const char* kBoardSections[] = {
    "BBS/TRELK.CNF", "BBS/CONF.TKL",     "BBS/CNAMES.TKL",   "BBS/DIRS1.LST",
    "BBS/DIRS2.LST", "FILES/A.TXT",      "FILES/B.TXT",      "FILES/SUB/C.TXT",
    "BBS/D.TXT",     "FILES/UPLOAD.TXT", "BBS/ALLFILES.TKL",
};
inline constexpr std::size_t kBoardFileSections = std::size(kBoardSections);

// The sandbox, noting the temporaries the run makes (files created
// exclusively) until they are renamed or removed.
class TrackingDisk : public SandboxDisk {
 public:
  using SandboxDisk::SandboxDisk;

  using SandboxDisk::Open;
  int Open(const std::string& p, OpenMode mode, int* fd, FileInfo* info) override {
    const int err = SandboxDisk::Open(p, mode, fd, info);
    if (err == 0 && (mode == OpenMode::kWriteExclusive || mode == OpenMode::kWriteReplacing)) {
      temporaries_.insert(p);
    }
    return err;
  }
  int Rename(const std::string& from, const std::string& to) override {
    const int err = SandboxDisk::Rename(from, to);
    if (err == 0) temporaries_.erase(from);
    return err;
  }
  int Remove(const std::string& p) override {
    const int err = SandboxDisk::Remove(p);
    if (err == 0) temporaries_.erase(p);
    return err;
  }

  // A temporary of the run that still exists, or "".
  std::string TemporaryLeft() const {
    for (const std::string& p : temporaries_) {
      std::error_code ec;
      if (std::filesystem::exists(p, ec)) return p;
    }
    return {};
  }

 private:
  std::set<std::string> temporaries_;
};

class EndOutput : public ScreenOutput {
 public:
  void Finish(const std::vector<std::string>& lines, bool run_failed) override {
    ++finishes;
    failed = run_failed;
    end_lines = lines;
  }
  int finishes = 0;
  bool failed = false;
  std::vector<std::string> end_lines;
};

struct BoardOutcome {
  int status = -1;
  EndOutput output;
  std::string temporary_left;  // "" when none
};

// Writes the board of input under root (an existing, empty directory) and
// returns the command-line tail.
inline std::string BuildBoard(const std::string& root, std::string_view input) {
  const std::vector<std::string_view> sections = SplitSections(input, kBoardSeparator);
  for (const char* dir : {"BBS", "FILES/SUB", "DISPLAY"}) MakeDirUnder(root, dir);
  for (std::size_t i = 0; i < kBoardFileSections && i < sections.size(); ++i) {
    if (sections[i].empty()) continue;
    WriteUnder(root, kBoardSections[i], sections[i] == "\xFF" ? std::string_view() : sections[i]);
  }
  if (sections.size() <= kBoardFileSections) return {};
  return std::string(sections[kBoardFileSections].substr(0, 40));
}

inline DriveMap BoardDrives(const std::string& root) {
  DriveMap drives;
  drives.Set('C', root);
  drives.Set('D', root + "/FILES");
  return drives;
}

// Builds the board of input under root and runs it, at 03-07-1994 21:05:09.
inline void RunInputBoard(const std::string& root, std::string_view input, BoardOutcome& outcome) {
  RunOptions options;
  options.tail = BuildBoard(root, input);
  options.drives = BoardDrives(root);
  TrackingDisk disk(root, root + "/BBS");
  FixedClock clock(ClockReading{1994, 3, 7, 21, 5, 9, 0});
  std::string lock_message;
  outcome.status = RunBoard(options, disk, clock, outcome.output, &lock_message);
  outcome.temporary_left = disk.TemporaryLeft();
}

namespace board_detail {

inline std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The bytes [offset, offset + width) of every record of a record file's
// bytes (the last record may be cut short).
inline std::vector<std::string_view> Fields(std::string_view file, std::size_t record_size,
                                            std::size_t offset, std::size_t width) {
  std::vector<std::string_view> fields;
  for (std::size_t at = 0; at + offset < file.size(); at += record_size) {
    fields.push_back(file.substr(at + offset, width));
  }
  return fields;
}

inline std::size_t CountOf(const std::string& text, const std::string& word) {
  std::size_t count = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    ++count;
  }
  return count;
}

inline bool ReadHost(const std::string& host, std::string* bytes) {
  std::ifstream in(host, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *bytes = all.str();
  return true;
}

// The text a rewrite of a listing of these bytes writes after its include
// line: every line from the first one that passes the first-file-line test,
// each with CR LF; nothing when no line passes.
inline std::optional<std::string> RewrittenBody(std::string_view old_bytes) {
  const std::vector<std::string> lines = ModelTextLines(old_bytes);
  const auto first = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& line) { return IsFirstFileLine(line); });
  if (first == lines.end()) return std::nullopt;
  std::string body;
  for (auto it = first; it != lines.end(); ++it) body += *it + "\r\n";
  return body;
}

// Whether bytes are a rewrite with that body: "%", an include line, CR LF, body.
inline bool IsRewrite(const std::string& bytes, const std::string& body) {
  if (bytes.size() < body.size() + 3 || bytes[0] != '%') return false;
  const std::size_t head = bytes.size() - body.size();
  return bytes.compare(head, body.size(), body) == 0 && bytes.compare(head - 2, 2, "\r\n") == 0;
}

}  // namespace board_detail

// The README's promises about the board's files, checked after a run of
// RunInputBoard on the same root and input; one line per promise broken.
//  - The configuration, the conference table, the selection file, the
//    directory list files and the MasterListing's head are never written (a
//    missing table or selection file may be created empty). Checked where no
//    section of the input holds the file's name: any path to it would.
//  - A listing is never deleted; one without a line that looks like a file
//    line is left exactly as it was. A listing that only one path of the
//    input names is, after the run, byte for byte its old self or its
//    complete rewrite (an include line, then its lines from the first file
//    line on), and its backup its old self; with two paths each may rewrite
//    it in turn, so it and its backups are its old self or some rewrite.
//    Checked where no path the run writes to (the Bulletin, a
//    DirectoryListFile, a "Y" conference's listing files) names it.
inline std::vector<std::string> BrokenGuarantees(const std::string& root, std::string_view input) {
  using namespace board_detail;
  std::vector<std::string_view> sections = SplitSections(input, kBoardSeparator);
  sections.resize(kBoardFileSections + 1);
  const auto before = [&](std::size_t i) -> std::optional<std::string> {
    if (sections[i].empty()) return std::nullopt;
    return std::string(sections[i] == "\xFF" ? std::string_view() : sections[i]);
  };
  const auto after = [&](std::size_t i) -> std::optional<std::string> {
    std::string bytes;
    if (!ReadHost(root + "/" + kBoardSections[i], &bytes)) return std::nullopt;
    return bytes;
  };
  std::vector<std::string> broken;

  // Every section, lower case: any of them may be read as a record file, so
  // any may hold a path.
  std::string all_text;
  for (const std::string_view section : sections) all_text += Lower(section) + '\n';

  // Sections 0 to 4 and 10: the files only read, and the name that any path
  // to each holds.
  const char* const record_names[] = {"trelk.cnf", "conf", "cnames", "dirs1.lst", "dirs2.lst"};
  for (const std::size_t i : {0u, 1u, 2u, 3u, 4u, 10u}) {
    if (all_text.find(i == 10 ? "allfiles" : record_names[i]) != std::string::npos) continue;
    const std::optional<std::string> old_bytes = before(i), new_bytes = after(i);
    const bool may_appear_empty = (i == 1 || i == 2) && !old_bytes;
    if (old_bytes != new_bytes && !(may_appear_empty && new_bytes && new_bytes->empty())) {
      broken.push_back(std::string(kBoardSections[i]) + " was written");
    }
  }

  // Sections 5 to 9: the listings.
  TrackingDisk disk(root, root + "/BBS");
  const FileSystem fs(disk, BoardDrives(root), root + "/BBS");
  const auto host_of = [&](std::string_view dos_path) -> std::string {
    try {
      return Lower(std::filesystem::path(fs.HostPath(dos_path)).lexically_normal().string());
    } catch (const Failure&) {
      return {};
    }
  };
  std::vector<std::string> written;               // host paths (lower case) the run may write
  std::string written_text = Lower(sections[0]);  // the Bulletin path is in the configuration
  for (const std::string_view out : Fields(sections[2], kConferenceRecordSize, 69, 28)) {
    written_text += '\n' + Lower(out);
  }
  for (const std::string_view name : Fields(sections[2], kConferenceRecordSize, 0, 13)) {
    const std::string base = ListingBaseName(name);
    if (base.empty()) continue;
    for (const char* ending : {"", ".TXT", ".NDX"}) written.push_back(host_of(base + ending));
  }
  for (std::size_t i = 5; i <= 9; ++i) {
    const std::optional<std::string> old_bytes = before(i);
    if (!old_bytes) continue;
    const std::string relative = kBoardSections[i];
    const std::string file_name = Lower(relative.substr(relative.rfind('/') + 1));
    if (written_text.find(file_name) != std::string::npos) continue;
    const std::string host =
        Lower(std::filesystem::path(root + "/" + relative).lexically_normal().string());
    if (std::find(written.begin(), written.end(), host) != written.end()) continue;
    const std::optional<std::string> body = RewrittenBody(*old_bytes);
    const bool one_path = CountOf(all_text, file_name) <= 1;
    // What a rewrite may look like: exactly, or (after several) its first byte.
    const auto rewrite = [&](const std::string& bytes) {
      return body && (one_path ? IsRewrite(bytes, *body) : bytes.compare(0, 1, "%") == 0);
    };
    const std::optional<std::string> now = after(i);
    if (!now) {
      broken.push_back(relative + " was deleted");
    } else if (*now != *old_bytes && !rewrite(*now)) {
      broken.push_back(relative + (body ? " is neither its old self nor a whole rewrite"
                                        : " holds no file line but was changed"));
    }
    // Its backups, in whatever case the paths to it spelled the name.
    const std::filesystem::path listing_host(root + "/" + relative);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(listing_host.parent_path(), ec)) {
      if (Lower(entry.path().filename().string()) != file_name + ".bak") continue;
      std::string backup;
      if (!ReadHost(entry.path().string(), &backup)) continue;
      if (backup != *old_bytes && (one_path || !rewrite(backup))) {
        broken.push_back(relative + "'s backup " + entry.path().filename().string() +
                         " is no copy of it");
      }
    }
  }
  return broken;
}

}  // namespace trelk::fuzz
