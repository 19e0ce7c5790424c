// Every file of the board findable: the index of file names from A to Z
// (names.html, and a page a letter, a letter of many files in parts of
// about kNamesPartLimit bytes), and the data of the search page (search.html,
// search.js): the files' names in chunks, and the words of their names and
// descriptions, a file of words for each first letter or digit, each a
// script that the search loads when a query needs it (a script element
// works from file:// too, where a page cannot fetch a file).
//
// The files come in parts (the directories of a part in the run's order,
// the parts in order), each part from a thread of its own. What has to be
// sorted is sorted in runs that a budget of memory holds, spilled to work
// files in the site's folder and merged when the pages are made, so that
// memory stays the same whatever the number of files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "fsys/disk.h"
#include "fsys/host_file.h"
#include "site/directory_pages.h"
#include "site/sorted_runs.h"

namespace trelk {

// The words a file is found by: the runs of ASCII letters and digits of its
// name and description, lower-case, two characters or more, each once.
std::vector<std::string> SearchWords(std::string_view name, std::string_view description);
// The same into words (views of lower, which holds the lower-case text),
// each with a hash of it, for the many files of a board: nothing is
// allocated once they have grown.
struct FoundWord {
  std::string_view text;
  std::uint64_t hash = 0;
};
void FindSearchWords(std::string_view name, std::string_view description, std::string& lower,
                     std::vector<FoundWord>& words);

inline constexpr std::size_t kNamesPartLimit = 2 * 1024 * 1024;
inline constexpr std::size_t kSearchChunk = 2048;  // files in a chunk of the search's data
// The memory a part gathers its names, and its words, in before it spills
// them as a run.
inline constexpr std::size_t kCatalogRunBudget = 512 * 1024;

// A gap between two ids of a word's files, appended as the search reads it:
// digits of base 27 (the characters kGapDigits[64] on) for the gap / 64,
// then one digit of base 64 (kGapDigits[0] to [63]) for the rest, which
// ends it. No separators: most gaps take one character.
void AppendIdGap(std::string& out, std::uint64_t gap);
// The characters of a JavaScript string that need no escape, but the
// quote, the backslash and the blank.
inline constexpr std::string_view kGapDigits =
    "#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_`abcdefghijklmnopqrstuvwxyz{|}~";

class FileCatalog {
 public:
  FileCatalog(Disk& disk, std::string folder, std::string site_title, bool new_files, int parts);
  // Without Finish(), the work files are removed (quietly).
  ~FileCatalog();
  FileCatalog(const FileCatalog&) = delete;
  FileCatalog& operator=(const FileCatalog&) = delete;

  // A directory's page (its first part's name) and what it is; gives its
  // number for Add. Before any Add.
  int AddDirectory(const std::string& page, const std::string& label,
                   const std::string& conference);
  // A file of part `part`, on the page `href` (a part of its directory's
  // page). Each part from one thread at a time.
  void Add(int part, const ShownFile& file, int directory, const std::string& href);
  // A part has no more files: what it holds is spilled (its memory freed).
  void EndPart(int part);

  // Writes the pages of names and the search's data on up to `threads`
  // threads and removes the work files; gives the number of HTML pages
  // written.
  int Finish(int threads);

  std::int64_t files() const;

 private:
  // A name of the run being gathered: where its line (NAME \t href) is in
  // the run's text, and its first eight characters in capitals as one
  // number (names sort ignoring case, on the number first).
  struct NameEntry {
    std::uint64_t key = 0;
    std::uint32_t at = 0;
    std::uint16_t name = 0, href = 0;
    std::uint8_t letter = 0;
  };
  // A word's files in the run being gathered: the first and last id (of the
  // part) and the gaps after the first.
  struct Posting {
    std::int64_t first = 0, last = 0;
    std::string gaps;
  };
  // A word of the run being gathered, in a table of open addressing (a
  // slot holds the word's index + 1; 0 is free).
  struct WordEntry {
    std::string word;
    std::uint64_t hash = 0;
    Posting posting;
  };
  // (each part on cache lines of its own: the parts' threads write their
  // own all the time, and a line shared with the next part would go back
  // and forth between their cores)
  struct alignas(64) Part {
    std::int64_t files = 0;
    std::string names_text;
    std::vector<NameEntry> names;
    std::vector<WordEntry> words;
    // A slot: the word's index + 1 (0: free) and the low half of its hash.
    std::vector<std::uint64_t> word_slots;
    std::size_t words_bytes = 0;
    std::vector<SpilledRun> name_runs, word_runs;
    std::unique_ptr<HostFileWriter> records;  // the search's records, a line each
    std::string records_path;
    int spilled = 0;
    std::string line, lower;
  };
  struct NamePage {
    std::string name, first, last;
    std::size_t entries = 0;
  };
  std::string WorkPath(std::size_t part, const char* kind);
  void SpillNames(std::size_t part);
  // The word's files in the run being gathered; *added when it is new.
  static Posting& FindWord(Part& part, const FoundWord& word, std::int64_t id, bool* added);
  void SpillWords(std::size_t part);
  std::vector<NamePage> WriteNamePages(std::size_t letter);
  void WriteWordFile(std::size_t k, const std::vector<std::int64_t>& first_ids);
  // The chunks of the search's records that begin in part p.
  void WriteChunks(std::size_t p, const std::vector<std::int64_t>& first_ids);
  void RemoveWork(int threads = 1);

  Disk& disk_;
  std::string folder_;
  std::string site_title_;
  bool new_files_;
  struct Directory {
    std::string page, label, conference;
  };
  std::vector<Directory> directories_;
  std::vector<Part> parts_;
  // Every part's runs, in the parts' order (each word run's part beside it).
  std::vector<SpilledRun> name_runs_, word_runs_;
  std::vector<std::size_t> word_run_part_;
  std::vector<std::string> work_paths_;  // every work file made, to remove
  std::mutex work_paths_lock_;
  bool finished_ = false;
};

}  // namespace trelk
