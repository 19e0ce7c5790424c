// The page sets of a site's files rendered side by side: each file read
// once to plan its pages (PlanPageSet), then cut at the places where a page
// ends and the next begins a file, and the parts rendered on a few threads,
// each from its own reader at the part's offset into files of its own.
//
// What a part shows depends on what the text before it left: the page
// reached, the colour, the included files already shown. A part is
// rendered from the plan's guess of that, under names of its own, and
// taken (its files renamed to theirs) only when the part before it, as
// truly rendered, ends just as guessed; otherwise its files are removed and
// its text rendered again on from the truth. So the site is byte for byte
// the one a single reader makes, whatever the number of threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fsys/disk.h"
#include "site/page_set_sink.h"
#include "view/include_resolver.h"

namespace trelk {

// Parts are at least this much of a file's text (a file of less than two
// is one part).
inline constexpr std::uint64_t kMinPartBytes = 1024 * 1024;

struct PageSetSource {
  std::string name;        // the DOS name, for the notes
  std::string key;         // its FileIdentity
  std::string host_path;   // where it is read from
  std::uint64_t size = 0;  // its size as found, to plan the biggest first
  PageSetHeading heading;  // footers and pages_per_file are filled in from the plan
};

struct PageSetDone {
  int pages = 0;           // as PageSetSink::pages()
  int files = 0;           // HTML files written
  int parts = 1;           // the parts its text was cut into
  int parts_again = 0;     // of them, rendered again (the text before did not end as guessed)
  int pages_per_file = 1;  // as planned: where its pages are (PageHref)
};

// Called as each source is planned, from one of the threads, with the
// source's place and pages_per_file (as PageSetDone has it at the end):
// what another task needs to link the set's pages before they are written.
using PlannedSets = std::function<void(std::size_t source, int pages_per_file)>;

// Renders each source's page set into folder on `threads` threads (the
// calling thread only takes the parts in order). includes is called from
// one thread at a time; note on the calling thread, the notes in the order
// one reader gives them. The first failure (in the sources' order) is
// thrown once every thread has stopped; the files already written stay, for
// the caller to remove.
std::vector<PageSetDone> RenderPageSetParts(Disk& disk, const std::string& folder,
                                            const IncludeResolver& includes,
                                            std::vector<PageSetSource> sources, int threads,
                                            const std::function<void(const std::string&)>& note,
                                            std::uint64_t min_part = kMinPartBytes,
                                            const PlannedSets& planned = {});

}  // namespace trelk
