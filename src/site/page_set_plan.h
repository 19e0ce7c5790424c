// What a board text file's pages will be, found by one quick read before
// they are rendered: how many footers the text holds (so that the pages'
// files and links are known before they are written), and where the text
// can be cut into parts that are rendered side by side.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "fsys/disk.h"
#include "view/cell_colour.h"

namespace trelk {

// What a file's text (before its first Ctrl-Z) holds, read in large blocks:
// the footer lines (the pages its page index may point to) and its bytes.
struct PageCount {
  int footers = 0;
  std::uint64_t bytes = 0;
  friend bool operator==(const PageCount&, const PageCount&) = default;
};
PageCount CountPageFooters(Disk& disk, const std::string& host_path);

// How many pages go into one file: as many as make about kFileText bytes
// of the board's text (at least 1, at most kMaxPagesPerFile), judged by the
// file's mean bytes per footer; one page a file when there are no footers.
int PagesPerFile(const PageCount& count);
inline constexpr std::uint64_t kFileText = 512 * 1024;
inline constexpr int kMaxPagesPerFile = 256;

// A place to cut the text: just after a footer line and its line end, where
// (as the raw bytes tell it) page `page` ends, the page after it begins a
// file, and the text before has left `colour`. What the bytes tell is a
// guess only (an included file can show footers, page breaks and colour
// codes of its own; a colour code can hide a footer): a part rendered from
// a cut is taken only when the part before it ends there as guessed.
struct PageSetCut {
  std::uint64_t offset = 0;
  int page = 0;
  int footers_seen = 0;  // the footers up to this one, this one counted
  CellColour colour;
};

// An include line of the file itself ("%" and a path), the first of those
// naming its path: what is shown before a cut behind it depends on it.
struct PlannedInclude {
  std::uint64_t offset = 0;  // of the line
  std::string path;          // as the line gives it
};

struct PageSetPlan {
  PageCount count;  // as CountPageFooters gives it
  int pages_per_file = 1;
  std::vector<PageSetCut> cuts;  // in order; the first part runs from the start to the first
  // In order; at most kMaxPlannedIncludes (the paths beyond are let go).
  std::vector<PlannedInclude> includes;
};

// Reads the file once, counting its footers and finding cuts at least
// min_part bytes apart (none in a file smaller than twice that). Memory
// stays bounded: at most kMaxPlannedCuts places are kept while reading
// (beyond that, every second one is let go, so the parts grow).
PageSetPlan PlanPageSet(Disk& disk, const std::string& host_path, std::uint64_t min_part);
inline constexpr std::size_t kMaxPlannedCuts = 16384;
inline constexpr std::size_t kMaxPlannedIncludes = 256;

}  // namespace trelk
