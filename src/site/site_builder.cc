#include "site/site_builder.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

#include "base/text_rules.h"
#include "fsys/clock.h"
#include "fsys/failure.h"
#include "fsys/host_file.h"
#include "report/new_files_window.h"
#include "site/directory_pages.h"
#include "site/file_catalog.h"
#include "site/new_files_pages.h"
#include "site/page_set_parts.h"
#include "site/page_set_sink.h"
#include "site/search_page.h"
#include "site/site_folder.h"
#include "site/site_index.h"
#include "site/site_page.h"
#include "site/site_sources.h"
#include "site/task_pool.h"
#include "view/board_text_renderer.h"
#include "view/cell_colour.h"
#include "view/include_resolver.h"

namespace trelk {

namespace {

// A web name for a file: its DOS name before the first dot, lower-case,
// letters and digits only; unique within the site (index, trelk and the
// names of the pages that find a file are the site's own).
std::string StemFor(std::string_view name, std::unordered_set<std::string>& taken) {
  std::string stem;
  for (char c : name.substr(0, name.find('.'))) {
    const auto u = static_cast<unsigned char>(c);
    stem += std::isalnum(u) && u < 128 ? static_cast<char>(std::tolower(u)) : '_';
  }
  if (stem.empty()) stem = "file";
  std::string unique = stem;
  const auto own = [](const std::string& web_name) {
    return web_name == "index" || web_name == "trelk" || web_name == "names" || web_name == "new" ||
           web_name == "search";
  };
  for (int n = 2; own(unique) || !taken.insert(unique).second; ++n) {
    unique = stem + "_" + std::to_string(n);
  }
  return unique;
}

std::string AbsoluteSiteDir(const FileSystem& fs, const std::string& dir) {
  if (!dir.empty() && dir[0] == '/') return dir;
  return fs.start_directory() + "/" + dir;
}

// The key of a listing's index line: its text before the dots and the page
// number; empty for any other line.
std::string IndexKey(std::string_view line) {
  if (IndexLinePage(line) == 0) return {};
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  while (!line.empty() && line.back() >= '0' && line.back() <= '9') line.remove_suffix(1);
  line.remove_suffix(1);  // the blank before the number
  while (!line.empty() && line.back() == '.') line.remove_suffix(1);
  return std::string(line);
}

// The key of a directory list's line of a directory: its number ("   4) ...").
std::string DirectoryLineKey(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && line[at] == ' ') ++at;
  const std::size_t digits = at;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
  if (at == digits || at - digits > 6 || at + 1 >= line.size() || line[at] != ')' ||
      line[at + 1] != ' ') {
    return {};
  }
  return std::string(line.substr(digits, at - digits));
}

// The index lines of a listing's text before its first page break, in
// order: each line's key and page. A line read as the site shows it: colour
// codes dropped, as UTF-8.
std::vector<std::pair<std::string, int>> ListingIndexLines(Disk& disk,
                                                           const std::string& host_path) {
  std::vector<std::pair<std::string, int>> lines;
  HostFileReader in(disk, host_path);
  std::string block(256 * 1024, '\0');
  std::string line;
  constexpr std::size_t kFrontLimit = 16 * 1024 * 1024;
  constexpr std::size_t kLongestLine = 512;
  std::size_t read = 0;
  const auto take = [&]() {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string plain;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == '@' && ColourCodeAt(line, i)) {
        i += kColourCodeLength;
        continue;
      }
      plain += line[i++];
    }
    const std::string text = Cp437Text(plain);
    if (std::string key = IndexKey(text); !key.empty())
      lines.emplace_back(key, IndexLinePage(text));
    line.clear();
  };
  while (read < kFrontLimit) {
    const std::size_t got = in.Read(block.data(), block.size());
    if (got == 0) break;
    read += got;
    for (std::size_t i = 0; i < got; ++i) {
      const char c = block[i];
      if (c == '\f' || c == '\x1A') return lines;  // the first page break; the text's end
      if (c == '\n') {
        take();
      } else if (line.size() <= kLongestLine) {
        line += c;  // a longer line is no index line: only its start is kept
      }
    }
  }
  return lines;
}

// A part of the directories is at most 1 / (threads * kPartShare) of the
// listing bytes left, and at least 1 / (threads * kLeastPartShare) of all.
constexpr std::int64_t kPartShare = 2;
constexpr std::int64_t kLeastPartShare = 8;

constexpr int kRemovalThreads = 4;

// Each text set's pages_per_file as its plan is made, handed from the
// threads that plan the text pages to the threads that link to them.
class PlannedWait {
 public:
  explicit PlannedWait(std::size_t sources) : pages_per_file_(sources, 1), ready_(sources, 0) {}
  void Set(std::size_t source, int pages_per_file) {
    const std::lock_guard<std::mutex> hold(lock_);
    pages_per_file_[source] = pages_per_file;
    ready_[source] = 1;
    changed_.notify_all();
  }
  // Nothing more is coming.
  void End() {
    const std::lock_guard<std::mutex> hold(lock_);
    ended_ = true;
    changed_.notify_all();
  }
  // Blocks until the set is planned; false when it never will be (its plan
  // or another failed).
  bool Wait(std::size_t source, int* pages_per_file) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return ready_[source] || ended_; });
    if (!ready_[source]) return false;
    *pages_per_file = pages_per_file_[source];
    return true;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<int> pages_per_file_;
  std::vector<char> ready_;
  bool ended_ = false;
};

// Where each part of the directories begins (and, last, their count): a
// part is a share of the listing bytes left, less and less as the parts go
// on, down to a least share of the whole. Parts of the same bytes take
// unlike times (a thread of a shared machine runs slower, listings
// differ): the small parts at the end go to the threads that come free
// first, and the threads end together. One thread takes one part.
std::vector<std::size_t> DirectoryParts(const std::vector<SiteDirectory>& directories,
                                        int threads) {
  std::vector<std::size_t> begin = {0};
  if (threads > 1) {
    const auto n = static_cast<std::int64_t>(threads);
    std::int64_t left = 0;
    for (const SiteDirectory& directory : directories) left += directory.size + 1;
    const std::int64_t least = left / (n * kLeastPartShare) + 1;
    std::int64_t in_part = 0;
    for (std::size_t d = 0; d + 1 < directories.size(); ++d) {
      const std::int64_t bytes = directories[d].size + 1;
      in_part += bytes;
      if (in_part >= std::max(least, left / (n * kPartShare))) {
        begin.push_back(d + 1);
        left -= in_part;
        in_part = 0;
      }
    }
  }
  begin.push_back(directories.size());
  return begin;
}

}  // namespace

int DefaultSiteThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores, 1U, 16U));
}

SiteResult BuildSite(const FileSystem& fs, const SiteOptions& options) {
  Disk& disk = fs.disk();
  SiteResult result;
  result.site_dir = AbsoluteSiteDir(fs, options.site_dir);
  const BoardSources board = FindBoardSources(fs, options.threads);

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
  for (const SiteSource& source : board.sources) newest = std::max(newest, source.mtime_seconds);
  std::unordered_set<std::string> stems;
  std::vector<std::string> stem_of;
  for (const SiteSource& source : board.sources) stem_of.push_back(StemFor(source.name, stems));

  // Which directories a listing's index lines and a directory list's lines
  // lead to: the directories of the conferences each holds, by key.
  const std::vector<SiteDirectory>& directories = board.directories;
  std::vector<std::string> page_of;  // each directory's first page
  for (const SiteDirectory& directory : directories)
    page_of.push_back(DirectoryPageName(directory));
  // Each directory's conference (every directory comes of one of them).
  const auto conference_at = [&](int number) -> const SiteConference& {
    for (const SiteConference& c : board.conferences) {
      if (c.number == number) return c;
    }
    throw Failure(kSubscriptOutOfRange, "find a directory's conference");
  };
  using KeyedPages = std::map<std::string, std::vector<std::size_t>>;
  std::vector<KeyedPages> keyed(board.sources.size());
  for (std::size_t d = 0; d < directories.size(); ++d) {
    const SiteConference& conference = conference_at(directories[d].conference);
    if (conference.listing >= 0) {
      keyed[static_cast<std::size_t>(conference.listing)][directories[d].label].push_back(d);
    }
    if (conference.dir_list >= 0) {
      keyed[static_cast<std::size_t>(conference.dir_list)]
           [std::to_string(directories[d].summary_number)]
               .push_back(d);
    }
  }
  // Where each directory's text is: its index line's page of its listing.
  std::vector<std::pair<int, int>> text_page(directories.size(), {-1, 0});  // source, page
  const auto find_text_pages = [&] {
    for (std::size_t i = 0; i < board.sources.size(); ++i) {
      const SiteSourceKind kind = board.sources[i].kind;
      if (kind != SiteSourceKind::kMasterListing && kind != SiteSourceKind::kConferenceListing) {
        continue;
      }
      std::map<std::string, int> nth;
      for (const auto& [key, page] : ListingIndexLines(disk, board.sources[i].host_path)) {
        const auto found = keyed[i].find(key);
        const int n = nth[key]++;
        if (found == keyed[i].end() || n >= static_cast<int>(found->second.size())) continue;
        text_page[found->second[static_cast<std::size_t>(n)]] = {static_cast<int>(i), page};
      }
    }
  };
  const auto links_for = [&](std::size_t i) {
    LineLinks links;
    if (keyed[i].empty()) return links;
    const KeyedPages* pages = &keyed[i];
    const bool listing = board.sources[i].kind != SiteSourceKind::kDirectoryList;
    links.key = [pages, listing](std::string_view line) {
      std::string key = listing ? IndexKey(line) : DirectoryLineKey(line);
      return pages->count(key) ? key : std::string();
    };
    links.href = [pages, &page_of](const std::string& key, int nth) {
      const std::vector<std::size_t>& found = pages->at(key);
      return nth < static_cast<int>(found.size()) ? page_of[found[static_cast<std::size_t>(nth)]]
                                                  : std::string();
    };
    return links;
  };

  const IncludeResolver includes = StreamingFileSystemIncludes(fs);
  PlannedWait planned(board.sources.size());
  const auto add_entry = [&](const SiteSource& source, const std::string& stem, int pages,
                             int files) {
    SiteIndexEntry entry;
    entry.kind = source.kind;
    entry.name = source.name;
    entry.label = source.label;
    entry.href = PageFileName(stem, 0, 1);
    entry.pages = pages;
    index.entries.push_back(std::move(entry));
    ++result.files;
    result.pages += 1 + pages;
    result.html_files += files;
  };
  ClockReading run_moment;
  if (newest > 0) {
    run_moment = LocalTimeOf(newest);
    index.updated = DateText(run_moment) + " at " + TimeText(run_moment);
  } else {
    run_moment = SystemClock().Now();
  }

  const auto build_finders = [&] {
    // The directories' pages, the names from A to Z, the search's data and
    // the files of the last days.
    const NewFilesWindow window(CalendarDate{run_moment.year, run_moment.month, run_moment.day},
                                options.days);
    // The directories go in parts, one after the other, each part on
    // whichever thread is free; the results are taken in the parts' order,
    // so the site is the same whatever the threads.
    const std::vector<std::size_t> part_begin = DirectoryParts(directories, options.threads);
    const std::size_t parts = part_begin.size() - 1;
    FileCatalog catalog(disk, folder.path(), index.title, true, static_cast<int>(parts));
    std::vector<DirectoryPageHeading> headings(directories.size());
    std::vector<int> numbers(directories.size());
    for (std::size_t d = 0; d < directories.size(); ++d) {
      const SiteDirectory& directory = directories[d];
      const SiteConference& conference = conference_at(directory.conference);
      DirectoryPageHeading& heading = headings[d];
      heading.site_title = index.title;
      heading.conference_name = conference.name;
      heading.conference_href =
          conference.dir_list >= 0
              ? PageFileName(stem_of[static_cast<std::size_t>(conference.dir_list)], 0, 1)
              : "index.html";
      heading.new_files = true;
      if (text_page[d].first >= 0) {
        heading.text_name = board.sources[static_cast<std::size_t>(text_page[d].first)].name;
      }
      numbers[d] = catalog.AddDirectory(page_of[d], directory.label, conference.name);
      SiteIndexDirectory listed;
      listed.conference = conference.name;
      listed.label = directory.label;
      listed.href = page_of[d];
      index.directories.push_back(std::move(listed));
    }
    struct alignas(64) PartDone {  // (a part's thread writes only its own cache lines)
      std::vector<NewFile> new_files;
      int pages = 0;
    };
    std::vector<PartDone> done(parts);
    // The parts whose text sets are planned soonest (the smallest) first:
    // the master listing's plan takes longest, and the parts that link to
    // conference listings need not wait for it.
    std::vector<std::size_t> order(parts);
    std::vector<std::int64_t> waits_for(parts, 0);  // the largest text set a part links to
    for (std::size_t p = 0; p < parts; ++p) {
      order[p] = p;
      for (std::size_t d = part_begin[p]; d < part_begin[p + 1]; ++d) {
        if (text_page[d].first < 0) continue;
        waits_for[p] = std::max(waits_for[p],
                                board.sources[static_cast<std::size_t>(text_page[d].first)].size);
      }
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return waits_for[a] < waits_for[b]; });
    RunTasks(parts, options.threads, [&](std::size_t nth) {
      const std::size_t p = order[nth];
      // The links to the text pages, once their sets are planned.
      for (std::size_t d = part_begin[p]; d < part_begin[p + 1]; ++d) {
        if (text_page[d].first < 0) continue;
        const auto source = static_cast<std::size_t>(text_page[d].first);
        PageSetHeading text;
        text.stem = stem_of[source];
        if (!planned.Wait(source, &text.pages_per_file)) {
          // (the text pages failed: their failure is the one thrown)
          throw Failure(kFileNotFound, "build the site (stopped)", {}, folder.path());
        }
        headings[d].text_href = PageHref(text, text_page[d].second);
      }
      // A thread of its own looks names up in a file system of its own.
      std::optional<FileSystem> own;
      // (and the text pages' threads look up included files in fs meanwhile)
      if (options.threads > 1) own.emplace(disk, fs.drives(), fs.start_directory());
      const FileSystem& files = own ? *own : fs;
      for (std::size_t d = part_begin[p]; d < part_begin[p + 1]; ++d) {
        const SiteDirectory& directory = directories[d];
        // "1-3", "1-uploads": the page's name without its "d" and ".html"
        const std::string key = page_of[d].substr(1, page_of[d].size() - 6);
        done[p].pages += WriteDirectoryPages(
            files, folder.path(), directory, headings[d], board.config,
            [&](const ShownFile& file, const std::string& href) {
              catalog.Add(static_cast<int>(p), file, numbers[d], href);
              if (file.date && window.Holds(*file.date)) {
                done[p].new_files.push_back(
                    NewFile{file, href, directory.label, headings[d].conference_name, key});
              }
            });
      }
      catalog.EndPart(static_cast<int>(p));
    });
    std::vector<NewFile> new_files;
    for (PartDone& part : done) {
      result.directory_pages += part.pages;
      for (NewFile& file : part.new_files) new_files.push_back(std::move(file));
    }
    result.html_files += result.directory_pages;
    result.html_files += catalog.Finish(options.threads);
    result.listed_files = catalog.files();
    NewFilesHeading news;
    news.site_title = index.title;
    news.since = window.since;
    news.days = options.days;
    news.updated = run_moment;
    result.new_files = static_cast<std::int64_t>(new_files.size());
    WriteNewFilesPages(disk, folder.path(), news, std::move(new_files));
    WriteSearchPage(disk, folder.path(), index.title, true);
    result.html_files += 2;
  };
  if (options.threads > 1) {
    // The text pages are rendered on threads of their own while these
    // threads make the pages that find a file, which need only where the
    // text pages will be (each set's pages_per_file, known once the set is
    // planned); the threads of both share the cores.
    std::vector<PageSetSource> sets;
    for (std::size_t i = 0; i < board.sources.size(); ++i) {
      const SiteSource& source = board.sources[i];
      PageSetSource set;
      set.name = source.name;
      set.key = FileIdentity(disk, source.host_path);
      set.host_path = source.host_path;
      set.size = static_cast<std::uint64_t>(std::max<std::int64_t>(source.size, 0));
      set.heading.site_title = index.title;
      set.heading.name = source.name;
      set.heading.stem = stem_of[i];
      set.heading.line_links = links_for(i);
      sets.push_back(std::move(set));
    }
    const auto note = options.note ? options.note : [&result](const std::string& text) {
      result.notes.push_back(text);
    };
    // (half the threads: the text pages are the smaller work, and the two
    // kinds share the cores)
    const int text_threads = std::max(2, (options.threads + 1) / 2);
    std::vector<PageSetDone> done;
    std::exception_ptr text_failure, finders_failure;
    std::thread text([&] {
      try {
        done =
            RenderPageSetParts(disk, folder.path(), includes, std::move(sets), text_threads, note,
                               kMinPartBytes, [&planned](std::size_t source, int pages_per_file) {
                                 planned.Set(source, pages_per_file);
                               });
      } catch (...) {
        text_failure = std::current_exception();
      }
      planned.End();  // (a set not planned by now never will be)
    });
    try {
      find_text_pages();
      build_finders();
    } catch (...) {
      finders_failure = std::current_exception();
    }
    text.join();
    // The text pages' failure first, as when they were made before the rest.
    if (text_failure) std::rethrow_exception(text_failure);
    if (finders_failure) std::rethrow_exception(finders_failure);
    for (std::size_t i = 0; i < board.sources.size(); ++i) {
      add_entry(board.sources[i], stem_of[i], done[i].pages, done[i].files);
    }
  } else {
    for (std::size_t i = 0; i < board.sources.size(); ++i) {
      const SiteSource& source = board.sources[i];
      PageSetHeading heading;
      heading.site_title = index.title;
      heading.name = source.name;
      heading.stem = stem_of[i];
      const PageCount count = CountPageFooters(disk, source.host_path);
      heading.footers = count.footers;
      heading.pages_per_file = PagesPerFile(count);
      heading.line_links = links_for(i);
      planned.Set(i, heading.pages_per_file);
      PageSetSink sink(disk, folder.path(), heading);
      BoardTextRenderer renderer(includes, sink);
      if (options.note) renderer.set_note_sink(options.note);
      renderer.Render(source.name, FileIdentity(disk, source.host_path),
                      HostFileBlocks(disk, source.host_path));
      sink.Finish();
      for (const std::string& note : renderer.notes()) result.notes.push_back(note);
      add_entry(source, heading.stem, sink.pages(), sink.files());
    }
    find_text_pages();
    build_finders();
  }

  index.finders = true;
  WriteSiteIndex(disk, folder.path(), index);
  ++result.pages;
  ++result.html_files;
  // The old site removed on a few threads: more contend for the kernel's
  // lists of the pages they free (on the big board 15 threads took about
  // 0.18 s more processor time than 4, to end a few milliseconds sooner).
  folder.Commit(std::min(options.threads, kRemovalThreads));
  return result;
}

}  // namespace trelk
