/*
 * Builds the web site of a board in a working folder and puts it in place as the last step. The
 * board's sources are looked up first; each gets a unique stem and becomes a page set, either one
 * after the other through PageSetSink or cut into parts on several threads. Both ways feed the
 * same totals and index entries, and the index page is written once these are complete. An
 * exception before the commit leaves the working folder to SiteFolder's destructor.
 */
#include "site/site_builder.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <thread>
#include <unordered_set>

#include "base/text_rules.h"
#include "fsys/clock.h"
#include "fsys/host_file.h"
#include "report/board_text_renderer.h"
#include "report/include_resolver.h"
#include "site/page_set_parts.h"
#include "site/page_set_sink.h"
#include "site/site_folder.h"
#include "site/site_index.h"
#include "site/site_sources.h"

namespace trelk {

namespace {

// A web name for a file: its DOS name before the first dot, lower-case,
// letters and digits only; unique within the site (index and trelk are the
// site's own).
std::string StemFor(std::string_view name, std::unordered_set<std::string>& taken) {
  // "MY-LIST.TXT" gives my_list, and a second file of that stem my_list_2; "INDEX.TXT" gives
  // index_2. The insert stands last in the loop's condition, so the reserved names never enter the
  // set and a free name is taken as it is found.
  std::string stem;
  for (char c : name.substr(0, name.find('.'))) {
    const auto u = static_cast<unsigned char>(c);
    stem += std::isalnum(u) && u < 128 ? static_cast<char>(std::tolower(u)) : '_';
  }
  if (stem.empty()) stem = "file";
  std::string unique = stem;
  for (int n = 2; unique == "index" || unique == "trelk" || !taken.insert(unique).second; ++n) {
    unique = stem + "_" + std::to_string(n);
  }
  return unique;
}

std::string AbsoluteSiteDir(const FileSystem& fs, const std::string& dir) {
  if (!dir.empty() && dir[0] == '/') return dir;
  return fs.start_directory() + "/" + dir;
}

}  // namespace

int DefaultSiteThreads() {
  // hardware_concurrency may give 0 when the count is unknown; the clamp turns that into 1.
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores, 1U, 8U));
}

SiteResult BuildSite(const FileSystem& fs, const SiteOptions& options) {
  Disk& disk = fs.disk();
  SiteResult result;
  result.site_dir = AbsoluteSiteDir(fs, options.site_dir);
  const BoardSources board = FindBoardSources(fs);

  SiteFolder folder(disk, result.site_dir);
  {
    HostFileWriter css(disk, folder.path() + "/trelk.css");
    css.Write(SiteStyleSheet());
    css.Close();
  }

  SiteIndex index;
  index.title = options.title ? *options.title : board.board_title;
  if (index.title.empty()) index.title = "File listings";
  std::int64_t newest = 0;
  std::unordered_set<std::string> stems;
  const IncludeResolver includes = StreamingFileSystemIncludes(fs);
  const auto add_entry = [&](const SiteSource& source, const std::string& stem, int pages,
                             int files) {
    SiteIndexEntry entry;
    entry.kind = source.kind;
    entry.name = source.name;
    entry.label = source.label;
    entry.href = PageFileName(stem, 0, 1);
    entry.pages = pages;
    index.entries.push_back(std::move(entry));
    newest = std::max(newest, source.mtime_seconds);
    ++result.files;
    // The 1 is the text before the first page break: a listing of 40 pages adds 41.
    result.pages += 1 + pages;
    result.html_files += files;
  };
  if (options.threads > 1) {
    std::vector<PageSetSource> sets;
    for (const SiteSource& source : board.sources) {
      PageSetSource set;
      set.name = source.name;
      set.key = FileIdentity(disk, source.host_path);
      set.host_path = source.host_path;
      // A negative size would turn into a huge unsigned number, so it becomes 0.
      set.size = static_cast<std::uint64_t>(std::max<std::int64_t>(source.size, 0));
      set.heading.site_title = index.title;
      set.heading.name = source.name;
      // Stems are given in the order of the sources here and in the other branch, so clashing
      // names get the same numbers whatever the thread count.
      set.heading.stem = StemFor(source.name, stems);
      sets.push_back(std::move(set));
    }
    // Copied now because sets is moved into the renderer, while the index still needs the stems.
    std::vector<std::string> stem_of;
    for (const PageSetSource& set : sets) stem_of.push_back(set.heading.stem);
    const auto note = options.note ? options.note : [&result](const std::string& text) {
      result.notes.push_back(text);
    };
    const std::vector<PageSetDone> done =
        RenderPageSetParts(disk, folder.path(), includes, std::move(sets), options.threads, note);
    for (std::size_t i = 0; i < board.sources.size(); ++i) {
      add_entry(board.sources[i], stem_of[i], done[i].pages, done[i].files);
    }
  } else {
    for (const SiteSource& source : board.sources) {
      PageSetHeading heading;
      heading.site_title = index.title;
      heading.name = source.name;
      heading.stem = StemFor(source.name, stems);
      // The footers are counted ahead of the rendering, since links in the front text point to
      // pages not yet written and need the pages per file.
      const PageCount count = CountPageFooters(disk, source.host_path);
      heading.footers = count.footers;
      heading.pages_per_file = PagesPerFile(count);
      PageSetSink sink(disk, folder.path(), heading);
      BoardTextRenderer renderer(includes, sink);
      if (options.note) renderer.set_note_sink(options.note);
      renderer.Render(source.name, FileIdentity(disk, source.host_path),
                      HostFileBlocks(disk, source.host_path));
      sink.Finish();
      for (const std::string& note : renderer.notes()) result.notes.push_back(note);
      add_entry(source, heading.stem, sink.pages(), sink.files());
    }
  }
  // The date comes from the newest source and not from the clock, so building an unchanged board
  // again gives the same index; without a known time, no date is set.
  if (newest > 0) {
    const ClockReading when = LocalTimeOf(newest);
    index.updated = DateText(when) + " at " + TimeText(when);
  }
  WriteSiteIndex(disk, folder.path(), index);
  ++result.pages;
  ++result.html_files;
  folder.Commit(options.threads);
  return result;
}

}  // namespace trelk
