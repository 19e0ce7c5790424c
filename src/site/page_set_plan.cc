#include "site/page_set_plan.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "fsys/dos_text.h"
#include "fsys/host_file.h"
#include "site/page_set_sink.h"

namespace trelk {

namespace {

// A footer is a line no longer than this (as an index line is).
constexpr std::size_t kLineLimit = 512;
constexpr std::size_t kBlock = 1024 * 1024;
constexpr char kFormFeed = 12;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The first CR or LF at or after pos (a line's end), or npos.
std::size_t LineEndAt(std::string_view block, std::size_t pos) {
  const char* const data = block.data();
  const char* const end = data + block.size();
  const void* lf = std::memchr(data + pos, '\n', block.size() - pos);
  const char* stop = lf ? static_cast<const char*>(lf) : end;
  // A CR before the LF ends the line there (CR LF, or a lone CR).
  const void* cr = std::memchr(data + pos, '\r', static_cast<std::size_t>(stop - (data + pos)));
  if (cr) stop = static_cast<const char*>(cr);
  return stop == end ? std::string_view::npos : static_cast<std::size_t>(stop - data);
}

// Calls on_footer(start, end) for each footer among the lines of text, which
// begins at a line's start (the first line passed over when skip_first):
// the footer is text[start, end), and end is its line end or the text's
// end. A footer holds "Page :", so only the lines around a colon are looked
// at.
template <typename OnFooter>
void ForEachFooter(std::string_view text, bool skip_first, OnFooter on_footer) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t pos = 0;  // a line's start
  if (skip_first) {
    const std::size_t end = LineEndAt(text, 0);
    if (end == std::string_view::npos) return;
    pos = end + 1;
  }
  while (pos < size) {
    const void* found = std::memchr(data + pos, ':', size - pos);
    if (found == nullptr) break;
    const auto colon = static_cast<std::size_t>(static_cast<const char*>(found) - data);
    std::size_t start = colon;
    while (start > pos && !IsLineEnd(data[start - 1])) --start;
    std::size_t end = colon;
    while (end < size && end - start <= kLineLimit && !IsLineEnd(data[end])) ++end;
    if (end - start > kLineLimit) {
      // No footer: on to the line after this one.
      const std::size_t line_end = LineEndAt(text, end);
      if (line_end == std::string_view::npos) break;
      pos = line_end + 1;
      continue;
    }
    if (IsPageFooter(text.substr(start, end - start))) on_footer(start, end);
    pos = end + 1;
  }
}

// Reads a file's text (up to its first Ctrl-Z) in large blocks and hands
// each block's text to on_text(text, offset, complete, skip_first, last):
// text begins at the file's byte offset, at a line's start (but when
// skip_first: then its first line began too long ago to be a footer), and
// text[0, complete) is whole lines (all of it when last). Of the rest, a
// line begun, what is short enough to be a footer comes again at the front
// of the next block's text; a longer rest never comes again.
template <typename OnText>
PageCount ScanText(Disk& disk, const std::string& host_path, OnText on_text) {
  HostFileReader reader(disk, host_path);
  const auto buffer = std::make_unique<char[]>(kLineLimit + kBlock);
  PageCount count;
  std::size_t carried = 0;
  std::uint64_t offset = 0;  // the file's offset of buffer[0]
  bool skip_first = false;
  for (bool last = false; !last;) {
    const std::size_t got = reader.Read(buffer.get() + carried, kBlock);
    std::string_view block(buffer.get() + carried, got);
    const std::size_t ctrl_z = block.find(kCtrlZ);
    if (ctrl_z != std::string_view::npos) block = block.substr(0, ctrl_z);
    count.bytes += block.size();
    last = got == 0 || ctrl_z != std::string_view::npos;
    const std::string_view text(buffer.get(), carried + block.size());
    std::size_t complete = text.size();
    if (!last) {
      while (complete > 0 && !IsLineEnd(text[complete - 1])) --complete;
    }
    count.footers += on_text(text, offset, complete, skip_first, last);
    if (complete > 0) skip_first = false;
    const std::size_t rest = text.size() - complete;
    if (rest <= kLineLimit) {
      std::memmove(buffer.get(), text.data() + complete, rest);
      carried = rest;
    } else {
      carried = 0;
      skip_first = true;
    }
    offset += text.size() - carried;
  }
  return count;
}

bool Carried(std::size_t text_size, std::size_t complete, bool last) {
  return !last && text_size - complete <= kLineLimit;
}

}  // namespace

PageCount CountPageFooters(Disk& disk, const std::string& host_path) {
  return ScanText(
      disk, host_path,
      [](std::string_view text, std::uint64_t, std::size_t complete, bool skip_first, bool) {
        int footers = 0;
        ForEachFooter(text.substr(0, complete), skip_first,
                      [&footers](std::size_t, std::size_t) { ++footers; });
        return footers;
      });
}

int PagesPerFile(const PageCount& count) {
  if (count.footers <= 0 || count.bytes == 0) return 1;
  const std::uint64_t pages = kFileText * static_cast<std::uint64_t>(count.footers) / count.bytes;
  return static_cast<int>(std::clamp<std::uint64_t>(pages, 1, kMaxPagesPerFile));
}

PageSetPlan PlanPageSet(Disk& disk, const std::string& host_path, std::uint64_t min_part) {
  // The pages as the sink will begin them: a page break always begins one;
  // a footer ends its page, and the next begins with what follows, unless
  // that is a page break, which begins it.
  std::int64_t breaks = 0;         // page breaks so far
  std::int64_t footers_begin = 0;  // footers so far that a page break does not follow
  int footers_seen = 0;
  CellColour colour;
  int keep_every = 1;  // the pages of the places kept are multiples of this
  std::vector<PageSetCut> places;
  std::unordered_set<std::string> include_paths;

  PageSetPlan plan;
  plan.count = ScanText(
      disk, host_path,
      [&](std::string_view text, std::uint64_t offset, std::size_t complete, bool skip_first,
          bool last) {
        const char* const data = text.data();
        // Each byte is looked at once: a rest carried to the next block is
        // looked at there.
        const std::size_t scan_end = Carried(text.size(), complete, last) ? complete : text.size();
        std::size_t breaks_at = 0, codes_at = 0;  // looked at up to here
        const auto look_up_to = [&](std::size_t to) {
          while (breaks_at < to) {
            const void* found = std::memchr(data + breaks_at, kFormFeed, to - breaks_at);
            if (found == nullptr) break;
            ++breaks;
            breaks_at = static_cast<std::size_t>(static_cast<const char*>(found) - data) + 1;
          }
          breaks_at = std::max(breaks_at, to);
          while (codes_at < to) {
            const void* found = std::memchr(data + codes_at, '@', to - codes_at);
            if (found == nullptr) break;
            const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - data);
            if (std::optional<CellColour> code = ColourCodeAt(text.substr(0, scan_end), at)) {
              colour = *code;
            }
            codes_at = at + 1;
          }
          codes_at = std::max(codes_at, to);
        };
        int footers = 0;
        ForEachFooter(text.substr(0, complete), skip_first, [&](std::size_t, std::size_t end) {
          ++footers;
          ++footers_seen;
          look_up_to(end);
          // The cut goes after the line end (CR LF as one), which must be seen
          // whole here.
          std::size_t after = end;
          bool whole = end < complete;
          if (whole && data[after++] == '\r') {
            if (after < text.size() && data[after] == '\n') {
              ++after;
            } else if (after == text.size()) {
              whole = false;
            }
          }
          const std::int64_t page = breaks + footers_begin;
          if (whole && page > 0 && page % keep_every == 0 && page <= INT32_MAX) {
            if (places.size() == kMaxPlannedCuts) {
              keep_every *= 2;
              std::erase_if(places, [&](const PageSetCut& c) { return c.page % keep_every != 0; });
            }
            if (page % keep_every == 0) {
              places.push_back(
                  PageSetCut{offset + after, static_cast<int>(page), footers_seen, colour});
            }
          }
          if (!(after < text.size() && data[after] == kFormFeed)) ++footers_begin;
        });
        look_up_to(scan_end);
        // The include lines: "%" at a line's start, the line whole here.
        for (std::size_t at = 0; at < complete && include_paths.size() < kMaxPlannedIncludes;) {
          const void* found = std::memchr(data + at, '%', complete - at);
          if (found == nullptr) break;
          const auto percent = static_cast<std::size_t>(static_cast<const char*>(found) - data);
          at = percent + 1;
          if (percent == 0 ? skip_first : !IsLineEnd(data[percent - 1])) continue;
          std::size_t end = LineEndAt(text.substr(0, complete), percent);
          if (end == std::string_view::npos) end = complete;
          const std::string_view path = TrimRight(text.substr(percent + 1, end - percent - 1));
          if (path.empty() || !include_paths.insert(std::string(path)).second) continue;
          plan.includes.push_back(PlannedInclude{offset + percent, std::string(path)});
        }
        return footers;
      });

  plan.pages_per_file = PagesPerFile(plan.count);
  if (plan.count.bytes < 2 * min_part) return plan;
  std::uint64_t part_start = 0;
  for (const PageSetCut& cut : places) {
    // The last footer does not end its page; a cut must leave a part
    // behind it.
    if (cut.page % plan.pages_per_file != 0 || cut.footers_seen >= plan.count.footers) continue;
    if (cut.offset - part_start < min_part || cut.offset >= plan.count.bytes) continue;
    plan.cuts.push_back(cut);
    part_start = cut.offset;
  }
  return plan;
}

}  // namespace trelk
